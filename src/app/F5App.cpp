#include "app/F5App.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

#include "app/CommandLine.h"
#include "app/SubsystemServices.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/RegistryAccess.h"
#include "base/SettingRanges.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "glzsys_editor/LumivexQueue.h"
#include "platform/Version.h"
#include "platform/paths/OutputFileCheck.h"
#include "platform/paths/Paths.h"
#include "updater/UpdateFetch.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kIniTitle = "INI File";
constexpr const char* kDefaultIniFileName = "f7.ini";
constexpr const char* kIniFilter = "FENRIK INI File (*.ini) |*.ini||";

std::string RemoveBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Asks for a settings file and whether it becomes the installation's default (recorded in
// the registry on Yes); nothing when the chooser is cancelled.
std::optional<std::string> AskForIniFile(CRegistryAccess& registry) {
  FileDialogOptions options;
  options.defaultExtension = ".ini";
  options.initialName = "*.ini";
  options.filter = kIniFilter;
  auto chosen = GetUserInterface().ChooseOpenFile(options);
  if (chosen && AskYesNo("'" + *chosen + "' has been selected.\r\n\nDo you want to make it as default INI file?",
                         false, false, kIniTitle) == 1)
    registry.SetIniLocation(*chosen);
  return chosen;
}
}  // namespace

CF5App::CF5App() {
  RegisterSubsystemServices();
  SetMainDatabase(&m_F5Database);
  SetPrismoDatabase(&m_P5Database);
}

CF5App::~CF5App() {
  SetMainDatabase(nullptr);
  SetPrismoDatabase(nullptr);
}

void CF5App::SetArguments(std::vector<std::string> args) {
  m_args = std::move(args);
  if (!m_args.empty()) SetProgramPath(m_args.front());
}

std::string CF5App::ProgramVariantFromBaseName(const std::string& baseName) {
  if (EqualsNoCase(baseName, "F7")) return std::string();
  return baseName.size() > 2 ? baseName.substr(2) : std::string();
}

bool CF5App::LocateIniFile() {
  m_strProgramVariant = ProgramVariantFromBaseName(GetProgramBaseName());

  CRegistryAccess registry;
  const int keyState = registry.OpenInstallationKey(m_strProgramVariant);
  if (keyState < 0) return false;  // the registry access has shown its message

  std::string path;
  std::string loadedPath;
  bool haveLoaded = false;
  bool settled = false;
  // A key that records no settings folder (a first start that found its settings file already
  // in place leaves only INIFileName) looks for the file in the settings folder, as the first
  // start did: the settings are read on every start.
  if (keyState == 0 && registry.HasIniPath()) {
    std::string folder = registry.GetIniPath();
    if (folder.empty()) return true;  // no INI location: every setting keeps its default
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    const std::string fileName = registry.GetIniFileName();
    path = fileName.empty() ? std::string() : folder + fileName;
    if (path.empty() && !m_bCommandLineMode) {
      // Either answer ends the start-up.
      ShowMessageOkCancel("Error with system registry for 'SOFTWARE\\VARN\\FENRIK\\" +
                              std::to_string(fenrik_version::kMajor) + "." +
                              std::to_string(fenrik_version::kMinor) + "'.\nContact VARN.",
                          kIniTitle);
      return false;
    }
    if (LoadSettingsFile(path)) m_IniFile.Save();  // creates the file when its folder exists
    loadedPath = path;
    haveLoaded = true;
    std::error_code ec;
    if (!path.empty() && fs::is_regular_file(path, ec)) {
      settled = true;
    } else if (!m_bCommandLineMode) {
      const auto chosen = AskForIniFile(registry);
      if (!chosen) return false;
      path = *chosen;
      settled = true;
    }
  }

  if (!settled) {
    // The settings folder of the installation; on a fresh installation it and an empty
    // settings file are created here, as an installer would have done.
    const fs::path folder = fenrik::paths::SettingsFolder();
    if (folder.empty()) {
      ShowMessageText("Operating system is unknown. Please contact VARN support.");
      return false;
    }
    path = (folder / kDefaultIniFileName).string();
    std::error_code ec;
    bool installedNow = false;
    if (!fs::exists(path, ec)) {
      fs::create_directories(folder, ec);
      { IniFile fresh(path); }  // empty store, saved to the new file as it goes out of scope
      installedNow = fs::is_regular_file(path, ec);
    }
    bool askForFile = !fs::is_regular_file(path, ec);
    if (installedNow) {
      // A fresh installation: the new file is recorded as the installer would have done, so
      // later starts find it through the registry; there is nothing to ask about a file that
      // was created just now.
      registry.SetIniLocation(path);
    } else if (!askForFile && !m_bCommandLineMode) {
      if (AskYesNo("'" + path + "' has been found.\r\n\nDo you want to make it as default INI file?",
                   false, false, kIniTitle) == 1) {
        registry.SetIniLocation(path);
      } else {
        askForFile = true;
      }
    }
    if (askForFile) {
      const auto chosen = AskForIniFile(registry);
      if (!chosen) return false;
      path = *chosen;
    }
  }

  if (!haveLoaded || path != loadedPath) LoadSettingsFile(path);
  return true;
}

bool CF5App::LoadSettingsFile(const std::string& path) {
  const std::string problem = SettingsFileProblem(path);
  if (problem.empty()) {
    m_IniFile.Load(path);
    return true;
  }
  // The file is not taken, and never written over: the user's file stays as it is.
  m_IniFile.Load(std::string());
  m_bSettingsFileRefused = true;
  const std::string text = "The settings file " + path + " is not a settings file: " + problem +
                           ". Every setting keeps its default for this run, and the file is left as it is.";
  AddInfoToDefaultLog(text);
  ShowMessage(text, kIniTitle);
  return false;
}

void CF5App::LoadLanguageLibrary() {
  int language = 0;
  try {
    language = m_IniFile.GetInt(kSettingsSection, "Language", 0);
    // Outside its range (named when the settings are read): English.
    if (const SettingRange* range = FindSettingRange(kSettingsSection, "Language");
        range && !SettingValueInRange(*range, m_IniFile.GetString(kSettingsSection, "Language", "0")))
      language = 0;
  } catch (const std::exception&) {
    AddInfoToDefaultLog("The setting Language does not hold a number; 0 (English) is used.");
    language = 0;
  }
  if (language != 0) {
    // The translation is a data file of the installed program, loaded by absolute path.
    std::error_code ec;
    const fs::path file = fs::absolute(fenrik::paths::InstalledDataFolder() / "f6lang_chi.qm", ec);
    if (!ec && fs::is_regular_file(file, ec) && GetUserInterface().LoadTranslation(file.string())) {
      m_bLanguageLoaded = true;
    }
  } else if (m_bLanguageLoaded) {
    GetUserInterface().LoadTranslation(std::string());
    m_bLanguageLoaded = false;
  }
}

void CF5App::LoadDrawingColors() {
  struct Entry {
    const char* key;
    std::uint32_t* field;
    std::uint32_t defaultValue;
  };
  const CDrawingColors defaults;
  const Entry entries[] = {
      {"FrameColor", &theDrawingColors.FrameColor, defaults.FrameColor},
      {"DividerColor", &theDrawingColors.DividerColor, defaults.DividerColor},
      {"GlassColor", &theDrawingColors.GlassColor, defaults.GlassColor},
      {"ShadowColor", &theDrawingColors.ShadowColor, defaults.ShadowColor},
      {"Shadow2Color", &theDrawingColors.Shadow2Color, defaults.Shadow2Color},
  };
  for (const Entry& e : entries) {
    try {
      *e.field = static_cast<std::uint32_t>(
          m_IniFile.GetInt(kSettingsSection, e.key, static_cast<int>(e.defaultValue)));
    } catch (const std::exception&) {
      *e.field = e.defaultValue;
      AddInfoToDefaultLog(std::string("The setting ") + e.key +
                          " does not hold a valid number; its default " +
                          std::to_string(e.defaultValue) + " is used.");
    }
  }
}

bool CF5App::InitInstance() {
  m_outcome = StartUpOutcome::Failed;
  m_bCommandLineMode = m_args.size() > 1;

  // A log switch names the file for the whole run, so the start-up lines land there too.
  // A log that is a library is never written to (the command line says so).
  const std::string logPath = FindLogSwitchPath(m_args);
  if (!logPath.empty() && LogPathRefusal(logPath, m_args).empty()) SetLogPathOverride(logPath);

  m_bSettingsFileRefused = false;
  if (!LocateIniFile()) return false;
  m_nExitCode = 0;
  // A settings file that is not text was named and not taken: the run ends with a warning.
  if (m_bSettingsFileRefused) RaiseExitCode(1);

  m_strTitle = LoadResString(32782) +
               RemoveBlanks(GetFileVersionString(fenrik::paths::ProgramFile().string()));
  ReadSettings();

  AddInfoToDefaultLog(BannerLine());
  AddInfoToDefaultLog("Initializing FENRIK starts.");

  m_bLanguageLoaded = false;
  LoadLanguageLibrary();
  LoadDrawingColors();

  if (!theProgressDlg) theProgressDlg = new ProgressDlg(nullptr);
  theProgressDlg->Enable(false);  // the command line shows no progress

  if (!ParseF5CommandLine()) {
    // A batch run also tells its collected messages on standard error.
    const std::string collected = IsCollectingMessages() ? GetCollectedMessages() : std::string();
    if (!collected.empty()) {
      std::fwrite(collected.data(), 1, collected.size(), stderr);
      std::fflush(stderr);
    }
    // The exit switch, a failed db switch and a refused switch value end the batch run with its own exit code; other
    // failures (a report switch) mean start-up could not finish.
    m_outcome = m_bExitSwitchReached || m_bDatabaseSwitchFailed || m_bSwitchRefused ? StartUpOutcome::BatchFinished
                                                                : StartUpOutcome::Failed;
    return false;
  }

  theProgressDlg->Enable(true);
  if (!RunInteractiveStartUp()) {
    m_outcome = StartUpOutcome::Failed;
    return false;
  }
  m_bInitialised = 1;
  m_outcome = StartUpOutcome::Completed;
  AddInfoToDefaultLog("Initializing FENRIK finishes.");
  return true;
}

bool CF5App::RunInteractiveStartUp() {
  const auto fail = [](const std::string& text) {
    if (!IsCollectingMessages()) AddInfoToDefaultLog(text);
    ShowMessage(text, "FENRIK");
    // Messages collected since the command line are shown now, before the program ends.
    if (IsCollectingMessages()) ShowCollectedMessages();
    return false;
  };
  // Without a display the database is still opened (and created or upgraded), as far as the
  // start-up can go without a window.
  const bool haveDisplay = !m_beforeInteractiveStartUp || m_beforeInteractiveStartUp();
  if (m_bLanguageLoaded || m_IniFile.HasKey(kSettingsSection, "Language")) LoadLanguageLibrary();

  // The main library database: the settings' file, else the default one (created on a fresh
  // installation); DBOpen has shown why when it fails.
  if (!DBOpen(1, m_F5Database, m_strMainDatabasePath, "WindowDatabase", "f7.mdb", "", false)) {
    if (IsCollectingMessages()) ShowCollectedMessages();
    return false;
  }

  // The PRISMO database opens on first use; only the choice is read here.
  // Through the ranged reader: a value that is no whole number is named and 0 (the standard
  // PRISMO database) used.
  m_iP5DBChoice = SettingInt("P5DBChoice", 0);

  // The main frame is created through the front end, which shows the splash dialog and sets
  // the first title.
  if (haveDisplay && m_createMainWindow) {
    if (m_createMainWindow()) {
      StartLumivexQueueAtStartUp();
      return true;
    }
    CloseDatabase();
    return fail("The main window could not be created.");
  }

  // Without a front end that has a main window: say so, and leave the database closed and whole.
  const std::string opened = m_strMainDatabasePath;
  CloseDatabase();
  if (!haveDisplay && !m_interactiveStartUpRefusal.empty())
    return fail("The library database \"" + opened + "\" was opened, but the main window cannot be opened: " +
                m_interactiveStartUpRefusal + " The database has been closed again.");
  if (!haveDisplay)
    return fail("The library database \"" + opened +
                "\" was opened, but the main window cannot be opened: no display is available. "
                "The database has been closed again. A command line that ends with -exit runs "
                "without a window.");
  return fail("The library database \"" + opened +
              "\" was opened, but this build has no main window yet, so FENRIK cannot start. "
              "The database has been closed again. A command line that ends with -exit runs "
              "without a window.");
}

std::string CF5App::BannerLine() const {
  // The date text (mm/dd/yy) and the time text (hh:mm:ss) joined by a blank.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[32];
  std::strftime(when, sizeof when, "%m/%d/%y %H:%M:%S", &local);
  return "******************** " + m_strTitle + "; " + when + " ********************";
}

int CF5App::ExitInstance() {
  AddInfoToDefaultLog("Exiting FENRIK begins.");
  // An update check still waiting for its server ends now, before the program's objects go.
  updater::AbortUpdateTransfers(std::chrono::seconds(2));
  // Databases still open are closed here, while the database layer is still alive.
  if (m_bInitialised == 0) {
    SaveSettingsFile();
    m_F5Database.Close();
    m_P5Database.Close();
    m_SpareDatabase.Close();
    return -1;
  }
  WriteSettingsBack();
  SaveSettingsFile();
  if (theDebugOutputFile) {
    std::fclose(theDebugOutputFile);
    theDebugOutputFile = nullptr;
  }
  m_F5Database.Close();
  m_P5Database.Close();
  m_SpareDatabase.Close();
  AddInfoToDefaultLog("Exiting FENRIK finishes.");
  return m_nExitCode;
}

void CF5App::SaveSettingsFile() {
  const std::string file = m_IniFile.GetFileName();
  std::string why;
  if (file.empty() || m_IniFile.Save(&why)) return;
  const std::string text = "The settings file " + file + " could not be written (" + why +
                           "); the settings of this run were not saved, and the file was left as it was.";
  // The log the settings ask for; else the file of a -log switch, which holds the run's messages
  // as they are written there (each followed by an empty line).
  if (thePreferences.CreateLogFile || GetLogPathOverride().empty()) {
    AddInfoToDefaultLog(text);
  } else if (std::FILE* log = OpenOutputFile(GetLogPathOverride(), "ab")) {
    const std::string lines = text + "\r\n\r\n";
    std::fwrite(lines.data(), 1, lines.size(), log);
    std::fclose(log);
  }
  if (m_bInitialised != 0 && !m_bCommandLineMode) {
    ShowMessage(text, "FENRIK");
    return;
  }
  const std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

int CF5App::GetProcessExitCode(int exitInstanceResult) const {
  switch (m_outcome) {
    case StartUpOutcome::BatchFinished:
      return m_nExitCode;
    case StartUpOutcome::Completed:
      return exitInstanceResult;
    default:
      return kStartUpFailedExitCode;
  }
}
