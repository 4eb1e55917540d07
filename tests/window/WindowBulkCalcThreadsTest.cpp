// -calcWin over a library of many kinds of windows on one thread and on eight: one lite of
// single, double and triple glazing, side by side and stacked lites, dividers, an indoor
// venetian blind, mixed lites (one shaded, one not), a deflection run and an electrochromic
// lite, and among them windows with a missing glazing system, a missing frame and a damaged
// glass. Every stored number and every message of the eight-thread run is the one-thread run's;
// a failing window keeps no results that look current; and a run killed while it goes leaves
// every window as it was or complete.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/HeldBatch.h"
#include "../support/ListCalcThreads.h"
#include "../support/ProgramRun.h"
#include "../support/ShadingLibraryRows.h"
#include "../support/StoredRows.h"
#include "WindowTestLibrary.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/GlzSysServices.h"
#include "glzsys/engine/EdgeCorrelationTables.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerRS.h"
#include "window/WindowServices.h"

using namespace glzsystest;
namespace fs = std::filesystem;

namespace {

// Glazing systems.
constexpr int kSingle = 51, kPlain = 52, kTripleClear = 53, kBlinded = 54, kArgonDouble = 55, kDeflected = 56,
              kElectro = 57, kDamaged = 58, kGoneSystem = 99;
constexpr int kSlat = 60, kBlind = 70;
constexpr int kNullTir = 36;  // a glass whose Tir holds no value
constexpr int kFrame = 901, kDivider = 951, kGoneFrame = 999;
constexpr int kOneLite = 102, kSideBySide = 100, kStacked = 101;  // window types of the blank library
constexpr float kOneW = 920, kOneH = 1420, kSideW = 1780, kStackedH = 2780;
constexpr int kFirst = 200;

class WindowBulkCalcThreadsTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};

  WindowBulkCalcThreadsTest() {
    lib.db.BeginTrans();
    testing_support::AddShadeMaterial(lib, kSlat, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
    testing_support::AddShadingLayer(lib, kBlind, "Blind 25 mm", SHADETYPE_VENETIAN_HORIZONTAL, kSlat);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    AddFlatGlass(kNullTir, "Damaged", 3.0f, 0.80f, 0.08f, 0.84f, 45);
    lib.Run("UPDATE Glass SET Tir = NULL WHERE ID = 36");
    AddWindowGlazing(kSingle, {kFlatClear3}, -1);
    AddWindowGlazing(kPlain, {kFlatClear3, kFlatClear3}, -1);
    AddWindowGlazing(kTripleClear, {kFlatClear3, kFlatClear3, kFlatClear3}, -1);
    AddWindowGlazing(kBlinded, {kFlatClear3, kFlatClear3}, kBlind);
    AddWindowGlazing(kArgonDouble, {kFlatClear3, kFlatClear3}, -1, 16.0f);
    lib.Run("UPDATE GapList SET ID = 2 WHERE ParentID = 55");
    AddWindowGlazing(kDeflected, {kFlatClear3, kFlatClear3}, -1);
    lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = 56");
    lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (56, 0)");
    lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
            "VALUES (56, 35, 101325, 101325)");
    AddSystem(kElectro, "Electrochromic", 2, kModelOptionChromogenic);
    lib.Run("UPDATE GlzSys SET Height = 1300, Width = 800 WHERE ID = 57");
    AddLayer(kElectro, 0, kChromic, false);
    AddLayer(kElectro, 1, kFlatClear3, false);
    AddGap(kElectro, 0, kAir, 12.7f);
    AddWindowGlazing(kDamaged, {kNullTir, kFlatClear3}, -1);
    lib.Run("INSERT INTO FrameEdge (ID, Status, Timestamp, Name, Coefficient1, Coefficient2, Coefficient3, "
            "Coefficient4, Coefficient5) VALUES (1, 0, 0, 'Edge', 0.6, 0.9, 0, 0.01, 0)");
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 60.0f, s >= 2 ? 1 : 0, 0.0f});
    rows.AddComponent("divider", {kDivider, 2.4f, 3.1f, 20.0f, 0, 0.0f});

    // Plain windows before, between and after the others, so that the special ones sit in the
    // middle of the run with windows on both sides being calculated.
    int id = kFirst;
    const auto plainRun = [&](int count) {
      const int systems[] = {kSingle, kPlain, kTripleClear, kArgonDouble};
      for (int i = 0; i < count; ++i, ++id)
        AddWindow(id, kOneLite, kOneW + 10.0f * (id % 7), kOneH, {{systems[id % 4]}});
    };
    plainRun(10);
    AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kTripleClear}});
    AddWindow(id++, kStacked, kOneW, kStackedH, {{kPlain}, {kTripleClear, 1, 2}});
    plainRun(2);
    shaded_ = id;
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kBlinded}});
    plainRun(2);
    mixed_ = id;
    AddWindow(id++, kSideBySide, kSideW, kOneH, {{kBlinded}, {kPlain}});
    plainRun(2);
    missingSystem_ = id;
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kGoneSystem}});
    plainRun(2);
    missingFrame_ = id;
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain}});
    lib.Run("UPDATE FrameList SET FrameID = " + std::to_string(kGoneFrame) + " WHERE [Index] = 2 AND ParentID = " +
            std::to_string(missingFrame_));
    plainRun(2);
    damaged_ = id;
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kDamaged}});
    plainRun(2);
    deflected_ = id;
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kDeflected}});
    plainRun(2);
    chromogenic_ = id;
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kElectro}});
    plainRun(2);
    AddWindow(id++, kSideBySide, kSideW, kOneH, {{kArgonDouble, 1, 1}, {kPlain, 2, 0}});
    plainRun(10);
    last_ = id - 1;
    lib.db.CommitTrans();
  }

  using Lite = windowtest::WindowRows::LiteRows;
  void AddWindow(int id, int wintype, float width, float height, const std::vector<Lite>& lites) {
    rows.AddWindowWithLites(id, wintype, width, height, lites, kDivider, [](int s) { return kFrame + s % 4; });
  }

  using Run = testing_support::LibraryCopyRun;
  // Copies the library into a folder of its own and runs -calcWin over it with the thread cap.
  // The electrochromic glazing system's states are calculated once before: a window state
  // needs the system's state rows.
  Run CalcAll(int threads) {
    if (!statesCalculated_) {
      const fs::path folder = lib.dir.path / "states";
      testing_support::WriteCalcThreads(folder, 1);
      EXPECT_LE(testing_support::RunF7InFolder(folder, {"-db", (lib.dir.path / "lib.db").string(), "-idStart",
                                                        std::to_string(kElectro), "-idStop", std::to_string(kElectro),
                                                        "-calcGlz", "-exit"}),
                1);  // calculated; the states' messages make it a warning
      statesCalculated_ = true;
    }
    // From below zero: the rows of IDs up to 0 (the library's default window) are not windows
    // to calculate, on one thread or on many.
    return testing_support::RunOnLibraryCopy(lib.dir.path / "lib.db", lib.dir.path / ("run-" + std::to_string(threads)),
                                             threads, {"-idStart", "-5", "-idStop", std::to_string(last_), "-calcWin", "-exit"});
  }

  // Runs -calcWin on one and on eight threads; the two end alike, say the same and store the
  // same rows.
  std::pair<Run, Run> CalcOnOneAndEightThreads() {
    Run one = CalcAll(1);
    Run eight = CalcAll(8);
    EXPECT_EQ(eight.exitCode, one.exitCode) << eight.log << eight.errors;
    EXPECT_EQ(eight.log, one.log);
    EXPECT_EQ(eight.errors, one.errors);
    const std::vector<std::string> a = Rows(one.db), b = Rows(eight.db);
    EXPECT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) EXPECT_EQ(b[i], a[i]) << i;
    return {std::move(one), std::move(eight)};
  }

  // Every row of the tables a window calculation writes, as text, sorted; time stamps aside.
  static std::vector<std::string> Rows(const fs::path& file) {
    return testing_support::StoredRows(file, {"Window", "GlzSysList", "FrameList", "DividerList",
                                              "WindowDeflectionResults", "GlzSys", "GlassList", "frame", "divider"});
  }
  // Every row of the tables the window's write-back writes, each value with its storage class
  // and every digit, sorted; the rows' time stamps aside.
  static std::vector<std::string> TypedRows(const fs::path& file) {
    std::vector<std::string> all;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(raw);
      ADD_FAILURE() << file;
      return all;
    }
    for (const std::string table : {"Window", "GlzSysList", "FrameList", "DividerList", "WindowDeflectionResults"}) {
      sqlite3_stmt* st = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(raw, ("SELECT * FROM " + table).c_str(), -1, &st, nullptr), SQLITE_OK) << table;
      while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string row = table + ":";
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
          if (std::string(sqlite3_column_name(st, c)) == "Timestamp") {
            row += "-|";
            continue;
          }
          char real[48];
          switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL: row += "null"; break;
            case SQLITE_INTEGER: row += "i" + std::to_string(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT:
              std::snprintf(real, sizeof real, "r%a", sqlite3_column_double(st, c));
              row += real;
              break;
            case SQLITE_TEXT: row += "t'" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + "'"; break;
            default: row += "b" + std::to_string(sqlite3_column_bytes(st, c)); break;
          }
          row += "|";
        }
        all.push_back(row);
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    std::sort(all.begin(), all.end());
    return all;
  }
  static double Number(const fs::path& file, const std::string& sql) {
    const std::string text = testing_support::StoredValue(file, sql);
    return text.empty() ? 0.0 : std::stod(text);
  }
  // A column of a window's base row as a run stored it.
  static double WindowNumber(const Run& r, int window, const char* column) {
    return Number(r.db, std::string("SELECT ") + column + " FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                            std::to_string(window));
  }

  // Windows added after the others: tilted windows; frames of other widths; a modelled frame; a
  // frame changed since the windows were stored, whose windows' reading stamps their rows (a
  // write a worker's reading cannot do); shaded and mixed windows followed by windows that share
  // their systems and frames; refused windows followed by plain ones; dividers on both lites.
  struct VariedWindows {
    int vertical, skylight, sloped, overhead, narrow, stale, fresh;
  };
  VariedWindows AddVariedWindows() {
    constexpr int kNarrowFrame = 911, kWideFrame = 912;
    lib.db.BeginTrans();
    rows.AddComponent("frame", {kNarrowFrame, 1.7f, 2.6f, 38.0f, 0, 0.0f});
    rows.AddComponent("frame", {kWideFrame, 3.1f, 3.4f, 95.0f, 1, 0.0f});
    int id = last_ + 1;
    const auto tilt = [&](int window, int degrees) {
      lib.Run("UPDATE Window SET Tilt = " + std::to_string(degrees) + " WHERE ID = " + std::to_string(window));
    };
    const auto frameOf = [&](int window, int section, int frame) {
      lib.Run("UPDATE FrameList SET FrameID = " + std::to_string(frame) + " WHERE [Index] = " + std::to_string(section) +
              " AND ParentID = " + std::to_string(window));
    };
    const int vertical = id;
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain}});
    const int skylight = id;
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain}});
    tilt(skylight, 0);
    const int sloped = id;
    AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain, 1, 1}, {kTripleClear, 2, 0}});
    tilt(sloped, 30);
    const int overhead = id;
    AddWindow(id++, kStacked, kOneW, kStackedH, {{kArgonDouble, 0, 2}, {kSingle, 1, 0}});
    tilt(overhead, 150);
    frameOf(overhead, 1, kWideFrame);
    const int narrow = id;
    AddWindow(id++, kOneLite, kOneW + 3.0f, kOneH, {{kTripleClear}});
    for (int s = 1; s <= 4; ++s) frameOf(narrow, s, s % 2 ? kNarrowFrame : kWideFrame);
    AddWindow(id++, kOneLite, kOneW + 7.0f, kOneH, {{kTripleClear}});
    frameOf(id - 1, 3, kNarrowFrame);
    // A frame of a thermal model, without its model file: read in its turn.
    constexpr int kModelledFrame = 913;
    rows.AddComponent("frame", {kModelledFrame, 2.2f, 2.8f, 52.0f, 0, 0.0f});
    lib.Run("UPDATE frame SET Source = 2 WHERE ID = " + std::to_string(kModelledFrame));
    AddWindow(id++, kOneLite, kOneW, kOneH + 4.0f, {{kPlain}});
    frameOf(id - 1, 2, kModelledFrame);
    AddWindow(id++, kOneLite, kOneW, kOneH + 8.0f, {{kPlain}});
    // Windows stored with their frames as they are now, but for these, whose frames changed
    // since: each reading stamps its frame rows.
    const int stale = id;
    for (int i = 0; i < 3; ++i) AddWindow(id++, kOneLite, kOneW + 11.0f * i, kOneH, {{kPlain}});
    const int fresh = id;
    // Shaded and mixed windows, then windows of the same systems and frames.
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kBlinded}});
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain}});
    AddWindow(id++, kStacked, kOneW, kStackedH, {{kPlain, 1, 1}, {kBlinded}});
    AddWindow(id++, kStacked, kOneW, kStackedH, {{kPlain, 1, 1}, {kSingle}});
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kBlinded}});
    // Refused windows, each followed by plain ones.
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kDamaged}});
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain}});
    AddWindow(id++, kOneLite, kOneW, kOneH, {{kGoneSystem}});
    AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kDamaged}});
    AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain, 2, 2}, {kPlain, 1, 0}});
    for (int i = 0; i < 12; ++i) AddWindow(id++, kOneLite, kOneW + 5.0f * i, kOneH + 9.0f * i, {{kPlain}});
    const int added = last_ + 1;
    last_ = id - 1;
    lib.Run("UPDATE FrameList SET FrameTimestamp = (SELECT Timestamp FROM frame WHERE frame.ID = FrameList.FrameID) "
            "WHERE ParentID >= " + std::to_string(added) + " AND (ParentID < " + std::to_string(stale) +
            " OR ParentID >= " + std::to_string(fresh) + ")");
    lib.db.CommitTrans();
    return {vertical, skylight, sloped, overhead, narrow, stale, fresh};
  }

  // A divider of an edge correlation the library holds (81), on the first lite of `window`.
  static constexpr int kCorrelatedDivider = 961;
  void AddCorrelatedDivider(int window) {
    lib.db.BeginTrans();
    lib.Run("INSERT INTO DividerEdge (ID, EdgeCorrelation, Status, Timestamp, Name, Type, GapMin, GapMax, Coefficient1, "
            "Coefficient2, Coefficient3, Coefficient4, Coefficient5, Coefficient6, Coefficient7, Coefficient8, "
            "Coefficient9) VALUES (7, 81, 0, 0, 'Divider edge 81', 1, 0, 1000, 1.0, 0, 0.6, 0, 1.2, 0, 0, 0.3, 0)");
    rows.AddComponent("divider", {kCorrelatedDivider, 2.4f, 3.1f, 22.0f, 81, 0.0f});
    lib.Run("UPDATE DividerList SET DividerID = " + std::to_string(kCorrelatedDivider) +
            " WHERE [Index] = 1 AND ParentID = " + std::to_string(window));
    lib.db.CommitTrans();
  }

  // The services the program registers at start-up that the list's Calc of windows uses (the
  // frames' edge U-factors for a window come through them), and the library's edge correlations
  // as its opening reads them.
  struct ListCalcServices {
    explicit ListCalcServices(CF5Database& db) {
      RegisterGlzSysServices();
      RegisterWindowFrameServices();
      RegisterListCalcServices();
      fenrik::shading::RegisterShadingLayerSource();
      RegisterBsdfPathOpticalCalcs();
      ReadEdgeCorrelationTables(db);
    }
    ~ListCalcServices() {
      SetShadingLayerLookup(nullptr);
      SetShadingLayerPreparer(nullptr);
      SetBsdfPathOpticalCalcs(nullptr);
    }
  };

  bool statesCalculated_ = false;
  int shaded_ = 0, mixed_ = 0, missingSystem_ = 0, missingFrame_ = 0, damaged_ = 0, deflected_ = 0, chromogenic_ = 0,
      last_ = 0;
};

TEST_F(WindowBulkCalcThreadsTest, EightThreadsStoreWhatOneThreadStores) {
  // The same messages, each once and in the same order, and the same rows.
  const auto [one, eight] = CalcOnOneAndEightThreads();
  // The failing windows make both runs end with an error.
  EXPECT_EQ(one.exitCode, 2) << one.log;

  const auto window = &WindowNumber;
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    for (int id = kFirst; id <= last_; ++id) {
      SCOPED_TRACE(id);
      const long long status = static_cast<long long>(window(*r, id, "Status"));
      if (id == missingSystem_ || id == missingFrame_ || id == damaged_) {
        // Refused and left as it was.
        EXPECT_FLOAT_EQ(static_cast<float>(window(*r, id, "UvalWinter")), 9.5f);
        EXPECT_FLOAT_EQ(static_cast<float>(window(*r, id, "SHGC")), 0.99f);
        continue;
      }
      // The output names state 0, which the chromogenic window's glazing does not have: its
      // states are calculated in their own rows, and its window row is the window with the
      // product's own glass, current like every other.
      EXPECT_EQ(status & 0x10, 0);
      const double u = window(*r, id, "UvalWinter");
      EXPECT_GT(u, 0.5);
      EXPECT_LT(u, 9.0);
      EXPECT_GT(window(*r, id, "SHGC"), 0.05);
      EXPECT_LT(window(*r, id, "SHGC"), 0.99);
    }
    // Each failing window is named in the messages, in ID order; the damaged glass as well.
    const std::size_t system = r->log.find("(ID=" + std::to_string(missingSystem_) + ")");
    const std::size_t frame = r->log.find("(ID=" + std::to_string(missingFrame_) + ")");
    const std::size_t glass = r->log.find("glass " + std::to_string(kNullTir) + " (Damaged)");
    const std::size_t damaged = r->log.find("(ID=" + std::to_string(damaged_) + ")");
    EXPECT_NE(system, std::string::npos) << r->log;
    EXPECT_NE(damaged, std::string::npos) << r->log;
    EXPECT_LT(system, frame);
    EXPECT_LT(frame, glass);
    EXPECT_LT(glass, damaged);
    // The shaded lite lets less sun in than the same window unshaded; the deflection run has a
    // row of its own; the electrochromic window has its states calculated.
    EXPECT_LT(window(*r, shaded_, "SHGC"), window(*r, kFirst + 1, "SHGC"));
    EXPECT_NE(window(*r, mixed_, "SHGC"), window(*r, shaded_, "SHGC"));
    EXPECT_GT(Number(r->db, "SELECT UvalWinter FROM WindowDeflectionResults WHERE ID = " + std::to_string(deflected_)),
              0.5);
    EXPECT_GE(Number(r->db, "SELECT COUNT(*) FROM Window WHERE ChromicsIndex <> 0 AND UvalWinter > 0 AND ID = " +
                                std::to_string(chromogenic_)),
              3);
  }
}

TEST_F(WindowBulkCalcThreadsTest, WindowsReadOnWorkersReadWhatTheWindowsBeforeThemLeft) {
  // Added to the library: tilted windows; frames of other widths; a frame changed since the
  // windows were stored, whose windows' reading stamps their rows (a write a worker's reading
  // cannot do); shaded and mixed windows followed by windows that share their systems and frames;
  // refused windows followed by plain ones; dividers on both lites. Eight threads, whose workers
  // read the windows, store and say what one thread does.
  const VariedWindows added = AddVariedWindows();
  const int vertical = added.vertical, skylight = added.skylight, sloped = added.sloped, overhead = added.overhead,
            narrow = added.narrow, stale = added.stale;

  const auto [one, eight] = CalcOnOneAndEightThreads();

  const auto value = &WindowNumber;
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    // A horizontal skylight loses more heat upwards than the same window standing.
    EXPECT_GT(value(*r, skylight, "UvalWinter"), value(*r, vertical, "UvalWinter") + 0.05);
    EXPECT_LT(value(*r, sloped, "UvalWinter"), 9.0);
    EXPECT_GT(value(*r, overhead, "UvalWinter"), 0.5);
    // Other frames, other frame areas.
    EXPECT_NE(Number(r->db, "SELECT Area FROM FrameList WHERE [Index] = 1 AND ParentID = " + std::to_string(narrow)),
              Number(r->db, "SELECT Area FROM FrameList WHERE [Index] = 2 AND ParentID = " + std::to_string(narrow)));
    // The changed frame's windows were calculated, their rows stamped with it.
    for (int w = stale; w < stale + 3; ++w) {
      EXPECT_LT(value(*r, w, "UvalWinter"), 9.0) << w;
      EXPECT_EQ(Number(r->db, "SELECT COUNT(*) FROM FrameList WHERE FrameTimestamp = 17 AND ParentID = " +
                                  std::to_string(w)),
                0)
          << w;
    }
  }
}

TEST_F(WindowBulkCalcThreadsTest, CondensationIndexesOfWindowsReadOnWorkersAreTheOneThreadRunsOnes) {
  // The glazing systems calculated first, so that their inside surfaces have temperatures for
  // the windows' condensation indexes; then a window tilted between the limits, for which none
  // is calculated, a horizontal one, among windows of the same systems, dividers on both lites
  // of one system, and a refused window before plain ones.
  {
    const fs::path folder = lib.dir.path / "systems";
    testing_support::WriteCalcThreads(folder, 1);
    EXPECT_LE(testing_support::RunF7InFolder(folder, {"-db", (lib.dir.path / "lib.db").string(), "-calcGlz", "-exit"}), 2);
    statesCalculated_ = true;
  }
  lib.db.BeginTrans();
  int id = last_ + 1;
  const int first = id;
  const auto tilt = [&](int window, int degrees) {
    lib.Run("UPDATE Window SET Tilt = " + std::to_string(degrees) + " WHERE ID = " + std::to_string(window));
  };
  const int upright = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain, 1, 2}, {kPlain, 2, 1}});
  const int sloped = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain, 1, 2}, {kPlain, 2, 1}});
  tilt(sloped, 45);
  const int flat = id;
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kTripleClear}});
  tilt(flat, 0);
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kDamaged}});
  for (int i = 0; i < 6; ++i) AddWindow(id++, i % 2 ? kStacked : kOneLite, kOneW + 13.0f * i, i % 2 ? kStackedH : kOneH,
                                        i % 2 ? std::vector<Lite>{{kArgonDouble, 1, 0}, {kTripleClear}} : std::vector<Lite>{{kPlain}});
  // Dividers and frames with edge correlations the library holds and ones it does not.
  constexpr int kCorrelatedDivider = 961, kUnknownDivider = 962, kUnknownFrame = 921;
  lib.Run("INSERT INTO DividerEdge (ID, EdgeCorrelation, Status, Timestamp, Name, Type, GapMin, GapMax, Coefficient1, "
          "Coefficient2, Coefficient3, Coefficient4, Coefficient5, Coefficient6, Coefficient7, Coefficient8, "
          "Coefficient9) VALUES (7, 81, 0, 0, 'Divider edge 81', 1, 0, 1000, 1.0, 0, 0.6, 0, 1.2, 0, 0, 0.3, 0)");
  rows.AddComponent("divider", {kCorrelatedDivider, 2.4f, 3.1f, 22.0f, 81, 0.0f});
  rows.AddComponent("divider", {kUnknownDivider, 2.5f, 3.0f, 26.0f, 82, 0.0f});
  rows.AddComponent("frame", {kUnknownFrame, 2.2f, 2.75f, 70.0f, 83, 0.0f});
  const auto dividerOf = [&](int window, int lite, int divider) {
    lib.Run("UPDATE DividerList SET DividerID = " + std::to_string(divider) + " WHERE [Index] = " +
            std::to_string(lite + 1) + " AND ParentID = " + std::to_string(window));
  };
  const int correlated = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain, 2, 1}, {kPlain, 1, 2}});
  dividerOf(correlated, 0, kCorrelatedDivider);
  dividerOf(correlated, 1, kUnknownDivider);
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kTripleClear, 1, 1}});
  dividerOf(id - 1, 0, kCorrelatedDivider);
  lib.Run("UPDATE FrameList SET FrameID = " + std::to_string(kUnknownFrame) + " WHERE [Index] IN (1, 3) AND ParentID = " +
          std::to_string(id - 1));
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kTripleClear}});
  last_ = id - 1;
  lib.db.CommitTrans();

  const auto [one, eight] = CalcOnOneAndEightThreads();
  const auto value = &WindowNumber;
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    // Frames without thermal-model results give no index, upright or tilted; the tilted window
    // between the limits is told so, once.
    for (int w : {upright, sloped, flat, first + 4, first + 5}) {
      EXPECT_LT(value(*r, w, "UvalWinter"), 9.0) << w;
      EXPECT_EQ(value(*r, w, "CI"), 0.0) << w;
      EXPECT_NE(static_cast<long long>(value(*r, w, "Status")) & 0x200, 0) << w;
    }
    // The divider of the correlation held gets its own edge U-factor, the other its stored one.
    const double correlatedEdge = Number(r->db, "SELECT EdgeUvalue FROM DividerList WHERE [Index] = 1 AND ParentID = " +
                                                    std::to_string(correlated));
    EXPECT_GT(correlatedEdge, 0.5);
    EXPECT_NE(correlatedEdge, 3.1);
    const std::string tilted = "CR cannot be calculated for windows with tilts";
    const std::size_t told = r->log.find(tilted);
    EXPECT_NE(told, std::string::npos) << r->log;
    if (told != std::string::npos) { EXPECT_EQ(r->log.find(tilted, told + 1), std::string::npos) << r->log; }
  }
}

// Windows whose stored projected areas are stale, among them the varied ones (tilted, frames of
// other widths, dividers on both lites, with and without an edge correlation, lites sharing a
// system), and windows whose write-back the result check refuses: the library turns the frame
// U-factors they store into others, so the rows no longer weight to the combined result. Eight
// threads store and say what one thread does; every window calculated stores its area, and a
// refused one keeps the area it had (a refused run changes no row but its out-of-date bit).
TEST_F(WindowBulkCalcThreadsTest, WindowsRefusedInTheirWriteBackKeepTheirProjectedAreasOnEightThreadsAsOnOne) {
  const VariedWindows added = AddVariedWindows();
  AddCorrelatedDivider(added.sloped);
  const int skewedSide = added.fresh + 9, skewedOne = last_ - 2;  // a two-lite window and a one-lite one
  lib.Run("UPDATE Window SET ProjectedArea = 0.25");
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((lib.dir.path / "lib.db").string().c_str(), &raw), SQLITE_OK);
    const std::string sql = "CREATE TRIGGER skew AFTER UPDATE OF Uvalue ON FrameList WHEN NEW.ParentID IN (" +
                            std::to_string(skewedSide) + ", " + std::to_string(skewedOne) +
                            ") BEGIN UPDATE FrameList SET Uvalue = 40 WHERE rowid = NEW.rowid; END";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  const auto [one, eight] = CalcOnOneAndEightThreads();
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    for (int w : {skewedSide, skewedOne})
      EXPECT_NE(r->log.find("Window " + std::to_string(w) + " (Window " + std::to_string(w) + "): the calculated result is not stored"),
                std::string::npos)
          << w << r->log;
    for (int id = kFirst; id <= last_; ++id) {
      // Refused before their areas are computed, or calculated in their state rows.
      if (id == missingSystem_ || id == missingFrame_ || id == damaged_ || id == chromogenic_ || id == added.fresh + 7)
        continue;
      const double width = WindowNumber(*r, id, "Width"), height = WindowNumber(*r, id, "Height");
      // Refused for a damaged glazing system (not marked), or refused and marked out of date.
      const bool damaged = id == added.fresh + 5 || id == added.fresh + 8;
      const bool refused = damaged || (static_cast<int>(WindowNumber(*r, id, "Status")) & 0x10) != 0;
      if (id == skewedSide || id == skewedOne) EXPECT_TRUE(refused) << id;
      EXPECT_FLOAT_EQ(static_cast<float>(WindowNumber(*r, id, "ProjectedArea")),
                      refused ? 0.25f : static_cast<float>(height) * static_cast<float>(width) * 1e-6f)
          << id;
    }
    for (int w : {added.sloped, added.narrow, added.fresh + 3, skewedOne + 1})
      EXPECT_LT(WindowNumber(*r, w, "UvalWinter"), 9.0) << w;
  }
}

TEST_F(WindowBulkCalcThreadsTest, AKilledRunOnEightThreadsLeavesEveryWindowAsItWasOrComplete) {
  // Many plain windows, calculated on eight threads and killed three times while the run goes.
  // Reading a window ahead of its turn writes its areas: a commit between two windows must
  // never take a window read ahead with it, so an untouched window has no areas either. Twice:
  // windows whose frames changed since they were stored (each reading stamps its frame rows, so
  // each is read in its turn) and windows stored with their frames as they are (read by the
  // workers, their areas stored in their turn).
  for (const bool framesCurrent : {false, true}) {
    SCOPED_TRACE(framesCurrent ? "frames as stored" : "frames changed");
    constexpr int kWindows = 300;
    const int kStart = framesCurrent ? 2000 : 1000;
    lib.db.BeginTrans();
    const int systems[] = {kSingle, kPlain, kTripleClear, kArgonDouble};
    for (int id = kStart; id < kStart + kWindows; ++id) AddWindow(id, kOneLite, kOneW + id % 9, kOneH, {{systems[id % 4]}});
    if (framesCurrent)
      lib.Run("UPDATE FrameList SET FrameTimestamp = (SELECT Timestamp FROM frame WHERE frame.ID = FrameList.FrameID) "
              "WHERE ParentID >= " + std::to_string(kStart));
    lib.db.CommitTrans();
    const fs::path folder = lib.dir.path / (framesCurrent ? "killed-read-on-workers" : "killed");
    testing_support::WriteCalcThreads(folder, 8);
    const std::string file = (lib.dir.path / "lib.db").string();
    const std::string calculated = "SELECT COUNT(*) FROM Window WHERE ID >= " + std::to_string(kStart) +
                                   " AND ChromicsIndex = 0 AND UvalWinter <> 9.5";
    long long done = 0;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("kill " + std::to_string(round + 1));
      const long long first = lib.Count("SELECT MIN(ID) FROM Window WHERE ID >= " + std::to_string(kStart) +
                                        " AND ChromicsIndex = 0 AND UvalWinter = 9.5");
      ASSERT_GE(first, kStart);
      // The run waits for the test before each record: it is let on until it has committed a
      // group of windows and killed while it waits, with windows read ahead and windows written
      // since the commit. It never gets past the first half of what is left, so that windows are
      // left to the next run however fast or loaded the machine is.
      testing_support::HeldBatch hold(folder / "hold", static_cast<std::int32_t>(first) + 11);
      const pid_t pid = testing_support::StartF7InFolder(folder, {"-db", file, "-idStart", std::to_string(first), "-idStop",
                                                                  std::to_string(kStart + kWindows), "-calcWin", "-exit"});
      const long long left = kStart + kWindows - first;
      const std::string fault = hold.KillAfterACommit(pid, static_cast<std::int32_t>(first + left / 2), 13,
                                                      [&] { return lib.Count(calculated); }, done);
      ASSERT_EQ(fault, "");
      done = lib.Count(calculated);
      ASSERT_LT(done, kWindows);

      // A second open (the killed writer's journal rolled back) finds every window untouched or
      // complete: results, every frame section's area and edge U-factor, the lite's results.
      CF5Database after;
      after.fenrik::dao::DaoDatabase::Open(file);
      fenrik::dao::DaoRecordset rs(&after);
      rs.Open(fenrik::dao::dbOpenSnapshot,
              "SELECT w.ID, w.UvalWinter, w.SHGC, "
              "(SELECT COUNT(*) FROM FrameList f WHERE f.ParentID = w.ID AND f.Area > 0), "
              "(SELECT COUNT(*) FROM FrameList f WHERE f.ParentID = w.ID AND f.EdgeUvalue > 0), "
              "(SELECT COUNT(*) FROM GlzSysList l WHERE l.ParentID = w.ID AND l.Uvalue > 0 AND l.GlassArea > 0) "
              "FROM Window w WHERE w.ID >= " + std::to_string(kStart) + " AND w.ChromicsIndex = 0 ORDER BY w.ID");
      int complete = 0, untouched = 0;
      for (; !rs.IsEOF(); rs.MoveNext()) {
        const double u = rs.GetFieldValue(1).AsDouble();
        const long long areas = rs.GetFieldValue(3).AsInt64(), edges = rs.GetFieldValue(4).AsInt64(),
                        lites = rs.GetFieldValue(5).AsInt64();
        if (u != 9.5 && u > 0.5 && rs.GetFieldValue(2).AsDouble() < 0.99 && areas == 4 && edges == 4 && lites == 1)
          ++complete;
        else if (u == 9.5 && areas == 0 && edges == 0 && lites == 0)
          ++untouched;
        else
          ADD_FAILURE() << "window " << rs.GetFieldValue(0).AsInt64() << " is half written: U " << u << ", " << areas
                        << " sections with areas, " << edges << " with edge U-factors, " << lites << " lites";
      }
      rs.Close();
      after.Close();
      EXPECT_EQ(complete + untouched, kWindows);
      EXPECT_GT(complete, 0);
      EXPECT_GT(untouched, 0);
    }
  }
}

TEST_F(WindowBulkCalcThreadsTest, TheListsCalcOfWindowsOnEightThreadsStoresWhatOneThreadStores) {
  // The list's Calc of every window, in this process, as the program runs it: with the services
  // it registers at start-up (the frames' edge U-factors for a window come through them; without
  // them no edge U-factor is stored and the area-weighting check rightly refuses every window)
  // and the library's edge correlations read as its opening reads them. One thread and eight
  // store the same rows, count the same failures and say the same things; the plain windows are
  // calculated.
  RegisterGlzSysServices();
  RegisterWindowFrameServices();
  RegisterListCalcServices();
  fenrik::shading::RegisterShadingLayerSource();
  RegisterBsdfPathOpticalCalcs();
  ReadEdgeCorrelationTables(lib.db);
  CalcAll(1);  // the electrochromic system's states, which the window's state rows need
  const fs::path copy = lib.dir.path / "copy.db";
  std::vector<std::int32_t> ids;
  for (int id = kFirst; id <= last_; ++id) ids.push_back(id);
  const auto [one, eight] =
      testing_support::ListCalcOnOneAndEightThreads(lib.dir.path / "lib.db", copy, kLibWindow, ids);
  SetShadingLayerLookup(nullptr);
  SetShadingLayerPreparer(nullptr);
  SetBsdfPathOpticalCalcs(nullptr);

  // The missing system, the missing frame and the damaged glass fail; every other window is
  // calculated (the electrochromic one in its state rows, its window row marked out of date).
  EXPECT_EQ(one.first.failed, 3) << one.second;
  EXPECT_EQ(one.first.calculated, static_cast<int>(ids.size()) - 3) << one.second;
  for (int id = kFirst; id < kFirst + 10; ++id)
    EXPECT_NEAR(Number(lib.dir.path / "lib.db", "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                                                   std::to_string(id)),
                3.0, 2.5)
        << id;
  EXPECT_EQ(one.second.find("is not the area weighting"), std::string::npos) << one.second;
  EXPECT_EQ(eight.first.calculated, one.first.calculated);
  EXPECT_EQ(eight.first.failed, one.first.failed);
  EXPECT_EQ(eight.second, one.second);
  const std::vector<std::string> a = Rows(lib.dir.path / "lib.db"), b = Rows(copy);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
}

// The list's Calc of the varied windows, read on the workers on eight threads: tilted windows,
// dividers, frames of other widths, a modelled frame, windows whose frames changed, shaded and
// mixed windows followed by windows of the same systems, refused windows, and a window whose
// write the library refuses (it throws), right after a shaded window's turn. Eight threads
// store, count and say what one thread does; so they do when the list's Cancel stops the run
// midway, a few windows after a window read again in its turn, the windows from there on
// left as they were.
TEST_F(WindowBulkCalcThreadsTest, TheListsCalcOfVariedWindowsOnEightThreadsStoresAndSaysWhatOneThreadDoes) {
  const VariedWindows added = AddVariedWindows();
  // The sloped window's first lite has a divider of a held edge correlation, its second one
  // the plain divider.
  AddCorrelatedDivider(added.sloped);
  const ListCalcServices services(lib.db);
  CalcAll(1);  // the electrochromic system's states, which the window's state rows need
  const int locked = added.fresh + 1;  // a plain window after a shaded one, before another shaded one
  const fs::path file = lib.dir.path / "lib.db";
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &raw), SQLITE_OK);
    const std::string sql = "CREATE TRIGGER refuse BEFORE UPDATE OF UvalWinter ON Window WHEN OLD.ID = " +
                            std::to_string(locked) + " BEGIN SELECT RAISE(ABORT, 'this window is locked'); END";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  // Not the window of a missing system among them: the list refuses such windows before it
  // calculates any when it runs on several threads.
  const int gone = added.fresh + 7;
  std::vector<std::int32_t> ids;
  for (int id = kFirst; id <= last_; ++id)
    if (id != gone) ids.push_back(id);
  const fs::path pristine = lib.dir.path / "pristine.db";
  fs::copy_file(file, pristine);

  const fs::path copy = lib.dir.path / "copy.db";
  // Eight threads counted, said and stored what one thread did.
  const auto expectSame = [](const testing_support::ListCalcRun& one, const testing_support::ListCalcRun& eight,
                             const fs::path& oneFile, const fs::path& eightFile) {
    EXPECT_EQ(eight.first.calculated, one.first.calculated);
    EXPECT_EQ(eight.first.failed, one.first.failed);
    EXPECT_EQ(eight.second, one.second);
    const std::vector<std::string> a = Rows(oneFile), b = Rows(eightFile);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
  };
  const auto [one, eight] = testing_support::ListCalcOnOneAndEightThreads(file, copy, kLibWindow, ids);
  expectSame(one, eight, file, copy);
  const auto value = [](const fs::path& run, int window, const char* column) {
    return Number(run, std::string("SELECT ") + column + " FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                           std::to_string(window));
  };
  for (const auto* run : {&one, &eight}) {
    SCOPED_TRACE(run == &one ? "one thread" : "eight threads");
    EXPECT_NE(run->second.find("Error in Window " + std::to_string(locked) + ": "), std::string::npos) << run->second;
    EXPECT_NE(run->second.find("this window is locked"), std::string::npos) << run->second;
    EXPECT_FALSE(run->first.cancelled);
  }
  for (const fs::path& run : {file, copy}) {
    SCOPED_TRACE(run.filename().string());
    EXPECT_FLOAT_EQ(static_cast<float>(value(run, locked, "UvalWinter")), 9.5f);
    // A horizontal skylight loses more heat upwards than the same window standing; the window
    // after the locked one, of the same system and frames, is calculated.
    EXPECT_GT(value(run, added.skylight, "UvalWinter"), value(run, added.vertical, "UvalWinter") + 0.05);
    EXPECT_LT(value(run, added.fresh + 3, "UvalWinter"), 9.0);
    for (int w = added.stale; w < added.stale + 3; ++w) EXPECT_LT(value(run, w, "UvalWinter"), 9.0) << w;
    // The divider of the correlation held gets its own edge U-factor, the plain one its stored
    // one.
    const auto dividerEdge = [&](int lite) {
      return Number(run, "SELECT EdgeUvalue FROM DividerList WHERE [Index] = " + std::to_string(lite) +
                             " AND ParentID = " + std::to_string(added.sloped));
    };
    EXPECT_GT(dividerEdge(1), 0.5);
    EXPECT_NE(dividerEdge(1), dividerEdge(2));
  }

  // Cancelled as each of these windows comes: two after the locked one (the shaded window after
  // it is read again in its turn), two after the first refused one, and among plain windows.
  for (const int cancelAt : {locked + 2, gone + 1, last_ - 3}) {
    SCOPED_TRACE("cancelled at " + std::to_string(cancelAt));
    const fs::path first = lib.dir.path / "cancel-1.db", second = lib.dir.path / "cancel-8.db";
    fs::copy_file(pristine, first, fs::copy_options::overwrite_existing);
    fs::copy_file(pristine, second, fs::copy_options::overwrite_existing);
    const auto cancel = [cancelAt](std::int32_t id, std::size_t) { return id != cancelAt; };
    const testing_support::ListCalcRun one = testing_support::ListCalcOn(first, 1, kLibWindow, ids, cancel);
    const testing_support::ListCalcRun eight = testing_support::ListCalcOn(second, 8, kLibWindow, ids, cancel);
    EXPECT_TRUE(one.first.cancelled);
    EXPECT_TRUE(eight.first.cancelled);
    expectSame(one, eight, first, second);
    // The windows from there on are as they were; the plain one before it is calculated.
    for (const fs::path& run : {first, second}) {
      EXPECT_LT(value(run, cancelAt - 1 == gone ? gone - 1 : cancelAt - 1, "UvalWinter"), 9.0) << run.filename();
      for (int w = cancelAt; w <= last_; ++w) EXPECT_FLOAT_EQ(static_cast<float>(value(run, w, "UvalWinter")), 9.5f) << w;
    }
  }
}

TEST_F(WindowBulkCalcThreadsTest, LiteFrameAndDividerRowsWrittenOnEightThreadsHoldWhatOneThreadStores) {
  // On eight threads the lite, frame and divider rows of the windows read on workers are written
  // by their keys; on one thread through recordsets. Among the windows: tilted ones, frames of
  // other widths, dividers with and without an edge correlation, windows sharing a system, lite
  // rows of other states beside state 0, missing lite, frame and divider rows, keys and values
  // of other storage classes and NULLs in written and unwritten columns. Every value is stored
  // alike, with its storage class.
  AddVariedWindows();
  lib.db.BeginTrans();
  constexpr int kCorrelatedDivider = 952;
  rows.AddComponent("divider", {kCorrelatedDivider, 2.6f, 3.3f, 25.0f, 1, 0.0f});
  const auto frameOf = [](int s) { return kFrame + s % 4; };
  // Run on the file itself once the rows are in (the library's own SQL takes no blob values).
  std::vector<std::string> statements;
  const auto sql = [&](const std::string& text, int window) { statements.push_back(text + std::to_string(window)); };
  int id = last_ + 1;
  const int correlated = id;
  rows.AddWindowWithLites(id++, kSideBySide, kSideW, kOneH, {{kPlain, 1, 2}, {kPlain, 2, 1}}, kCorrelatedDivider, frameOf);
  rows.AddWindowWithLites(id++, kOneLite, kOneW, kOneH, {{kPlain, 1, 1}}, kCorrelatedDivider, frameOf);
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain, 2, 2}});
  const int states = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kTripleClear}});
  for (const char* state : {"2", "-1"})
    sql(std::string("INSERT INTO GlzSysList (ParentID, [Index], ChromicsIndex, GlzSysID, Width, Height, Uvalue) SELECT "
                    "ParentID, [Index], ") + state + ", GlzSysID, Width, Height, 7.5 FROM GlzSysList WHERE "
                    "ChromicsIndex = 0 AND ParentID = ", states);
  const int noFrameRow = id;
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain}});
  sql("DELETE FROM FrameList WHERE [Index] = 3 AND ParentID = ", noFrameRow);
  const int noDividerRow = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain, 1, 1}, {kPlain, 1, 1}});
  sql("DELETE FROM DividerList WHERE [Index] = 2 AND ParentID = ", noDividerRow);
  const int noLiteRow = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}});
  sql("DELETE FROM GlzSysList WHERE [Index] = 2 AND ParentID = ", noLiteRow);
  // NULLs and values of other storage classes in written and unwritten columns.
  const int odd = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain, 1, 1}, {kTripleClear, 1, 0}});
  sql("UPDATE FrameList SET Area = NULL, EdgeUvalue = NULL WHERE [Index] = 1 AND ParentID = ", odd);
  sql("UPDATE FrameList SET Uvalue = 'high', EdgeArea = X'0102' WHERE [Index] = 2 AND ParentID = ", odd);
  sql("UPDATE GlzSysList SET GlassArea = NULL, Visionarea = 'big', Tvis = '3 W' WHERE ParentID = ", odd);
  sql("UPDATE DividerList SET Uvalue = NULL, EdgeArea = 'none' WHERE ParentID = ", odd);
  // A value whose member reads as NaN, and keys that are no plain whole numbers.
  const int nan = id;
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain, 1, 1}});
  sql("UPDATE GlzSysList SET Visionarea = 'nan' WHERE ParentID = ", nan);
  sql("UPDATE FrameList SET EdgeUvalue = 'nan' WHERE [Index] = 4 AND ParentID = ", nan);
  sql("UPDATE DividerList SET Uvalue = 'nan' WHERE ParentID = ", nan);
  const int keys = id;
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain, 1, 1}});
  sql("INSERT INTO FrameList (ParentID, [Index], FrameID, Area) VALUES (" + std::to_string(keys) + ", 9.5, " +
          std::to_string(kFrame) + ", 5) --",
      keys);
  sql("UPDATE DividerList SET [Index] = 'one' WHERE ParentID = ", keys);
  const int textKey = id;
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain}});
  sql("INSERT INTO GlzSysList (ParentID, [Index], ChromicsIndex, GlzSysID) VALUES (" + std::to_string(textKey) +
          ", 'two', 0, " + std::to_string(kPlain) + ") --",
      textKey);
  AddWindow(id++, kOneLite, kOneW, kOneH, {{kPlain}});
  last_ = id - 1;
  lib.db.CommitTrans();
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((lib.dir.path / "lib.db").string().c_str(), &raw), SQLITE_OK);
    for (const std::string& statement : statements)
      EXPECT_EQ(sqlite3_exec(raw, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }

  const Run one = CalcAll(1);
  const Run eight = CalcAll(8);
  EXPECT_EQ(eight.exitCode, one.exitCode) << eight.log << eight.errors;
  EXPECT_EQ(eight.log, one.log);
  EXPECT_EQ(eight.errors, one.errors);
  const std::vector<std::string> a = TypedRows(one.db), b = TypedRows(eight.db);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
  // The windows with all their rows were calculated, and what no write touches is left.
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    for (int w : {correlated, correlated + 1, correlated + 2, states, odd, nan, last_})
      EXPECT_LT(WindowNumber(*r, w, "UvalWinter"), 9.0) << w << r->log;
    // A frame row whose key is no section of the window would be left out: the window is refused.
    EXPECT_NE(r->log.find("Window " + std::to_string(keys) + " (Window " + std::to_string(keys) +
                          "): the table FrameList holds a row of frame section 9.5 (column Index)"),
              std::string::npos)
        << r->log;
    EXPECT_EQ(testing_support::StoredValue(r->db, "SELECT typeof(Visionarea) || typeof(Tvis) FROM GlzSysList WHERE ParentID = " +
                                                      std::to_string(odd)),
              "textreal");
    EXPECT_EQ(Number(r->db, "SELECT COUNT(*) FROM GlzSysList WHERE Uvalue = 7.5 AND ParentID = " + std::to_string(states)), 4);
  }
}

TEST_F(WindowBulkCalcThreadsTest, WindowsOfSharedAndMissingRecordsOnEightThreadsStoreAndSayWhatOneThreadDoes) {
  // A window's reading keeps what it read of its lites' systems and its frames for the rest of
  // its reading. Windows whose lites share a system and a divider, whose sections share frames of
  // which one section's is gone, before or after the section that has it, whose second lite
  // alone has no system or no divider record, whose lite row is of a system the window before
  // did not have, and windows refused by each check: all stored and said as one thread does.
  lib.db.BeginTrans();
  constexpr int kGoneDivider = 998;
  const auto frameOf = [](int s) { return kFrame + s % 4; };
  const auto run = [&](const std::string& sql, int window) { lib.Run(sql + std::to_string(window)); };
  int id = last_ + 1;
  const int shared = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kTripleClear, 1, 1}, {kTripleClear, 1, 1}});
  const int goneLater = id;  // section 5 of frame kFrame, which section 1 has
  AddWindow(id++, kStacked, kOneW, kStackedH, {{kPlain}, {kPlain}});
  run("UPDATE FrameList SET FrameID = " + std::to_string(kGoneFrame) + " WHERE [Index] = 5 AND ParentID = ", goneLater);
  AddWindow(id++, kStacked, kOneW, kStackedH, {{kPlain}, {kPlain}});
  const int goneFirst = id;  // section 1 gone, section 5 of frame kFrame
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}});
  run("UPDATE FrameList SET FrameID = " + std::to_string(kGoneFrame) + " WHERE [Index] = 1 AND ParentID = ", goneFirst);
  const int secondSystemGone = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kGoneSystem}});
  const int secondDividerGone = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain, 1, 1}, {kPlain, 1, 1}});
  run("UPDATE DividerList SET DividerID = " + std::to_string(kGoneDivider) + " WHERE [Index] = 2 AND ParentID = ",
      secondDividerGone);
  // The same window twice, the second with its second lite of another system.
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}});
  const int changed = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}});
  run("UPDATE GlzSysList SET GlzSysID = " + std::to_string(kArgonDouble) + " WHERE [Index] = 2 AND ParentID = ", changed);
  // Refused by the checks of the input rows: a section as wide as half the window, a lite count
  // other than the window type's, conditions that are not there.
  const int wide = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}});
  run("UPDATE FrameList SET Width = 900 WHERE [Index] = 3 AND ParentID = ", wide);
  const int lites = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}});
  run("UPDATE Window SET NVisionAreas = 1 WHERE ID = ", lites);
  const int conditions = id;
  AddWindow(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}});
  run("UPDATE Window SET EnvConditions = 777 WHERE ID = ", conditions);
  for (int i = 0; i < 4; ++i) rows.AddWindowWithLites(id++, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}}, kDivider, frameOf);
  last_ = id - 1;
  lib.db.CommitTrans();

  const auto [one, eight] = CalcOnOneAndEightThreads();
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    // The two lites of one system in a window of two equal halves store equal results.
    const auto lite = [&](int index, const char* column) {
      return Number(r->db, std::string("SELECT ") + column + " FROM GlzSysList WHERE ChromicsIndex = 0 AND [Index] = " +
                               std::to_string(index) + " AND ParentID = " + std::to_string(shared));
    };
    EXPECT_LT(WindowNumber(*r, shared, "UvalWinter"), 9.0) << r->log;
    EXPECT_GT(lite(1, "GlassArea"), 0.0);
    for (const char* column : {"GlassArea", "Uvalue", "SHGC"}) EXPECT_EQ(lite(1, column), lite(2, column)) << column;
    // The window of another second lite is calculated with it: other results than its twin's.
    EXPECT_LT(WindowNumber(*r, changed, "UvalWinter"), 9.0);
    EXPECT_NE(WindowNumber(*r, changed, "UvalWinter"), WindowNumber(*r, changed - 1, "UvalWinter"));
    // Each window of a missing record or refused input keeps the results it had, and is named
    // in ID order.
    std::size_t before = 0;
    for (int w : {goneLater, goneFirst, secondSystemGone, secondDividerGone, wide, lites, conditions}) {
      SCOPED_TRACE(w);
      EXPECT_FLOAT_EQ(static_cast<float>(WindowNumber(*r, w, "UvalWinter")), 9.5f);
      const std::size_t named = r->log.find("Window " + std::to_string(w), before);
      const std::size_t byID = r->log.find("(ID=" + std::to_string(w) + ")", before);
      const std::size_t at = std::min(named, byID);
      EXPECT_NE(at, std::string::npos) << r->log;
      if (at != std::string::npos) before = at;
    }
    EXPECT_LT(WindowNumber(*r, goneLater + 1, "UvalWinter"), 9.0);
    EXPECT_LT(WindowNumber(*r, last_, "UvalWinter"), 9.0);
  }
}

}  // namespace

// A gas without the specific heat the solver needs (a library edited outside the program), a gas
// of its own and one inside a mixture: each window with a lite on it is refused by name and
// left as it was, on eight threads as on one, and a window whose other lite is sound too; the
// windows after it are calculated.
TEST_F(WindowBulkCalcThreadsTest, WindowsOnAGasWithoutAPropertyAreRefusedOnEightThreadsAsOnOne) {
  constexpr int kNoHeat = 603, kNoHeatMix = 604, kOnGas = 61, kOnMix = 62;
  lib.Run("INSERT INTO Gap SELECT 603, Status, Timestamp, 'Argon without heat', nGasses, MolecularWeight, ConductivityA, "
          "ConductivityB, ConductivityC, 0, 0, 0, ViscosityA, ViscosityB, ViscosityC, Comment, Certification, Pressure, "
          "SpecificHeatRatio, PillarID, Vacuum, PillarTimestamp FROM Gap WHERE ID = " + std::to_string(kArgon));
  lib.Run("INSERT INTO Gap SELECT 604, Status, Timestamp, 'Air and argon without heat', nGasses, MolecularWeight, "
          "ConductivityA, ConductivityB, ConductivityC, CpA, CpB, CpC, ViscosityA, ViscosityB, ViscosityC, Comment, "
          "Certification, Pressure, SpecificHeatRatio, PillarID, Vacuum, PillarTimestamp FROM Gap WHERE ID = " +
          std::to_string(kMix));
  lib.Run("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage) VALUES (604, 1, 1, 0.2)");
  lib.Run("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage) VALUES (604, 2, 603, 0.8)");
  AddWindowGlazing(kOnGas, {kFlatClear3, kFlatClear3}, -1);
  lib.Run("UPDATE GapList SET ID = " + std::to_string(kNoHeat) + " WHERE ParentID = " + std::to_string(kOnGas));
  AddWindowGlazing(kOnMix, {kFlatClear3, kFlatClear3}, -1);
  lib.Run("UPDATE GapList SET ID = " + std::to_string(kNoHeatMix) + " WHERE ParentID = " + std::to_string(kOnMix));
  const int onGas = last_ + 1, onMix = last_ + 2, besideSound = last_ + 3, after = last_ + 4;
  AddWindow(onGas, kOneLite, kOneW, kOneH, {{kOnGas}});
  AddWindow(onMix, kOneLite, kOneW, kOneH, {{kOnMix}});
  AddWindow(besideSound, kSideBySide, kSideW, kOneH, {{kPlain}, {kOnMix}});
  AddWindow(after, kOneLite, kOneW, kOneH, {{kPlain}});
  last_ = after;
  const auto [one, eight] = CalcOnOneAndEightThreads();
  EXPECT_EQ(one.exitCode, 2) << one.log;
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    for (const int id : {onGas, onMix, besideSound}) {
      SCOPED_TRACE(id);
      EXPECT_FLOAT_EQ(static_cast<float>(WindowNumber(*r, id, "UvalWinter")), 9.5f);
      EXPECT_FLOAT_EQ(static_cast<float>(WindowNumber(*r, id, "SHGC")), 0.99f);
      // Named by the solver's message, or as a window on a lite system the run refused before it.
      EXPECT_NE(r->log.find("Window " + std::to_string(id) + (id == onGas ? ", Glazing System" : " (Window")),
                std::string::npos)
          << r->log;
    }
    for (const int system : {kOnGas, kOnMix})
      EXPECT_NE(r->log.find("Glazing System " + std::to_string(system) + ". Calculation Error: Gas component"),
                std::string::npos)
          << r->log;
    EXPECT_EQ(r->log.find("Window " + std::to_string(after)), std::string::npos) << r->log;
    // The lite systems themselves store nothing either.
    for (const int system : {kOnGas, kOnMix})
      EXPECT_EQ(Number(r->db, "SELECT COUNT(*) FROM GlzSys WHERE UvalCenterWinter > 0 AND ID = " +
                                  std::to_string(system)),
                0);
    EXPECT_EQ(static_cast<long long>(WindowNumber(*r, after, "Status")) & 0x10, 0);
    EXPECT_LT(WindowNumber(*r, after, "UvalWinter"), 9.0);
  }

  // The list's Calc, in this process as the program runs it, on one thread and on eight.
  RegisterGlzSysServices();
  RegisterWindowFrameServices();
  RegisterListCalcServices();
  fenrik::shading::RegisterShadingLayerSource();
  RegisterBsdfPathOpticalCalcs();
  ReadEdgeCorrelationTables(lib.db);
  const fs::path copy = lib.dir.path / "copy.db";
  const std::vector<std::int32_t> ids = {onGas, onMix, besideSound, after};
  const auto [listOne, listEight] =
      testing_support::ListCalcOnOneAndEightThreads(lib.dir.path / "lib.db", copy, kLibWindow, ids);
  SetShadingLayerLookup(nullptr);
  SetShadingLayerPreparer(nullptr);
  SetBsdfPathOpticalCalcs(nullptr);
  for (const auto* list : {&listOne, &listEight}) {
    SCOPED_TRACE(list == &listOne ? "the list's Calc, one thread" : "the list's Calc, eight threads");
    EXPECT_EQ(list->first.failed, 3) << list->second;
    EXPECT_EQ(list->first.calculated, 1) << list->second;
    EXPECT_NE(list->second.find("has no physical properties"), std::string::npos) << list->second;
    const fs::path file = list == &listOne ? lib.dir.path / "lib.db" : copy;
    for (const int id : {onGas, onMix, besideSound})
      EXPECT_FLOAT_EQ(static_cast<float>(Number(file, "SELECT UvalWinter FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                                                          std::to_string(id))),
                      9.5f)
          << id;
  }
}

// A glazing system with two chromogenic layers (a library edited outside the program): the
// windows on it are refused, on eight threads as on one, not calculated after the message.
TEST_F(WindowBulkCalcThreadsTest, WindowsOnASystemOfTwoChromogenicLayersAreRefusedOnEightThreadsAsOnOne) {
  constexpr int kTwoChromic = 63;
  AddSystem(kTwoChromic, "Two electrochromic", 2, kModelOptionChromogenic);
  lib.Run("UPDATE GlzSys SET Height = 1300, Width = 800 WHERE ID = 63");
  AddLayer(kTwoChromic, 0, kChromic, false);
  AddLayer(kTwoChromic, 1, kChromic, false);
  AddGap(kTwoChromic, 0, kAir, 12.7f);
  const int refused = last_ + 1, after = last_ + 2;
  AddWindow(refused, kOneLite, kOneW, kOneH, {{kTwoChromic}});
  AddWindow(after, kOneLite, kOneW, kOneH, {{kPlain}});
  last_ = after;
  const auto [one, eight] = CalcOnOneAndEightThreads();
  EXPECT_EQ(one.exitCode, 2) << one.log;
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    EXPECT_FLOAT_EQ(static_cast<float>(WindowNumber(*r, refused, "UvalWinter")), 9.5f);
    EXPECT_EQ(Number(r->db, "SELECT COUNT(*) FROM Window WHERE ChromicsIndex <> 0 AND ID = " + std::to_string(refused)),
              0);
    EXPECT_NE(r->log.find("only one chromogenic layer"), std::string::npos) << r->log;
    EXPECT_LT(WindowNumber(*r, after, "UvalWinter"), 9.0);
  }
}
