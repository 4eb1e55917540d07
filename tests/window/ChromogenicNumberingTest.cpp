// Chromogenic products whose states are the same five glasses, numbered from 0 (state 0 a glass
// of its own) and from 1 (the product's own glass beside them), calculated by the batch program:
// both numberings store the same digits in every state row, the switching row lies between its
// neighbouring states, and refused runs change nothing but the out-of-date bit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ProgramRun.h"
#include "../support/SqliteDump.h"
#include "WindowTestLibrary.h"

using namespace glzsystest;

namespace {

// Electrochromic: ECC numbered 0..4 at 0..4 V switching at 2.5 V, ECD numbered 1..5 at 1..5 V
// switching at 3.5 V; both switching values lie between the T 0.45 and the T 0.30 states.
constexpr int kEcStates = 61;  // glasses 61..65, T 0.7, 0.6, 0.45, 0.3, 0.2
constexpr int kEcc = 60, kEcd = 70;
// Thermochromic: TC0 numbered 0..4 and TC2 numbered 1..5, both at 0, 15, 30, 45, 60 C.
constexpr int kTcStates = 81;  // glasses 81..85, the same optics as 61..65
constexpr int kTc0 = 80, kTc2 = 90;
// Systems: a double of each product, outdoors, ModelOptions 6; a one-lite window on each.
constexpr int kEccDouble = 160, kEcdDouble = 170, kTc0Double = 180, kTc2Double = 190;
// The electrochromic doubles again with their second pane of state 0's own glass (T 0.7).
constexpr int kEccBesideState0 = 165, kEcdBesideState0 = 175;
constexpr int kFrame = 901;
constexpr int kOneLite = 102;

int WindowOf(int system) { return system + 100; }

class ChromogenicNumberingTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};

  ChromogenicNumberingTest() {
    lib.db.BeginTrans();
    AddChromogenicStateGlasses(kEcStates, "EC state T ");
    AddChromogenicStateGlasses(kTcStates, "TC state T ");
    const testing_support::ChromogenicProduct products[] = {{kEcc, 9, kEcStates, 0, {0, 1, 2, 3, 4}, 2.5f, "Volts"},
                                                            {kEcd, 9, kEcStates, 1, {1, 2, 3, 4, 5}, 3.5f, "Volts"},
                                                            {kTc0, 10, kTcStates, 0, {0, 15, 30, 45, 60}, -1, "Temp"},
                                                            {kTc2, 10, kTcStates, 1, {0, 15, 30, 45, 60}, -1, "Temp"}};
    for (const auto& p : products) AddChromogenicProduct(p, "Chromogenic " + std::to_string(p.glass));
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 60.0f, 0, 0.0f});
    const std::tuple<int, int, int> doubles[] = {{kEccDouble, kEcc, kFlatClear3},       {kEcdDouble, kEcd, kFlatClear3},
                                                 {kTc0Double, kTc0, kFlatClear3},       {kTc2Double, kTc2, kFlatClear3},
                                                 {kEccBesideState0, kEcc, kEcStates}, {kEcdBesideState0, kEcd, kEcStates}};
    for (const auto& [system, product, pane] : doubles) {
      AddWindowGlazing(system, {product, pane}, -1);
      lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID = " + std::to_string(system));
      rows.AddWindowWithLites(WindowOf(system), kOneLite, 920, 1420, {{system}}, 0, [](int s) { return kFrame + s; });
    }
    lib.db.CommitTrans();
  }

  std::string File() const { return (lib.dir.path / "lib.db").string(); }
  testing_support::ProgramRun Batch(const std::string& what, int id, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"-db", File()};
    args.insert(args.end(), more.begin(), more.end());
    for (const std::string& a : {std::string("-idStart"), std::to_string(id), std::string("-idStop"),
                                 std::to_string(id), what, std::string("-exit")})
      args.push_back(a);
    return testing_support::SpawnProgram(F7_PROGRAM, args, (lib.dir.path / "stderr.txt").string());
  }

  // Every stored column of the rows the query selects, one text per row keyed by its state.
  std::map<int, std::string> Rows(const std::string& table, const std::string& where, const std::string& keyColumn) {
    std::map<int, std::string> out;
    fenrik::dao::DaoRecordset rs(&lib.db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM " + table + " WHERE " + where);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row;
      int key = 0;
      for (int i = 0; i < rs.GetFieldCount(); ++i) {
        const std::string name = rs.GetFieldInfo(i).name;
        if (name == keyColumn) key = static_cast<int>(rs.GetFieldValue(i).AsInt64());
        // Keys, names, stamps and the glass IDs of the layers are not results.
        if (name == keyColumn || name == "ID" || name == "ParentID" || name == "Name" || name == "Timestamp" ||
            name == "GlzSysID" || name == "GlzSysTimestamp" || name == "GlassTimestamp" || name == "Comment")
          continue;
        row += name + "=" + rs.GetFieldValue(i).AsString() + " ";
      }
      out[key] += row + "\n";
    }
    return out;
  }
  // The system's and its layers' stored rows by state; the layer rows of state skipLayers left
  // out (a thermochromic system's base layer rows carry the layer results of its switching row).
  std::map<int, std::string> SystemRows(int id, int skipLayers = -99) {
    auto systems = Rows("GlzSys", "ID = " + std::to_string(id), "ChromicsIndex");
    auto layers = Rows("GlassList", "ParentID = " + std::to_string(id) + " ORDER BY Index", "ChromicsIndex");
    for (auto& [state, text] : layers)
      if (state != skipLayers) systems[state] += text;
    return systems;
  }
  std::map<int, std::string> WindowRowsByState(int id) {
    auto windows = Rows("Window", "ID = " + std::to_string(id), "ChromicsIndex");
    auto lites = Rows("GlzSysList", "ParentID = " + std::to_string(id), "ChromicsIndex");
    for (auto& [state, text] : lites) windows[state] += text;
    return windows;
  }
  double Tsol(int system, int state) {
    return std::stod(lib.Text("SELECT Tsol FROM GlzSys WHERE ID = " + std::to_string(system) +
                              " AND ChromicsIndex = " + std::to_string(state)));
  }
};

// The rows of a numbering from 1 (states 1..5) renumbered as from 0: state k+1 as state k, the
// switching row as it is; the product's own row 0 dropped.
std::map<int, std::string> AsFromZero(std::map<int, std::string> fromOne) {
  std::map<int, std::string> out;
  for (auto& [state, text] : fromOne)
    if (state == -1) out[-1] = text;
    else if (state >= 1) out[state - 1] = text;
  return out;
}

// Every row of every table of a library file, sorted; the out-of-date bit of Status cleared
// when asked.
std::vector<std::string> Dump(const std::string& file, bool withoutOutOfDate) {
  return testing_support::SqliteDump(file, {.withoutOutOfDate = withoutOutOfDate, .null = "<null>"});
}

}  // namespace

// -calcGlz of each double twice (the second run finds state 0's glass in the base row of the
// numbering from 0) and then -calcWin of its window: the numbering from 0 stores the digits of
// the numbering from 1, state by state, in the systems and in the windows.
TEST_F(ChromogenicNumberingTest, BothNumberingsStoreTheSameDigitsInEveryStateRow) {
  struct Case {
    const char* name;
    int fromZero, fromOne;
    bool thermochromic;
  };
  for (const Case& c : {Case{"electrochromic", kEccDouble, kEcdDouble, false},
                        Case{"thermochromic", kTc0Double, kTc2Double, true},
                        Case{"electrochromic beside a pane of state 0's glass", kEccBesideState0, kEcdBesideState0, false}}) {
    SCOPED_TRACE(c.name);
    for (int system : {c.fromZero, c.fromOne})
      for (int run = 0; run < 2; ++run) {
        const auto done = Batch("-calcGlz", system);
        ASSERT_EQ(done.exitCode, 0) << system << "\n" << done.errors;
      }
    const auto zero = SystemRows(c.fromZero, c.thermochromic ? 0 : -99),
               one = AsFromZero(SystemRows(c.fromOne, c.thermochromic ? 1 : -99));
    ASSERT_EQ(zero.size(), 6u);
    EXPECT_EQ(zero, one);

    // The output names each numbering's last state.
    for (int system : {c.fromZero, c.fromOne}) {
      const auto done = Batch("-calcWin", WindowOf(system),
                              {"-ChromogenicStateIndex", std::to_string(system == c.fromZero ? 4 : 5)});
      EXPECT_EQ(done.exitCode, 0) << WindowOf(system) << "\n" << done.errors;
    }
    // A thermochromic window has its switching row and its base row only, whatever the numbering.
    const auto windowOne = WindowRowsByState(WindowOf(c.fromOne));
    EXPECT_EQ(WindowRowsByState(WindowOf(c.fromZero)), c.thermochromic ? windowOne : AsFromZero(windowOne));
    // The systems' rows are those of their own calculation still.
    EXPECT_EQ(SystemRows(c.fromZero, c.thermochromic ? 0 : -99), zero);
  }
  // The electrochromic switching row lies strictly between its neighbouring states (T 0.45 and
  // T 0.30), nearer neither end than the interpolation at the middle of the step puts it.
  for (int system : {kEccDouble, kEccBesideState0}) {
    const double low = Tsol(system, 3), high = Tsol(system, 2), switching = Tsol(system, -1);
    EXPECT_GT(switching, low + 0.2 * (high - low)) << system;
    EXPECT_LT(switching, high - 0.2 * (high - low)) << system;
  }
}

// A window on a chromogenic system that was never calculated: -calcWin calculates the system
// first and stores what it stores after a -calcGlz of the system, in the window and the system.
TEST_F(ChromogenicNumberingTest, AWindowOnAnUncalculatedChromogenicSystemCalculatesItFirst) {
  for (int system : {kEccDouble, kEcdDouble, kTc0Double, kTc2Double}) {
    SCOPED_TRACE(system);
    const std::vector<std::string> last = {"-ChromogenicStateIndex", std::to_string(system == kEcdDouble ? 5 : 4)};
    auto done = Batch("-calcWin", WindowOf(system), last);
    ASSERT_EQ(done.exitCode, 0) << done.errors;
    const auto windowFirst = WindowRowsByState(WindowOf(system));
    const auto systemFirst = SystemRows(system);
    ASSERT_GE(systemFirst.size(), 2u);
    EXPECT_EQ(std::stoll(lib.Text("SELECT Status FROM Window WHERE ID = " + std::to_string(WindowOf(system)) +
                                  " AND ChromicsIndex = " + (system == kTc0Double || system == kTc2Double ? "-1" : "4"))) &
                  0x10,
              0);
    // A thermochromic system calculated again starts from the switching temperature it stored:
    // its digits move on; an electrochromic one stores the same digits again.
    if (system == kTc0Double || system == kTc2Double) continue;
    ASSERT_EQ(Batch("-calcGlz", system).exitCode, 0);
    done = Batch("-calcWin", WindowOf(system), last);
    ASSERT_EQ(done.exitCode, 0) << done.errors;
    EXPECT_EQ(SystemRows(system), systemFirst);
    EXPECT_EQ(WindowRowsByState(WindowOf(system)), windowFirst);
  }
}

// A plain double (ModelOptions 0, no state rows) whose pane is the glass a product numbered from
// 0 has as its own state 0 is a plain double, on every path, whatever glazing type the state
// glasses are stored with (a plain type, or their product's chromogenic type as an optical-data
// import stores every state): -calcGlz, -calcWin and -calcGlz again store its base rows only,
// with the digits of the same double and window on an identical glass of another ID that no
// product names.
TEST_F(ChromogenicNumberingTest, APlainSystemOnAProductsStateZeroGlassIsCalculatedAsPlain) {
  constexpr int kTwins = 41;  // glasses 41..45, the optics of 61..65 and 81..85
  lib.db.BeginTrans();
  AddChromogenicStateGlasses(kTwins, "Plain T ");
  lib.db.CommitTrans();
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "state glasses of their product's type" : "state glasses of a plain type");
    if (typed) {
      lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 9 WHERE NFRC_ID BETWEEN " + std::to_string(kEcStates) +
              " AND " + std::to_string(kEcStates + 4));
      lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 10 WHERE NFRC_ID BETWEEN " + std::to_string(kTcStates) +
              " AND " + std::to_string(kTcStates + 4));
    }
    const int base = typed ? 300 : 200;
    const std::pair<int, int> cases[] = {{base, kEcStates}, {base + 10, kTcStates}, {base + 20, kTwins}};
    lib.db.BeginTrans();
    for (const auto& [system, glass] : cases) {
      AddWindowGlazing(system, {glass, kFlatClear3}, -1);
      lib.Run("UPDATE GlzSys SET ModelOptions = 0 WHERE ID = " + std::to_string(system));
      rows.AddWindowWithLites(WindowOf(system), kOneLite, 920, 1420, {{system}}, 0, [](int s) { return kFrame + s; });
    }
    lib.db.CommitTrans();
    std::map<int, std::string> systemRows[3], windowRows[3];
    for (int k = 0; k < 3; ++k) {
      const int system = cases[k].first;
      SCOPED_TRACE(system);
      for (const auto& [what, id] : {std::pair{"-calcGlz", system}, std::pair{"-calcWin", WindowOf(system)},
                                     std::pair{"-calcGlz", system}}) {
        const auto done = Batch(what, id);
        ASSERT_EQ(done.exitCode, 0) << what << ": " << done.errors;
      }
      systemRows[k] = SystemRows(system);
      windowRows[k] = WindowRowsByState(WindowOf(system));
      EXPECT_EQ(systemRows[k].size(), 1u);
      EXPECT_EQ(systemRows[k].count(0), 1u);
      EXPECT_EQ(windowRows[k].size(), 1u);
      EXPECT_EQ(windowRows[k].count(0), 1u);
    }
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(cases[k].first);
      EXPECT_EQ(systemRows[k], systemRows[2]);
      EXPECT_EQ(windowRows[k], windowRows[2]);
    }
  }
}

// A run of the batch program on a copy of the library.
testing_support::ProgramRun BatchOn(const std::string& file, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-db", file};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back("-exit");
  return testing_support::SpawnProgram(F7_PROGRAM, all, file + ".stderr.txt");
}

// A report without the lines that carry the date and time of the run (the program's banner).
std::string ReportBody(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string body, line;
  while (std::getline(in, line))
    if (line.find("FENRIK v") == std::string::npos) body += line + "\n";
  return body;
}

// The Status of the base row of a window or glazing system in a library file.
long long BaseStatus(const std::string& file, const std::string& table, int id) {
  sqlite3* db = nullptr;
  long long status = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT Status FROM " + table + " WHERE ID = " + std::to_string(id) + " AND ChromicsIndex = 0";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      status = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return status;
}

// A requested state means one thing to every calculation and report, for both numberings, on a
// library calculated before or never: -99 or a state beyond the last is the last state (the
// library and the reports are those of the last state named), -1 the switching state they
// calculate, and neither calculation warns about a state it has calculated. A state the glazing
// does not have (0 of a product numbered from 1) is refused by name by every report; both
// calculations then leave the base row to the record with the product's own glass, current.
TEST_F(ChromogenicNumberingTest, ARequestedStateMeansOneThingToEveryCalculationAndReport) {
  struct Product {
    const char* what;
    int system, first, last;
  };
  const std::string pristine = File() + ".pristine";
  std::filesystem::copy_file(File(), pristine);
  ASSERT_EQ(Batch("-calcGlz", kEccDouble).exitCode, 0);
  ASSERT_EQ(Batch("-calcGlz", kEcdDouble).exitCode, 0);
  const std::string calculatedLibrary = File();
  const auto calcs = [](int system, const std::string& state) {
    const std::string s = std::to_string(system), w = std::to_string(WindowOf(system));
    return std::vector<std::string>{"-ChromogenicStateIndex", state, "-idStart", s, "-idStop", s, "-calcGlz",
                                    "-idStart", w, "-idStop", w, "-calcWin"};
  };
  const auto reports = [](int system, const std::string& state, const std::string& out) {
    const std::string s = std::to_string(system), w = std::to_string(WindowOf(system));
    return std::vector<std::string>{"-ChromogenicStateIndex", state, "-glzReport", "Detailed", "-GlzSysIDStart", s,
                                    "-GlzSysIDStop", s, "-Output", out + "_glz.txt", "-windowReport", "Detailed",
                                    "-WindowIDStart", w, "-WindowIDStop", w, "-Output", out + "_win.txt"};
  };
  int n = 0;
  for (const Product& p : {Product{"numbered from 0", kEccDouble, 0, 4}, Product{"numbered from 1", kEcdDouble, 1, 5}}) {
    for (bool calculated : {false, true}) {
      const std::string from = calculated ? calculatedLibrary : pristine;
      // The last state named by its own number: what -99 and a state beyond the last must give.
      const std::string reference = File() + ".ref" + std::to_string(n++);
      std::filesystem::copy_file(from, reference);
      ASSERT_EQ(BatchOn(reference, calcs(p.system, std::to_string(p.last))).exitCode, 0);
      ASSERT_EQ(BatchOn(reference, reports(p.system, std::to_string(p.last), reference)).exitCode, 0);
      for (int requested : {p.last + 1, p.last + 7, -99, -1, 0, p.first}) {
        SCOPED_TRACE(std::string(p.what) + (calculated ? ", calculated before" : ", never calculated") +
                     ", state " + std::to_string(requested));
        const int taken = requested == -99 || requested > p.last ? p.last : requested;
        const bool isAState = taken >= p.first || taken == -1;
        const std::string file = File() + ".case" + std::to_string(n++);
        std::filesystem::copy_file(from, file);
        // Reports first, on the library as it stands: a report changes nothing stored.
        const auto report = BatchOn(file, reports(p.system, std::to_string(requested), file));
        if (isAState) {
          EXPECT_EQ(report.exitCode, 0) << report.errors;
          EXPECT_EQ(report.errors.find("not one of its glazing's states"), std::string::npos) << report.errors;
        } else {
          EXPECT_EQ(report.exitCode, 2) << report.errors;
          // Said once for each record, in the words of the rule.
          for (const std::string head : {"Glazing system " + std::to_string(p.system), "Window " + std::to_string(WindowOf(p.system))}) {
            const std::string said = head + ": the chromogenic state " + std::to_string(taken) +
                                     " that the ChromgenicStateIndex_OutputFile setting names is not one of its "
                                     "glazing's states";
            const std::size_t at = report.errors.find(said);
            EXPECT_NE(at, std::string::npos) << report.errors;
            if (at != std::string::npos) {
              EXPECT_EQ(report.errors.find(said, at + 1), std::string::npos) << report.errors;
            }
          }
        }
        if (taken == p.last) {
          EXPECT_EQ(ReportBody(file + "_glz.txt"), ReportBody(reference + "_glz.txt"));
          EXPECT_EQ(ReportBody(file + "_win.txt"), ReportBody(reference + "_win.txt"));
        }
        const auto calc = BatchOn(file, calcs(p.system, std::to_string(requested)));
        EXPECT_EQ(calc.exitCode, 0) << calc.errors;
        EXPECT_EQ(calc.errors.find("not one of its glazing's states"), std::string::npos) << calc.errors;
        EXPECT_EQ(calc.errors.find("beyond its last state"), std::string::npos) << calc.errors;
        EXPECT_EQ(BaseStatus(file, "GlzSys", p.system) & 0x10, 0);
        EXPECT_EQ(BaseStatus(file, "Window", WindowOf(p.system)) & 0x10, 0);
        if (taken == p.last)
          EXPECT_EQ(testing_support::SqliteDump(file, {.withoutStamps = true, .null = "<null>"}),
                    testing_support::SqliteDump(reference, {.withoutStamps = true, .null = "<null>"}));
      }
    }
  }
}

// A thermochromic window refused (its product left with four states, too few to iterate on),
// before and after its system was calculated: the refused run is undone but for the window's
// out-of-date bit; no state row, no switching row, no area is left behind.
TEST_F(ChromogenicNumberingTest, ARefusedThermochromicWindowRunWritesOnlyItsOutOfDateBit) {
  for (bool calculated : {false, true}) {
    SCOPED_TRACE(calculated ? "system calculated before" : "system never calculated");
    if (calculated) {
      lib.Run("INSERT INTO Chromogenics (ParentID, Index, GlzID, PropertyValue, PropertyType) VALUES (" +
              std::to_string(100 + kTc2) + ", 5, " + std::to_string(100 + kTcStates + 4) + ", 60, 'Temp')");
      ASSERT_EQ(Batch("-calcGlz", kTc2Double).exitCode, 0);
    }
    lib.Run("DELETE FROM Chromogenics WHERE ParentID = " + std::to_string(100 + kTc2) + " AND Index = 5");
    const auto before = Dump(File(), true);
    const auto run = Batch("-calcWin", WindowOf(kTc2Double));
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_EQ(Dump(File(), true), before);
    EXPECT_NE(std::stoll(lib.Text("SELECT Status FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                                  std::to_string(WindowOf(kTc2Double)))) &
                  0x10,
              0);
  }
}

// Two-lite windows whose switching state is calculated, each lite with a divider: both lites on
// the same thermochromic double (the chromogenic lite's row of the switching state names -1 for
// its system, yet both lites are the same glazing with the same divider and store the same
// digits), and a thermochromic lite beside a plain double (calculated on its only row, state 0).
TEST_F(ChromogenicNumberingTest, TwoLiteThermochromicWindowsCalculateTheirSwitchingState) {
  constexpr int kDivider = 951, kTwoLites = 100, kPlainDouble = 195;
  lib.db.BeginTrans();
  rows.AddComponent("divider", {kDivider, 2.4f, 3.1f, 20.0f, 0, 0.0f});
  AddWindowGlazing(kPlainDouble, {kFlatClear3, kFlatClear3}, -1);
  struct Case {
    const char* name;
    int window, second;
  };
  const Case cases[] = {{"both lites on one thermochromic system", 777, kTc2Double},
                        {"a thermochromic lite beside a plain one", 778, kPlainDouble}};
  for (const Case& c : cases)
    rows.AddWindowWithLites(c.window, kTwoLites, 1500, 1200, {{kTc2Double, 0, 1}, {c.second, 0, 1}}, kDivider,
                            [](int s) { return kFrame + s % 4; });
  lib.db.CommitTrans();
  ASSERT_EQ(Batch("-calcGlz", kTc2Double).exitCode, 0);
  ASSERT_EQ(Batch("-calcGlz", kPlainDouble).exitCode, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto done = Batch("-calcWin", c.window);
    ASSERT_EQ(done.exitCode, 0) << done.errors;
    const auto lites = Rows("GlzSysList", "ParentID = " + std::to_string(c.window) + " AND ChromicsIndex = -1", "Index");
    ASSERT_EQ(lites.size(), 2u);
    const auto dividers = Rows("DividerList", "ParentID = " + std::to_string(c.window), "Index");
    ASSERT_EQ(dividers.size(), 2u);
    if (c.second == kTc2Double) {
      EXPECT_EQ(dividers.at(1), dividers.at(2));
      EXPECT_EQ(lites.at(1), lites.at(2));
    }
    const double u = std::stod(lib.Text("SELECT UvalWinter FROM Window WHERE ChromicsIndex = -1 AND ID = " +
                                        std::to_string(c.window)));
    EXPECT_GT(u, 0.5);
    EXPECT_LT(u, 6.0);
  }
}

// A two-lite window whose second lite is chromogenic and whose first lite is a plain double:
// in the switching state (-1), electrochromic or thermochromic, the plain lite is read in its
// only state, 0, as in every measured state; the window calculates, and the plain lite's row of
// the switching state holds the digits of its rows of the measured states.
TEST_F(ChromogenicNumberingTest, APlainLiteBesideAChromogenicLiteIsReadInItsOnlyStateInTheSwitchingState) {
  constexpr int kPlainDouble = 150, kTwoLites = 100;
  lib.db.BeginTrans();
  AddWindowGlazing(kPlainDouble, {kFlatClear3, kFlatClear3}, -1);
  lib.db.CommitTrans();
  ASSERT_EQ(Batch("-calcGlz", kPlainDouble).exitCode, 0);
  for (int system : {kEccDouble, kTc2Double}) {
    SCOPED_TRACE(system);
    const int window = 700 + system;
    lib.db.BeginTrans();
    rows.AddWindowWithLites(window, kTwoLites, 1800, 1420, {{kPlainDouble}, {system}}, 0,
                            [](int s) { return kFrame + s % 4; });
    lib.db.CommitTrans();
    ASSERT_EQ(Batch("-calcGlz", system).exitCode, 0);
    const auto done = Batch("-calcWin", window, {"-ChromogenicStateIndex", "4"});
    ASSERT_EQ(done.exitCode, 0) << done.errors;
    const auto lites = Rows("GlzSysList", "ParentID = " + std::to_string(window) + " AND Index = 1", "ChromicsIndex");
    ASSERT_TRUE(lites.count(-1)) << "no switching row";
    for (const auto& [state, text] : lites)
      if (state > 0) EXPECT_EQ(lites.at(-1), text) << "state " << state;
    EXPECT_EQ(std::stoll(lib.Text("SELECT Status FROM Window WHERE ChromicsIndex = -1 AND ID = " +
                                  std::to_string(window))) & 0x10,
              0);
  }
}

namespace {

// Thermochromic products sharing a state glass with another product, each the same optics as
// TC0 state by state: TCS's state 0 is ECC's state 0 (and ECD's state 1), TCT's state 0 is TC0's
// state 0 beside the electrochromic glasses of states 1..4. TCS has a lower glazing ID than
// ECC, TCT a higher one than TC0: whichever product is looked up first, one of each pair
// would be taken for the other's system.
constexpr int kTcs = 50, kTct = 95;
constexpr int kTcsDouble = 150, kTctDouble = 195;

class SharedStateGlassesTest : public ChromogenicNumberingTest {
 protected:
  SharedStateGlassesTest() {
    lib.db.BeginTrans();
    AddChromogenicProduct({kTcs, 10, kTcStates, 0, {0, 15, 30, 45, 60}, -1, "Temp"}, "Sharing the state 0 of ECC");
    AddChromogenicProduct({kTct, 10, kEcStates, 0, {0, 15, 30, 45, 60}, -1, "Temp"}, "Sharing the state 0 of TC0");
    lib.Run("UPDATE Chromogenics SET GlzID = " + std::to_string(100 + kEcStates) + " WHERE ParentID = " +
            std::to_string(100 + kTcs) + " AND Index = 0");
    lib.Run("UPDATE Chromogenics SET GlzID = " + std::to_string(100 + kTcStates) + " WHERE ParentID = " +
            std::to_string(100 + kTct) + " AND Index = 0");
    for (int system : {kTcsDouble, kTctDouble}) {
      AddWindowGlazing(system, {system == kTcsDouble ? kTcs : kTct, kFlatClear3}, -1);
      lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID = " + std::to_string(system));
      rows.AddWindowWithLites(WindowOf(system), kOneLite, 920, 1420, {{system}}, 0, [](int s) { return kFrame + s; });
    }
    lib.db.CommitTrans();
  }

  // Runs the steps ("-calcGlz" or "-calcWin") on every system and its window, step by step,
  // then checks that each system and window stores its own product's states: the sharing
  // thermochromic systems the digits of TC0's, ECC's those of ECD's renumbered, and ECC's
  // switching row between its neighbouring states.
  void RunAndCheck(const std::vector<std::string>& steps) {
    const int systems[] = {kEccDouble, kEcdDouble, kTc0Double, kTcsDouble, kTctDouble};
    for (const std::string& step : steps)
      for (int system : systems) {
        const bool window = step == "-calcWin";
        const auto done = Batch(step, window ? WindowOf(system) : system,
                                {"-ChromogenicStateIndex", std::to_string(system == kEcdDouble ? 5 : 4)});
        ASSERT_EQ(done.exitCode, 0) << step << " " << system << "\n" << done.errors;
      }
    const auto tc0 = SystemRows(kTc0Double, 0);
    ASSERT_EQ(tc0.size(), 6u);
    const auto tc0Window = WindowRowsByState(WindowOf(kTc0Double));
    for (int system : {kTcsDouble, kTctDouble}) {
      SCOPED_TRACE(system);
      EXPECT_EQ(SystemRows(system, 0), tc0);
      EXPECT_EQ(WindowRowsByState(WindowOf(system)), tc0Window);
    }
    const auto ecc = SystemRows(kEccDouble);
    ASSERT_EQ(ecc.size(), 6u);
    EXPECT_EQ(ecc, AsFromZero(SystemRows(kEcdDouble)));
    EXPECT_EQ(WindowRowsByState(WindowOf(kEccDouble)), AsFromZero(WindowRowsByState(WindowOf(kEcdDouble))));
    const double low = Tsol(kEccDouble, 3), high = Tsol(kEccDouble, 2), switching = Tsol(kEccDouble, -1);
    EXPECT_GT(switching, low + 0.2 * (high - low));
    EXPECT_LT(switching, high - 0.2 * (high - low));
  }
};

}  // namespace

// Products sharing state glasses: each system and each window, calculated by -calcGlz then
// -calcWin twice, or by -calcWin first, is calculated with its own product's states, whatever
// glass a calculation left in its base row.
TEST_F(SharedStateGlassesTest, EachSystemKeepsItsOwnProductSystemFirstAndTwice) {
  RunAndCheck({"-calcGlz", "-calcWin", "-calcGlz", "-calcWin"});
}

TEST_F(SharedStateGlassesTest, EachSystemKeepsItsOwnProductWindowFirst) { RunAndCheck({"-calcWin", "-calcGlz", "-calcWin"}); }

// A window is calculated in the states of one chromogenic product. Lites on two products whose
// states differ (numbered from 0 and from 1, or electrochromic beside thermochromic) have no rows
// for each other's states: the window is refused by name, never as "refers to deleted records",
// and the run writes only its out-of-date bit. Two lites on one product are calculated.
TEST_F(ChromogenicNumberingTest, LitesOnProductsOfOtherStatesAreRefusedByName) {
  constexpr int kTwoLites = 100;
  struct Case {
    const char* what;
    int first, second;
    bool refused;
  };
  const Case cases[] = {{"numbered from 0 beside from 1", kEccDouble, kEcdDouble, true},
                        {"electrochromic beside thermochromic", kEccDouble, kTc2Double, true},
                        {"one product on both lites", kEccDouble, kEccDouble, false}};
  for (int system : {kEccDouble, kEcdDouble, kTc2Double}) ASSERT_EQ(Batch("-calcGlz", system).exitCode, 0);
  int window = 880;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++window;
    lib.db.BeginTrans();
    rows.AddWindowWithLites(window, kTwoLites, 1800, 1420, {{c.first}, {c.second}}, 0, [](int s) { return kFrame + s % 4; });
    lib.db.CommitTrans();
    const auto before = Dump(File(), true);
    const auto run = Batch("-calcWin", window);
    if (!c.refused) {
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      continue;
    }
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_NE(run.errors.find("Window " + std::to_string(window) + " "), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("of products whose states differ"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("refers to deleted records"), std::string::npos) << run.errors;
    EXPECT_EQ(Dump(File(), true), before);
  }
}

// A thermochromic and an electrochromic window calculated once, then calculated again by -calcWin
// on a library whose file refuses every write of a window, lite, frame or system row from its Nth
// on (a trigger counting them; a write refused is not counted, as a full disk), for every N the
// run reaches: the run is refused and changes no row but the out-of-date bits, Timestamp columns
// included (the records last written long ago).
TEST_F(ChromogenicNumberingTest, AChromogenicWindowRefusedAtAnyWriteKeepsEveryTimestamp) {
  namespace fs = std::filesystem;
  for (int system : {kTc0Double, kEccDouble})
    ASSERT_EQ(Batch("-calcWin", WindowOf(system), {"-ChromogenicStateIndex", "4"}).exitCode, 0);
  std::string setup = "UPDATE Window SET Timestamp = 100; UPDATE GlzSys SET Timestamp = 100;"
                      "CREATE TABLE WriteCount (n INTEGER, refused INTEGER); INSERT INTO WriteCount VALUES (0, 0);";
  for (const char* table : {"Window", "GlzSysList", "FrameList", "GlzSys", "GlassList"})
    for (const char* event : {"INSERT", "UPDATE"})
      setup += std::string("CREATE TRIGGER refuse_") + event + "_" + table + " BEFORE " + event + " ON [" + table +
               "] BEGIN UPDATE WriteCount SET n = n + 1; SELECT RAISE(ABORT, 'refused by the file') "
               "WHERE (SELECT refused FROM WriteCount) = (SELECT n FROM WriteCount); END;";
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &raw), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, setup.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(raw);
  }
  const fs::path original = File(), work = lib.dir.path / "work.db";
  const auto run = [&](int window, int nth) {
    fs::copy_file(original, work, fs::copy_options::overwrite_existing);
    sqlite3* raw = nullptr;
    sqlite3_open(work.c_str(), &raw);
    sqlite3_exec(raw, ("UPDATE WriteCount SET refused = " + std::to_string(nth)).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return testing_support::SpawnProgram(F7_PROGRAM,
                                         std::vector<std::string>{"-db", work.string(), "-ChromogenicStateIndex", "4", "-idStart",
                                          std::to_string(window), "-idStop", std::to_string(window), "-calcWin", "-exit"},
                                         (lib.dir.path / "stderr.txt").string());
  };
  // The rows of the library, the counter's left out.
  const auto rows = [&] {
    std::vector<std::string> kept;
    for (std::string& row : testing_support::SqliteDump(work, {.withoutOutOfDate = true}))
      if (row.rfind("WriteCount:", 0) != 0) kept.push_back(std::move(row));
    return kept;
  };
  for (int system : {kTc0Double, kEccDouble}) {
    SCOPED_TRACE(system == kTc0Double ? "thermochromic" : "electrochromic");
    ASSERT_EQ(run(WindowOf(system), 0).exitCode, 0);
    int writes = 0;
    {
      sqlite3* raw = nullptr;
      sqlite3_open(work.c_str(), &raw);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(raw, "SELECT n FROM WriteCount", -1, &st, nullptr);
      if (sqlite3_step(st) == SQLITE_ROW) writes = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
      sqlite3_close(raw);
    }
    ASSERT_GT(writes, 0);
    for (int nth = 1; nth <= writes; ++nth) {
      SCOPED_TRACE("write " + std::to_string(nth) + " of " + std::to_string(writes) + " refused");
      fs::copy_file(original, work, fs::copy_options::overwrite_existing);
      const std::vector<std::string> before = rows();
      const testing_support::ProgramRun refused = run(WindowOf(system), nth);
      EXPECT_EQ(refused.exitCode, 2) << refused.errors;
      const std::vector<std::string> after = rows();
      std::vector<std::string> gone, added;
      std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
      std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
      EXPECT_TRUE(gone.empty() && added.empty()) << "was: " << (gone.empty() ? "" : gone[0].substr(0, 300))
                                                 << "\nnow: " << (added.empty() ? "" : added[0].substr(0, 300));
    }
  }
}
