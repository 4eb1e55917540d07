#pragma once
// The mechanical properties of glazing-layer materials that the deflection model needs, and
// the cell geometry table of honeycomb shades.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"

// Values the calculation takes for a glass whose material row is missing (Pa, -).
inline constexpr float kDefaultYoungsModulus = 7.2e10f;
inline constexpr float kDefaultPoissonsRatio = 0.22f;

class CMaterialRS : public CF5DaoRecordset {
 public:
  explicit CMaterialRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::string m_MaterialName;
  float m_YoungsModulusE = 0;  // Pa
  float m_PoissonsRatio = 0;

  std::string GetDefaultSQL() override { return GetDefaultSQL(true); }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;

  // The two values of material id as a reader takes them: the default query (IDs above 0),
  // found by ID; the defaults above when there is no such row.
  static void LookUp(std::int32_t id, float& youngsModulus, float& poissonsRatio,
                     fenrik::dao::DaoDatabase* db = nullptr);
};

class CHoneyCombCellularRS : public CF5DaoRecordset {
 public:
  explicit CHoneyCombCellularRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  float m_CellHeight = 0;
  float m_CellWidth = 0;
  std::int32_t m_CellGeometryType = 0;

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
};
