// Record traffic against the batch program: windows exported to a new library calculate there
// to the same results as in their own library, and a batch calculation, an export or an import
// killed in the middle leaves every library sound and every record whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <cmath>
#include <regex>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <pugixml.hpp>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/HeldBatch.h"
#include "../support/ProgramRun.h"
#include "../support/ShadingLibraryRows.h"
#include "../window/WindowTestLibrary.h"
#include "base/Preferences.h"
#include "app/ui/InterfaceServices.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/ui/LibraryGrid.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"
#include "shading/ShadingLayerRS.h"
#include "window/WindowServices.h"

namespace fs = std::filesystem;
using namespace glzsystest;

namespace {

constexpr int kSingle = 51, kPlain = 52, kTripleClear = 53, kBlinded = 54, kWovenIn = 55, kEc = 56;
constexpr int kSlat = 60, kThread = 61, kBlind = 70, kWoven = 71;
constexpr int kFrame = 901, kDivider = 951, kDamagedFrame = 960;
constexpr int kOneLite = 102, kSideBySide = 100, kStacked = 101;

// Every column of the rows of sql, by row and column name.
using Rows = std::vector<std::map<std::string, fenrik::dao::DaoVariant>>;
Rows ReadRows(fenrik::dao::DaoDatabase& db, const std::string& sql) {
  Rows rows;
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, sql);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::map<std::string, fenrik::dao::DaoVariant> row;
    for (int i = 0; i < rs.GetFieldCount(); ++i) row[rs.GetFieldInfo(i).name] = rs.GetFieldValue(i);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Whether two stored values agree: texts and integers exactly, numbers to 1e-9 relative. An
// empty text is stored as Null by the copy.
bool Same(const fenrik::dao::DaoVariant& a, const fenrik::dao::DaoVariant& b) {
  auto empty = [](const fenrik::dao::DaoVariant& v) { return v.IsNull() || (!v.IsNumeric() && v.AsString().empty()); };
  if (empty(a) || empty(b)) return empty(a) == empty(b);
  if (!a.IsNumeric() || !b.IsNumeric()) return a.AsString() == b.AsString();
  const double x = a.AsDouble(), y = b.AsDouble();
  return x == y || std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y));
}

bool SameRowsOf(const Rows& a, const Rows& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r)
    for (const auto& [column, value] : a[r])
      if (!b[r].count(column) || !Same(value, b[r].at(column))) return false;
  return true;
}

class TrafficBatch : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};
  fs::path libFile = lib.dir.path / "lib.db";

  TrafficBatch() {
    lib.db.BeginTrans();
    testing_support::AddShadeMaterial(lib, kSlat, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
    testing_support::AddShadeMaterial(lib, kThread, "Grey thread", 0.5f, 0.0f, 0.3f, 0.9f);
    testing_support::AddShadingLayer(lib, kBlind, "Blind 25 mm", SHADETYPE_VENETIAN_HORIZONTAL, kSlat);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    testing_support::AddShadingLayer(lib, kWoven, "Woven screen", SHADETYPE_WOVEN, kThread);
    lib.Run("INSERT INTO WovenShades (ID, ThreadDiameter, ThreadSpacing, ShadeThickness, Tir, E1, E2) VALUES "
            "(71, 0.5, 1.5, 0.5, 0, 0.9, 0.9)");
    AddWindowGlazing(kSingle, {kFlatClear3}, -1);
    AddWindowGlazing(kPlain, {kFlatClear3, kFlatClear3}, -1);
    AddWindowGlazing(kTripleClear, {kFlatClear3, kFlatClear3, kFlatClear3}, -1);
    AddWindowGlazing(kBlinded, {kFlatClear3, kFlatClear3}, kBlind);
    AddWindowGlazing(kWovenIn, {kFlatClear3, kFlatClear3}, kWoven);
    // An electrochromic outer lite: its states are calculated with the system.
    AddWindowGlazing(kEc, {kChromic, kFlatClear3}, -1);
    lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = " + std::to_string(kEc));
    lib.Run("INSERT INTO FrameEdge (ID, Status, Timestamp, Name, Coefficient1, Coefficient2, Coefficient3, "
            "Coefficient4, Coefficient5) VALUES (1, 0, 0, 'Edge', 0.6, 0.9, 0, 0.01, 0)");
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 60.0f, s >= 2 ? 1 : 0});
    rows.AddComponent("divider", {kDivider, 2.4f, 3.1f, 20.0f, 0, 0.0f});
    // A frame whose U-factor was lost: every calculation refuses a window that uses it.
    rows.AddComponent("frame", {kDamagedFrame, 2.0f, 2.9f, 60.0f});
    lib.Run("UPDATE frame SET Uval = NULL WHERE ID = " + std::to_string(kDamagedFrame));
    lib.db.CommitTrans();
  }


  using Lite = windowtest::WindowRows::LiteRows;
  void AddWindow(int id, int wintype, float width, float height, const std::vector<Lite>& lites, int frame = 0) {
    rows.AddWindowWithLites(id, wintype, width, height, lites, kDivider,
                            [&](int s) { return frame ? frame : kFrame + s % 4; });
  }

  // The table of windows: single, triple, shaded, mixed lites, chromogenic, damaged and one whose
  // glazing system is missing.
  void AddWindows() {
    lib.db.BeginTrans();
    AddWindow(1, kOneLite, 920, 1420, {{kSingle}});
    AddWindow(2, kOneLite, 920, 1420, {{kTripleClear}});
    AddWindow(3, kOneLite, 920, 1420, {{kBlinded}});
    AddWindow(4, kSideBySide, 1780, 1420, {{kPlain}, {kWovenIn}});
    AddWindow(5, kStacked, 920, 2780, {{kPlain}, {kTripleClear, 1, 2}});
    AddWindow(6, kOneLite, 920, 1420, {{kEc}});
    AddWindow(7, kOneLite, 920, 1420, {{kPlain}}, kDamagedFrame);
    AddWindow(8, kOneLite, 920, 1420, {{999}});
    lib.db.CommitTrans();
  }

  testing_support::ProgramRun CalcWindows(const fs::path& file, int first = 1, int last = 1000,
                                          const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"-db", file.string(), "-idStart", std::to_string(first), "-idStop",
                                     std::to_string(last)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-calcWin");
    args.push_back("-exit");
    return testing_support::SpawnProgram(F7_PROGRAM, args, (lib.dir.path / "stderr.txt").string());
  }

  // Copies window ids of lib into a new library beside it; the target IDs by source ID.
  std::map<int, int> ExportWindows(const fs::path& target, const std::vector<int>& ids) {
    fenrik::database::CreateBlankDatabase(target, false);
    CF5Database out;
    out.fenrik::dao::DaoDatabase::Open(target.string());
    librecords::CopyQuestions q;
    q.askOverwrite = [](const std::string&) { return 0; };  // renumber, never overwrite
    librecords::RecordCopier copier(lib.db, out, libFile.string(), target.string(), true, q);
    std::map<int, int> map;
    for (int id : ids) {
      out.BeginTrans();
      const int to = copier.CopyLibraryRecord(kLibWindow, id);
      if (to >= 0) {
        out.CommitTrans();
        map[id] = to;
      } else {
        out.Rollback();
      }
    }
    out.Close();
    return map;
  }
};

// Result rows of a window and its lites, frame sections and dividers, without the keys and
// references the export renumbers.
struct WindowResults {
  Rows window, lites, frames, dividers;
};
WindowResults Results(fenrik::dao::DaoDatabase& db, int id) {
  const std::string n = std::to_string(id);
  return {ReadRows(db, "SELECT * FROM Window WHERE ID=" + n + " ORDER BY ChromicsIndex"),
          ReadRows(db, "SELECT * FROM GlzSysList WHERE ParentID=" + n + " ORDER BY [Index], ChromicsIndex"),
          ReadRows(db, "SELECT * FROM FrameList WHERE ParentID=" + n + " ORDER BY [Index]"),
          ReadRows(db, "SELECT * FROM DividerList WHERE ParentID=" + n + " ORDER BY [Index]")};
}

void ExpectSameRows(const Rows& a, const Rows& b, const char* table, std::initializer_list<const char*> renumbered) {
  ASSERT_EQ(a.size(), b.size()) << table;
  for (std::size_t r = 0; r < a.size(); ++r)
    for (const auto& [column, value] : a[r]) {
      bool skip = false;
      for (const char* k : renumbered) skip = skip || column == k;
      if (skip) continue;
      ASSERT_TRUE(b[r].count(column)) << table << "." << column;
      EXPECT_TRUE(Same(value, b[r].at(column)))
          << table << " row " << r << " column " << column << ": " << (value.IsNull() ? "Null" : value.AsString())
          << " here, " << (b[r].at(column).IsNull() ? "Null" : b[r].at(column).AsString()) << " there";
    }
}

TEST_F(TrafficBatch, AnExportedWindowCalculatesThereToTheSameResults) {
  AddWindows();
  const fs::path target = lib.dir.path / "export.db";
  const std::map<int, int> exported = ExportWindows(target, {1, 2, 3, 4, 5, 6, 7, 8});
  // The window without its glazing system is not exported, and nothing of it is left there.
  EXPECT_EQ(exported.count(8), 0u);
  EXPECT_EQ(exported.size(), 7u);

  const auto here = CalcWindows(libFile);
  EXPECT_EQ(here.exitCode, 2) << here.errors;  // the damaged and the incomplete window are refused
  const auto there = CalcWindows(target);
  EXPECT_EQ(there.exitCode, 2) << there.errors;

  CF5Database out;
  out.fenrik::dao::DaoDatabase::Open(target.string());
  for (const auto& [from, to] : exported) {
    SCOPED_TRACE("window " + std::to_string(from));
    const WindowResults a = Results(lib.db, from), b = Results(out, to);
    ExpectSameRows(a.window, b.window, "Window", {"ID", "Timestamp", "EnvConditions"});
    ExpectSameRows(a.lites, b.lites, "GlzSysList", {"ParentID", "GlzSysID", "GlzSysTimestamp"});
    ExpectSameRows(a.frames, b.frames, "FrameList", {"ParentID", "FrameID", "FrameTimestamp"});
    ExpectSameRows(a.dividers, b.dividers, "DividerList", {"ParentID", "DividerID", "DividerTimestamp"});
    // The plain, shaded and mixed windows were really calculated (the damaged one is refused
    // in both libraries alike, and the electrochromic one is compared as it comes out).
    if (from <= 5) {
      EXPECT_EQ(a.window.front().at("Status").AsLong() & 0x10, 0);
      EXPECT_NE(a.window.front().at("UvalWinter").AsDouble(), 9.5);
    }
  }
  // The glazing systems the windows were calculated with agree as well.
  for (int id : {kSingle, kTripleClear, kBlinded, kWovenIn, kEc}) {
    SCOPED_TRACE("glazing system " + std::to_string(id));
    const std::string name = "System " + std::to_string(id);
    const Rows a = ReadRows(lib.db, "SELECT * FROM GlzSys WHERE Name='" + name + "' ORDER BY ChromicsIndex");
    const Rows b = ReadRows(out, "SELECT * FROM GlzSys WHERE Name='" + name + "' ORDER BY ChromicsIndex");
    ExpectSameRows(a, b, "GlzSys", {"ID", "Timestamp", "EnvConditions"});
  }
  out.Close();
}

// The cells of one CSV line, unquoted.
std::vector<std::string> CsvCells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (char ch : line) {
    if (ch == '"') quoted = !quoted;
    else if (ch == ',' && !quoted) cells.emplace_back();
    else cells.back() += ch;
  }
  return cells;
}

// The lines of a CSV file after its header, each as a map of column name to cell.
std::vector<std::map<std::string, std::string>> ReadCsv(const fs::path& csv) {
  std::ifstream in(csv);
  std::string line;
  std::vector<std::map<std::string, std::string>> lines;
  if (!std::getline(in, line)) return lines;
  const auto header = CsvCells(line);
  while (std::getline(in, line)) {
    const auto cells = CsvCells(line);
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < header.size() && c < cells.size(); ++c) row[header[c]] = cells[c];
    lines.push_back(std::move(row));
  }
  return lines;
}

// Calculated windows and glazing systems whose results went out of date are written to the CSV
// file with empty result columns, while the library keeps its values; current rows keep their
// numbers.
TEST_F(TrafficBatch, CsvExportLeavesOutOfDateResultsEmpty) {
  RegisterListCalcServices();
  AddWindows();
  ASSERT_NE(CalcWindows(libFile, 1, 4).exitCode, -1);
  lib.Run("UPDATE Window SET Status = Status + 16 WHERE ID = 2 AND ChromicsIndex = 0");
  // The systems' own rows hold results as a glazing-system calculation leaves them.
  lib.Run("UPDATE GlzSys SET UvalCenterWinter = 5.8 - ID / 100.0, Tvis = 0.7 + ID / 1000.0, Status = 0");
  lib.Run("UPDATE GlzSys SET Status = 16 WHERE ID = " + std::to_string(kTripleClear));
  struct Case {
    int type;
    std::string table, result;
    std::vector<std::int32_t> ids;
    // Per line of the file: its ID, its state and whether its results are written.
    std::vector<std::tuple<int, int, bool>> lines;
  };
  const std::vector<Case> cases = {
      {kLibWindow, "Window", "UvalWinter", {1, 2}, {{1, 0, true}, {2, 0, false}}},
      {kLibGlzSys,
       "GlzSys",
       "UvalCenterWinter",
       {kSingle, kTripleClear, kBlinded},
       {{kSingle, 0, true}, {kTripleClear, 0, false}, {kBlinded, 0, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const Rows before = ReadRows(lib.db, "SELECT * FROM " + c.table + " ORDER BY ID, ChromicsIndex");
    const Rows layersBefore = ReadRows(lib.db, "SELECT * FROM GlassList ORDER BY ParentID, [Index], ChromicsIndex");
    const fs::path csv = lib.dir.path / (c.table + ".csv");
    ASSERT_TRUE(librecords::ExportRecordsToCsv(lib.db, c.type, c.ids, csv.string()));
    const auto lines = ReadCsv(csv);
    ASSERT_GE(lines.size(), c.lines.size());
    for (const auto& [id, state, written] : c.lines) {
      SCOPED_TRACE("ID " + std::to_string(id) + " state " + std::to_string(state));
      const std::map<std::string, std::string>* line = nullptr;
      for (const auto& l : lines)
        if (l.at("ID") == std::to_string(id) && l.at("ChromicsIndex") == std::to_string(state)) line = &l;
      ASSERT_NE(line, nullptr);
      const std::string stored = lib.Text("SELECT " + c.result + " FROM " + c.table + " WHERE ID = " +
                                          std::to_string(id) + " AND ChromicsIndex = " + std::to_string(state));
      if (written) {
        ASSERT_FALSE(line->at(c.result).empty());
        EXPECT_NEAR(std::stod(line->at(c.result)), std::stod(stored), 1e-6);
        EXPECT_GT(std::stod(stored), 0.0);
      } else {
        EXPECT_EQ(line->at(c.result), "");
        EXPECT_EQ(line->at("Tvis"), "");
        EXPECT_FALSE(line->at("Name").empty());
        EXPECT_FALSE(stored.empty());
      }
    }
    // The library keeps every value, the layer rows under the systems included.
    EXPECT_TRUE(SameRowsOf(before, ReadRows(lib.db, "SELECT * FROM " + c.table + " ORDER BY ID, ChromicsIndex")));
    EXPECT_TRUE(
        SameRowsOf(layersBefore, ReadRows(lib.db, "SELECT * FROM GlassList ORDER BY ParentID, [Index], ChromicsIndex")));
  }
}

// Calc on frames and dividers reads the ones taken from KALDE files again; the others, and one
// whose file is gone, stay exactly as they are.
TEST_F(TrafficBatch, FrameUpdateLeavesFramesNotFromKaldeFilesAlone) {
  RegisterListCalcServices();
  ASSERT_TRUE(librecords::HasRecordCalc(kLibFrame));
  ASSERT_TRUE(librecords::HasRecordCalc(kLibDivider));
  lib.Run("UPDATE frame SET Source = 2, Filename = 'gone.kld' WHERE ID = " + std::to_string(kFrame + 1));
  const Rows before = ReadRows(lib.db, "SELECT * FROM frame ORDER BY ID");
  const Rows dividers = ReadRows(lib.db, "SELECT * FROM divider ORDER BY ID");
  const auto result = librecords::BulkCalc(lib.db, kLibFrame, {kFrame, kFrame + 1, kFrame + 2}, {});
  EXPECT_EQ(result.failed, 0);
  librecords::BulkCalc(lib.db, kLibDivider, {kDivider}, {});
  EXPECT_TRUE(SameRowsOf(before, ReadRows(lib.db, "SELECT * FROM frame ORDER BY ID")));
  EXPECT_TRUE(SameRowsOf(dividers, ReadRows(lib.db, "SELECT * FROM divider ORDER BY ID")));
  EXPECT_FALSE(ui.CallsOf("MessageBox").empty());  // the file that is gone is named
}

// The list's Calc reads a glazing system's record errors, then its reference errors (here: of
// its gap), before it calculates: a system with either is reported as "Error in Glazing System <ID>: <errors>",
// marked out of date and left uncalculated; the sound one between them is calculated. On one
// thread and on several.
TEST_F(TrafficBatch, ListCalcRefusesSystemsWithRecordOrReferenceErrors) {
  RegisterListCalcServices();
  constexpr int kVacuumNextToShade = 57, kMissingGaps = 58, kBareVacuum = 59;
  lib.db.BeginTrans();
  // A vacuum gap without its pillar: the system's reference error.
  lib.Run("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, Vacuum, PillarID, Pressure) VALUES (620, 0, 0, "
          "'Bare vacuum', 0, True, NULL, 0.1)");
  AddWindowGlazing(kBareVacuum, {kFlatClear3, kFlatClear3});
  lib.Run("UPDATE GapList SET ID = 620 WHERE ParentID = " + std::to_string(kBareVacuum));
  AddWindowGlazing(kVacuumNextToShade, {kFlatClear3}, kBlind);
  lib.Run("UPDATE GapList SET ID = " + std::to_string(kVacuum) + " WHERE ParentID = " +
          std::to_string(kVacuumNextToShade));
  AddWindowGlazing(kMissingGaps, {kFlatClear3, kFlatClear3});
  lib.Run("DELETE FROM GapList WHERE ParentID = " + std::to_string(kMissingGaps));
  lib.db.CommitTrans();
  const int savedThreads = thePreferences.CalcThreads;
  for (int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    thePreferences.CalcThreads = threads;
    ui.calls.clear();
    lib.Run("UPDATE GlzSys SET UvalCenterWinter = 9.5, Status = 0");
    const auto result =
        librecords::BulkCalc(lib.db, kLibGlzSys, {kVacuumNextToShade, kPlain, kMissingGaps, kBareVacuum}, {});
    EXPECT_EQ(result.calculated, 1);
    EXPECT_EQ(result.failed, 3);
    const std::string messages = Messages();
    EXPECT_NE(messages.find("Error in Glazing System 57: Vacuum gaps can only be modeled between two glass layers."),
              std::string::npos)
        << messages;
    // Named by the gap that has no row, as the calculation names it.
    EXPECT_NE(messages.find("Error in Glazing System 58: Glazing system 58 has no gap 1."), std::string::npos)
        << messages;
    EXPECT_EQ(messages.find("Too few gaps or panes"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Error in Glazing System 59: Bare vacuum is a vacuum without an associated pillar."),
              std::string::npos)
        << messages;
    for (int id : {kVacuumNextToShade, kMissingGaps, kBareVacuum}) {
      const std::string n = std::to_string(id);
      EXPECT_EQ(lib.Count("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + n) & 0x10, 0x10) << id;
      EXPECT_DOUBLE_EQ(Value("SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + n), 9.5) << id;
    }
    EXPECT_EQ(lib.Count("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kPlain)) & 0x10, 0);
    EXPECT_LT(Value("SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(kPlain)),
              5.0);
  }
  thePreferences.CalcThreads = savedThreads;
}

// The library grid's recordset factory gives each table code a recordset of its table, opened
// on the given database, and nothing for the codes that name no table.
TEST_F(TrafficBatch, TheRecordsetFactoryMakesARecordsetOfEachTableCode) {
  RegisterRecordsetMakers();
  const std::vector<std::pair<int, std::string>> tables = {
      {1, "Window"},          {2, "Glass"},
      {3, "Gap"},             {4, "GlzSys"},
      {5, "EnvCond"},         {6, "frame"},
      {7, "divider"},         {10, "ShadingLayer"},
      {11, "ShadeMaterial"},  {13, "GlzSysList"},
      {14, "GlassList"},      {15, "GapList"},
      {16, "FrameList"},      {17, "DividerList"},
      {18, "ShadeList"},      {20, "GapMixtures"},
      {21, "Conditions"},     {22, "VenetianBlinds"},
      {23, "WovenShades"},    {24, "FrittedGlass"},
      {25, "PerforatedScreens"}, {26, "VacuumGapPillar"},
      {27, "DeflectionInput"}, {28, "GlzSysDeflectionResults"},
      {29, "DeflectionInputPressureTemp"}, {30, "DeflectionInputMeasuredDeflection"},
      {31, "GlassListDeflectionResults"}, {32, "DeflectionLayerResults"},
      {33, "DeflectionGapResults"}, {34, "WindowDeflectionResults"},
  };
  for (const auto& [code, table] : tables) {
    SCOPED_TRACE(code);
    const auto rs = CLibraryGrid::CreateRecordset(code, &lib.db, true);
    ASSERT_NE(rs, nullptr);
    EXPECT_TRUE(rs->IsOpen());
    const std::string sql = rs->GetDefaultSQL(false);
    EXPECT_TRUE(std::regex_search(sql, std::regex("\\b" + table + "\\b", std::regex::icase))) << sql;
  }
  EXPECT_NE(CLibraryGrid::CreateRecordset(9, &lib.db, false), nullptr);
  for (int code : {0, 8, 12, 19, 35})
    EXPECT_EQ(CLibraryGrid::CreateRecordset(code, &lib.db, true), nullptr) << code;
}

// A calculated double with a two-state electrochromic outer lite, a window that holds it and
// records whose results went out of date, exported through the copier into a new library and
// imported from there into another: every copy calculates in its library to the source's
// numbers, and the out-of-date records arrive without results. The state glass is tried as
// the optical-data import gives it (glazing type 9, like its product) and as a plain glass
// (type 1).
TEST_F(TrafficBatch, AnElectrochromicSystemAndItsWindowCalculateAfterExportAndImportToTheSameNumbers) {
  struct Case {
    int glass, state, stateType, system, window;
  };
  const std::vector<Case> cases = {{220, 221, 9, 250, 30}, {230, 231, 1, 251, 32}};
  constexpr int kStaleWindow = 31;
  lib.db.BeginTrans();
  for (const Case& c : cases) {
    // The product is its own first state (index 0); the second state is a darker glass.
    AddFlatGlass(c.glass, "EC clear " + std::to_string(c.glass), 6.0f, 0.62f, 0.09f, 0.84f, 45);
    AddFlatGlass(c.state, "EC dark " + std::to_string(c.state), 6.0f, 0.08f, 0.11f, 0.84f, 45);
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 9 WHERE NFRC_ID = " + std::to_string(c.glass));
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = " + std::to_string(c.stateType) +
            " WHERE NFRC_ID = " + std::to_string(c.state));
    AddChromogenicRow(100 + c.glass, 0, 100 + c.glass, 0.0f);
    AddChromogenicRow(100 + c.glass, 1, 100 + c.state, 5.0f);
    AddWindowGlazing(c.system, {c.glass, kFlatClear3}, -1);
    lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = " + std::to_string(c.system));
    AddWindow(c.window, kOneLite, 920, 1420, {{c.system}});
  }
  AddWindow(kStaleWindow, kOneLite, 1020, 1320, {{kPlain}});
  lib.db.CommitTrans();

  // The records of the test, by ID range (the fixture's other systems are no concern here).
  auto calc = [&](const fs::path& file, const char* which, int first = 1, int last = 100000) {
    return testing_support::SpawnProgram(
        F7_PROGRAM, {"-db", file.string(), "-idStart", std::to_string(first), "-idStop", std::to_string(last), which, "-exit"},
        (lib.dir.path / "stderr.txt").string());
  };
  for (const auto& [which, first, last] : {std::tuple{"-calcGlz", kPlain, kPlain}, std::tuple{"-calcGlz", 250, 251},
                                           std::tuple{"-calcWin", 30, 32}}) {
    const auto run = calc(libFile, which, first, last);
    ASSERT_EQ(run.exitCode, 0) << which << " in the source: " << run.errors << Messages();
  }
  lib.Run("UPDATE GlzSys SET Status = Status + 16 WHERE ID = " + std::to_string(kPlain) + " AND ChromicsIndex = 0");
  lib.Run("UPDATE Window SET Status = Status + 16 WHERE ID = " + std::to_string(kStaleWindow) +
          " AND ChromicsIndex = 0");
  for (const Case& c : cases) {
    ASSERT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSys WHERE ID = " + std::to_string(c.system)), 2)
        << "both states are calculated in the source";
    ASSERT_GT(lib.Count("SELECT COUNT(*) FROM Window WHERE ID = " + std::to_string(c.window)), 1);
  }

  // Export: the systems, then the windows, in one run of the copier.
  const fs::path exported = lib.dir.path / "export.db", back = lib.dir.path / "back.db";
  fenrik::database::CreateBlankDatabase(exported, false);
  fenrik::database::CreateBlankDatabase(back, false);
  librecords::CopyQuestions never;
  never.askOverwrite = [](const std::string&) { return 0; };
  {
    CF5Database out;
    out.fenrik::dao::DaoDatabase::Open(exported.string());
    librecords::RecordCopier copier(lib.db, out, libFile.string(), exported.string(), false, never);
    EXPECT_EQ(copier.CopyRecords(kLibGlzSys, {cases[0].system, cases[1].system, kPlain}), 3) << Messages();
    EXPECT_EQ(copier.CopyRecords(kLibWindow, {cases[0].window, cases[1].window, kStaleWindow}), 3) << Messages();
    out.Close();
  }
  // Import of the windows, which bring their systems along, into another new library.
  {
    CF5Database in;
    in.fenrik::dao::DaoDatabase::Open(back.string());
    EXPECT_EQ(librecords::ImportRecordsFromDatabase(in, back.string(), kLibWindow,
                                                    {cases[0].window, cases[1].window, kStaleWindow},
                                                    exported.string(), false, never),
              3)
        << Messages();
    in.Close();
  }
  EXPECT_EQ(Messages().find("chromogenic"), std::string::npos) << Messages();

  for (const fs::path& file : {exported, back}) {
    SCOPED_TRACE(file.filename().string());
    {
      CF5Database there;
      there.fenrik::dao::DaoDatabase::Open(file.string());
      // Out of date in the source: no results in the copy.
      const Rows stale = ReadRows(there, "SELECT * FROM Window WHERE Name = 'Window " + std::to_string(kStaleWindow) +
                                             "' AND ChromicsIndex = 0");
      ASSERT_EQ(stale.size(), 1u);
      EXPECT_TRUE(stale[0].at("UvalWinter").IsNull());
      EXPECT_TRUE(stale[0].at("SHGC").IsNull());
      if (file == exported) {
        const Rows plain = ReadRows(there, "SELECT * FROM GlzSys WHERE Name = 'System " + std::to_string(kPlain) +
                                               "' AND ChromicsIndex = 0");
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_TRUE(plain[0].at("UvalCenterWinter").IsNull());
        EXPECT_TRUE(plain[0].at("SHGC").IsNull());
      }
      // Each state row of the product names a glazing product of the library, of a glass that
      // is there.
      for (const Case& c : cases) {
        const Rows product =
            ReadRows(there, "SELECT * FROM GlazingProperties WHERE NFRC_ID = " + std::to_string(c.glass));
        ASSERT_EQ(product.size(), 1u);

        const Rows states = ReadRows(there, "SELECT * FROM Chromogenics WHERE ParentID = " +
                                                product[0].at("GlazingID").AsString() + " ORDER BY [Index]");
        ASSERT_EQ(states.size(), 2u);
        for (const auto& state : states) {
          const Rows named =
              ReadRows(there, "SELECT * FROM GlazingProperties WHERE GlazingID = " + state.at("GlzID").AsString());
          ASSERT_EQ(named.size(), 1u) << "state " << state.at("Index").AsString();
          EXPECT_EQ(ReadRows(there, "SELECT ID FROM Glass WHERE ID = " + named[0].at("NFRC_ID").AsString()).size(), 1u);
        }
      }
      there.Close();
    }
    for (const char* which : {"-calcGlz", "-calcWin"}) {
      const auto run = calc(file, which);
      EXPECT_EQ(run.exitCode, 0) << which << ": " << run.errors;
    }
    CF5Database there;
    there.fenrik::dao::DaoDatabase::Open(file.string());
    for (const Case& c : cases) {
      SCOPED_TRACE("state glass of type " + std::to_string(c.stateType));
      const std::string system = "Name = 'System " + std::to_string(c.system) + "' ORDER BY ChromicsIndex";
      ExpectSameRows(ReadRows(lib.db, "SELECT * FROM GlzSys WHERE " + system),
                     ReadRows(there, "SELECT * FROM GlzSys WHERE " + system), "GlzSys",
                     {"ID", "Timestamp", "EnvConditions"});
      const std::string window = "Name = 'Window " + std::to_string(c.window) + "' ORDER BY ChromicsIndex";
      ExpectSameRows(ReadRows(lib.db, "SELECT * FROM Window WHERE " + window),
                     ReadRows(there, "SELECT * FROM Window WHERE " + window), "Window",
                     {"ID", "Timestamp", "EnvConditions"});
    }
    there.Close();
  }
}

// Chromogenic products numbered both ways: states 0..3 where state 0 is a glass of its own (after
// a calculation the system's base layer row names that glass, not the product), and states 1..3
// where the product is its own state 0. The Window list's and the Glazing System list's Export
// to a new library, and the Import from there into another, carry the product, its state rows
// and every state glass; each copy calculates there (-calcGlz, -calcWin) to every digit the
// source stores.
TEST_F(TrafficBatch, AChromogenicProductTravelsWithItsSystemsAndWindowsWhicheverWayItsStatesAreNumbered) {
  struct Case {
    const char* name;
    int product, firstState, states, system, window;
  };
  const std::vector<Case> cases = {{"state 0 a glass of its own", 320, 0, 4, 350, 40},
                                   {"states 1 to 3", 330, 1, 3, 351, 41}};
  lib.db.BeginTrans();
  for (const Case& c : cases) {
    AddFlatGlass(c.product, "EC product " + std::to_string(c.product), 6.0f, 0.6f, 0.1f, 0.84f, 45);
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 9 WHERE NFRC_ID = " + std::to_string(c.product));
    for (int k = 0; k < c.states; ++k) {
      const int state = c.firstState + k, glass = c.product + 1 + k;
      AddFlatGlass(glass, "EC " + std::to_string(c.product) + " state " + std::to_string(state), 6.0f,
                   0.6f - 0.13f * static_cast<float>(state), 0.1f, 0.84f, 45);
      AddChromogenicRow(100 + c.product, state, 100 + glass, static_cast<float>(state));
    }
    AddWindowGlazing(c.system, {c.product, kFlatClear3}, -1);
    lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = " + std::to_string(c.system));
    AddWindow(c.window, kOneLite, 920, 1420, {{c.system}});
  }
  lib.db.CommitTrans();
  // The window rows show the last state (state 0 is no state of the second product).
  auto calc = [&](const fs::path& file, const char* which, int first, int last) {
    return testing_support::SpawnProgram(F7_PROGRAM,
                                         {"-db", file.string(), "-ChromogenicStateIndex", "-99", "-idStart",
                                          std::to_string(first), "-idStop", std::to_string(last), which, "-exit"},
                                         (lib.dir.path / "stderr.txt").string());
  };
  for (const auto& [which, first, last] : {std::tuple{"-calcGlz", 350, 351}, std::tuple{"-calcWin", 40, 41}}) {
    const auto run = calc(libFile, which, first, last);
    ASSERT_EQ(run.exitCode, 0) << which << " in the source: " << run.errors << Messages();
  }
  // The fault's own shape: the base layer row names state 0's glass, not the product.
  ASSERT_EQ(lib.Count("SELECT ID FROM GlassList WHERE ParentID = 350 AND [Index] = 1 AND ChromicsIndex = 0"), 321);

  const fs::path windows = lib.dir.path / "windows.db", systems = lib.dir.path / "systems.db",
                 back = lib.dir.path / "back.db";
  for (const fs::path& file : {windows, systems, back}) fenrik::database::CreateBlankDatabase(file, false);
  librecords::CopyQuestions never;
  never.askOverwrite = [](const std::string&) { return 0; };
  const auto exportTo = [&](const fs::path& file, int type, const std::vector<std::int32_t>& ids) {
    CF5Database out;
    out.fenrik::dao::DaoDatabase::Open(file.string());
    librecords::RecordCopier copier(lib.db, out, libFile.string(), file.string(), false, never);
    EXPECT_EQ(copier.CopyRecords(type, ids), static_cast<int>(ids.size())) << Messages();
    out.Close();
  };
  exportTo(windows, kLibWindow, {40, 41});
  exportTo(systems, kLibGlzSys, {350, 351});
  {
    CF5Database in;
    in.fenrik::dao::DaoDatabase::Open(back.string());
    EXPECT_EQ(librecords::ImportRecordsFromDatabase(in, back.string(), kLibWindow, {40, 41}, windows.string(), false,
                                                    never),
              2)
        << Messages();
    in.Close();
  }
  EXPECT_EQ(Messages().find("chromogenic"), std::string::npos) << Messages();

  for (const fs::path& file : {windows, systems, back}) {
    SCOPED_TRACE(file.filename().string());
    const bool withWindows = file != systems;
    {
      CF5Database there;
      there.fenrik::dao::DaoDatabase::Open(file.string());
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows product =
            ReadRows(there, "SELECT * FROM GlazingProperties WHERE NFRC_ID = " + std::to_string(c.product));
        ASSERT_EQ(product.size(), 1u) << "the product is there";
        EXPECT_EQ(product[0].at("GlazingTypeID").AsLong(), 9);
        const Rows states = ReadRows(there, "SELECT * FROM Chromogenics WHERE ParentID = " +
                                                product[0].at("GlazingID").AsString() + " ORDER BY [Index]");
        ASSERT_EQ(states.size(), static_cast<std::size_t>(c.states));
        for (std::size_t k = 0; k < states.size(); ++k) {
          EXPECT_EQ(states[k].at("Index").AsLong(), c.firstState + static_cast<int>(k));
          const Rows named =
              ReadRows(there, "SELECT NFRC_ID FROM GlazingProperties WHERE GlazingID = " + states[k].at("GlzID").AsString());
          ASSERT_EQ(named.size(), 1u);
          EXPECT_EQ(named[0].at("NFRC_ID").AsLong(), c.product + 1 + static_cast<int>(k));
        }
      }
      there.Close();
    }
    for (const auto& [which, first, last] : {std::tuple{"-calcGlz", 350, 351}, std::tuple{"-calcWin", 40, 41}}) {
      if (!withWindows && std::string(which) == "-calcWin") continue;
      const auto run = calc(file, which, first, last);
      EXPECT_EQ(run.exitCode, 0) << which << ": " << run.errors;
    }
    CF5Database there;
    there.fenrik::dao::DaoDatabase::Open(file.string());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string system = "ID = " + std::to_string(c.system) + " ORDER BY ChromicsIndex";
      const Rows here = ReadRows(lib.db, "SELECT * FROM GlzSys WHERE " + system);
      EXPECT_EQ(here.size(), static_cast<std::size_t>(c.firstState == 0 ? c.states : c.states + 1));
      ExpectSameRows(here, ReadRows(there, "SELECT * FROM GlzSys WHERE " + system), "GlzSys", {"Timestamp", "EnvConditions"});
      const std::string layers = "ParentID = " + std::to_string(c.system) + " ORDER BY ChromicsIndex, [Index]";
      ExpectSameRows(ReadRows(lib.db, "SELECT * FROM GlassList WHERE " + layers),
                     ReadRows(there, "SELECT * FROM GlassList WHERE " + layers), "GlassList", {"GlassTimestamp"});
      if (!withWindows) continue;
      const WindowResults a = Results(lib.db, c.window), b = Results(there, c.window);
      ExpectSameRows(a.window, b.window, "Window", {"Timestamp", "EnvConditions"});
      ExpectSameRows(a.lites, b.lites, "GlzSysList", {"GlzSysTimestamp"});
    }
    there.Close();
  }
}

// Rows loaded from an XML export against the rows they were written from: the row writer writes
// a Null number as 0.
void ExpectSameExportedRows(const Rows& a, const Rows& b, const char* table, std::initializer_list<const char*> skipped = {}) {
  ASSERT_EQ(a.size(), b.size()) << table;
  for (std::size_t r = 0; r < a.size(); ++r)
    for (const auto& [column, value] : a[r]) {
      if (std::find_if(skipped.begin(), skipped.end(), [&](const char* k) { return column == k; }) != skipped.end())
        continue;
      ASSERT_TRUE(b[r].count(column)) << table << "." << column;
      const fenrik::dao::DaoVariant& other = b[r].at(column);
      const bool nullAsZero = value.IsNull() && other.IsNumeric() && other.AsDouble() == 0.0;
      EXPECT_TRUE(nullAsZero || Same(value, other)) << table << " row " << r << " column " << column << ": "
                                                    << (value.IsNull() ? "Null" : value.AsString()) << " here, "
                                                    << (other.IsNull() ? "Null" : other.AsString()) << " there";
    }
}

// The rows of an XML export of records loaded into the library file, each row element (one with
// elements inside) a row of its table, replacing a row of the same key; its leaf elements are the
// columns, an empty one Null; a record written at several references is loaded once. What an
// import of the file back into a library writes.
void LoadExportedRows(const fs::path& xml, const fs::path& file) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(xml.c_str())) << xml;
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
  std::set<std::string> loaded;
  const std::function<void(const pugi::xml_node&)> load = [&](const pugi::xml_node& row) {
    std::vector<std::pair<std::string, std::string>> columns;
    for (pugi::xml_node c : row.children()) {
      if (c.type() != pugi::node_element) continue;
      if (c.first_child().type() == pugi::node_element) load(c);
      else columns.emplace_back(c.name(), c.child_value());
    }
    // A record written at each reference to it is loaded once (not every table has a key).
    std::string whole = row.name();
    for (const auto& [name, value] : columns) whole += "|" + name + "=" + value;
    if (!loaded.insert(whole).second) return;
    std::string names, marks;
    for (const auto& [name, value] : columns) {
      names += (names.empty() ? "\"" : ", \"") + name + "\"";
      marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT OR REPLACE INTO \"" + std::string(row.name()) + "\" (" + names + ") VALUES (" + marks + ")";
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(raw) << sql;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const std::string& v = columns[k].second;
      if (v.empty()) sqlite3_bind_null(st, static_cast<int>(k + 1));
      else sqlite3_bind_text(st, static_cast<int>(k + 1), v.c_str(), -1, SQLITE_TRANSIENT);
    }
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(raw) << sql;
    sqlite3_finalize(st);
  };
  for (pugi::xml_node record : doc.document_element().children())
    if (record.type() == pugi::node_element) load(record);
  sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
}

// The chromogenic products numbered both ways (state 0 a glass of its own; states 1 to 3 with
// the product its own state 0) go with their systems and windows into -DBExportXML: the product's
// glass and optical data, its Chromogenics rows and every state glass. Loaded back into a copy of
// the library that has lost the products, their states and the systems and windows, the file
// calculates there (-calcGlz, -calcWin) to every digit the source stores.
TEST_F(TrafficBatch, AnXmlExportCarriesTheChromogenicProductWhicheverWayItsStatesAreNumbered) {
  struct Case {
    const char* name;
    int product, firstState, states, system, window;
  };
  const std::vector<Case> cases = {{"state 0 a glass of its own", 320, 0, 4, 350, 40},
                                   {"states 1 to 3", 330, 1, 3, 351, 41}};
  lib.db.BeginTrans();
  for (const Case& c : cases) {
    AddFlatGlass(c.product, "EC product " + std::to_string(c.product), 6.0f, 0.6f, 0.1f, 0.84f, 45);
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 9 WHERE NFRC_ID = " + std::to_string(c.product));
    for (int k = 0; k < c.states; ++k) {
      const int state = c.firstState + k, glass = c.product + 1 + k;
      AddFlatGlass(glass, "EC " + std::to_string(c.product) + " state " + std::to_string(state), 6.0f,
                   0.6f - 0.13f * static_cast<float>(state), 0.1f, 0.84f, 45);
      AddChromogenicRow(100 + c.product, state, 100 + glass, static_cast<float>(state));
    }
    AddWindowGlazing(c.system, {c.product, kFlatClear3}, -1);
    lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = " + std::to_string(c.system));
    AddWindow(c.window, kOneLite, 920, 1420, {{c.system}});
  }
  lib.db.CommitTrans();
  const auto program = [&](const fs::path& file, std::vector<std::string> args) {
    args.insert(args.begin(), {"-db", file.string()});
    args.push_back("-exit");
    return testing_support::SpawnProgram(F7_PROGRAM, args, (lib.dir.path / "stderr.txt").string());
  };
  const auto calc = [&](const fs::path& file, const char* which, int first, int last) {
    return program(file, {"-ChromogenicStateIndex", "-99", "-idStart", std::to_string(first), "-idStop",
                          std::to_string(last), which});
  };
  for (const auto& [which, first, last] : {std::tuple{"-calcGlz", 350, 351}, std::tuple{"-calcWin", 40, 41}}) {
    const auto run = calc(libFile, which, first, last);
    ASSERT_EQ(run.exitCode, 0) << which << " in the source: " << run.errors;
  }
  ASSERT_EQ(lib.Count("SELECT ID FROM GlassList WHERE ParentID = 350 AND [Index] = 1 AND ChromicsIndex = 0"), 321);

  struct Export {
    const char* table;
    const char* ids;
    bool windows;
  };
  for (const Export& e : {Export{"GlzSys", "350, 351", false}, Export{"Window", "40, 41", true}}) {
    SCOPED_TRACE(e.table);
    const fs::path xml = lib.dir.path / (std::string(e.table) + ".xml");
    const auto exported = program(libFile, {"-DBExportTable", e.table, "-DBExportIDList", e.ids, "-DBExportXML", xml.string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors;
    // A copy of the library without the products, their states and optical data, and without the
    // systems and windows.
    const fs::path back = lib.dir.path / (std::string("back-") + e.table + ".db");
    fs::copy_file(libFile, back, fs::copy_options::overwrite_existing);
    {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(back.c_str(), &raw), SQLITE_OK);
      const char* lose =
          "DELETE FROM Chromogenics WHERE ParentID IN (SELECT GlazingID FROM GlazingProperties WHERE NFRC_ID BETWEEN 320 AND 339);"
          "DELETE FROM SpectralData WHERE GlazingID IN (SELECT GlazingID FROM GlazingProperties WHERE NFRC_ID BETWEEN 320 AND 339);"
          "DELETE FROM GlazingProperties WHERE NFRC_ID BETWEEN 320 AND 339; DELETE FROM Glass WHERE ID BETWEEN 320 AND 339;"
          "DELETE FROM GlzSys WHERE ID IN (350, 351); DELETE FROM GlassList WHERE ParentID IN (350, 351);"
          "DELETE FROM GapList WHERE ParentID IN (350, 351); DELETE FROM Window WHERE ID IN (40, 41);"
          "DELETE FROM GlzSysList WHERE ParentID IN (40, 41); DELETE FROM FrameList WHERE ParentID IN (40, 41);"
          "DELETE FROM DividerList WHERE ParentID IN (40, 41);";
      ASSERT_EQ(sqlite3_exec(raw, lose, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
      sqlite3_close(raw);
    }
    LoadExportedRows(xml, back);
    CF5Database there;
    there.fenrik::dao::DaoDatabase::Open(back.string());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // The product and every state glass, with their optical data and the state rows.
      for (int glass = c.product; glass <= c.product + c.states; ++glass) {
        const std::string where = " FROM GlazingProperties WHERE NFRC_ID = " + std::to_string(glass);
        ExpectSameExportedRows(ReadRows(lib.db, "SELECT *" + where), ReadRows(there, "SELECT *" + where), "GlazingProperties");
        const std::string spectra = "SELECT * FROM SpectralData WHERE GlazingID IN (SELECT GlazingID" + where +
                                    ") ORDER BY WavelengthIndex, AngleIndex";
        const Rows spectrum = ReadRows(lib.db, spectra);
        EXPECT_FALSE(spectrum.empty()) << glass;
        ExpectSameExportedRows(spectrum, ReadRows(there, spectra), "SpectralData");
      }
      const std::string states = "SELECT * FROM Chromogenics WHERE ParentID IN (SELECT GlazingID FROM GlazingProperties "
                                 "WHERE NFRC_ID = " + std::to_string(c.product) + ") ORDER BY [Index]";
      const Rows stateRows = ReadRows(lib.db, states);
      EXPECT_EQ(stateRows.size(), static_cast<std::size_t>(c.states));
      ExpectSameExportedRows(stateRows, ReadRows(there, states), "Chromogenics");
    }
    there.Close();
    // Marked out of date, so that the calculation there writes every result again.
    {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(back.c_str(), &raw), SQLITE_OK);
      sqlite3_exec(raw, "UPDATE GlzSys SET Status = Status | 16, UvalCenterWinter = 0 WHERE ID IN (350, 351);"
                        "UPDATE Window SET Status = Status | 16, UvalWinter = 0 WHERE ID IN (40, 41)",
                   nullptr, nullptr, nullptr);
      sqlite3_close(raw);
    }
    for (const auto& [which, first, last] : {std::tuple{"-calcGlz", 350, 351}, std::tuple{"-calcWin", 40, 41}}) {
      if (!e.windows && std::string(which) == "-calcWin") continue;
      const auto run = calc(back, which, first, last);
      EXPECT_EQ(run.exitCode, 0) << which << ": " << run.errors;
    }
    there.fenrik::dao::DaoDatabase::Open(back.string());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string system = "ID = " + std::to_string(c.system) + " ORDER BY ChromicsIndex";
      const Rows here = ReadRows(lib.db, "SELECT * FROM GlzSys WHERE " + system);
      EXPECT_EQ(here.size(), static_cast<std::size_t>(c.firstState == 0 ? c.states : c.states + 1));
      ExpectSameExportedRows(here, ReadRows(there, "SELECT * FROM GlzSys WHERE " + system), "GlzSys", {"Timestamp"});
      const std::string layers = "ParentID = " + std::to_string(c.system) + " ORDER BY ChromicsIndex, [Index]";
      ExpectSameExportedRows(ReadRows(lib.db, "SELECT * FROM GlassList WHERE " + layers),
                             ReadRows(there, "SELECT * FROM GlassList WHERE " + layers), "GlassList", {"GlassTimestamp"});
      if (!e.windows) continue;
      const WindowResults a = Results(lib.db, c.window), b = Results(there, c.window);
      ExpectSameExportedRows(a.window, b.window, "Window", {"Timestamp"});
      ExpectSameExportedRows(a.lites, b.lites, "GlzSysList", {"GlzSysTimestamp"});
    }
    there.Close();
  }
}

// ---- Runs stopped in the middle ------------------------------------------------------------

// Starts command with TMPDIR set to tmp (the temporary copies of a stopped import stay in the
// test's own folder), and the hold file of a held batch run when there is one.
pid_t Start(const std::vector<std::string>& command, const std::string& errFile, const fs::path& tmp) {
  fs::create_directories(tmp);
  std::string tmpdir = "TMPDIR=" + tmp.string();
  const char* held = std::getenv("FENRIK_TEST_HOLD_FILE");
  std::string hold = held ? std::string("FENRIK_TEST_HOLD_FILE=") + held : std::string();
  std::vector<std::string> all = command;
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  char* envp[] = {tmpdir.data(), held ? hold.data() : nullptr, nullptr};
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Stops the child after ms milliseconds (SIGKILL: no chance to tidy up); true when it was
// still running then.
bool KillAfter(pid_t pid, int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  int status = 0;
  const bool running = waitpid(pid, &status, WNOHANG) == 0;
  if (running) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return running;
}

// The number of windows of file whose results are no longer the placeholders (-1 while the
// file is locked).
int CalculatedWindows(const fs::path& file) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  int count = -1;
  sqlite3_exec(
      raw, "SELECT COUNT(*) FROM Window WHERE ChromicsIndex=0 AND UvalWinter<>9.5",
      [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = values[0] ? std::atoi(values[0]) : -1;
        return 0;
      },
      &count, nullptr);
  sqlite3_close(raw);
  return count;
}

// Stops the child (SIGKILL) once at least `done` windows of file are calculated and ms more
// milliseconds have passed; true when it was still running then.
bool KillWhenCalculated(pid_t pid, const fs::path& file, int done, int ms) {
  int status = 0;
  for (int i = 0; i < 1200 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    if (CalculatedWindows(file) >= done) return KillAfter(pid, ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return KillAfter(pid, 0);
}

// Reopened as the program reopens it (read and write, so that the journal of a stopped write
// is rolled back), then checked.
std::string IntegrityCheck(const fs::path& file) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return "cannot open";
  std::string result;
  const int rc = sqlite3_exec(
      raw, "PRAGMA integrity_check",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += values[0] ? values[0] : "";
        return 0;
      },
      &result, nullptr);
  if (rc != SQLITE_OK) result = sqlite3_errmsg(raw);
  sqlite3_close(raw);
  return result;
}

// The same rows, timestamps aside.
bool SameRows(const Rows& a, const Rows& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r)
    for (const auto& [column, value] : a[r])
      if (column.find("Timestamp") == std::string::npos && (!b[r].count(column) || !Same(value, b[r].at(column))))
        return false;
  return true;
}
bool SameResults(const WindowResults& a, const WindowResults& b) {
  return SameRows(a.window, b.window) && SameRows(a.lites, b.lites) && SameRows(a.frames, b.frames) &&
         SameRows(a.dividers, b.dividers);
}

// A window of the library with everything it refers to: its lites, frame sections and the
// glazing systems with their layers and gaps.
std::string WholeWindowFault(fenrik::dao::DaoDatabase& db, std::int32_t id) {
  const std::string n = std::to_string(id);
  const Rows window = ReadRows(db, "SELECT * FROM Window WHERE ID=" + n + " AND ChromicsIndex=0");
  if (window.size() != 1) return "no base row";
  const int lites = window[0].at("NVisionAreas").AsLong();
  const Rows glzsys = ReadRows(db, "SELECT * FROM GlzSysList WHERE ParentID=" + n + " AND ChromicsIndex=0");
  if (static_cast<int>(glzsys.size()) != lites) return "lites missing";
  if (ReadRows(db, "SELECT * FROM FrameList WHERE ParentID=" + n).size() != (lites > 1 ? 7u : 4u))
    return "frame sections missing";
  for (const auto& lite : glzsys) {
    const std::string g = lite.at("GlzSysID").AsString();
    const Rows sys = ReadRows(db, "SELECT * FROM GlzSys WHERE ID=" + g + " AND ChromicsIndex=0");
    if (sys.size() != 1) return "glazing system " + g + " missing";
    const auto layers = static_cast<std::size_t>(sys[0].at("NLayers").AsLong());
    if (ReadRows(db, "SELECT * FROM GlassList WHERE ParentID=" + g + " AND ChromicsIndex=0").size() != layers)
      return "layers of " + g + " missing";
    if (ReadRows(db, "SELECT * FROM GapList WHERE ParentID=" + g).size() + 1 != layers) return "gaps of " + g + " missing";
    for (const auto& layer : ReadRows(db, "SELECT * FROM GlassList WHERE ParentID=" + g + " AND ShadeFlag=0"))
      if (ReadRows(db, "SELECT ID FROM Glass WHERE ID=" + layer.at("ID").AsString()).empty()) return "glass missing";
  }
  return "";
}

class KilledRuns : public TrafficBatch {
 protected:
  KilledRuns() {
    AddWindows();
    // More windows of the same kinds, so that a run takes long enough to be stopped.
    lib.db.BeginTrans();
    for (int i = 0; i < 18; ++i) AddWindow(20 + i, kOneLite, 920 + 10 * i, 1420, {{i % 2 ? kPlain : kBlinded}});
    lib.db.CommitTrans();
  }
  std::vector<int> WindowIDs(fenrik::dao::DaoDatabase& db) {
    std::vector<int> ids;
    for (const auto& r : ReadRows(db, "SELECT ID FROM Window WHERE ChromicsIndex=0 AND ID>0 ORDER BY ID"))
      ids.push_back(r.at("ID").AsLong());
    return ids;
  }
};

// The batch calculation stopped at different moments: the library passes its integrity check,
// and every window holds either its results from before or exactly those of a full run.
TEST_F(KilledRuns, ABatchCalculationStoppedAnywhereLeavesEveryWindowAsBeforeOrCalculated) {
  const fs::path full = lib.dir.path / "full.db";
  fs::copy_file(libFile, full);
  ASSERT_NE(CalcWindows(full).exitCode, -1);
  std::map<int, WindowResults> before, after;
  {
    CF5Database done;
    done.fenrik::dao::DaoDatabase::Open(full.string());
    for (int id : WindowIDs(lib.db)) {
      before[id] = Results(lib.db, id);
      after[id] = Results(done, id);
    }
  }
  int stoppedMidway = 0;
  // Stopped before anything is done, after 1, 4 and 9 windows (plus a little), and where the
  // run waits for the test after it has committed a group (held: -1), which stops it midway
  // however fast or loaded the machine is.
  const std::vector<int> ids = WindowIDs(lib.db);
  ASSERT_GT(ids.size(), 12u);
  const std::pair<int, int> moments[] = {{0, 0}, {1, 0}, {4, 70}, {9, 20}, {-1, 0}};
  for (const auto& [done, ms] : moments) {
    SCOPED_TRACE(done < 0 ? std::string("held after a commit")
                          : std::to_string(done) + " windows + " + std::to_string(ms) + " ms");
    const fs::path run = lib.dir.path / ("run" + std::to_string(done) + ".db");
    fs::copy_file(libFile, run);
    const int calculatedBefore = CalculatedWindows(run);
    std::optional<testing_support::HeldBatch> hold;
    if (done < 0) hold.emplace(lib.dir.path / "hold", ids[1]);
    const pid_t pid = Start({F7_PROGRAM, "-db", run.string(), "-idStart", "1", "-idStop", "1000", "-delay",
                             done < 0 ? "0" : "150", "-calcWin", "-exit"},
                            (lib.dir.path / "killed.txt").string(), lib.dir.path / "tmp");
    ASSERT_GT(pid, 0);
    bool killed = false;
    if (hold) {
      const std::string fault =
          hold->KillAfterACommit(pid, ids[ids.size() / 2], 2, [&] { return CalculatedWindows(run); }, calculatedBefore);
      EXPECT_EQ(fault, "");
      killed = fault.empty();
    } else {
      killed = done == 0 ? KillAfter(pid, 300) : KillWhenCalculated(pid, run, done, ms);
    }
    EXPECT_EQ(IntegrityCheck(run), "ok");
    CF5Database db;
    db.fenrik::dao::DaoDatabase::Open(run.string());
    int calculated = 0, untouched = 0;
    for (int id : ids) {
      const WindowResults now = Results(db, id);
      const bool asBefore = SameResults(now, before[id]), asAfter = SameResults(now, after[id]);
      EXPECT_TRUE(asBefore || asAfter) << "window " << id << " is neither as before nor fully calculated";
      if (asAfter && !asBefore) ++calculated;
      if (asBefore && !asAfter) ++untouched;
    }
    db.Close();
    if (hold) {
      EXPECT_GT(calculated, 0);
      EXPECT_GT(untouched, 0);
    }
    if (killed && calculated > 0 && untouched > 0) ++stoppedMidway;
  }
  // At least one of the runs was stopped with some windows done and some still to do.
  EXPECT_GT(stoppedMidway, 0);
}

// An export and an import stopped at different moments: both libraries pass their integrity
// check, the source is unchanged, and every window in the target is whole.
TEST_F(KilledRuns, AnExportOrImportStoppedAnywhereLeavesOnlyWholeWindows) {
  const std::string sourceBytes = [&] {
    std::ifstream in(libFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  const auto windows = WindowIDs(lib.db);
  lib.db.Close();
  int stoppedMidway = 0;
  for (const char* mode : {"export", "import"}) {
    for (int ms : {100, 300, 700, 1500}) {
      SCOPED_TRACE(std::string(mode) + " " + std::to_string(ms) + " ms");
      const fs::path target = lib.dir.path / (std::string(mode) + std::to_string(ms) + ".db");
      fenrik::database::CreateBlankDatabase(target, false);
      const pid_t pid = Start({KILL_HELPER, mode, libFile.string(), target.string(), "20"},
                              (lib.dir.path / "killed.txt").string(), lib.dir.path / "tmp");
      ASSERT_GT(pid, 0);
      const bool killed = KillAfter(pid, ms);
      EXPECT_EQ(IntegrityCheck(target), "ok");
      EXPECT_EQ(IntegrityCheck(libFile), "ok");
      CF5Database db;
      db.fenrik::dao::DaoDatabase::Open(target.string());
      const auto copied = WindowIDs(db);
      for (int id : copied) EXPECT_EQ(WholeWindowFault(db, id), "") << "window " << id;
      // No row below a window that is not there.
      EXPECT_EQ(ReadRows(db, "SELECT * FROM GlzSysList WHERE ParentID NOT IN (SELECT ID FROM Window)").size(), 0u);
      db.Close();
      if (killed && !copied.empty() && copied.size() < windows.size() - 1) ++stoppedMidway;
    }
    // Stopped where the helper waits after three windows, however fast or loaded the machine.
    SCOPED_TRACE(std::string(mode) + " held after three windows");
    const fs::path target = lib.dir.path / (std::string(mode) + "-held.db"), held = lib.dir.path / "held.txt";
    fenrik::database::CreateBlankDatabase(target, false);
    std::error_code ec;
    fs::remove(held, ec);
    const pid_t pid = Start({KILL_HELPER, mode, libFile.string(), target.string(), "0", "3", held.string()},
                            (lib.dir.path / "killed.txt").string(), lib.dir.path / "tmp");
    ASSERT_GT(pid, 0);
    int status = 0;
    bool running = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!fs::exists(held) && std::chrono::steady_clock::now() < deadline &&
           (running = waitpid(pid, &status, WNOHANG) == 0))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(running) << "the helper ended before its third window";
    ASSERT_TRUE(KillAfter(pid, 0));
    EXPECT_EQ(IntegrityCheck(target), "ok");
    CF5Database db;
    db.fenrik::dao::DaoDatabase::Open(target.string());
    const auto copied = WindowIDs(db);
    for (int id : copied) EXPECT_EQ(WholeWindowFault(db, id), "") << "window " << id;
    EXPECT_LE(copied.size(), 3u);
    db.Close();
    if (!copied.empty() && copied.size() < windows.size() - 1) ++stoppedMidway;
  }
  std::ifstream in(libFile, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == sourceBytes);
  EXPECT_GT(stoppedMidway, 0);
  lib.db.fenrik::dao::DaoDatabase::Open(libFile.string());
}

// An import killed before it removed the temporary copy of its source left the copy behind for
// good. Copies are named after the importing process: the next import removes those of
// processes that no longer run, with their journal files, and keeps those of running ones and
// every other file. (A process that has ended stands for one killed while importing.)
TEST_F(KilledRuns, TheNextImportRemovesTheCopiesOfKilledImports) {
  lib.db.Close();
  const fs::path tmp = lib.dir.path / "stale-tmp";
  fs::create_directories(tmp);
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  int status = 0;
  waitpid(ended, &status, 0);
  const std::string dead = "fenrik-import-" + std::to_string(ended) + "-";
  const std::string alive = "fenrik-import-" + std::to_string(getpid()) + "-";
  const std::vector<std::string> stale = {dead + "a1b2c3.mdb", dead + "a1b2c3.mdb-journal", dead + "zz9911.mdb"};
  const std::vector<std::string> kept = {alive + "q7w8e9.mdb", "fenrik-import-notapid-a1b2c3.mdb", "other.mdb",
                                         dead + "a1b2c3.txt"};
  for (const auto& name : stale) std::ofstream(tmp / name) << "left by a killed import";
  for (const auto& name : kept) std::ofstream(tmp / name) << "not an import's copy";
  const fs::path target = lib.dir.path / "import-after-kill.db";
  fenrik::database::CreateBlankDatabase(target, false);
  const pid_t pid = Start({KILL_HELPER, "import", libFile.string(), target.string(), "0"},
                          (lib.dir.path / "import.txt").string(), tmp);
  ASSERT_GT(pid, 0);
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tmp)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(target.string());
  EXPECT_FALSE(WindowIDs(db).empty());
  db.Close();
  lib.db.fenrik::dao::DaoDatabase::Open(libFile.string());
}

}  // namespace
