#pragma once
// The window of the shared progress dialog: bar, four lines, the note and Cancel. It mirrors
// the state of its ProgressDlg; Cancel calls ProgressDlg::OnCancel and leaves it open.
#include <QDialog>

class ProgressDlg;
class QLabel;
class QProgressBar;
class QPushButton;

class ProgressWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ProgressWindow(ProgressDlg& dlg, QWidget* parent = nullptr);
  void Refresh();
  void reject() override {}  // Escape and the close box do not end the operation

  QProgressBar* bar() const { return m_bar; }
  QLabel* line(int n) const { return m_lines[n - 1]; }
  QLabel* note() const { return m_note; }
  QPushButton* cancelButton() const { return m_cancel; }

 private:
  ProgressDlg& m_dlg;
  QProgressBar* m_bar;
  QLabel* m_lines[4];
  QLabel* m_note;
  QPushButton* m_cancel;
};
