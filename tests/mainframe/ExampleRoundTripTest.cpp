// Records of the example library exported to a new library and imported back into it with
// "Avoid creating duplicate records": every record is found identical, no question is asked,
// and neither library changes by a byte of its rows.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SqliteDump.h"
#include "database/SchemaV59.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"
#include "platform/dao/DaoDatabase.h"

namespace fs = std::filesystem;

namespace {

// Every row of every table, sorted, every column as SQLite gives its text (stamps included):
// values at the precision they are stored.
std::vector<std::string> Dump(const fs::path& file) { return testing_support::SqliteDump(file); }

// The rows only one of two sorted dumps holds, for the message.
std::string Difference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::string text;
  for (std::size_t i = 0; i < std::min<std::size_t>(gone.size(), 5); ++i) text += "  was: " + gone[i].substr(0, 300) + "\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(added.size(), 5); ++i) text += "  now: " + added[i].substr(0, 300) + "\n";
  return text;
}

struct ExampleRoundTrip : ::testing::Test {
  fs::path folder;
  void SetUp() override {
    folder = fs::temp_directory_path() / ("fenrik-example-round-trip-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "export");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// Every glazing system and window of the example library (system 5 with its blind 301 and
// material 201 among them) and every record of the other libraries, exported to a new library
// and imported back: nothing is asked, nothing is added or rewritten. The exported rows held the
// single-precision roundings of values the library held exactly (0.2 as 0.200000002980232), so
// that the import asked to overwrite material 201 and layer 301 and, answered No, stored copies.
TEST_F(ExampleRoundTrip, ExportedAndImportedBackEveryRecordIsFoundIdentical) {
  const fs::path lib = folder / "lib.mdb", exported = folder / "export" / "export.mdb";
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, lib);
  fenrik::database::CreateBlankDatabase(exported, false);
  const std::vector<std::string> libBefore = Dump(lib);
  std::vector<std::string> asked;
  librecords::CopyQuestions questions;
  questions.askOverwrite = [&](const std::string& q) {
    asked.push_back(q);
    return 0;
  };
  questions.askNewID = [&](int, const std::string& prompt, std::int32_t proposed) {
    asked.push_back(prompt);
    return proposed;
  };
  struct Library {
    int type;
    std::vector<std::int32_t> ids;
  };
  const std::vector<Library> libraries = {
      {kLibGlzSys, {5, 1, 2, 3, 4, 6, 7}}, {kLibWindow, {1, 2, 3}}, {kLibShadingLayer, {301}},
      {kLibShadeMaterial, {201}},          {kLibEnvCond, {1, 2}},   {kLibGap, {1}}};
  {
    fenrik::dao::DaoDatabase source, target;
    source.Open(lib.string());
    target.Open(exported.string());
    librecords::RecordCopier out(source, target, lib.string(), exported.string(), true, questions);
    for (const Library& l : libraries)
      EXPECT_EQ(out.CopyRecords(l.type, l.ids), static_cast<int>(l.ids.size())) << l.type;
  }
  EXPECT_TRUE(asked.empty()) << asked.front();
  const std::vector<std::string> exportedRows = Dump(exported);
  {
    fenrik::dao::DaoDatabase source, target;
    source.Open(exported.string());
    target.Open(lib.string());
    librecords::RecordCopier back(source, target, exported.string(), lib.string(), true, questions);
    back.m_intoOpenLibrary = true;
    for (const Library& l : libraries)
      EXPECT_EQ(back.CopyRecords(l.type, l.ids), static_cast<int>(l.ids.size())) << l.type;
  }
  EXPECT_TRUE(asked.empty()) << asked.size() << " questions, the first: " << asked.front();
  const std::vector<std::string> libAfter = Dump(lib);
  EXPECT_EQ(libAfter.size(), libBefore.size());
  EXPECT_TRUE(libAfter == libBefore) << Difference(libBefore, libAfter);
  EXPECT_TRUE(Dump(exported) == exportedRows) << Difference(exportedRows, Dump(exported));
}

// The example library holds every value of a single-precision column at that precision, as the
// program writes it: what it holds is what a copy or an unchanged save stores. It held 0.2, 7.7
// and the fitted optics with every digit of a double.
TEST(ExampleLibrary, HoldsSinglePrecisionColumnsAtTheirPrecision) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(FENRIK_EXAMPLE_LIBRARY, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::pair<std::string, std::string>> columns;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                     "WHERE m.type = 'table' AND upper(p.type) LIKE '%SINGLE%'",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  EXPECT_GT(columns.size(), 100u);
  int values = 0;
  for (const auto& [table, column] : columns) {
    const std::string sql = "SELECT \"" + column + "\" FROM \"" + table + "\" WHERE typeof(\"" + column + "\") = 'real'";
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const double v = sqlite3_column_double(st, 0);
      ++values;
      EXPECT_EQ(static_cast<double>(static_cast<float>(v)), v) << table << "." << column;
    }
    sqlite3_finalize(st);
  }
  EXPECT_GT(values, 1000);
  sqlite3_close(db);
}

}  // namespace
