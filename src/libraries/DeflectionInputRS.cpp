/*
 * Reads and writes four small tables through recordsets built on one pattern: the constructor
 * declares the column count, the field exchange binds exactly that many members, and a key setter
 * assigns its member and then reports it through UpdateAssignedField. Three of them are addressed
 * by ID and can leave out rows whose ID is not positive. The measured deflections are child rows,
 * addressed by parent and index.
 */
#include "libraries/DeflectionInputRS.h"

#include "base/RunningProgram.h"
#include "platform/dao/DaoFieldExchange.h"

using namespace fenrik::dao;

// ---- CDeflectionInputRS ----------------------------------------------------------------------

CDeflectionInputRS::CDeflectionInputRS(DaoDatabase* db) : CF5DaoRecordset(db) {
  m_nFields = 2;
  m_nDefaultType = dbOpenDynaset;
  // With this check off, DAO does not compare members with a cached copy to notice changes, so an
  // assigned member has to be reported explicitly, as the setters do.
  m_bCheckCacheForDirtyFields = false;
}
std::string CDeflectionInputRS::GetDefaultSQL(bool positiveIDsOnly) {
  // The filter drops rows with ID 0 or below; without it they are listed too.
  return positiveIDsOnly ? "Select * from DeflectionInput where ID > 0" : "Select * from DeflectionInput";
}
void CDeflectionInputRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "InputType", m_InputType);
}
void CDeflectionInputRS::SetID(std::int32_t id) {
  m_ID = id;
  UpdateAssignedField(&m_ID, true);
}

// ---- CDeflectionInputTypeRS ------------------------------------------------------------------

CDeflectionInputTypeRS::CDeflectionInputTypeRS(DaoDatabase* db) : CF5DaoRecordset(db) {
  m_nFields = 2;
  m_nDefaultType = dbOpenDynaset;
  m_bCheckCacheForDirtyFields = false;
}
std::string CDeflectionInputTypeRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from DeflectionInputType where ID > 0" : "Select * from DeflectionInputType";
}
void CDeflectionInputTypeRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ID", m_ID);
  DFX_Text(pFX, "Name", m_Name, 255);
}
void CDeflectionInputTypeRS::SetID(std::int32_t id) {
  m_ID = id;
  UpdateAssignedField(&m_ID, true);
}

// ---- CDeflectionInputPressureTempRS ----------------------------------------------------------

CDeflectionInputPressureTempRS::CDeflectionInputPressureTempRS(DaoDatabase* db) : CF5DaoRecordset(db) {
  // Has to equal the number of DFX calls in DoFieldExchange; a column added there raises this
  // count as well.
  m_nFields = 4;
  m_nDefaultType = dbOpenDynaset;
  m_bCheckCacheForDirtyFields = false;
}
std::string CDeflectionInputPressureTempRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from DeflectionInputPressureTemp where ID > 0"
                         : "Select * from DeflectionInputPressureTemp";
}
void CDeflectionInputPressureTempRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ID", m_ID);
  DFX_Single(pFX, "TemperatureInitial", m_TemperatureInitial);
  DFX_Single(pFX, "PressureInitial", m_PressureInitial);
  DFX_Single(pFX, "PressureAtmospheric", m_PressureAtmospheric);
}
void CDeflectionInputPressureTempRS::SetID(std::int32_t id) {
  m_ID = id;
  UpdateAssignedField(&m_ID, true);
}

// ---- CDeflectionInputMeasuredDeflectionRS ----------------------------------------------------

CDeflectionInputMeasuredDeflectionRS::CDeflectionInputMeasuredDeflectionRS(DaoDatabase* db)
    : CF5ListDaoRecordset(db) {
  m_nFields = 3;
  m_nDefaultType = dbOpenDynaset;
  m_bCheckCacheForDirtyFields = false;
}
void CDeflectionInputMeasuredDeflectionRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Single(pFX, "MeasuredDeflection", m_MeasuredDeflection);
}
void CDeflectionInputMeasuredDeflectionRS::SetParentID(std::int32_t id) {
  m_ParentID = id;
  UpdateAssignedField(&m_ParentID, true);
}
void CDeflectionInputMeasuredDeflectionRS::SetIndex(int index) {
  // Callers count from 0 and the table from 1: index 0 is stored as 1, and GetIndex takes the 1
  // off again.
  m_Index = index + 1;
  UpdateAssignedField(&m_Index, true);
}
// Resets the members without beginning an edit or calling Update. The cleared index 0 lies below
// the first stored number, so GetIndex then answers -1.
void CDeflectionInputMeasuredDeflectionRS::ClearFields() {
  m_ParentID = m_Index = 0;
  m_MeasuredDeflection = 0.0f;
  MarkFieldDirty(&m_ParentID, false);
  MarkFieldDirty(&m_Index, false);
  MarkFieldDirty(&m_MeasuredDeflection, false);
}
