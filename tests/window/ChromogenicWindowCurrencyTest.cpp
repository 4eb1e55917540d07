// Windows with chromogenic lites (electrochromic with a switching state, thermochromic), beside a
// plain lite or on two lites of one system, and on conditions of their own: after an edit of a
// record they are built from, every row the lists (StaleRows) and the editors (WhyNotCurrent) call
// current holds what a fresh calculation of the edited library stores, before and after the edited
// system is calculated again; and a window's calculation makes its rows current.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ProgramRun.h"
#include "../window/WindowTestLibrary.h"
#include "database/ResultCurrency.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

using namespace glzsystest;
namespace fs = std::filesystem;

namespace {

constexpr int kEcStates = 61, kTcStates = 81;
constexpr int kEcGlass = 60, kTcGlass = 80;
constexpr int kFrame = 901, kOneLite = 102, kTwoLites = 100;
constexpr int kPlain = 150, kEc = 160, kTc = 180;
// Systems of the chromogenic layer alone, without a gap.
constexpr int kEcSingle = 162, kTcSingle = 182;
// Windows: electrochromic alone, beside the plain system, on both lites, alone under conditions
// 6, on the single layer; thermochromic alone, beside the plain system, alone under conditions 6,
// on the single layer; plain alone.
constexpr int kEcAlone = 260, kEcBeside = 360, kEcBoth = 361, kEcHot = 262, kEcSingleAlone = 264;
constexpr int kTcAlone = 280, kTcBeside = 380, kTcHot = 282, kTcSingleAlone = 284, kPlainAlone = 250;

using Rows = std::map<std::pair<int, int>, std::string>;  // (window, state) -> its digits

class ChromogenicWindowCurrency : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};
  testing_support::TempFolder out;
  std::string file = (lib.dir.path / "lib.db").string();

  ChromogenicWindowCurrency() {
    lib.db.BeginTrans();
    AddChromogenicStateGlasses(kEcStates, "EC state T ");
    AddChromogenicStateGlasses(kTcStates, "TC state T ");
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 60.0f, 0, 0.0f});
    AddChromogenicProduct({kEcGlass, 9, kEcStates, 0, {0, 1, 2, 3, 4}, 2.5f, "Volts"}, "Electrochromic");
    AddChromogenicProduct({kTcGlass, 10, kTcStates, 0, {0, 15, 30, 45, 60}, -1, "Temp"}, "Thermochromic");
    AddWindowGlazing(kPlain, {kFlatClear3, kFlatClear3}, -1, 16.0f);
    AddWindowGlazing(kEc, {kEcGlass, kFlatClear3}, -1, 16.0f);
    AddWindowGlazing(kTc, {kTcGlass, kFlatClear3}, -1, 16.0f);
    AddWindowGlazing(kEcSingle, {kEcGlass});
    AddWindowGlazing(kTcSingle, {kTcGlass});
    lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID IN (" + std::to_string(kEc) + ", " + std::to_string(kTc) + ", " +
            std::to_string(kEcSingle) + ", " + std::to_string(kTcSingle) + ")");
    const auto frame = [](int s) { return kFrame + s % 4; };
    rows.AddWindowWithLites(kPlainAlone, kOneLite, 920, 1420, {{kPlain}}, 0, frame);
    rows.AddWindowWithLites(kEcAlone, kOneLite, 920, 1420, {{kEc}}, 0, frame);
    rows.AddWindowWithLites(kEcHot, kOneLite, 920, 1420, {{kEc}}, 0, frame);
    rows.AddWindowWithLites(kEcBeside, kTwoLites, 1800, 1420, {{kEc}, {kPlain}}, 0, frame);
    rows.AddWindowWithLites(kEcBoth, kTwoLites, 1800, 1420, {{kEc}, {kEc}}, 0, frame);
    rows.AddWindowWithLites(kTcAlone, kOneLite, 920, 1420, {{kTc}}, 0, frame);
    rows.AddWindowWithLites(kTcHot, kOneLite, 920, 1420, {{kTc}}, 0, frame);
    rows.AddWindowWithLites(kTcBeside, kTwoLites, 1800, 1420, {{kPlain}, {kTc}}, 0, frame);
    rows.AddWindowWithLites(kEcSingleAlone, kOneLite, 920, 1420, {{kEcSingle}}, 0, frame);
    rows.AddWindowWithLites(kTcSingleAlone, kOneLite, 920, 1420, {{kTcSingle}}, 0, frame);
    AddHotSummerConditions();
    lib.Run("UPDATE Window SET EnvConditions = 6 WHERE ID IN (" + std::to_string(kEcHot) + ", " +
            std::to_string(kTcHot) + ")");
    lib.db.CommitTrans();
    for (const char* which : {"-calcGlz", "-calcWin"}) {
      const auto run = Run(file, {"-idStart", "100", "-idStop", "400", which});
      EXPECT_EQ(run.exitCode, 0) << which << ": " << run.errors;
    }
  }

  testing_support::ProgramRun Run(const std::string& db, std::vector<std::string> args) {
    args.insert(args.begin(), {"-db", db});
    args.push_back("-exit");
    return testing_support::RunF7(args, (out.path / "stderr.txt").string());
  }

  // A copy of the calculated library, named name.
  std::string Copy(const std::string& name) {
    const std::string copy = (out.path / name).string();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  static void Execute(const std::string& db, const std::vector<std::string>& statements) {
    fenrik::dao::DaoDatabase d;
    d.Open(db);
    for (const std::string& sql : statements) d.Execute(sql, fenrik::dao::dbFailOnError);
    d.Close();
  }
  // Every stored row of the windows, with its U, SHGC and VT.
  static Rows Stored(const std::string& db) {
    fenrik::dao::DaoDatabase d;
    d.Open(db, false, true);
    Rows stored;
    fenrik::dao::DaoRecordset rs(&d);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT ID, ChromicsIndex, printf('%.6g %.6g %.6g', UvalWinter, SHGC, Tvis) FROM Window WHERE ID > 0");
    for (; !rs.IsEOF(); rs.MoveNext())
      stored[{rs.GetFieldValue(0).AsLong(), rs.GetFieldValue(1).AsLong()}] = rs.GetFieldValue(2).AsString();
    rs.Close();
    d.Close();
    return stored;
  }
  // The rows of the windows the lists and the editors call current; a row one calls current and
  // the other not is named in faults.
  static inline std::map<std::pair<int, int>, std::string> reasons;  // why a row is not current
  static std::set<std::pair<int, int>> Current(const std::string& db, std::string& faults) {
    reasons.clear();
    fenrik::dao::DaoDatabase d;
    d.Open(db, false, true);
    std::set<std::pair<int, int>> stale;
    for (const resultcurrency::StaleRow& r : resultcurrency::StaleRows(d, resultcurrency::ResultTable::Window))
      stale.insert({r.id, r.state});
    std::set<std::pair<int, int>> current;
    for (const auto& [key, digits] : Stored(db)) {
      const std::string why = resultcurrency::WhyNotCurrent(d, resultcurrency::ResultTable::Window, key.first, key.second);
      const bool editor = why.empty();
      if (!editor) reasons[key] = why;
      if (editor == !!stale.count(key))
        faults += "window " + std::to_string(key.first) + " state " + std::to_string(key.second) +
                  ": the list and the editor disagree\n";
      if (editor) current.insert(key);
    }
    d.Close();
    return current;
  }
  // What a fresh calculation of db stores (db itself is left as it is).
  Rows Fresh(const std::string& db) {
    const std::string fresh = db + ".fresh";
    fs::copy_file(db, fresh, fs::copy_options::overwrite_existing);
    EXPECT_LE(Run(fresh, {"-idStart", "100", "-idStop", "400", "-calcGlz", "-idStart", "100", "-idStop", "400",
                          "-calcWin"})
                  .exitCode,
              1);
    return Stored(fresh);
  }
  // Each row shown as current in db that a fresh calculation does not give.
  std::string CurrentButNotFresh(const std::string& db) {
    std::string faults;
    const std::set<std::pair<int, int>> current = Current(db, faults);
    const Rows shown = Stored(db), fresh = Fresh(db);
    for (const auto& key : current)
      if (shown.at(key) != fresh.at(key))
        faults += "window " + std::to_string(key.first) + " state " + std::to_string(key.second) + " is current at " +
                  shown.at(key) + ", a fresh calculation gives " + fresh.at(key) + "\n";
    return faults;
  }
};

// An edit as a user's Save makes it, and the windows whose results it changes.
struct Edit {
  const char* what;
  std::vector<std::string> sql;
  int system;  // the system calculated again afterwards
};

std::string GapEdit(int system) {
  return "UPDATE GapList SET Thickness = 6 WHERE [Index] = 1 AND ParentID = " + std::to_string(system);
}
// The editor's Save of a system's own record: its row stamped, every state marked out of date.
std::vector<std::string> Saved(int system, const std::string& change) {
  const std::string id = std::to_string(system);
  return {change, "UPDATE GlzSys SET Timestamp = Timestamp + 1 WHERE ChromicsIndex = 0 AND ID = " + id,
          "UPDATE GlzSys SET Status = Status | 16 WHERE ID = " + id};
}

const std::vector<Edit>& Edits() {
  static const std::vector<Edit> edits = {
      {"a gap of the electrochromic system", Saved(kEc, GapEdit(kEc)), kEc},
      {"a gap of the plain system beside it", Saved(kPlain, GapEdit(kPlain)), kPlain},
      {"a gap of the thermochromic system", Saved(kTc, GapEdit(kTc)), kTc},
      // The product's rows, edited in another system's editor: nothing of this system is marked.
      {"the switching value of the electrochromic product",
       {"UPDATE Chromogenics SET PropertyValue = 3.5 WHERE [Index] = -1 AND ParentID = " + std::to_string(100 + kEcGlass)},
       kEc},
      {"a state value of the thermochromic product",
       {"UPDATE Chromogenics SET PropertyValue = 20 WHERE [Index] = 1 AND ParentID = " + std::to_string(100 + kTcGlass)},
       kTc},
      {"the glass of an electrochromic state",
       {"UPDATE Glass SET Tsol = Tsol * 0.8, emis2 = 0.2, Timestamp = Timestamp + 1 WHERE ID = " +
        std::to_string(kEcStates + 3)},
       kEc},
      {"the glass of a thermochromic state",
       {"UPDATE Glass SET Tsol = Tsol * 0.8, emis2 = 0.2, Timestamp = Timestamp + 1 WHERE ID = " +
        std::to_string(kTcStates + 1)},
       kTc},
      // A record of a plain system: its windows, the plain one among them, follow the system's
      // recalculation too.
      {"the clear glass of the plain system",
       {"UPDATE Glass SET Tsol = Tsol * 0.8, emis2 = 0.2, Timestamp = Timestamp + 1 WHERE ID = " +
        std::to_string(kFlatClear3)},
       kPlain},
      // The air of every system's environments, gas 1, though no gap of the single layers holds it.
      {"the air outdoors and indoors",
       {"UPDATE Gap SET ConductivityA = ConductivityA * 1.5, Timestamp = Timestamp + 1 WHERE ID = 1"},
       kTcSingle},
      {"the window's own conditions",
       {"UPDATE Conditions SET T = T + 10 WHERE [Index] = 4 AND ParentID = 6",
        "UPDATE EnvCond SET Timestamp = Timestamp + 1 WHERE ID = 6"},
       kTc},
  };
  return edits;
}

}  // namespace

// After each edit, and after the edited system alone is calculated again, what the lists and the
// editors show as current is what a fresh calculation stores; the edit does change some window.
TEST_F(ChromogenicWindowCurrency, WhatIsShownAsCurrentAfterAnEditIsWhatAFreshCalculationGives) {
  const Rows before = Stored(file);
  int n = 0;
  for (const Edit& e : Edits()) {
    SCOPED_TRACE(e.what);
    const std::string db = Copy("edit" + std::to_string(++n) + ".db");
    Execute(db, e.sql);
    const Rows fresh = Fresh(db);
    bool changes = false;
    for (const auto& [key, digits] : before) changes = changes || fresh.at(key) != digits;
    EXPECT_TRUE(changes) << "the edit changes no window's results";
    EXPECT_EQ(CurrentButNotFresh(db), "");
    const auto run = Run(db, {"-idStart", std::to_string(e.system), "-idStop", std::to_string(e.system), "-calcGlz"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(CurrentButNotFresh(db), "") << "after the system alone is calculated again";
  }
}

// A window on an edited system is made current by its own calculation, on one thread and on
// four: the stale systems of its lites are calculated first, every state of a chromogenic one,
// and its reports are made from the fresh rows.
TEST_F(ChromogenicWindowCurrency, AWindowsCalculationMakesItCurrentWhateverOfItsSystemsWasEdited) {
  int n = 0;
  for (const Edit& e : Edits()) {
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(std::string(e.what) + ", " + std::to_string(threads) + " threads");
      const std::string db = Copy("calc" + std::to_string(++n) + ".db");
      Execute(db, e.sql);
      testing_support::WriteCalcThreads(lib.dir.path, 1);
      const Rows fresh = Fresh(db);
      testing_support::WriteCalcThreads(lib.dir.path, threads);
      const auto run = Run(db, {"-idStart", "100", "-idStop", "400", "-calcWin"});
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      std::string faults;
      const std::set<std::pair<int, int>> current = Current(db, faults);
      EXPECT_EQ(faults, "");
      const Rows shown = Stored(db);
      for (const auto& [key, digits] : shown) {
        EXPECT_TRUE(current.count(key)) << "window " << key.first << " state " << key.second
                                        << " is not current: " << reasons[key];
        EXPECT_EQ(digits, fresh.at(key)) << "window " << key.first << " state " << key.second;
      }
      const std::string report = (out.path / ("r" + std::to_string(n) + ".txt")).string();
      const auto detailed = Run(db, {"-ChromogenicStateIndex", "-1", "-windowReport", "Detailed", "-WindowIDStart",
                                     std::to_string(kEcAlone), "-WindowIDStop", std::to_string(kEcAlone), "-Output",
                                     report});
      EXPECT_EQ(detailed.exitCode, 0) << detailed.errors;
    }
  }
}

// Results an earlier version calculated kept only the product glass's own Timestamp: they cannot
// show whether the product's state rows changed since, so no state of a system on the product is
// current until it is calculated again; a plain system's copies still hold.
TEST_F(ChromogenicWindowCurrency, AnEarlierVersionsCopyOfAProductGlassLeavesNoStateCurrent) {
  const std::string db = Copy("earlier.db");
  Execute(db, {"UPDATE GlassList SET GlassTimestamp = (SELECT Timestamp FROM Glass WHERE Glass.ID = GlassList.ID) "
               "WHERE ShadeFlag = 0"});
  const auto stale = [&](int system) {
    fenrik::dao::DaoDatabase d;
    d.Open(db, false, true);
    std::set<int> states, all;
    for (const resultcurrency::StaleRow& r : resultcurrency::StaleRows(d, resultcurrency::ResultTable::GlazingSystem, {system}))
      states.insert(r.state);
    fenrik::dao::DaoRecordset rs(&d);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT ChromicsIndex FROM GlzSys WHERE ID = " + std::to_string(system));
    for (; !rs.IsEOF(); rs.MoveNext()) all.insert(rs.GetFieldValue(0).AsLong());
    rs.Close();
    d.Close();
    return std::make_pair(states, all);
  };
  for (const int system : {kEc, kTc, kEcSingle, kTcSingle}) {
    const auto [states, all] = stale(system);
    EXPECT_GT(all.size(), 1u) << system;
    EXPECT_EQ(states, all) << "system " << system;
  }
  EXPECT_TRUE(stale(kPlain).first.empty());
  const auto run = Run(db, {"-idStart", "100", "-idStop", "400", "-calcGlz"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (const int system : {kEc, kTc, kEcSingle, kTcSingle}) EXPECT_TRUE(stale(system).first.empty()) << system;
}
