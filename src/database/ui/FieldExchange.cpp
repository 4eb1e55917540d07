#include "database/ui/FieldExchange.h"

#include <QLineEdit>

#include <type_traits>

#include "database/F5DaoRecordset.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/dao/DaoVariant.h"

int theCommittedControl = 0;

namespace {

template <typename T>
bool EqualsStored(const T& value, const fenrik::dao::DaoVariant& stored) {
  if (stored.IsNull()) return false;
  if constexpr (std::is_same_v<T, std::string>) return stored.AsString() == value;
  else if constexpr (std::is_same_v<T, float>) return stored.AsSingle() == value;
  else return stored.AsInt64() == static_cast<std::int64_t>(value);
}

// The field of the control just left holds the stored row's value again: not dirty any more.
template <typename T>
void UnmarkWhenStored(int controlId, T& field, fenrik::dao::DaoRecordset* rs) {
  if (controlId != theCommittedControl || rs->GetEditMode() == fenrik::dao::dbEditAdd || rs->IsEOF() || rs->IsBOF())
    return;
  if (rs->IsFieldDirty(&field) && EqualsStored(field, rs->StoredValueOf(&field))) rs->SetFieldDirty(&field, false);
}

bool HasCurrentRow(fenrik::dao::DaoRecordset* rs) {
  return rs && rs->IsOpen() && (rs->GetEditMode() == fenrik::dao::dbEditAdd || (!rs->IsEOF() && !rs->IsBOF()));
}

void MarkChanged(fenrik::dao::DaoRecordset* rs, void* field) {
  if (auto* f5 = dynamic_cast<CF5DaoRecordset*>(rs)) {
    if (rs->GetEditMode() == fenrik::dao::dbEditNone) rs->Edit();
    f5->MarkFieldDirty(field, true);
  } else {
    if (rs->GetEditMode() == fenrik::dao::dbEditNone) rs->Edit();
    rs->SetFieldNull(field, false);
    rs->SetFieldDirty(field, true);
  }
}

template <typename T, typename Exchange>
void ExchangeField(CDataExchange* pDX, int controlId, T& field, fenrik::dao::DaoRecordset* rs, Exchange exchange) {
  if (!pDX->m_bSaveAndValidate && !HasCurrentRow(rs)) {
    pDX->PrepareEditCtrl(controlId)->clear();
    return;
  }
  if (pDX->m_bSaveAndValidate && !HasCurrentRow(rs)) return;
  T value = field;
  exchange(value);
  if (pDX->m_bSaveAndValidate && !(value == field)) {
    // A change of a float within its shown precision is no change.
    field = value;
    MarkChanged(rs, &field);
  }
  if (pDX->m_bSaveAndValidate) UnmarkWhenStored(controlId, field, rs);
}

}  // namespace

void DDX_FieldTextLong(CDataExchange* pDX, int controlId, std::int32_t& field, fenrik::dao::DaoRecordset* rs) {
  ExchangeField(pDX, controlId, field, rs, [&](std::int32_t& v) { DDX_TextLong(pDX, controlId, v); });
}

void DDX_FieldTextShort(CDataExchange* pDX, int controlId, std::int16_t& field, fenrik::dao::DaoRecordset* rs) {
  ExchangeField(pDX, controlId, field, rs, [&](std::int16_t& v) { DDX_TextShort(pDX, controlId, v); });
}

void DDX_FieldTextString(CDataExchange* pDX, int controlId, std::string& field, fenrik::dao::DaoRecordset* rs) {
  ExchangeField(pDX, controlId, field, rs, [&](std::string& v) { DDX_TextString(pDX, controlId, v); });
}

void DDX_FieldUnitFloat(CDataExchange* pDX, int controlId, float& field, fenrik::dao::DaoRecordset* rs) {
  if (!pDX->m_bSaveAndValidate) {
    ExchangeField(pDX, controlId, field, rs, [&](float& v) { DDX_UnitFloat(pDX, controlId, v); });
    return;
  }
  if (!HasCurrentRow(rs)) return;
  // A field the user cannot edit here (hidden, or read-only for the record's source), or whose
  // shown text is unchanged since loading, keeps its stored value unchecked.
  if (!IsUnitFieldEdited(pDX->m_pDlgWnd, controlId, field)) {
    UnmarkWhenStored(controlId, field, rs);
    return;
  }
  pDX->PrepareEditCtrl(controlId);
  float value = field;
  DDX_UnitFloat(pDX, controlId, value);
  // The text the stored value shows, typed back, is the stored value again (in IP units a
  // rounded text would not give back the very number).
  if (rs->GetEditMode() != fenrik::dao::dbEditAdd && !rs->IsEOF() && !rs->IsBOF()) {
    const fenrik::dao::DaoVariant stored = rs->StoredValueOf(&field);
    if (!stored.IsNull() && value != stored.AsSingle() && !IsUnitFieldEdited(pDX->m_pDlgWnd, controlId, stored.AsSingle()))
      value = stored.AsSingle();
  }
  if (value != field) {
    field = value;
    MarkChanged(rs, &field);
  }
  UnmarkWhenStored(controlId, field, rs);
}

bool IsUnitFieldEdited(QWidget* dialog, int controlId, float stored) {
  CDataExchange find(dialog, false);
  QLineEdit* edit = find.PrepareEditCtrl(controlId);
  if (edit->isReadOnly() || (dialog && !edit->isVisibleTo(dialog))) return false;
  // A text left as it was filled is compared in the unit system it was filled in: the view may
  // not have been shown again since the unit system changed.
  double filled = 0;
  if (UnitEditUntouched(edit, &filled))
    return static_cast<float>(filled) != stored && UnitEditTextFor(dialog, controlId, stored) != edit->text();
  const CDialogFormat* format = theDialogFormats.Find(DialogHandleOf(dialog), controlId);
  return QString::fromUtf8(FormatValueForSystem(theUnitSystem, stored, format->decimals, format->quantity, 0)) !=
         edit->text();
}
