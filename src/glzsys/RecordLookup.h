#pragma once
// Opening a recordset on the few rows a lookup needs instead of the whole table: the table's
// default selection with a criteria filter, kept for Requery and for a reopen after a row is
// added. Library tables and child tables grow with the library; a lookup should not.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"

// Opens rs on the rows matching criteria; true when there is one.
inline bool OpenWhere(CF5DaoRecordset& rs, const std::string& criteria) {
  if (rs.IsOpen()) rs.Close();
  rs.m_strFilter = criteria;
  rs.Open();
  return !rs.IsEOF();
}

// Opens rs on the row of that ID and positions on it; true when it exists.
inline bool OpenOnID(CF5DaoRecordset& rs, std::int32_t id) {
  return OpenWhere(rs, "ID=" + std::to_string(id)) && rs.FindID(id);
}

// Opens a child table on the rows of one parent.
inline void OpenOnParent(CF5DaoRecordset& rs, std::int32_t parentID) {
  OpenWhere(rs, "ParentID=" + std::to_string(parentID));
}
