/*
 * Binds the columns of two angular result tables to recordset members, one DFX call per column,
 * pairing each column name with the member that holds its value.
 */
#include "glzsys/GlzSysAngularRS.h"

#include "platform/dao/DaoFieldExchange.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoFieldExchange;

// Must equal the number of DFX calls in DoFieldExchange below, so a column added or removed there
// changes this too.
CGlassListAngularRS::CGlassListAngularRS(DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 7; }

void CGlassListAngularRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ParentID", m_ParentID);
  // Tells apart the layers' rows that share a parent, state and angle.
  DFX_Long(pFX, "Index", m_Index);
  DFX_Short(pFX, "ChromicsIndex", m_ChromicsIndex);
  DFX_Short(pFX, "AngleIndex", m_AngleIndex);
  DFX_Text(pFX, "Altitude", m_Altitude, 50);
  DFX_Text(pFX, "Azimuth", m_Azimuth, 50);
  DFX_Single(pFX, "Abs", m_Abs);
}

// Five key and direction columns plus seven optical results make 12.
CGlzSysAngularRS::CGlzSysAngularRS(DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 12; }

void CGlzSysAngularRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Short(pFX, "ChromicsIndex", m_ChromicsIndex);
  DFX_Short(pFX, "AngleIndex", m_AngleIndex);
  DFX_Text(pFX, "Altitude", m_Altitude, 50);
  DFX_Text(pFX, "Azimuth", m_Azimuth, 50);
  DFX_Single(pFX, "SHGC", m_SHGC);
  DFX_Single(pFX, "Tsol", m_Tsol);
  DFX_Single(pFX, "Rfsol", m_Rfsol);
  DFX_Single(pFX, "Rbsol", m_Rbsol);
  DFX_Single(pFX, "Tvis", m_Tvis);
  DFX_Single(pFX, "Rfvis", m_Rfvis);
  DFX_Single(pFX, "Rbvis", m_Rbvis);
}
