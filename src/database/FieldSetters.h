#pragma once
// Setting one bound field of any recordset: edit when none is open, assign, mark the field
// dirty (stamp: the next Update writes Timestamp) and update only when this call began the
// edit, so that a caller holding an edit open batches several fields into one Update.
#include <cstdint>

#include "database/F5DaoRecordset.h"

template <class T>
void SetFieldAndUpdate(CF5DaoRecordset& rs, T& member, const T& value, bool stamp) {
  const bool began = rs.GetEditMode() == fenrik::dao::dbEditNone;
  if (began) rs.Edit();
  member = value;
  rs.MarkFieldDirty(&member, stamp, true);
  if (began) rs.Update();
}

inline void SetShortFieldAndUpdate(CF5DaoRecordset& rs, std::int16_t& member, std::int16_t value, bool stamp) {
  SetFieldAndUpdate(rs, member, value, stamp);
}
inline void SetBoolFieldAndUpdate(CF5DaoRecordset& rs, std::int16_t& member, bool value, bool stamp) {
  SetFieldAndUpdate(rs, member, static_cast<std::int16_t>(value ? 1 : 0), stamp);
}
inline void SetLongMemberAndUpdate(CF5DaoRecordset& rs, std::int32_t& member, std::int32_t value, bool stamp) {
  SetFieldAndUpdate(rs, member, value, stamp);
}
