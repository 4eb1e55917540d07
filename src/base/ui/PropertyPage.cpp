/*
 * Moves values between Qt buttons or combo boxes and int members, in the direction given by
 * m_bSaveAndValidate: true reads the control, false loads it.
 */
#include "base/ui/PropertyPage.h"

#include <QAbstractButton>
#include <QComboBox>

void DDX_Check(CDataExchange* pDX, QAbstractButton* box, int& value) {
  if (pDX->m_bSaveAndValidate) value = box->isChecked() ? 1 : 0;
  else box->setChecked(value != 0);
}

void DDX_CBIndex(CDataExchange* pDX, QComboBox* combo, int& value) {
  // When loading, a position outside the list clears the selection: 5 in a combo box of 3 items
  // becomes -1.
  if (pDX->m_bSaveAndValidate) value = combo->currentIndex();
  else combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void DDX_Radio(CDataExchange* pDX, std::initializer_list<QAbstractButton*> buttons, int& value) {
  int i = 0;
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (QAbstractButton* b : buttons) {
      if (b->isChecked()) value = i;
      ++i;
    }
    return;
  }
  for (QAbstractButton* b : buttons) b->setChecked(i++ == value);
}
