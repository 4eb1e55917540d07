/*
 * Implements UserInterface and holds what must survive between calls: the open progress windows,
 * the modeless message box, the installed translator and the wait cursor count. Progress calls
 * identify their window by the address of the ProgressDlg, so that object has to stay in place
 * from ProgressCreate to ProgressDestroy.
 */
#pragma once
// The user interface of the interactive program: Qt dialogs. Installed by the GUI start-up.
#include <QString>
#include <QTranslator>
#include <map>
#include <memory>

#include "base/UserInterface.h"

class COKDlg;
class ProgressWindow;

class QtUserInterface : public UserInterface {
 public:
  QtUserInterface();
  ~QtUserInterface() override;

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
  // The request is both input and output: its text is replaced by the dialog's text on return.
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

  // "Label (*.ext) |*.ext||" to a Qt name filter ("Label (*.ext)").
  static QString ToQtFilter(const std::string& filter);
  // Returns null when no window was created for dlg or it has been destroyed; the object keeps
  // ownership.
  ProgressWindow* progressWindow(const ProgressDlg& dlg) const;

 private:
  // Empty until the first ShowModelessMessage.
  std::unique_ptr<COKDlg> m_modeless;
  int m_waitDepth = 0;  // wait cursors set and not yet taken back
  // Owns the windows through raw pointers: ProgressDestroy or the destructor deletes them.
  std::map<const ProgressDlg*, ProgressWindow*> m_progress;
  // Null while no translation is installed.
  std::unique_ptr<QTranslator> m_translator;
};
