/*
 * Makes a blank library file and then changes or reads it through helpers that share nothing but
 * that file, since each one after MakeDatabase opens it with its own local DaoDatabase.
 */
#pragma once
// Small library databases for the tests, made with the program's own schema code.
#include <cstdint>
#include <filesystem>
#include <string>

#include "database/SchemaV59.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/DaoRecordset.h"

namespace dbopen_test {

inline void MakeDatabase(const std::filesystem::path& file) {
  // Lets a test name a folder that does not exist yet, as in other/lib2.mdb.
  std::filesystem::create_directories(file.parent_path());
  fenrik::database::CreateBlankDatabase(file, false);
}

inline void Execute(const std::filesystem::path& file, const std::string& jetSql) {
  fenrik::dao::DaoDatabase db;
  db.Open(file.string());
  // Without dbFailOnError, DAO can skip rows it fails to change and report nothing.
  db.Execute(jetSql, fenrik::dao::dbFailOnError);
}

inline std::int64_t Scalar(const std::filesystem::path& file, const std::string& select) {
  fenrik::dao::DaoDatabase db;
  db.Open(file.string(), false, true);
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, select);
  // The end test comes first, so no field is read without a row. No row and Null both give -999,
  // while a Count(*) that matches nothing gives 0.
  return rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? -999 : rs.GetFieldValue(0).AsInt64();
}

inline std::string QuerySql(const std::filesystem::path& file, const std::string& name) {
  fenrik::dao::DaoDatabase db;
  db.Open(file.string(), false, true);
  fenrik::dao::DaoQueryDef qd(&db);
  qd.Open(name);
  return qd.GetSQL();
}

inline void SetQuerySql(const std::filesystem::path& file, const std::string& name, const std::string& sql) {
  fenrik::dao::DaoDatabase db;
  db.Open(file.string());
  fenrik::dao::DaoQueryDef qd(&db);
  // Opens a stored query by name, so this replaces the text of an existing query and does not add
  // one.
  qd.Open(name);
  qd.SetSQL(sql);
  qd.Close();
}

}  // namespace dbopen_test
