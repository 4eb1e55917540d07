#pragma once
// The question box: Yes, No, optional Cancel and optional Yes to All. Results: 1 Yes, 3 No,
// 4 Yes to All, 2 Cancel (also Escape and the close box).
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class CYesNoDlg : public QDialog {
  Q_OBJECT
 public:
  enum Result { IdYes = 1, IdCancel = 2, IdNo = 3, IdYesToAll = 4 };
  explicit CYesNoDlg(QWidget* parent = nullptr);

  QString text;
  int showCancel = 1;
  int allowYesToAll = 0;
  const QString* title = nullptr;

  void OnInitDialog();
  int exec() override;
  void reject() override { done(IdCancel); }

  QPushButton* yesButton() const { return m_yes; }
  QPushButton* noButton() const { return m_no; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* yesToAllButton() const { return m_yesToAll; }
  // Full height of the box before a short question shrinks it.
  int fullHeight() const { return m_fullHeight; }

 private:
  QLabel* m_label;
  QPushButton *m_yes, *m_no, *m_cancel, *m_yesToAll;
  int m_fullHeight = 0;
};
