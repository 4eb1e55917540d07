// Windows calculated one after another in one run, and recalculated after their records
// change: a run over many windows must store what a run of each window alone stores (nothing
// of one window's records may carry over to the next, whatever the program keeps of earlier
// reads), and a window recalculated after an edit of its glazing must get the new numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ProgramRun.h"
#include "../support/ShadingLibraryRows.h"
#include "WindowTestLibrary.h"
#include "app/SubsystemServices.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/GlassRS.h"
#include "shading/ShadingLayerRS.h"
#include "window/F5Set.h"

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
