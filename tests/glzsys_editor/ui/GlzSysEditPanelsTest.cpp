// The glazing-system editor's deflection panel, switching-parameter Run button, ventilated-cavity
// dialog and the wait cursor of a calculation, driven through their widgets as a user would.
#include <optional>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "GlzSysEditorFixture.h"
#include "base/Preferences.h"
#include "base/ui/SharedControls.h"
#include "shading/ui/VentilatedCavityDlg.h"

namespace {

using namespace glzsys_editor_test;

double Number(const std::string& text) { return std::stod(text); }

class GlzSysEditPanelsTest : public GlzSysEditorFixture {
 protected:
  QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(view->Control(id)); }
  QComboBox* Combo(int id) { return qobject_cast<QComboBox*>(view->Control(id)); }
  QString Label(int id) { return qobject_cast<QLabel*>(view->Control(id))->text(); }
  // Types text into a field as the user does and leaves it.
  void Type(int id, const QString& text) {
    QLineEdit* e = Edit(id);
    ASSERT_NE(e, nullptr) << id;
    ASSERT_TRUE(e->isVisibleTo(view.get())) << id;
    e->selectAll();
    QTest::keyClicks(e, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
  }
  // Picks the item at position of a combo with the keyboard (Home, then Down).
  void Pick(int id, int position) {
    QComboBox* c = Combo(id);
    ASSERT_NE(c, nullptr) << id;
    QTest::keyClick(c, Qt::Key_Home);
    for (int i = 0; i < position; ++i) QTest::keyClick(c, Qt::Key_Down);
    ASSERT_EQ(c->currentIndex(), position) << id;
  }
  double Stored(const std::string& column) {
    return Number(Text("SELECT " + column + " FROM DeflectionInputPressureTemp WHERE ID = 42"));
  }
  // Gap gap (0-based) is the row with Index gap + 1.
  double MeasuredWidth(int gap) {
    return Number(Text("SELECT MeasuredDeflection FROM DeflectionInputMeasuredDeflection WHERE ParentID = 42 AND "
                       "Index = " + std::to_string(gap + 1)));
  }
};

TEST_F(GlzSysEditPanelsTest, DeflectionPanelStoresWhatIsTypedAndShowsItAfterReopening) {
  {
    CGlzSysEdit& edit = Show(kTripleArgon);
    QWidget* group = edit.Control(1469);
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->isVisible());
    auto* option = qobject_cast<QCheckBox*>(edit.Control(1458));
    ASSERT_TRUE(option->isVisible());
    QTest::mouseClick(option, Qt::LeftButton);
    ASSERT_TRUE(edit.Set()->HasModelOption1());
    EXPECT_TRUE(group->isVisible());
    ASSERT_EQ(Combo(1459)->count(), 2);
    EXPECT_EQ(Combo(1459)->itemText(0).toStdString(), "Pressure/Temp");
    Pick(1459, 0);
    // The pressure/temperature input, seeded from the settings, with its units.
    EXPECT_TRUE(Edit(1460)->isVisible());
    EXPECT_FALSE(Edit(1461)->isVisible());
    EXPECT_EQ(Label(1473).toStdString(), "\u00b0C");
    EXPECT_EQ(Label(1474).toStdString(), "Pa");
    EXPECT_EQ(Label(1475).toStdString(), "Pa");
    char seeded[40];
    std::snprintf(seeded, sizeof seeded, "%.0f", thePreferences.DeflectionPressureAtmospheric);
    EXPECT_EQ(Edit(1007)->text().toStdString(), seeded);
    Type(1460, "18.5");
    Type(1006, "95000");
    Type(1007, "99000");
    EXPECT_NEAR(Stored("TemperatureInitial"), 18.5, 1e-4);
    EXPECT_NEAR(Stored("PressureInitial"), 95000.0, 0.5);
    EXPECT_NEAR(Stored("PressureAtmospheric"), 99000.0, 0.5);
    // A changed input leaves the results out of date.
    EXPECT_NE(edit.Set()->m_Status & kStatusOutOfDate, 0);
    // A pressure of 0 is refused with the field's name and the stored value shown again.
    ui.calls.clear();
    Type(1006, "0");
    EXPECT_NE(Shown().find("Initial pressure"), std::string::npos) << Shown();
    EXPECT_EQ(Edit(1006)->text().toStdString(), "95000");
    EXPECT_NEAR(Stored("PressureInitial"), 95000.0, 0.5);

    // The measured input: a width per gap, seeded with the gap's width.
    Pick(1459, 1);
    EXPECT_EQ(Text("SELECT InputType FROM DeflectionInput WHERE ID = 42"), "1");
    EXPECT_FALSE(Edit(1460)->isVisible());
    ASSERT_TRUE(Edit(1461)->isVisible());
    ASSERT_EQ(Combo(1478)->count(), 2);
    EXPECT_EQ(Label(1476).toStdString(), "mm");
    EXPECT_EQ(Edit(1461)->text().toStdString(), "12.000");
    Pick(1478, 1);
    Type(1461, "10.2");
    EXPECT_NEAR(MeasuredWidth(1), 10.2, 1e-4);
    EXPECT_NEAR(MeasuredWidth(0), 12.0, 1e-4);
    // The two rules of a measured width restore the stored value.
    struct Case {
      const char* typed;
      const char* message;
    } refused[] = {{"0.05", "less than 0.1 mm"}, {"24.1", "two times gap width"}};
    for (const Case& c : refused) {
      ui.calls.clear();
      Type(1461, c.typed);
      EXPECT_NE(Shown().find(c.message), std::string::npos) << c.typed << Shown();
      EXPECT_EQ(Edit(1461)->text().toStdString(), "10.200") << c.typed;
      EXPECT_NEAR(MeasuredWidth(1), 10.2, 1e-4) << c.typed;
    }
    Screenshot(&edit, "deflection_measured");
    QTest::mouseClick(qobject_cast<QPushButton*>(edit.Control(1162)), Qt::LeftButton);
  }
  view.reset();
  CGlzSysEdit& again = Show(kTripleArgon);
  EXPECT_TRUE(again.Control(1469)->isVisible());
  EXPECT_EQ(Combo(1459)->currentIndex(), 1);
  EXPECT_EQ(Edit(1461)->text().toStdString(), "12.000");
  Pick(1478, 1);
  EXPECT_EQ(Edit(1461)->text().toStdString(), "10.200");
  Pick(1459, 0);
  EXPECT_EQ(Edit(1460)->text().toStdString(), "18.5");
  EXPECT_EQ(Edit(1006)->text().toStdString(), "95000");
  EXPECT_EQ(Edit(1007)->text().toStdString(), "99000");
  Screenshot(&again, "deflection_pressure");
}

TEST_F(GlzSysEditPanelsTest, DeflectionPressuresInIPUnitsAreTypedInPsiAndStoredInPascals) {
  theUnitSystem = 0;
  CGlzSysEdit& edit = Show(kTripleArgon);
  QTest::mouseClick(qobject_cast<QCheckBox*>(edit.Control(1458)), Qt::LeftButton);
  Pick(1459, 0);
  EXPECT_EQ(Label(1474).toStdString(), "psi");
  EXPECT_EQ(Label(1473).toStdString(), "\u00b0F");
  Type(1007, "14.696");
  EXPECT_NEAR(Stored("PressureAtmospheric"), 101325.0, 5.0);
  Type(1460, "68");
  EXPECT_NEAR(Stored("TemperatureInitial"), 20.0, 1e-3);
  // Measured widths in inches: 0.4 in is 10.16 mm.
  Pick(1459, 1);
  Type(1461, "0.4");
  EXPECT_NEAR(MeasuredWidth(0), 10.16, 1e-3);
}

TEST_F(GlzSysEditPanelsTest, AVacuumGapHidesTheDeflectionOption) {
  lib.Run("UPDATE GapList SET ID = " + std::to_string(kVacuum) + " WHERE ParentID = 42 AND Index = 1");
  lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = 42");
  CGlzSysEdit& edit = Show(kTripleArgon);
  EXPECT_FALSE(edit.Control(1458)->isVisible());
  EXPECT_FALSE(edit.Control(1469)->isVisible());
  EXPECT_FALSE(edit.Set()->HasModelOption1());
}

// A five-state electrochromic product: the switching parameter's Run shows the layer at the
// typed value as the "Custom" state; clearing the option takes that state away again.
TEST_F(GlzSysEditPanelsTest, RunShowsTheLayerInterpolatedAtTheSwitchingParameter) {
  lib.db.BeginTrans();
  AddGlass(24, "EC state 4", 6.0f, 0.1f, 0.1f, 0.84f, 0.15f, "");
  AddGlass(25, "EC state 5", 6.0f, 0.05f, 0.1f, 0.84f, 0.15f, "");
  AddChromogenicRow(120, 4, 124, 40.0f);
  AddChromogenicRow(120, 5, 125, 50.0f);
  lib.db.CommitTrans();
  CGlzSysEdit& edit = Show(kChromicSystem);
  auto* use = qobject_cast<QCheckBox*>(edit.Control(1483));
  ASSERT_TRUE(use->isVisible());
  QWidget* run = edit.Control(1497);
  EXPECT_FALSE(run->isVisible());
  QTest::mouseClick(use, Qt::LeftButton);
  ASSERT_TRUE(edit.Set()->HasExtraStateOption());
  ASSERT_TRUE(run->isVisible());
  EXPECT_TRUE(Edit(1526)->isVisible());
  EXPECT_EQ(qobject_cast<QLabel*>(edit.Control(1527))->text().toStdString(), "Volts");
  Edit(1526)->selectAll();
  QTest::keyClicks(Edit(1526), "25");
  QTest::mouseClick(qobject_cast<QPushButton*>(run), Qt::LeftButton);
  EXPECT_NEAR(Number(Text("SELECT PropertyValue FROM Chromogenics WHERE ParentID = 120 AND Index = -1")), 25.0, 1e-4);
  CTabCtrlEx* tabs = edit.StateTabs();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(2).toStdString(), "Custom");
  // The state at the switching parameter has its rows, out of date until the next Calc.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 45 AND ChromicsIndex = -1"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 45 AND ChromicsIndex = -1"), 2);
  EXPECT_NE(Number(Text("SELECT Status FROM GlzSys WHERE ID = 45 AND ChromicsIndex = -1")), 0);
  // The Custom tab shows the chromogenic layer between the states at 20 and 30 V.
  tabs->setCurrentIndex(2);
  EXPECT_TRUE(edit.Core().IsCustomStateShown());
  const double tsol = Number(edit.LayerGrid()->QuickGetText(kColTsol, 2));
  EXPECT_GT(tsol, 0.2);
  EXPECT_LT(tsol, 0.3);
  EXPECT_EQ(edit.LayerGrid()->QuickGetText(kColName, 2), "Custom");
  Screenshot(&edit, "switching_custom");
  // A second value moves the custom layer.
  Edit(1526)->selectAll();
  QTest::keyClicks(Edit(1526), "45");
  QTest::mouseClick(qobject_cast<QPushButton*>(run), Qt::LeftButton);
  EXPECT_LT(Number(edit.LayerGrid()->QuickGetText(kColTsol, 2)), 0.1);
  // Clearing the option removes the state and its tab.
  QTest::mouseClick(use, Qt::LeftButton);
  EXPECT_FALSE(edit.Set()->HasExtraStateOption());
  EXPECT_EQ(edit.StateTabs()->count(), 2);
  EXPECT_FALSE(run->isVisible());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 45 AND ChromicsIndex = -1"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 45 AND ChromicsIndex = -1"), 0);
}

// A chromogenic system that came into the library with the deflection model on (an import, an
// older library): clearing "Model Deflection" clears it on the stored state rows as well, from the
// second state on (every one for a switchable layer, only the second for a thermochromic one),
// and on the row at the switching parameter, whose results no longer hold. Checking it again is
// refused and changes no row.
TEST_F(GlzSysEditPanelsTest, ClearingTheDeflectionModelClearsItOnTheChromogenicStateRows) {
  struct Case {
    int glazingType;
    std::vector<int> cleared;  // ChromicsIndex of the rows that lose the option
    std::vector<int> kept;     // stored rows the toggle leaves alone
  } cases[] = {{9, {0, 1, 2, 3, 4, -1}, {}}, {10, {0, 1, -1}, {2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("glazing type " + std::to_string(c.glazingType));
    view.reset();
    lib.db.BeginTrans();
    lib.Run("DELETE FROM GlzSys WHERE ID = 45 AND ChromicsIndex <> 0");
    lib.Run("DELETE FROM GlassList WHERE ParentID = 45 AND ChromicsIndex <> 0");
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = " + std::to_string(c.glazingType) + " WHERE NFRC_ID = 20");
    if (Count("SELECT COUNT(*) FROM Glass WHERE ID = 24") == 0) {
      AddGlass(24, "EC state 4", 6.0f, 0.1f, 0.1f, 0.84f, 0.15f, "");
      AddGlass(25, "EC state 5", 6.0f, 0.05f, 0.1f, 0.84f, 0.15f, "");
      AddChromogenicRow(120, 4, 124, 40.0f);
      AddChromogenicRow(120, 5, 125, 50.0f);
    }
    // The switching parameter in use, so that the system has its row at the parameter.
    lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID = 45");
    lib.db.CommitTrans();
    // Saved once, the system holds its state rows.
    Show(kChromicSystem).OnSaveRecordButton();
    view.reset();
    // Rows a thermochromic system does not make itself, as an older library may hold them.
    for (int index : c.kept)
      if (Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 45 AND ChromicsIndex = " + std::to_string(index)) == 0)
        lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
                "Timestamp, Height, Width, ModelOptions, Comment) VALUES (45, " + std::to_string(index) +
                ", 'Electrochromic double', 2, 5, " + std::to_string(kEnvTimestamp) + ", 90, 0, 2000, 1000, 1000, "
                "7, 'test system')");
    if (c.glazingType == 10)
      lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
              "Timestamp, Height, Width, ModelOptions, Comment) VALUES (45, 1, 'Electrochromic double', 2, 5, " +
              std::to_string(kEnvTimestamp) + ", 90, 0, 2000, 1000, 1000, 7, 'test system')");
    for (int index : c.cleared)
      ASSERT_EQ(Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 45 AND ChromicsIndex = " + std::to_string(index)), 1)
          << index;
    // Calculated, with deflection on every row.
    lib.Run("UPDATE GlzSys SET ModelOptions = 7, Status = 0 WHERE ID = 45");
    CGlzSysEdit& edit = Show(kChromicSystem);
    auto* deflection = qobject_cast<QCheckBox*>(edit.Control(1458));
    ASSERT_TRUE(deflection->isVisible());
    ASSERT_TRUE(deflection->isChecked());
    QTest::mouseClick(deflection, Qt::LeftButton);
    EXPECT_FALSE(deflection->isChecked());
    const auto options = [&](int index) {
      return Count("SELECT ModelOptions FROM GlzSys WHERE ID = 45 AND ChromicsIndex = " + std::to_string(index));
    };
    for (int index : c.cleared) EXPECT_EQ(options(index), 6) << "row " << index;
    for (int index : c.kept) EXPECT_EQ(options(index), 7) << "row " << index;
    EXPECT_NE(Count("SELECT Status FROM GlzSys WHERE ID = 45 AND ChromicsIndex = -1") & kStatusOutOfDate, 0);
    // Checking it again is refused: nothing changes.
    const std::string before = Text("SELECT SUM(ModelOptions) FROM GlzSys WHERE ID = 45");
    QTest::mouseClick(deflection, Qt::LeftButton);
    EXPECT_FALSE(deflection->isChecked());
    EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("Deflection model cannot be selected"), std::string::npos);
    EXPECT_EQ(Text("SELECT SUM(ModelOptions) FROM GlzSys WHERE ID = 45"), before);
  }
}

TEST_F(GlzSysEditPanelsTest, TheVentilatedCavityDialogEditsTheGapsVelocityAndTemperature) {
  lib.Run("UPDATE GapList SET Ventilated = 1, Vvent = 0.5, Tvent = 20 WHERE ParentID = 43 AND Index = 2");
  CGlzSysEdit& edit = Show(kDoubleBlind);
  bool seen = false;
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CVentilatedCavityDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    seen = true;
    QLineEdit* velocity = nullptr;
    QLineEdit* temperature = nullptr;
    QStringList units;
    for (QWidget* c : dlg->findChildren<QWidget*>()) {
      const int id = c->property("fenrikControlId").toInt();
      if (id == 1310) velocity = qobject_cast<QLineEdit*>(c);
      if (id == 1033) temperature = qobject_cast<QLineEdit*>(c);
      if (id == 1312 || id == 1313) units << qobject_cast<QLabel*>(c)->text();
    }
    ASSERT_TRUE(velocity && temperature);
    EXPECT_EQ(velocity->text().toStdString(), "0.50");
    EXPECT_EQ(temperature->text().toStdString(), "20.00");
    EXPECT_EQ(units.join(",").toStdString(), "m/s,\u00b0C");
    Screenshot(dlg, "ventilated_cavity");
    velocity->setText("1.25");
    temperature->setText("25");
    dlg->accept();
  });
  // Row 3 is the second gap; a gap that is not ventilated opens nothing.
  edit.OnGridButton(8, 3);
  EXPECT_TRUE(seen);
  EXPECT_NEAR(Number(Text("SELECT Vvent FROM GapList WHERE ParentID = 43 AND Index = 2")), 1.25, 1e-5);
  EXPECT_NEAR(Number(Text("SELECT Tvent FROM GapList WHERE ParentID = 43 AND Index = 2")), 25.0, 1e-5);
  EXPECT_NE(edit.Set()->m_Status & kStatusOutOfDate, 0);
  edit.OnGridButton(8, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Every heading and value of the result pages fits its column (no "Outer Surfa..." or
// "Transmitta..."), on a deflected triple whose pages have the longest headings.
TEST_F(GlzSysEditPanelsTest, ResultPagesShowEveryHeadingAndValueWhole) {
  CGlzSysEdit& edit = Show(kTripleArgon);
  edit.OnModelDeflection(true);
  ASSERT_EQ(edit.OnCalc(), 0) << Messages();
  for (ResultPage page : {kPageCenterOfGlass, kPageTemperature, kPageOptical, kPageColor, kPageDeflection}) {
    edit.SelectResultPage(page);
    ASSERT_EQ(edit.CurrentPage(), page);
    CResultsGrid* grid = edit.ResultsGrid();
    const GridTable& t = grid->Table();
    const QFontMetrics metrics = grid->fontMetrics();
    for (int c = 0; c < t.cols; ++c) {
      bool joined = false;
      for (auto [first, last] : t.joined) joined = joined || (last > first && c >= first && c <= last);
      std::vector<std::string> texts{t.lower[static_cast<std::size_t>(c)]};
      if (!joined) texts.push_back(t.upper[static_cast<std::size_t>(c)]);
      for (int r = 0; r < t.rows; ++r) texts.push_back(t.Text(c, r));
      for (const std::string& text : texts)
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)), grid->columnWidth(c))
            << "page " << page << " column " << c << " '" << text << "'";
    }
    Screenshot(&edit, "whole_page_" + std::to_string(page));
  }
}

TEST_F(GlzSysEditPanelsTest, CalcShowsTheWaitCursorAndTakesItBack) {
  CGlzSysEdit& edit = Show(kDoubleArgon);
  // While it calculates, the window answers (the calculation hands waiting events back), shows
  // what it does and takes no input.
  bool fired = false;
  std::vector<std::string> enabled;
  QString status;
  QTimer::singleShot(0, &edit, [&] {
    fired = true;
    status = edit.StatusText();
    for (int id : {5, 1158, 1159, 1160, 1061, 1162, 1266, 1267, 1001, 1003})
      if (edit.Control(id)->isEnabled()) enabled.push_back(std::to_string(id));
  });
  ASSERT_EQ(edit.OnCalc(), 0) << Messages();
  ASSERT_TRUE(fired);
  EXPECT_TRUE(status.startsWith("Calculating glazing system 41")) << status.toStdString();
  EXPECT_TRUE(enabled.empty()) << enabled.front();
  EXPECT_TRUE(edit.Control(1158)->isEnabled());
  // The editor's own and the calculation's, nested.
  EXPECT_GE(ui.waitCursorsShown, 2);
  EXPECT_GE(ui.maxWaitDepth, 2);
  EXPECT_EQ(ui.waitDepth, 0);
}

}  // namespace

// The result tabs and the grid under them stay in place from page to page, whether or not a
// page shows the deflected-state note.
TEST_F(GlzSysEditPanelsTest, TheResultTabsStayInPlaceFromPageToPage) {
  CGlzSysEdit& edit = Show(kTripleArgon);
  edit.OnModelDeflection(true);
  ASSERT_EQ(edit.OnCalc(), 0) << Messages();
  std::optional<QPoint> tabs, grid;
  for (ResultPage page : {kPageCenterOfGlass, kPageOptical, kPageTemperature, kPageColor, kPageDeflection,
                          kPageCenterOfGlass}) {
    edit.SelectResultPage(page);
    QApplication::processEvents();
    const QPoint t = edit.ResultTabsBar()->mapTo(&edit, QPoint(0, 0));
    const QPoint g = edit.ResultsGrid()->mapTo(&edit, QPoint(0, 0));
    if (!tabs) {
      tabs = t;
      grid = g;
      continue;
    }
    EXPECT_EQ(t, *tabs) << "page " << page;
    EXPECT_EQ(g, *grid) << "page " << page;
  }
}
