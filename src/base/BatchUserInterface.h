#pragma once
// The user interface of a run without a window: it never blocks. Messages go to standard
// error and the log; questions are answered as if the box had been closed (the message
// routines turn that into -1 / Cancel); file choosers return "cancelled" and log the request;
// the self-closing box takes its timeout button; there is no progress window.
#include "base/UserInterface.h"

class BatchUserInterface : public UserInterface {
 public:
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
  void ProgressCreate(ProgressDlg&) override {}
  void ProgressRefresh(const ProgressDlg&) override {}
  void ProgressSetVisible(const ProgressDlg&, bool, bool) override {}
  bool ProgressIsVisible(const ProgressDlg&) const override { return false; }
  void ProgressDestroy(const ProgressDlg&) override {}
  bool LoadTranslation(const std::string&) override { return false; }
};
