#pragma once
// The application object: the one CF5App, theApp. The settings store, the paths and flags of
// the running program live in the shared services (RunningProgram()); its members of the same
// names refer to them. InitInstance runs the start-up (and, on a batch command line,
// the batch work); ExitInstance writes every setting back.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/DrawingColors.h"
#include "base/IniFile.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"

// Base of the application object; the maker's common application members.
class CVRNApp {
 public:
  CVRNApp() = default;
  virtual ~CVRNApp() = default;
  CVRNApp(const CVRNApp&) = delete;
  CVRNApp& operator=(const CVRNApp&) = delete;

 protected:
  // Three texts that nothing reads; kept for the layout of the application object.
  std::string m_strSpare1, m_strSpare2, m_strSpare3;

 public:
  CF5Database m_SpareDatabase;  // constructed closed; nothing uses it
  CF5Database m_P5Database;     // the PRISMO database, opened on first use
};

// Exit code of the process when start-up could not finish (no settings file, a failed
// command-line switch, or an interactive start-up that cannot complete in this build).
inline constexpr int kStartUpFailedExitCode = 3;

class CF5App : public CVRNApp {
 public:
  // How start-up ended, for the process exit code.
  enum class StartUpOutcome { NotStarted, Completed, BatchFinished, Failed };

  // Registers the subsystems' services and its main and PRISMO databases with the database
  // layer.
  CF5App();
  ~CF5App() override;

  // Process arguments, the program name first (set by main before InitInstance).
  void SetArguments(std::vector<std::string> args);
  const std::vector<std::string>& GetArguments() const { return m_args; }

  bool InitInstance();
  int ExitInstance();
  bool LocateIniFile();
  void ReadSettings();
  // Loads the settings store from path when it is a settings file (text); otherwise names the
  // file and its fault, and leaves an empty store that writes nothing back. True when loaded.
  bool LoadSettingsFile(const std::string& path);
  bool m_bSettingsFileRefused = false;  // the last settings file located was not text
  // The log banner: the title with the date and time, between rows of stars.
  std::string BannerLine() const;
  // Writes every setting of the exit list back into the settings store.
  void WriteSettingsBack();
  // Writes the settings file back at the end of the run. A file that cannot be written is told,
  // naming it and the cause: in a message box after the main window, else on standard error and
  // in the log. The exit code stays the one the run made.
  void SaveSettingsFile();
  // Runs the command line; false ends the program (exit switch or a failed switch).
  bool ParseF5CommandLine();
  // The calcWin (windows) or calcGlz loop of the command line over the state's ID range.
  void RunCalculationLoop(bool windows, const struct CommandLineState& st);
  // Loads the language translation named by the Language setting, or returns to the program's
  // own texts.
  void LoadLanguageLibrary();
  // Loads theDrawingColors from the settings store.
  void LoadDrawingColors();
  // The process exit code after start-up ended with initResult and ExitInstance returned
  // exitInstanceResult.
  int GetProcessExitCode(int exitInstanceResult) const;

  // Opens a library database: kind 1 the main library database, 2 the PRISMO database. path is
  // read from settingsKey of section FENRIK7 when the key is given; a missing file falls back to
  // defaultFileName in the program data folder (the main database is created there at the
  // current schema version when it does not exist yet). On return path holds the full path
  // tried last. Interactively a failed open offers the file chooser until a file opens or the
  // chooser is cancelled; a batch run never shows the chooser. True when the database is open.
  bool DBOpen(int kind, CF5Database& db, std::string& path, const std::string& settingsKey,
              const std::string& defaultFileName, const std::string& connect, bool readOnly);
  // Runs the closing integrity check, then closes the main database (when it is open).
  void CloseDatabase();
  // Removes child rows that no longer belong to their glazing system or window and clears the
  // stored results of records whose calculation failed. Skipped when DBIntegrityCheck is 0 or
  // in command-line mode.
  void CheckDatabaseIntegrity();
  // Compact Database: compacts the main database file into a temporary copy that replaces the
  // original only once it is complete, then reopens the database.
  void OnCompactDatabase();
  // The debug and BSDF folders below folder (the main database's folder); opens the debug
  // output file when DebugMode is on.
  void SetDataFolders(const std::string& folder);

  // ---- Commands of the application ---------------------------------------------------------
  // OnPreferences, FillPreferencesSheet, ApplyPreferencesSheet, OnTutorials, OnCheckForUpdates,
  // StartAutomaticUpdateCheck, OpenDocumentFile, GetRecentFile and OnAppAbout are defined with the interface (app/ui),
  // which alone calls them.
  // Preferences: the option sheet filled from thePreferences and the settings store; OK applies
  // the pages in a fixed order (unit system first, so that the heights typed in the new system
  // are read in it), Cancel changes nothing.
  void OnPreferences();
  // The sheet's pages from the record; returns the calculation standard shown (-1 for none).
  int FillPreferencesSheet(class CPreferencesSheet& sheet);
  // The pages' values into the record and the settings store, after OK.
  void ApplyPreferencesSheet(class CPreferencesSheet& sheet, int shownStandard);
  // Sets the out-of-date status bit on every window and glazing-system row and their
  // deflection results.
  void MarkAllResultsOutOfDate();
  // Opens the documentation page in the browser.
  void OnTutorials();
  // Check for updates (Help menu): the manual update check over the main window.
  void OnCheckForUpdates();
  // The start-up update check, once the main window is up (never in batch mode); a failure is
  // logged and shown, and the start goes on.
  void StartAutomaticUpdateCheck();
  // Opens the PRISMO database of the current choice (standard or user database).
  bool OpenPrismoDatabase();
  void ClosePrismoDatabase();
  // A file handed over by the desktop or the recent-file list: opened as the main database.
  void OpenDocumentFile(const std::string& path);
  // Entry n (one-based) of the recent-file list; std::invalid_argument when the list holds no
  // entry n.
  std::string GetRecentFile(int n);
  // The About box over the main window, modal.
  void OnAppAbout();

  std::string GetPrismoDatabasePath() const { return RunningProgram().GetPrismoDatabasePath(); }
  std::string GetDebugFolder() { return RunningProgram().GetDebugFolder(); }
  std::string GetBSDFFolder() { return RunningProgram().GetBSDFFolder(); }

  // Called just before the interactive start-up (after the command line): the GUI front end
  // creates its application object and installs its user interface there. False means the
  // interactive start-up cannot run (no display): start-up fails.
  std::function<bool()> m_beforeInteractiveStartUp;
  // Why m_beforeInteractiveStartUp said no when a display was there (the interface could not
  // be loaded); empty for a missing display.
  std::string m_interactiveStartUpRefusal;
  // Called once the main database is open and a display is there: the GUI front end creates
  // and shows the main window (with the splash dialog and the first title) and starts the
  // update check. False means the window could not be created: start-up fails.
  std::function<bool()> m_createMainWindow;

  // Members other parts read directly.
  bool m_bLanguageLoaded = false;       // the language translation is in use
  std::string& m_strMainDatabasePath = RunningProgram().m_strMainDatabasePath;
  std::string& m_strP5DatabasePath = RunningProgram().m_strP5DatabasePath;
  std::string& m_strP5UserDatabasePath = RunningProgram().m_strP5UserDatabasePath;
  std::string& m_strP5StandardsPath = RunningProgram().m_strP5StandardsPath;
  std::string m_strTitle;               // program title
  int& m_iP5DBChoice = RunningProgram().m_iP5DBChoice;
  int m_iDatabaseOpening = 0;           // set while the main frame replaces the database
  bool& m_bCommandLineMode = RunningProgram().m_bCommandLineMode;
  int m_nExitCode = 0;                  // 0, 1 warnings, 2 errors (batch mode)
  int m_bInitialised = 0;               // 1 after a completed start-up
  std::string& m_strDebugFolder = RunningProgram().m_strDebugFolder;
  std::string& m_strBSDFFolder = RunningProgram().m_strBSDFFolder;
  std::string m_strProgramVariant;      // program file base name less "f7", or empty
  int m_iVisualStyle = 0;               // VisualStyle
  CF5Database m_F5Database;             // the main library database
  IniFile& m_IniFile = RunningProgram().m_IniFile;

  // Batch state the start-up reads after the command line.
  bool m_bExitSwitchReached = false;
  // The db switch failed: the batch run ended with its own exit code (2).
  bool m_bDatabaseSwitchFailed = false;
  // A switch was refused (a value that is not a number in range): the batch run ended with
  // its own exit code (2).
  bool m_bSwitchRefused = false;
  bool& m_bBatchRunning = RunningProgram().m_bBatchRunning;
  StartUpOutcome m_outcome = StartUpOutcome::NotStarted;

  // Program variant from a program file base name: empty for "f7" in any case, else the
  // name without its first two characters.
  static std::string ProgramVariantFromBaseName(const std::string& baseName);

 private:
  bool RunInteractiveStartUp();
  std::vector<std::string> m_args;
};

extern CF5App theApp;
