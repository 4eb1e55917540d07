#pragma once
// A test fixture that runs the program file in a fresh folder of its own on a copy of a library
// (the example library unless the test names another), with its settings, data and registry
// folders inside it (RunF7InFolder), and removes the folder afterwards; and the plain-SQLite
// helpers such tests read the copy with.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRun.h"
#include "SqliteDump.h"

namespace testing_support {

// The bytes of a file; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs SQL on the file with plain SQLite; the first value of its last statement's first row.
inline std::string Sql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string first;
  char* error = nullptr;
  const int rc = sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int n, char** values, char**) {
        if (n > 0) *static_cast<std::string*>(out) = values[0] ? values[0] : "NULL";
        return 0;
      },
      &first, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
  return first;
}

#if defined(F7_PROGRAM) && defined(FENRIK_DATA_DIR) && defined(FENRIK_EXAMPLE_LIBRARY)
class LibraryCopyFolder : public ::testing::Test {
 protected:
  // prefix: the start of the folder's name in the temporary folder.
  explicit LibraryCopyFolder(std::string prefix, std::filesystem::path library = FENRIK_EXAMPLE_LIBRARY)
      : m_prefix(std::move(prefix)), m_library(std::move(library)) {}

  std::filesystem::path folder;
  std::filesystem::path lib;  // folder/lib.mdb, the copy

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / (m_prefix + "XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    lib = folder / "lib.mdb";
    std::filesystem::copy_file(m_library, lib);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // The program in the folder with these switches, then -exit: its exit code.
  int RunPlain(std::vector<std::string> args) {
    args.push_back("-exit");
    return RunF7InFolder(folder, args);
  }
  // The same after "-log run.log -db <copy>", the log of an earlier run removed first.
  int Run(std::vector<std::string> args) {
    std::error_code ec;
    std::filesystem::remove(folder / "run.log", ec);
    args.insert(args.begin(), {"-log", "run.log", "-db", lib.string()});
    return RunPlain(std::move(args));
  }
  // The last run's log and standard error.
  std::string Log() const { return ReadAll(folder / "run.log") + ReadAll(folder / "stderr.txt"); }
  std::string Errors() const { return ReadAll(folder / "stderr.txt"); }

 private:
  std::string m_prefix;
  std::filesystem::path m_library;
};
#endif

}  // namespace testing_support
