#pragma once
// CGasMixAddDlg: picks the pure gas to add to a mixture and its share in percent.
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

class CGasMixAddDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CGasMixAddDlg(QWidget* parent = nullptr);

  // Filled by the caller before the dialog runs.
  std::vector<std::string> m_names;
  // The entered share (percent) and the chosen position in m_names (-1: none).
  float m_percentage = 0;
  int m_selected = -1;

  void OnInitDialog();
  void accept() override;
  QComboBox* Combo() const { return m_combo; }
  QLineEdit* PercentageEdit() const { return m_edit; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QComboBox* m_combo;
  QLineEdit* m_edit;
  bool m_initialised = false;
};
