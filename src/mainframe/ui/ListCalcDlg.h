#pragma once
// The Calculate dialog of the library lists: calculate the selected rows or every row.
#include <QDialog>

class QRadioButton;

class CListCalcDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CListCalcDlg(QWidget* parent = nullptr);

  // 0 the selected rows, 1 every row; read back on OK.
  int m_selection = 0;

  QRadioButton* SelectedButton() const { return m_selected; }
  QRadioButton* AllButton() const { return m_all; }
  void accept() override;

 private:
  QRadioButton* m_selected = nullptr;
  QRadioButton* m_all = nullptr;
};
