// The glass editor on a small library database: what it shows in SI and IP units, the copy
// rules, the states grid of a chromogenic layer and navigation over its state layers, values
// refused by their checks, and a new glass that survives closing the database.
#include "../../support/NextModal.h"
#include "libraries/ui/GlassEdit.h"
#include "libraries/ui/ShadingMaterialEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "base/Preferences.h"
#include "base/ui/QtUserInterface.h"
#include "base/RunningProgram.h"
#include "database/ui/GetNewRecordID.h"
#include "libraries/GlassRS.h"
#include "libraries/ui/GlassEditorRegistration.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/LibraryGrid.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/MainFrame.h"
#include "mainframe/GuiTestSupport.h"
#include "mainframe/ui/MyCug.h"

namespace {

using mainframe_test::GuiTest;
using mainframe_test::LibraryFixture;

// Command numbers for OnMove, in the order first, last, next, previous. The navigation and
// save-question tests pass them straight to the view, so no toolbar or menu is involved.
constexpr unsigned kFirst = 59648, kLast = 59649, kNext = 59650, kPrev = 59651;

// Reads a control through whichever of three widget types it is. A missing id or another widget
// type yields "<no control N>", so a failed comparison names the id instead of following a null
// pointer.
QString TextOf(CGlassEdit& view, int id) {
  QWidget* w = view.FindControl(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return QString("<no control %1>").arg(id);
}

// Gives null when the id is missing or belongs to another kind of widget, and callers use the
// result unchecked. Pass only ids of line edits: the comment field 1013 is a QPlainTextEdit and
// has to be cast on its own.
QLineEdit* Edit(CGlassEdit& view, int id) { return qobject_cast<QLineEdit*>(view.FindControl(id)); }

// Types into an edit as the user would (marking its field), replacing its text.
void Type(CGlassEdit& view, int id, const QString& text) {
  // Real key events are sent because setText would not emit textEdited, the signal for a change
  // made by the user. No Tab or Return follows, so typing alone does not finish the edit. A test
  // that needs the field left must send that key itself.
  QLineEdit* e = Edit(view, id);
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Delete);
  QTest::keyClicks(e, text);
}

// The folder is made first because saving a pixmap does not create it, and events are processed so
// that the layout is done before the grab. expandedTo takes the larger of each dimension: a hint
// of 900 x 500 gives 900 x 600. The widget stays shown afterwards.
void Screenshot(QWidget& w, const char* name) {
  std::filesystem::create_directories(SCREENSHOT_DIR);
  w.resize(w.sizeHint().expandedTo(QSize(860, 600)));
  w.show();
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QString(SCREENSHOT_DIR) + "/" + name)) << name;
}

// For set-up and for changes made behind an open view. dbFailOnError is passed so that a statement
// that fails does not go by unnoticed and leave a test running on half its data.
void Sql(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }

// Fixture for the glass editor tests. They open a view on the library, drive it by control ids,
// and then compare both the form and the rows read back with SQL, since a value may be right in
// one and not in the other.
class GlassEditTest : public GuiTest {
 protected:
  // Copied when the fixture is built, before the test body runs, and put back by the destructor. A
  // test may therefore change the global preferences, or stop at a failed ASSERT, without
  // affecting the next one.
  CPreferences saved = thePreferences;
  ~GlassEditTest() override { thePreferences = saved; }

  // A view on the library, showing glass id.
  std::unique_ptr<CGlassEdit> Open(std::int32_t id, bool shadeMaterial = false) {
    // The view has no parent, so the returned pointer is its sole owner. OnInitialUpdate has to
    // come before GoToRecord, and an id of 0 or less leaves the view on the record it chose
    // itself. The view is not shown: a test that asks isVisible must call show() first.
    auto view = std::make_unique<CGlassEdit>(nullptr, shadeMaterial);
    view->OnInitialUpdate();
    if (id > 0) view->GoToRecord(id);
    return view;
  }

  // A chromogenic parent layer 20 (optical key 200) with four states: itself as the light
  // state, two intermediate layers and the dark one (21..23, keys 201..203), and an ordinary
  // layer 30 after them.
  static void AddChromogenicSet(const char* propertyType) {
    // A state is found through three tables: Chromogenics lists optical keys under parent key 200,
    // GlazingProperties turns a key into a layer ID, and Glass holds the values. Key 202, for
    // instance, leads to layer 22. The IDs are fixed and nothing is removed here, so a second call
    // in one test needs the earlier rows deleted first.
    for (const char* sql : {
             "INSERT INTO Glass (ID,Name,Status,Thickness,Tsol,Tsol2,Rsol1,Rsol2,Tvis,Tvis2,Rvis1,Rvis2,Tir,emis1,emis2,"
             "Conductivity,Color,SpectralData) VALUES (20,'EC light',0,6,0.61,0.61,0.12,0.13,0.72,0.72,0.10,0.11,0,"
             "0.84,0.15,1,16777215,1)",
             "INSERT INTO Glass (ID,Name,Status,Thickness,Tsol,Tsol2,Rsol1,Rsol2,Tvis,Tvis2,Rvis1,Rvis2,Tir,emis1,emis2,"
             "Conductivity,Color,SpectralData) VALUES (21,'EC state 1',0,6,0.41,0.41,0.11,0.12,0.52,0.52,0.09,0.10,0,"
             "0.84,0.15,1,12632256,1)",
             "INSERT INTO Glass (ID,Name,Status,Thickness,Tsol,Tsol2,Rsol1,Rsol2,Tvis,Tvis2,Rvis1,Rvis2,Tir,emis1,emis2,"
             "Conductivity,Color,SpectralData) VALUES (22,'EC state 2',0,6,0.21,0.21,0.10,0.11,0.32,0.32,0.08,0.09,0,"
             "0.84,0.15,1,8421504,1)",
             "INSERT INTO Glass (ID,Name,Status,Thickness,Tsol,Tsol2,Rsol1,Rsol2,Tvis,Tvis2,Rvis1,Rvis2,Tir,emis1,emis2,"
             "Conductivity,Color,SpectralData) VALUES (23,'EC dark',0,6,0.02,0.02,0.09,0.10,0.01,0.01,0.07,0.08,0,"
             "0.84,0.15,1,4210752,1)",
             "INSERT INTO Glass (ID,Name,Status,Thickness,Tsol,Conductivity) VALUES (30,'After the set',0,4,0.8,1)",
             "INSERT INTO GlazingProperties (GlazingID,NFRC_ID,GlazingTypeID) VALUES (200,20,9)",
             "INSERT INTO GlazingProperties (GlazingID,NFRC_ID,GlazingTypeID) VALUES (201,21,9)",
             "INSERT INTO GlazingProperties (GlazingID,NFRC_ID,GlazingTypeID) VALUES (202,22,9)",
             "INSERT INTO GlazingProperties (GlazingID,NFRC_ID,GlazingTypeID) VALUES (203,23,9)",
         })
      Sql(sql);
    // State i gets key 200 + i and property value 25 * i, so the second state is key 201 at 25.
    // That 25 is the number the grid test follows through its unit conversion.
    const float values[] = {0.0f, 25.0f, 50.0f, 75.0f};
    for (int i = 0; i < 4; ++i)
      Sql("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) VALUES (200," +
          std::to_string(i) + "," + std::to_string(200 + i) + "," + std::to_string(values[i]) + ",'" + propertyType + "')");
  }
};

// The unit system is set before each view is opened, so the first display is already converted.
// Fractions such as Tsol must read the same in both systems; only thickness and conductivity
// change.
TEST_F(GlassEditTest, ShowsTheRecordInTheUnitsInUse) {
  struct Case {
    int system;
    const char* thickness;  // 6 mm
    const char* thicknessUnit;
    const char* conductivityUnit;
    const char* conductivity;  // 1 W/m-K
  };
  // In IP, 6 mm / 25.4 = 0.236220 inches with six decimals, against three decimals in SI. A
  // conductivity of 1 W/m-K is 0.578 Btu/h-ft-F and keeps three decimals in both.
  for (const Case& c : {Case{1, "6.000", "mm", "W/m-K", "1.000"}, Case{0, "0.236220", "inches", "Btu/h-ft-F", "0.578"}}) {
    theUnitSystem = c.system;
    auto view = Open(2);
    SCOPED_TRACE(c.system);
    EXPECT_EQ(TextOf(*view, 1002), "2");
    EXPECT_EQ(TextOf(*view, 1001), "Low-e 6mm");
    EXPECT_EQ(TextOf(*view, 1003), c.thickness);
    EXPECT_EQ(TextOf(*view, 1093), c.thicknessUnit);
    EXPECT_EQ(TextOf(*view, 1092), c.conductivityUnit);
    EXPECT_EQ(TextOf(*view, 1019), c.conductivity);
    EXPECT_EQ(TextOf(*view, 1004), "0.450");
    EXPECT_EQ(TextOf(*view, 1012), "0.040");
    EXPECT_EQ(TextOf(*view, 1243), "Glass Library");
    EXPECT_EQ(TextOf(*view, 1508), "Unknown");
    if (c.system == 0) Screenshot(*view, "glass-editor-ip.png");
  }
  // Switching units at the next refresh changes the thickness decimals.
  theUnitSystem = 1;
  // Glass 1 is 3 mm thick, and 3 / 25.4 = 0.118110. The view stays open across the switch, so the
  // refresh must redo both the conversion and the number of decimals.
  auto view = Open(1);
  EXPECT_EQ(TextOf(*view, 1003), "3.000");
  theUnitSystem = 0;
  view->UpdateData(false);
  EXPECT_EQ(TextOf(*view, 1003), "0.118110");
}

TEST_F(GlassEditTest, RegisteredAsTheDetailedViewsOfGlassAndShadeMaterial) {
  RegisterGlassEditorViews();
  for (const auto& [type, shade] : {std::pair{kLibGlass, false}, std::pair{kLibShadeMaterial, true}}) {
    std::unique_ptr<CF5DaoRecordView> view(CreateDetailedView(type, nullptr));
    auto* glass = qobject_cast<CGlassEdit*>(view.get());
    ASSERT_NE(glass, nullptr) << type;
    EXPECT_EQ(glass->m_bShadeMaterial, shade);
  }
  // Views are registered through free functions, outside the fixture, so the registration would
  // outlast this test. Every test that registers the two types takes both back at its end.
  UnregisterDetailedView(kLibGlass);
  UnregisterDetailedView(kLibShadeMaterial);
}

// The Shade Material library's view is its own class, the glass view in shade-material mode.
TEST_F(GlassEditTest, TheShadeMaterialViewIsTheGlassViewInShadeMaterialMode) {
  RegisterGlassEditorViews();
  std::unique_ptr<CF5DaoRecordView> shade(CreateDetailedView(kLibShadeMaterial, nullptr));
  std::unique_ptr<CF5DaoRecordView> glass(CreateDetailedView(kLibGlass, nullptr));
  auto* material = qobject_cast<CShadingMaterialEdit*>(shade.get());
  ASSERT_NE(material, nullptr);
  EXPECT_TRUE(material->m_bShadeMaterial);
  // The null cast is the point of the test: the glass view must not be a CShadingMaterialEdit, so
  // the two libraries differ by class and not just by the m_bShadeMaterial flag.
  EXPECT_EQ(qobject_cast<CShadingMaterialEdit*>(glass.get()), nullptr);
  UnregisterDetailedView(kLibGlass);
  UnregisterDetailedView(kLibShadeMaterial);
}

TEST_F(GlassEditTest, MainWindowShowsTheEditorAndItsListButtonGoesBackToTheList) {
  RegisterGlassEditorViews();
  {
    // The frame lives in an inner scope so that it and its views are destroyed before the view
    // types are unregistered.
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    frame.resize(1100, 760);
    frame.SwitchLibraryView(kLibGlass, -1, false);
    // The record selected in the list is the one OnDetailedView must open, hence the check for ID
    // 3 below.
    frame.ActiveListView()->Grid()->SelectRecord(3);
    frame.OnDetailedView();
    auto* view = dynamic_cast<CGlassEdit*>(frame.ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TextOf(*view, 1002), "3");
    // Units switched in the main window show at once, and nothing is stored by it.
    frame.OnSwitchUnits();
    EXPECT_EQ(TextOf(*view, 1003), "0.157480");
    frame.OnSwitchUnits();
    EXPECT_EQ(TextOf(*view, 1003), "4.000");
    Type(*view, 1001, "Grey 4mm");
    // The answer is queued before the click because the question is asked while click() is still
    // running. Yes must save the typed name before the list comes back, which the last check reads
    // from the table.
    ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
    qobject_cast<QPushButton*>(view->FindControl(5))->click();
    ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
    ASSERT_NE(frame.ActiveListView(), nullptr);
    EXPECT_EQ(frame.ActiveListView()->GetLibraryType(), kLibGlass);
    EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=3"), "Grey 4mm");
  }
  UnregisterDetailedView(kLibGlass);
  UnregisterDetailedView(kLibShadeMaterial);
}

// At the main window's first size the glass editor is whole: the view area needs no horizontal
// scroll bar, whether the editor is the first view shown or comes after the wider lists.
TEST_F(GlassEditTest, TheMainWindowsFirstSizeShowsTheWholeEditor) {
  RegisterGlassEditorViews();
  RunningProgram().m_IniFile.SetString("FENRIK7", "MainWindowGeometry", "");
  // The second pass walks through four other libraries first, so that a width left over from their
  // lists would show up as a scroll bar under the glass editor.
  for (bool listsFirst : {false, true}) {
    SCOPED_TRACE(listsFirst ? "after the lists" : "first");
    CMainFrame frame;
    ASSERT_TRUE(frame.OnCreate());
    // The first size, as on a screen larger than it.
    frame.resize(1100, 700);
    frame.show();
    if (listsFirst)
      for (int type : {kLibWindow, kLibGlzSys, kLibGap, kLibShadingLayer}) frame.SwitchLibraryView(type, -1, false);
    frame.SwitchLibraryView(kLibGlass, -1, false);
    frame.OnDetailedView();
    ASSERT_NE(dynamic_cast<CGlassEdit*>(frame.ActiveView()), nullptr);
    // The layout and the scroll area's decision about its bars are only settled once pending
    // events have run. Reading them earlier would test the state before the switch.
    QApplication::processEvents();
    auto* area = frame.findChild<QScrollArea*>(QStringLiteral("ViewArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible())
        << "the views need " << area->widget()->minimumSizeHint().width() << " px, the editor "
        << frame.ActiveView()->minimumSizeHint().width() << " px, of " << area->viewport()->width();
    // The width is compared as well as the bar, because a bar that was merely switched off would
    // also be invisible while the editor was cut off.
    EXPECT_LE(frame.ActiveView()->minimumSizeHint().width(), area->viewport()->width());
    if (listsFirst) {
      std::filesystem::create_directories(SCREENSHOT_DIR);
      EXPECT_TRUE(frame.grab().save(QString(SCREENSHOT_DIR) + "/main-window-glass-editor-first-size.png"));
    }
  }
  RunningProgram().m_IniFile.SetString("FENRIK7", "MainWindowGeometry", "");
  UnregisterDetailedView(kLibGlass);
  UnregisterDetailedView(kLibShadeMaterial);
}

TEST_F(GlassEditTest, ShownAgainAfterAnotherViewItReadsTheLibraryAnew) {
  auto view = Open(2);
  view->show();
  view->hide();
  // The row is changed past the view's own recordset while the view is hidden. Showing it again
  // must read the new name and still stand on record 2, not go back to the first one.
  Sql("UPDATE Glass SET Name='Renamed in the list' WHERE ID=2");
  view->show();
  EXPECT_EQ(TextOf(*view, 1002), "2");
  EXPECT_EQ(TextOf(*view, 1001), "Renamed in the list");
}

TEST_F(GlassEditTest, ProtectionLocksTheForm) {
  auto view = Open(1);  // protected
  EXPECT_TRUE(Edit(*view, 1001)->isReadOnly());
  EXPECT_TRUE(Edit(*view, 1004)->isReadOnly());
  EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(view->FindControl(1013))->isReadOnly());
  EXPECT_FALSE(view->FindControl(1322)->isEnabled());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(view->FindControl(1236))->isChecked());
  EXPECT_FALSE(view->FindControl(1236)->isEnabled());
  EXPECT_FALSE(view->FindControl(1486)->isEnabled());
  // Moving to an unprotected glass must open the same controls again, so the lock follows the
  // record and not the view. The ID field stays read-only even here.
  view->GoToRecord(2);
  EXPECT_FALSE(Edit(*view, 1001)->isReadOnly());
  EXPECT_TRUE(view->FindControl(1322)->isEnabled());
  EXPECT_TRUE(Edit(*view, 1002)->isReadOnly());
  Screenshot(*view, "glass-editor.png");
}

TEST_F(GlassEditTest, DeveloperModeChangesTheProtection) {
  IniFile& store = RunningProgram().m_IniFile;
  // The two settings hold the same word in different case, and the box must still be enabled, so
  // the comparison has to ignore case.
  store.SetString(kSettingsSection, "theCoolest", "Kestrel");
  store.SetString(kSettingsSection, "DeveloperModeWords", "kestrel");
  auto view = Open(2);
  auto* box = qobject_cast<QCheckBox*>(view->FindControl(1236));
  ASSERT_TRUE(box->isEnabled());
  // The click locks the form at once, but the status reaches the table only with the save. The 256
  // read back is the same status that the protected glass 1 carries.
  box->click();
  EXPECT_TRUE(Edit(*view, 1001)->isReadOnly());
  view->OnSaveButton();
  EXPECT_EQ(LibraryFixture::Count("SELECT Status FROM Glass WHERE ID=2"), 256);
  store.SetString(kSettingsSection, "theCoolest", "");
  store.SetString(kSettingsSection, "DeveloperModeWords", "");
  // Whether the box may be used is worked out again on a refresh, so the open view must disable it
  // once the settings have changed. Resetting them also keeps developer mode out of later tests.
  view->UpdateData(false);
  EXPECT_FALSE(box->isEnabled());
}

TEST_F(GlassEditTest, SpecularityOfAFritComponentSurvivesASaveAndDiffusingSetsIt) {
  // The check box can express only 0 and 1. With 5 stored it shows unchecked, and a save that
  // wrote the box's state back would turn 5 into 0 although only the name was edited.
  Sql("UPDATE Glass SET Specularity=5 WHERE ID=2");
  auto view = Open(2);
  view->show();
  auto* diffusing = qobject_cast<QCheckBox*>(view->FindControl(1322));
  EXPECT_FALSE(diffusing->isChecked());
  Type(*view, 1001, "Frit");
  view->OnSaveButton();
  EXPECT_EQ(LibraryFixture::Count("SELECT Specularity FROM Glass WHERE ID=2"), 5);
  // Once the user clicks the box, its state does count: the first click stores 1 and the second
  // stores 0, not the earlier 5.
  for (int expected : {1, 0}) {
    diffusing->click();
    view->OnSaveButton();
    EXPECT_EQ(LibraryFixture::Count("SELECT Specularity FROM Glass WHERE ID=2"), expected);
  }
}

TEST_F(GlassEditTest, ColourChosenIsStoredWithRedInTheLowByte) {
  auto view = Open(2);
  view->show();
  // The handler is set up before OnColorButton because the dialog runs its own event loop, and
  // that call does not return until the dialog is closed.
  OnNextModal([](QWidget* w) {
    auto* dlg = qobject_cast<QColorDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->setCurrentColor(QColor(255, 128, 0));
    dlg->accept();
  });
  view->OnColorButton();
  view->OnSaveButton();
  // Red 255 fills the low byte, green 128 the next and blue 0 the third: 255 + 128 * 256 = 33023 =
  // 0x0080FF. Read as the usual RRGGBB, the same number would be a blue.
  EXPECT_EQ(LibraryFixture::Count("SELECT Color FROM Glass WHERE ID=2"), 0x0080FF);
  // The swatch shows the colour inside a black outline.
  QApplication::processEvents();
  const QImage swatch = view->FindControl(1220)->grab().toImage();
  ASSERT_FALSE(swatch.isNull());
  EXPECT_EQ(QColor(swatch.pixel(swatch.width() / 2, swatch.height() / 2)), QColor(255, 128, 0));
  EXPECT_EQ(QColor(swatch.pixel(0, swatch.height() / 2)), QColor(Qt::black));
  // A protected layer keeps its colour without a dialog.
  view->GoToRecord(1);
  // No handler is set for a dialog here, since none may open for a protected record. Glass 1 must
  // still hold 255, which in this byte order is pure red.
  view->OnColorButton();
  EXPECT_EQ(LibraryFixture::Count("SELECT Color FROM Glass WHERE ID=1"), 255);
}

TEST_F(GlassEditTest, CopyIsTheUsersOwnUnprotectedUncertifiedWithoutSpectra) {
  // The source row is given spectral data and a comment first, so the test can tell what a copy
  // drops (the spectra, the certification, the protection) from what it keeps (the name and the
  // comment).
  Sql("UPDATE Glass SET SpectralData=1, Comment='measured' WHERE ID=1");
  auto view = Open(1);
  view->CopyRecord(1, 40, false);
  EXPECT_EQ(LibraryFixture::Count("SELECT Status FROM Glass WHERE ID=40"), 0);
  EXPECT_EQ(LibraryFixture::Text("SELECT Source FROM Glass WHERE ID=40"), "User");
  EXPECT_EQ(LibraryFixture::Text("SELECT Certification FROM Glass WHERE ID=40"), " ");
  EXPECT_EQ(LibraryFixture::Count("SELECT SpectralData FROM Glass WHERE ID=40"), 0);
  // The integrated values come along.
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=40"), "Clear 3mm");
  EXPECT_EQ(LibraryFixture::Text("SELECT Comment FROM Glass WHERE ID=40"), "measured");
  // The original keeps its protection and its mark.
  EXPECT_EQ(LibraryFixture::Count("SELECT Status FROM Glass WHERE ID=1"), 256);
  EXPECT_EQ(LibraryFixture::Text("SELECT Certification FROM Glass WHERE ID=1"), "#");
}

TEST_F(GlassEditTest, CopyToATakenIdShowsTheCopyAtTheNextFreeId) {
  auto view = Open(2);
  OnNextModal([](QWidget* w) {
    auto* dlg = qobject_cast<CGetNewRecordID*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->IdEdit()->setText("3");  // taken; not overwritten
    dlg->accept();
  });
  // ID 3 is taken and 4 is free, so the copy must land on 4 and the view must move there. Row 3 is
  // read back as well, to show that it was not overwritten.
  view->OnCopyButton();
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=3"), "Tint \"grey\" 4mm");
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=4"), "Low-e 6mm");
  EXPECT_EQ(TextOf(*view, 1002), "4");
  EXPECT_EQ(TextOf(*view, 1001), "Low-e 6mm");
}

TEST_F(GlassEditTest, EmptyLibraryStartsWithACopyOfTheTemplate) {
  struct Case {
    bool shadeMaterial;
    const char* table;
    const char* title;
  };
  for (const Case& c : {Case{false, "Glass", "Glass Library"}, Case{true, "ShadeMaterial", "Shade Material Library"}}) {
    SCOPED_TRACE(c.table);
    // Rows with an ID of 0 or less are left alone, because the template is among them. Opening the
    // view with -1 then skips GoToRecord, so it is OnInitialUpdate that has to create and show
    // record 1.
    Sql(std::string("DELETE FROM ") + c.table + " WHERE ID>0");
    auto view = Open(-1, c.shadeMaterial);
    EXPECT_EQ(LibraryFixture::Count(std::string("SELECT COUNT(*) FROM ") + c.table + " WHERE ID=1"), 1);
    EXPECT_EQ(TextOf(*view, 1002), "1");
    EXPECT_EQ(TextOf(*view, 1243), c.title);
    // The glass-only controls are hidden for shade materials.
    view->show();
    EXPECT_EQ(view->FindControl(1322)->isVisible(), !c.shadeMaterial);
    EXPECT_EQ(view->FindControl(1508)->isVisible(), !c.shadeMaterial);
    if (c.shadeMaterial) Screenshot(*view, "shade-material-editor.png");
  }
}

TEST_F(GlassEditTest, ChromogenicParentShowsItsStatesInTheGrid) {
  struct Case {
    const char* type;
    int system;
    const char* second;  // row 0 of the second state: 25 of the property
  };
  // Only a temperature is converted, whatever the case of its name: 25 C * 9 / 5 + 32 = 77 F in
  // IP. Volts stay 25 in both systems.
  for (const Case& c : {Case{"Temp", 1, "25.000"}, Case{"temp", 0, "77.000"}, Case{"Volts", 0, "25.000"}}) {
    SCOPED_TRACE(std::string(c.type) + (c.system ? " SI" : " IP"));
    // Each pass inserts the same IDs again, so the rows of the previous pass have to go first.
    Sql("DELETE FROM Chromogenics");
    Sql("DELETE FROM GlazingProperties");
    Sql("DELETE FROM Glass WHERE ID>=20");
    AddChromogenicSet(c.type);
    theUnitSystem = c.system;
    auto view = Open(20);
    view->show();
    MyCug* grid = view->m_statesGrid;
    ASSERT_TRUE(grid->isVisible());
    EXPECT_FALSE(view->FindControl(1004)->isVisible());
    EXPECT_FALSE(view->FindControl(1220)->isVisible());
    EXPECT_EQ(TextOf(*view, 1508), "Electrochromic");
    // Column 0 holds the row labels and each of the four states has a column after it.
    // QuickGetText takes the column first and then the row, so (4, 3) is the Tsol of the dark
    // state, layer 23.
    ASSERT_EQ(grid->GetNumberCols(), 5);
    EXPECT_EQ(grid->GetNumberRows(), 16);
    EXPECT_EQ(grid->GetTopHeading(1), "Light");
    EXPECT_EQ(grid->GetTopHeading(4), "Dark");
    EXPECT_EQ(grid->QuickGetText(0, 0), c.type);
    EXPECT_EQ(grid->QuickGetText(2, 0), c.second);
    EXPECT_EQ(grid->QuickGetText(0, 3), "Trans, Front (Tsol):");
    EXPECT_EQ(grid->QuickGetText(1, 3), "0.610");
    EXPECT_EQ(grid->QuickGetText(4, 3), "0.020");
    EXPECT_EQ(grid->QuickGetText(4, 11), "0.080");
    EXPECT_EQ(grid->QuickGetText(3, 15), "0.150");
    EXPECT_EQ(grid->QuickGetText(1, 7), "");
    // Row 1 is painted in the state's own colour: 12632256 is 0xC0C0C0, or 192 in each byte. Layer
    // 22 has 128 in each byte, so the 200 expected in its column at row 5 is not its colour, which
    // must stay out of that row.
    EXPECT_EQ(grid->DisplayBackground(2, 1), QColor(192, 192, 192));
    EXPECT_EQ(grid->DisplayBackground(3, 5), QColor(200, 200, 200));
    if (c.system == 1) Screenshot(*view, "glass-editor-chromogenic.png");
    // An ordinary layer brings the single-value fields back.
    view->GoToRecord(2);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_TRUE(view->FindControl(1004)->isVisible());
  }
}

TEST_F(GlassEditTest, StateWithoutGlassRowLeavesItsColumnToTheNext) {
  AddChromogenicSet("Volts");
  // Only the Glass row goes; the Chromogenics and GlazingProperties rows still name the state. The
  // grid must pass over it and close the gap, so layers 20, 22 and 23 fill columns 1 to 3.
  Sql("DELETE FROM Glass WHERE ID=21");
  auto view = Open(20);
  MyCug* grid = view->m_statesGrid;
  // The number of columns still follows the four listed states, which is why the last column
  // exists but stays empty.
  ASSERT_EQ(grid->GetNumberCols(), 5);
  EXPECT_EQ(grid->QuickGetText(2, 0), "50.000");  // the third state took the second column
  EXPECT_EQ(grid->QuickGetText(2, 3), "0.210");
  EXPECT_EQ(grid->QuickGetText(3, 3), "0.020");
  EXPECT_EQ(grid->QuickGetText(4, 3), "");
}

TEST_F(GlassEditTest, NavigationPassesOverStateLayers) {
  AddChromogenicSet("Volts");
  struct Case {
    std::int32_t from;
    unsigned command;
    const char* shown;
  };
  // Next from 20 passes 21, 22 and 23 and stops at 30; Previous from 30 passes them the other way.
  // Next from 5 must stop at 20: the parent is listed as a state of its own set, yet it must not
  // be skipped.
  for (const Case& c : {Case{20, kNext, "30"}, Case{30, kPrev, "20"}, Case{5, kNext, "20"}, Case{2, kLast, "30"}}) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.command));
    auto view = Open(c.from);
    EXPECT_TRUE(view->OnMove(c.command));
    EXPECT_EQ(TextOf(*view, 1002), c.shown);
  }
  // A set at the end of the library: Last and Next turn back to its parent.
  Sql("DELETE FROM Glass WHERE ID=30");
  for (unsigned command : {kLast, kNext}) {
    auto view = Open(20);
    EXPECT_TRUE(view->OnMove(command));
    EXPECT_EQ(TextOf(*view, 1002), "20");
  }
  // A library of state layers alone ends the skipping on a state layer.
  Sql("DELETE FROM Chromogenics");
  Sql("DELETE FROM Glass WHERE ID<20");
  Sql("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) VALUES (999,0,200,0,'Volts')");
  auto view = Open(20);
  // What matters is that the move ends and leaves a record on the form, so the check does not say
  // which one.
  EXPECT_TRUE(view->OnMove(kFirst));
  EXPECT_FALSE(TextOf(*view, 1002).isEmpty());
}

TEST_F(GlassEditTest, SaveStoresWhatWasTypedAndShowsItAsStored) {
  auto view = Open(2);
  view->show();
  Type(*view, 1004, "0.5");
  Type(*view, 1001, "Low-e 6mm, edited");
  Type(*view, 1003, "5.7");
  view->OnSaveButton();
  EXPECT_EQ(LibraryFixture::Text("SELECT Tsol FROM Glass WHERE ID=2").substr(0, 3), "0.5");
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=2"), "Low-e 6mm, edited");
  EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT Thickness FROM Glass WHERE ID=2")), 5.7, 1e-6);
  // Nothing set behind the user's back: an untouched empty column stays empty.
  EXPECT_EQ(LibraryFixture::Text("SELECT Rsol1 FROM Glass WHERE ID=2"), "<null>");
  EXPECT_EQ(TextOf(*view, 1004), "0.500");
  EXPECT_EQ(TextOf(*view, 1003), "5.700");
  CGlassRS* rs = view->GlassSet();
  EXPECT_EQ(rs->GetEditMode(), fenrik::dao::dbEditNone);
  // Passing nullptr asks about all fields at once. A field still marked here would bring up the
  // save question when the user next leaves the record.
  EXPECT_FALSE(rs->IsFieldDirty(nullptr));
  // A second save has nothing to write.
  const std::string stamp = LibraryFixture::Text("SELECT Timestamp FROM Glass WHERE ID=2");
  // A marker value is written past the view. A save that wrote the row would stamp it anew, so
  // finding 12345 afterwards shows that nothing was written.
  Sql("UPDATE Glass SET Timestamp=12345 WHERE ID=2");
  view->OnSaveButton();
  EXPECT_EQ(LibraryFixture::Count("SELECT Timestamp FROM Glass WHERE ID=2"), 12345);
  EXPECT_NE(stamp, "<null>");
}

TEST_F(GlassEditTest, MovingAwayAsksWhetherToSaveTheTypedChange) {
  struct Case {
    YesNoAnswer answer;
    const char* stored;
    const char* shown;
  };
  for (const Case& c : {Case{YesNoAnswer::Yes, "Edited", "3"}, Case{YesNoAnswer::No, "Low-e 6mm", "3"},
                        Case{YesNoAnswer::Cancel, "Low-e 6mm", "2"}}) {
    SCOPED_TRACE(c.stored);
    // The pass answered with Yes leaves "Edited" in the table, so each pass starts by putting the
    // name back.
    Sql("UPDATE Glass SET Name='Low-e 6mm' WHERE ID=2");
    auto view = Open(2);
    view->show();
    Type(*view, 1001, "Edited");
    ui.yesNoAnswers.push_back(c.answer);
    // Only Cancel makes OnMove return false and keeps record 2 on the form. No also moves on, but
    // drops the typed name.
    EXPECT_EQ(view->OnMove(kNext), c.answer != YesNoAnswer::Cancel);
    EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=2"), c.stored);
    EXPECT_EQ(TextOf(*view, 1002), c.shown);
  }
}

TEST_F(GlassEditTest, DeleteShowsTheNextRecordAndLeavesItAsItWas) {
  auto view = Open(2);
  view->show();
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  view->OnDeleteRecord();
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM Glass WHERE ID=2"), 0);
  // The form still held the values of glass 2 when record 3 took its place. Name and Tsol of row 3
  // are read from the table to show that none of them were written into it.
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=3"), "Tint \"grey\" 4mm");
  EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT Tsol FROM Glass WHERE ID=3")), 0.5, 1e-6);
  EXPECT_EQ(TextOf(*view, 1002), "3");
}

// The editor's Delete of a glass that glazing systems hold names them in its question; No
// keeps everything; Yes deletes the glass and marks the systems and the window of system 1 out
// of date, the other records' status as it was.
TEST_F(GlassEditTest, DeleteOfAGlassTheSystemsUseNamesThemAndMarksThemOutOfDate) {
  CMainFrame frame;  // installs the deletion of the rows that belong to a record
  const auto statuses = [] {
    // Puts every window and every glazing system into one text as ID:Status pairs, so that a
    // status changed on any other record fails the comparison too.
    return LibraryFixture::Text("SELECT (SELECT GROUP_CONCAT([ID] & ':' & [Status], ' ') FROM [Window]) & ' / ' & "
                                "(SELECT GROUP_CONCAT([ID] & ':' & [Status], ' ') FROM [GlzSys])");
  };
  const std::string before = statuses();
  EXPECT_EQ(before, "-1:0 1:0 2:1024 3:16 / -1:0 1:0 2:16 3:0 101:0");
  auto view = Open(2);
  view->show();
  // Empties the recorded calls so that the question checked at index 0 is the one asked by this
  // deletion.
  ui.calls.clear();
  ui.yesNoAnswers.push_back(YesNoAnswer::No);
  view->OnDeleteRecord();
  ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  EXPECT_EQ(ui.CallsOf("AskYesNo")[0].text,
            "Glass 2 is used by glazing systems 1 and 2; delete it anyway? Their results will be marked out of date.");
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM Glass WHERE ID=2"), 1);
  EXPECT_EQ(statuses(), before);
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  view->OnDeleteRecord();
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM Glass WHERE ID=2"), 0);
  // Compared with the text before, window 1 and system 1 go from 0 to 16. System 2 already had 16,
  // and window 2 keeps its 1024.
  EXPECT_EQ(statuses(), "-1:0 1:16 2:1024 3:16 / -1:0 1:16 2:16 3:0 101:0");
  // A glass nothing uses gets the plain question.
  auto other = Open(5);
  other->show();
  ui.calls.clear();
  ui.yesNoAnswers.push_back(YesNoAnswer::No);
  other->OnDeleteRecord();
  ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  EXPECT_EQ(ui.CallsOf("AskYesNo")[0].text, "Do you want to delete record ID 5?");
}

TEST_F(GlassEditTest, RefusedValueKeepsWhatWasTypedNamesItsFieldAndNothingIsStored) {
  struct Case {
    int system;
    int control;
    const char* typed;
    const char* corrected;
    const char* column;
    const char* stored;
    std::string message;
  };
  const std::string between = "Please enter a number between 0 and 1";
  const std::string above = "Please enter a number greater than 0";
  const std::string number = "Please enter a number.";
  // Each row breaks one rule: 1.5 and -0.1 lie outside 0 to 1, 0 and -0.25 are not above 0, and
  // "1,0" and "0.2x" are not numbers. The corrected text equals the stored value except in the
  // last row, whose column starts out Null.
  const Case cases[] = {
      {1, 1004, "1.5", "0.450", "Tsol", "0.45", "Trans, Front  (Tsol): " + between},
      {1, 1011, "-0.1", "0.840", "emis1", "0.84", "Emis., Front (Emis1): " + between},
      {1, 1003, "0", "6.000", "Thickness", "6", "Thickness: " + above},
      {0, 1003, "-0.25", "0.236220", "Thickness", "6", "Thickness: " + above},  // IP
      {1, 1019, "1,0", "1.000", "Conductivity", "1", "Conductivity: " + number},
      {0, 1005, "0.2x", "0.2", "Rsol1", "<null>", "Reflect, Front (Rsol1): " + number},  // half-typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.typed);
    theUnitSystem = c.system;
    ui.calls.clear();
    auto view = Open(2);
    view->show();
    // A valid change goes in before the bad one. The save must be refused as a whole, so this name
    // may not reach the table until the other field is corrected.
    Type(*view, 1001, "renamed");
    Type(*view, c.control, c.typed);
    view->OnSaveButton();
    ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
    EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, c.message);
    // The typed text stays to be corrected.
    EXPECT_EQ(TextOf(*view, c.control), c.typed);
    const std::string stored = LibraryFixture::Text(std::string("SELECT ") + c.column + " FROM Glass WHERE ID=2");
    // The text "<null>" cannot go through std::stod, which would throw, so the empty column is
    // compared as text.
    if (std::string(c.stored) == "<null>") EXPECT_EQ(stored, c.stored);
    else EXPECT_NEAR(std::stod(stored), std::stod(c.stored), 1e-6);
    EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=2"), "Low-e 6mm");
    // Saving the same text again refuses it without a second message.
    view->OnSaveButton();
    EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
    EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=2"), "Low-e 6mm");
    // Corrected, the record saves with the good values.
    Type(*view, c.control, c.corrected);
    view->OnSaveButton();
    EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
    EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM Glass WHERE ID=2"), "renamed");
    // The table outlives the pass, so the name and the Rsol1 of 0.2 stored by the last case are
    // put back.
    Sql("UPDATE Glass SET Name='Low-e 6mm', Rsol1=NULL WHERE ID=2");
  }
}

// A sum the glass may not have (Tsol + Rsol above 1) is said once in a real message box, however
// the user goes on: Save at once, or the field left with Tab, Return or a click on Save; nothing
// is stored.
TEST_F(GlassEditTest, ASumRefusedIsSaidOnce) {
  QtUserInterface real;
  enum Leave { kSave, kTab, kReturn };
  for (Leave leave : {kSave, kTab, kReturn}) {
    SCOPED_TRACE(leave);
    auto view = Open(2);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Each value is allowed by itself, but 0.7 + 0.5 = 1.2 is above 1. Only the rule on the sum
    // can refuse them, and it concerns two fields, so leaving a field and saving could each report
    // it.
    Type(*view, 1004, "0.7");
    Type(*view, 1005, "0.5");
    QApplication::processEvents();
    // Must be running before the real interface is installed, because a real message box blocks
    // until something closes it.
    testing_support::EveryModalBox closer;  // the program's message boxes
    UserInterface* scripted = InstallUserInterface(&real);
    if (leave == kTab) QTest::keyClick(view->FindControl(1005), Qt::Key_Tab);
    if (leave == kReturn) QTest::keyClick(view->FindControl(1005), Qt::Key_Return);
    // Lets the event loop run for about 100 ms, so that a box opened by leaving the field appears
    // and is closed before Save. The same wait after Save catches a late second box, which would
    // make the count 2.
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    view->OnSaveButton();
    for (int i = 0; i < 5; ++i) QTest::qWait(20);
    // The scripted interface goes back before the ASSERT, which may leave the function. Otherwise
    // the program would be left with a pointer to the local object "real" after its end.
    InstallUserInterface(scripted);
    const QStringList boxes = closer.Stop();
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes[0].contains("The sum of glass Tsol and Rsol must be <= 1.0")) << boxes[0].toStdString();
    EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT Tsol FROM Glass WHERE ID=2")), 0.45, 1e-6);
  }
}

TEST_F(GlassEditTest, NewGlassForADoubleGlazingSurvivesReopeningTheDatabase) {
  theUnitSystem = 1;
  {
    // The inner scope destroys the view, and with it its hold on the library, before the database
    // is closed further down.
    auto view = Open(2);
    view->show();
    OnNextModal([](QWidget* w) {
      auto* dlg = qobject_cast<CGetNewRecordID*>(w);
      ASSERT_NE(dlg, nullptr);
      dlg->IdEdit()->setText("12");
      dlg->accept();
    });
    view->OnNewButton();
    ASSERT_EQ(TextOf(*view, 1002), "12");
    // The outer pane of a double glazing: a solar-control low-e layer on its surface 2.
    Type(*view, 1001, "Outer pane, low-e on 2");
    Type(*view, 1003, "5.7");
    Type(*view, 1019, "1.0");
    // These values keep within the sum rule, for example 0.4 + 0.3 = 0.7 for Tsol and Rsol at the
    // front, so the save is not refused.
    for (const auto& [id, text] : std::initializer_list<std::pair<int, const char*>>{
             {1004, "0.4"}, {1017, "0.4"}, {1005, "0.3"}, {1006, "0.25"}, {1007, "0.7"}, {1018, "0.7"},
             {1008, "0.05"}, {1009, "0.06"}, {1010, "0"}, {1011, "0.84"}, {1012, "0.037"}})
      Type(*view, id, text);
    view->OnSaveButton();
  }
  CF5Database& db = GetMainDatabase();
  // Closing and reopening the same file makes the new view read what was written there, not values
  // left in an open recordset.
  db.Close();
  db.Open(1, fixture.file.string(), false, false, "");
  auto view = Open(12);
  EXPECT_EQ(TextOf(*view, 1002), "12");
  EXPECT_EQ(TextOf(*view, 1001), "Outer pane, low-e on 2");
  EXPECT_EQ(TextOf(*view, 1003), "5.700");
  EXPECT_EQ(TextOf(*view, 1004), "0.400");
  EXPECT_EQ(TextOf(*view, 1006), "0.250");
  EXPECT_EQ(TextOf(*view, 1012), "0.037");
  EXPECT_EQ(LibraryFixture::Text("SELECT Source FROM Glass WHERE ID=12"), "User");
}

}  // namespace

namespace {

// What the second ID dialog showed: its message and its proposal.
struct Asked {
  // Stays false if the second dialog never opens, which tells that failure apart from a dialog
  // with an empty message.
  bool seen = false;
  std::string message;
  std::int32_t proposed = 0;
};

}  // namespace

// A new shade material given an ID a glass holds: the program says why and asks again with
// the next ID free in both libraries; accepted, the material takes it; cancelled, none is made.
TEST_F(GlassEditTest, ANewShadeMaterialOnAGlassesIdSaysWhyAndProposesTheNextFreeOne) {
  const long glasses = LibraryFixture::Count("SELECT COUNT(*) FROM Glass");
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    const long materials = LibraryFixture::Count("SELECT COUNT(*) FROM ShadeMaterial");
    // Worked out anew in each pass and before the dialogs open: the material accepted in the first
    // pass holds the earlier proposal, so the second pass must be offered another ID.
    const std::int32_t next = FreeOpticalDataID(GetMainDatabase(), 3);
    auto view = Open(-1, true);
    view->show();
    Asked asked;
    OnNextModal([&asked, accept](QWidget* w) {
      auto* first = qobject_cast<CGetNewRecordID*>(w);
      ASSERT_NE(first, nullptr);
      first->IdEdit()->setText("3");  // glass 3's ID
      first->accept();
      // The second handler is set from inside the first because the second dialog opens only after
      // the first has closed. Both write to or refer to "asked", which stays alive since
      // OnNewButton returns only when both dialogs are done.
      OnNextModal([&asked, accept](QWidget* again) {
        auto* dlg = qobject_cast<CGetNewRecordID*>(again);
        ASSERT_NE(dlg, nullptr);
        asked = {true, dlg->m_message, dlg->m_ID};
        if (accept) dlg->accept();
        else dlg->reject();
      });
    });
    view->OnNewButton();
    ASSERT_TRUE(asked.seen);
    EXPECT_NE(asked.message.find("ID 3 is held by a glass"), std::string::npos) << asked.message;
    EXPECT_EQ(asked.proposed, next);
    // In both passes ID 3 must stay out of the shade materials and the number of glasses must not
    // change, so the refused ID leaves no trace in either library.
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM ShadeMaterial WHERE ID = 3"), 0);
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM Glass"), glasses);
    if (accept) {
      EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM ShadeMaterial WHERE ID = " + std::to_string(asked.proposed)), 1);
      EXPECT_EQ(TextOf(*view, 1002).toStdString(), std::to_string(asked.proposed));
    } else {
      EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM ShadeMaterial"), materials);
    }
  }
}
