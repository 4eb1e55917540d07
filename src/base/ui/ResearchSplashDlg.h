#pragma once
// The splash dialog shown once at start-up: the text of the splash file (setting SplashText,
// "splash.txt" by default; a '~' starts a new line), closed by OK or after three seconds.
#include <QDialog>
#include <string>

class QPlainTextEdit;

class CResearchSplashDlg : public QDialog {
  Q_OBJECT
 public:
  // splashFile: the file named by the setting.
  explicit CResearchSplashDlg(const std::string& splashFile, QWidget* parent = nullptr);
  std::string m_text;
  // The text of a splash file: at most 999 bytes, '~' as a line break; empty when missing.
  static std::string ReadSplashText(const std::string& path);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* m_edit;
};
