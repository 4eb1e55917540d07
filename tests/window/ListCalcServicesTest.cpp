// The list's Calc of windows, on one thread (each window calculated by itself, in order) and on
// eight, on a copy of the example library with its model files beside it and many windows that
// share its modelled frame and divider, placed before, between and after other windows. The two
// runs store the same rows, count the same and say the same; and a window whose calculation
// throws is reported by its ID on both, while the windows after it are still calculated.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../support/TestLibraryDatabase.h"
#include "../support/ListCalcThreads.h"
#include "../support/StoredRows.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "glzsys/GlzSysServices.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/engine/EdgeCorrelationTables.h"
#include "glzsys/optics/EngineOptics.h"
#include "kalde/KaldeDocument.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerRS.h"
#include "window/WindowServices.h"

namespace fs = std::filesystem;

namespace {

constexpr int kModelled = 4;  // the window with the modelled frame (5) and divider (3)

// The example library copied into a folder of its own with its two model files, open as the
// program's main database, with the services and the edge correlations the program's start-up
// and the library's opening set.
class ListCalcServicesTest : public testing::Test {
 protected:
  testing_support::TempFolder dir;
  fs::path file = dir.path / "example.mdb";
  CF5Database db;
  std::string savedPath = RunningProgram().m_strMainDatabasePath;
  int savedThreads = thePreferences.CalcThreads;

  ListCalcServicesTest() {
    const fs::path data = fs::path(FENRIK_EXAMPLE_LIBRARY).parent_path();
    fs::copy_file(FENRIK_EXAMPLE_LIBRARY, file);
    for (const char* model : {"example-kalde-frame.kld", "example-kalde-divider.kld"})
      fs::copy_file(data / model, dir.path / model);
    db.fenrik::dao::DaoDatabase::Open(file.string());
    RunningProgram().m_strMainDatabasePath = file.string();
    RunningProgram().m_strP5StandardsPath.clear();
    SetMainDatabase(&db);
    RegisterEngineOptics();
    RegisterGlzSysServices();
    RegisterWindowFrameServices();
    RegisterListCalcServices();
    RegisterKaldeServices();
    fenrik::shading::RegisterShadingLayerSource();
    RegisterBsdfPathOpticalCalcs();
    ReadEdgeCorrelationTables(db);
  }
  ~ListCalcServicesTest() override {
    SetShadingLayerLookup(nullptr);
    SetShadingLayerPreparer(nullptr);
    SetBsdfPathOpticalCalcs(nullptr);
    thePreferences.CalcThreads = savedThreads;
    SetMainDatabase(nullptr);
    db.Close();
    RunningProgram().m_strMainDatabasePath = savedPath;
  }

  void Run(const std::string& sql) { db.Execute(sql, fenrik::dao::dbFailOnError); }
  // SQL the library's own dialect has no words for (copies through a scratch table, triggers),
  // run on the file itself with the library closed.
  void RunOnFile(const std::string& sql) {
    db.Close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &raw), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(raw);
    db.fenrik::dao::DaoDatabase::Open(file.string());
  }

  // Window `from` copied whole as window `to`, as the list's Copy makes it: its row and its
  // lites', frame sections' and dividers' rows.
  static std::string CopyWindow(int from, int to) {
    const std::string f = std::to_string(from), t = std::to_string(to);
    std::string sql;
    for (const auto& [table, key] : {std::pair<const char*, const char*>{"Window", "ID"},
                                     {"GlzSysList", "ParentID"}, {"FrameList", "ParentID"},
                                     {"DividerList", "ParentID"}}) {
      sql += std::string("CREATE TEMP TABLE c AS SELECT * FROM [") + table + "] WHERE [" + key + "] = " + f + ";";
      sql += std::string("UPDATE c SET [") + key + "] = " + t + ";";
      if (std::string(table) == "Window") sql += "UPDATE c SET Name = Name || ' copy " + t + "';";
      sql += std::string("INSERT INTO [") + table + "] SELECT * FROM c; DROP TABLE c;";
    }
    return sql;
  }

  // Windows 10, 11, ... copied from the windows of `sources` in that order.
  std::vector<std::int32_t> Windows(const std::vector<int>& sources) {
    std::vector<std::int32_t> ids = {1, 2, 3, 4};
    std::string sql = "BEGIN;";
    int id = 10;
    for (const int from : sources) {
      sql += CopyWindow(from, id);
      ids.push_back(id++);
    }
    RunOnFile(sql + "COMMIT;");
    return ids;
  }

  // System `id`: system 6 whole, its outer pane a copy of glass 102 (as glass 150) of an invalid
  // specularity: the system has reference errors only.
  static std::string InvalidGlassSystem(int id) {
    const std::string to = std::to_string(id);
    return "CREATE TEMP TABLE c AS SELECT * FROM GlzSys WHERE ID = 6; UPDATE c SET ID = " + to + ";"
           "INSERT INTO GlzSys SELECT * FROM c; DROP TABLE c;"
           "CREATE TEMP TABLE c AS SELECT * FROM GlassList WHERE ParentID = 6; UPDATE c SET ParentID = " + to + ";"
           "UPDATE c SET ID = 150 WHERE ID = 102; INSERT INTO GlassList SELECT * FROM c; DROP TABLE c;"
           "CREATE TEMP TABLE c AS SELECT * FROM GapList WHERE ParentID = 6; UPDATE c SET ParentID = " + to + ";"
           "INSERT INTO GapList SELECT * FROM c; DROP TABLE c;"
           "CREATE TEMP TABLE c AS SELECT * FROM Glass WHERE ID = 102; UPDATE c SET ID = 150, Specularity = 2,"
           " Name = 'Odd float 4 mm'; INSERT INTO Glass SELECT * FROM c; DROP TABLE c;";
  }

  // Each window's rows (its own, its lites', frame sections' and dividers') as another connection
  // reads the file: what is committed.
  static std::map<std::int32_t, std::string> CommittedWindows(const fs::path& library) {
    std::map<std::int32_t, std::string> windows;
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(library.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(raw, 5000);
    for (const auto& [table, key] : {std::pair<const char*, const char*>{"Window", "ID"},
                                     {"GlzSysList", "ParentID"}, {"FrameList", "ParentID"},
                                     {"DividerList", "ParentID"}}) {
      const std::string sql = std::string("SELECT [") + key + "], * FROM [" + table + "] ORDER BY rowid";
      struct To {
        std::map<std::int32_t, std::string>* windows;
        const char* table;
      } to{&windows, table};
      const int rc = sqlite3_exec(
          raw, sql.c_str(),
          [](void* p, int n, char** values, char**) {
            const To& into = *static_cast<To*>(p);
            std::string& row = (*into.windows)[std::stoi(values[0])];
            row += std::string(into.table) + ":";
            for (int i = 1; i < n; ++i) row += std::string(values[i] ? values[i] : "NULL") + "|";
            row += "\n";
            return 0;
          },
          &to, nullptr);
      EXPECT_EQ(rc, SQLITE_OK) << sql;
    }
    sqlite3_close(raw);
    return windows;
  }

  static std::vector<std::string> Rows(const fs::path& library) {
    return testing_support::StoredRows(library, {"Window", "GlzSysList", "FrameList", "DividerList", "frame",
                                                 "divider", "FrameKaldeResults", "DividerKaldeResults"});
  }
  static double Number(const fs::path& library, const std::string& sql) {
    const std::string text = testing_support::StoredValue(library, sql);
    return text.empty() ? -1.0 : std::stod(text);
  }
};

struct Layout {
  const char* name;
  std::vector<int> sources;  // the windows copied, in ID order after the example's own four
};

// The modelled frame's and divider's wetted lengths and condensation results not yet in their
// records (a library written before they were kept there): the calculation of the first window
// that uses them works them out from the model files and stores them. Every later window, read ahead of that first one's turn
// or not, takes the stored values; the eight-thread run stores what the one-thread run stores.
TEST_F(ListCalcServicesTest, WindowsSharingAModelledFrameStoreOnEightThreadsWhatOneThreadStores) {
  const std::vector<Layout> layouts = {
      {"modelled first", {4, 4, 1, 2, 4, 3, 1, 1, 4, 2, 3, 4}},
      {"modelled after plain ones", {1, 2, 3, 1, 2, 3, 4, 4, 4, 1, 4, 2}},
      {"modelled last", {1, 1, 2, 2, 3, 3, 1, 2, 3, 4, 4, 4}},
  };
  const double frameLength = Number(file, "SELECT WettedLength FROM frame WHERE ID = 5");
  const double dividerLength = Number(file, "SELECT WettedLength FROM divider WHERE ID = 3");
  ASSERT_GT(frameLength, 60.0);  // longer than the projected 60 mm
  ASSERT_GT(dividerLength, 25.0);
  const fs::path pristine = dir.path / "pristine.mdb";
  db.Close();
  const std::vector<std::string> condensation =
      testing_support::StoredRows(file, {"FrameKaldeResults", "DividerKaldeResults"});
  ASSERT_EQ(condensation.size(), 2u);
  fs::copy_file(file, pristine);
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
    db.fenrik::dao::DaoDatabase::Open(file.string());
    Run("UPDATE frame SET WettedLength = NULL WHERE ID = 5");
    Run("UPDATE divider SET WettedLength = NULL WHERE ID = 3");
    // Nor their condensation results, which a window's calculation works out and stores too.
    Run("DELETE FROM FrameKaldeResults");
    Run("DELETE FROM DividerKaldeResults");
    const std::vector<std::int32_t> ids = Windows(layout.sources);
    const fs::path copy = dir.path / "eight.mdb";
    const auto [one, eight] = testing_support::ListCalcOnOneAndEightThreads(file, copy, kLibWindow, ids);
    EXPECT_EQ(one.first.failed, 0) << one.second;
    EXPECT_EQ(one.first.calculated, static_cast<int>(ids.size())) << one.second;
    EXPECT_EQ(eight.first.calculated, one.first.calculated);
    EXPECT_EQ(eight.first.failed, one.first.failed);
    EXPECT_FALSE(eight.first.cancelled);
    EXPECT_EQ(eight.second, one.second);
    db.Close();
    // The lengths read from the model files are stored, as they were before they were cleared.
    for (const fs::path& run : {file, copy}) {
      SCOPED_TRACE(run.filename().string());
      EXPECT_NEAR(Number(run, "SELECT WettedLength FROM frame WHERE ID = 5"), frameLength, 1e-3);
      EXPECT_NEAR(Number(run, "SELECT WettedLength FROM divider WHERE ID = 3"), dividerLength, 1e-3);
      // So are the condensation results, as the import worked them out from the same files.
      EXPECT_EQ(testing_support::StoredRows(run, {"FrameKaldeResults", "DividerKaldeResults"}), condensation);
      // Each copy of the modelled window has the U-factor of the modelled window itself.
      const double u = Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = 4");
      EXPECT_GT(u, 0.5);
      EXPECT_LT(u, 5.0);
      for (std::size_t i = 0; i < layout.sources.size(); ++i)
        if (layout.sources[i] == kModelled) {
          EXPECT_EQ(Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                                     std::to_string(10 + i)),
                    u)
              << 10 + i;
        }
    }
    const std::vector<std::string> a = Rows(file), b = Rows(copy);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
  }
}

// A window whose calculation throws (here the library refuses to write its row) fails on its
// own: "Error in Window <ID>: <what>", counted failed and marked out of date, its rows as they
// were, and every other window calculated, on one thread and on eight.
TEST_F(ListCalcServicesTest, AWindowWhoseCalculationThrowsFailsAloneOnEightThreadsAsOnOne) {
  const std::vector<std::int32_t> ids = Windows({4, 1, 4, 2, 4, 3, 4, 1});
  constexpr int kRefused = 12;  // a copy of the modelled window, among others
  // Its stored results differ from what it calculates, so that writing them changes the row.
  RunOnFile("UPDATE Window SET UvalWinter = 9.5 WHERE ID = 12;"
            "CREATE TRIGGER refuse BEFORE UPDATE OF UvalWinter ON Window WHEN OLD.ID = 12 "
            "BEGIN SELECT RAISE(ABORT, 'window 12 is locked'); END");
  const double before = Number(file, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = 12");
  const fs::path copy = dir.path / "eight.mdb";
  const auto [one, eight] = testing_support::ListCalcOnOneAndEightThreads(file, copy, kLibWindow, ids);
  for (const auto* run : {&one, &eight}) {
    SCOPED_TRACE(run == &one ? "one thread" : "eight threads");
    EXPECT_EQ(run->first.failed, 1) << run->second;
    EXPECT_EQ(run->first.calculated, static_cast<int>(ids.size()) - 1) << run->second;
    EXPECT_NE(run->second.find("Error in Window " + std::to_string(kRefused) + ": "), std::string::npos)
        << run->second;
    EXPECT_NE(run->second.find("window 12 is locked"), std::string::npos) << run->second;
    EXPECT_NE(librecords::CalcFailure(kLibWindow, kRefused).find("window 12 is locked"), std::string::npos);
  }
  EXPECT_EQ(eight.second, one.second);
  db.Close();
  for (const fs::path& run : {file, copy}) {
    SCOPED_TRACE(run.filename().string());
    EXPECT_EQ(Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = 12"), before);
    EXPECT_NE(static_cast<long long>(Number(run, "SELECT Status FROM Window WHERE ChromicsIndex = 0 AND ID = 12")) &
                  0x10,
              0);
    // The windows after it are calculated: the last copy of the modelled window as window 4.
    EXPECT_EQ(Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = 16"),
              Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = 4"));
  }
  const std::vector<std::string> a = Rows(file), b = Rows(copy);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
}

// The same for the list's Calc of glazing systems: a system whose results the library refuses
// to store fails alone, its message naming it, and the systems after it are calculated.
TEST_F(ListCalcServicesTest, AGlazingSystemWhoseResultsCannotBeStoredFailsAloneOnEightThreadsAsOnOne) {
  RunOnFile("UPDATE GlzSys SET UvalCenterWinter = 9.5 WHERE ID = 3;"
            "CREATE TRIGGER refuse BEFORE UPDATE OF UvalCenterWinter ON GlzSys WHEN OLD.ID = 3 "
            "BEGIN SELECT RAISE(ABORT, 'system 3 is locked'); END");
  const std::vector<std::int32_t> ids = {1, 2, 3, 4, 5, 6, 7};
  const std::string uOf = "SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = ";
  const double before = Number(file, uOf + "3");
  std::string remembered;
  const fs::path copy = dir.path / "eight.mdb";
  const auto [one, eight] = testing_support::ListCalcOnOneAndEightThreads(
      file, copy, kLibGlzSys, ids, [&] { remembered = librecords::CalcFailure(kLibGlzSys, 3); });
  EXPECT_NE(remembered.find("system 3 is locked"), std::string::npos) << remembered;
  EXPECT_EQ(librecords::CalcFailure(kLibGlzSys, 3), remembered);
  for (const auto* run : {&one, &eight}) {
    SCOPED_TRACE(run == &one ? "one thread" : "eight threads");
    EXPECT_EQ(run->first.failed, 1) << run->second;
    EXPECT_EQ(run->first.calculated, static_cast<int>(ids.size()) - 1) << run->second;
    EXPECT_FALSE(run->first.cancelled);
    EXPECT_NE(run->second.find("Glazing system 3 (Double low-e, argon (example)): the results could not be written"),
              std::string::npos)
        << run->second;
    EXPECT_NE(run->second.find("system 3 is locked"), std::string::npos) << run->second;
  }
  EXPECT_EQ(eight.second, one.second);
  db.Close();
  for (const fs::path& run : {file, copy}) {
    SCOPED_TRACE(run.filename().string());
    EXPECT_EQ(Number(run, uOf + "3"), before);
    EXPECT_NE(static_cast<long long>(Number(run, "SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = 3")) &
                  0x10,
              0);
    // The systems after it are calculated: a triple with low-e coatings and krypton insulates
    // better than a double with one.
    const double triple = Number(run, uOf + "4"), clear = Number(run, uOf + "2");
    EXPECT_GT(triple, 0.3);
    EXPECT_LT(triple, Number(run, uOf + "6"));
    EXPECT_LT(Number(run, uOf + "6"), clear);
  }
  const std::vector<std::string> a = testing_support::StoredRows(file, {"GlzSys", "GlassList", "GapList"}),
                                 b = testing_support::StoredRows(copy, {"GlzSys", "GlassList", "GapList"});
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
}

// A window whose calculation throws (the library refuses its row) and one whose system has
// reference errors, in the middle of one group of the list's Calc with calculated windows before
// and after them: both are left as they were (marked out of date), the others stored, on one
// thread and on eight alike. Another connection looking before each window sees every window as
// it was or whole, and on one thread nothing before the group commits at the end.
TEST_F(ListCalcServicesTest, FailingWindowsInTheMiddleOfAGroupAreLeftAsTheyWereWhileOthersSeeWholeWindowsOnly) {
  const std::vector<std::int32_t> ids = Windows({4, 1, 4, 2, 4, 3, 4, 1});
  constexpr int kThrows = 12, kReferenceErrors = 13;
  RunOnFile(InvalidGlassSystem(42) +
            "UPDATE GlzSysList SET GlzSysID = 42 WHERE ParentID = 13;"
            "UPDATE Window SET UvalWinter = 9.5 WHERE ID >= 10;"
            "CREATE TRIGGER refuse BEFORE UPDATE OF UvalWinter ON Window WHEN OLD.ID = 12 "
            "BEGIN SELECT RAISE(ABORT, 'window 12 is locked'); END");
  db.Close();
  const fs::path pristine = dir.path / "pristine.mdb";
  fs::copy_file(file, pristine);
  std::vector<testing_support::ListCalcRun> runs;
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const fs::path run = dir.path / ("run-" + std::to_string(threads) + ".mdb");
    fs::copy_file(pristine, run);
    const std::map<std::int32_t, std::string> before = CommittedWindows(run);
    std::vector<std::map<std::int32_t, std::string>> seen;
    runs.push_back(testing_support::ListCalcOn(
        run, threads, kLibWindow, ids,
        [&](std::int32_t, std::size_t) {
          seen.push_back(CommittedWindows(run));
          return true;
        },
        std::chrono::hours(1)));
    const testing_support::ListCalcRun& result = runs.back();
    EXPECT_EQ(result.first.failed, 2) << result.second;
    EXPECT_EQ(result.first.calculated, static_cast<int>(ids.size()) - 2) << result.second;
    EXPECT_NE(result.second.find("Error in Window 12: "), std::string::npos) << result.second;
    EXPECT_NE(result.second.find("window 12 is locked"), std::string::npos) << result.second;
    EXPECT_NE(result.second.find("Error in Window 13: Odd float 4 mm (ID = 150) has an invalid specularity type."),
              std::string::npos)
        << result.second;
    for (const int failed : {kThrows, kReferenceErrors}) {
      const std::string row = " FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(failed);
      EXPECT_EQ(Number(run, "SELECT UvalWinter" + row), 9.5) << failed;
      EXPECT_NE(static_cast<long long>(Number(run, "SELECT Status" + row)) & 0x10, 0) << failed;
    }
    // The windows around them in the group are stored: the copies of the modelled window as
    // window 4 itself.
    const double modelled = Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = 4");
    for (const int copy : {10, 14, 16})
      EXPECT_EQ(Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(copy)),
                modelled)
          << copy;
    EXPECT_LT(Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = 11"), 9.0);
    const std::map<std::int32_t, std::string> after = CommittedWindows(run);
    ASSERT_EQ(seen.size(), ids.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
      for (const std::int32_t w : ids) {
        const std::string& looked = seen[k][w];
        EXPECT_TRUE(looked == before.at(w) || looked == after.at(w))
            << "window " << w << " before window " << ids[k] << " is half written:\n" << looked;
        if (threads == 1) { EXPECT_EQ(looked, before.at(w)) << "window " << w << " before window " << ids[k]; }
      }
    }
  }
  ASSERT_EQ(runs.size(), 2u);
  // The same messages in the same order: the refused window's comes in its place.
  EXPECT_EQ(runs[1].second, runs[0].second);
  const std::vector<std::string> a = Rows(dir.path / "run-1.mdb"), b = Rows(dir.path / "run-8.mdb");
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
  db.fenrik::dao::DaoDatabase::Open(file.string());
}

// What the list's progress changes in the library while the Calc runs (here the glazing system
// of a later window deleted at the progress of a sound window) is seen by the windows after it
// on eight threads, whose workers read what is committed, as on one: the later window fails and
// keeps its results, marked out of date.
TEST_F(ListCalcServicesTest, AChangeTheProgressMakesIsSeenByTheWindowsAfterItOnEightThreadsAsOnOne) {
  const std::vector<std::int32_t> ids = Windows({1, 2, 3, 1});
  RunOnFile("UPDATE GlzSysList SET GlzSysID = 7 WHERE ParentID = 13; UPDATE Window SET UvalWinter = 9.5 WHERE ID >= 10;");
  db.Close();
  const fs::path pristine = dir.path / "pristine.mdb";
  fs::copy_file(file, pristine);
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const fs::path run = dir.path / ("run-" + std::to_string(threads) + ".mdb");
    fs::copy_file(pristine, run);
    const testing_support::ListCalcRun result =
        testing_support::ListCalcOn(run, threads, kLibWindow, ids, [&](std::int32_t id, std::size_t) {
          if (id == 11) GetMainDatabase().Execute("DELETE FROM GlzSys WHERE ID = 7");
          return true;
        });
    EXPECT_EQ(result.first.failed, 1) << result.second;
    EXPECT_EQ(result.first.calculated, static_cast<int>(ids.size()) - 1) << result.second;
    const std::string row = " FROM Window WHERE ChromicsIndex = 0 AND ID = 13";
    EXPECT_EQ(Number(run, "SELECT UvalWinter" + row), 9.5);
    EXPECT_NE(static_cast<long long>(Number(run, "SELECT Status" + row)) & 0x10, 0);
    EXPECT_LT(Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = 12"), 9.0);
  }
  db.fenrik::dao::DaoDatabase::Open(file.string());
}

// Windows whose glazing systems have errors are refused as they come, before anything of them
// is calculated: a lite after a sound one naming a missing system, a system without its layer
// rows (its record errors), a system whose glass is invalid (its reference errors only), and
// a window sound when the run starts whose system is deleted while the list's Calc runs (at the
// progress of the window before it). Each says "Error in Window <ID>: <errors>", in ID order,
// is counted failed and marked out of date, its stored results kept, on one thread and on eight.
TEST_F(ListCalcServicesTest, WindowsWithErrorsInTheirSystemsAreRefusedAsTheyComeOnEightThreadsAsOnOne) {
  const std::vector<std::int32_t> ids = Windows({2, 3, 1, 1});
  RunOnFile(
      "UPDATE GlzSysList SET GlzSysID = 99 WHERE ParentID = 10 AND [Index] = 2;"
      // System 41: a double's own row without its layers and gaps.
      "CREATE TEMP TABLE c AS SELECT * FROM GlzSys WHERE ID = 2 AND ChromicsIndex = 0; UPDATE c SET ID = 41;"
      "INSERT INTO GlzSys SELECT * FROM c; DROP TABLE c;"
      "UPDATE GlzSysList SET GlzSysID = 41 WHERE ParentID = 11;" +
      InvalidGlassSystem(42) +
      "UPDATE GlzSysList SET GlzSysID = 42 WHERE ParentID = 12;"
      "UPDATE GlzSysList SET GlzSysID = 7 WHERE ParentID = 13;"
      "UPDATE Window SET UvalWinter = 9.5 WHERE ID >= 10;");
  const std::vector<std::pair<int, std::string>> refused = {
      {10, "Cannot find glazing system ID 99 in database."},
      {11, "Glazing system 41 has no layer 1."},
      {12, "Odd float 4 mm (ID = 150) has an invalid specularity type."},
      {13, "Cannot find glazing system ID 7 in database."}};
  db.Close();
  const fs::path pristine = dir.path / "pristine.mdb";
  fs::copy_file(file, pristine);
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const fs::path run = dir.path / ("run-" + std::to_string(threads) + ".mdb");
    fs::copy_file(pristine, run);
    int deletions = 0;
    const testing_support::ListCalcRun result =
        testing_support::ListCalcOn(run, threads, kLibWindow, ids, [&](std::int32_t id, std::size_t) {
          if (id == 12 && deletions++ == 0) GetMainDatabase().Execute("DELETE FROM GlzSys WHERE ID = 7");
          return true;
        });
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(result.first.calculated, 4) << result.second;
    EXPECT_EQ(result.first.failed, 4) << result.second;
    EXPECT_FALSE(result.first.cancelled);
    std::size_t previous = 0;
    for (const auto& [window, errors] : refused) {
      const std::string message = "Error in Window " + std::to_string(window) + ": " + errors;
      const std::size_t at = result.second.find(message);
      EXPECT_NE(at, std::string::npos) << message << "\n" << result.second;
      if (at != std::string::npos) {
        EXPECT_GE(at, previous) << message;
        previous = at;
      }
      EXPECT_EQ(librecords::CalcFailure(kLibWindow, window), errors);
      const std::string row = " FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(window);
      EXPECT_EQ(Number(run, "SELECT UvalWinter" + row), 9.5) << window;
      EXPECT_NE(static_cast<long long>(Number(run, "SELECT Status" + row)) & 0x10, 0) << window;
    }
    // The windows before them are calculated: the example's side-by-side window as its copy
    // would have been.
    EXPECT_LT(Number(run, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = 2"), 9.0);
  }
  db.fenrik::dao::DaoDatabase::Open(file.string());
}

}  // namespace
