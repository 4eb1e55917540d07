#pragma once
// The Filter dialog of a library list: per field up to two comparisons joined by "and" or
// "or". The caller gives the field names, which of them are text, the filter list to edit and
// the field to show first; Apply (accepted) stores what is on screen.
#include <QDialog>
#include <string>
#include <vector>

#include "mainframe/FilterArray.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

class CFilterDlg : public QDialog {
  Q_OBJECT
 public:
  void accept() override;
  explicit CFilterDlg(QWidget* parent = nullptr);

  std::vector<std::string> m_fields;
  std::vector<bool> m_textFields;
  CFilterArray* m_filters = nullptr;
  int m_firstField = 0;

  // The controls, for tests.
  QComboBox* FieldList() const { return m_fieldList; }
  QComboBox* Operator1() const { return m_op1; }
  QComboBox* Operator2() const { return m_op2; }
  QLineEdit* Value1() const { return m_value1; }
  QLineEdit* Value2() const { return m_value2; }
  QRadioButton* OrButton() const { return m_or; }
  void ClearThisField();
  void ClearAllFields();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void StoreShown();
  void ShowField(int index);
  QComboBox* m_fieldList;
  QComboBox* m_op1;
  QComboBox* m_op2;
  QLineEdit* m_value1;
  QLineEdit* m_value2;
  QRadioButton* m_and;
  QRadioButton* m_or;
  int m_shownField = -1;
  bool m_initialised = false;
};
