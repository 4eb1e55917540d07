/*
 * Ties the columns of a shade row to its members and writes single key fields back, so that list
 * code can handle parent, position and reference through the virtual setters and getters without
 * knowing the columns.
 */
#include "glzsys/ShadeListRS.h"

#include "database/FieldSetters.h"
#include "platform/dao/DaoFieldExchange.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoFieldExchange;

// Must match the number of DFX calls in DoFieldExchange, so a column added there raises this count
// too.
CShadeListRS::CShadeListRS(DaoDatabase* db) : CF5ListDaoRecordset(db) { m_nFields = 14; }

void CShadeListRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "ShadeTimestamp", m_ShadeTimestamp);
  DFX_Long(pFX, "ShadeMaterialTimestamp", m_ShadeMaterialTimestamp);
  DFX_Single(pFX, "At", m_At);
  DFX_Single(pFX, "Ab", m_Ab);
  DFX_Single(pFX, "Ar", m_Ar);
  DFX_Single(pFX, "Al", m_Al);
  DFX_Short(pFX, "Flip", m_Flip);
  DFX_Single(pFX, "ShadeGapKeff", m_ShadeGapKeff);
  DFX_Single(pFX, "ShadeEmisRatio", m_ShadeEmisRatio);
  DFX_Single(pFX, "ShadeHcRatio", m_ShadeHcRatio);
  DFX_Single(pFX, "HcWithoutShade", m_HcWithoutShade);
}

void CShadeListRS::SetParentID(std::int32_t id) { SetFieldAndUpdate(*this, m_ParentID, id, true); }
// Position 0 is stored as 1; GetIndex takes the 1 off again.
void CShadeListRS::SetIndex(int index) { SetFieldAndUpdate(*this, m_Index, static_cast<std::int32_t>(index + 1), true); }
void CShadeListRS::SetRefID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, true); }

void CShadeListRS::ClearFields() {
  m_ParentID = m_Index = m_ID = m_ShadeTimestamp = m_ShadeMaterialTimestamp = 0;
  m_At = m_Ab = m_Ar = m_Al = m_ShadeGapKeff = m_HcWithoutShade = 0.0f;
  m_Flip = 0;
  // The ratios reset to 1, as their member initializers do, not to 0.
  m_ShadeEmisRatio = m_ShadeHcRatio = 1.0f;
  // Setting defaults is not an edit, so every exchanged field is marked clean afterwards; a new
  // column belongs in this list too.
  for (void* f : std::vector<void*>{&m_ParentID, &m_Index, &m_ID, &m_ShadeTimestamp, &m_ShadeMaterialTimestamp, &m_At,
                                    &m_Ab, &m_Ar, &m_Al, &m_Flip, &m_ShadeGapKeff, &m_ShadeEmisRatio, &m_ShadeHcRatio,
                                    &m_HcWithoutShade})
    MarkFieldDirty(f, false);
}
