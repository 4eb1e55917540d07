/*
 * Ties the columns of the Wintypes table to the record's members by name.
 */
#include "window/WintypeRS.h"

#include "platform/dao/DaoFieldExchange.h"

// Seven is the number of columns DoFieldExchange binds; a column added or removed there changes
// this count too.
CWintypeRS::CWintypeRS(fenrik::dao::DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 7; }

std::string CWintypeRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from Wintypes where ID > 0" : "Select * from Wintypes";
}

void CWintypeRS::DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Text(pFX, "Type", m_Type, 255);
  DFX_Single(pFX, "Width", m_Width);
  DFX_Single(pFX, "Height", m_Height);
  DFX_Long(pFX, "LayoutID", m_LayoutID);
  DFX_Long(pFX, "SizeID", m_SizeID);
  DFX_Bool(pFX, "Active", m_Active);
}
