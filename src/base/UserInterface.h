#pragma once
// The seam through which core code reaches the user. The GUI installs the Qt implementation
// at start-up; batch mode keeps the default one, which never blocks; tests install a
// scripted one. Core code never talks to a widget directly.
#include <optional>
#include <string>

class ProgressDlg;

// Answer of the question box before the message routines map it to 1 / 0 / -1.
enum class YesNoAnswer { Yes, No, Cancel, YesToAll, Closed };

// Options of an open or save file chooser. The filter uses the "Label (*.ext) |*.ext||" form
// of the program's texts; implementations parse it.
struct FileDialogOptions {
  std::string defaultExtension;  // ".ini", ".mdb", ...
  std::string initialName;       // initial file name or pattern ("*.ini"); may be empty
  std::string initialFolder;     // may be empty
  std::string filter;
  bool overwritePrompt = false;  // save chooser: ask before replacing a file
  std::string title;             // what the chooser asks for ("Choose the PRISMO database")
};

// The message-log dialog: text, optional Browse (replaces the text with the chosen file and
// ends with OK) and optional Save to LogFile.
struct MessageLogRequest {
  std::string text;
  std::string browsePath;
  bool showBrowse = false;
  bool allowSaveToLogFile = false;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Modal message box. Returns true only when the "Don't show this message again" box was
  // offered, ticked and the box closed with OK.
  virtual bool MessageBox(const std::string& text, const std::string* title,
                          bool offerDontShowAgain) = 0;
  // Message box with OK and Cancel; true for OK, false for Cancel or the close box.
  virtual bool MessageBoxOkCancel(const std::string& text, const std::string* title) = 0;
  // The one modeless message box of the process (created on first use, kept).
  virtual void ShowModelessMessage(const std::string& text) = 0;
  // Question box with optional Cancel and Yes to All.
  virtual YesNoAnswer AskYesNo(const std::string& question, bool showCancel, bool allowYesToAll,
                               const std::string* title) = 0;
  // Yes/No box with a "Don't ask me again" box; returns true for Yes and reports the box.
  virtual bool AskYesNoDontAskAgain(const std::string& question, const std::string* title,
                                    bool& dontAskAgain) = 0;
  // File choosers: the chosen full path, or nothing when cancelled.
  virtual std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) = 0;
  // Message-log dialog; returns true when ended with OK; a Browse choice is written to text.
  virtual bool ShowMessageLog(MessageLogRequest& request) = 0;
  // Information dialog with clickable links (http, https and mailto only).
  virtual void ShowInformation(const std::string& text, const std::string& title) = 0;
  // Self-closing box; returns 1 (OK) or 2 (Cancel), the timeout button when time runs out.
  virtual int TimedMessageBox(const std::string& text, bool defaultIsOK, int seconds) = 0;

  // The progress window of a ProgressDlg: created on first show, mirrored from its state.
  virtual void ProgressCreate(ProgressDlg& dlg) = 0;
  virtual void ProgressRefresh(const ProgressDlg& dlg) = 0;
  virtual void ProgressSetVisible(const ProgressDlg& dlg, bool visible, bool bringToTop) = 0;
  virtual bool ProgressIsVisible(const ProgressDlg& dlg) const = 0;
  virtual void ProgressDestroy(const ProgressDlg& dlg) = 0;

  // Translation of the interface texts from a translation file (absolute path); false when
  // it cannot be loaded. An empty path returns to the program's own texts.
  virtual bool LoadTranslation(const std::string& absolutePath) = 0;

  // The wait cursor over the program while a long step runs (true) and the normal cursor
  // again (false); the calls come in pairs and nest. Batch mode has no cursor.
  virtual void SetWaitCursor(bool /*wait*/) {}
};

// The installed implementation; the non-blocking batch implementation when none is installed.
UserInterface& GetUserInterface();
// Installs ui (not owned; nullptr returns to the batch implementation). Returns the previous one.
UserInterface* InstallUserInterface(UserInterface* ui);

// The installed implementation's wait cursor (see UserInterface::SetWaitCursor).
void SetWaitCursor(bool wait);
// The wait cursor for the life of the object, for core code around a long step.
struct WaitCursorScope {
  WaitCursorScope() { SetWaitCursor(true); }
  ~WaitCursorScope() { SetWaitCursor(false); }
  WaitCursorScope(const WaitCursorScope&) = delete;
  WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};
