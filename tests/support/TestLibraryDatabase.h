#pragma once
// A temporary folder with a fresh library database at the current schema version, open and
// installed as the program's main database for the life of the object.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>

#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

namespace testing_support {

// A folder of its own each time (mkdtemp), so that one left behind by an earlier, killed run
// whose process had the same id is never taken for this one.
struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& prefix = "fenrik-test-") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
      throw std::filesystem::filesystem_error("mkdtemp", pattern, std::error_code(errno, std::generic_category()));
    path = pattern;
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
