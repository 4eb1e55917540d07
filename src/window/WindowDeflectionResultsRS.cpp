/*
 * Writes one window's deflected-glazing results into the row the recordset stands on. StoreResults
 * replaces the values after a run, and SetResultsOutOfDate later flips the status bit that
 * IsUpToDate reads.
 */
#include "window/WindowDeflectionResultsRS.h"

#include "database/FieldSetters.h"

CWindowDeflectionResultsRS::CWindowDeflectionResultsRS(fenrik::dao::DaoDatabase* db) : CF5DaoRecordset(db) {
  m_nFields = 29;
}

std::string CWindowDeflectionResultsRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from WindowDeflectionResults where ID > 0"
                         : "Select * from WindowDeflectionResults";
}

void CWindowDeflectionResultsRS::DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) {
  m_LayoutID = -1;
  ExchangeColumns(pFX, nullptr);
}

void CWindowDeflectionResultsRS::SetID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, true); }

void CWindowDeflectionResultsRS::SetTimestamp(std::int32_t time) {
  // Only marks the column; the write is left to a later update of the row.
  m_Timestamp = time;
  MarkFieldDirty(&m_Timestamp, false);
}

void CWindowDeflectionResultsRS::StoreResults(WindowRunResults r) {
  // Set before the status is stored below; an SHGC of exactly 0 clears the bit.
  if (r.SHGC < 0.0f)
    r.Status = static_cast<std::int16_t>(r.Status | kWindowStatusNegativeSHGC);
  else
    r.Status = static_cast<std::int16_t>(r.Status & ~kWindowStatusNegativeSHGC);
  // The earlier value is put back at the end, so a caller's own suspension outlasts this call.
  const bool saved = theTimestampsSuspended;
  theTimestampsSuspended = true;
  SetFieldAndUpdate(*this, m_CI, r.CI, true);
  SetFieldAndUpdate(*this, m_UvalSummer, r.UvalSummer, true);
  SetFieldAndUpdate(*this, m_UvalWinter, r.UvalWinter, true);
  SetFieldAndUpdate(*this, m_SHGC, r.SHGC, true);
  SetFieldAndUpdate(*this, m_SHGC0, r.SHGC0, true);
  SetFieldAndUpdate(*this, m_SHGC1, r.SHGC1, true);
  SetFieldAndUpdate(*this, m_Tvis, r.Tvis, true);
  // Through uint16 so that bit 15 is not sign-extended: 0x8001 is stored as 32769, not -32767.
  SetFieldAndUpdate(*this, m_Status, static_cast<std::int32_t>(static_cast<std::uint16_t>(r.Status)), true);
  SetFieldAndUpdate(*this, m_EnvTimestamp, r.EnvTimestamp, true);
  theTimestampsSuspended = saved;
}

void CWindowDeflectionResultsRS::SetResultsOutOfDate(bool outOfDate) {
  // Nothing is written when the bit already agrees.
  if (((m_Status & kStatusOutOfDate) != 0) == outOfDate) return;
  SetFieldAndUpdate(*this, m_Status, outOfDate ? (m_Status | kStatusOutOfDate) : (m_Status & ~kStatusOutOfDate), true);
}
