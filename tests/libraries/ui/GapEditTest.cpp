// The gap editor: the three shapes of its form, pressures in Pa, psi and Torr, the save
// refusals, the mixture grid and its dialogs, and what a save leaves behind.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "../../support/NextModal.h"
#include "EditorTestSupport.h"
#include "base/ui/QtUserInterface.h"
#include "base/Units.h"
#include "glzsys/records/GasProperties.h"
#include "libraries/GapRS.h"
#include "libraries/GasProperties.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/GapPillarEditDlg.h"
#include "libraries/ui/GasCalcDlg.h"
#include "libraries/ui/GasMixAddDlg.h"
#include "libraries/ui/MixGrid.h"
#include "mainframe/GapPropertiesTable.h"

using editors_test::EditorTest;
using editors_test::Screenshot;
using editors_test::TextOf;
using editors_test::Type;
using mainframe_test::LibraryFixture;

namespace {

class GapEditTest : public EditorTest {
 protected:
  // An unprotected copy of a library gap, shown in the editor.
  void ShowCopy(CGapEdit& view, std::int32_t source, std::int32_t id) {
    view.OnInitialUpdate();
    view.resize(980, 520);
    view.show();
    view.CopyRecord(source, id, false);
    view.Set()->Requery();
    view.GoToRecord(id);
    ASSERT_EQ(view.Set()->m_ID, id);
  }
  static QWidget* C(CGapEdit& view, int id) { return view.FindControl(id); }
  static std::string GapText(std::int32_t id, const char* column) {
    return LibraryFixture::Text("SELECT [" + std::string(column) + "] FROM [gap] WHERE [ID]=" + std::to_string(id));
  }
};

}  // namespace

TEST_F(GapEditTest, VacuumToggleSetsTheDefaultPressureFiveDecimalsAndThePillarControls) {
  CGapEdit view;
  ShowCopy(view, 1, 50);
  EXPECT_EQ(view.CurrentShape(), CGapEdit::kPureGas);
  EXPECT_TRUE(C(view, 1410)->isHidden());
  EXPECT_FALSE(C(view, 1159)->isHidden());
  EXPECT_EQ(TextOf(C(view, 1167)), "Pa");
  Screenshot(&view, "gap-editor-pure-gas");

  static_cast<QCheckBox*>(C(view, 1484))->click();
  EXPECT_EQ(view.CurrentShape(), CGapEdit::kVacuum);
  EXPECT_FLOAT_EQ(view.Set()->m_Pressure, 0.132f);
  EXPECT_EQ(view.PressureDecimals(), 5);
  EXPECT_EQ(TextOf(C(view, 1409)), "0.13200");
  for (int id : {1410, 1411, 1415, 1408, 1416}) {
    EXPECT_FALSE(C(view, id)->isHidden()) << id;
    EXPECT_TRUE(C(view, id)->isEnabled()) << id;
  }
  // The coefficients and the standard properties give way to the conductance at vacuum.
  EXPECT_TRUE(C(view, 1159)->isHidden());
  EXPECT_TRUE(C(view, 1161)->isHidden());
  EXPECT_FALSE(C(view, 1166)->isHidden());
  EXPECT_EQ(view.Set()->m_PillarID, 1);
  const double h = CalcVacuumConductance(28.97, 0.132, 1.4);
  ASSERT_GT(h, 0);
  EXPECT_EQ(TextOf(C(view, 1166)).toStdString(), FormatValue(h, 6, 24, 0));
  Screenshot(&view, "gap-editor-vacuum");

  static_cast<QCheckBox*>(C(view, 1484))->click();
  EXPECT_FLOAT_EQ(view.Set()->m_Pressure, 101325.0f);
  EXPECT_EQ(view.PressureDecimals(), 2);
  EXPECT_TRUE(C(view, 1410)->isHidden());
}

TEST_F(GapEditTest, OneTorrIsStoredInPascalAndShownInTheUnitSystemsUnit) {
  RunningProgram().m_IniFile.SetString(kSettingsSection, "VacuumMaxPressure", "1000");
  CGapEdit view;
  ShowCopy(view, 300, 51);
  ASSERT_EQ(view.CurrentShape(), CGapEdit::kVacuum);
  Type(C(view, 1416), "1");
  EXPECT_EQ(view.LastPressureControl(), 1416);
  view.OnPressureEditFinished(1416);
  EXPECT_EQ(TextOf(C(view, 1409)), "133.32237");
  ASSERT_TRUE(view.SaveRecord()) << view.ValidateVacuumGap();
  EXPECT_NEAR(Number("SELECT [Pressure] FROM [gap] WHERE [ID]=51"), 133.322368, 1e-4);
  // In IP the same pressure shows in psi: 133.322368 Pa = 0.0193368 psi.
  theUnitSystem = 0;
  view.UpdateData(false);
  EXPECT_EQ(TextOf(C(view, 1167)), "psi");
  EXPECT_NEAR(TextOf(C(view, 1409)).toDouble(), 0.0193368, 2e-5);
  EXPECT_EQ(TextOf(C(view, 1416)), "1.00000");
}

TEST_F(GapEditTest, SaveRefusesBadEntriesAndStoresNothingOfThem) {
  struct Case {
    const char* what;
    std::int32_t source;
    int control;
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"pure gas below the vacuum limit", 2, 1409, "10",
       "Pure gas must have a pressure greater than or equal to the max vacuum pressure: 13.33 Pa"},
      {"vacuum gap at 0.1 Torr", 300, 1416, "0.1", "Vacuum gap pressure must be less than 0.1 Torr."},
      {"vacuum gap in Pa above the limit", 300, 1409, "13.34", "Vacuum gap pressure must be less than 13.332 Pa."},
      {"molecular weight that is no number", 2, 1031, "abc", "Molecular Weight: Please enter a number."},
      {"molecular weight of 0", 2, 1031, "0", "Molecular Weight: " + LoadResString(163)},
      {"specific heat ratio of 1", 300, 1408, "1", "Specific heat ratio: " + LoadResString(280)},
      {"negative pressure", 2, 1409, "-5", "Pressure: " + LoadResString(162)},
      // A mixture's pressure follows the pure gas's rule.
      {"mixture at 0 Pa", 104, 1409, "0",
       "Gas mixture must have a pressure greater than or equal to the max vacuum pressure: 13.33 Pa"},
      {"mixture below the vacuum limit", 104, 1409, "10",
       "Gas mixture must have a pressure greater than or equal to the max vacuum pressure: 13.33 Pa"},
  };
  std::int32_t id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGapEdit view;
    ShowCopy(view, c.source, id);
    const std::string pressure = GapText(id, "Pressure");
    const std::string weight = GapText(id, "MolecularWeight");
    // A good change made before the bad one must not slip through either.
    Type(C(view, 1013), "changed comment");
    Type(C(view, c.control), c.text);
    const std::size_t before = Messages().size();
    EXPECT_FALSE(view.SaveRecord());
    ASSERT_GT(Messages().size(), before);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(GapText(id, "Pressure"), pressure);
    EXPECT_EQ(GapText(id, "MolecularWeight"), weight);
    EXPECT_EQ(GapText(id, "Comment"), "<null>");
    ++id;
  }
}

// The pure gas's pressure rule and the vacuum gap's are said once in a real message box, by the
// Save button as by the field left first (Tab, Return) and Save after it; nothing is stored.
TEST_F(GapEditTest, APressureRuleRefusedIsSaidOnce) {
  struct Case {
    const char* what;
    std::int32_t source;
    const char* typed;
    Qt::Key leave;  // 0: Save at once
    const char* says;
  };
  const Case cases[] = {
      {"pure gas, Save", 2, "10", Qt::Key(0), "Pure gas must have a pressure greater than or equal to the max vacuum"},
      {"pure gas, Tab and Save", 2, "10", Qt::Key_Tab, "Pure gas must have a pressure greater than or equal to"},
      {"pure gas, Return and Save", 2, "10", Qt::Key_Return, "Pure gas must have a pressure greater than or equal to"},
      {"vacuum gap, Save", 300, "13.34", Qt::Key(0), "Vacuum gap pressure must be less than 13.332 Pa."},
      {"vacuum gap, Tab and Save", 300, "13.34", Qt::Key_Tab, "Vacuum gap pressure must be less than 13.332 Pa."},
  };
  QtUserInterface real;
  std::int32_t id = 80;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGapEdit view;
    ShowCopy(view, c.source, id);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const std::string pressure = GapText(id, "Pressure");
    Type(C(view, 1409), c.typed);
    testing_support::EveryModalBox closer;  // the program's message boxes
    UserInterface* scripted = InstallUserInterface(&real);
    if (c.leave) QTest::keyClick(C(view, 1409), c.leave);
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    static_cast<QPushButton*>(C(view, 1165))->click();
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    InstallUserInterface(scripted);
    const QStringList boxes = closer.Stop();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    EXPECT_NE(boxes[0].toStdString().find(c.says), std::string::npos) << boxes[0].toStdString();
    EXPECT_EQ(GapText(id, "Pressure"), pressure);
    ++id;
  }
}

TEST_F(GapEditTest, AcceptedVacuumAndPureGasSavesLeaveNothingMarked) {
  CGapEdit view;
  ShowCopy(view, 300, 70);
  Type(C(view, 1416), "0.09");
  view.OnPressureEditFinished(1416);
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_NEAR(Number("SELECT [Pressure] FROM [gap] WHERE [ID]=70"), 0.09 * 133.322368, 1e-4);
  EXPECT_FALSE(view.Set()->IsFieldDirty(nullptr));

  // A pure gas keeps no pillar, and its other Null fields stay Null after the save.
  ShowCopy(view, 2, 71);
  // Only looking at a record changes nothing: its pillar ID 0 is not turned into Null behind
  // the user's back, so leaving asks nothing.
  EXPECT_FALSE(view.Set()->IsFieldDirty(nullptr));
  EXPECT_TRUE(view.OnMove(0));
  EXPECT_TRUE(ui.CallsOf("AskYesNo").empty());
  EXPECT_EQ(GapText(71, "PillarID"), "0");
  Type(C(view, 1001), "Argon fill");
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_EQ(GapText(71, "Name"), "Argon fill");
  EXPECT_EQ(GapText(71, "PillarID"), "<null>");
  EXPECT_EQ(GapText(71, "Comment"), "<null>");
  EXPECT_FALSE(view.Set()->IsFieldDirty(nullptr));
  // Nothing to ask about when leaving a record just saved.
  const std::size_t asked = ui.CallsOf("AskYesNo").size();
  EXPECT_TRUE(view.OnMove(59648));
  EXPECT_EQ(ui.CallsOf("AskYesNo").size(), asked);
}

// The gas properties listed beside the gaps are written by the save that changes a gap, in its
// transaction: a renamed gas and a mixture whose shares changed are listed as saved without the
// list being shown first (they used to read as the record was copied until the list rewrote
// them).
TEST_F(GapEditTest, ASaveWritesTheGasPropertiesOfTheGapsItChanges) {
  const auto listed = [](std::int32_t id, const char* column) {
    return LibraryFixture::Text("SELECT [" + std::string(column) + "] FROM [GapProperties] WHERE [ID]=" +
                                std::to_string(id));
  };
  CGapEdit view;
  ShowCopy(view, 2, 71);
  Type(C(view, 1001), "Argon fill");
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_EQ(listed(71, "Name"), "Argon fill");
  EXPECT_TRUE(GapPropertiesTableIsCurrent());

  ShowCopy(view, 105, 80);
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  const std::string density = listed(80, "Density");
  view.OnPercentEdited(0, "50");
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_NE(listed(80, "Density"), density);
  EXPECT_TRUE(GapPropertiesTableIsCurrent());
}

TEST_F(GapEditTest, SpecificHeatRatioMissingIsStoredAsOnePointFourOnLoad) {
  GetMainDatabase().Execute("UPDATE [gap] SET [SpecificHeatRatio]=NULL, [Status]=0 WHERE [ID]=3", fenrik::dao::dbFailOnError);
  CGapEdit view;
  view.OnInitialUpdate();
  view.GoToRecord(3);
  EXPECT_NEAR(Number("SELECT [SpecificHeatRatio] FROM [gap] WHERE [ID]=3"), 1.4, 1e-6);
}

TEST(MixtureShares, TheFollowingComponentsAbsorbTheChange) {
  struct Case {
    std::vector<float> before;
    int edited;
    double value;
    std::vector<float> after;
  };
  const Case cases[] = {
      {{0.2f, 0.3f, 0.5f}, 0, 0.5, {0.5f, 0.0f, 0.5f}},
      {{0.2f, 0.3f, 0.5f}, 0, 0.9, {0.9f, 0.0f, 0.1f}},
      // The last row hands the difference to row 0 first.
      {{0.2f, 0.3f, 0.5f}, 2, 0.4, {0.3f, 0.3f, 0.4f}},
      {{1.0f}, 0, 0.3, {0.3f}},
      // Clamped to 0..1.
      {{0.5f, 0.5f}, 1, 1.7, {0.0f, 1.0f}},
      {{0.5f, 0.5f}, 0, -0.2, {0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    std::vector<float> f = c.before;
    RedistributeMixtureFractions(f, c.edited, c.value);
    ASSERT_EQ(f.size(), c.after.size());
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(f[i], c.after[i], 1e-6) << "row " << i << " edited " << c.edited;
  }
}

TEST_F(GapEditTest, MixtureGridEditsDeletesAndAddsComponents) {
  CGapEdit view;
  ShowCopy(view, 105, 80);
  ASSERT_EQ(view.CurrentShape(), CGapEdit::kMixture);
  CMixGrid* grid = view.MixGrid();
  ASSERT_EQ(grid->GetNumberRows(), 3);
  EXPECT_EQ(grid->QuickGetText(0, 0), "Gap 1");
  EXPECT_EQ(grid->QuickGetText(1, 1), "101");
  EXPECT_EQ(grid->QuickGetText(2, 1), "Argon - EN673");
  EXPECT_EQ(grid->QuickGetText(3, 2), "66%");
  EXPECT_EQ(grid->DisplayText(3, 2).toStdString(), "66%");
  EXPECT_TRUE(C(view, 1159)->isHidden());
  EXPECT_FALSE(C(view, 1154)->isHidden());
  // Ideal-gas density of the mixture at 0 C and 101325 Pa: p M / (R T), M the mole-weighted mean.
  const double molWeight = 0.12 * 28.97 + 0.22 * 39.948 + 0.66 * 83.8;
  EXPECT_NEAR(TextOf(C(view, 1169)).toDouble(), 101325.0 * molWeight * 1e-3 / (8.314462618 * 273.15), 2e-4);
  Screenshot(&view, "gap-editor-mixture");

  // 12 % -> 50 %: the second component takes what is left (1 - 0.5 - 0.66 < 0 gives 0), then the
  // third 1 - 0.5 = 0.5.
  view.OnPercentEdited(0, "50");
  const auto share = [](int index) {
    return Number("SELECT [Percentage] FROM [GapMixtures] WHERE [ParentID]=80 AND [Index]=" + std::to_string(index));
  };
  // The edits reach the library with the save.
  EXPECT_NEAR(share(1), 0.12, 1e-6);
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_NEAR(share(1), 0.5, 1e-6);
  EXPECT_NEAR(share(2), 0.0, 1e-6);
  EXPECT_NEAR(share(3), 0.5, 1e-6);
  EXPECT_EQ(grid->QuickGetText(3, 2), "50%");
  view.OnPercentEdited(1, "x");
  EXPECT_EQ(LastMessage(), "Bad number format. Please enter it again.");
  EXPECT_NEAR(share(1), 0.5, 1e-6);

  // Deleting component 2 moves component 3 up.
  grid->GotoRow(1);
  view.OnDeleteComponent();
  EXPECT_EQ(view.MixEntries().size(), 2u);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GapMixtures] WHERE [ParentID]=80"), 3);
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_EQ(LibraryFixture::Count("SELECT [nGasses] FROM [gap] WHERE [ID]=80"), 2);
  EXPECT_EQ(LibraryFixture::Count("SELECT [GapID] FROM [GapMixtures] WHERE [ParentID]=80 AND [Index]=2"), 102);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GapMixtures] WHERE [ParentID]=80"), 2);

  // The add dialog offers pure gases only, and none that is a component already.
  std::vector<std::string> offered;
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CGasMixAddDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    for (int i = 0; i < dlg->Combo()->count(); ++i) offered.push_back(dlg->Combo()->itemText(i).toStdString());
    Screenshot(dlg, "gas-mixture-add");
    dlg->Combo()->setCurrentIndex(dlg->Combo()->findText(QStringLiteral("Argon - EN673")));
    Type(dlg->PercentageEdit(), "25");
    dlg->accept();
  });
  view.OnAddComponent();
  const auto has = [&](const char* name) { return std::find(offered.begin(), offered.end(), name) != offered.end(); };
  EXPECT_TRUE(has("Argon - EN673"));
  EXPECT_TRUE(has("Air"));
  EXPECT_FALSE(has("Air - EN673"));                       // a component
  EXPECT_FALSE(has("Krypton - EN673"));                   // a component
  EXPECT_FALSE(has("Vacuum-air P=0.001 (pr-1.5 ps-30)"));  // a vacuum gap
  EXPECT_FALSE(has("Air (10%) / Argon (90%) Mix - EN673"));  // a mixture
  ASSERT_EQ(view.MixEntries().size(), 3u);
  EXPECT_EQ(view.MixEntries()[2].gapID, 101);
  EXPECT_NEAR(view.MixEntries()[2].fraction, 0.25, 1e-6);
  // 50 % + 50 % + 25 % is more than the whole: the save is refused and stores none of it.
  EXPECT_FALSE(view.SaveRecord());
  EXPECT_EQ(LibraryFixture::Count("SELECT [nGasses] FROM [gap] WHERE [ID]=80"), 2);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GapMixtures] WHERE [ParentID]=80"), 2);
  // 25 % for the first leaves 75 % for the others: the three are stored.
  view.OnPercentEdited(0, "25");
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_EQ(LibraryFixture::Count("SELECT [nGasses] FROM [gap] WHERE [ID]=80"), 3);
  EXPECT_EQ(LibraryFixture::Count("SELECT [GapID] FROM [GapMixtures] WHERE [ParentID]=80 AND [Index]=3"), 101);
  EXPECT_NEAR(share(1) + share(2) + share(3), 1.0, 1e-6);
}

TEST_F(GapEditTest, MixtureSaveNeedsATotalAboveZeroAndAtMostOne) {
  CGapEdit view;
  ShowCopy(view, 104, 90);
  // 5 % + 95 % = exactly 100 %: saves.
  Type(C(view, 1001), "Argon mix");
  EXPECT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_EQ(GapText(90, "Name"), "Argon mix");
  GetMainDatabase().Execute("UPDATE [GapMixtures] SET [Percentage]=0 WHERE [ParentID]=90", fenrik::dao::dbFailOnError);
  view.UpdateData(false);
  Type(C(view, 1001), "Empty mix");
  EXPECT_FALSE(view.SaveRecord());
  EXPECT_EQ(LastMessage(), "Gap mixture percentages must be greater than 0 and less than or equal to 100.");
  EXPECT_EQ(GapText(90, "Name"), "Argon mix");

  // The calculator gets the mixture's components with their shares.
  GetMainDatabase().Execute("UPDATE [GapMixtures] SET [Percentage]=0.5 WHERE [ParentID]=90", fenrik::dao::dbFailOnError);
  view.UpdateData(false);
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CGasCalcDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->m_count, 2);
    EXPECT_FLOAT_EQ(dlg->m_fraction[0], 0.5f);
    EXPECT_FLOAT_EQ(dlg->m_molWeight[0], 28.97f);
    EXPECT_FLOAT_EQ(dlg->m_molWeight[1], 39.948f);
    dlg->reject();
  });
  view.OnPropertyCalculator();

  // Shares short of the whole (30 % + 30 %) are refused, as the calculation refuses them; they
  // used to be saved, and every calculation on the gas refused afterwards.
  GetMainDatabase().Execute("UPDATE [GapMixtures] SET [Percentage]=0.3 WHERE [ParentID]=90", fenrik::dao::dbFailOnError);
  view.UpdateData(false);
  Type(C(view, 1001), "Short mix");
  EXPECT_FALSE(view.SaveRecord());
  EXPECT_EQ(LastMessage(), "Gap mixture percentages must add up to 100; they add up to 60.");
  EXPECT_EQ(GapText(90, "Name"), "Argon mix");

  // A pure gas switched to a mixture has no components yet: refused the same way.
  ShowCopy(view, 2, 91);
  static_cast<QCheckBox*>(C(view, 1151))->click();
  EXPECT_EQ(view.CurrentShape(), CGapEdit::kMixture);
  EXPECT_FALSE(C(view, 1153)->isEnabled());
  EXPECT_TRUE(C(view, 1152)->isEnabled());
  EXPECT_FALSE(view.SaveRecord());
  EXPECT_EQ(LastMessage(), "Gap mixture percentages must be greater than 0 and less than or equal to 100.");
  EXPECT_EQ(LibraryFixture::Count("SELECT [nGasses] FROM [gap] WHERE [ID]=91"), 0);
}

TEST_F(GapEditTest, GasCalculatorRecalculatesOnEveryKeystrokeFromTheLibraryValues) {
  CGapEdit view;
  ShowCopy(view, 2, 95);
  bool checked = false;
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CGasCalcDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    checked = true;
    ASSERT_EQ(dlg->m_count, 1);
    EXPECT_FLOAT_EQ(dlg->m_fraction[0], 1.0f);
    EXPECT_FLOAT_EQ(dlg->m_molWeight[0], 39.948f);
    // Argon at 0 C and 101 kPa: k = A + B T (T in K), rho = p M / (R T).
    EXPECT_NEAR(dlg->m_conductivity, 2.285e-3 + 5.149e-5 * 273.15, 2e-6);
    EXPECT_NEAR(dlg->m_density, 101000.0 * 0.039948 / (8.314462618 * 273.15), 2e-3);
    EXPECT_EQ(dlg->TemperatureEdit()->text(), "0.00000");
    EXPECT_EQ(dlg->PressureEdit()->text(), "101.00000");
    EXPECT_EQ(dlg->ResultText(1161).toStdString(), FormatValue(dlg->m_conductivity, 3, 12, 0));
    Screenshot(dlg, "gas-property-calculator");
    // Each keystroke recalculates: "2" gives 2 C, "20" gives 20 C.
    Type(dlg->TemperatureEdit(), "2");
    EXPECT_FLOAT_EQ(dlg->m_temperature, 2.0f);
    QTest::keyClicks(dlg->TemperatureEdit(), "0");
    EXPECT_FLOAT_EQ(dlg->m_temperature, 20.0f);
    EXPECT_NEAR(dlg->m_conductivity, 2.285e-3 + 5.149e-5 * 293.15, 2e-6);
    float k = 0, mu = 0, rho = 0, cp = 0, pr = 0;
    CalcGasProperties(20.0f, dlg->m_count, 101000.0f, dlg->m_fraction, dlg->m_conA, dlg->m_conB, dlg->m_conC, dlg->m_visA,
                      dlg->m_visB, dlg->m_visC, dlg->m_cpA, dlg->m_cpB, dlg->m_cpC, dlg->m_molWeight, k, mu, rho, cp, pr);
    EXPECT_FLOAT_EQ(dlg->m_viscosity, mu);
    EXPECT_FLOAT_EQ(dlg->m_prandtl, pr);
    // An empty text does not recalculate; a negative pressure is refused and keeps 101 kPa.
    Type(dlg->TemperatureEdit(), "");
    EXPECT_FLOAT_EQ(dlg->m_temperature, 20.0f);
    Type(dlg->PressureEdit(), "-5");
    EXPECT_FLOAT_EQ(dlg->m_pressure, 101.0f);
    EXPECT_EQ(LastMessage(), LoadResString(162));
    // A negative temperature can be typed: its lone "-" is the start of a number, not an error.
    const std::size_t shown = Messages().size();
    Type(dlg->TemperatureEdit(), "-18");
    EXPECT_FLOAT_EQ(dlg->m_temperature, -18.0f);
    EXPECT_EQ(Messages().size(), shown);
    Type(dlg->TemperatureEdit(), "x");
    EXPECT_EQ(LastMessage(), "Please enter a number.");
    EXPECT_FLOAT_EQ(dlg->m_temperature, -18.0f);
    dlg->reject();
  });
  view.OnPropertyCalculator();
  EXPECT_TRUE(checked);
}

TEST_F(GapEditTest, GasCalculatorInIPReadsFahrenheitAndPsi) {
  theUnitSystem = 0;
  CGasCalcDlg dlg;
  dlg.m_count = 1;
  dlg.m_fraction[0] = 1;
  dlg.m_conA[0] = 2.285e-3f;
  dlg.m_conB[0] = 5.149e-5f;
  dlg.m_molWeight[0] = 39.948f;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.TemperatureEdit()->text(), "32.00000");
  Type(dlg.TemperatureEdit(), "68");
  EXPECT_NEAR(dlg.m_temperature, 20.0f, 1e-4);
  Type(dlg.PressureEdit(), "14.7");
  EXPECT_NEAR(dlg.m_pressure, 14.7 * 6.894757, 1e-3);
}

TEST_F(GapEditTest, MixtureAddDialogWithoutNamesSelectsNothing) {
  CGasMixAddDlg dlg;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_selected, -1);
}

TEST_F(GapEditTest, PillarDialogChecksTheSpacingAndNumbersNewPillars) {
  GetMainDatabase().Execute("INSERT INTO [VacuumGapPillar] ([ID],[Name],[Type],[Radius],[Spacing],[Conductivity]) "
                            "VALUES (7,'Seven',0,0.3,20,50)", fenrik::dao::dbFailOnError);
  CGapPillarRS pillars;
  pillars.Open();
  pillars.FindID(7);
  CGapPillarEditDlg dlg(&pillars);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.Edit(1002)->text(), "7");
  Type(dlg.Edit(1425), "0.5");
  Type(dlg.Edit(1426), "1.9");
  EXPECT_FALSE(dlg.OnSave());
  EXPECT_EQ(LastMessage(), "Spacing must be greater than or equal to 4 times the pillar radius.");
  EXPECT_NEAR(Number("SELECT [Spacing] FROM [VacuumGapPillar] WHERE [ID]=7"), 20.0, 1e-6);
  Type(dlg.Edit(1426), "2");
  EXPECT_TRUE(dlg.OnSave());
  EXPECT_NEAR(Number("SELECT [Spacing] FROM [VacuumGapPillar] WHERE [ID]=7"), 2.0, 1e-6);
  EXPECT_NEAR(Number("SELECT [Radius] FROM [VacuumGapPillar] WHERE [ID]=7"), 0.5, 1e-6);
  Screenshot(&dlg, "gap-pillar-definition");

  EXPECT_TRUE(dlg.OnNew());
  EXPECT_EQ(dlg.Edit(1002)->text(), "8");
  Type(dlg.Edit(1428), "Eight");
  Type(dlg.Edit(1425), "0.25");
  Type(dlg.Edit(1426), "10");
  dlg.accept();
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [VacuumGapPillar] WHERE [ID]=8"), "Eight");
  EXPECT_NEAR(Number("SELECT [Conductivity] FROM [VacuumGapPillar] WHERE [ID]=8"), 999.0, 1e-6);
  EXPECT_EQ(pillars.m_ID, 8);
}

TEST_F(GapEditTest, PillarDialogCancelKeepsTheStoredName) {
  CGapPillarRS pillars;
  pillars.Open();
  pillars.FindID(1);
  CGapPillarEditDlg dlg(&pillars);
  dlg.OnInitDialog();
  Type(dlg.Edit(1428), "Renamed");
  dlg.reject();
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [VacuumGapPillar] WHERE [ID]=1"), "1.5 radius -- 30 spacing");
}

TEST_F(GapEditTest, PillarDialogStartsAnEmptyTableFromItsTemplateAndKeepsOnePillarOnTheForm) {
  GetMainDatabase().Execute("DELETE FROM [VacuumGapPillar] WHERE [ID] > 0", fenrik::dao::dbFailOnError);
  CGapPillarRS pillars;
  pillars.Open();
  CGapPillarEditDlg dlg(&pillars);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.Edit(1002)->text(), "1");
  EXPECT_EQ(dlg.Edit(1428)->text(), "Default");
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [VacuumGapPillar] WHERE [ID]=1"), "Default");
  EXPECT_NEAR(Number("SELECT [Conductivity] FROM [VacuumGapPillar] WHERE [ID]=1"), 999.0, 1e-6);
  // Deleting the only pillar leaves a new one, not yet stored, on the form.
  dlg.OnDelete();
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [VacuumGapPillar] WHERE [ID] > 0"), 0);
  EXPECT_TRUE(dlg.IsAdding());
  EXPECT_EQ(dlg.Edit(1002)->text(), "1");
  EXPECT_TRUE(dlg.Edit(1428)->text().isEmpty());
  dlg.reject();
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [VacuumGapPillar] WHERE [ID] > 0"), 0);
}

TEST_F(GapEditTest, APillarMadeInTheDialogBecomesTheVacuumGapsPillar) {
  CGapEdit view;
  ShowCopy(view, 300, 96);
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CGapPillarEditDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Edit(1002)->text(), "1");
    ASSERT_TRUE(dlg->OnNew());
    Type(dlg->Edit(1428), "Fine pillars");
    Type(dlg->Edit(1425), "0.25");
    Type(dlg->Edit(1426), "20");
    dlg->accept();
  });
  view.OnPillarDialog();
  EXPECT_EQ(view.Set()->m_PillarID, 2);
  const std::int32_t stamp = static_cast<std::int32_t>(LibraryFixture::Count("SELECT [Timestamp] FROM [VacuumGapPillar] WHERE [ID]=2"));
  EXPECT_GT(stamp, 0);
  EXPECT_EQ(view.Set()->GetPillarTimestamp(), stamp);
  EXPECT_EQ(static_cast<QComboBox*>(C(view, 1410))->currentText(), "2 Fine pillars");
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_EQ(LibraryFixture::Count("SELECT [PillarID] FROM [gap] WHERE [ID]=96"), 2);
  EXPECT_EQ(LibraryFixture::Count("SELECT [PillarTimestamp] FROM [gap] WHERE [ID]=96"), stamp);
}

TEST_F(GapEditTest, AProtectedGapCannotBeChanged) {
  CGapEdit view;
  view.OnInitialUpdate();
  view.GoToRecord(2);
  ASSERT_TRUE(view.Set()->m_Status & kStatusProtected);
  for (int id : {1001, 1013, 1031, 1159, 1027, 1409})
    EXPECT_TRUE(static_cast<QLineEdit*>(C(view, id))->isReadOnly()) << id;
  for (int id : {1484, 1151, 1236}) EXPECT_FALSE(C(view, id)->isEnabled()) << id;
  EXPECT_TRUE(static_cast<QCheckBox*>(C(view, 1236))->isChecked());
}

TEST_F(GapEditTest, TenComponentsAreTheMostAMixtureTakes) {
  GetMainDatabase().Execute("INSERT INTO [gap] ([ID],[Status],[Name],[nGasses],[MolecularWeight],[Pressure],[SpecificHeatRatio],"
                            "[Vacuum]) VALUES (97,0,'Ten parts',10,28.97,101325,1.4,False)", fenrik::dao::dbFailOnError);
  for (int i = 1; i <= 10; ++i)
    GetMainDatabase().Execute("INSERT INTO [GapMixtures] ([ParentID],[Index],[GapID],[Percentage]) VALUES (97," +
                              std::to_string(i) + ",1,0.1)", fenrik::dao::dbFailOnError);
  CGapEdit view;
  view.OnInitialUpdate();
  view.GoToRecord(97);
  EXPECT_EQ(view.MixGrid()->GetNumberRows(), 10);
  EXPECT_FALSE(view.FindControl(1152)->isEnabled());
  EXPECT_TRUE(view.FindControl(1153)->isEnabled());
  // Ten shares of 10 % add up to 100 %: the record saves.
  editors_test::Type(view.FindControl(1001), "Ten equal parts");
  EXPECT_TRUE(view.SaveRecord()) << LastMessage();
}

namespace {

// Every column of a gap row, Null marked, as one text.
std::string GapRow(std::int32_t id) {
  fenrik::dao::DaoRecordset rs(&GetMainDatabase());
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [gap] WHERE [ID]=" + std::to_string(id));
  if (rs.IsEOF()) return "<no row>";
  std::string row;
  for (short i = 0; i < rs.GetFieldCount(); ++i) {
    const auto v = rs.GetFieldValue(i);
    row += (v.IsNull() ? std::string("<null>") : v.AsString()) + "|";
  }
  return row;
}

}  // namespace

TEST_F(GapEditTest, OpeningAGapAndLeavingItChangesNothingOfItsStoredRow) {
  // The rows as the library, an import or an older editor may hold them: unprotected, each
  // shape, the pillar ID as 0, Null, a leftover number on a gas, and a vacuum gap's own pillar.
  struct Case {
    const char* what;
    std::int32_t source;
    std::int32_t id;
  };
  const Case cases[] = {
      {"pure gas, pillar 0", 1, 80},           {"pure gas, pillar Null", 2, 81},
      {"pure gas, leftover pillar 1", 3, 82},  {"mixture, pillar 0", 104, 83},
      {"vacuum gap with its pillar", 300, 84},
  };
  {
    CGapEdit maker;
    maker.OnInitialUpdate();
    for (const Case& c : cases) ASSERT_EQ(maker.CopyRecord(c.source, c.id, false), c.id) << c.what;
  }
  GetMainDatabase().Execute("UPDATE [gap] SET [PillarID]=NULL WHERE [ID]=81", fenrik::dao::dbFailOnError);
  GetMainDatabase().Execute("UPDATE [gap] SET [PillarID]=1 WHERE [ID]=82", fenrik::dao::dbFailOnError);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = GapRow(c.id);
    ASSERT_NE(before, "<no row>");
    CGapEdit view;
    view.OnInitialUpdate();
    view.resize(980, 520);
    view.show();
    view.GoToRecord(c.id);
    ASSERT_EQ(view.Set()->m_ID, c.id);
    EXPECT_FALSE(view.Set()->IsFieldDirty(nullptr));
    // Leaving through List asks nothing and writes nothing.
    const std::size_t asked = ui.CallsOf("AskYesNo").size();
    view.OnList();
    EXPECT_EQ(ui.CallsOf("AskYesNo").size(), asked);
    EXPECT_EQ(GapRow(c.id), before);
  }
}

TEST_F(GapEditTest, SwitchingAVacuumGapToAGasDropsItsPillar) {
  CGapEdit view;
  ShowCopy(view, 300, 85);
  ASSERT_EQ(view.CurrentShape(), CGapEdit::kVacuum);
  ASSERT_EQ(view.Set()->m_PillarID, 1);
  static_cast<QCheckBox*>(C(view, 1484))->click();
  EXPECT_EQ(view.CurrentShape(), CGapEdit::kPureGas);
  EXPECT_TRUE(view.Set()->IsFieldNull(&view.Set()->m_PillarID));
  EXPECT_TRUE(C(view, 1410)->isHidden());
  // The gas shows its conductivity at standard conditions, not the conductance at vacuum.
  EXPECT_FALSE(C(view, 1161)->isHidden());
  EXPECT_TRUE(C(view, 1166)->isHidden());
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_EQ(GapText(85, "PillarID"), "<null>");
  EXPECT_EQ(GapText(85, "Vacuum"), GapText(1, "Vacuum"));
  EXPECT_NEAR(Number("SELECT [Pressure] FROM [gap] WHERE [ID]=85"), 101325.0, 1e-3);

  // Back to vacuum: the pillar comes back as pillar 1, and the gap saves as a vacuum gap.
  static_cast<QCheckBox*>(C(view, 1484))->click();
  EXPECT_EQ(view.Set()->m_PillarID, 1);
  EXPECT_FALSE(C(view, 1166)->isHidden());
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_EQ(LibraryFixture::Count("SELECT [PillarID] FROM [gap] WHERE [ID]=85"), 1);
}
