#pragma once
// The shade data of the shading layers of a glazing system: one row of ShadeList per
// (system, layer position), serving every state.
#include <cstdint>
#include <string>
#include <vector>

#include "database/F5DaoRecordset.h"

class CShadeListRS : public CF5ListDaoRecordset {
 public:
  explicit CShadeListRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // stored 1-based
  std::int32_t m_ID = 0;     // ShadingLayer ID
  std::int32_t m_ShadeTimestamp = 0;
  std::int32_t m_ShadeMaterialTimestamp = 0;
  float m_At = 0, m_Ab = 0, m_Ar = 0, m_Al = 0;  // openings top, bottom, right, left, mm
  std::int16_t m_Flip = 0;
  float m_ShadeGapKeff = 0;
  float m_ShadeEmisRatio = 1.0f;
  float m_ShadeHcRatio = 1.0f;
  float m_HcWithoutShade = 0;

  using CF5ListDaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[ShadeList]"; }
  int GetIndex() override { return m_Index - 1; }
  std::vector<void*> GetResultFields() override {
    return {&m_ShadeGapKeff, &m_ShadeEmisRatio, &m_ShadeHcRatio, &m_HcWithoutShade};
  }
  std::int32_t GetParentID() override { return m_ParentID; }
  std::int32_t GetRefID() override { return m_ID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void SetRefID(std::int32_t id) override;
  void ClearFields() override;
};
