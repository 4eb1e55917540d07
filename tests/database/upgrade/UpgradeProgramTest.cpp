// The upgrade in a batch run of the program file: an old database named with -db is brought to
// version 59 without a question, and a newer one is refused and left untouched.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "../../app/startup/ProgramRunner.h"
#include "../../app/startup/TestFolders.h"
#include "OldDatabaseBuilder.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

long long StoredVersion(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  long long v = -1;
  if (sqlite3_prepare_v2(db, "SELECT DBVersion FROM DBInfo", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

class UpgradeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\n");
  }
  RunResult Run(const std::string& database) {
    return RunProgram(F7_PROGRAM, {"-db", database, "-log", "u.log", "-exit"}, root.path());
  }
  std::string Log() { return ReadFile(root.path() / "u.log"); }
  TempFolder root;
};

}  // namespace

TEST_F(UpgradeProgramTest, AnOldDatabaseIsUpgradedWithoutAQuestion) {
  const fs::path lib = root.path() / "v23.mdb";
  upgradefixture::BuildOldDatabase(lib, 23);
  const RunResult run = Run("v23.mdb");
  const std::string log = Log();
  EXPECT_EQ(run.exitCode, 0) << run.errors << log;
  EXPECT_FALSE(Has(run.errors, "Question not asked")) << run.errors;
  EXPECT_EQ(StoredVersion(lib), 59);
  EXPECT_TRUE(Has(log, "Database upgraded from version 23 to version 59")) << log;
  // The statements the steps survive failing are in the log with the engine's message.
  EXPECT_TRUE(Has(log, "Schema upgrade: statement failed: Insert Into Wintypes Values (17")) << log;
  EXPECT_TRUE(Has(log, "Starting updateToVersion56")) << log;
  EXPECT_TRUE(Has(log, "Finished updateToVersion57")) << log;
}

TEST_F(UpgradeProgramTest, ANewerDatabaseIsRefusedAndLeftAsItWas) {
  const fs::path lib = root.path() / "v60.mdb";
  upgradefixture::BuildOldDatabase(lib, 60);
  const std::string before = ReadFile(lib);
  const RunResult run = Run("v60.mdb");
  EXPECT_NE(run.exitCode, 0) << run.errors << Log();
  EXPECT_EQ(ReadFile(lib), before);
  EXPECT_EQ(StoredVersion(lib), 60);
  EXPECT_TRUE(Has(Log(), "newer version (60)")) << Log();
}

// A version no library has (negative, or beyond a long and read as a negative one) is refused by
// name, exit code 2, and the file is left byte for byte: the steps never run again over it.
TEST_F(UpgradeProgramTest, AVersionNoLibraryHasIsRefusedAndLeftAsItWas) {
  for (const char* stored : {"-59", "2147483648"}) {
    SCOPED_TRACE(stored);
    const fs::path lib = root.path() / (std::string("v") + stored + ".mdb");
    upgradefixture::BuildOldDatabase(lib, 59);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(lib.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, (std::string("UPDATE DBInfo SET DBVersion = ") + stored).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string before = ReadFile(lib);
    const RunResult run = Run(lib.filename().string());
    EXPECT_EQ(run.exitCode, 2) << run.errors << Log();
    EXPECT_EQ(ReadFile(lib), before);
    EXPECT_TRUE(Has(Log(), std::string("holds the version ") + stored + " in DBInfo.DBVersion")) << Log();
  }
}
