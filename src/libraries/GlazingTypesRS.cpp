/*
 * Binds the ID and Type columns of GlazingTypes to a recordset; a query asked for positive IDs
 * only leaves out rows with ID 0 or below.
 */
#include "libraries/GlazingTypesRS.h"

#include "base/RunningProgram.h"
#include "platform/dao/DaoFieldExchange.h"

// One for each column that DoFieldExchange binds.
CGlazingTypesRS::CGlazingTypesRS(fenrik::dao::DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 2; }

void CGlazingTypesRS::Open(int openType, const std::string& sql, int options) {
  CF5DaoRecordset::Open(openType, sql, options);
}


std::string CGlazingTypesRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from GlazingTypes where ID > 0" : "Select * from GlazingTypes";
}

void CGlazingTypesRS::DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) {
  fenrik::dao::DFX_Long(pFX, "ID", m_ID);
  fenrik::dao::DFX_Text(pFX, "Type", m_Type, 50);
}
