#pragma once
// The names of the glazing types that optical head rows carry (1 "Unknown" .. 10
// "Thermochromic"; 9 and 10 mark chromogenic layers).
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"

class CGlazingTypesRS : public CF5DaoRecordset {
 public:
  explicit CGlazingTypesRS(fenrik::dao::DaoDatabase* db = nullptr);
  ~CGlazingTypesRS() override = default;

  std::int32_t m_ID = 1;
  std::string m_Type;

  void Open(int openType = fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, const std::string& sql = "",
            int options = 0) override;
  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::int32_t GetID() override { return m_ID; }
};
