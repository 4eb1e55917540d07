#pragma once
// Yes/No box with a "Don't ask me again" box. Results: Accepted for Yes, Rejected for No.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

class CYesNo2Dlg : public QDialog {
  Q_OBJECT
 public:
  explicit CYesNo2Dlg(QWidget* parent = nullptr);
  QString text;
  int dontAskAgain = 0;
  const QString* title = nullptr;

  void OnInitDialog();
  int exec() override;

  QCheckBox* checkBox() const { return m_check; }
  QPushButton* yesButton() const { return m_yes; }
  QPushButton* noButton() const { return m_no; }

 private:
  QLabel* m_label;
  QCheckBox* m_check;
  QPushButton *m_yes, *m_no;
};
