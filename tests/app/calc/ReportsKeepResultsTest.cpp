// Every report and export of -glzReport and -windowReport, through the program file on a copy of
// the calculated example library: each reads the stored results and leaves every row of the
// result tables as it found it, whether it calculated for itself (a record out of date, the BSDF
// export's run on the standard basis and the matrix path) or was refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/ExampleLibraryCopy.h"
#include "../../support/ProgramRun.h"
#include "../../support/TestLibraryDatabase.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

namespace {

namespace fs = std::filesystem;

// The tables a calculation writes its results into.
const char* const kResultTables[] = {"GlzSys",    "GlassList",         "Window",
                                     "FrameList", "DividerList",       "GlzSysAngularData",
                                     "GlassListAngularData"};

// Every row of the result tables, each as the texts of its columns, in a fixed order.
std::string ResultRows(const fs::path& db) {
  fenrik::dao::DaoDatabase d;
  d.Open(db.string(), false, true);
  std::string text;
  for (const char* table : kResultTables) {
    fenrik::dao::DaoRecordset rs(&d);
    rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT * FROM ") + table);
    std::vector<std::string> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row = std::string(table) + ":";
      for (int i = 0; i < rs.GetFieldCount(); ++i) row += rs.GetFieldValue(i).AsString() + ";";
      rows.push_back(row);
    }
    rs.Close();
    std::sort(rows.begin(), rows.end());
    for (const std::string& row : rows) text += row + "\n";
  }
  d.Close();
  return text;
}

// The first line where two dumps differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t start = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  return "before: " + a.substr(start, a.find('\n', at) - start) + "\nafter:  " +
         b.substr(start, b.find('\n', at) - start);
}

struct Report {
  bool window;
  const char* type;
};

const Report kReports[] = {
    {false, "Detailed"},    {false, "Energy Plus IDF"}, {false, "Energy Plus BSDF IDF"},
    {true, "Detailed"},     {true, "DOE-2"},            {true, "Energy Plus"},
    {true, "Energy Plus IDF"}, {true, "Energy Plus BSDF IDF"}, {true, "AERC Energy Plus BSDF IDF"},
};

// How the copy of the library is changed before the report.
enum class Library {
  kCalculated,  // as built
  kOutOfDate,   // a glazing system and a window marked out of date
  kNoSpectra,   // and a system of two glasses without spectral data
};

class ReportsKeepResultsTest : public ::testing::Test {
 protected:
  testing_support::TempFolder dir;

  fs::path Prepare(Library kind) {
    const fs::path db = testing_support::CopyExampleLibrary(dir.path, "lib.db");
    if (kind == Library::kCalculated) return db;
    fenrik::dao::DaoDatabase d;
    d.Open(db.string());
    d.Execute("UPDATE GlzSys SET Status = Status + 16 WHERE ID IN (3, 6) AND ChromicsIndex = 0");
    d.Execute("UPDATE Window SET Status = Status + 16 WHERE ID = 1 AND ChromicsIndex = 0");
    // System 6 (clear 4 / air / hard low-e) with the soft low-e in place of the clear: two
    // glasses given by their integrated values alone.
    if (kind == Library::kNoSpectra)
      d.Execute("UPDATE GlassList SET ID = 112 WHERE ParentID = 6 AND Index = 1 AND ChromicsIndex = 0");
    d.Close();
    return db;
  }

  struct Run {
    int exitCode = -1;
    std::string log;
  };
  Run MakeReport(const fs::path& db, const Report& r, int last) {
    testing_support::WriteCalcThreads(dir.path, 2);
    fs::remove(dir.path / "run.log");
    const std::vector<std::string> args =
        r.window ? std::vector<std::string>{"-log", "run.log", "-db", db.string(), "-windowReport", r.type,
                                            "-WindowIDStart", "1", "-WindowIDStop", std::to_string(last), "-Output",
                                            (dir.path / "out.txt").string(), "-exit"}
                 : std::vector<std::string>{"-log", "run.log", "-db", db.string(), "-glzReport", r.type,
                                            "-GlzSysIDStart", "1", "-GlzSysIDStop", std::to_string(last), "-Output",
                                            (dir.path / "out.txt").string(), "-exit"};
    Run run;
    run.exitCode = testing_support::RunF7InFolder(dir.path, args);
    run.log = testing_support::TextWithoutBanner(dir.path / "run.log") +
              testing_support::TextWithoutBanner(dir.path / "stderr.txt");
    return run;
  }
};

TEST_F(ReportsKeepResultsTest, NoReportOrExportChangesAStoredResult) {
  const struct {
    Library library;
    const char* what;
  } libraries[] = {{Library::kCalculated, "calculated library"},
                   {Library::kOutOfDate, "a system and a window out of date"},
                   {Library::kNoSpectra, "a system of two glasses without spectra"}};
  for (const auto& library : libraries) {
    for (const Report& r : kReports) {
      SCOPED_TRACE(std::string(library.what) + ", " + (r.window ? "-windowReport " : "-glzReport ") + r.type);
      const fs::path db = Prepare(library.library);
      const std::string before = ResultRows(db);
      const Run run = MakeReport(db, r, r.window ? 4 : 7);
      // The report itself may be refused (shading layers in an Energy Plus IDF or DOE-2 report,
      // glass without spectra in a BSDF export); what is stored stays all the same.
      EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 2) << run.exitCode << "\n" << run.log;
      const std::string after = ResultRows(db);
      EXPECT_EQ(before, after) << FirstDifference(before, after) << "\n" << run.log;
    }
  }
}


// The BSDF export of a system of two glasses given by their integrated values alone (a run of
// one solar and one visible band) holds both bands' matrices: their normal patches give the
// system's own Tsol and Tvis, and the export is not refused for want of them.
TEST_F(ReportsKeepResultsTest, TheBsdfExportOfGlassWithoutSpectraHoldsBothBands) {
  const fs::path db = Prepare(Library::kNoSpectra);
  // The system's own results first (the export stores none).
  ASSERT_EQ(testing_support::RunF7InFolder(dir.path, {"-db", db.string(), "-idStart", "6", "-idStop", "6",
                                                      "-calcGlz", "-exit"}),
            0);
  const Run run = MakeReport(db, {false, "Energy Plus BSDF IDF"}, 6);
  ASSERT_EQ(run.exitCode, 0) << run.log;
  std::ifstream in(dir.path / "out.txt_Bsdf.idf");  // the export names its files after -Output
  ASSERT_TRUE(in) << run.log;
  std::stringstream text;
  text << in.rdbuf();
  const std::string idf = text.str();
  // The normal patch of the full basis reaches 5 degrees from the normal.
  const double normalLambda = M_PI * std::pow(std::sin(5.0 * M_PI / 180.0), 2);
  fenrik::dao::DaoDatabase d;
  d.Open(db.string(), false, true);
  fenrik::dao::DaoRecordset rs(&d);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT Tsol, Tvis FROM GlzSys WHERE ID = 6 AND ChromicsIndex = 0");
  ASSERT_FALSE(rs.IsEOF());
  const struct {
    const char* matrix;
    double stored;
  } bands[] = {{"CFS_Glz_6_TfSol,", std::stod(rs.GetFieldValue(0).AsString())},
               {"CFS_Glz_6_Tfvis,", std::stod(rs.GetFieldValue(1).AsString())}};
  for (const auto& band : bands) {
    SCOPED_TRACE(band.matrix);
    // The matrix object: its name, the row and column counts, then the rows.
    const std::size_t at = idf.find(std::string("Matrix:TwoDimension,\r\n") + band.matrix);
    ASSERT_NE(at, std::string::npos);
    // Past the name and the counts (on one line or two), the first row's first element.
    std::size_t line = idf.find('\n', idf.find('\n', at) + 1) + 1;
    while (idf.find('.', line) > idf.find('\n', line)) line = idf.find('\n', line) + 1;
    const double first = std::strtod(idf.c_str() + line, nullptr);
    EXPECT_NEAR(first * normalLambda, band.stored, 2e-4);
  }
}

}  // namespace
