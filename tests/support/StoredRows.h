#pragma once
// The rows a library file stores, as text, for comparing what two runs of a calculation stored.
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/F5Database.h"

namespace testing_support {

// Every row of the tables as "table:value|value|...|", sorted; the Timestamp column (the time of
// writing) as "-".
inline std::vector<std::string> StoredRows(const std::filesystem::path& file, std::initializer_list<const char*> tables) {
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  std::vector<std::string> all;
  for (const char* table : tables) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT * FROM ") + table);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row = std::string(table) + ":";
      for (int i = 0; i < rs.GetFieldCount(); ++i)
        row += (rs.GetFieldInfo(i).name == "Timestamp" ? std::string("-") : rs.GetFieldValue(i).AsString()) + "|";
      all.push_back(row);
    }
  }
  db.Close();
  std::sort(all.begin(), all.end());
  return all;
}

// Every row of every table of the library, each value as stored (Timestamp too, Null as
// "NULL"), table after table in name order and rows in rowid order: two dumps are equal only
// when the library is.
inline std::vector<std::string> FullDump(const std::filesystem::path& file) {
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  std::vector<std::string> tables;
  {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    for (; !rs.IsEOF(); rs.MoveNext()) tables.push_back(rs.GetFieldValue(0).AsString());
  }
  std::vector<std::string> all;
  for (const std::string& table : tables) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "] ORDER BY rowid");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row = table + ":";
      for (int i = 0; i < rs.GetFieldCount(); ++i) {
        const fenrik::dao::DaoVariant v = rs.GetFieldValue(i);
        row += (v.IsNull() ? std::string("NULL") : v.AsString()) + "|";
      }
      all.push_back(std::move(row));
    }
  }
  db.Close();
  return all;
}

// The first value of the first row the query gives, as text; empty when there is none.
inline std::string StoredValue(const std::filesystem::path& file, const std::string& sql) {
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, sql);
  const std::string text = rs.IsEOF() ? std::string() : rs.GetFieldValue(0).AsString();
  rs.Close();
  db.Close();
  return text;
}

}  // namespace testing_support
