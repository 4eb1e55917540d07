// Windows calculated one after another in one run, and recalculated after their records
// change: a run over many windows must store what a run of each window alone stores (nothing
// of one window's records may carry over to the next, whatever the program keeps of earlier
// reads), and a window recalculated after an edit of its glazing must get the new numbers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ProgramRun.h"
#include "../support/ShadingLibraryRows.h"
#include "WindowTestLibrary.h"
#include "app/SubsystemServices.h"
#include "base/MessageRoutines.h"
#include "database/ResultCurrency.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/GlassRS.h"
#include "shading/ShadingLayerRS.h"
#include "window/F5Set.h"
#include "window/WindowBulkCalc.h"

using namespace glzsystest;

namespace {

constexpr int kPlain = 51, kTripleClear = 52, kBlinded = 53, kChromicSystem = 54, kMissing = 99;
constexpr int kSlat = 60, kBlind = 70;
constexpr int kFrame = 901, kDivider = 951;
constexpr int kOneLite = 102, kSideBySide = 100, kStacked = 101;

struct Lite {
  int glzsys;
  int nH = 0, nV = 0;
};

struct WindowCase {
  const char* name;
  int id, wintype;
  float width, height;
  std::vector<Lite> lites;
  bool refused;  // refers to a record the library does not have
};

// One lite, side by side, stacked, dividers, a shaded lite, mixed lites, an electrochromic
// lite, a window whose glazing system is missing, and a plain window after it.
const std::vector<WindowCase>& Windows() {
  static const std::vector<WindowCase> cases = {
      {"one lite", 1, kOneLite, 920, 1420, {{kPlain}}, false},
      {"side by side with dividers in lite 2", 2, kSideBySide, 1780, 1420, {{kPlain}, {kPlain, 2, 1}}, false},
      {"stacked", 3, kStacked, 920, 2780, {{kPlain}, {kTripleClear}}, false},
      {"one lite shaded", 4, kOneLite, 920, 1420, {{kBlinded}}, false},
      {"mixed lites", 5, kSideBySide, 1780, 1420, {{kBlinded}, {kPlain}}, false},
      {"electrochromic lite", 6, kOneLite, 920, 1420, {{kChromicSystem}}, false},
      {"missing glazing system", 7, kSideBySide, 1780, 1420, {{kPlain}, {kMissing}}, true},
      {"one lite after the missing one", 8, kOneLite, 1000, 1500, {{kTripleClear}}, false},
  };
  return cases;
}

class WindowRecalculationTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};

  WindowRecalculationTest() {
    static const bool registered = [] {
      RegisterSubsystemServices();
      return true;
    }();
    (void)registered;
    lib.db.BeginTrans();
    testing_support::AddShadeMaterial(lib, kSlat, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
    testing_support::AddShadingLayer(lib, kBlind, "Blind 25 mm", SHADETYPE_VENETIAN_HORIZONTAL, kSlat);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    AddGlazing(kPlain, {kFlatClear3, kFlatClear3}, false);
    AddGlazing(kTripleClear, {kFlatClear3, kFlatClear3, kFlatClear3}, false);
    AddGlazing(kBlinded, {kFlatClear3, kFlatClear3}, true);
    // An electrochromic double glazing with states 0 to 3, darker from state to state.
    for (int state = 0; state <= 3; ++state) {
      lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
              "Timestamp, Height, Width, ModelOptions, Comment) VALUES (54, " + std::to_string(state) +
              ", 'Electrochromic', 2, 5, " + std::to_string(kEnvTimestamp) + ", 90, 0, 2000, 1300, 800, 2, '')");
      AddLayer(kChromicSystem, 0, kChromic + state, false, false, state);
      AddLayer(kChromicSystem, 1, kFlatClear3, false, false, state);
      const std::string glazing = std::to_string(120 + state), t = std::to_string(0.5 - 0.1 * state);
      lib.Run("DELETE FROM SpectralData WHERE GlazingID = " + glazing);
      int index = 1;
      for (double wavelength : {0.25, 0.3, 0.38, 0.5, 0.78, 1.0, 2.5})
        lib.Run("INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, Tb) "
                "VALUES (" + glazing + ", " + std::to_string(index++) + ", 1, " + std::to_string(wavelength) +
                ", 0, " + t + ", 0.1, 0.1, " + t + ")");
    }
    AddGap(kChromicSystem, 0, kAir, 12.7f);
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 60.0f, 0, 0.0f});
    rows.AddComponent("divider", {kDivider, 2.4f, 3.1f, 20.0f, 0, 0.0f});
    for (const WindowCase& c : Windows()) AddWindow(c);
    lib.db.CommitTrans();
  }

  // Glass layers with 12.7 mm of air between them, and an indoor venetian blind when shaded.
  void AddGlazing(int id, const std::vector<int>& glasses, bool shaded) { AddWindowGlazing(id, glasses, shaded ? kBlind : -1); }

  void AddWindow(const WindowCase& c) {
    rows.AddWindow(c.id, c.wintype, c.width, c.height, static_cast<int>(c.lites.size()), c.name);
    for (std::size_t l = 0; l < c.lites.size(); ++l) {
      const Lite& lite = c.lites[l];
      rows.AddLite(c.id, static_cast<int>(l), lite.glzsys);
      rows.AddDividers(c.id, static_cast<int>(l), lite.nH, lite.nV, 20.0f, lite.nH + lite.nV > 0 ? kDivider : 0);
    }
    for (int s = 0; s < (c.lites.size() > 1 ? 7 : 4); ++s) rows.AddFrame(c.id, s, kFrame + s % 4);
    // Results that are not this window's: a calculation replaces them or leaves them alone.
    lib.Run("UPDATE Window SET EnvConditions = 5, UvalWinter = 9.5, SHGC = 0.99, Tvis = 0.99 WHERE ID = " +
            std::to_string(c.id));
  }

  // Every row of the tables a window calculation writes, in one text; the window's Timestamp
  // (the clock time of its calculation) left out.
  static std::string Results(const std::string& file) {
    CF5Database db;
    db.fenrik::dao::DaoDatabase::Open(file);
    std::string text;
    for (const char* table : {"Window", "GlzSysList", "FrameList", "DividerList"}) {
      fenrik::dao::DaoRecordset rs(&db);
      rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT * FROM [") + table + "]");
      for (; !rs.IsEOF(); rs.MoveNext()) {
        text += table;
        for (int f = 0; f < rs.GetFieldCount(); ++f) {
          const bool clock = std::string(table) == "Window" && rs.GetFieldInfo(f).name == "Timestamp";
          text += '|';
          text += clock ? std::string("-") : rs.GetFieldValue(f).AsString();
        }
        text += "\n";
      }
    }
    db.Close();
    return text;
  }

  std::string File() const { return (lib.dir.path / "lib.db").string(); }

  double Value(const std::string& sql) { return std::stod(lib.Text(sql)); }
  double WindowU(int id) {
    return Value("SELECT UvalWinter FROM Window WHERE ID = " + std::to_string(id) + " AND ChromicsIndex = 0");
  }
  double LiteU(int id, int lite) {
    return Value("SELECT Uvalue FROM GlzSysList WHERE ParentID = " + std::to_string(id) + " AND [Index] = " +
                 std::to_string(lite + 1) + " AND ChromicsIndex = 0");
  }
  int Calc(int id) {
    CF5Set w;
    w.Open();
    EXPECT_TRUE(w.FindIndex(id, 0, false));
    return w.Calc(false, nullptr);
  }
};

}  // namespace

// The windows of the table in one batch run store exactly what one run per window stores; the
// window whose glazing system is missing is refused with its message in both, and keeps its rows.
TEST_F(WindowRecalculationTest, OneRunOverManyWindowsStoresWhatOneRunPerWindowStores) {
  lib.db.Close();
  const std::string alone = (lib.dir.path / "alone.db").string(), together = (lib.dir.path / "together.db").string();
  std::filesystem::copy_file(File(), alone);
  std::filesystem::copy_file(File(), together);
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  const std::string refusal = "The window (ID=7) refers to deleted records. Can't calculate results.";
  const std::vector<std::string> state = {"-ChromogenicStateIndex", "3"};

  for (const WindowCase& c : Windows()) {
    SCOPED_TRACE(c.name);
    const std::string id = std::to_string(c.id);
    std::vector<std::string> args = {"-db", alone, "-idStart", id, "-idStop", id};
    args.insert(args.end(), state.begin(), state.end());
    args.insert(args.end(), {"-calcWin", "-exit"});
    const testing_support::ProgramRun run = testing_support::SpawnProgram(F7_PROGRAM, args, errors);
    if (c.refused) {
      EXPECT_EQ(run.exitCode, 2) << run.errors;
      EXPECT_NE(run.errors.find(refusal), std::string::npos) << run.errors;
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.errors;
    }
  }
  std::vector<std::string> args = {"-db", together, "-idStart", "1", "-idStop", std::to_string(Windows().size())};
  args.insert(args.end(), state.begin(), state.end());
  args.insert(args.end(), {"-calcWin", "-exit"});
  const testing_support::ProgramRun run = testing_support::SpawnProgram(F7_PROGRAM, args, errors);
  EXPECT_EQ(run.exitCode, 2) << run.errors;
  EXPECT_NE(run.errors.find(refusal), std::string::npos) << run.errors;

  const std::string expected = Results(alone), got = Results(together);
  EXPECT_EQ(got, expected);
  // Every window but the refused one was calculated; the refused one kept its numbers.
  for (const WindowCase& c : Windows()) {
    SCOPED_TRACE(c.name);
    const std::string row = "Window|" + std::to_string(c.id) + "|0|";
    const auto at = got.find(row);
    ASSERT_NE(at, std::string::npos);
    const std::string line = got.substr(at, got.find('\n', at) - at);
    EXPECT_EQ(line.find("|9.5|") != std::string::npos, c.refused) << line;
  }
}

// Recalculated after an edit of its glazing, inside one transaction of the program (so that
// whatever it read before could still be at hand), a window gets new numbers, and they are the
// numbers of a fresh run of the program on the edited library.
TEST_F(WindowRecalculationTest, ARecalculationAfterAnEditGetsTheNewNumbers) {
  struct Edit {
    const char* name;
    int window;
    std::function<void()> apply;
  };
  const Edit edits[] = {
      {"a glass's emissivity through its record", 1,
       [] {
         CGlassRS glass;
         glass.Open();
         ASSERT_TRUE(glass.FindID(kFlatClear3));
         glass.Edit();
         glass.m_emis2 = 0.1f;
         glass.Update();
       }},
      {"a gap's width by SQL", 3,
       [this] {
         lib.Run("UPDATE GapList SET Thickness = 6 WHERE ParentID = " + std::to_string(kTripleClear));
       }},
      {"the lite's glazing system swapped", 2,
       [this] {
         lib.Run("UPDATE GlzSysList SET GlzSysID = " + std::to_string(kTripleClear) +
                   " WHERE ParentID = 2 AND [Index] = 2");
       }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    lib.db.BeginTrans();
    ASSERT_EQ(Calc(e.window), 0);
    const double before = WindowU(e.window);
    const double liteBefore = LiteU(e.window, static_cast<int>(lib.Count("SELECT NVisionAreas FROM Window WHERE ID = " +
                                                                           std::to_string(e.window))) - 1);
    e.apply();
    ASSERT_EQ(Calc(e.window), 0);
    const double after = WindowU(e.window);
    const int lastLite = static_cast<int>(lib.Count("SELECT NVisionAreas FROM Window WHERE ID = " +
                                                    std::to_string(e.window))) - 1;
    const double liteAfter = LiteU(e.window, lastLite);
    EXPECT_NE(after, before);
    EXPECT_NE(liteAfter, liteBefore);
    lib.db.CommitTrans();

    // A fresh program on the edited library stores the same numbers.
    lib.db.Close();
    const std::string id = std::to_string(e.window);
    const testing_support::ProgramRun run = testing_support::SpawnProgram(
        F7_PROGRAM, {"-db", File(), "-idStart", id, "-idStop", id, "-calcWin", "-exit"},
        (lib.dir.path / "stderr.txt").string());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    lib.db.fenrik::dao::DaoDatabase::Open(File());
    EXPECT_EQ(WindowU(e.window), after);
    EXPECT_EQ(LiteU(e.window, lastLite), liteAfter);
  }
}

// A run over several windows that share records, one of them changed before a window's turn (as
// a write of an earlier window's turn would change it): the windows from that one on store what
// each calculated alone on the changed library stores, on one thread and on eight; and the next
// run in the same program, after the change, stores the same again. Through a record's rows
// (a write the program's own layer makes, to one table) and by SQL.
TEST_F(WindowRecalculationTest, AWindowAfterAChangeOfASharedRecordInTheRunGetsTheNewNumbers) {
  struct Change {
    const char* name;
    std::function<void(int round)> apply;
    bool dividerOnly = false;  // of the windows after the change only 30 has dividers
  };
  // Every row of sql changed through a recordset: column set to value.
  const auto editRows = [this](const std::string& sql, const std::vector<std::pair<const char*, double>>& values) {
    fenrik::dao::DaoRecordset rs(&lib.db);
    rs.Open(fenrik::dao::dbOpenDynaset, sql);
    int edited = 0;
    for (; !rs.IsEOF(); rs.MoveNext(), ++edited) {
      rs.Edit();
      for (const auto& [column, value] : values) rs.SetFieldValue(column, fenrik::dao::DaoVariant(value));
      rs.Update();
    }
    rs.Close();
    EXPECT_GT(edited, 0) << sql;
  };
  const Change changes[] = {
      {"the outside temperature of the U-factor case, through its row",
       [&](int round) { editRows("SELECT * FROM Conditions WHERE ParentID = 5 AND [Index] = 2", {{"T", -20.0 + 7 * round}}); }},
      {"the spectral transmittance of the glass, through its rows",
       [&](int round) {
         const double t = 0.80 - 0.05 * round;
         editRows("SELECT * FROM SpectralData WHERE GlazingID = " + std::to_string(100 + kFlatClear3), {{"T", t}, {"Tb", t}});
       }},
      {"the inside temperature of the U-factor case, by SQL",
       [&](int round) { lib.Run("UPDATE Conditions SET T = " + std::to_string(19 + 2 * round) + " WHERE ParentID = 5 AND [Index] = 1"); }},
      {"a frame's projected width, through its row",
       [&](int round) { editRows("SELECT * FROM frame WHERE ID = " + std::to_string(kFrame + 1), {{"Pfd", 50.0 + 3 * round}}); }},
      {"the divider's projected width, through its row",
       [&](int round) { editRows("SELECT * FROM divider WHERE ID = " + std::to_string(kDivider), {{"Pfd", 15.0 + 2 * round}}); },
       true},
      {"a frame's U-factor, through its row",
       [&](int round) { editRows("SELECT * FROM frame WHERE ID = " + std::to_string(kFrame), {{"Uval", 2.2 + 0.1 * round}}); }},
      {"a frame's U-factor, by SQL",
       [&](int round) { lib.Run("UPDATE frame SET Uval = " + std::to_string(2.0 + 0.1 * round) + " WHERE ID = " + std::to_string(kFrame)); }},
  };
  // Window 2 before the change, 3, 8 and 30 after it; they use the frames, the conditions and
  // the glass, and 2 and 30 the divider.
  lib.db.BeginTrans();
  rows.AddWindowWithLites(30, kSideBySide, 1600, 1300, {{kTripleClear, 1, 2}, {kPlain}}, kDivider,
                          [](int s) { return kFrame + s % 4; });
  lib.db.CommitTrans();
  const std::vector<std::int32_t> ids = {2, 3, 8, 30};
  const std::vector<int> after = {3, 8, 30};
  const auto stored = [this](int id) {
    std::string text;
    for (const char* column : {"UvalWinter", "SHGC", "Tvis", "CI"})
      text += lib.Text(std::string("SELECT ") + column + " FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)) + "|";
    for (int lite = 1; lite <= 2; ++lite)
      for (const char* column : {"Uvalue", "SHGC", "Tvis"})
        text += lib.Text(std::string("SELECT ") + column + " FROM GlzSysList WHERE ChromicsIndex = 0 AND ParentID = " +
                         std::to_string(id) + " AND [Index] = " + std::to_string(lite)) + "|";
    return text;
  };
  const auto run = [&](int threads, const std::function<void()>& beforeSecond) {
    WindowBulkOptions options;
    options.threads = threads;
    // One transaction over the run, as the batch's group commits hold one over many windows.
    lib.db.BeginTrans();
    const int calculated = CalcWindowBulk(
        lib.db, ids, options, nullptr,
        [&](std::int32_t id) {
          if (id == 3 && beforeSecond) beforeSecond();
          return true;
        },
        [&](std::int32_t id, int result, int) {
          // On eight threads the windows before it may be read before the change and written
          // after it: a frame's change then makes their check of the stored rows refuse them.
          if (std::find(after.begin(), after.end(), id) != after.end() || threads == 1) {
            EXPECT_EQ(result, 0) << "window " << id;
          }
        });
    lib.db.CommitTrans();
    EXPECT_EQ(calculated, static_cast<int>(ids.size()));
  };
  int round = 0;
  for (const Change& c : changes) {
    for (int threads : {1, 8}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      ++round;
      run(threads, nullptr);
      std::vector<std::string> before;
      for (int id : after) before.push_back(stored(id));
      run(threads, [&] { c.apply(round); });
      std::vector<std::string> got;
      for (int id : after) got.push_back(stored(id));
      for (std::size_t k = 0; k < after.size(); ++k)
        if (!c.dividerOnly || after[k] == 30) { EXPECT_NE(got[k], before[k]) << "window " << after[k]; }
      // Alone, each in a transaction of the program's own.
      for (std::size_t k = 0; k < after.size(); ++k) {
        lib.db.BeginTrans();
        ASSERT_EQ(Calc(after[k]), 0);
        lib.db.CommitTrans();
        EXPECT_EQ(stored(after[k]), got[k]) << "window " << after[k];
      }
      // The next run of the program, on the changed library.
      run(threads, nullptr);
      for (std::size_t k = 0; k < after.size(); ++k) EXPECT_EQ(stored(after[k]), got[k]) << "window " << after[k];
    }
  }
}

// Windows that share their frame and divider records, each with section and divider widths of
// its own (and the divider counts of its own), store in one run what each stores alone, on one
// thread and on eight.
TEST_F(WindowRecalculationTest, WindowsSharingFramesAndDividersWithWidthsOfTheirOwnStoreWhatEachStoresAlone) {
  struct Shared {
    int id;
    float width, height;
    int nH, nV;
    float dividerWidth;
    float sectionWidth;  // of section 1; the others step up from it
  };
  const Shared windows[] = {
      {20, 1780, 1420, 2, 1, 20.0f, 40.0f},
      {21, 1600, 1300, 1, 3, 35.0f, 70.0f},
      {22, 2000, 1500, 0, 2, 12.0f, 55.0f},
  };
  lib.db.BeginTrans();
  for (const Shared& w : windows) {
    rows.AddWindow(w.id, kSideBySide, w.width, w.height, 2, "Shared " + std::to_string(w.id));
    rows.AddLite(w.id, 0, kPlain);
    rows.AddLite(w.id, 1, kTripleClear);
    rows.AddDividers(w.id, 0, w.nH, w.nV, w.dividerWidth, kDivider);
    rows.AddDividers(w.id, 1, w.nV, w.nH, w.dividerWidth * 1.5f, kDivider);
    for (int s = 0; s < 7; ++s) rows.AddFrame(w.id, s, kFrame + s % 4);
    lib.Run("UPDATE FrameList SET Width = " + std::to_string(w.sectionWidth) + " + 4 * [Index] WHERE ParentID = " +
            std::to_string(w.id));
    lib.Run("UPDATE Window SET EnvConditions = 5 WHERE ID = " + std::to_string(w.id));
  }
  lib.db.CommitTrans();
  const auto stored = [this](int id) {
    std::string text;
    for (const char* column : {"UvalWinter", "SHGC", "Tvis", "CI"})
      text += lib.Text(std::string("SELECT ") + column + " FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)) + "|";
    for (const char* table : {"FrameList", "DividerList"})
      for (const char* column : {"Area", "EdgeArea", "Uvalue", "EdgeUvalue"})
        text += lib.Text(std::string("SELECT SUM(") + column + ") FROM " + table + " WHERE ParentID = " + std::to_string(id)) + "|";
    return text;
  };
  std::vector<std::string> alone;
  for (const Shared& w : windows) {
    lib.db.BeginTrans();
    ASSERT_EQ(Calc(w.id), 0);
    lib.db.CommitTrans();
    alone.push_back(stored(w.id));
  }
  // The widths and counts are the windows' own: their numbers differ.
  EXPECT_NE(alone[0], alone[1]);
  EXPECT_NE(alone[1], alone[2]);
  for (int threads : {1, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    lib.Run("UPDATE Window SET UvalWinter = 9.5, SHGC = 0.99 WHERE ID >= 20");
    WindowBulkOptions options;
    options.threads = threads;
    lib.db.BeginTrans();
    EXPECT_EQ(CalcWindowBulk(lib.db, {20, 21, 22}, options, nullptr, nullptr,
                             [](std::int32_t id, int result, int) { EXPECT_EQ(result, 0) << "window " << id; }),
              3);
    lib.db.CommitTrans();
    for (std::size_t k = 0; k < std::size(windows); ++k) EXPECT_EQ(stored(windows[k].id), alone[k]) << windows[k].id;
  }
}

// Inside a transaction a window's write-back takes the rows it has just written as it wrote
// them (for its result check and the areas of its condensation index); outside one it reads
// them back. Both store the same, byte for byte: windows of the table, and tilted ones, frames
// of other widths on each side, a frame and a divider naming edge correlations the library does
// not hold, dividers on both lites of one glazing system.
TEST_F(WindowRecalculationTest, AWriteBackTakingItsRowsAsWrittenStoresWhatOneReadingThemBackStores) {
  constexpr int kNarrow = 911, kWide = 912, kUnknownEdgeFrame = 913, kUnknownEdgeDivider = 952;
  lib.db.BeginTrans();
  rows.AddComponent("frame", {kNarrow, 1.7f, 2.6f, 38.0f, 0, 0.0f});
  rows.AddComponent("frame", {kWide, 3.1f, 3.4f, 95.0f, 0, 0.0f});
  rows.AddComponent("frame", {kUnknownEdgeFrame, 2.3f, 2.7f, 64.0f, 77, 0.0f});
  rows.AddComponent("divider", {kUnknownEdgeDivider, 2.2f, 2.9f, 25.0f, 78, 0.0f});
  struct Extra {
    int id, wintype;
    float width, height, tilt;
    std::vector<Lite> lites;
    std::vector<int> frames;  // per section; kFrame + s % 4 where none
    int divider = kDivider;
  };
  const std::vector<Extra> extras = {
      {30, kSideBySide, 1780, 1420, 30.0f, {{kPlain, 1, 2}, {kPlain, 2, 1}}, {kNarrow, kWide, kNarrow, kWide, 0, kWide, kNarrow}},
      {31, kOneLite, 920, 1420, 0.0f, {{kTripleClear}}, {kWide, kNarrow, kNarrow, kWide}},
      {32, kStacked, 920, 2780, 150.0f, {{kPlain, 1, 1}, {kTripleClear}}, {kUnknownEdgeFrame, kWide}},
      {33, kOneLite, 1000, 1500, 90.0f, {{kPlain, 2, 2}}, {kUnknownEdgeFrame, kNarrow}, kUnknownEdgeDivider},
      {34, kSideBySide, 1600, 1300, 90.0f, {{kTripleClear, 0, 1}, {kTripleClear, 1, 0}}, {kWide, kWide, kNarrow}},
  };
  for (const Extra& w : extras) {
    rows.AddWindow(w.id, w.wintype, w.width, w.height, static_cast<int>(w.lites.size()), "Extra " + std::to_string(w.id));
    for (std::size_t l = 0; l < w.lites.size(); ++l) {
      const Lite& lite = w.lites[l];
      rows.AddLite(w.id, static_cast<int>(l), lite.glzsys);
      rows.AddDividers(w.id, static_cast<int>(l), lite.nH, lite.nV, 18.0f + 6.0f * static_cast<float>(l),
                       lite.nH + lite.nV > 0 ? w.divider : 0);
    }
    for (int s = 0; s < (w.lites.size() > 1 ? 7 : 4); ++s) {
      const int frame = s < static_cast<int>(w.frames.size()) && w.frames[static_cast<std::size_t>(s)] != 0
                            ? w.frames[static_cast<std::size_t>(s)]
                            : kFrame + s % 4;
      rows.AddFrame(w.id, s, frame);
    }
    lib.Run("UPDATE Window SET EnvConditions = 5, UvalWinter = 9.5, SHGC = 0.99, Tvis = 0.99, Tilt = " +
            std::to_string(w.tilt) + " WHERE ID = " + std::to_string(w.id));
  }
  lib.db.CommitTrans();
  std::vector<int> ids;
  for (const WindowCase& c : Windows()) ids.push_back(c.id);
  for (const Extra& w : extras) ids.push_back(w.id);

  lib.db.Close();
  const std::string outside = (lib.dir.path / "outside.db").string(), inside = (lib.dir.path / "inside.db").string();
  std::filesystem::copy_file(File(), outside);
  std::filesystem::copy_file(File(), inside);
  for (const std::string& file : {outside, inside}) {
    SCOPED_TRACE(file);
    CF5Database db;
    db.fenrik::dao::DaoDatabase::Open(file);
    {
      const MainDatabaseOnThread main(&db);
      const bool transaction = file == inside;
      if (transaction) db.BeginTrans();
      for (int id : ids) {
        CF5Set w(&db);
        w.Open();
        ASSERT_TRUE(w.FindIndex(id, 0, false)) << id;
        const bool refused = id == 7;
        EXPECT_EQ(w.Calc(false, nullptr) != 0, refused) << id;
      }
      if (transaction) db.CommitTrans();
    }
    db.Close();
  }
  const std::string read = Results(outside), taken = Results(inside);
  EXPECT_EQ(taken, read);
  // The windows were calculated: their rows hold results, not the numbers put there.
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(inside);
  for (const Extra& w : extras) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT UvalWinter, SHGC FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(w.id));
    ASSERT_FALSE(rs.IsEOF()) << w.id;
    EXPECT_GT(rs.GetFieldValue(0).AsDouble(), 0.5) << w.id;
    EXPECT_LT(rs.GetFieldValue(0).AsDouble(), 9.0) << w.id;
    EXPECT_LT(rs.GetFieldValue(1).AsDouble(), 0.99) << w.id;
  }
  db.Close();
}

// A calculated window whose lite's glazing system a changed glass has made stale, the system's
// calculation first refused (its results write refused by a rule of the file, or the glass made
// one the calculation refuses; the system marked out of date by the lists or not): the window is
// refused by name, once, and none of its rows changes but its out-of-date bit; a window on a
// system that calculates is calculated. The window alone in the program (its Calc) and the batch
// run, on one thread and on four.
TEST_F(WindowRecalculationTest, AWindowWhoseStaleSystemIsRefusedIsRefusedByName) {
  lib.db.Close();
  namespace fs = std::filesystem;
  const fs::path calculated = lib.dir.path / "calculated.db";
  fs::copy_file(File(), calculated);
  testing_support::WriteCalcThreads(lib.dir.path, 1);
  testing_support::RunF7InFolder(lib.dir.path, {"-db", calculated.string(), "-idStart", "1", "-idStop", "8",
                                                "-calcGlz", "-calcWin", "-exit"});
  const auto current = [](const fs::path& file, int window) {
    fenrik::dao::DaoDatabase d;
    d.Open(file.string(), false, true);
    return resultcurrency::IsCurrent(d, resultcurrency::ResultTable::Window, window, 0);
  };
  ASSERT_TRUE(current(calculated, 1));
  ASSERT_TRUE(current(calculated, 8));
  // The rows of window 1 in every table its calculation writes, its Status without the bit.
  const auto windowRows = [](const fs::path& file, int* status) {
    CF5Database db;
    db.fenrik::dao::DaoDatabase::Open(file.string());
    std::string text;
    for (const auto& [table, key] : {std::pair{"Window", "ID"}, std::pair{"GlzSysList", "ParentID"},
                                     std::pair{"FrameList", "ParentID"}, std::pair{"DividerList", "ParentID"}}) {
      fenrik::dao::DaoRecordset rs(&db);
      rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT * FROM [") + table + "] WHERE [" + key + "] = 1");
      for (; !rs.IsEOF(); rs.MoveNext()) {
        text += table;
        for (int f = 0; f < rs.GetFieldCount(); ++f) {
          std::string value = rs.GetFieldValue(f).AsString();
          if (std::string(table) == "Window" && rs.GetFieldInfo(f).name == "Status") {
            *status = rs.GetFieldValue(f).AsLong();
            value = std::to_string(*status & ~0x10);
          }
          text += "|" + value;
        }
        text += "\n";
      }
    }
    db.Close();
    return text;
  };
  int statusBefore = 0;
  const std::string before = windowRows(calculated, &statusBefore);
  ASSERT_EQ(statusBefore & 0x10, 0);

  struct Refusal {
    const char* name;
    std::vector<std::string> sql;
    bool othersCalculate;  // window 8, on another system of the glass, is calculated
  };
  const std::string stale = "UPDATE Glass SET emis2 = 0.2, Timestamp = Timestamp + 1 WHERE ID = " +
                            std::to_string(kFlatClear3);
  const Refusal refusals[] = {
      {"the system's results refused by a rule of the file",
       {stale, "CREATE TRIGGER refuse BEFORE UPDATE OF UvalCenterWinter ON GlzSys WHEN NEW.ID = " +
                   std::to_string(kPlain) + " BEGIN SELECT RAISE(ABORT, 'refused by a rule'); END"},
       true},
      {"the glass of no thickness",
       {"UPDATE Glass SET Thickness = 0, Timestamp = Timestamp + 1 WHERE ID = " + std::to_string(kFlatClear3)},
       false},
  };
  const std::string named = "Window 1 (one lite): its glazing system " + std::to_string(kPlain) +
                            " of lite 1 could not be calculated";
  const auto times = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (const Refusal& r : refusals) {
    for (const bool marked : {false, true}) {
      for (const int threads : {0, 1, 4}) {  // 0: the window's own Calc in this program
        SCOPED_TRACE(std::string(r.name) + (marked ? ", marked by the lists" : "") + ", threads " +
                     std::to_string(threads));
        fs::copy_file(calculated, File(), fs::copy_options::overwrite_existing);
        {
          sqlite3* raw = nullptr;
          ASSERT_EQ(sqlite3_open(File().c_str(), &raw), SQLITE_OK);
          std::vector<std::string> statements = r.sql;
          if (marked) statements.push_back("UPDATE GlzSys SET Status = Status | 16 WHERE ID = " + std::to_string(kPlain));
          for (const std::string& statement : statements)
            EXPECT_EQ(sqlite3_exec(raw, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
          sqlite3_close(raw);
        }
        std::string said;
        if (threads == 0) {
          lib.db.fenrik::dao::DaoDatabase::Open(File());
          BeginCollectingMessages();
          ClearCollectedMessages();
          EXPECT_LT(Calc(1), 0);
          said = GetCollectedMessages();
          ClearCollectedMessages();
          ShowCollectedMessages();
          lib.db.Close();
        } else {
          testing_support::WriteCalcThreads(lib.dir.path, threads);
          const int exitCode = testing_support::RunF7InFolder(
              lib.dir.path, {"-db", File(), "-idStart", "1", "-idStop", "8", "-calcWin", "-exit"});
          said = testing_support::TextWithoutBanner(lib.dir.path / "stderr.txt");
          EXPECT_EQ(exitCode, 2) << said;
          if (r.othersCalculate) EXPECT_TRUE(current(File(), 8)) << said;
        }
        EXPECT_EQ(times(said, named), 1) << said;
        int status = 0;
        EXPECT_EQ(windowRows(File(), &status), before);
        EXPECT_NE(status & 0x10, 0);
        EXPECT_FALSE(current(File(), 1));
      }
    }
  }
}
