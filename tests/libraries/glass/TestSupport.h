#pragma once
// Shared helpers of the glass and gap tests: a temporary folder with a fresh library database
// at version 59, opened and installed as the program's main database.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/base/RunningProgram.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "platform/dao/DaoDatabase.h"

namespace glasstest {

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("fenrik-glasstest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// A blank main database, open and registered as the program's main database for the test.
struct LibraryDb {
  TempFolder dir;
  CF5Database db;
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
  }
  void Run(const std::string& sql) { db.Execute(sql, fenrik::dao::dbFailOnError); }
};

}  // namespace glasstest
