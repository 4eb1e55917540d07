/*
 * Maps the GlassList rows to members and finds, adds, selects and copies them by system, layer
 * position and state. Positions are 0-based in most calls but stored 1-based, so each method has
 * to respect which of the two it receives; SelectLayer takes the stored form, SelectLayers and
 * FindOrAddLayer the 0-based one. Finding, adding and copying are delegated to the shared
 * state-row helpers, while the two Select methods reopen this recordset on a query of their own.
 */
#include "glzsys/GlassListRS.h"

#include "database/FieldSetters.h"
#include "glzsys/ShadeListRS.h"
#include "glzsys/ShadingLayerSource.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/StateRows.h"
#include "platform/dao/DaoFieldExchange.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoFieldExchange;

// Must equal the number of DFX calls in DoFieldExchange.
CGlassListRS::CGlassListRS(DaoDatabase* db) : CF5ListDaoRecordset(db) { m_nFields = 13; }

void CGlassListRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  // The three key fields have to stay first: CopyFieldsFrom passes 3 to skip them, and moving
  // another field ahead would let a copy overwrite part of the key.
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Short(pFX, "ChromicsIndex", m_ChromicsIndex);
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "GlassTimestamp", m_GlassTimestamp);
  DFX_Single(pFX, "AbsSol", m_AbsSol);
  DFX_Single(pFX, "T1SHGC", m_T1SHGC);
  DFX_Single(pFX, "T1Uval", m_T1Uval);
  DFX_Single(pFX, "T2SHGC", m_T2SHGC);
  DFX_Single(pFX, "T2Uval", m_T2Uval);
  DFX_Short(pFX, "Flip", m_Flip);
  DFX_Short(pFX, "ShadeFlag", m_ShadeFlag);
  DFX_Single(pFX, "Keff", m_Keff);
}

// The pointers lead into this object's own members and are valid only while it exists.
std::vector<void*> CGlassListRS::GetResultFields() { return {&m_T1Uval, &m_T2Uval, &m_T1SHGC, &m_T2SHGC, &m_AbsSol, &m_Keff}; }

void CGlassListRS::SetParentID(std::int32_t id) { SetFieldAndUpdate(*this, m_ParentID, id, true); }
// Takes the 0-based position and stores it plus one; GetIndex undoes this, so position 0 is stored
// as 1.
void CGlassListRS::SetIndex(int index) { SetFieldAndUpdate(*this, m_Index, static_cast<std::int32_t>(index + 1), true); }
void CGlassListRS::SetRefID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, true); }
void CGlassListRS::SetChromicsIndex(std::int16_t index) { SetFieldAndUpdate(*this, m_ChromicsIndex, index, true); }

void CGlassListRS::ClearFields() {
  m_ParentID = m_Index = m_ID = m_GlassTimestamp = 0;
  m_ChromicsIndex = m_ShadeFlag = 0;
  m_AbsSol = m_T1SHGC = m_T1Uval = m_T2SHGC = m_T2Uval = m_Keff = 0.0f;
  for (void* f : std::vector<void*>{&m_ParentID, &m_Index, &m_ChromicsIndex, &m_ID, &m_GlassTimestamp, &m_AbsSol,
                                    &m_T1SHGC, &m_T1Uval, &m_T2SHGC, &m_T2Uval, &m_ShadeFlag, &m_Keff})
    MarkFieldDirty(f, false);
}

bool CGlassListRS::FindOrAddLayer(std::int32_t parentID, int index, int chromicsIndex, bool create) {
  // The callback gives the helper the field setup particular to this table, an unflipped layer.
  return glzsys_detail::FindOrAddStateRow(*this, parentID, index, chromicsIndex, create,
                                          [](CGlassListRS& rs) { SetShortFieldAndUpdate(rs, rs.m_Flip, 0, true); });
}

bool CGlassListRS::SelectLayer(std::int32_t parentID, int storedIndex, int chromicsIndex) {
  // An open set is closed first, so its current row and any position the caller held in it are
  // lost; the members then follow the new query.
  if (IsOpen()) Close();
  Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM GlassList WHERE ParentID = " + std::to_string(parentID) +
                                       " AND ChromicsIndex = " + std::to_string(chromicsIndex) +
                                       " AND Index = " + std::to_string(storedIndex));
  return !IsEOF();
}

bool CGlassListRS::SelectLayers(std::int32_t parentID, const std::vector<int>& indexes, int chromicsIndex) {
  std::string sql = "SELECT * FROM GlassList WHERE ParentID = " + std::to_string(parentID) +
                    " AND ChromicsIndex = " + std::to_string(chromicsIndex);
  // Indexes {0, 2} add "AND Index IN (1,3)". No order is requested, so callers should look at
  // m_Index rather than rely on the sequence of the rows.
  if (!indexes.empty()) {
    sql += " AND Index IN (";
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      if (i) sql += ",";
      sql += std::to_string(indexes[i] + 1);
    }
    sql += ")";
  }
  if (IsOpen()) Close();
  Open(fenrik::dao::dbOpenDynaset, sql);
  return !IsEOF();
}

void CGlassListRS::CopyLayerRow(CGlassListRS& source, std::int32_t srcParentID, std::int32_t newParentID, int index,
                                int chromicsIndex) {
  glzsys_detail::CopyStateRow(*this, source, srcParentID, newParentID, index, chromicsIndex);
}

void CGlassListRS::CopyFieldsFrom(fenrik::dao::DaoRecordset* source) { CF5DaoRecordset::CopyFieldsFrom(source, 3); }

// Looks the layer up through the system's ShadeList row of the same position, using a recordset of
// its own so that this one keeps its place. A glass row, a missing shade row and an unknown
// shading layer all give false.
bool CGlassListRS::HasShadeOfKind4() {
  if (m_ShadeFlag == 0) return false;
  CShadeListRS shade(m_pDatabase);
  OpenOnParent(shade, m_ParentID);
  // The stored Index is turned back into the 0-based position that is searched for.
  if (!shade.FindIndex(m_ParentID, m_Index - 1, true)) return false;
  const auto layer = FindShadingLayer(shade.m_ID);
  return layer && layer->Type == kShadingLayerTypeFrittedGlass;
}
