/*
 * Holds the current row as plain members and lets code written for CF5ListDaoRecordset work with
 * it by parent, position and referenced glazing system. Positions pass through the methods
 * 0-based, while m_Index keeps the stored 1-based value. FindEntry and FindOrAdd both end in
 * FindOrAddEntry, which alone decides how a row is found or added.
 */
#pragma once
// The glazing systems of the lites of a window: one row of GlzSysList per (window, lite, state),
// with the lite's size and results.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/F5DaoRecordset.h"

class CGlzSysListRS : public CF5ListDaoRecordset {
 public:
  explicit CGlzSysListRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;  // window ID
  std::int32_t m_Index = 0;     // stored 1-based
  std::int16_t m_ChromicsIndex = 0;
  // The value that GetRefID and SetRefID give and take as the row's reference.
  std::int32_t m_GlzSysID = 0;
  std::int32_t m_GlzSysTimestamp = 0;
  float m_Height = 0, m_Visionarea = 0, m_Width = 0, m_GlassArea = 0, m_EdgeArea = 0;
  float m_Uvalue = 0, m_SHGC = 0, m_SC = 0, m_Tvis = 0, m_RHG = 0;

  using CF5ListDaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[GlzSysList]"; }
  int GetIndex() override { return m_Index - 1; }
  // The pointers lead into this object, so they last no longer than it does and show whichever row
  // is current. The float type is lost in the void pointers, so an entry of another type would go
  // unnoticed by the compiler.
  std::vector<void*> GetResultFields() override {
    return {&m_Uvalue, &m_SC, &m_SHGC, &m_Tvis, &m_RHG, &m_Width, &m_Height, &m_EdgeArea};
  }
  std::int32_t GetParentID() override { return m_ParentID; }
  std::int32_t GetRefID() override { return m_GlzSysID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void SetRefID(std::int32_t id) override;
  void ClearFields() override;
  bool SelectIndexes(std::int32_t parentID, const std::vector<int>& indexes) override;

  void SetChromicsIndex(std::int16_t index);
  std::int16_t GetChromicsIndex() const { return m_ChromicsIndex; }
  bool FindOrAddEntry(std::int32_t parentID, int index, int chromicsIndex, bool create);
  // Passing false for create keeps a lookup from adding a row.
  bool FindEntry(std::int32_t parentID, int index, int chromicsIndex) {
    return FindOrAddEntry(parentID, index, chromicsIndex, false);
  }
  bool FindOrAdd(std::int32_t parentID, int index, int chromicsIndex, bool create) {
    return FindOrAddEntry(parentID, index, chromicsIndex, create);
  }
  void CopyEntryRow(CGlzSysListRS& source, std::int32_t srcParentID, std::int32_t newParentID, int index,
                    int chromicsIndex);
  void CopyFieldsFrom(fenrik::dao::DaoRecordset* source);
  // Replaces the open query; on false the recordset is open but has no current row.
  bool SelectEntry(std::int32_t parentID, int index, int chromicsIndex);
  // entries: (0-based index, state) pairs, at least one.
  bool SelectEntries(std::int32_t parentID, const std::vector<std::pair<int, int>>& entries);
};
