// The environmental-conditions editor: its four tabs, the layout that follows the convection
// and radiation models, the wind-driven film coefficient, protection, copies, refused values,
// and records that survive closing and reopening the database.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "EditorTestSupport.h"
#include "base/Units.h"
#include "libraries/EnvCondRS.h"
#include "libraries/ui/EnvCondEdit.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/LibraryEditors.h"
#include "base/ui/SharedControls.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/LibraryGrid.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/MainFrame.h"

using editors_test::EditorTest;
using editors_test::Screenshot;
using editors_test::TextOf;
using editors_test::Type;
using mainframe_test::LibraryFixture;

namespace {

// Fixture for the editor tests. Each test works on its own record ID, usually copied from record
// 1, and reads results back through the controls, the row held by the view, or SQL on the
// Conditions table. Every record has four condition rows, one per tab.
class EnvCondEditTest : public EditorTest {
 protected:
  // Brings the view up on a private copy of record 1, so edits leave the template record alone.
  // Record 1 itself is shown without a copy. The view's set must be requeried after the copy, or
  // GoToRecord would look for the new ID in rows read earlier. A failed ASSERT here leaves only
  // this helper, not the calling test.
  void Open(CEnvCondEdit& view, std::int32_t id) {
    view.OnInitialUpdate();
    view.resize(720, 640);
    view.show();
    if (id != 1) {
      view.CopyRecord(1, id, false);
      view.Set()->Requery();
    }
    view.GoToRecord(id);
    ASSERT_EQ(view.Set()->m_ID, id);
  }
  // Uses isHidden and not isVisible: it reports whether the control itself was hidden, even if a
  // parent is not on screen.
  static bool Shown(CEnvCondEdit& view, int id) { return !view.Control(id)->isHidden(); }
  // Chooses a list entry as the user does.
  static void Choose(CEnvCondEdit& view, int id, int index) {
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // signal is emitted by hand. The callers pass the model constant as the index, which relies on
    // list positions matching the stored model numbers.
    auto* list = qobject_cast<QComboBox*>(view.Control(id));
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  // Reads the saved value from the database, not the view's row, so unsaved edits do not show. The
  // index is the zero-based tab, while [Index] starts at 1: tab 1 reads the row with [Index]=2.
  static double Stored(std::int32_t id, int index, const char* column) {
    return Number("SELECT [" + std::string(column) + "] FROM [Conditions] WHERE [ParentID]=" + std::to_string(id) +
                  " AND [Index]=" + std::to_string(index + 1));
  }
};

}  // namespace

TEST_F(EnvCondEditTest, TabsShowTheRowsOfTheirSideAndModel) {
  CEnvCondEdit view;
  Open(view, 1);
  ASSERT_EQ(view.Tabs()->count(), 4);
  EXPECT_EQ(view.Tabs()->tabText(0), "U-factor: Inside");
  EXPECT_EQ(view.Tabs()->tabText(3), "SHGC: Outside");
  struct Case {
    int tab;
    const char* temperatureLabel;
    bool solar;
    bool wind;
    bool hc;
  };
  // The template rows: inside rows "ASHRAE/NFRC Inside", outside rows "ASHRAE/NFRC Outside".
  const Case cases[] = {{0, "Inside Air Temperature", false, false, false},
                        {1, "Outside Air Temperature", false, true, true},
                        {2, "Inside Air Temperature", false, false, false},
                        {3, "Outside Air Temperature", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    ASSERT_TRUE(view.SelectTab(c.tab));
    EXPECT_EQ(TextOf(view.Control(1202)).toStdString(), c.temperatureLabel);
    EXPECT_EQ(Shown(view, 1036), c.solar);
    EXPECT_EQ(Shown(view, 1034), c.wind);
    EXPECT_EQ(Shown(view, 1035), c.wind);
    EXPECT_EQ(Shown(view, 1039), c.hc);
    EXPECT_TRUE(Shown(view, 1037));  // effective temperature under the ASHRAE/NFRC radiation model
    EXPECT_FALSE(Shown(view, 1040));
    EXPECT_FALSE(Shown(view, 1041));
    Screenshot(&view, "environmental-conditions-tab-" + std::to_string(c.tab));
  }
  // Wind-driven hc is computed from the wind and read-only.
  CConditionsRS* row = view.CurrentRow();
  // The loop ended on tab 3, so the current row is the SHGC outside one.
  EXPECT_TRUE(static_cast<QLineEdit*>(view.Control(1039))->isReadOnly());
  // This only shows that the row agrees with the function. The next check, 4 + 4 * 2.75 = 15, ties
  // the function to a figure worked out independently.
  EXPECT_NEAR(row->m_hc, CalcFilmCoefficient(row->m_AirSpeed, row->m_AirDirection, 0), 1e-5);
  // The template's SHGC outside row: 2.75 m/s windward, hc = 4 + 4 v.
  EXPECT_NEAR(row->m_hc, 4.0 + 4.0 * 2.75, 1e-3);
}

TEST_F(EnvCondEditTest, ConvectionAndRadiationModelsChangeTheLayout) {
  CEnvCondEdit view;
  Open(view, 7);
  ASSERT_TRUE(view.SelectTab(1));
  // A combined coefficient already includes radiation, so the radiation list and its inputs go
  // away together with the wind, and the coefficient becomes an input.
  Choose(view, 1172, kConvectionFixedCombined);
  EXPECT_FALSE(Shown(view, 1173));
  EXPECT_FALSE(Shown(view, 1037));
  EXPECT_FALSE(Shown(view, 1038));
  EXPECT_FALSE(Shown(view, 1034));
  EXPECT_TRUE(Shown(view, 1039));
  EXPECT_FALSE(static_cast<QLineEdit*>(view.Control(1039))->isReadOnly());
  EXPECT_EQ(TextOf(view.Control(1175)), "Combined coef.");
  EXPECT_EQ(TextOf(view.Control(1238)), "");
  Screenshot(&view, "environmental-conditions-combined");

  Choose(view, 1172, kConvectionKimura);
  EXPECT_TRUE(Shown(view, 1173));
  EXPECT_EQ(TextOf(view.Control(1238)), "Model");
  EXPECT_TRUE(Shown(view, 1034));
  EXPECT_TRUE(static_cast<QLineEdit*>(view.Control(1039))->isReadOnly());
  EXPECT_EQ(TextOf(view.Control(1175)), "Convection Coef.");
  CConditionsRS* row = view.CurrentRow();
  // The row must be recalculated as soon as the model is chosen, before any save. The third
  // argument selects the correlation: -3 here, 0 for the template's outside rows.
  EXPECT_NEAR(row->m_hc, CalcFilmCoefficient(row->m_AirSpeed, row->m_AirDirection, -3), 1e-5);

  Choose(view, 1173, 1);
  EXPECT_TRUE(Shown(view, 1040));
  EXPECT_FALSE(Shown(view, 1037));
  // This model shows neither wind nor a coefficient. The radiation choice made just before must
  // outlive the switch, as the stored value 1 confirms below.
  Choose(view, 1172, kConvectionAshraeInside);
  EXPECT_FALSE(Shown(view, 1039));
  EXPECT_FALSE(Shown(view, 1034));
  ASSERT_TRUE(view.SaveRecord());
  EXPECT_EQ(Stored(7, 1, "ConvectionModel"), kConvectionAshraeInside);
  EXPECT_EQ(Stored(7, 1, "RadiationModel"), 1);

  // A row of the custom model shows the coefficients a to g.
  GetMainDatabase().Execute("UPDATE [Conditions] SET [ConvectionModel]=6 WHERE [ParentID]=7 AND [Index]=1",
                            fenrik::dao::dbFailOnError);
  // The row was changed behind the view by SQL, because the list does not offer model 6. Requery
  // reads it again, and UpdateData(false) then carries it to the controls. Row(0) is the one with
  // [Index]=1.
  view.Row(0)->Requery();
  view.UpdateData(false);
  ASSERT_TRUE(view.SelectTab(0));
  // 1041 to 1047 are the seven coefficient edits, a to g; 1048 must stay hidden.
  EXPECT_TRUE(Shown(view, 1041));
  EXPECT_TRUE(Shown(view, 1047));
  EXPECT_FALSE(Shown(view, 1048));
  EXPECT_TRUE(Shown(view, 1190));
}

TEST_F(EnvCondEditTest, WindSpeedTypedInIPIsStoredInMetresPerSecondAndUpdatesHc) {
  // The unit system is global and is set before the view is created, so its labels and values come
  // up in IP units.
  theUnitSystem = 0;
  CEnvCondEdit view;
  Open(view, 8);
  ASSERT_TRUE(view.SelectTab(1));
  EXPECT_EQ(TextOf(view.Control(1104)), "mph");
  Type(view.Control(1034), "5");
  CConditionsRS* row = view.CurrentRow();
  // 5 mph is about 2.235 m/s. The row holds SI values whatever the display shows, and it takes the
  // typed value before any save.
  EXPECT_NEAR(row->m_AirSpeed, 5 / 2.2369362921, 1e-5);
  const double hc = CalcFilmCoefficient(5 / 2.2369362921, 0, 0);
  EXPECT_EQ(TextOf(view.Control(1039)).toStdString(), FormatValue(hc, 3, 3, 0));
  // 2000 F (above 800 C) fails the temperature range check.
  const float t = row->m_T;
  // 2000 F is about 1093 C. The refusal must leave both the row in memory and the stored record at
  // the old temperature.
  Type(view.Control(1033), "2000");
  EXPECT_FALSE(view.SaveRecord());
  EXPECT_EQ(LastMessage(), "Outside Air Temperature: " + LoadResString(166));
  EXPECT_EQ(row->m_T, t);
  EXPECT_NEAR(Stored(8, 1, "T"), t, 1e-5);
  // 0 F is (0 - 32) / 1.8 = -17.7778 C. The wind speed typed before the refused save is still
  // pending and goes in with this one.
  Type(view.Control(1033), "0");
  ASSERT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_NEAR(Stored(8, 1, "T"), -17.7778, 1e-3);
  EXPECT_NEAR(Stored(8, 1, "AirSpeed"), 5 / 2.2369362921, 1e-5);
  EXPECT_NEAR(Stored(8, 1, "hc"), hc, 1e-4);
}

TEST_F(EnvCondEditTest, ProtectedRecordIsReadOnlyButItsTabsStillSwitch) {
  CEnvCondEdit view;
  Open(view, 11);
  // The status is set after the copy, since a copy starts with status 0. The view then has to
  // requery and return to the record to take up the protection.
  GetMainDatabase().Execute("UPDATE [EnvCond] SET [Status]=256 WHERE [ID]=11", fenrik::dao::dbFailOnError);
  view.Set()->Requery();
  view.GoToRecord(11);
  for (int tab : {0, 1, 2, 3}) {
    ASSERT_TRUE(view.SelectTab(tab));
    // Lists are disabled, whereas edits are only made read-only.
    for (int list : {1172, 1173, 1035}) EXPECT_FALSE(view.Control(list)->isEnabled()) << list;
    for (int edit : {1001, 1033, 1037, 1038}) EXPECT_TRUE(static_cast<QLineEdit*>(view.Control(edit))->isReadOnly()) << edit;
  }
  EXPECT_TRUE(qobject_cast<QCheckBox*>(view.Control(1236))->isChecked());
  EXPECT_FALSE(view.Control(1236)->isEnabled());
}

TEST_F(EnvCondEditTest, CopyGivesTheNewRecordFreshRowsOverStaleOnes) {
  // Rows left under parent 9 with no such record. If the copy kept them, the count below would be
  // 6 instead of 4, or a temperature of 99 would turn up.
  GetMainDatabase().Execute("INSERT INTO [Conditions] ([ParentID],[Index],[T]) VALUES (9,1,99)", fenrik::dao::dbFailOnError);
  GetMainDatabase().Execute("INSERT INTO [Conditions] ([ParentID],[Index],[T]) VALUES (9,3,99)", fenrik::dao::dbFailOnError);
  CEnvCondEdit view;
  view.OnInitialUpdate();
  // The first record is made from the template when the view opens an empty library.
  GetMainDatabase().Execute("UPDATE [EnvCond] SET [Status]=256 WHERE [ID]=1", fenrik::dao::dbFailOnError);
  // An UPDATE that matches no row raises no error, so this proves that record 1 exists and really
  // is protected before it is copied.
  ASSERT_EQ(LibraryFixture::Count("SELECT [Status] FROM [EnvCond] WHERE [ID]=1"), 256);
  view.CopyRecord(1, 9, false);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [Conditions] WHERE [ParentID]=9"), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Stored(9, i, "T"), Stored(1, i, "T")) << i;
  // Protection does not pass to the copy, which must be open to editing.
  EXPECT_EQ(LibraryFixture::Count("SELECT [Status] FROM [EnvCond] WHERE [ID]=9"), 0);
}

TEST_F(EnvCondEditTest, RefusedValueKeepsTheTabAndStoresNothing) {
  CEnvCondEdit view;
  Open(view, 10);
  ASSERT_TRUE(view.SelectTab(1));
  const double erad = Stored(10, 1, "Erad");
  const double t = Stored(10, 1, "T");
  // -25 is a valid temperature, typed along with an emissivity that is out of range. One bad value
  // must hold back the whole save, so neither may reach the database.
  Type(view.Control(1033), "-25");
  Type(view.Control(1038), "2");
  // Switching tabs checks the current tab first, so a refused value keeps the user on the page
  // where it can be corrected.
  EXPECT_FALSE(view.SelectTab(2));
  EXPECT_EQ(view.CurrentTab(), 1);
  EXPECT_EQ(LastMessage(), "Effective Sky Emissivity: " + LoadResString(164));
  EXPECT_FALSE(view.SaveRecord());
  EXPECT_EQ(Stored(10, 1, "Erad"), erad);
  EXPECT_EQ(Stored(10, 1, "T"), t);
  // Corrected, both values go in.
  Type(view.Control(1038), "0.9");
  EXPECT_TRUE(view.SaveRecord()) << LastMessage();
  EXPECT_NEAR(Stored(10, 1, "Erad"), 0.9, 1e-6);
  EXPECT_NEAR(Stored(10, 1, "T"), -25, 1e-6);
  // Null asks about all fields at once, so the save has left no change pending in the row.
  EXPECT_FALSE(view.Row(1)->IsFieldDirty(nullptr));
}

TEST_F(EnvCondEditTest, LeavingForTheListAsksAndSavesTheConditionRows) {
  CEnvCondEdit view;
  Open(view, 13);
  ASSERT_TRUE(view.SelectTab(2));
  Type(view.Control(1033), "23.5");
  // The answer is queued before the click because the question is asked while the click is being
  // handled. Only a condition row was edited, so the prompt must take those rows into account and
  // not just the main record.
  ui.yesNoAnswers = {YesNoAnswer::Yes};
  static_cast<QPushButton*>(view.Control(5))->click();
  ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  EXPECT_NEAR(Stored(13, 2, "T"), 23.5, 1e-6);
}

TEST_F(EnvCondEditTest, NewArgonGapAndConditionsSurviveClosingAndReopeningTheDatabase) {
  {
    // The inner scope destroys both editors, and the record sets they hold, before the database is
    // closed.
    CGapEdit gaps;
    gaps.OnInitialUpdate();
    gaps.CopyRecord(2, 40, false);
    gaps.Set()->Requery();
    gaps.GoToRecord(40);
    Type(gaps.FindControl(1001), "Argon 90%");
    Type(gaps.FindControl(1013), "site fill");
    ASSERT_TRUE(gaps.SaveRecord()) << LastMessage();

    CEnvCondEdit conditions;
    Open(conditions, 12);
    Type(conditions.Control(1001), "Winter site");
    ASSERT_TRUE(conditions.SelectTab(1));
    Type(conditions.Control(1033), "-20");
    Type(conditions.Control(1034), "6.5");
    ASSERT_TRUE(conditions.SaveRecord()) << LastMessage();
  }
  CF5Database& db = GetMainDatabase();
  db.Close();
  db.Open(1, fixture.file.string(), false, false, "");

  CGapEdit gaps;
  gaps.OnInitialUpdate();
  // No copy or requery this time: the record must be found in what the new view reads from the
  // reopened file.
  gaps.GoToRecord(40);
  EXPECT_EQ(TextOf(gaps.FindControl(1001)), "Argon 90%");
  EXPECT_EQ(TextOf(gaps.FindControl(1013)), "site fill");
  // Neither this value nor the one in 1409 was typed, so they check that the values that came with
  // the copied gap were stored too.
  EXPECT_EQ(TextOf(gaps.FindControl(1031)), "39.948");
  EXPECT_EQ(TextOf(gaps.FindControl(1409)), "101325.00");
  EXPECT_EQ(gaps.Set()->m_Status & kStatusProtected, 0);

  CEnvCondEdit conditions;
  // The Open helper is not used here, as it would copy record 1 to ID 12 again and spoil the
  // check.
  conditions.OnInitialUpdate();
  conditions.GoToRecord(12);
  EXPECT_EQ(TextOf(conditions.Control(1001)), "Winter site");
  ASSERT_TRUE(conditions.SelectTab(1));
  EXPECT_EQ(TextOf(conditions.Control(1033)), "-20.0");
  EXPECT_EQ(TextOf(conditions.Control(1034)), "6.50");
  EXPECT_NEAR(conditions.CurrentRow()->m_hc, CalcFilmCoefficient(6.5, 0, 0), 1e-5);
}

TEST_F(EnvCondEditTest, TheMainWindowOpensBothEditorsAsDetailedViews) {
  // Registration is global. The frame finds the editors through it, so it comes first, and it is
  // undone at the end only after the inner scope has destroyed the frame and its views.
  RegisterLibraryEditors();
  {
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(1100, 760);
    frame.SwitchLibraryView(kLibGap, -1, false);
    // The detailed view opens on the record selected in the grid.
    frame.ActiveListView()->Grid()->SelectRecord(2);
    frame.OnDetailedView();
    auto* gaps = dynamic_cast<CGapEdit*>(frame.ActiveView());
    ASSERT_NE(gaps, nullptr);
    EXPECT_EQ(gaps->Set()->m_ID, 2);
    EXPECT_EQ(TextOf(gaps->FindControl(1001)), "Argon");
    Screenshot(&frame, "main-window-gap-editor");
    // Back from another library, the editor shows its record from a fresh record set.
    frame.SwitchLibraryView(kLibGlass, -1, false);
    // Leaving the library only marks the record set for renewal. The return must show the same
    // view object, clear the mark and keep record 2.
    EXPECT_TRUE(gaps->m_bRecreateRecordset);
    frame.SwitchLibraryView(kLibGap, -1, false);
    ASSERT_EQ(frame.ActiveView(), gaps);
    EXPECT_FALSE(gaps->m_bRecreateRecordset);
    EXPECT_EQ(gaps->Set()->m_ID, 2);
    EXPECT_EQ(TextOf(gaps->FindControl(1001)), "Argon");

    frame.SwitchLibraryView(kLibEnvCond, -1, false);
    frame.OnDetailedView();
    auto* conditions = dynamic_cast<CEnvCondEdit*>(frame.ActiveView());
    ASSERT_NE(conditions, nullptr);
    EXPECT_EQ(conditions->Set()->m_ID, 1);
  }
  UnregisterDetailedView(kLibGap);
  UnregisterDetailedView(kLibEnvCond);
}

namespace {

// The custom coefficients stand in two rows, "a" to "d" and "e" to "g", each label 2 pixels
// before its edit and the pairs 10 pixels apart; before a record is shown the hc label reads
// "hc:".
TEST_F(EnvCondEditTest, CustomCoefficientsAreLaidOutInTwoRowsOfPairs) {
  CEnvCondEdit view;
  EXPECT_EQ(TextOf(view.Control(1175)), "hc:");
  Open(view, 11);
  GetMainDatabase().Execute("UPDATE [Conditions] SET [ConvectionModel]=6 WHERE [ParentID]=11 AND [Index]=1",
                            fenrik::dao::dbFailOnError);
  view.Row(0)->Requery();
  view.UpdateData(false);
  ASSERT_TRUE(view.SelectTab(0));
  // Lets the pending layout run, so that the geometry read below is final.
  QApplication::processEvents();
  auto rect = [&](int id) { return view.Control(id)->geometry(); };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(std::string(1, static_cast<char>('a' + i)));
    const QRect label = rect(1181 + i), edit = rect(1041 + i);
    // QRect::right() is left + width - 1, hence the + 1: a label at 0 and 20 wide has right() 19,
    // and its edit must start at 22.
    EXPECT_EQ(edit.left() - (label.right() + 1), 2);
    // Half a label's height is the threshold, so small differences in vertical alignment within a
    // row do not count as a new row.
    EXPECT_EQ(label.top() > rect(1181).top() + label.height() / 2, i >= 4);  // e to g on the second row
    // a and e (i = 0 and 4) start a row and have no left neighbour to measure from.
    if (i % 4 != 0) { EXPECT_EQ(label.left() - (rect(1041 + i - 1).right() + 1), 10); }
  }
  // The model list is not empty: it names the custom coefficients, which it does not offer.
  auto* models = qobject_cast<QComboBox*>(view.Control(1172));
  ASSERT_NE(models, nullptr);
  // With no current entry the combo box shows its placeholder text. The six entries take positions
  // 0 to 5, so model 6 has none.
  EXPECT_EQ(models->currentIndex(), -1);
  EXPECT_EQ(models->count(), 6);
  EXPECT_EQ(models->placeholderText().toStdString(), "Custom convection coefficients");
  Screenshot(&view, "environmental-conditions-custom");
}

}  // namespace

// A temperature below absolute zero is refused at the field, naming it and the range, in either
// unit system, and nothing is stored.
TEST_F(EnvCondEditTest, ATemperatureBelowAbsoluteZeroIsRefused) {
  CEnvCondEdit view;
  Open(view, 10);
  ASSERT_TRUE(view.SelectTab(1));
  for (int system : {1, 0}) {
    // Read anew on each pass, because the first pass ends by saving -30.
    const double t = Stored(10, 1, "T");
    theUnitSystem = system;
    // Shows the row again in the new unit system before anything is typed.
    view.UpdateData(false);
    // -500 lies below absolute zero in both scales; as Fahrenheit it is about -295.6 C.
    Type(view.Control(1033), "-500");
    EXPECT_FALSE(view.SaveRecord());
    EXPECT_NE(LastMessage().find(system == 1 ? "-273.15" : "-459.67"), std::string::npos) << LastMessage();
    EXPECT_EQ(Stored(10, 1, "T"), t);
    Type(view.Control(1033), system == 1 ? "-30" : "-40");  // -40 F is -40 C
    EXPECT_TRUE(view.SaveRecord()) << LastMessage();
    EXPECT_NEAR(Stored(10, 1, "T"), system == 1 ? -30 : -40, 1e-4);
  }
  // Puts the global unit system back to metric for whatever runs next.
  theUnitSystem = 1;
}
