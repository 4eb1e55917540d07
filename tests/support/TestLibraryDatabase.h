#pragma once
// A temporary folder with a fresh library database at the current schema version, open and
// installed as the program's main database for the life of the object.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

namespace testing_support {

struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& prefix = "fenrik-test-") {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

struct LibraryDb {
  TempFolder dir;
  CF5Database db;
  std::string savedPath = RunningProgram().m_strMainDatabasePath;
  explicit LibraryDb(const std::string& name = "lib.db") {
    const auto file = dir.path / name;
    fenrik::database::CreateBlankDatabase(file, false);
    db.fenrik::dao::DaoDatabase::Open(file.string());
    RunningProgram().m_strMainDatabasePath = file.string();
    SetMainDatabase(&db);
  }
  ~LibraryDb() {
    SetMainDatabase(nullptr);
    db.Close();
    RunningProgram().m_strMainDatabasePath = savedPath;
  }
  void Run(const std::string& sql) { db.Execute(sql, fenrik::dao::dbFailOnError); }
  // The first column of the first row of sql, as text ("<none>" without a row).
  std::string Text(const std::string& sql) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    return rs.IsEOF() ? "<none>" : rs.GetFieldValue(0).AsString();
  }
  long long Count(const std::string& sql) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    return rs.IsEOF() ? -1 : rs.GetFieldValue(0).AsInt64();
  }
};

}  // namespace testing_support
