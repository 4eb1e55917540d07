/*
 * Moves rows of Material and HoneyCombCellular between table columns and members. LookUp opens a
 * short-lived material recordset for a single ID, while SetID rekeys the current row. The field
 * count set in each constructor has to follow the number of columns bound in DoFieldExchange.
 */
#include "libraries/MaterialRS.h"

#include "base/RunningProgram.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"

CMaterialRS::CMaterialRS(fenrik::dao::DaoDatabase* db) : CF5DaoRecordset(db) {
  m_nFields = 4;
  // Changed fields are marked by the code that changes them.
  m_bCheckCacheForDirtyFields = false;
}


std::string CMaterialRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from Material where ID > 0" : "Select * from Material";
}

void CMaterialRS::DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Text(pFX, "MaterialName", m_MaterialName);
  DFX_Single(pFX, "YoungsModulusE", m_YoungsModulusE);
  DFX_Single(pFX, "PoissonsRatio", m_PoissonsRatio);
}

// Joins an edit or add already under way and leaves its Update to the caller; otherwise it opens
// and saves an edit of its own. The explicit mark matters because the constructor turns off the
// check for changed fields.
void CMaterialRS::SetID(std::int32_t id) {
  const bool began = GetEditMode() == fenrik::dao::dbEditNone;
  if (began) Edit();
  m_ID = id;
  MarkFieldDirty(&m_ID, true);
  if (began) Update();
}

void CMaterialRS::LookUp(std::int32_t id, float& youngsModulus, float& poissonsRatio, fenrik::dao::DaoDatabase* db) {
  // Filled before the search, so an ID without a row still leaves both outputs set.
  youngsModulus = kDefaultYoungsModulus;
  poissonsRatio = kDefaultPoissonsRatio;
  CMaterialRS rs(db);
  rs.Open();
  if (rs.FindID(id)) {
    youngsModulus = rs.m_YoungsModulusE;
    poissonsRatio = rs.m_PoissonsRatio;
  }
  rs.Close();
}

CHoneyCombCellularRS::CHoneyCombCellularRS(fenrik::dao::DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 4; }

// The table the schema creates is HoneyCombCellular.
std::string CHoneyCombCellularRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from HoneyCombCellular where ID > 0" : "Select * from HoneyCombCellular";
}

void CHoneyCombCellularRS::DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Single(pFX, "CellHeight", m_CellHeight);
  DFX_Single(pFX, "CellWidth", m_CellWidth);
  DFX_Long(pFX, "CellGeometryType", m_CellGeometryType);
}
