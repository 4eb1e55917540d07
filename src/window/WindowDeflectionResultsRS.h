#pragma once
// The results of a window's run with deflected glazing (table WindowDeflectionResults): one row
// per window, keyed by the window's ID, with the window table's columns but ChromicsIndex.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"
#include "window/WindowFields.h"

// The whole-window results of one engine run, as the engine mapping takes them from the
// engine's window record.
struct WindowRunResults {
  float CI = 0.0f, UvalSummer = 0.0f, UvalWinter = 0.0f;
  float SHGC = 0.0f, SHGC0 = 0.0f, SHGC1 = 0.0f, Tvis = 0.0f;
  std::int16_t Status = 0;  // the engine's 16-bit status word
  std::int32_t EnvTimestamp = 0;
};

class CWindowDeflectionResultsRS : public CF5DaoRecordset, public WindowFields {
 public:
  explicit CWindowDeflectionResultsRS(fenrik::dao::DaoDatabase* db = nullptr);

  bool m_UseDefaultDividers = false;
  bool m_IgnoreDividers = false;
  int m_LayoutID = -1;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  void SetTimestamp(std::int32_t time) override;
  std::int32_t GetStatus() override { return m_Status; }
  bool IsUpToDate() override { return (m_Status & kStatusOutOfDate) == 0; }

  // Writes the results into the current row without stamping it; the negative-SHGC bit of the
  // status word follows the SHGC.
  void StoreResults(WindowRunResults results);
  void SetResultsOutOfDate(bool outOfDate);
};
