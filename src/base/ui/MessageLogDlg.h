#pragma once
// The message-log dialog: the collected messages in a read-only text, OK, an optional Browse
// (for a missing BSDF file: the chosen file replaces the text and the dialog ends with OK)
// and Save to LogFile.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

class CMessageLogDlg : public QDialog {
  Q_OBJECT
 public:
  CMessageLogDlg(QWidget* parent, bool showBrowse, bool allowSaveToLogFile);
  QString text;
  QString browsePath;

  void OnInitDialog();
  int exec() override;
  void OnBrowse();
  void OnSaveToLogFile();

  QPlainTextEdit* edit() const { return m_edit; }
  QPushButton* browseButton() const { return m_browse; }
  QPushButton* saveButton() const { return m_save; }

 private:
  bool m_showBrowse;
  bool m_allowSaveToLogFile;
  QPlainTextEdit* m_edit;
  QPushButton *m_ok, *m_browse, *m_save;
};
