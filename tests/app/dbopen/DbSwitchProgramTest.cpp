// The db switch of the built program, run in temporary folders without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../startup/ProgramRunner.h"
#include "../startup/TestFolders.h"
#include "DbFixtures.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class DbSwitchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\n");
  }
  // Each run starts as a fresh installation: its registry store is made anew.
  RunResult Run(const std::string& database) {
    fs::remove_all(root.path() / "registry");
    return RunProgram(F7_PROGRAM, {"-db", database, "-log", "run.log", "-exit"}, root.path());
  }
  std::string Log() { return ReadFile(root.path() / "run.log"); }
  TempFolder root;
};

}  // namespace

TEST_F(DbSwitchProgramTest, ADatabaseAt59OpensWithoutQuestionsAndItsQueriesAreRewritten) {
  const fs::path lib = root.path() / "lib.mdb";
  dbopen_test::MakeDatabase(lib);
  const auto& query = fenrik::database::SchemaV59OpenQueries().front();
  const std::string name(query.name);
  dbopen_test::SetQuerySql(lib, name, "SELECT ID FROM GlzSys");

  const RunResult run = Run("lib.mdb");
  EXPECT_EQ(run.exitCode, 0) << run.errors << Log();
  EXPECT_FALSE(Has(run.errors, "Question not asked")) << run.errors;
  EXPECT_FALSE(Has(run.errors, "File chooser")) << run.errors;
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "CF5App::DBOpen(1, db, lib.mdb, , , , 0")) << log;
  EXPECT_TRUE(Has(log, "ParseF5CommandLine finishes.")) << log;
  EXPECT_EQ(dbopen_test::QuerySql(lib, name), query.sql);
  EXPECT_EQ(dbopen_test::Scalar(lib, "SELECT DBVersion FROM DBInfo"), 59);
  // Nothing is created in the default folder by the db switch.
  EXPECT_FALSE(fs::exists(root.path() / "programdata" / "f7.mdb"));
}

TEST_F(DbSwitchProgramTest, FilesThatCannotBeOpenedEndTheRunWithCode2AndStayUntouched) {
  struct Case {
    const char* what;
    std::string content;  // empty: no file at all
    const char* logged;   // the reason in the log
  };
  // A Jet file's head: the engine's signature after four bytes.
  std::string jet(2048, '\0');
  jet.replace(4, 15, "Standard Jet DB");
  const Case cases[] = {
      {"missing", "", "Could not find file"},
      {"Jet file", jet, "a Jet (Access .mdb) database file"},
      {"text file", "not a database at all\n", "not a database file of a known format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path lib = root.path() / "other.mdb";
    fs::remove(lib);
    fs::remove(root.path() / "run.log");
    if (!c.content.empty()) WriteFile(lib, c.content);

    const RunResult run = Run(lib.string());
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    const std::string log = Log();
    EXPECT_TRUE(Has(log, c.logged)) << log << run.errors;
    EXPECT_TRUE(Has(log, "No file chooser in batch mode")) << log;
    EXPECT_FALSE(Has(run.errors, "File chooser cancelled")) << run.errors;
    if (c.content.empty()) {
      EXPECT_FALSE(fs::exists(lib));
    } else {
      EXPECT_EQ(ReadFile(lib), c.content);
    }
    EXPECT_FALSE(fs::exists(root.path() / "programdata" / "f7.mdb"));
  }
}

TEST_F(DbSwitchProgramTest, ANewerDatabaseIsRefusedAndNotModified) {
  const fs::path lib = root.path() / "new.mdb";
  dbopen_test::MakeDatabase(lib);
  dbopen_test::Execute(lib, "UPDATE DBInfo SET DBVersion = 60");
  const auto& query = fenrik::database::SchemaV59OpenQueries().front();
  dbopen_test::SetQuerySql(lib, std::string(query.name), "SELECT ID FROM GlzSys");
  const std::string before = ReadFile(lib);

  const RunResult run = Run(lib.string());
  EXPECT_EQ(run.exitCode, 2) << run.errors;
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "This database appears to be a newer version (60)")) << log;
  EXPECT_TRUE(Has(log, "Can't find the database or the file is unreadable.")) << log;
  EXPECT_EQ(ReadFile(lib), before);  // byte for byte: no query rewritten, no version written
}

// A whole batch run that touches every program-wide object, from the settings store and the
// preferences to the log writer, the collected messages, the main database, the debug output
// file and the verbose flag, and ends cleanly: the settings file written at the very end holds
// every setting.
TEST_F(DbSwitchProgramTest, ARunUsingEveryProgramWideObjectStartsAndEndsCleanly) {
  WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\nDebugMode=1\r\n");
  dbopen_test::MakeDatabase(root.path() / "lib.mdb");
  const RunResult run =
      RunProgram(F7_PROGRAM, {"-verbose", "-db", "lib.mdb", "-log", "run.log", "-exit"}, root.path());
  EXPECT_EQ(run.exitCode, 0) << run.errors << Log();
  EXPECT_TRUE(fs::is_regular_file(root.path() / "Debug" / "F7Debug.dat"));
  EXPECT_TRUE(Has(Log(), "CF5App::DBOpen(1, db, lib.mdb")) << Log();
  EXPECT_TRUE(Has(Log(), "Exiting FENRIK begins.")) << Log();
  const std::string settings = ReadFile(root.path() / "config" / "f7.ini");
  EXPECT_TRUE(Has(settings, "\r\nDebugMode=1\r\n")) << settings;
  EXPECT_TRUE(Has(settings, "\r\nDisplayPrecision=")) << settings;
}
