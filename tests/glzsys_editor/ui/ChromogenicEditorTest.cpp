// Chromogenic systems in the glazing-system editor, their states numbered from 0 (state 0 a
// glass of its own) and from 1: opening, viewing and leaving a calculated one writes nothing and
// shows every state and the stored results; the editor's Calc stores what -calcGlz stores.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "GlzSysEditorFixture.h"
#include "SqliteDump.h"
#include "base/ui/SharedControls.h"
#include "support/ProgramRun.h"

namespace {

using namespace glzsys_editor_test;
namespace fs = std::filesystem;

constexpr int kStates = 61;           // glasses 61..65, flat T 0.7, 0.6, 0.45, 0.3, 0.2
constexpr int kEcc = 60, kEcd = 70;   // numbered 0..4 at 0..4 V / 1..5 at 1..5 V
constexpr int kEccDouble = 160, kEcdDouble = 170;

// Every row of every table of a library file, sorted.
std::vector<std::string> Dump(const std::string& file) { return testing_support::SqliteDump(file, {.null = "<null>"}); }

class ChromogenicEditorTest : public GlzSysEditorFixture {
 protected:
  ChromogenicEditorTest() {
    lib.db.BeginTrans();
    AddChromogenicStateGlasses(kStates, "State T ");
    for (const auto& [product, first, switching] : {std::tuple{kEcc, 0, 2.5f}, std::tuple{kEcd, 1, 3.5f}}) {
      std::vector<float> volts;
      for (int k = 0; k < 5; ++k) volts.push_back(1.0f * (first + k));
      AddChromogenicProduct({product, 9, kStates, first, volts, switching}, "Electrochromic " + std::to_string(product));
    }
    for (const auto& [system, product] : {std::pair{kEccDouble, kEcc}, std::pair{kEcdDouble, kEcd}}) {
      AddSystem(system, "EC double " + std::to_string(system), 2, 6);
      AddLayer(system, 0, product, false);
      AddLayer(system, 1, kFlatClear3, false);
      AddGap(system, 0, kAir, 12.7f);
    }
    lib.db.CommitTrans();
  }
  std::string File() const { return (lib.dir.path / "lib.db").string(); }
  int CalcGlz(const std::string& file, int id) {
    return testing_support::SpawnProgram(F7_PROGRAM,
                                         {"-db", file, "-idStart", std::to_string(id), "-idStop", std::to_string(id),
                                          "-calcGlz", "-exit"},
                                         (lib.dir.path / "stderr.txt").string())
        .exitCode;
  }
  std::vector<std::string> TabTexts(CTabCtrlEx* tabs) {
    std::vector<std::string> texts;
    for (int i = 0; i < tabs->count(); ++i) texts.push_back(tabs->tabText(i).toStdString());
    return texts;
  }
};

}  // namespace

// A calculated system of each numbering opened, looked at state by state and left: the library
// is unchanged (its chromogenic option among it), the tabs are Light, Dark and Custom, Dark shows
// the last state, the stored results' pages and the Dynamic page are offered.
TEST_F(ChromogenicEditorTest, ViewingACalculatedChromogenicSystemWritesNothingAndShowsEveryState) {
  struct Case {
    int system, last;
  };
  for (const Case& c : {Case{kEccDouble, 4}, Case{kEcdDouble, 5}}) {
    SCOPED_TRACE(c.system);
    ASSERT_EQ(CalcGlz(File(), c.system), 0);
    const auto before = Dump(File());
    CGlzSysEdit& edit = Show(c.system);
    EXPECT_EQ(TabTexts(edit.StateTabs()), (std::vector<std::string>{"Light", "Dark", "Custom"}));
    EXPECT_TRUE(edit.Set()->GetChromogenicOption());
    // The stored results are current: their pages are there before any Calc.
    EXPECT_GE(edit.ResultTabsBar()->count(), 3);
    EXPECT_TRUE(edit.ResultTabsBar()->isVisible());
    EXPECT_GT(edit.ResultTabsBar()->height(), 10) << edit.ResultTabsBar()->geometry().y();
    edit.StateTabs()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(edit.Core().ShownChromicsIndex(), c.last);
    // Its layer grid shows the last state's glass on the chromogenic layer.
    EXPECT_EQ(edit.LayerGrid()->QuickGetText(kColID, 0), std::to_string(kStates + 4));
    edit.SelectResultPage(kPageDynamic);
    EXPECT_EQ(edit.CurrentPage(), kPageDynamic);
    EXPECT_EQ(edit.ResultsGrid()->Table().rows, 6);
    if (c.system == kEccDouble) Screenshot(&edit, "chromogenic_from_0_dark");
    edit.StateTabs()->setCurrentIndex(2);
    QApplication::processEvents();
    edit.StateTabs()->setCurrentIndex(0);
    QApplication::processEvents();
    edit.OnList();
    view.reset();
    const auto after = Dump(File());
    std::vector<std::string> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changed));
    EXPECT_EQ(changed, std::vector<std::string>{});
    EXPECT_EQ(Text("SELECT ModelOptions FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(c.system)), "6");
  }
}

// The editor's Calc of each numbering stores, in every state row of the system and its layers,
// what -calcGlz stores for the same records.
TEST_F(ChromogenicEditorTest, EditorCalcStoresEveryStateAsTheBatchDoes) {
  const fs::path batchFile = lib.dir.path / "batch.db";
  fenrik::dao::DaoDatabase::CompactDatabase(File(), batchFile.string());
  for (int id : {kEccDouble, kEcdDouble}) {
    ASSERT_EQ(CalcGlz(batchFile.string(), id), 0);
    view.reset();
    CGlzSysEdit& edit = Show(id);
    ASSERT_EQ(edit.OnCalc(), 0) << id << Shown();
  }
  view.reset();
  const auto rows = [](fenrik::dao::DaoDatabase& db, const std::string& sql) {
    std::vector<std::string> out;
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row;
      for (int i = 0; i < rs.GetFieldCount(); ++i) {
        const std::string name = rs.GetFieldInfo(i).name;
        if (name == "Timestamp" || name == "Certification") continue;
        row += name + "=" + rs.GetFieldValue(i).AsString() + " ";
      }
      out.push_back(row);
    }
    return out;
  };
  fenrik::dao::DaoDatabase batch;
  batch.Open(batchFile.string());
  for (int id : {kEccDouble, kEcdDouble}) {
    SCOPED_TRACE(id);
    for (const std::string& sql :
         {"SELECT * FROM GlzSys WHERE ID = " + std::to_string(id) + " ORDER BY ChromicsIndex",
          "SELECT * FROM GlassList WHERE ParentID = " + std::to_string(id) + " ORDER BY ChromicsIndex, Index"}) {
      const auto editor = rows(lib.db, sql), batched = rows(batch, sql);
      // Every state and the switching row (and the product's own base row of the numbering from 1).
      const std::size_t rowsPerState = sql.find("GlassList") != std::string::npos ? 2 : 1;
      EXPECT_EQ(editor.size(), rowsPerState * (6u + (id == kEcdDouble ? 1u : 0u))) << sql;
      EXPECT_EQ(editor, batched) << sql;
    }
  }
  batch.Close();
}

// A thermochromic system calculated by the iteration on its layer temperature, its product without
// a switching row: the editor shows its switching state at the temperature the iteration converged
// on (the layer's mean temperature the state's layer row stores), and viewing it writes nothing;
// the product has no switching row after the calculation either.
TEST_F(ChromogenicEditorTest, ThermochromicSwitchingStateShowsTheTemperatureItConvergedOn) {
  constexpr int kTc = 80, kTcDouble = 180;
  lib.db.BeginTrans();
  AddFlatGlass(kTc, "Thermochromic", 6.0f, 0.7f, 0.1f, 0.84f, 45);
  lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 10 WHERE NFRC_ID = " + std::to_string(kTc));
  for (int k = 0; k < 5; ++k) AddChromogenicRow(100 + kTc, 1 + k, 100 + kStates + k, 15.0f * k);
  AddSystem(kTcDouble, "TC double", 2, 2);
  AddLayer(kTcDouble, 0, kTc, false);
  AddLayer(kTcDouble, 1, kFlatClear3, false);
  AddGap(kTcDouble, 0, kAir, 12.7f);
  lib.db.CommitTrans();
  ASSERT_EQ(CalcGlz(File(), kTcDouble), 0);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM Chromogenics WHERE ParentID = " + std::to_string(100 + kTc) + " AND Index = -1"),
            "0");
  const std::string layer = " FROM GlassList WHERE ParentID = " + std::to_string(kTcDouble) +
                            " AND Index = 1 AND ChromicsIndex = -1";
  const double converged = (std::stod(Text("SELECT T1SHGC" + layer)) + std::stod(Text("SELECT T2SHGC" + layer))) / 2 - 273.15;
  EXPECT_GT(converged, 24.0);
  const auto before = Dump(File());
  CGlzSysEdit& edit = Show(kTcDouble);
  edit.SelectResultPage(kPageDynamic);
  ASSERT_EQ(edit.CurrentPage(), kPageDynamic);
  const GridTable& table = edit.ResultsGrid()->Table();
  ASSERT_EQ(table.rows, 6);
  EXPECT_NEAR(std::stod(table.At(0, 5).text), converged, 2e-3) << table.At(0, 5).text;
  Screenshot(&edit, "thermochromic_dynamic");
  edit.OnList();
  view.reset();
  EXPECT_EQ(Dump(File()), before);
}

// A thermochromic product of a lower glazing ID whose state 0 is ECC's state 0: the calculated
// ECC system, whose base layer row holds that shared glass, opens as ECC's (its electrochromic
// tabs, Dark its last state's glass) and is left with nothing written.
TEST_F(ChromogenicEditorTest, ACalculatedSystemOpensWithItsOwnProductWhenAnotherSharesItsState0) {
  constexpr int kShared = 50, kSharedStates = 51;  // glasses 51..55, T 0.7, 0.6, 0.45, 0.3, 0.2
  lib.db.BeginTrans();
  AddChromogenicStateGlasses(kSharedStates, "Thermochromic state T ");
  AddChromogenicProduct({kShared, 10, kSharedStates, 0, {0, 15, 30, 45, 60}, -1, "Temp"}, "Thermochromic sharing");
  lib.Run("UPDATE Chromogenics SET GlzID = " + std::to_string(100 + kStates) + " WHERE ParentID = " +
          std::to_string(100 + kShared) + " AND Index = 0");
  lib.db.CommitTrans();
  ASSERT_EQ(CalcGlz(File(), kEccDouble), 0);
  const auto before = Dump(File());
  CGlzSysEdit& edit = Show(kEccDouble);
  EXPECT_EQ(TabTexts(edit.StateTabs()), (std::vector<std::string>{"Light", "Dark", "Custom"}));
  edit.StateTabs()->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_EQ(edit.Core().ShownChromicsIndex(), 4);
  EXPECT_EQ(edit.LayerGrid()->QuickGetText(kColID, 0), std::to_string(kStates + 4));
  edit.StateTabs()->setCurrentIndex(0);
  QApplication::processEvents();
  edit.OnList();
  view.reset();
  const auto after = Dump(File());
  std::vector<std::string> changed;
  std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changed));
  EXPECT_EQ(changed, std::vector<std::string>{});
}

// A plain double (ModelOptions 0, no state rows) whose pane is ECC's own state 0 glass is a plain
// double in the editor, whatever glazing type its state glasses are stored with (a plain type, or
// the product's own chromogenic type as an optical-data import stores every state): viewing it
// writes nothing, and the editor's Calc and -calcGlz store its base rows only, with the digits of
// the same double on an identical glass of another ID.
TEST_F(ChromogenicEditorTest, APlainSystemOnAProductsStateZeroGlassStaysPlain) {
  constexpr int kTwins = 41;  // glasses 41..45, the optics of 61..65
  lib.db.BeginTrans();
  AddChromogenicStateGlasses(kTwins, "Plain T ");
  lib.db.CommitTrans();
  const auto rows = [this](const std::string& sql) {
    std::vector<std::string> out;
    fenrik::dao::DaoRecordset rs(&lib.db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row;
      for (int i = 0; i < rs.GetFieldCount(); ++i) {
        const std::string name = rs.GetFieldInfo(i).name;
        // Keys, names and stamps are not results.
        if (name == "ID" || name == "ParentID" || name == "Name" || name == "Timestamp" || name == "GlassTimestamp" ||
            name == "Certification")
          continue;
        row += name + "=" + rs.GetFieldValue(i).AsString() + " ";
      }
      out.push_back(row);
    }
    return out;
  };
  // The state glasses' own glazing type: as the fixture writes them, electrochromic, thermochromic.
  const int types[] = {-1, 9, 10};
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE("state glasses of glazing type " + std::to_string(types[t]));
    if (types[t] > 0)
      lib.Run("UPDATE GlazingProperties SET GlazingTypeID = " + std::to_string(types[t]) + " WHERE NFRC_ID BETWEEN " +
              std::to_string(kStates) + " AND " + std::to_string(kStates + 4));
    const int kOnState0 = 200 + 20 * t, kOnTwin = 210 + 20 * t;
    lib.db.BeginTrans();
    for (const auto& [system, glass] : {std::pair{kOnState0, kStates}, std::pair{kOnTwin, kTwins}}) {
      AddSystem(system, "Plain double", 2, 0);
      AddLayer(system, 0, glass, false);
      AddLayer(system, 1, kFlatClear3, false);
      AddGap(system, 0, kAir, 12.7f);
    }
    lib.db.CommitTrans();
    std::vector<std::string> stored[2];
    for (int k = 0; k < 2; ++k) {
      const int id = k == 0 ? kOnState0 : kOnTwin;
      SCOPED_TRACE(id);
      const auto before = Dump(File());
      Show(id).OnList();
      view.reset();
      const auto after = Dump(File());
      std::vector<std::string> changed;
      std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                    std::back_inserter(changed));
      EXPECT_EQ(changed, std::vector<std::string>{});
      ASSERT_EQ(Show(id).OnCalc(), 0) << Shown();
      view.reset();
      const std::string key = std::to_string(id);
      const auto editor = rows("SELECT * FROM GlzSys WHERE ID = " + key + " ORDER BY ChromicsIndex");
      const auto layers = rows("SELECT * FROM GlassList WHERE ParentID = " + key + " ORDER BY ChromicsIndex, Index");
      EXPECT_EQ(editor.size(), 1u);
      EXPECT_EQ(layers.size(), 2u);
      ASSERT_EQ(CalcGlz(File(), id), 0);
      stored[k] = rows("SELECT * FROM GlzSys WHERE ID = " + key + " ORDER BY ChromicsIndex");
      EXPECT_EQ(stored[k], editor);
      const auto batchLayers = rows("SELECT * FROM GlassList WHERE ParentID = " + key + " ORDER BY ChromicsIndex, Index");
      EXPECT_EQ(batchLayers, layers);
      stored[k].insert(stored[k].end(), batchLayers.begin(), batchLayers.end());
    }
    EXPECT_EQ(stored[0], stored[1]);
  }
}
