// Batch commands that are refused or fail leave the library and the files they name as they
// were: a damaged library is refused at open, a report that fails keeps an earlier report of its
// name, the AERC report's temporary window copy takes a free ID and leaves no row, and a thread
// setting beyond the machine still calculates. Each runs the program file on a copy of the
// example library; the library is compared row by row before and after.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs SQL on the file with plain SQLite; the first value of its last statement's first row.
std::string Sql(const fs::path& file, const std::string& sql) {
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

// Every row of every table, in order, as text: what a dump of the library compares.
std::vector<std::string> Dump(const fs::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> tables;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  std::vector<std::string> rows;
  for (const std::string& table : tables) {
    sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row = table + ":";
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* v = sqlite3_column_text(st, i);
        row += (v ? reinterpret_cast<const char*>(v) : "NULL") + std::string("|");
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return rows;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class NothingLostProgramTest : public ::testing::Test {
 protected:
  fs::path folder;
  fs::path lib;

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fenrik-nothing-lost-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    lib = folder / "lib.mdb";
    fs::copy_file(FENRIK_EXAMPLE_LIBRARY, lib);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  int Run(std::vector<std::string> args) {
    std::error_code ec;
    fs::remove(folder / "run.log", ec);
    args.insert(args.begin(), {"-log", "run.log", "-db", lib.string()});
    args.push_back("-exit");
    return testing_support::RunF7InFolder(folder, args);
  }
  std::string Log() const { return ReadAll(folder / "run.log") + ReadAll(folder / "stderr.txt"); }
  // The files of the folder but the program's own folders and its log and error files.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file() && e.path().filename() != "run.log" && e.path().filename() != "stderr.txt")
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Page 5 of the library damaged (its b-tree header overwritten), where the schema still reads:
// every command refuses the library by name, exit code 2, and leaves the file byte for byte as
// it was. It used to store five systems into it with exit code 0.
TEST_F(NothingLostProgramTest, ADamagedLibraryIsRefusedByNameAndNotWritten) {
  std::string bytes = ReadAll(lib);
  const std::size_t page = std::stoul(Sql(lib, "PRAGMA page_size"));
  ASSERT_GT(bytes.size(), 5 * page);
  std::fill(bytes.begin() + static_cast<long>(4 * page), bytes.begin() + static_cast<long>(4 * page + 8), '\xff');
  std::ofstream(lib, std::ios::binary | std::ios::trunc) << bytes;
  ASSERT_NE(Sql(lib, "SELECT count(*) FROM sqlite_master"), "");
  const std::vector<std::vector<std::string>> commands = {
      {"-idStart", "1", "-idStop", "100", "-calcGlz"},
      {"-idStart", "1", "-idStop", "100", "-calcWin"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.back());
    EXPECT_EQ(Run(command), 2) << Log();
    EXPECT_TRUE(Has(Log(), "'" + fs::canonical(lib).string() + "' is damaged (Page 5: ")) << Log();
    EXPECT_EQ(ReadAll(lib), bytes);
    EXPECT_EQ(Files(), std::vector<std::string>{"lib.mdb"});
  }
}

// A report that writes nothing (its window refers to a deleted frame, its system to a deleted
// glass) leaves an earlier file of the -Output name as it was, and no file beside it; a report
// that is written replaces it whole.
TEST_F(NothingLostProgramTest, AFailedReportKeepsTheEarlierFile) {
  Sql(lib, "UPDATE Window SET Status = Status | 16 WHERE ID = 1; DELETE FROM Frame WHERE ID = 4; "
           "UPDATE GlzSys SET Status = Status | 16 WHERE ID = 1; DELETE FROM Glass WHERE ID = 101");
  const std::vector<std::string> rows = Dump(lib);
  struct Case {
    const char* report;
    const char* start;
    const char* stop;
    std::string id;
    int exitCode;
  };
  const Case cases[] = {
      {"-windowReport", "-windowIDStart", "-windowIDStop", "1", 2},
      {"-glzReport", "-glzSysIDStart", "-glzSysIDStop", "1", 2},
      {"-windowReport", "-windowIDStart", "-windowIDStop", "2", 0},
      {"-glzReport", "-glzSysIDStart", "-glzSysIDStop", "3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report) + " " + c.id);
    const fs::path output = folder / "report.txt";
    std::ofstream(output) << "an earlier report\n";
    EXPECT_EQ(Run({c.report, "Detailed", c.start, c.id, c.stop, c.id, "-Output", output.string()}), c.exitCode) << Log();
    const std::string text = ReadAll(output);
    if (c.exitCode == 0) {
      EXPECT_TRUE(Has(text, "ID: " + c.id) || Has(text, "'" + c.id + " ")) << text.substr(0, 300);
      EXPECT_FALSE(Has(text, "an earlier report"));
    } else {
      EXPECT_EQ(text, "an earlier report\n");
      EXPECT_TRUE(Has(Log(), "no report was written")) << Log();
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"lib.mdb", "report.txt"}));
    if (c.exitCode != 0) {
      EXPECT_EQ(Dump(lib), rows);
    }
  }
}

// A window of ID 2147483647 in the library: the AERC report's temporary copy of window 1 takes
// a free ID within 1 to 999999999 instead of one past the largest (which overflowed to a row of
// ID -2147483648 with every column Null); the report is written and the library is left as it
// was, no row added.
TEST_F(NothingLostProgramTest, TheAercReportsCopyTakesAFreeIdAndLeavesNoRow) {
  Sql(lib, "CREATE TEMP TABLE t AS SELECT * FROM Window WHERE ID = 4; UPDATE t SET ID = 2147483647; "
           "INSERT INTO Window SELECT * FROM t");
  const std::vector<std::string> rows = Dump(lib);
  fs::create_directories(folder / "out");
  EXPECT_EQ(Run({"-windowReport", "AERC Energy Plus BSDF IDF", "-WindowIDStart", "1", "-WindowIDStop", "1", "-Output",
                 (folder / "out" / "a.idf").string()}),
            0)
      << Log();
  EXPECT_EQ(Sql(lib, "SELECT count(*) FROM Window WHERE ID < -1 OR Name IS NULL"), "0");
  EXPECT_EQ(Dump(lib), rows);
  EXPECT_TRUE(fs::exists(folder / "out" / "a_Bsdf.idf"));
}

// A thread setting far beyond the machine (100,000 used to end the program on signal 6, 20,000
// failed every system) calculates the library's systems as one thread does.
TEST_F(NothingLostProgramTest, AThreadSettingBeyondTheCoresCalculatesAsOneThreadDoes) {
  const fs::path ini = folder / "threads.ini";
  std::vector<std::string> results;
  for (int threads : {1, 100000}) {
    SCOPED_TRACE(threads);
    std::ofstream(ini) << "[FENRIK7]\r\nCalcThreads=" << threads << "\r\n";
    Sql(lib, "UPDATE GlzSys SET Status = Status | 16, UvalCenterWinter = 0 WHERE ID > 0");
    EXPECT_EQ(Run({"-ini", ini.string(), "-idStart", "1", "-idStop", "100", "-calcGlz"}), 0) << Log();
    EXPECT_EQ(Sql(lib, "SELECT count(*) FROM GlzSys WHERE ID > 0 AND (Status & 16) <> 0"), "0");
    results.push_back(Sql(lib, "SELECT group_concat(ID || ':' || UvalCenterWinter, ' ') FROM GlzSys WHERE ID > 0"));
  }
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
