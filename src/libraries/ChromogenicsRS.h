#pragma once
// The chromogenic state sets of glass layers: one row per state, keyed by the parent layer's
// optical-data key and the state's number, naming the state layer's own optical-data key and
// the value of the controlling property (a voltage, a temperature).
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"

class CChromogenicsRS : public CF5ListDaoRecordset {
 public:
  // Binds GlazingTypeID as well when db is the PRISMO database, where that column exists.
  explicit CChromogenicsRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;  // GlazingID of the parent layer
  std::int32_t m_Index = 0;     // state number; -1 is not listed as a state
  std::int32_t m_GlzID = 0;     // GlazingID of the state layer
  float m_PropertyValue = 0;
  std::string m_PropertyType;   // "Volts", "Temp", ...
  std::int32_t m_GlazingTypeID = 9;

  bool m_bPrismoDatabase = false;

  void Open(int openType = fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, const std::string& sql = "",
            int options = 0) override;
  using CF5ListDaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[Chromogenics]"; }
  int GetIndex() override { return m_Index; }
  std::int32_t GetParentID() override { return m_ParentID; }
  std::int32_t GetRefID() override { return m_GlzID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void SetRefID(std::int32_t id) override;
  // FindIndex looks for the state number as stored.
  int StoredIndex(int index) const override { return index; }
};
