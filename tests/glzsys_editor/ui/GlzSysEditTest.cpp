// The glazing-system editor as the user drives it: the layer-count spinner, the selector,
// drop-list and Flip cells, the overall thickness, the chromogenic state tabs, the result pages
// after a calculation and the angular dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <QScrollArea>
#include <QScrollBar>

#include "GlzSysEditorFixture.h"
#include "support/ProgramRun.h"
#include "base/ui/QtUserInterface.h"
#include "base/ui/SharedControls.h"
#include "mainframe/ui/SelectorDlg.h"
#include "glzsys_editor/ui/AngularPropertiesDlg.h"
#include "reports/ui/ReportOptions.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ProgressDlg.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/MainFrame.h"

namespace {

using namespace glzsys_editor_test;

double Number(const std::string& text) { return std::stod(text); }

class GlzSysEditTest : public GlzSysEditorFixture {
 protected:
  QString FieldText(int id) { return static_cast<QLineEdit*>(view->Control(id))->text(); }
  // Chooses the record with that ID in the record selector the editor opens for row.
  void ChooseInSelector(long row, std::int32_t id) {
    bool seen = false;
    OnNextModal([&seen, id](QWidget* w) {
      auto* dlg = qobject_cast<CSelectorDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      seen = true;
      for (long r = 0; r < dlg->Grid()->GetNumberRows(); ++r)
        if (dlg->Grid()->GetRowID(r) == id) dlg->Grid()->GotoRow(r);
      dlg->accept();
    });
    view->LayerGrid()->RequestSelector(row);
    EXPECT_TRUE(seen);
  }
  std::string Cell(int col, long row) { return view->LayerGrid()->QuickGetText(col, row); }
};

TEST_F(GlzSysEditTest, TheLayerCountSpinnerAddsAndRemovesLayerAndGapRows) {
  CGlzSysEdit& edit = Show(kSingle);
  EXPECT_EQ(edit.LayerGrid()->GetNumberRows(), 1);
  edit.OnLayerCountSpin(1);
  // The new layer takes the first layer's glass; its gap is 12.7 mm.
  EXPECT_EQ(edit.Set()->m_NLayers, 2);
  EXPECT_EQ(edit.LayerGrid()->GetNumberRows(), 3);
  EXPECT_EQ(Text("SELECT ID FROM GlassList WHERE ParentID = 44 AND Index = 2 AND ChromicsIndex = 0"),
            std::to_string(kFlatClear3));
  EXPECT_NEAR(Number(Text("SELECT Thickness FROM GapList WHERE ParentID = 44 AND Index = 1")), 12.7, 1e-5);
  EXPECT_EQ(Cell(kColLabel, 1), "Gap 1");
  EXPECT_EQ(Cell(kColLabel, 2), "Glass 2");
  edit.OnLayerCountSpin(1);
  EXPECT_EQ(edit.LayerGrid()->GetNumberRows(), 5);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 44"), 3);
  edit.OnLayerCountSpin(-1);
  // The layer row goes, and so does the gap beyond the new last gap: the system calculates.
  EXPECT_EQ(edit.Set()->m_NLayers, 2);
  EXPECT_EQ(edit.LayerGrid()->GetNumberRows(), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 44 AND Index = 3"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GapList WHERE ParentID = 44"), 1);
  EXPECT_EQ(Text("SELECT NLayers FROM GlzSys WHERE ID = 44 AND ChromicsIndex = 0"), "2");
  EXPECT_EQ(edit.OnCalc(), 0) << Messages();
  // The ends of the range hold.
  struct Case {
    int from, delta, expected;
  } cases[] = {{2, -1, 1}, {1, -1, 1}, {10, 1, 10}, {9, 1, 10}};
  for (const Case& c : cases) {
    lib.Run("UPDATE GlzSys SET NLayers = " + std::to_string(c.from) + " WHERE ID = 44");
    edit.Set()->Requery();
    edit.Set()->FindID(kSingle);
    edit.OnLayerCountSpin(c.delta);
    EXPECT_EQ(edit.Set()->m_NLayers, c.expected) << c.from << " " << c.delta;
    EXPECT_EQ(edit.LayerGrid()->GetNumberRows(), 2 * c.expected - 1);
  }
  Screenshot(&edit, "layer_count_10");
}

// A layer count raised and lowered again, by the arrows or typed, leaves the system as the same
// layers built directly: the removed layers' gaps, shades and deflection rows go with them, a
// layer added again gets a fresh gap, and the record calculates in the editor and in the batch
// to the digits of its twin written as rows.
TEST_F(GlzSysEditTest, ALayerCountLoweredLeavesTheSystemItsFewerLayersBuiltDirectlyAre) {
  struct Layer {
    int glass;
    bool flip;
  };
  struct Gap {
    int gas;
    float width;
  };
  struct Case {
    const char* name;
    int system;
    std::vector<int> counts;  // taken one after another
    bool typed;               // typed into "# Layers" and Tab, or by the arrows
    std::vector<Layer> layers;  // the twin's
    std::vector<Gap> gaps;
  };
  const Case cases[] = {
      {"double up and down by the arrows", kDoubleArgon, {3, 2}, false, {{kFlatClear3, false}, {kFlatLowE, true}}, {{kArgon, 12.7f}}},
      {"double up and down typed", kDoubleArgon, {3, 2}, true, {{kFlatClear3, false}, {kFlatLowE, true}}, {{kArgon, 12.7f}}},
      {"double up by two and down by two", kDoubleArgon, {4, 2}, true, {{kFlatClear3, false}, {kFlatLowE, true}}, {{kArgon, 12.7f}}},
      {"triple down to one", kTripleArgon, {1}, true, {{kFlatClear3, false}}, {}},
      {"indoor blind removed", kDoubleBlind, {2}, false, {{kFlatClear3, false}, {kFlatClear3, false}}, {{kAir, 12.7f}}},
      {"indoor blind removed and its layer added again", kDoubleBlind, {2, 3}, false,
       {{kFlatClear3, false}, {kFlatClear3, false}, {kFlatClear3, false}}, {{kAir, 12.7f}, {kAir, 12.7f}}},
  };
  const std::string file = (lib.dir.path / "lib.db").string();
  int twin = 90;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The system given deflection rows of every layer and gap it has (the rows an earlier
    // case left replaced).
    for (const char* table : {"DeflectionLayerResults", "DeflectionInputMeasuredDeflection"})
      lib.Run(std::string("DELETE FROM ") + table + " WHERE ParentID = " + std::to_string(c.system));
    const int before = std::stoi(Text("SELECT NLayers FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(c.system)));
    for (int k = 1; k <= before; ++k) {
      lib.Run("INSERT INTO DeflectionLayerResults (ParentID, [Index], Deflection) VALUES (" + std::to_string(c.system) +
              ", " + std::to_string(k) + ", 0.5)");
      if (k < before)
        lib.Run("INSERT INTO DeflectionInputMeasuredDeflection (ParentID, [Index], MeasuredDeflection) VALUES (" +
                std::to_string(c.system) + ", " + std::to_string(k) + ", 5)");
    }
    // The twin: the layers the sequence ends with, written as rows.
    AddSystem(twin, "Twin", static_cast<int>(c.layers.size()));
    lib.Run("UPDATE GlzSys SET Status = 16 WHERE ID = " + std::to_string(twin));
    for (std::size_t k = 0; k < c.layers.size(); ++k) AddLayer(twin, static_cast<int>(k), c.layers[k].glass, c.layers[k].flip);
    for (std::size_t k = 0; k < c.gaps.size(); ++k) AddGap(twin, static_cast<int>(k), c.gaps[k].gas, c.gaps[k].width);

    CGlzSysEdit& edit = Show(c.system);
    auto* field = static_cast<QLineEdit*>(edit.Control(1073));
    for (int count : c.counts) {
      if (c.typed) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::number(count));
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
      } else {
        while (edit.Set()->m_NLayers != count) edit.OnLayerCountSpin(count > edit.Set()->m_NLayers ? 1 : -1);
      }
      ASSERT_EQ(edit.Set()->m_NLayers, count);
    }
    const std::string id = std::to_string(c.system);
    const int n = static_cast<int>(c.layers.size());
    // No child row outside the layers is left.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GapList WHERE ParentID = " + id), n - 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ShadeList WHERE ParentID = " + id + " AND Index > " + std::to_string(n)), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DeflectionLayerResults WHERE ParentID = " + id + " AND Index > " + std::to_string(n)), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DeflectionInputMeasuredDeflection WHERE ParentID = " + id + " AND Index > " +
                    std::to_string(n - 1)),
              0);
    ASSERT_EQ(edit.OnCalc(), 0) << Messages();
    // The stored results, each column's digits.
    const auto results = [&](const std::string& system) {
      std::string text;
      for (const char* column : {"UvalCenterWinter", "UvalCenterSummer", "SHGC", "Tsol", "Tvis", "Thickness", "Keff"})
        text += std::string(column) + " " +
                lib.Text(std::string("SELECT ") + column + " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + system) + "\n";
      return text;
    };
    const std::string editor = results(id);
    view.reset();
    const testing_support::ProgramRun run = testing_support::SpawnProgram(
        F7_PROGRAM,
        {"-db", file, "-idStart", id, "-idStop", id, "-calcGlz", "-idStart", std::to_string(twin), "-idStop",
         std::to_string(twin), "-calcGlz", "-exit"},
        (lib.dir.path / "stderr.txt").string());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(results(id), editor);
    EXPECT_EQ(results(std::to_string(twin)), editor);
    for (const std::string& system : {id, std::to_string(twin)})
      EXPECT_EQ(Count("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + system) & 0x10, 0) << system;
    ++twin;
  }
}

// A layer count typed into "# Layers" is taken when the field is left (Tab or Return), as the
// spin arrows take theirs; a count that is no whole number from 1 to 10 is refused, naming the
// field, and the stored count stays.
TEST_F(GlzSysEditTest, ALayerCountTypedIsTakenWhenTheFieldIsLeft) {
  struct Case {
    const char* typed;
    Qt::Key leave;
    int layers;  // stored afterwards
    bool refused;
  };
  const Case cases[] = {{"3", Qt::Key_Tab, 3, false},  {"1", Qt::Key_Return, 1, false}, {"2", Qt::Key_Tab, 2, false},
                        {"0", Qt::Key_Tab, 2, true},   {"11", Qt::Key_Return, 2, true}, {"two", Qt::Key_Tab, 2, true},
                        {"2.5", Qt::Key_Tab, 2, true}};
  CGlzSysEdit& edit = Show(kDoubleArgon);
  auto* field = static_cast<QLineEdit*>(edit.Control(1073));
  ASSERT_FALSE(field->isReadOnly());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui.calls.clear();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    QTest::keyClick(field, c.leave);
    QApplication::processEvents();
    EXPECT_EQ(Number(Text("SELECT NLayers FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0")), c.layers);
    EXPECT_EQ(edit.LayerGrid()->GetNumberRows(), 2 * c.layers - 1);
    EXPECT_EQ(field->text().toStdString(), std::to_string(c.layers));
    if (c.refused) {
      ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
      EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "# Layers must be a whole number from 1 to 10.");
    } else {
      EXPECT_TRUE(ui.CallsOf("MessageBox").empty()) << ui.CallsOf("MessageBox")[0].text;
    }
  }
}

TEST_F(GlzSysEditTest, AnElectrochromicFirstLayerRefusesASecondLayer) {
  AddSystem(50, "EC single", 1);
  AddLayer(50, 0, kChromic, false);
  CGlzSysEdit& edit = Show(50);
  edit.OnLayerCountSpin(1);
  EXPECT_EQ(edit.Set()->m_NLayers, 1);
  ASSERT_FALSE(ui.CallsOf("MessageBox").empty());
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("\"Electrochromics\""), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 50 AND ChromicsIndex = 0"), 1);
}

TEST_F(GlzSysEditTest, SelectorCellsChooseGlassGasAndShadingLayer) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  ChooseInSelector(0, kClear6);
  EXPECT_EQ(Text("SELECT ID FROM GlassList WHERE ParentID = 41 AND Index = 1 AND ChromicsIndex = 0"),
            std::to_string(kClear6));
  EXPECT_EQ(Cell(kColName, 0), "Clear 6");
  ChooseInSelector(1, kMix);
  EXPECT_EQ(Text("SELECT ID FROM GapList WHERE ParentID = 41 AND Index = 1"), std::to_string(kMix));
  EXPECT_EQ(Cell(kColName, 1), "Argon 90 / air 10");
  // A third layer made a shade through the drop list, then the blind chosen for it.
  edit.OnLayerCountSpin(1);
  edit.LayerGrid()->ChooseDropListItem(4, "Shade or frit");
  EXPECT_EQ(Text("SELECT ShadeFlag FROM GlassList WHERE ParentID = 41 AND Index = 3 AND ChromicsIndex = 0"), "1");
  EXPECT_EQ(Cell(kColLabel, 4).rfind("Shade 3", 0), 0u);
  ChooseInSelector(4, kBlind);
  EXPECT_EQ(Text("SELECT ID FROM ShadeList WHERE ParentID = 41 AND Index = 3"), std::to_string(kBlind));
  EXPECT_EQ(Cell(kColName, 4), "Blind 25 mm");
  // With a shading layer the grid has the four opening columns before the comment.
  EXPECT_EQ(edit.LayerGrid()->GetNumberCols(), 22);
  EXPECT_EQ(edit.LayerGrid()->GetTopHeading(21), "Comment");
  EXPECT_EQ(edit.LayerGrid()->GetTopHeading(17), "Dtop");
  // The choices made the results out of date.
  EXPECT_EQ(std::stoll(Text("SELECT Status FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0")) & kStatusOutOfDate,
            kStatusOutOfDate);
  Screenshot(&edit, "layers_with_blind");
}

TEST_F(GlzSysEditTest, FlipSwapsTheSurfacesAndMovesTheCoatingMark) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  // Layer 2 is stored flipped: its coated back surface faces the gap.
  EXPECT_EQ(Cell(kColE1, 2), "0.040");
  EXPECT_EQ(Cell(kColE2, 2), "0.840");
  EXPECT_TRUE(edit.Core().m_picture.frontCoated[1]);
  EXPECT_FALSE(edit.Core().m_picture.backCoated[1]);
  edit.LayerGrid()->ToggleCheck(kColFlip, 2);
  EXPECT_EQ(Text("SELECT Flip FROM GlassList WHERE ParentID = 41 AND Index = 2"), "0");
  EXPECT_EQ(Cell(kColE1, 2), "0.840");
  EXPECT_EQ(Cell(kColE2, 2), "0.040");
  EXPECT_FALSE(edit.Core().m_picture.frontCoated[1]);
  EXPECT_TRUE(edit.Core().m_picture.backCoated[1]);
  // The F key flips the current layer back.
  edit.LayerGrid()->setFocus();
  edit.LayerGrid()->GotoCell(kColName, 2);
  QTest::keyClick(edit.LayerGrid(), Qt::Key_F);
  EXPECT_EQ(Text("SELECT Flip FROM GlassList WHERE ParentID = 41 AND Index = 2"), "1");
  // A gap row has no check box to toggle.
  edit.LayerGrid()->ToggleCheck(kColFlip, 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 41 AND Flip = 1"), 1);
}

TEST_F(GlzSysEditTest, OverallThicknessAndTypedGapWidthsFollowTheUnitSystem) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  // 3 + 12.7 + 6 mm.
  EXPECT_EQ(FieldText(1074).toStdString(), "21.700");
  struct Case {
    int units;
    const char* typed;
    double storedMm;
    const char* thickness;
  } cases[] = {{1, "14", 14.0, "23.000"}, {0, "0.5", 12.7, "0.854"}};
  for (const Case& c : cases) {
    theUnitSystem = c.units;
    edit.LayerGrid()->QuickSetText(kColThick, 1, c.typed);
    edit.OnLayerCellEdited(kColThick, 1);
    EXPECT_NEAR(Number(Text("SELECT Thickness FROM GapList WHERE ParentID = 41 AND Index = 1")), c.storedMm, 1e-4);
    EXPECT_EQ(FieldText(1074).toStdString(), c.thickness) << c.typed;
  }
  theUnitSystem = 1;
  // A width that is no number is refused with the gap named, and the stored width stays.
  edit.LayerGrid()->QuickSetText(kColThick, 1, "wide");
  edit.OnLayerCellEdited(kColThick, 1);
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("Gap 1 width"), std::string::npos);
  EXPECT_NEAR(Number(Text("SELECT Thickness FROM GapList WHERE ParentID = 41 AND Index = 1")), 12.7, 1e-4);
  // The picture draws the layers and gaps one after the other, centred.
  const auto& pieces = edit.Picture()->Pieces();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].left + pieces[0].width, pieces[1].left);
  EXPECT_EQ(pieces[1].left + pieces[1].width, pieces[2].left);
  EXPECT_TRUE(pieces[1].gap);
  Screenshot(&edit, "double_argon");
}

// The labels of the height, width and overall thickness follow the unit system with their numbers.
TEST_F(GlzSysEditTest, UnitLabelsFollowTheUnitSystemWithTheNumbers) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  for (int system : {0, 1}) {
    theUnitSystem = system;
    edit.UpdateData(false);
    int labels = 0;
    for (QLabel* l : edit.findChildren<QLabel*>()) {
      const int id = l->property("fenrikControlId").toInt();
      if (id != 1309 && id != 1235) continue;
      ++labels;
      EXPECT_EQ(l->text().toStdString(), GetUnitLabelForSystem(6, system)) << id << " in system " << system;
    }
    EXPECT_EQ(labels, 2);
    EXPECT_EQ(FieldText(1074).toStdString(), system == 0 ? "0.854" : "21.700");
  }
  theUnitSystem = 1;
}

TEST_F(GlzSysEditTest, ThreeStateElectrochromicShowsLightAndDarkTabs) {
  CGlzSysEdit& edit = Show(kChromicSystem);
  CTabCtrlEx* tabs = edit.StateTabs();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "Light");
  EXPECT_EQ(tabs->tabText(1).toStdString(), "Dark");
  EXPECT_FALSE(tabs->isHidden());
  // Shown, the never-calculated system is left as stored: no state row yet.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 45"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 45"), 2);
  EXPECT_TRUE(edit.Set()->GetChromogenicOption());
  EXPECT_FALSE(edit.Set()->HasExtraStateOption());
  EXPECT_TRUE(edit.Control(1483)->isHidden());
  EXPECT_EQ(Cell(kColID, 2), std::to_string(kChromic));
  // The Dark tab shows the last state's glass on the chromogenic layer.
  tabs->setCurrentIndex(1);
  EXPECT_EQ(edit.Core().ShownChromicsIndex(), 3);
  EXPECT_EQ(Cell(kColID, 2), std::to_string(kChromic + 3));
  EXPECT_EQ(Cell(kColID, 0), std::to_string(kClear3));
  // Saved, it holds a row of the system and of every layer for each state, keyed by the state's
  // number (1 to 3; the base row keeps the product), each holding that state's glass.
  edit.OnSaveRecordButton();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 45"), 4);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 45"), 8);
  for (int state : {1, 2, 3})
    EXPECT_EQ(Text("SELECT ID FROM GlassList WHERE ParentID = 45 AND Index = 2 AND ChromicsIndex = " +
                   std::to_string(state)),
              std::to_string(kChromic + state));
  EXPECT_EQ(Cell(kColID, 2), std::to_string(kChromic + 3));
  // The chromogenic system offers the Dynamic Properties page, one row per state.
  edit.SelectResultPage(kPageDynamic);
  EXPECT_EQ(edit.CurrentPage(), kPageDynamic);
  EXPECT_EQ(edit.ResultsGrid()->Table().rows, 3);
  EXPECT_EQ(edit.ResultsGrid()->Table().cols, 2 + 8);
  EXPECT_EQ(edit.ResultsGrid()->HeadingText(1, 0), "System Properties");
  EXPECT_EQ(edit.ResultsGrid()->HeadingSpan(1), 9);
  EXPECT_EQ(edit.ResultsGrid()->DataText(0, 2), "30.000");
  Screenshot(&edit, "electrochromic_dark");
}

// The pages' shapes after a calculation, and their values against the stored results.
TEST_F(GlzSysEditTest, EveryResultPageShowsItsRowsAndColumnsAfterCalc) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  EXPECT_EQ(edit.ResultsGrid()->DataText(0, 0), "?");
  ASSERT_EQ(edit.OnCalc(), 0) << Messages();
  auto row = Row(kDoubleArgon);
  const int n = 2;
  struct Page {
    ResultPage page;
    int rows, cols;
  } pages[] = {{kPageCenterOfGlass, 1, 2 * n + 5}, {kPageTemperature, 2, 2 * n + 3}, {kPageOptical, 1, n + 9},
               {kPageColor, 2, 6}};
  for (const Page& p : pages) {
    edit.SelectResultPage(p.page);
    const CResultsGrid* grid = edit.ResultsGrid();
    EXPECT_EQ(grid->Table().rows, p.rows) << p.page;
    EXPECT_EQ(grid->Table().cols, p.cols) << p.page;
    EXPECT_FALSE(grid->isHidden());
    for (int r = 0; r < grid->Table().rows; ++r)
      for (int c = 0; c < grid->Table().cols; ++c) EXPECT_NE(grid->DataText(c, r), "?") << p.page << " " << c;
    Screenshot(&edit, "page_" + std::to_string(p.page));
  }
  edit.SelectResultPage(kPageCenterOfGlass);
  const CResultsGrid* grid = edit.ResultsGrid();
  EXPECT_EQ(grid->HeadingText(0, 0), "Ufactor");
  EXPECT_EQ(grid->HeadingText(0, 1), "W/m2-K");
  EXPECT_EQ(grid->HeadingText(6, 0), "Layer 1 Keff");
  EXPECT_EQ(grid->HeadingText(7, 0), "Gap 1 Keff");
  EXPECT_NEAR(Number(grid->DataText(0, 0)), row->m_UvalCenterWinter, 0.0006);
  EXPECT_NEAR(Number(grid->DataText(2, 0)), row->m_SHGC, 0.0006);
  EXPECT_NEAR(Number(grid->DataText(4, 0)), row->m_Tvis, 0.0006);
  // Argon and a low-e surface: well below a clear double's 2.7 W/m2-K.
  EXPECT_LT(row->m_UvalCenterWinter, 2.0f);
  EXPECT_GT(row->m_UvalCenterWinter, 1.0f);

  edit.SelectResultPage(kPageTemperature);
  EXPECT_EQ(grid->HeadingText(2, 0), "Layer 1");
  EXPECT_EQ(grid->HeadingSpan(2), 2);
  EXPECT_EQ(grid->HeadingText(2, 1), "Outer Surface");
  EXPECT_NEAR(Number(grid->DataText(1, 0)), -18.0, 1e-9);
  EXPECT_NEAR(Number(grid->DataText(2 * n + 2, 0)), 21.0, 1e-9);
  // Winter surfaces lie between the outdoor and the indoor air.
  for (int c = 2; c < 2 * n + 2; ++c) {
    EXPECT_GT(Number(grid->DataText(c, 0)), -18.0);
    EXPECT_LT(Number(grid->DataText(c, 0)), 21.0);
  }

  edit.SelectResultPage(kPageOptical);
  EXPECT_EQ(grid->HeadingText(0, 0), "Visible");
  EXPECT_EQ(grid->HeadingSpan(0), 3);
  EXPECT_EQ(grid->HeadingSpan(3), n + 3);
  EXPECT_EQ(grid->HeadingText(6, 1), "Abs1");
  // Energy balance at normal incidence: T + R + the absorptances make 1.
  double sum = Number(grid->DataText(3, 0)) + Number(grid->DataText(4, 0));
  for (int i = 0; i < n; ++i) sum += Number(grid->DataText(6 + i, 0));
  EXPECT_NEAR(sum, 1.0, 2e-3);

  edit.SelectResultPage(kPageAngular);
  EXPECT_TRUE(grid->isHidden());
  EXPECT_FALSE(edit.Control(1291)->isHidden());
  EXPECT_TRUE(edit.Control(1291)->isEnabled());
  // The annual optical graphs are registered with the program's services.
  EXPECT_FALSE(edit.Control(1491)->isHidden());
  EXPECT_TRUE(edit.Control(1491)->isEnabled());

  // An input change makes every value "?" again, and the status line is emptied.
  static_cast<QLineEdit*>(edit.Control(1003))->setText("60");
  emit static_cast<QLineEdit*>(edit.Control(1003))->textEdited("60");
  edit.SelectResultPage(kPageCenterOfGlass);
  EXPECT_EQ(grid->DataText(0, 0), "?");
  EXPECT_EQ(edit.StatusText().toStdString(), "");
}

TEST_F(GlzSysEditTest, DeflectionAddsItsPageAndRedRows) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  edit.OnModelDeflection(true);
  EXPECT_TRUE(edit.Set()->HasModelOption1());
  edit.SelectResultPage(kPageDeflection);
  ASSERT_EQ(edit.CurrentPage(), kPageDeflection);
  EXPECT_EQ(edit.ResultsGrid()->Table().rows, 2);
  EXPECT_EQ(edit.ResultsGrid()->Table().cols, 4);
  EXPECT_EQ(edit.ResultsGrid()->HeadingText(1, 1), "Deflection (mm)");
  EXPECT_EQ(edit.ResultsGrid()->DataText(1, 0), "?");
  edit.SelectResultPage(kPageCenterOfGlass);
  EXPECT_EQ(edit.ResultsGrid()->Table().rows, 2);
  EXPECT_EQ(edit.ResultsGrid()->Table().At(0, 1).fore, kRgbRed);
  // A chromogenic system refuses the deflection model.
  view.reset();
  CGlzSysEdit& chromic = Show(kChromicSystem);
  chromic.OnModelDeflection(true);
  EXPECT_FALSE(chromic.Set()->HasModelOption1());
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("Deflection model cannot be selected"), std::string::npos);
}

TEST_F(GlzSysEditTest, AngularDialogShowsEveryAngleAndTheHemisphericValue) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  ASSERT_EQ(edit.OnCalc(), 0) << Messages();
  edit.SelectResultPage(kPageOptical);
  const double normalTsol = Number(edit.ResultsGrid()->DataText(3, 0));
  bool seen = false;
  edit.m_inspectDialog = [&](QWidget* w) {
    auto* dlg = static_cast<CAngularPropertiesDlg*>(w);
    seen = true;
    const CResultsGrid* grid = dlg->Grid();
    const GridTable& t = grid->Table();
    const int n = 2;
    ASSERT_EQ(t.rows, n + 7);
    ASSERT_EQ(t.cols, 11);
    // Each angle heading carries its degree sign, in the table and in the grid's own heading cells
    // (the side headings take the grid's first column).
    for (int c = 0; c < 10; ++c) {
      EXPECT_EQ(grid->HeadingText(c, 0), std::to_string(10 * c) + "\u00B0");
      EXPECT_EQ(grid->DisplayText(c + 1, 0), QString::number(10 * c) + QChar(0x00B0)) << c;
    }
    EXPECT_EQ(grid->HeadingText(10, 0), "Hemis");
    EXPECT_EQ(grid->DisplayText(11, 0), QStringLiteral("Hemis"));
    const char* side[] = {"Tsol", "Abs1", "Abs2", "Rfsol", "Rbsol", "Tvis", "Rfvis", "Rbvis", "SHGC"};
    for (int r = 0; r < t.rows; ++r) EXPECT_EQ(t.side[static_cast<std::size_t>(r)], side[r]);
    for (int r = 0; r < t.rows; ++r)
      for (int c = 0; c < 11; ++c) EXPECT_NE(t.Text(c, r), "?") << r << " " << c;
    // Normal incidence agrees with the optical page; transmission falls to nothing at grazing
    // incidence, and the hemispherical value lies between.
    EXPECT_NEAR(Number(t.Text(0, 0)), normalTsol, 0.0011);
    EXPECT_LT(Number(t.Text(9, 0)), 0.01);
    EXPECT_LT(Number(t.Text(10, 0)), Number(t.Text(0, 0)));
    EXPECT_GT(Number(t.Text(10, 0)), Number(t.Text(8, 0)));
    // Energy balance at every angle (the hemispherical values are averaged each on its own).
    for (int c = 0; c < 10; ++c) {
      double balance = Number(t.Text(c, 0)) + Number(t.Text(c, 3));
      for (int l = 1; l <= n; ++l) balance += Number(t.Text(c, l));
      EXPECT_NEAR(balance, 1.0, 3e-3) << c;
    }
    Screenshot(dlg, "angular_double");
  };
  edit.OnAngularData();
  EXPECT_TRUE(seen);
}

TEST_F(GlzSysEditTest, AngularDialogOfAThreeStateSystemHasABlockPerState) {
  CGlzSysEdit& edit = Show(kChromicSystem);
  bool seen = false;
  edit.m_inspectDialog = [&](QWidget* w) {
    seen = true;
    const GridTable& t = static_cast<CAngularPropertiesDlg*>(w)->Grid()->Table();
    const int n = 2;
    ASSERT_EQ(t.rows, 3 * (n + 8) - 1);
    EXPECT_EQ(t.corner, "Volts=10.0000");
    EXPECT_EQ(t.side[static_cast<std::size_t>(n + 7)], "Volts=20.0000");
    EXPECT_EQ(t.Text(10, n + 7), "Hemis");
    EXPECT_EQ(t.Text(3, n + 7), "30\u00B0");
    EXPECT_EQ(t.side[static_cast<std::size_t>(2 * (n + 8) - 1)], "Volts=30.0000");
    EXPECT_EQ(t.side[static_cast<std::size_t>(2 * (n + 8))], "Tsol");
    Screenshot(static_cast<QWidget*>(w), "angular_electrochromic");
  };
  edit.OnAngularData();
  EXPECT_TRUE(seen);
}

// F9 calculates right after a layer-grid edit that the user closed from the keyboard (Return,
// the keypad's Enter, Tab), as the Calc button does: the width is stored and the results with it.
TEST_F(GlzSysEditTest, F9CalculatesRightAfterALayerGridEditClosedFromTheKeyboard) {
  const Qt::Key leaves[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab};
  int width = 13;
  const std::string status = "SELECT Status FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0";
  for (Qt::Key leave : leaves) {
    SCOPED_TRACE(leave);
    CGlzSysEdit& edit = Show(kDoubleArgon);
    QApplication::setActiveWindow(&edit);
    edit.activateWindow();
    CGlzGrid* grid = edit.LayerGrid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, kColThick));
    QApplication::processEvents();
    ui.calls.clear();
    // Typed as a user types: each key to where the focus is (the cell's editor after the first).
    for (const QChar ch : QString::number(width)) {
      QWidget* at = QApplication::focusWidget();
      QTest::keyClick(at ? at : static_cast<QWidget*>(grid), ch.toLatin1());
    }
    QWidget* typedInto = QApplication::focusWidget();
    ASSERT_NE(typedInto, nullptr);
    QTest::keyClick(typedInto, leave);
    QApplication::processEvents();
    ASSERT_NEAR(Number(Text("SELECT Thickness FROM GapList WHERE ParentID = 41 AND Index = 1")), width, 1e-4);
    ASSERT_NE(static_cast<int>(Number(Text(status))) & 0x10, 0);
    // The keyboard's focus stays in the editor (a refilled grid dropped the cell's editor with
    // it, and the window's F9 then reached no editor), and the key goes where it is.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the keyboard's focus was lost";
    EXPECT_TRUE(edit.isAncestorOf(focus)) << focus->metaObject()->className();
    QTest::keyClick(focus, Qt::Key_F9);
    QApplication::processEvents();
    EXPECT_EQ(static_cast<int>(Number(Text(status))) & 0x10, 0)
        << (focus ? focus->metaObject()->className() : "no focus") << "\n" << Shown();
    ++width;
  }
}

TEST_F(GlzSysEditTest, CalcShowsTheCalculationsMessageOnTheStatusLine) {
  // A glass without spectral data: the calculation's note names the layer.
  AddSystem(51, "Integrated values", 1);
  AddLayer(51, 0, kNoSpectra, false);
  CGlzSysEdit& edit = Show(51);
  ASSERT_EQ(edit.OnCalc(), 0) << Messages();
  EXPECT_FALSE(edit.StatusText().isEmpty());
  EXPECT_NE(edit.StatusText().indexOf("1"), -1);
  // A single layer has no effective conductivity of the system.
  edit.SelectResultPage(kPageCenterOfGlass);
  EXPECT_EQ(edit.ResultsGrid()->DataText(5, 0), "N/A");
  EXPECT_EQ(edit.ResultsGrid()->Table().cols, 7);
}

TEST_F(GlzSysEditTest, CalcOfARecordWithADeletedConditionsRecordShowsTheReferenceError) {
  lib.Run("UPDATE GlzSys SET EnvConditions = 99 WHERE ID = 41");
  CGlzSysEdit& edit = Show(kDoubleArgon);
  EXPECT_NE(edit.OnCalc(), 0);
  EXPECT_NE(Shown().find("environmental conditions (ID 99)"), std::string::npos) << Shown();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlzsysAngularData WHERE ParentID = 41"), 0);
}

TEST_F(GlzSysEditTest, CopyOntoItsOwnIdWithOverwriteIsRefused) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  OnNextModal([](QWidget* w) {
    w->setProperty("fenrikTestDone", true);
    auto* id = w->findChild<QLineEdit*>();
    ASSERT_NE(id, nullptr);
    id->setText("41");
    for (auto* box : w->findChildren<QAbstractButton*>())
      if (box->text().contains("verwrite")) box->setChecked(true);
    for (auto* b : w->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  edit.OnCopyRecord();
  EXPECT_NE(Messages().find("copied onto itself"), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 41"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GapList WHERE ParentID = 41"), 1);
}

TEST_F(GlzSysEditTest, AnEmptyTableGetsABaseRowTheEditorShows) {
  lib.Run("DELETE FROM GlzSys WHERE ID > 0");
  view = std::make_unique<CGlzSysEdit>();
  view->OnInitialUpdate();
  ASSERT_TRUE(view->Set()->IsOpen());
  ASSERT_FALSE(view->Set()->IsEOF());
  EXPECT_EQ(view->Set()->m_ChromicsIndex, 0);
  EXPECT_GE(view->Set()->m_ID, 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlzSys WHERE ID > 0 AND ChromicsIndex = 0"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlzSys WHERE ID > 0 AND ChromicsIndex <> 0"), 0);
}

TEST_F(GlzSysEditTest, SaveCloseAndReopenKeepsTheRecord) {
  {
    CGlzSysEdit& edit = Show(kTripleArgon);
    auto* name = static_cast<QLineEdit*>(edit.Control(1001));
    name->setText("Triple renamed");
    emit name->textEdited(name->text());
    ASSERT_EQ(edit.OnCalc(), 0) << Messages();
  }
  const std::string u = Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 42 AND ChromicsIndex = 0");
  view.reset();
  CGlzSysEdit& again = Show(kTripleArgon);
  EXPECT_EQ(static_cast<QLineEdit*>(again.Control(1001))->text().toStdString(), "Triple renamed");
  EXPECT_EQ(again.LayerGrid()->GetNumberRows(), 5);
  EXPECT_NEAR(Number(again.ResultsGrid()->DataText(0, 0)), std::stod(u), 0.0006);
  Screenshot(&again, "triple_reopened");
}

// A change the database refuses (a comment longer than its field) is not the end of the
// program: the user reads why, the stored record stays as it was, and the record is saved once
// the change fits. Leaving the record, the user may drop the change instead of staying.
TEST_F(GlzSysEditTest, AChangeTheDatabaseRefusesIsShownAndTheRecordIsSavedOnceItFits) {
  const std::string stored = "SELECT Comment FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0";
  const std::string before = Text(stored);
  const QString tooLong(300, QChar('x'));
  CGlzSysEdit& edit = Show(kDoubleArgon);
  auto* comment = edit.findChild<QPlainTextEdit*>();
  ASSERT_NE(comment, nullptr);
  comment->setPlainText(tooLong);
  edit.OnSaveRecordButton();
  EXPECT_NE(Shown().find("The changes to the current Glazing System could not be saved: The field 'Comment' is too "
                         "small"),
            std::string::npos)
      << Shown();
  EXPECT_EQ(Text(stored), before);
  EXPECT_EQ(comment->toPlainText(), tooLong);
  comment->setPlainText("fits");
  edit.OnSaveRecordButton();
  EXPECT_EQ(Text(stored), "fits");
  // Leaving the record: saved? yes; discard what cannot be saved? yes.
  comment->setPlainText(tooLong);
  ui.calls.clear();
  ui.yesNoAnswers = {YesNoAnswer::Yes, YesNoAnswer::Yes};
  EXPECT_TRUE(edit.OnMove(0));
  EXPECT_NE(Shown().find("could not be saved"), std::string::npos) << Shown();
  EXPECT_EQ(ui.CallsOf("AskYesNo").size(), 2u);
  EXPECT_EQ(Text(stored), "fits");
  EXPECT_EQ(comment->toPlainText().toStdString(), "fits");
}

TEST_F(GlzSysEditTest, ReportButtonOpensTheSingleRecordReportOptions) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  auto* report = qobject_cast<QPushButton*>(edit.Control(1266));
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->isEnabled());
  EXPECT_TRUE(report->toolTip().isEmpty());
  bool seen = false;
  OnNextModal([&seen](QWidget* w) {
    auto* options = qobject_cast<CReportOptions*>(w);
    ASSERT_NE(options, nullptr);
    seen = true;
    EXPECT_TRUE(options->singleRecord);
    EXPECT_TRUE(options->glazingSystemMode);
    options->reject();
  });
  report->click();
  EXPECT_TRUE(seen);
  // The editor's own last report type: a stored 2 opens on Detailed, 4 on the IDF file; the
  // Glazing System list's type stays as it was.
  IniFile& ini = RunningProgram().m_IniFile;
  for (auto [stored, shown] : {std::pair{2, 1}, std::pair{4, 4}, std::pair{5, 5}, std::pair{9, 1}}) {
    ini.SetInt("FENRIK7", "GlzSysReport", stored);
    ini.SetInt("FENRIK7", "GlzLibReport", 0);
    int opened = -1;
    OnNextModal([&opened](QWidget* w) {
      auto* options = qobject_cast<CReportOptions*>(w);
      ASSERT_NE(options, nullptr);
      opened = options->reportType;
      options->reject();
    });
    report->click();
    EXPECT_EQ(opened, shown) << stored;
    EXPECT_EQ(ini.GetInt("FENRIK7", "GlzLibReport", -1), 0) << stored;
  }
}

TEST_F(GlzSysEditTest, DeflectionInputsAreStoredAndReadBackAfterReopening) {
  {
    CGlzSysEdit& edit = Show(kTripleArgon);
    edit.OnModelDeflection(true);
    GlzSysEditorCore& core = edit.Core();
    core.SetDeflectionInputType(0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DeflectionInput WHERE ID = 42"), 1);
    // A new system's pressure/temperature row starts from the settings.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DeflectionInputPressureTemp WHERE ID = 42"), 1);
    EXPECT_NEAR(core.DeflectionPressureTemp(1), thePreferences.DeflectionPressureInitial, 0.5);
    core.SetDeflectionPressureTemp(0, 18.5);
    core.SetDeflectionPressureTemp(1, 95000.0);
    core.SetDeflectionPressureTemp(2, 99000.0);
    core.SetDeflectionInputType(1);
    // The measured widths start at each gap's width; the two bounds are refused with their rule.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DeflectionInputMeasuredDeflection WHERE ParentID = 42"), 2);
    EXPECT_NEAR(core.MeasuredGapWidth(1), 12.0, 1e-4);
    struct Case { double mm; const char* refusal; };
    for (const Case& c : {Case{0.05, "less than 0.1 mm"}, Case{25.5, "two times gap width"}, Case{10.2, ""}}) {
      const std::string error = core.SetMeasuredGapWidth(1, c.mm);
      if (*c.refusal) EXPECT_NE(error.find(c.refusal), std::string::npos) << c.mm;
      else EXPECT_EQ(error, "") << c.mm;
    }
  }
  view.reset();
  CGlzSysEdit& again = Show(kTripleArgon);
  GlzSysEditorCore& core = again.Core();
  EXPECT_EQ(core.DeflectionInputType(), 1);
  EXPECT_NEAR(core.MeasuredGapWidth(1), 10.2, 1e-4);
  EXPECT_NEAR(core.MeasuredGapWidth(0), 12.0, 1e-4);
  EXPECT_NEAR(core.DeflectionPressureTemp(0), 18.5, 1e-4);
  EXPECT_NEAR(core.DeflectionPressureTemp(1), 95000.0, 0.5);
  EXPECT_NEAR(core.DeflectionPressureTemp(2), 99000.0, 0.5);
}

}  // namespace

namespace refused_values {

// Every column of the rows the query gives, the timestamps included: a value put back must
// leave them all as they were.
std::vector<std::string> AllRows(fenrik::dao::DaoDatabase& db, const std::string& sql) {
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, sql);
  std::vector<std::string> rows;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::string row;
    for (int i = 0; i < rs.GetFieldCount(); ++i) row += rs.GetFieldInfo(i).name + "=" + rs.GetFieldValue(i).AsString() + " ";
    rows.push_back(row);
  }
  return rows;
}

void LeaveField(QLineEdit* edit) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
}

void Type(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->textEdited(text);
  LeaveField(edit);
}

}  // namespace refused_values

// A calculated system: a refused gap width or tilt, then the stored value typed again, leaves
// every stored row as it was, the results shown; a real change marks them out of date.
TEST_F(GlzSysEditTest, ARefusedValuePutBackLeavesTheStoredResultsAsTheyWere) {
  using namespace refused_values;
  {
    CGlzSysEdit& edit = Show(kDoubleArgon);
    ASSERT_EQ(edit.OnCalc(), 0) << Messages();
  }
  // An old stamp, so that a new one cannot fall into the same second.
  lib.Run("UPDATE GlzSys SET Timestamp = 1000 WHERE ID = 41");
  const auto stored = [&] {
    std::vector<std::string> all = AllRows(lib.db, "SELECT * FROM GlzSys WHERE ID = 41");
    for (const char* table : {"GlassList", "GapList"})
      for (const std::string& r : AllRows(lib.db, std::string("SELECT * FROM ") + table + " WHERE ParentID = 41"))
        all.push_back(r);
    return all;
  };
  const std::vector<std::string> before = stored();
  ASSERT_NE(std::stoll(Text("SELECT Status FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0")) & kStatusOutOfDate,
            kStatusOutOfDate);
  CGlzSysEdit& edit = Show(kDoubleArgon);
  const std::string u = edit.ResultsGrid()->DataText(0, 0);
  ASSERT_NE(u, "?");
  const std::string gap = Cell(kColThick, 1);
  struct Refusal {
    const char* typed;
  } refused[] = {{"0"}, {"-3"}, {"wide"}};
  for (const Refusal& r : refused) {
    SCOPED_TRACE(r.typed);
    edit.LayerGrid()->QuickSetText(kColThick, 1, r.typed);
    edit.OnLayerCellEdited(kColThick, 1);
    edit.LayerGrid()->QuickSetText(kColThick, 1, gap);
    edit.OnLayerCellEdited(kColThick, 1);
    EXPECT_EQ(edit.ResultsGrid()->DataText(0, 0), u);
  }
  // The stored width typed back as a user types it, not as the cell shows it.
  ASSERT_EQ(gap, "12.700");
  for (const char* typed : {"12.7", "12.70", " 12.7 ", "12.7000"}) {
    SCOPED_TRACE(typed);
    edit.LayerGrid()->QuickSetText(kColThick, 1, "0");
    edit.OnLayerCellEdited(kColThick, 1);
    edit.LayerGrid()->QuickSetText(kColThick, 1, typed);
    edit.OnLayerCellEdited(kColThick, 1);
    EXPECT_EQ(edit.ResultsGrid()->DataText(0, 0), u);
    EXPECT_EQ(Cell(kColThick, 1), gap);
  }
  // The tilt, height and width fields: a text that is no number, then the shown value again.
  for (int field : {1003, 1004, 1005}) {
    SCOPED_TRACE(field);
    auto* e = static_cast<QLineEdit*>(edit.Control(field));
    const QString shown = e->text();
    Type(e, QStringLiteral("abc"));
    // The refused text gives way to the stored value: the field and the results are as stored.
    EXPECT_EQ(e->text(), shown);
    EXPECT_EQ(edit.ResultsGrid()->DataText(0, 0), u);
    Type(e, shown);
    EXPECT_EQ(edit.ResultsGrid()->DataText(0, 0), u);
    EXPECT_TRUE(edit.ResultsGrid()->toolTip().isEmpty());
  }
  static_cast<QPushButton*>(edit.Control(1162))->click();
  EXPECT_EQ(stored(), before);
  // A width that really changes makes the results out of date and stamps the system.
  edit.LayerGrid()->QuickSetText(kColThick, 1, "14");
  edit.OnLayerCellEdited(kColThick, 1);
  EXPECT_EQ(edit.ResultsGrid()->DataText(0, 0), "?");
  EXPECT_NE(edit.ResultsGrid()->toolTip().indexOf("out of date"), -1);
  EXPECT_EQ(std::stoll(Text("SELECT Status FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0")) & kStatusOutOfDate,
            kStatusOutOfDate);
  EXPECT_NE(Text("SELECT Timestamp FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0"), "1000");
  // A tilt that really changes does the same, once the field is left.
  lib.Run("UPDATE GlzSys SET Status = 0, Timestamp = 1000 WHERE ID = 41");
  CGlzSysEdit& again = Show(kDoubleArgon);
  Type(static_cast<QLineEdit*>(again.Control(1003)), QStringLiteral("45"));
  static_cast<QPushButton*>(again.Control(1162))->click();
  EXPECT_EQ(Text("SELECT Tilt FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0"), "45");
  EXPECT_EQ(std::stoll(Text("SELECT Status FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0")) & kStatusOutOfDate,
            kStatusOutOfDate);
}

// The calculation of a shaded system shows the wavelengths on a moving bar with Cancel; Cancel
// stops it and leaves the record as it was, stored results, status and stamp included.
TEST_F(GlzSysEditTest, CancelStopsTheShadedCalculationAndLeavesTheRecordAsItWas) {
  // Results of an earlier calculation, with an old stamp.
  ASSERT_EQ(Show(kDoubleBlind).OnCalc(), 0) << Messages();
  lib.Run("UPDATE GlzSys SET Timestamp = 1000 WHERE ID = 43");
  CGlzSysEdit& edit = Show(kDoubleBlind);
  const std::vector<std::string> before = refused_values::AllRows(lib.db, "SELECT * FROM GlzSys WHERE ID = 43");
  const std::string u = edit.ResultsGrid()->DataText(0, 0);
  ASSERT_NE(u, "?");
  ProgressDlg progress;
  ProgressDlg* const saved = theProgressDlg;
  theProgressDlg = &progress;
  struct Seen {
    bool cancelShown = false, barShown = false;
    int upper = 0, pos = 0;
    std::string line;
  } seen;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // The second wavelength on the bar: Cancel, as the user presses it.
    if (progress.GetLine2().rfind("Wavelength", 0) != 0 || progress.GetPos() < 2) return;
    watch.stop();
    seen = {progress.IsCancelButtonShown(), progress.IsBarVisible(), progress.GetUpper(), progress.GetPos(),
            progress.GetLine2()};
    progress.OnCancel();
  });
  watch.start();
  EXPECT_EQ(edit.OnCalc(), -1);
  watch.stop();
  theProgressDlg = saved;
  EXPECT_TRUE(seen.cancelShown) << seen.line;
  EXPECT_TRUE(seen.barShown) << seen.line;
  EXPECT_GT(seen.upper, seen.pos);
  EXPECT_NE(seen.line.find("(" + std::to_string(seen.pos) + "/" + std::to_string(seen.upper) + ")"), std::string::npos)
      << seen.line;
  EXPECT_EQ(refused_values::AllRows(lib.db, "SELECT * FROM GlzSys WHERE ID = 43"), before);
  EXPECT_NE(static_cast<QLabel*>(edit.Control(1588))->text().indexOf("cancelled"), -1);
  EXPECT_EQ(edit.ResultsGrid()->DataText(0, 0), u);
}

// New makes a system from the template, whose glass 1 this library does not hold: its layer
// takes the library's first glass, so no row shows "Deleted!" and Calc finds nothing missing.
TEST_F(GlzSysEditTest, ANewSystemNamesOnlyRecordsTheLibraryHolds) {
  lib.Run("DELETE FROM Glass WHERE ID = 1");
  CGlzSysEdit& edit = Show(kDoubleArgon);
  OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  static_cast<QPushButton*>(edit.Control(1159))->click();
  const std::int32_t made = edit.Set()->m_ID;
  ASSERT_NE(made, kDoubleArgon);
  const std::string first = Text("SELECT MIN(ID) FROM Glass WHERE ID > 0");
  EXPECT_EQ(Text("SELECT ID FROM GlassList WHERE ChromicsIndex = 0 AND Index = 1 AND ParentID = " + std::to_string(made)),
            first);
  edit.OnLayerCountSpin(1);
  for (long row : {0L, 1L, 2L}) EXPECT_EQ(Cell(kColName, row).find("Deleted"), std::string::npos) << Cell(kColName, row);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GapList WHERE ParentID = " + std::to_string(made) +
                  " AND ID NOT IN (SELECT ID FROM Gap)"), 0);
  EXPECT_EQ(edit.Core().MissingReferences(), "");
}

// A shade is added to a double from the grid: one click on the new layer's type opens the
// Glass / Shade-or-frit list, whose tooltip says so; the selector then lists shading layers.
TEST_F(GlzSysEditTest, OneClickOnTheLayerTypeMakesTheLayerAShade) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  edit.OnLayerCountSpin(1);
  CGlzGrid* grid = edit.LayerGrid();
  ASSERT_EQ(grid->GetNumberRows(), 5);
  EXPECT_NE(grid->ToolTipAt(kColLabel, 4).indexOf("Shade or frit"), -1);
  EXPECT_TRUE(grid->ToolTipAt(kColLabel, 3).isEmpty());  // a gap has no type to choose
  const QRect cell = grid->visualRect(grid->model()->index(4, kColLabel));
  ASSERT_TRUE(cell.isValid());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QApplication::processEvents();
  QComboBox* list = nullptr;
  for (QComboBox* c : grid->findChildren<QComboBox*>())
    if (c->isVisible()) list = c;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 2);
  Screenshot(&edit, "layer_type_list");
  list->setCurrentIndex(1);
  emit list->activated(1);
  QApplication::processEvents();
  EXPECT_EQ(Text("SELECT ShadeFlag FROM GlassList WHERE ParentID = 41 AND Index = 3 AND ChromicsIndex = 0"), "1");
  // The new shade row names a shading layer the library holds (its first), never a missing one.
  EXPECT_EQ(Text("SELECT ID FROM ShadeList WHERE ParentID = 41 AND Index = 3"),
            Text("SELECT MIN(ID) FROM ShadingLayer WHERE ID > 0"));
  EXPECT_NE(grid->QuickGetText(kColName, 4), "Deleted!");
  bool listed = false;
  OnNextModal([&listed](QWidget* w) {
    auto* dlg = qobject_cast<CSelectorDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    for (long r = 0; r < dlg->Grid()->GetNumberRows(); ++r)
      if (dlg->Grid()->GetRowID(r) == kBlind) {
        listed = true;
        dlg->Grid()->GotoRow(r);
      }
    dlg->accept();
  });
  grid->RequestSelector(4);
  EXPECT_TRUE(listed);
  EXPECT_EQ(Text("SELECT ID FROM ShadeList WHERE ParentID = 41 AND Index = 3"), std::to_string(kBlind));
}

// After Calc of a three-layer system in a 1280 x 800 main window the results and every command
// lie in sight without scrolling, and the status line says what was calculated.
TEST_F(GlzSysEditTest, AfterCalcAtTwelveEightyByEightHundredResultsAndCommandsAreInSight) {
  RegisterGlzSysEditorViews();
  RunningProgram().m_IniFile.SetString("FENRIK7", "MainWindowGeometry", "");
  {
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(1280, 800);
    frame.show();
    frame.SwitchLibraryView(kLibGlzSys, kTripleArgon, false);
    frame.OnDetailedView();
    auto* edit = dynamic_cast<CGlzSysEdit*>(frame.ActiveView());
    ASSERT_NE(edit, nullptr);
    edit->SetCurrentID(kTripleArgon);
    edit->RestoreCurrentRecord();
    frame.resize(1280, 800);
    QApplication::processEvents();
    ASSERT_EQ(edit->Set()->m_ID, kTripleArgon);
    ASSERT_EQ(edit->LayerGrid()->GetNumberRows(), 5);
    ASSERT_EQ(edit->OnCalc(), 0) << Messages();
    QApplication::processEvents();
    ASSERT_EQ(frame.height(), 800);
    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(frame.grab().save(QString(SCREENSHOT_DIR) + "/glazing-system-after-calc-1280x800.png"));
    EXPECT_EQ(edit->StatusText().toStdString().rfind("Glazing system " + std::to_string(kTripleArgon) + " calculated", 0), 0u)
        << edit->StatusText().toStdString();
    auto* body = edit->findChild<QScrollArea*>(QStringLiteral("EditorBody"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->verticalScrollBar()->value(), 0);
    // Seen in the main window's visible part: the results grid whole and every button.
    auto* area = frame.findChild<QScrollArea*>(QStringLiteral("ViewArea"));
    ASSERT_NE(area, nullptr);
    QWidget* seen = area->viewport();
    std::vector<std::pair<const char*, QWidget*>> wanted = {{"results", edit->ResultsGrid()}};
    for (int id : {5, 1158, 1159, 1160, 1061, 1162, 1266}) wanted.emplace_back("button", edit->Control(id));
    for (const auto& [what, w] : wanted) {
      ASSERT_NE(w, nullptr) << what;
      EXPECT_TRUE(w->isVisible()) << what;
      const QRect inArea(w->mapTo(seen, QPoint(0, 0)), w->size());
      const QRect inBody(w->mapTo(edit, QPoint(0, 0)), w->size());
      EXPECT_TRUE(seen->rect().contains(inArea)) << what << " lies at " << inArea.y() << ".." << inArea.bottom()
                                                 << " of " << seen->height();
      if (w == edit->ResultsGrid()) {
        const QRect inViewport(w->mapTo(body->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(body->viewport()->rect().contains(inViewport))
            << "the results lie at " << inViewport.y() << ".." << inViewport.bottom() << " of the body's "
            << body->viewport()->height() << " (editor " << inBody.y() << ")";
      }
    }
  }
  RunningProgram().m_IniFile.SetString("FENRIK7", "MainWindowGeometry", "");
  UnregisterDetailedView(kLibGlzSys);
}

// At the main window's first size a five-row system (a triple) keeps Calc and Report in sight:
// the view area does not scroll them below its visible part.
TEST_F(GlzSysEditTest, AtTheFirstSizeAFiveRowSystemKeepsCalcAndReportInSight) {
  RegisterGlzSysEditorViews();
  RunningProgram().m_IniFile.SetString("FENRIK7", "MainWindowGeometry", "");
  {
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(1100, 700);
    frame.show();
    frame.SwitchLibraryView(kLibGlzSys, kTripleArgon, false);
    frame.OnDetailedView();
    auto* edit = dynamic_cast<CGlzSysEdit*>(frame.ActiveView());
    ASSERT_NE(edit, nullptr);
    edit->SetCurrentID(kTripleArgon);
    edit->RestoreCurrentRecord();
    QApplication::processEvents();
    ASSERT_EQ(edit->Set()->m_ID, kTripleArgon);
    ASSERT_EQ(edit->LayerGrid()->GetNumberRows(), 5);
    // The first size kept, as on a screen that gives the window no more room.
    frame.resize(1100, 700);
    QApplication::processEvents();
    ASSERT_EQ(frame.height(), 700);
    auto* area = frame.findChild<QScrollArea*>(QStringLiteral("ViewArea"));
    ASSERT_NE(area, nullptr);
    QWidget* viewport = area->viewport();
    for (int id : {1158, 1266}) {
      QWidget* button = edit->Control(id);
      ASSERT_NE(button, nullptr) << id;
      const QRect at(button->mapTo(viewport, QPoint(0, 0)), button->size());
      EXPECT_TRUE(viewport->rect().contains(at)) << id << ": the button lies at " << at.y() << ".." << at.bottom()
                                                 << ", the visible part ends at " << viewport->height()
                                                 << "; the editor needs " << edit->minimumSizeHint().height();
    }
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    // What lies below in sight is reached by the editor's own scroll bar.
    auto* body = edit->findChild<QScrollArea*>(QStringLiteral("EditorBody"));
    ASSERT_NE(body, nullptr);
    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
    QApplication::processEvents();
    QWidget* content = body->widget();
    ASSERT_NE(content, nullptr);
    EXPECT_GT(content->height(), body->viewport()->height());
    EXPECT_EQ(content->mapTo(body->viewport(), QPoint(0, content->height())).y(), body->viewport()->height());
    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(frame.grab().save(QString(SCREENSHOT_DIR) + "/main-window-glazing-system-five-rows.png"));
  }
  RunningProgram().m_IniFile.SetString("FENRIK7", "MainWindowGeometry", "");
  UnregisterDetailedView(kLibGlzSys);
}

namespace {

// An ID typed in the layer grid names a record of its library: one the library does not hold is
// refused with the row and the library named, and the row keeps its record; Save of a system
// whose glass was deleted since is refused, naming the layer and the glass.
TEST_F(GlzSysEditTest, ATypedIdOfAMissingRecordIsRefusedAndASystemNamingOneIsNotSaved) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  struct Case {
    long row;
    const char* table;
    const char* named;
  } cases[] = {{1, "GapList", "Gap 1: the gas library holds no record with ID 999"},
               {0, "GlassList", "Layer 1: the glass library holds no record with ID 999"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string where = std::string(" FROM ") + c.table + " WHERE ParentID = 41 AND Index = 1";
    const std::string kept = Text("SELECT ID" + where);
    const std::string cell = Cell(kColName, c.row);
    ui.calls.clear();
    edit.LayerGrid()->QuickSetText(kColID, c.row, "999");
    edit.OnLayerCellEdited(kColID, c.row);
    ASSERT_FALSE(ui.CallsOf("MessageBox").empty());
    EXPECT_NE(ui.CallsOf("MessageBox").back().text.find(c.named), std::string::npos) << ui.CallsOf("MessageBox").back().text;
    EXPECT_EQ(Text("SELECT ID" + where), kept);
    EXPECT_EQ(Cell(kColName, c.row), cell);
    EXPECT_EQ(Cell(kColName, c.row).find("Deleted"), std::string::npos);
  }
  // An ID the library holds is taken as before.
  ui.calls.clear();
  edit.LayerGrid()->QuickSetText(kColID, 0, std::to_string(kFlatLowE));
  edit.OnLayerCellEdited(kColID, 0);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty()) << ui.CallsOf("MessageBox").back().text;
  EXPECT_EQ(Text("SELECT ID FROM GlassList WHERE ParentID = 41 AND Index = 1 AND ChromicsIndex = 0"),
            std::to_string(kFlatLowE));

  // The glass of layer 2 deleted behind the editor's back: Save names it and stores nothing.
  lib.Run("DELETE FROM Glass WHERE ID = " + std::to_string(kFlatLowE) + "");
  const std::string name = Text("SELECT Name FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0");
  static_cast<QLineEdit*>(edit.Control(1001))->setText("Renamed");
  ui.calls.clear();
  edit.OnSaveRecordButton();
  ASSERT_FALSE(ui.CallsOf("MessageBox").empty());
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("layer 2: its glass (ID " + std::to_string(kFlatLowE) + ") does not exist"),
            std::string::npos)
      << ui.CallsOf("MessageBox").back().text;
  EXPECT_EQ(Text("SELECT Name FROM GlzSys WHERE ID = 41 AND ChromicsIndex = 0"), name);
}

}  // namespace

namespace refused_save {

// Every column of every row of every table of the library.
std::vector<std::string> EveryRow(fenrik::dao::DaoDatabase& db) {
  std::vector<std::string> all;
  for (const std::string& table : db.GetTableDefNames())
    for (const std::string& r : refused_values::AllRows(db, "SELECT * FROM [" + table + "]")) all.push_back(table + ":" + r);
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace refused_save

// Save with a refused tilt, height or width, or a comment the database refuses, typed after a
// good change of the name: nothing reaches the library, in any table.
TEST_F(GlzSysEditTest, ARefusedSaveWritesNothing) {
  using refused_save::EveryRow;
  struct Case {
    int field;  // 0: the comment
    QString typed;
  } cases[] = {{1003, "abc"}, {1003, "200"}, {1004, "-1"}, {1005, "abc"}, {0, QString(300, QChar('x'))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.typed.left(10).toStdString());
    CGlzSysEdit& edit = Show(kDoubleArgon);
    const std::vector<std::string> before = EveryRow(lib.db);
    ui.calls.clear();
    auto* name = static_cast<QLineEdit*>(edit.Control(1001));
    name->setFocus();
    name->setText(QStringLiteral("Renamed before the refused change"));
    emit name->textEdited(name->text());
    if (c.field == 0) {
      edit.findChild<QPlainTextEdit*>()->setPlainText(c.typed);
    } else {
      auto* e = static_cast<QLineEdit*>(edit.Control(c.field));
      e->setFocus();
      e->setText(c.typed);
      emit e->textEdited(c.typed);
    }
    edit.OnSaveRecordButton();
    EXPECT_FALSE(ui.CallsOf("MessageBox").empty()) << "the save is refused";
    EXPECT_TRUE(EveryRow(lib.db) == before);
    // Leaving the record and dropping the changes writes nothing either.
    ui.yesNoAnswers = {YesNoAnswer::Yes, YesNoAnswer::Yes};
    edit.OnMove(0);
    EXPECT_TRUE(EveryRow(lib.db) == before);
  }
}

namespace {

// The tilt, IG height and width fields refuse what the calculation refuses, naming the field and
// the range in the units shown; the refused field keeps the focus when the user tabs away, its
// stored value back in it. A system stored with a height of 0 is refused by Calc with the same
// words and units.
TEST_F(GlzSysEditTest, TheSizeFieldsRefuseWhatTheCalculationRefusesAndKeepTheFocus) {
  struct Case {
    int units;
    int field;
    const char* typed;
    const char* message;
  } cases[] = {
      {1, 1004, "0", "IG Height: Please enter a number greater than 0 and at most 1000000 mm."},
      {0, 1004, "0", "IG Height: Please enter a number greater than 0 and at most 39370 inches."},
      {0, 1005, "40000", "IG Width: Please enter a number greater than 0 and at most 39370 inches."},
      {1, 1005, "-10", "IG Width: Please enter a number of 0 or greater"},
      {1, 1004, "abc", "IG Height: Please enter a number."},
      {0, 1003, "181", "Tilt: Please enter a tilt between 0 and 180"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.units ? " SI" : " IP"));
    theUnitSystem = c.units;
    CGlzSysEdit& edit = Show(kDoubleArgon);
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    auto* e = static_cast<QLineEdit*>(edit.Control(c.field));
    const QString shown = e->text();
    const auto before = refused_values::AllRows(lib.db, "SELECT Height, Width, Tilt FROM GlzSys WHERE ID = 41");
    ui.calls.clear();
    e->setFocus();
    QApplication::processEvents();
    e->selectAll();
    QTest::keyClicks(e, QString::fromUtf8(c.typed));
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
    QApplication::processEvents();
    const auto shownMessages = ui.CallsOf("MessageBox");
    ASSERT_EQ(shownMessages.size(), 1u) << Shown();
    EXPECT_EQ(shownMessages[0].text.rfind(c.message, 0), 0u) << shownMessages[0].text;
    EXPECT_EQ(QApplication::focusWidget(), e);
    EXPECT_EQ(e->text(), shown);
    static_cast<QPushButton*>(edit.Control(1162))->click();
    EXPECT_EQ(refused_values::AllRows(lib.db, "SELECT Height, Width, Tilt FROM GlzSys WHERE ID = 41"), before);
    if (std::string(c.typed) == "0") Screenshot(&edit, std::string("refused-height-") + (c.units ? "si" : "ip"));
  }
  // Stored outside the editor, a height of 0 is refused by Calc in the user's words and units.
  lib.Run("UPDATE GlzSys SET Height = 0 WHERE ID = 41");
  for (int units : {1, 0}) {
    theUnitSystem = units;
    CGlzSysEdit& edit = Show(kDoubleArgon);
    ui.calls.clear();
    EXPECT_NE(edit.OnCalc(), 0);
    const std::string said = Shown() + static_cast<QLabel*>(edit.Control(1588))->text().toStdString();
    EXPECT_NE(said.find(units ? "the IG Height is 0 mm; it must be greater than 0 and at most 1000000 mm."
                              : "the IG Height is 0 inches; it must be greater than 0 and at most 39370 inches."),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("of the table"), std::string::npos) << said;
    // A failure is drawn red on the status line.
    EXPECT_NE(static_cast<QLabel*>(edit.Control(1588))->styleSheet().indexOf("255,0,0"), -1);
  }
  // A calculation that went through reads in the window's text colour.
  lib.Run("UPDATE GlzSys SET Height = 1000 WHERE ID = 41");
  CGlzSysEdit& good = Show(kDoubleArgon);
  ASSERT_EQ(good.OnCalc(), 0) << Shown();
  auto* status = static_cast<QLabel*>(good.Control(1588));
  EXPECT_NE(status->text().indexOf("calculated"), -1) << status->text().toStdString();
  EXPECT_EQ(status->styleSheet().indexOf("255"), -1) << status->styleSheet().toStdString();
}

}  // namespace

namespace {

// With the program's own message boxes: after a refusal, closing the box leaves the focus in the
// refused field, which shows the stored value again, whichever way the user left it.
TEST_F(GlzSysEditTest, AfterARefusalTheBoxClosesOnTheRefusedField) {
  struct Case {
    int field;
    const char* typed;
    Qt::Key leave;
  } cases[] = {{1004, "abc", Qt::Key_Tab}, {1005, "0", Qt::Key_Tab}, {1003, "200", Qt::Key_Backtab},
               {1004, "-10", Qt::Key_Return}};
  QtUserInterface real;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CGlzSysEdit& edit = Show(kDoubleArgon);
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    auto* e = static_cast<QLineEdit*>(edit.Control(c.field));
    const QString shown = e->text();
    e->setFocus();
    QApplication::processEvents();
    e->selectAll();
    QTest::keyClicks(e, QString::fromUtf8(c.typed));
    UserInterface* scripted = InstallUserInterface(&real);
    int boxes = 0;
    OnNextModal([&boxes](QWidget* w) {
      ++boxes;
      static_cast<QDialog*>(w)->accept();
    });
    QTest::keyClick(e, c.leave);
    for (int i = 0; i < 10; ++i) QTest::qWait(20);
    InstallUserInterface(scripted);
    testing_support::EndPendingModals();
    EXPECT_EQ(boxes, 1);
    QWidget* focus = e->window()->focusWidget();
    EXPECT_EQ(focus, e) << (focus ? focus->property("fenrikControlId").toInt() : -1);
    EXPECT_EQ(e->text(), shown);
  }
}

}  // namespace

namespace {

// On a library that cannot be written the editor says so once, its fields and its layer grid
// take no input, and Save says why it saves nothing.
TEST_F(GlzSysEditTest, OnAReadOnlyLibraryTheEditorSaysSoOnceAndTakesNoKeys) {
  const std::string file = RunningProgram().m_strMainDatabasePath;
  lib.db.Close();
  lib.db.Open(1, file, false, true, "");
  CGlzSysEdit& edit = Show(kDoubleArgon);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u) << Shown();
  EXPECT_NE(Shown().find("is read-only"), std::string::npos) << Shown();
  for (int field : {1001, 1003, 1004, 1005}) EXPECT_TRUE(static_cast<QLineEdit*>(edit.Control(field))->isReadOnly());
  EXPECT_TRUE(edit.LayerGrid()->m_readOnly);
  auto* name = static_cast<QLineEdit*>(edit.Control(1001));
  const QString shown = name->text();
  QTest::keyClicks(name, "xyz");
  EXPECT_EQ(name->text(), shown);
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u) << Shown();
  Screenshot(&edit, "read-only");
  edit.OnSaveRecordButton();
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 2u) << Shown();
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("cannot be saved"), std::string::npos) << Shown();
  view.reset();
  lib.db.Close();
  lib.db.Open(1, file, false, false, "");
}

}  // namespace
