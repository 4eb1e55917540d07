#pragma once
// Condensation-resistance results of frames (FrameKaldeResults) and dividers
// (DividerKaldeResults) modelled in KALDE: one row per record, the frame and edge values of up
// to three condensation conditions, as fractions.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"

class CFrameKaldeResultsRS : public CF5DaoRecordset {
 public:
  explicit CFrameKaldeResultsRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  float m_FrameCR1 = 0.0f, m_FrameCR2 = 0.0f, m_FrameCR3 = 0.0f;
  float m_EdgeCR1 = 0.0f, m_EdgeCR2 = 0.0f, m_EdgeCR3 = 0.0f;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;

  // The frame (edge) value of condition 0, 1 or 2 (any value above 1 is the third).
  float& FrameCR(int condition);
  float& EdgeCR(int condition);
};

class CDividerKaldeResultsRS : public CFrameKaldeResultsRS {
 public:
  explicit CDividerKaldeResultsRS(fenrik::dao::DaoDatabase* db = nullptr) : CFrameKaldeResultsRS(db) {}
  using CFrameKaldeResultsRS::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
};
