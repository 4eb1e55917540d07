#pragma once
// Find-or-add of a child row keyed by parent, position and state (GlassList, GlzSysList), and
// the copy of such a row to another parent or state. Shared by the child-table classes.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"
#include "platform/dao/DaoException.h"

namespace glzsys_detail {

// Set: a list recordset with SetChromicsIndex; afterAdd runs on the new row before its Update.
template <class Set, class AfterAdd>
bool FindOrAddStateRow(Set& rs, std::int32_t parentID, int index, int chromicsIndex, bool create, AfterAdd afterAdd) {
  bool opened = false;
  if (!rs.IsOpen()) {
    try {
      rs.Open();
    } catch (const fenrik::dao::DaoException&) {
      return false;
    }
    if (!rs.IsOpen()) return false;
    opened = true;
  }
  const std::string criteria = "ParentID=" + std::to_string(parentID) + " and Index=" + std::to_string(index + 1) +
                               " and ChromicsIndex = " + std::to_string(chromicsIndex);
  bool found = rs.FindFirst(criteria);
  if (!found) {
    rs.Requery();
    found = rs.FindFirst(criteria);
  }
  if (!found && create) {
    const std::int32_t ref = FindOrAddStateRow(rs, parentID, index == 0 ? 1 : 0, chromicsIndex, false, afterAdd)
                                 ? rs.GetRefID()
                                 : 1;
    rs.AddNew();
    rs.ClearFields();
    rs.SetParentID(parentID);
    rs.SetIndex(index);
    rs.SetRefID(ref);
    rs.SetChromicsIndex(static_cast<std::int16_t>(chromicsIndex));
    afterAdd(rs);
    rs.Update();
    rs.Close();
    rs.Open();
    FindOrAddStateRow(rs, parentID, index, chromicsIndex, false, afterAdd);
    found = true;
  }
  if (opened) rs.Close();
  return found;
}

// Copies source's row (srcParentID, index, base state) to (newParentID, index, chromicsIndex)
// of rs; the source row is added when missing.
template <class Set>
void CopyStateRow(Set& rs, Set& source, std::int32_t srcParentID, std::int32_t newParentID, int index,
                  int chromicsIndex) {
  if (!source.IsOpen()) source.Open();
  source.FindOrAdd(srcParentID, index, 0, true);
  if (!rs.IsOpen()) rs.Open();
  rs.AddNew();
  rs.ClearFields();
  rs.SetParentID(newParentID);
  rs.SetIndex(index);
  rs.SetChromicsIndex(static_cast<std::int16_t>(chromicsIndex));
  rs.Update();
  rs.Close();
  rs.Open();
  rs.FindOrAdd(newParentID, index, chromicsIndex, true);
  rs.CopyFieldsFrom(&source);
  rs.Close();
  source.Close();
}

}  // namespace glzsys_detail
