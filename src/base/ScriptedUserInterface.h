#pragma once
// A user interface for tests: records every call and answers from queues filled by the test.
// With an empty queue it answers like the batch interface (box closed, chooser cancelled).
// Install it with ScopedUserInterface for the duration of a test.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/UserInterface.h"

class ScriptedUserInterface : public UserInterface {
 public:
  struct Call {
    std::string kind;  // "MessageBox", "AskYesNo", "ChooseOpenFile", ...
    std::string text;  // the message, question or filter
    std::string title;
  };

  // Answers, taken front first.
  std::deque<bool> dontShowAgainTicked;  // MessageBox: box ticked and OK pressed
  std::deque<bool> okCancelAnswers;      // MessageBoxOkCancel: true OK, false Cancel
  std::deque<YesNoAnswer> yesNoAnswers;
  std::deque<std::pair<bool, bool>> dontAskAgainAnswers;  // (yes, box ticked)
  std::deque<std::optional<std::string>> fileChoices;
  std::deque<int> timedAnswers;  // 1, 2, or 0 to let the time run out

  std::vector<Call> calls;
  bool progressVisible = false;
  int progressRefreshes = 0;
  std::string translation;
  int waitDepth = 0;         // wait cursors set and not taken back
  int maxWaitDepth = 0;
  int waitCursorsShown = 0;  // every "on"

  bool MessageBox(const std::string& text, const std::string* title,
                  bool offerDontShowAgain) override;
  bool MessageBoxOkCancel(const std::string& text, const std::string* title) override;
  void ShowModelessMessage(const std::string& text) override;
  YesNoAnswer AskYesNo(const std::string& question, bool showCancel, bool allowYesToAll,
                       const std::string* title) override;
  bool AskYesNoDontAskAgain(const std::string& question, const std::string* title,
                            bool& dontAskAgain) override;
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions& options) override;
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions& options) override;
  bool ShowMessageLog(MessageLogRequest& request) override;
  void ShowInformation(const std::string& text, const std::string& title) override;
  int TimedMessageBox(const std::string& text, bool defaultIsOK, int seconds) override;
  void ProgressCreate(ProgressDlg& dlg) override;
  void ProgressRefresh(const ProgressDlg& dlg) override;
  void ProgressSetVisible(const ProgressDlg& dlg, bool visible, bool bringToTop) override;
  bool ProgressIsVisible(const ProgressDlg& dlg) const override;
  void ProgressDestroy(const ProgressDlg& dlg) override;
  bool LoadTranslation(const std::string& absolutePath) override;
  void SetWaitCursor(bool wait) override;

  // Calls of one kind.
  std::vector<Call> CallsOf(const std::string& kind) const;
};

// Installs a user interface for the life of the object and puts the previous one back.
class ScopedUserInterface {
 public:
  explicit ScopedUserInterface(UserInterface& ui) : m_previous(InstallUserInterface(&ui)) {}
  ~ScopedUserInterface() { InstallUserInterface(m_previous); }
  ScopedUserInterface(const ScopedUserInterface&) = delete;
  ScopedUserInterface& operator=(const ScopedUserInterface&) = delete;

 private:
  UserInterface* m_previous;
};
