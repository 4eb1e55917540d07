/*
 * Ties the two DBInfo columns to members through a dynaset.
 */
#include "database/VersionRS.h"

#include "base/RunningProgram.h"
#include "platform/dao/DaoFieldExchange.h"

CVersionRS::CVersionRS(fenrik::dao::DaoDatabase* db) : CF5DaoRecordset(db) {
  // Matches the two DFX calls in DoFieldExchange; change both together.
  m_nFields = 2;
  m_nDefaultType = fenrik::dao::dbOpenDynaset;
}

// The positive-ID filter is ignored: the query takes every row.
std::string CVersionRS::GetDefaultSQL(bool) { return "Select * from DBInfo"; }


void CVersionRS::DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) {
  fenrik::dao::DFX_Long(pFX, "DBVersion", m_DBVersion);
  fenrik::dao::DFX_Text(pFX, "Comments", m_Comments, 255);
}
