#pragma once
// The program's message box: a text, OK and an optional "Don't show this message again" box.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

class COKDlg : public QDialog {
  Q_OBJECT
 public:
  explicit COKDlg(bool modeless = false, QWidget* parent = nullptr);

  // Offer the check box (non-zero on entry); on return the state of the box.
  int dontShowAgain = 0;
  QString text;
  const QString* title = nullptr;

  // Loads the controls from the members (the modal run does this itself).
  void OnInitDialog();
  int exec() override;
  // Shows the modeless box with a new text.
  void ShowText(const QString& newText);

  QCheckBox* checkBox() const { return m_check; }
  QPushButton* okButton() const { return m_ok; }
  QLabel* label() const { return m_label; }

 private:
  void OnOK();
  bool m_modeless;
  QLabel* m_label;
  QCheckBox* m_check;
  QPushButton* m_ok;
};
