/*
 * Holds what the shade-device records have in common: the query on their table, the release of the
 * view-factor buffer and the storing of infrared results.
 */
#include "shading/ShadeDeviceRS.h"

#include "base/RunningProgram.h"
#include "database/FieldSetters.h"
#include "shading/ShadeDeviceCall.h"

// Only the pointer is kept, so the table name must outlive the record, as a string literal does.
CShadeDeviceRS::CShadeDeviceRS(fenrik::dao::DaoDatabase* db, const char* table)
    : CF5DaoRecordset(db), m_pszTable(table) {}

CShadeDeviceRS::~CShadeDeviceRS() {
  if (m_hViewFactors) freevfbuffer(m_hViewFactors);
  m_hViewFactors = nullptr;
}

std::string CShadeDeviceRS::GetDefaultSQL(bool positiveIDsOnly) {
  return std::string("Select * from ") + m_pszTable + (positiveIDsOnly ? " where ID > 0" : "");
}

std::string CShadeDeviceRS::GetDefaultDBName() { return RunningProgram().m_strMainDatabasePath; }

void CShadeDeviceRS::SetID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, true); }

void CShadeDeviceRS::StoreInfraredResults(const fenrik::shading::ShadeDeviceCall& call) {
  // The call's doubles are narrowed to float; its back transmittance is not stored.
  SetFieldAndUpdate(*this, m_Tir, static_cast<float>(call.tirFront), true);
  SetFieldAndUpdate(*this, m_E1, static_cast<float>(call.emisFront), true);
  SetFieldAndUpdate(*this, m_E2, static_cast<float>(call.emisBack), true);
}
