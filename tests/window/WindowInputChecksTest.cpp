// A window's child rows and inputs on a copy of the example library, calculated both by `f7 -calcWin`
// and by the list's Calc: rows belong to their section by Index whatever order they are stored
// in, and a window with an impossible input is refused by name with every row left as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dao/DaoRecordset.h"
#include "../support/ListCalcThreads.h"
#include "../support/ProgramRun.h"
#include "../support/RefusedStatement.h"
#include "../support/SqliteDump.h"
#include "../support/StoredRows.h"
#include "../support/TestLibraryDatabase.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "glzsys/GlzSysServices.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/engine/EdgeCorrelationTables.h"
#include "glzsys/optics/EngineOptics.h"
#include "kalde/KaldeDocument.h"
#include "base/BatchCommit.h"
#include "glzsys/GlzSysBulkCalc.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "mainframe/BulkCalc.h"
#include "platform/dao/DaoConnection.h"
#include "window/WindowBulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerRS.h"
#include "window/F5Set.h"
#include "window/WindowFaceSource.h"
#include "window/WindowServices.h"

namespace fs = std::filesystem;

namespace {

class WindowInputChecksTest : public testing::Test {
 protected:
  testing_support::TempFolder dir;
  fs::path pristine = dir.path / "pristine.mdb";
  CF5Database db;  // the main database the list's Calc puts back after its run
  fs::path blank = dir.path / "blank.mdb";
  std::string savedPath = RunningProgram().m_strMainDatabasePath;
  int savedThreads = thePreferences.CalcThreads;

  WindowInputChecksTest() {
    const fs::path data = fs::path(FENRIK_EXAMPLE_LIBRARY).parent_path();
    fs::copy_file(FENRIK_EXAMPLE_LIBRARY, pristine);
    for (const char* model : {"example-kalde-frame.kld", "example-kalde-divider.kld"})
      fs::copy_file(data / model, dir.path / model);
    fs::copy_file(FENRIK_EXAMPLE_LIBRARY, blank);
    db.fenrik::dao::DaoDatabase::Open(blank.string());
    RunningProgram().m_strMainDatabasePath = blank.string();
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
  ~WindowInputChecksTest() override {
    SetShadingLayerLookup(nullptr);
    SetShadingLayerPreparer(nullptr);
    SetBsdfPathOpticalCalcs(nullptr);
    thePreferences.CalcThreads = savedThreads;
    SetMainDatabase(nullptr);
    db.Close();
    RunningProgram().m_strMainDatabasePath = savedPath;
  }

  // A copy of the example library named `name`, changed by `sql` (run on the file itself).
  fs::path Library(const std::string& name, const std::string& sql) {
    const fs::path file = dir.path / name;
    fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(file.string().c_str(), &raw), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(raw);
    return file;
  }

  // `f7 -calcWin` of window `id` of `file`: its exit code and standard error.
  testing_support::ProgramRun Batch(const fs::path& file, int id, const std::vector<std::string>& settings = {}) {
    return Run(file, "-calcWin", id, id, settings);
  }
  // `f7 <calc> -idStart from -idStop to` on `file`, with those lines in its settings file.
  testing_support::ProgramRun Run(const fs::path& file, const std::string& calc, int from, int to,
                                  const std::vector<std::string>& settings = {}) {
    std::vector<std::string> args;
    if (!settings.empty()) {
      const fs::path ini = dir.path / "settings.ini";
      std::string text = "[FENRIK7]\n";
      for (const std::string& line : settings) text += line + "\n";
      FILE* f = std::fopen(ini.string().c_str(), "w");
      std::fputs(text.c_str(), f);
      std::fclose(f);
      args = {"-ini", ini.string()};
    }
    for (const std::string& a : {std::string("-db"), file.string(), std::string("-idStart"), std::to_string(from),
                                 std::string("-idStop"), std::to_string(to), calc, std::string("-exit")})
      args.push_back(a);
    return testing_support::SpawnProgram(F7_PROGRAM, args, (dir.path / "errors.txt").string());
  }
  // The list's Calc of window `id` of `file`, on one thread.
  static testing_support::ListCalcRun List(const fs::path& file, int id) {
    return testing_support::ListCalcOn(file, 1, kLibWindow, {id}, {});
  }

  // `f7 -calcGlz` of system `id` of `file`.
  testing_support::ProgramRun BatchSystem(const fs::path& file, int id) {
    const std::string i = std::to_string(id);
    return testing_support::SpawnProgram(F7_PROGRAM, {"-db", file.string(), "-idStart", i, "-idStop", i, "-calcGlz", "-exit"},
                                         (dir.path / "errors.txt").string());
  }

  // The system's rows and its layers' and gaps' rows, ordered.
  static std::string SystemRows(const fs::path& file, int id) {
    const std::string i = std::to_string(id);
    return Select(file, {"SELECT * FROM GlzSys WHERE ID = " + i + " ORDER BY ChromicsIndex",
                         "SELECT * FROM GlassList WHERE ParentID = " + i + " ORDER BY ChromicsIndex, [Index]",
                         "SELECT * FROM GapList WHERE ParentID = " + i + " ORDER BY [Index]"});
  }
  static std::string Select(const fs::path& file, const std::vector<std::string>& queries) {
    std::string all;
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const std::string& sql : queries)
      sqlite3_exec(
          raw, sql.c_str(),
          [](void* p, int n, char** values, char**) {
            std::string& out = *static_cast<std::string*>(p);
            for (int k = 0; k < n; ++k) out += std::string(values[k] ? values[k] : "NULL") + "|";
            out += "\n";
            return 0;
          },
          &all, nullptr);
    sqlite3_close(raw);
    return all;
  }

  // The window's rows, each child table ordered by its Index (whatever the storage order).
  static std::string WindowRows(const fs::path& file, int id) {
    const std::string i = std::to_string(id);
    std::string all;
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const std::string& sql :
         {"SELECT ID, ChromicsIndex, Status, UvalWinter, UvalSummer, Tvis, SHGC, CI FROM Window WHERE ID = " + i +
              " ORDER BY ChromicsIndex",
          "SELECT * FROM GlzSysList WHERE ParentID = " + i + " ORDER BY ChromicsIndex, [Index]",
          "SELECT * FROM FrameList WHERE ParentID = " + i + " ORDER BY [Index]",
          "SELECT * FROM DividerList WHERE ParentID = " + i + " ORDER BY [Index]"}) {
      sqlite3_exec(
          raw, sql.c_str(),
          [](void* p, int n, char** values, char**) {
            std::string& out = *static_cast<std::string*>(p);
            for (int k = 0; k < n; ++k) out += std::string(values[k] ? values[k] : "NULL") + "|";
            out += "\n";
            return 0;
          },
          &all, nullptr);
    }
    sqlite3_close(raw);
    return all;
  }
  static double Number(const fs::path& file, const std::string& sql) {
    const std::string text = testing_support::StoredValue(file, sql);
    return text.empty() ? -1.0 : std::stod(text);
  }
};

// Window 2 with lite 1 on the triple, lite 2 on the single and a frame of its own on each of its
// seven sections, its FrameList rows inserted in section order and last first.
std::string MixedSectionsWindow(bool lastFirst) {
  std::string sql =
      "BEGIN; UPDATE GlzSysList SET GlzSysID = 4 WHERE ParentID = 2 AND [Index] = 1;"
      "UPDATE GlzSysList SET GlzSysID = 1 WHERE ParentID = 2 AND [Index] = 2;"
      "UPDATE Window SET Status = Status | 16 WHERE ID = 2;"
      "CREATE TEMP TABLE f AS SELECT * FROM FrameList WHERE ParentID = 2; DELETE FROM FrameList WHERE ParentID = 2;";
  const int frames[7] = {1, 2, 3, 4, 1, 2, 3};
  for (int k = 0; k < 7; ++k) {
    const int section = lastFirst ? 7 - k : k + 1;
    sql += "INSERT INTO FrameList SELECT ParentID, [Index], " + std::to_string(frames[section - 1]) +
           ", Width, 0, Area, EdgeArea, 0, 0 FROM f WHERE [Index] = " + std::to_string(section) + ";";
  }
  return sql + "DROP TABLE f; COMMIT;";
}

// The frame rows stored last first give, through either path, the digits the rows stored in
// section order give: each row's edge U-factor is that of the glazing its own section borders.
TEST_F(WindowInputChecksTest, FrameRowsStoredOutOfSectionOrderGiveTheDigitsOfRowsInOrder) {
  const fs::path inOrder = Library("in-order.mdb", MixedSectionsWindow(false));
  const testing_support::ProgramRun first = Batch(inOrder, 2);
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  const std::string expected = WindowRows(inOrder, 2);
  // Jambs of 70 and 60 mm with a 110 mm mullion: both lites have 1,080 mm of glass across.
  EXPECT_NEAR(Number(inOrder, "SELECT UvalWinter FROM Window WHERE ID = 2"), 3.25482, 5e-5);
  // The sections on the single glazing (lite 2 of the side by side) have its much higher edge
  // U-factor than the sections on the triple.
  EXPECT_GT(Number(inOrder, "SELECT EdgeUvalue FROM FrameList WHERE ParentID = 2 AND [Index] = 5"),
            Number(inOrder, "SELECT EdgeUvalue FROM FrameList WHERE ParentID = 2 AND [Index] = 1") + 1.0);

  struct Case {
    const char* name;
    bool lastFirst;
    bool list;
  };
  for (const Case& c : {Case{"batch, in order", false, false}, Case{"batch, last first", true, false},
                        Case{"list, in order", false, true}, Case{"list, last first", true, true}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = Library(std::string(c.list ? "list" : "batch") + (c.lastFirst ? "-reversed" : "") + ".mdb",
                                  MixedSectionsWindow(c.lastFirst));
    if (c.list) {
      const testing_support::ListCalcRun run = List(file, 2);
      EXPECT_EQ(run.first.failed, 0) << run.second;
      EXPECT_EQ(run.first.calculated, 1) << run.second;
    } else {
      const testing_support::ProgramRun run = Batch(file, 2);
      EXPECT_EQ(run.exitCode, 0) << run.errors;
    }
    EXPECT_EQ(WindowRows(file, 2), expected);
  }
}

// Every row of the tables, sorted, each column named ...Timestamp (the time of a write, or of the
// record a row was calculated with) as "-".
std::vector<std::string> AllRows(const fs::path& file, const std::vector<std::string>& tables) {
  std::vector<std::string> rows;
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (const std::string& table : tables) {
    struct To {
      std::vector<std::string>* rows;
      const std::string* table;
    } to{&rows, &table};
    sqlite3_exec(
        raw, ("SELECT * FROM [" + table + "]").c_str(),
        [](void* p, int n, char** values, char** names) {
          const To& into = *static_cast<To*>(p);
          std::string row = *into.table + ":";
          for (int k = 0; k < n; ++k) {
            const std::string name = names[k];
            const bool stamp = name.size() >= 9 && name.compare(name.size() - 9, 9, "Timestamp") == 0;
            row += (stamp ? std::string("-") : std::string(values[k] ? values[k] : "NULL")) + "|";
          }
          into.rows->push_back(row);
          return 0;
        },
        &to, nullptr);
  }
  sqlite3_close(raw);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Every child table of the example library stored last first (layers, gaps, shades, mixtures,
// lites, frame sections, dividers), window 2 with the sections of MixedSectionsWindow: -calcGlz and -calcWin of every system and window store the
// digits the library in its own order gives.
TEST_F(WindowInputChecksTest, ChildRowsStoredLastFirstGiveTheDigitsOfRowsInOrder) {
  const std::vector<std::string> children = {"GlassList", "GapList", "ShadeList", "GapMixtures", "GlzSysList",
                                             "FrameList", "DividerList"};
  std::string reverse = "BEGIN;";
  for (const std::string& t : children)
    reverse += "CREATE TEMP TABLE t AS SELECT * FROM [" + t + "] ORDER BY rowid DESC; DELETE FROM [" + t +
               "]; INSERT INTO [" + t + "] SELECT * FROM t; DROP TABLE t;";
  const std::string outOfDate = "UPDATE GlzSys SET Status = Status | 16; UPDATE Window SET Status = Status | 16;";
  // With window 2's sections on glazing of other edge U-factors (triple and single).
  const fs::path inOrder = Library("in-order.mdb", MixedSectionsWindow(false) + "BEGIN;" + outOfDate + "COMMIT;");
  const fs::path lastFirst = Library("last-first.mdb", MixedSectionsWindow(false) + reverse + outOfDate + "COMMIT;");
  for (const fs::path& file : {inOrder, lastFirst}) {
    for (const char* calc : {"-calcGlz", "-calcWin"}) {
      const testing_support::ProgramRun run = Run(file, calc, 1, 999);
      EXPECT_EQ(run.exitCode, 0) << file.filename() << " " << calc << run.errors;
    }
  }
  std::vector<std::string> tables = children;
  tables.insert(tables.end(), {"GlzSys", "Window"});
  const std::vector<std::string> a = AllRows(inOrder, tables), b = AllRows(lastFirst, tables);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
}

// Every row of every table of the file, in storage order, as a dump of the library shows it
// (Timestamp columns included).
std::vector<std::string> Dump(const fs::path& file) {
  std::vector<std::string> rows;
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> tables;
  sqlite3_exec(
      raw, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
      [](void* p, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(p)->push_back(values[0]);
        return 0;
      },
      &tables, nullptr);
  for (const std::string& table : tables) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::string row = table + ":";
      for (int k = 0; k < sqlite3_column_count(st); ++k) {
        const unsigned char* v = sqlite3_column_text(st, k);
        row += std::string(sqlite3_column_name(st, k)) + "=" + (v ? reinterpret_cast<const char*>(v) : "NULL") + "|";
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(raw);
  return rows;
}

// The rows of `after` that differ from those of `expected`, both ways, for the failure message.
std::string DumpDifference(const std::vector<std::string>& expected, const std::vector<std::string>& after) {
  std::string text;
  for (const std::string& row : expected)
    if (std::find(after.begin(), after.end(), row) == after.end()) text += "expected: " + row + "\n";
  for (const std::string& row : after)
    if (std::find(expected.begin(), expected.end(), row) == expected.end()) text += "found:    " + row + "\n";
  return text;
}

// A refused window or glazing-system run changes no row of the library but the out-of-date bit
// of the record refused: a dump of the library after the run equals the dump of the library
// before it with that bit set, Timestamp columns included. Through -calcWin and -calcGlz and the
// list's Calc (the window editor's Calc is tested with the editor).
TEST_F(WindowInputChecksTest, ARefusedRunChangesNoRowButTheOutOfDateBit) {
  // The batch on one thread (each window read and written in its turn) and on four (read on
  // workers, written in turn).
  enum class Path { BatchOneThread, BatchFourThreads, List };
  struct Case {
    const char* name;
    bool window;     // a window, or a glazing system
    int id;
    const char* sql;   // what makes the run refused
    bool en673;        // calculated with KELVORStandard=3
    const char* said;  // a part of the refusal
  };
  const std::vector<Case> cases = {
      {"window, EN 673 on the example's conditions", true, 1, "SELECT 1", true, "Boundary conditions for EN673"},
      {"window, two lites, EN 673", true, 2, "SELECT 1", true, "Boundary conditions for EN673"},
      {"window, glazing bars on single glazing", true, 3, "UPDATE GlzSysList SET GlzSysID = 1 WHERE ParentID = 3",
       false, "VRN Dividers and Correlations not valid for single glazing"},
      {"window, a fifth frame section of one lite", true, 1,
       "INSERT INTO FrameList SELECT ParentID, 5, FrameID, Width, FrameTimestamp, Area, EdgeArea, Uvalue, EdgeUvalue "
       "FROM FrameList WHERE ParentID = 1 AND [Index] = 4",
       false, "the table FrameList holds a row of frame section 5 (column Index)"},
      {"window, too small a lite for its bars", true, 3, "UPDATE DividerList SET NHorizontal = 60, NVertical = 60 WHERE ParentID = 3",
       false, "it is too small for its 60 x 60 dividers"},
      {"system, EN 673 on the example's conditions", false, 3, "SELECT 1", true, "Boundary conditions for EN673"},
      {"system, a second gap row of a double", false, 3,
       "CREATE TEMP TABLE t AS SELECT * FROM GapList WHERE ParentID = 3; UPDATE t SET [Index] = 2;"
       "INSERT INTO GapList SELECT * FROM t",
       false, "the table GapList holds a gap row with Index 2"},
  };
  const int savedStandard = thePreferences.KELVORStandard;
  for (const Case& c : cases) {
    for (const Path path : {Path::BatchOneThread, Path::BatchFourThreads, Path::List}) {
      const char* pathName = path == Path::List ? ", list" : path == Path::BatchOneThread ? ", batch 1" : ", batch 4";
      SCOPED_TRACE(std::string(c.name) + pathName);
      const std::string id = std::to_string(c.id);
      // The record last written long ago, so that a write now shows in its Timestamp.
      const std::string table = c.window ? "Window" : "GlzSys";
      const std::string sql = std::string(c.sql) + "; UPDATE " + table + " SET Timestamp = 100 WHERE ID = " + id;
      const fs::path file = Library("refused.mdb", sql);
      const std::string marked = sql + "; UPDATE " + table + " SET Status = Status | 16 WHERE ID = " + id;
      const std::vector<std::string> expected = Dump(Library("expected.mdb", marked));
      std::string said;
      if (path != Path::List) {
        std::vector<std::string> settings = {path == Path::BatchOneThread ? "CalcThreads=1" : "CalcThreads=4"};
        if (c.en673) settings.push_back("KELVORStandard=3");
        const testing_support::ProgramRun run = Run(file, c.window ? "-calcWin" : "-calcGlz", c.id, c.id, settings);
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        said = run.errors;
      } else {
        if (c.en673) thePreferences.KELVORStandard = 3;
        const testing_support::ListCalcRun run =
            testing_support::ListCalcOn(file, 1, c.window ? kLibWindow : kLibGlzSys, {c.id}, {});
        thePreferences.KELVORStandard = savedStandard;
        EXPECT_EQ(run.first.calculated, 0) << run.second;
        said = run.second;
      }
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      const std::vector<std::string> after = Dump(file);
      EXPECT_TRUE(after == expected) << DumpDifference(expected, after);
    }
  }
}

struct RefusedCase {
  const char* name;
  int id;             // the window or system
  const char* sql;    // the impossible input
  const char* said;   // a part of the refusal
};

// Each impossible frame, divider or section input refuses the window by record, table and
// column, through -calcWin and through the list's Calc, and leaves every row of the window as it
// was but the out-of-date bit.
TEST_F(WindowInputChecksTest, AWindowWithAnImpossibleInputIsRefusedByNameAndKeepsItsRows) {
  const std::vector<RefusedCase> cases = {
      {"frame absorptance 3", 1, "UPDATE frame SET Abs = 3 WHERE ID = 4", "the Material Abs is 3; it must be between 0 and 1."},
      {"frame absorptance 1.5", 1, "UPDATE frame SET Abs = 1.5 WHERE ID = 4", "the Material Abs is 1.5; it must be between 0 and 1."},
      {"frame absorptance Null", 1, "UPDATE frame SET Abs = NULL WHERE ID = 4",
       "the column Abs of the table frame holds no value"},
      {"frame absorptance -0.5", 1, "UPDATE frame SET Abs = -0.5 WHERE ID = 4",
       "the Material Abs is -0.5; it must be between 0 and 1."},
      {"divider absorptance 2", 3, "UPDATE divider SET Abs = 2 WHERE ID = 1", "the Material Abs is 2; it must be between 0 and 1."},
      {"fifth frame section of a one-lite window", 1,
       "INSERT INTO FrameList SELECT ParentID, 5, FrameID, Width, FrameTimestamp, Area, EdgeArea, Uvalue, EdgeUvalue "
       "FROM FrameList WHERE ParentID = 1 AND [Index] = 4",
       "the table FrameList holds a row of frame section 5 (column Index)"},
      {"second divider row of a one-lite window", 3,
       "INSERT INTO DividerList SELECT ParentID, DividerID, Width, NHorizontal, NVertical, DividerTimestamp, 2, Area, "
       "EdgeArea, Uvalue, EdgeUvalue FROM DividerList WHERE ParentID = 3",
       "the table DividerList holds a row of lite 2 (column Index)"},
      {"divider bars 0 mm wide", 3, "UPDATE DividerList SET Width = 0 WHERE ParentID = 3",
       "the divider width is 0 mm; it must be greater than 0 and at most 100000 mm."},
      {"divider bars 5000 mm wide", 3, "UPDATE DividerList SET Width = 5000 WHERE ParentID = 3",
       "dividers of lite 1: the width is 5000 mm, which leaves no glass"},
      {"a state 1 twin of a plain window", 1,
       "CREATE TEMP TABLE t AS SELECT * FROM Window WHERE ID = 1; UPDATE t SET ChromicsIndex = 1, UvalWinter = 0;"
       "INSERT INTO Window SELECT * FROM t",
       "the table Window holds a row of state 1 (column ChromicsIndex)"},
  };
  for (const RefusedCase& c : cases) {
    for (const bool list : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (list ? ", list" : ", batch"));
      const fs::path file = Library(list ? "list.mdb" : "batch.mdb", c.sql);
      const std::string before = WindowRows(file, c.id);
      std::string said;
      if (list) {
        const testing_support::ListCalcRun run = List(file, c.id);
        EXPECT_EQ(run.first.calculated, 0) << run.second;
        said = run.second;
      } else {
        const testing_support::ProgramRun run = Batch(file, c.id);
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        said = run.errors;
      }
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_NE(said.find("Window " + std::to_string(c.id) + " ("), std::string::npos) << said;
      // Every row as it was; the window's row only marked out of date.
      const std::string after = WindowRows(file, c.id);
      const std::string outOfDate = Library("marked.mdb", std::string(c.sql) + "; UPDATE Window SET Status = Status | 16 "
                                                                               "WHERE ChromicsIndex = 0 AND ID = " + std::to_string(c.id));
      EXPECT_EQ(after, WindowRows(outOfDate, c.id));
      EXPECT_NE(after, before);  // the out-of-date bit
    }
  }
}

// A window the calculation refuses is refused by its face in the very words of the calculation:
// window 4 (modelled frame and bars) with a frame or a bar 0 mm wide, or a size of 0, below 0 or
// text. The calculation stores nothing for it; the untouched window is taken by both.
TEST_F(WindowInputChecksTest, TheFaceAndTheCalculationRefuseAWindowInOneText) {
  const RefusedCase cases[] = {
      {"as it is", 4, "", nullptr},
      {"frame 0 mm wide", 4, "UPDATE frame SET Pfd = 0 WHERE ID = 5",
       "the Projected Frame Dimension is 0 mm; it must be greater than 0 and at most 100000 mm."},
      {"bars 0 mm wide", 4, "UPDATE divider SET Pfd = 0 WHERE ID = 3",
       "the Projected Frame Dimension is 0 mm; it must be greater than 0 and at most 100000 mm."},
      {"width 0", 4, "UPDATE Window SET Width = 0 WHERE ID = 4",
       "the Width is 0 mm; it must be greater than 0 and at most 1000000 mm."},
      {"width below 0", 4, "UPDATE Window SET Width = -1200 WHERE ID = 4",
       "the Width is -1200 mm; it must be greater than 0 and at most 1000000 mm."},
      {"height 0", 4, "UPDATE Window SET Height = 0 WHERE ID = 4",
       "the Height is 0 mm; it must be greater than 0 and at most 1000000 mm."},
      {"width text", 4, "UPDATE Window SET Width = 'wide' WHERE ID = 4",
       "the column Width of the table Window holds the text \"wide\"; a number is needed."},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Library("face.mdb", c.sql);
    const testing_support::ProgramRun run = Batch(file, c.id);
    std::string face;
    int built = 0;
    {
      CF5Database lib;
      lib.fenrik::dao::DaoDatabase::Open(file.string());
      {
        const MainDatabaseOnThread main(&lib);
        CF5Set w(&lib);
        w.Open();
        ASSERT_TRUE(w.FindIndex(c.id, 0, false));
        CSingleSurfaceWindow model;
        built = BuildWindowFace(w, model, face);
        w.Close();
      }
      lib.Close();
    }
    if (!c.said) {
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      EXPECT_EQ(built, 1) << face;
      continue;
    }
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_EQ(built, 0);
    EXPECT_NE(face.find(c.said), std::string::npos) << face;
    EXPECT_EQ(face.rfind("Window 4 (", 0), 0u) << face;
    // The same text, once: the calculation says what the face says.
    EXPECT_NE(run.errors.find(face), std::string::npos) << run.errors << " | " << face;
    // Nothing stored but the out-of-date bit.
    const fs::path marked = Library("face-marked.mdb", std::string(c.sql) +
                                                           "; UPDATE Window SET Status = Status | 16 WHERE "
                                                           "ChromicsIndex = 0 AND ID = 4");
    EXPECT_EQ(WindowRows(file, c.id), WindowRows(marked, c.id));
  }
}

// A window run the engine refuses (conditions an EN 673 run cannot take, glazing bars of a
// correlation single glazing has none for) leaves its lite, frame and divider rows and its
// results as they were, through -calcWin and the list's Calc: the stored U stays the weighting
// of its rows.
TEST_F(WindowInputChecksTest, AWindowRunTheEngineRefusesRewritesNoneOfItsRows) {
  struct EngineCase {
    const char* name;
    int id;
    const char* sql;
    bool en673;  // calculated with KELVORStandard=3
    const char* said;
  };
  const std::vector<EngineCase> cases = {
      {"EN 673 on the example's conditions", 1, "SELECT 1", true, "Boundary conditions for EN673"},
      {"glazing bars on single glazing", 3, "UPDATE GlzSysList SET GlzSysID = 1 WHERE ParentID = 3", false,
       "VRN Dividers and Correlations not valid for single glazing"},
  };
  const int savedStandard = thePreferences.KELVORStandard;
  for (const EngineCase& c : cases) {
    for (const bool list : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (list ? ", list" : ", batch"));
      const std::string id = std::to_string(c.id);
      const fs::path file = Library(list ? "list.mdb" : "batch.mdb",
                                    std::string(c.sql) + "; UPDATE Window SET Status = Status | 16 WHERE ID = " + id);
      const std::string before = WindowRows(file, c.id);
      std::string said;
      if (list) {
        if (c.en673) thePreferences.KELVORStandard = 3;
        const testing_support::ListCalcRun run = List(file, c.id);
        thePreferences.KELVORStandard = savedStandard;
        EXPECT_EQ(run.first.calculated, 0) << run.second;
        said = run.second;
      } else {
        const testing_support::ProgramRun run =
            Batch(file, c.id, c.en673 ? std::vector<std::string>{"KELVORStandard=3"} : std::vector<std::string>{});
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        said = run.errors;
      }
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_EQ(WindowRows(file, c.id), before);
    }
  }
  // The example's window 1 keeps U 1.78250 over its lite's centre U 1.41580.
  const fs::path file = Library("en673.mdb", "UPDATE Window SET Status = Status | 16 WHERE ID = 1");
  Batch(file, 1, {"KELVORStandard=3"});
  EXPECT_NEAR(Number(file, "SELECT Uvalue FROM GlzSysList WHERE ParentID = 1"), 1.41580, 5e-5);
  EXPECT_NEAR(Number(file, "SELECT UvalWinter FROM Window WHERE ID = 1"), 1.78250, 5e-5);
}

// With DebugMode=1 the engine traces its solver calls into Debug/F7Debug.dat beside the library
// for -calcGlz as it does for -calcWin: each system calculated, once and in order.
TEST_F(WindowInputChecksTest, DebugModeTracesTheSolverOfCalcGlzAsOfCalcWin) {
  const auto trace = [&] {
    std::ifstream in(dir.path / "Debug" / "F7Debug.dat");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const char* threads : {"CalcThreads=1", "CalcThreads=4"}) {
    SCOPED_TRACE(threads);
    const fs::path file = Library("debug.mdb", "UPDATE GlzSys SET Status = Status | 16; UPDATE Window SET Status = Status | 16");
    const testing_support::ProgramRun systems = Run(file, "-calcGlz", 1, 7, {"DebugMode=1", threads});
    EXPECT_EQ(systems.exitCode, 0) << systems.errors;
    const std::string glz = trace();
    std::size_t at = 0;
    for (int id = 1; id <= 7; ++id) {
      const std::size_t found = glz.find("IG ID=" + std::to_string(id) + " ", at);
      EXPECT_NE(found, std::string::npos) << id;
      if (found != std::string::npos) at = found;
    }
    const testing_support::ProgramRun windows = Run(file, "-calcWin", 1, 4, {"DebugMode=1", threads});
    EXPECT_EQ(windows.exitCode, 0) << windows.errors;
    EXPECT_NE(trace().find("Calling KELVOR"), std::string::npos);
  }
}

// The window report's gas data are the properties the calculation works out from the gas record
// and its mixture, not a stored table's older ones: a krypton 90 % / air 10 % mixture saved with
// air's coefficients and a properties row of air's reads as the mixture, between krypton's
// conductivity (0.0088 W/m-K at 0 degC) and air's (0.0241).
TEST_F(WindowInputChecksTest, TheWindowReportShowsTheGasPropertiesTheCalculationUses) {
  const fs::path file = Library(
      "report.mdb",
      "CREATE TEMP TABLE t AS SELECT * FROM Gap WHERE ID = 100; UPDATE t SET ID = 108, Name = 'Kr 90 / air 10', nGasses = 2;"
      "INSERT INTO Gap SELECT * FROM t; INSERT INTO GapMixtures VALUES (108, 1, 102, 0.9), (108, 2, 100, 0.1);"
      "INSERT INTO GapProperties (ID, Name, Type, Conductivity, Viscosity, Cp, Density, Prandtl) VALUES "
      "(108, 'Kr 90 / air 10', 'Pure', 0.0241, 1.72e-5, 1006, 1.29, 0.72);"
      "UPDATE GapList SET ID = 108 WHERE ParentID = 3; UPDATE Window SET Status = Status | 16 WHERE ID = 1;"
      "UPDATE GlzSys SET Status = Status | 16 WHERE ID = 3");
  const fs::path report = dir.path / "report.txt";
  const testing_support::ProgramRun run = testing_support::SpawnProgram(
      F7_PROGRAM,
      {"-db", file.string(), "-windowReport", "Detailed", "-WindowIDStart", "1", "-WindowIDStop", "1", "-Output",
       report.string(), "-exit"},
      (dir.path / "errors.txt").string());
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::ifstream in(report);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t gas = text.find("\n   108  Kr 90 / air 10", text.find("Gas Data"));
  ASSERT_NE(gas, std::string::npos) << text;
  std::istringstream line(text.substr(gas + 1, text.find('\n', gas + 1) - gas - 1));
  std::string id, name1, name2, name3, name4, name5, type;
  double conductivity = 0.0;
  line >> id >> name1 >> name2 >> name3 >> name4 >> name5 >> type >> conductivity;
  EXPECT_EQ(type, "Mix");
  EXPECT_GT(conductivity, 0.0088);
  EXPECT_LT(conductivity, 0.0241 * 0.5);
}

// A gap row beyond the system's gaps, mixture rows on a pure gas, a mixture of a mixture and
// a mixture whose fractions make 60 % refuse the system by name through -calcGlz and the list's
// Calc, and leave its rows as they were.
TEST_F(WindowInputChecksTest, ASystemWithImpossibleGapRowsIsRefusedByNameAndKeepsItsRows) {
  const std::vector<RefusedCase> cases = {
      {"second gap row of a double", 3,
       "CREATE TEMP TABLE t AS SELECT * FROM GapList WHERE ParentID = 3; UPDATE t SET [Index] = 2;"
       "INSERT INTO GapList SELECT * FROM t",
       "the table GapList holds a gap row with Index 2"},
      {"mixture rows on a pure gas", 3,
       "INSERT INTO GapMixtures VALUES (101, 1, 100, 1.0); UPDATE GapList SET ID = 101 WHERE ParentID = 3",
       "(gap 101) is a pure gas"},
      {"a mixture of a mixture", 3,
       "UPDATE GapMixtures SET GapID = 104 WHERE ParentID = 107 AND [Index] = 2; UPDATE GapList SET ID = 107 WHERE ParentID = 3",
       "has the mixture Air (5%) / Argon (95%) Mix - EN673 (gap 104) as its component 2"},
      {"fractions making 60 %", 3,
       "UPDATE GapMixtures SET Percentage = 0.55 WHERE ParentID = 104 AND [Index] = 2; UPDATE GapList SET ID = 104 WHERE "
       "ParentID = 3",
       "add up to 60%, not to 100%"},
      // Shares above the whole used to be calculated as a denser gas and stored as current.
      {"fractions making 150 %", 3,
       "UPDATE GapMixtures SET Percentage = 0.6 WHERE ParentID = 107 AND [Index] = 1; UPDATE GapList SET ID = 107 WHERE "
       "ParentID = 3",
       "Air (10%) / Argon (90%) Mix - EN673"},
      {"fractions making 100.5 %", 3,
       "UPDATE GapMixtures SET Percentage = 0.105 WHERE ParentID = 107 AND [Index] = 1; UPDATE GapList SET ID = 107 WHERE "
       "ParentID = 3",
       "Air (10%) / Argon (90%) Mix - EN673"},
      // The gas editor keeps a gas at the vacuum's highest pressure (13.3322 Pa) or above, and a
      // vacuum below it; the calculation used to take a gas of 5 Pa.
      {"a gas below the vacuum's highest pressure", 3,
       "UPDATE Gap SET Pressure = 5 WHERE ID = 2",
       "gap 1: the gas 2 (Argon) is no vacuum gap (column Vacuum of the table Gap), yet its pressure (column Pressure) "
       "is 5 Pa, below the highest pressure of a vacuum, 13.3322 Pa"},
      {"a vacuum at a gas's pressure", 3,
       "UPDATE Gap SET Pressure = 20 WHERE ID = 300; UPDATE GapList SET ID = 300, Thickness = 0.5 WHERE ParentID = 3",
       "gap 1: the gas 300 (Vacuum-air P=0.001 (pr-1.5 ps-30)) is a vacuum gap (column Vacuum of the table Gap), yet its "
       "pressure (column Pressure) is 20 Pa; a vacuum gap's pressure must be less than 13.3322 Pa"},
      // The layer editor takes no opening below 0; the calculation handed one to the thermal
      // model, which refused it with a code of its own.
      {"a negative top opening beside a blind", 5,
       "UPDATE ShadeList SET At = -3 WHERE ParentID = 5; UPDATE GlzSys SET Status = Status | 16 WHERE ID = 5",
       "shading layer row 3: the top opening is -3"},
      {"a state 1 twin of a plain system", 3,
       "CREATE TEMP TABLE t AS SELECT * FROM GlzSys WHERE ID = 3; UPDATE t SET ChromicsIndex = 1, UvalCenterWinter = 0;"
       "INSERT INTO GlzSys SELECT * FROM t",
       "the table GlzSys holds a row of state 1 (column ChromicsIndex)"},
  };
  for (const RefusedCase& c : cases) {
    for (const bool list : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (list ? ", list" : ", batch"));
      const fs::path file = Library(list ? "list.mdb" : "batch.mdb",
                                    std::string(c.sql) + "; UPDATE GlzSys SET Status = Status | 16 WHERE ID = 3");
      const std::string before = SystemRows(file, c.id);
      std::string said;
      if (list) {
        const testing_support::ListCalcRun run = testing_support::ListCalcOn(file, 1, kLibGlzSys, {c.id}, {});
        EXPECT_EQ(run.first.calculated, 0) << run.second;
        said = run.second;
      } else {
        const testing_support::ProgramRun run = BatchSystem(file, c.id);
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        said = run.errors;
      }
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_EQ(SystemRows(file, c.id), before);
    }
  }
  // The calculation names the mixture's components with their shares.
  for (const auto& [share, said] : {std::pair{"0.6", "add up to 150%, not to 100% (component 1 (Air - EN673, gap 100) 60%, "
                                                      "component 2 (Argon - EN673, gap 101) 90%)."},
                                    std::pair{"0.105", "add up to 100.5%, not to 100% (component 1 (Air - EN673, gap 100) "
                                                       "10.5%, component 2 (Argon - EN673, gap 101) 90%)."}}) {
    const fs::path over = Library("over.mdb", std::string("UPDATE GapMixtures SET Percentage = ") + share +
                                                  " WHERE ParentID = 107 AND [Index] = 1; UPDATE GapList SET ID = 107 "
                                                  "WHERE ParentID = 3; UPDATE GlzSys SET Status = Status | 16 WHERE ID = 3");
    const testing_support::ProgramRun run = BatchSystem(over, 3);
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_NE(run.errors.find(std::string("Air (10%) / Argon (90%) Mix - EN673 (gap 107): the fractions of its mixture "
                                          "(table GapMixtures, column Percentage) ") + said),
              std::string::npos)
        << run.errors;
  }
  // The mixture itself, whole, is calculated: the U-factor of gap 104 alone.
  const fs::path whole = Library("whole.mdb", "UPDATE GapList SET ID = 104 WHERE ParentID = 3;"
                                              "UPDATE GlzSys SET Status = Status | 16 WHERE ID = 3");
  const testing_support::ProgramRun run = BatchSystem(whole, 3);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NEAR(Number(whole, "SELECT UvalCenterWinter FROM GlzSys WHERE ID = 3 AND ChromicsIndex = 0"), 1.4415, 1e-3);
}

// A window or glazing-system calculation whose library refuses one of the statements it writes
// (as a full disk or a table rule would), at every statement it reaches, changes no row but the
// out-of-date bit: Timestamp columns included, the records last written long ago so that a write
// now shows. Through the list's Calc and the batch's run, on one thread and on four, and the
// record's own Calc (the editors').
TEST_F(WindowInputChecksTest, ACalculationRefusedAtAnyStatementKeepsEveryTimestamp) {
  enum class Path { List, Batch, Record };
  struct Kind {
    const char* name;
    bool window;
    std::int32_t id;
  };
  const Kind kinds[] = {{"window", true, 1}, {"window of two lites", true, 2}, {"glazing system", false, 3}};
  const std::string old = "UPDATE Window SET Timestamp = 100, Status = Status | 16; "
                          "UPDATE GlzSys SET Timestamp = 100, Status = Status | 16";
  const testing_support::SqliteDumpOptions withoutBits{.withoutOutOfDate = true};
  // One run with statement nth refused (0: none): the statements that wrote rows, and whether
  // the refusal came.
  const auto run = [&](const fs::path& file, const Kind& kind, Path path, int threads, int nth) {
    std::pair<std::set<int>, bool> outcome;
    testing_support::OnLibraryAsMain(file, threads, [&](CF5Database& library) {
      testing_support::RefusedStatement rule(library.Connection()->Db());
      rule.Arm(nth);
      const std::vector<std::int32_t> ids = {kind.id};
      try {
        if (path == Path::List) {
          librecords::BulkCalc(library, kind.window ? kLibWindow : kLibGlzSys, ids, {});
        } else if (path == Path::Record) {
          if (kind.window) {
            CF5Set rs(&library);
            if (OpenOnID(rs, kind.id)) rs.Calc(false, nullptr);
          } else {
            CGlzSysRS rs(&library);
            rs.Open();
            if (rs.FindID(kind.id)) rs.Calc(true, false, nullptr);
          }
        } else {
          CBatchCommit commits(library);
          if (kind.window) {
            WindowBulkOptions options;
            options.threads = threads;
            options.finished = [&] { commits.Commit(); };
            CalcWindowBulk(library, ids, options, &commits, {}, {});
          } else {
            GlzSysBulkOptions options;
            options.threads = threads;
            options.commitGroup = [&] { commits.CommitNow(); };
            options.finished = [&] { commits.Commit(); };
            CalcGlzSysBulk(library, ids, options, {}, [&](std::int32_t, int, int, const CGlzSysRS*) { commits.RowDone(); });
          }
          commits.Commit();
        }
      } catch (const std::exception&) {
        // A refused run may say so by throwing; what it left counts.
      }
      outcome = {rule.RowWritingStatements(), rule.Refused()};
    });
    return outcome;
  };
  for (const Kind& kind : kinds) {
    for (const auto& [path, threads] : {std::pair{Path::List, 1}, std::pair{Path::List, 4}, std::pair{Path::Batch, 1},
                                        std::pair{Path::Batch, 4}, std::pair{Path::Record, 1}}) {
      const char* pathName = path == Path::List ? "list" : path == Path::Batch ? "batch" : "record";
      SCOPED_TRACE(std::string(kind.name) + ", " + pathName + " on " + std::to_string(threads));
      const std::set<int> statements = run(Library("dry.mdb", old), kind, path, threads, 0).first;
      ASSERT_FALSE(statements.empty());
      for (const int nth : statements) {
        SCOPED_TRACE("statement " + std::to_string(nth) + " of " + std::to_string(*statements.rbegin()) + " refused");
        const fs::path file = Library("refused.mdb", old);
        const std::vector<std::string> before = testing_support::SqliteDump(file, withoutBits);
        EXPECT_TRUE(run(file, kind, path, threads, nth).second);
        const std::vector<std::string> after = testing_support::SqliteDump(file, withoutBits);
        EXPECT_TRUE(after == before) << DumpDifference(before, after);
      }
    }
  }
}

// A window whose lite's glazing system is out of date calculates that system first, and the
// system's run writes its results CSV in the BSDF folder beside the library. When a check of the
// window's own refuses it after that (its lite too small for its bars; a frame's absorptance of
// 3 is refused before), the window's Calc undoes the system's rows with its own, and the folder
// is as it was: an earlier file of that name back byte for byte, a file that was not there gone,
// the folder gone when the run made it. The bulk calculations (the list's on four threads, the
// batch's) calculate stale systems ahead of every window and keep them: the folder then holds
// what the system's own Calc writes, in agreement with its rows.
TEST_F(WindowInputChecksTest, ARefusedWindowPutsBackTheFilesOfTheSystemItCalculatedFirst) {
  enum class Path { Record, List, Batch };
  const struct {
    int window, system;
    const char* refusal;
    const char* said;
  } cases[] = {
      {3, 4, "UPDATE DividerList SET NHorizontal = 60, NVertical = 60 WHERE ParentID = 3", "it is too small for its 60 x 60"},
      {1, 3, "UPDATE frame SET Abs = 3 WHERE ID = 4", "the Material Abs is 3"},
  };
  // Systems 3 and 4 hold glass 112.
  const std::string stale = "UPDATE Glass SET emis1 = 0.3, Timestamp = Timestamp + 1 WHERE ID = 112";
  const fs::path folder = dir.path / "BSDFs";
  const std::string savedFolder = RunningProgram().m_strBSDFFolder;
  const int savedCsv = thePreferences.WriteCSVOutput;
  RunningProgram().m_strBSDFFolder = folder.string() + "/";
  thePreferences.WriteCSVOutput = 1;
  const auto contents = [&] {
    std::map<std::string, std::string> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    files["(folder)"] = "";
    return files;
  };
  // One run on file: the window's Calc, the list's bulk calculation or the batch's, of window id;
  // or the system id's own Calc.
  const auto run = [&](const fs::path& file, std::optional<Path> path, std::int32_t id) {
    int result = -2;
    // On the threads the caller set.
    const std::string said =
        testing_support::OnLibraryAsMain(file, thePreferences.CalcThreads, [&](CF5Database& library) {
      if (!path) {
        CGlzSysRS rs(&library);
        rs.Open();
        if (rs.FindID(id)) result = rs.Calc(true, false, nullptr);
      } else if (*path == Path::Record) {
        CF5Set rs(&library);
        if (OpenOnID(rs, id)) result = rs.Calc(false, nullptr);
      } else if (*path == Path::List) {
        result = librecords::BulkCalc(library, kLibWindow, {id}, {}).calculated == 1 ? 0 : -1;
      } else {
        CBatchCommit commits(library);
        WindowBulkOptions options;
        options.threads = 1;
        options.finished = [&] { commits.Commit(); };
        CalcWindowBulk(library, {id}, options, &commits, {}, [&](std::int32_t, int r, int) { result = r; });
        commits.Commit();
      }
    });
    return std::pair{result, said};
  };
  for (const auto& c : cases) {
    // What the system's own Calc writes on the stale library.
    fs::remove_all(folder);
    ASSERT_EQ(run(Library("system.mdb", stale), std::nullopt, c.system).first, 0);
    const auto written = contents();
    ASSERT_EQ(written.size(), 2u);  // the results CSV, and the folder
    // The list's Calc on one thread calculates each window by its Calc; on four, in bulk.
    for (const auto& [path, threads] : {std::pair{Path::Record, 1}, std::pair{Path::List, 1}, std::pair{Path::List, 4},
                                        std::pair{Path::Batch, 1}}) {
      const bool whole = path == Path::Record || (path == Path::List && threads == 1);
      for (const bool earlier : {false, true}) {
        SCOPED_TRACE(std::string(c.said) + ", " +
                     (path == Path::Record ? "window's Calc" : path == Path::List ? "list" : "batch") + " on " +
                     std::to_string(threads) + (earlier ? ", earlier files there" : ", no BSDF folder"));
        thePreferences.CalcThreads = threads;
        fs::remove_all(folder);
        if (earlier) {
          fs::create_directories(folder);
          for (const auto& [name, bytes] : written)
            if (name != "(folder)") std::ofstream(folder / name, std::ios::binary) << "earlier\n";
          std::ofstream(folder / "other.txt", std::ios::binary) << "kept";
        }
        const fs::path file = Library("refused.mdb", stale + "; " + c.refusal);
        const auto before = contents();
        const std::string rowsBefore = SystemRows(file, c.system);
        const auto [result, said] = run(file, path, c.window);
        EXPECT_NE(result, 0);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (whole) {
          EXPECT_EQ(SystemRows(file, c.system), rowsBefore);
          EXPECT_EQ(contents(), before);
        } else {
          EXPECT_NE(SystemRows(file, c.system), rowsBefore);
          // The results CSV is appended to.
          auto expected = before;
          for (const auto& [name, bytes] : written) expected[name] = (earlier && name != "(folder)" ? before.at(name) : "") + bytes;
          EXPECT_EQ(contents(), expected);
        }
      }
    }
  }
  RunningProgram().m_strBSDFFolder = savedFolder;
  thePreferences.WriteCSVOutput = savedCsv;
}


// A window calculated again with nothing changed stores what it held: its rows as they were,
// Timestamp included (the record last written long ago, so that a stamp now shows), so that a
// run over a library (a list's Calc of every record, say) that finds a window as it was leaves
// no trace on it. Every window of the library; the list's Calc, the batch's run on one thread
// and on four, and the record's own Calc.
TEST_F(WindowInputChecksTest, AWindowCalculatedAgainUnchangedKeepsItsTimestamp) {
  enum class Path { List, Batch, Record };
  const auto calc = [&](const fs::path& file, std::int32_t id, Path path, int threads) {
    return testing_support::OnLibraryAsMain(file, threads, [&](CF5Database& library) {
      const std::vector<std::int32_t> ids = {id};
      if (path == Path::List) {
        librecords::BulkCalc(library, kLibWindow, ids, {});
      } else if (path == Path::Record) {
        CF5Set rs(&library);
        if (OpenOnID(rs, id)) rs.Calc(false, nullptr);
      } else {
        CBatchCommit commits(library);
        WindowBulkOptions options;
        options.threads = threads;
        options.finished = [&] { commits.Commit(); };
        CalcWindowBulk(library, ids, options, &commits, {}, {});
        commits.Commit();
      }
    });
  };
  const fs::path calculated = Library("calculated.mdb", "");
  std::vector<std::int32_t> ids;
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(calculated.string().c_str(), &raw), SQLITE_OK);
    sqlite3_exec(
        raw, "SELECT ID FROM Window WHERE ID > 0 AND ChromicsIndex = 0 ORDER BY ID",
        [](void* to, int, char** values, char**) {
          static_cast<std::vector<std::int32_t>*>(to)->push_back(std::atoi(values[0]));
          return 0;
        },
        &ids, nullptr);
    sqlite3_close(raw);
  }
  ASSERT_FALSE(ids.empty());
  for (const std::int32_t id : ids) calc(calculated, id, Path::List, 1);
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(calculated.string().c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, "UPDATE Window SET Timestamp = 100", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  for (const std::int32_t id : ids) {
    for (const auto& [path, threads] : {std::pair{Path::List, 1}, std::pair{Path::List, 4}, std::pair{Path::Batch, 1},
                                        std::pair{Path::Batch, 4}, std::pair{Path::Record, 1}}) {
      const char* pathName = path == Path::List ? "list" : path == Path::Batch ? "batch" : "record";
      SCOPED_TRACE("window " + std::to_string(id) + ", " + pathName + " on " + std::to_string(threads));
      const fs::path file = dir.path / "again.mdb";
      fs::copy_file(calculated, file, fs::copy_options::overwrite_existing);
      const std::vector<std::string> before = testing_support::SqliteDump(file, {});
      calc(file, id, path, threads);
      const std::vector<std::string> after = testing_support::SqliteDump(file, {});
      EXPECT_TRUE(after == before) << DumpDifference(before, after);
    }
  }
}

}  // namespace
