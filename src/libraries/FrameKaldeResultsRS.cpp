/*
 * Maps one row of condensation results to seven members. The table is chosen by the virtual
 * default SQL alone, so the divider class reuses the field exchange and the accessors.
 */
#include "libraries/FrameKaldeResultsRS.h"

#include "base/RunningProgram.h"
#include "platform/dao/DaoFieldExchange.h"

using namespace fenrik::dao;

CFrameKaldeResultsRS::CFrameKaldeResultsRS(DaoDatabase* db) : CF5DaoRecordset(db) {
  // Matches the seven columns bound in DoFieldExchange; a column added there has to be counted
  // here.
  m_nFields = 7;
  m_nDefaultType = dbOpenDynaset;
  m_bCheckCacheForDirtyFields = false;
}


std::string CFrameKaldeResultsRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from FrameKaldeResults where ID > 0" : "Select * from FrameKaldeResults";
}

std::string CDividerKaldeResultsRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from DividerKaldeResults where ID > 0" : "Select * from DividerKaldeResults";
}

void CFrameKaldeResultsRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ID", m_ID);
  DFX_Single(pFX, "FrameCR1", m_FrameCR1);
  DFX_Single(pFX, "FrameCR2", m_FrameCR2);
  DFX_Single(pFX, "FrameCR3", m_FrameCR3);
  DFX_Single(pFX, "EdgeCR1", m_EdgeCR1);
  DFX_Single(pFX, "EdgeCR2", m_EdgeCR2);
  DFX_Single(pFX, "EdgeCR3", m_EdgeCR3);
}

void CFrameKaldeResultsRS::SetID(std::int32_t id) {
  m_ID = id;
  UpdateAssignedField(&m_ID, true);
}

// Returns a reference, so a caller can assign the value and also pass the member's address to
// MarkFieldDirty. A negative condition lands on the third value too.
float& CFrameKaldeResultsRS::FrameCR(int condition) {
  return condition == 0 ? m_FrameCR1 : condition == 1 ? m_FrameCR2 : m_FrameCR3;
}

float& CFrameKaldeResultsRS::EdgeCR(int condition) {
  return condition == 0 ? m_EdgeCR1 : condition == 1 ? m_EdgeCR2 : m_EdgeCR3;
}
