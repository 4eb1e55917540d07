/*
 * Maps rows of the GlzSysList table to members and finds, copies and selects them by parent, index
 * and state. Callers count positions from 0 while the table counts from 1, so the setter and the
 * queries built here add 1. The select methods replace the open query with a narrower one and
 * report whether it holds a row. Finding, adding and copying by key is handed to the shared
 * state-row helpers.
 */
#include "glzsys/GlzSysListRS.h"

#include "database/FieldSetters.h"
#include "glzsys/StateRows.h"
#include "platform/dao/DaoFieldExchange.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoFieldExchange;

// Must equal the number of DFX calls in DoFieldExchange; a column added there raises 15 as well.
CGlzSysListRS::CGlzSysListRS(DaoDatabase* db) : CF5ListDaoRecordset(db) { m_nFields = 15; }

void CGlzSysListRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Short(pFX, "ChromicsIndex", m_ChromicsIndex);
  DFX_Long(pFX, "GlzSysID", m_GlzSysID);
  DFX_Long(pFX, "GlzSysTimestamp", m_GlzSysTimestamp);
  DFX_Single(pFX, "Height", m_Height);
  DFX_Single(pFX, "Visionarea", m_Visionarea);
  DFX_Single(pFX, "Width", m_Width);
  DFX_Single(pFX, "GlassArea", m_GlassArea);
  DFX_Single(pFX, "EdgeArea", m_EdgeArea);
  DFX_Single(pFX, "Uvalue", m_Uvalue);
  DFX_Single(pFX, "SHGC", m_SHGC);
  DFX_Single(pFX, "SC", m_SC);
  DFX_Single(pFX, "Tvis", m_Tvis);
  DFX_Single(pFX, "RHG", m_RHG);
}

void CGlzSysListRS::SetParentID(std::int32_t id) { SetFieldAndUpdate(*this, m_ParentID, id, true); }
// Stores the 0-based position 1-based: index 0 is written as 1, which GetIndex turns back into 0.
void CGlzSysListRS::SetIndex(int index) { SetFieldAndUpdate(*this, m_Index, static_cast<std::int32_t>(index + 1), true); }
void CGlzSysListRS::SetRefID(std::int32_t id) { SetFieldAndUpdate(*this, m_GlzSysID, id, true); }
void CGlzSysListRS::SetChromicsIndex(std::int16_t index) { SetFieldAndUpdate(*this, m_ChromicsIndex, index, true); }

void CGlzSysListRS::ClearFields() {
  // A new row shows zero results too.
  m_ParentID = m_Index = m_GlzSysID = m_GlzSysTimestamp = 0;
  m_ChromicsIndex = 0;
  m_Height = m_Visionarea = m_Width = m_GlassArea = m_EdgeArea = 0.0f;
  m_Uvalue = m_SHGC = m_SC = m_Tvis = m_RHG = 0.0f;
  // Lists the same 15 members as the assignments above; a new member needs a place in both.
  for (void* f : std::vector<void*>{&m_ParentID, &m_Index, &m_ChromicsIndex, &m_GlzSysID, &m_GlzSysTimestamp, &m_Height,
                                    &m_Visionarea, &m_Width, &m_GlassArea, &m_EdgeArea, &m_Uvalue, &m_SHGC, &m_SC,
                                    &m_Tvis, &m_RHG})
    MarkFieldDirty(f, false);
}

bool CGlzSysListRS::FindOrAddEntry(std::int32_t parentID, int index, int chromicsIndex, bool create) {
  return glzsys_detail::FindOrAddStateRow(*this, parentID, index, chromicsIndex, create, [](CGlzSysListRS&) {});
}

void CGlzSysListRS::CopyEntryRow(CGlzSysListRS& source, std::int32_t srcParentID, std::int32_t newParentID, int index,
                                 int chromicsIndex) {
  glzsys_detail::CopyStateRow(*this, source, srcParentID, newParentID, index, chromicsIndex);
}

void CGlzSysListRS::CopyFieldsFrom(fenrik::dao::DaoRecordset* source) { CF5DaoRecordset::CopyFieldsFrom(source, 3); }

namespace {

bool OpenOn(CGlzSysListRS& rs, const std::string& sql) {
  // A recordset that is open cannot be opened on other SQL, so the old query and its current row
  // are given up first.
  if (rs.IsOpen()) rs.Close();
  rs.Open(fenrik::dao::dbOpenDynaset, sql);
  return !rs.IsEOF();
}

std::string Head(std::int32_t parentID) {
  return "SELECT * FROM GlzSysList Where ParentID = " + std::to_string(parentID);
}

}  // namespace

bool CGlzSysListRS::SelectEntry(std::int32_t parentID, int index, int chromicsIndex) {
  return OpenOn(*this, Head(parentID) + " AND Index = " + std::to_string(index + 1) +
                           " AND ChromicsIndex = " + std::to_string(chromicsIndex));
}

bool CGlzSysListRS::SelectIndexes(std::int32_t parentID, const std::vector<int>& indexes) {
  // An empty list would make "IN ( )", which is not valid SQL; the query already open is left as
  // it was.
  if (indexes.empty()) return false;
  std::string sql = Head(parentID) + " AND Index IN ( ";
  // Positions 0 and 2 give "Index IN ( 1,3)". The state is not restricted, so a position can bring
  // several rows.
  for (std::size_t i = 0; i < indexes.size(); ++i) sql += std::to_string(indexes[i] + 1) + (i + 1 < indexes.size() ? "," : ")");
  return OpenOn(*this, sql);
}

bool CGlzSysListRS::SelectEntries(std::int32_t parentID, const std::vector<std::pair<int, int>>& entries) {
  if (entries.empty()) return false;
  std::string sql = Head(parentID) + " AND ( ";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Pairs (0,0) and (1,2) give "( (Index=1 AND ChromicsIndex=0) OR (Index=2 AND
    // ChromicsIndex=2))". The outer parentheses keep the OR terms under the ParentID condition.
    sql += "(Index=" + std::to_string(entries[i].first + 1) + " AND ChromicsIndex=" + std::to_string(entries[i].second) +
           (i + 1 < entries.size() ? ") OR " : "))");
  }
  return OpenOn(*this, sql);
}
