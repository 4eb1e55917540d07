#pragma once
// What the benchmarks' libraries share: the checked SQLite calls and a blank library file in a
// folder of its own, opened in a transaction for the rows a benchmark adds.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/SchemaV59.h"

namespace benchlib {

// Stops the benchmark on an SQLite error: a library half written would measure nothing.
inline void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

inline void Exec(sqlite3* db, const std::string& sql) { Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db); }

// A folder named for the benchmark and this process, under the temporary folder.
inline std::filesystem::path BenchFolder(const std::string& tag) {
  const auto dir = std::filesystem::temp_directory_path() / ("fenrik-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// A blank library at file (replacing one there), open with a transaction begun: COMMIT and
// sqlite3_close are the caller's.
inline sqlite3* OpenBlankLibrary(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  fenrik::database::CreateBlankDatabase(file, false);
  sqlite3* db = nullptr;
  Check(sqlite3_open(file.c_str(), &db), db);
  Exec(db, "BEGIN");
  return db;
}

// NFRC-like conditions as set 1: winter -18 / 21 C with 5.5 m/s, summer 32 / 24 C with 783 W/m2.
inline void AddNfrcConditions(sqlite3* db) {
  Exec(db, "INSERT INTO EnvCond (ID, Name, Status, Timestamp) VALUES (1, 'NFRC', 0, 0)");
  Exec(db, "INSERT INTO Conditions (ParentID, [Index], T, AirSpeed, RadiationFlux, ConvectionModel, AirDirection, Trad, "
           "Erad, hc, hr, RadiationModel, Status, Timestamp) VALUES (1, 1, 21, 0, 0, 1, 0, 21, 1, 0, 0, 0, 0, 0), "
           "(1, 2, -18, 5.5, 0, 0, 0, -18, 1, 0, 0, 0, 0, 0), (1, 3, 24, 0, 0, 1, 0, 24, 1, 0, 0, 0, 0, 0), "
           "(1, 4, 32, 2.75, 783, 0, 0, 32, 1, 0, 0, 0, 0, 0)");
}

}  // namespace benchlib
