#pragma once
// Angular results of a glazing system: per-layer absorptance by incidence angle
// (GlassListAngularData) and the system's optical properties by incidence angle
// (GlzsysAngularData).
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"

class CGlassListAngularRS : public CF5DaoRecordset {
 public:
  explicit CGlassListAngularRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // layer position, 1-based
  std::int16_t m_ChromicsIndex = 0;
  std::int16_t m_AngleIndex = 0;  // 1-based
  std::string m_Altitude;
  std::string m_Azimuth;
  float m_Abs = 0;

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[GlassListAngularData]"; }
};

class CGlzSysAngularRS : public CF5DaoRecordset {
 public:
  explicit CGlzSysAngularRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;
  std::int16_t m_ChromicsIndex = 0;
  std::int16_t m_AngleIndex = 0;
  std::string m_Altitude;
  std::string m_Azimuth;
  float m_SHGC = 0, m_Tsol = 0, m_Rfsol = 0, m_Rbsol = 0, m_Tvis = 0, m_Rfvis = 0, m_Rbvis = 0;

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[GlzsysAngularData]"; }
};
