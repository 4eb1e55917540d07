#pragma once
// The version recordset over DBInfo: the schema version of a main library database.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"

class CVersionRS : public CF5DaoRecordset {
 public:
  explicit CVersionRS(fenrik::dao::DaoDatabase* db);

  std::int32_t m_DBVersion = 0;
  std::string m_Comments;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
};
