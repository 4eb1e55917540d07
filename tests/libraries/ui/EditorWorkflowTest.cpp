// The faults a new user met on the first day, driven through the main window as the user did,
// each checked in what the database holds after it was closed and opened again: saving a new
// frame, deleting records, the record each detailed view opens, New and Copy onto a taken ID,
// the optical data shared by glass and shade-material IDs, the glass sum checks, gas mixtures,
// printing a list, wildcards in Find, copying a window and new records that were never
// calculated.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <ctime>
#include <functional>
#include <set>

#include "EditorTestSupport.h"
#include "base/DrawingColors.h"
#include "base/ui/AboutDlg.h"
#include "libraries/ui/DividerEdit.h"
#include "libraries/ui/EnvCondEdit.h"
#include "libraries/ui/FrameEdit.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/GasMixAddDlg.h"
#include "libraries/ui/GlassEdit.h"
#include "glzsys_editor/ui/GlzGrid.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "mainframe/LibraryRecords.h"
#include "window/ui/WindowEdit.h"

namespace {

using editors_test::MainWindowTest;
using editors_test::TextOf;
using editors_test::Type;
using mainframe_test::LibraryFixture;

class EditorWorkflowTest : public MainWindowTest {
 protected:
  static void Sql(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }
  static long Count(const std::string& select) { return LibraryFixture::Count(select); }
  static std::string Text(const std::string& select) { return LibraryFixture::Text(select); }
  static double Number(const std::string& select) { return std::stod(LibraryFixture::Text(select)); }
};

// ---- 1. A new generic frame saves, and a refused value names its field ----------------------

TEST_F(EditorWorkflowTest, ANewGenericFrameSavesAndARefusedValueNamesItsFieldWithoutTrappingTheUser) {
  auto frame = Start();
  CLibraryList* list = List(*frame, kLibFrame);
  ASSERT_NE(list, nullptr);
  AcceptNewId();
  list->OnNewRecord();
  const std::int32_t id = list->Grid()->GetCurrentID();
  ASSERT_GT(id, 0);
  frame->OnDetailedView();
  auto* editor = dynamic_cast<CFrameEdit*>(frame->ActiveView());
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(ShownID(editor), id);
  ASSERT_EQ(qobject_cast<QComboBox*>(editor->FindControl(1040))->currentIndex(), 0);  // Generic
  Type(editor->FindControl(1024), "5");
  Type(editor->FindControl(1042), "2.0");
  Type(editor->FindControl(1046), "55");
  Click(editor, "&Save");
  EXPECT_TRUE(Messages().empty()) << LastMessage();

  // A refused entry: its field is named, it keeps the focus, and leaving offers to drop it.
  ui.calls.clear();
  Type(editor->FindControl(1046), "0");
  Click(editor, "&Save");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Projected Frame Dimension: Please enter a number greater than 0");
  EXPECT_EQ(frame->focusWidget(), editor->FindControl(1046));
  EXPECT_EQ(TextOf(editor->FindControl(1046)), "0");
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);  // save the changes?
  ui.yesNoAnswers.push_back(YesNoAnswer::No);   // discard the refused ones? no: stay
  Click(editor, "&List");
  EXPECT_EQ(frame->ActiveView(), editor);
  EXPECT_EQ(Messages().size(), 1u) << "the refusal is shown once";
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);  // discard them
  frame->LibraryAction(kLibGap)->trigger();
  ASSERT_NE(frame->ActiveListView(), nullptr);
  EXPECT_EQ(frame->ActiveListView()->GetLibraryType(), kLibGap);
  const auto asked = ui.CallsOf("AskYesNo");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().text, "The changes to the current Frame cannot be saved. Do you want to discard them?");

  frame->close();
  frame.reset();
  Reopen();
  EXPECT_NEAR(Number("SELECT Uval FROM frame WHERE ID=" + std::to_string(id)), 5.0, 1e-6);
  EXPECT_NEAR(Number("SELECT U_edge FROM frame WHERE ID=" + std::to_string(id)), 2.0, 1e-6);
  EXPECT_NEAR(Number("SELECT Pfd FROM frame WHERE ID=" + std::to_string(id)), 55.0, 1e-4);
}

// ---- 2. Delete removes the record and its child rows for good -------------------------------

TEST_F(EditorWorkflowTest, DeletedRecordsStayDeletedWithTheirChildRowsAfterSwitchingAndReopening) {
  // A gap mixture with its component rows, the double glazing with its layer rows, a window
  // with its frame rows, a frame.
  Sql("INSERT INTO [gap] ([ID],[Name],[nGasses],[MolecularWeight],[Vacuum],[Status]) VALUES (40,'Mix',2,30,0,0)");
  Sql("INSERT INTO [GapMixtures] ([ParentID],[Index],[GapID],[Percentage]) VALUES (40,1,1,0.5)");
  Sql("INSERT INTO [GapMixtures] ([ParentID],[Index],[GapID],[Percentage]) VALUES (40,2,2,0.5)");
  Sql("INSERT INTO [frame] ([ID],[Name],[Uval],[Pfd],[Source],[Type],[Status]) VALUES (7,'Wood',2.3,50,0,0,0)");
  struct Case {
    int type;
    std::int32_t id;
    std::string mainCount;
    std::string childCount;
  };
  const Case cases[] = {
      {kLibFrame, 7, "SELECT COUNT(*) FROM frame WHERE ID=7", ""},
      {kLibGap, 40, "SELECT COUNT(*) FROM gap WHERE ID=40", "SELECT COUNT(*) FROM GapMixtures WHERE ParentID=40"},
      {kLibGlzSys, 1, "SELECT COUNT(*) FROM GlzSys WHERE ID=1", "SELECT COUNT(*) FROM GlassList WHERE ParentID=1"},
      {kLibWindow, 1, "SELECT COUNT(*) FROM Window WHERE ID=1", "SELECT COUNT(*) FROM FrameList WHERE ParentID=1"},
  };
  auto frame = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mainCount);
    CLibraryList* list = List(*frame, c.type);
    ASSERT_NE(list, nullptr);
    SelectRow(*list, c.id);
    const long before = list->Grid()->GetNumberRows();
    ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
    list->OnDeleteRecords();
    EXPECT_EQ(list->Grid()->GetNumberRows(), before - 1);
    EXPECT_EQ(list->CountText()->text().toStdString(), std::to_string(before - 1) + " records found.");
    // Another library and back.
    frame->LibraryAction(c.type == kLibDivider ? kLibFrame : kLibDivider)->trigger();
    list = List(*frame, c.type);
    EXPECT_FALSE(list->Grid()->GridHasID(c.id));
  }
  frame->close();
  frame.reset();
  Reopen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mainCount);
    EXPECT_EQ(Count(c.mainCount), 0);
    if (!c.childCount.empty()) {
      EXPECT_EQ(Count(c.childCount), 0);
    }
  }
}

// ---- 3. Every detailed view opens the record selected in its list ---------------------------

TEST_F(EditorWorkflowTest, TheConditionsEditorOpensTheRecordChosenInTheListAndCopiesEditTheCopy) {
  for (int id : {1, 2, 3}) {
    if (!librecords::RecordExists(GetMainDatabase(), kLibEnvCond, id)) {
      ASSERT_EQ(librecords::DuplicateLibraryRecord(GetMainDatabase(), kLibEnvCond, -1, id, false), id);
    }
    Sql("UPDATE EnvCond SET Name='Conditions " + std::to_string(id) + "' WHERE ID=" + std::to_string(id));
  }
  auto frame = Start();
  auto* editor = OpenDetailed<CEnvCondEdit>(*frame, kLibEnvCond);
  ASSERT_NE(editor, nullptr);
  const std::int32_t first = ShownID(editor);
  for (std::int32_t wanted : {2, 3, 1}) {
    SCOPED_TRACE(wanted);
    frame->OnListView();
    CLibraryList* list = frame->ActiveListView();
    ASSERT_NE(list, nullptr);
    SelectRow(*list, wanted);
    if (wanted == 3) {
      // A double click on the row.
      const QRect cell = list->Grid()->visualRect(list->Grid()->model()->index(static_cast<int>(list->Grid()->GetCurrentRow()), 1));
      QTest::mouseDClick(list->Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
      list->OnDetailedView();
    }
    ASSERT_EQ(frame->ActiveView(), editor);
    EXPECT_EQ(ShownID(editor), wanted);
    EXPECT_EQ(TextOf(editor->Control(1001)).toStdString(), Text("SELECT Name FROM EnvCond WHERE ID=" + std::to_string(wanted)));
  }
  (void)first;
  // Copy record 1 and edit the copy.
  AcceptNewId();
  Click(editor, "&Copy");
  const std::int32_t copy = ShownID(editor);
  ASSERT_NE(copy, 1);
  Type(editor->Control(1001), "Copied conditions");
  Click(editor, "&Save");
  const std::string original = Text("SELECT Name FROM EnvCond WHERE ID=1");
  frame->close();
  frame.reset();
  Reopen();
  EXPECT_EQ(Text("SELECT Name FROM EnvCond WHERE ID=" + std::to_string(copy)), "Copied conditions");
  EXPECT_EQ(Text("SELECT Name FROM EnvCond WHERE ID=1"), original);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Conditions WHERE ParentID=" + std::to_string(copy)), 4);
}

// ---- 4. New and Copy onto a taken ID open the record they made -------------------------------

TEST_F(EditorWorkflowTest, NewAndCopyOntoATakenIdOpenTheRecordTheyMadeInEveryEditor) {
  Sql("INSERT INTO [frame] ([ID],[Name],[Uval],[Pfd],[Source],[Type],[Status]) VALUES (1,'Kept frame',2.3,50,0,0,0)");
  Sql("INSERT INTO [divider] ([ID],[Name],[Uval],[Pfd],[Source],[Type],[Status]) VALUES (1,'Kept divider',2.3,20,0,1,0)");
  struct Case {
    int type;
    const char* table;
    const char* button;
    int nameControl;
  };
  const Case cases[] = {
      {kLibGap, "gap", "&New", 1001},         {kLibGap, "gap", "&Copy", 1001},
      {kLibFrame, "frame", "&New", 1001},     {kLibFrame, "frame", "&Copy", 1001},
      {kLibDivider, "divider", "&New", 1001}, {kLibDivider, "divider", "&Copy", 1001},
      {kLibEnvCond, "EnvCond", "&New", 1001}, {kLibEnvCond, "EnvCond", "&Copy", 1001},
  };
  auto frame = Start();
  std::vector<std::pair<std::string, std::int32_t>> made;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.button);
    frame->LibraryAction(c.type)->trigger();
    frame->OnDetailedView();
    auto* view = dynamic_cast<CF5DaoRecordView*>(frame->ActiveView());
    ASSERT_NE(view, nullptr);
    const std::string kept = Text(std::string("SELECT Name FROM [") + c.table + "] WHERE ID=1");
    AcceptNewId(1, false);  // the taken ID 1, without overwriting
    Click(view, c.button);
    const std::int32_t id = ShownID(view);
    EXPECT_GT(id, 1);
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM [") + c.table + "] WHERE ID=" + std::to_string(id)), 1);
    Type(view->FindControl(c.nameControl), "Made by " + QString(c.button).remove('&'));
    // A new frame or divider has no U-factor until the user enters one.
    if (c.type == kLibFrame || c.type == kLibDivider) {
      EXPECT_EQ(TextOf(view->FindControl(1024)).isEmpty(), std::string(c.button) == "&New");
      if (std::string(c.button) == "&New") {
        Type(view->FindControl(1024), "2.5");
        Type(view->FindControl(1042), "2.9");
      }
    }
    Click(view, "&Save");
    EXPECT_EQ(Text(std::string("SELECT Name FROM [") + c.table + "] WHERE ID=1"), kept);
    made.emplace_back(c.table, id);
    frame->OnListView();
  }
  frame->close();
  frame.reset();
  Reopen();
  for (const auto& [table, id] : made)
    EXPECT_EQ(Text("SELECT Name FROM [" + table + "] WHERE ID=" + std::to_string(id)).rfind("Made by ", 0), 0u) << table;
  EXPECT_EQ(Text("SELECT Name FROM [frame] WHERE ID=1"), "Kept frame");
  EXPECT_EQ(Text("SELECT Name FROM [divider] WHERE ID=1"), "Kept divider");
}

// ---- 5. Glass and shade material share the optical-data key -----------------------------------

TEST_F(EditorWorkflowTest, GlassAndShadeMaterialWithOneIdKeepEachOthersSpectraAndNewIdsAreFreeInBoth) {
  Sql("INSERT INTO [Glass] ([ID],[Name],[Source],[Status],[Thickness],[Tsol]) VALUES (61,'Glass 61','User',0,4,0.8)");
  Sql("INSERT INTO [ShadeMaterial] ([ID],[Name],[Source],[Status],[Thickness],[Tsol1_d]) VALUES (61,'Shade 61','User',0,1,0.1)");
  Sql("INSERT INTO [ShadeMaterial] ([ID],[Name],[Source],[Status],[Thickness],[Tsol1_d]) VALUES (62,'Shade 62','User',0,1,0.1)");
  Sql("INSERT INTO [GlazingProperties] ([GlazingID],[NFRC_ID],[GlazingTypeID]) VALUES (9061,61,1)");
  for (int wl : {300, 500, 700})
    Sql("INSERT INTO [SpectralData] ([GlazingID],[WaveLength],[T],[Rf],[Rb]) VALUES (9061," + std::to_string(wl) +
        ",0.8,0.1,0.1)");
  auto frame = Start();
  // New in either list proposes an ID that neither table holds (63).
  for (int type : {kLibGlass, kLibShadeMaterial}) {
    SCOPED_TRACE(type);
    CLibraryList* list = List(*frame, type);
    ASSERT_NE(list, nullptr);
    QString proposed;
    OnNextModal([&proposed](QWidget* w) {
      auto* dlg = qobject_cast<CGetNewRecordID*>(w);
      ASSERT_NE(dlg, nullptr);
      proposed = dlg->IdEdit()->text();
      dlg->reject();
    });
    list->OnNewRecord();
    EXPECT_EQ(proposed, "63");
  }
  // Copying glass 61 onto 62 (a shade material's ID) says so and goes to the 63 it proposes.
  CLibraryList* glass = List(*frame, kLibGlass);
  SelectRow(*glass, 61);
  QString told;
  OnNextModal([&told](QWidget* w) {
    auto* dlg = qobject_cast<CGetNewRecordID*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->IdEdit()->setText("62");
    OnNextModal([&told](QWidget* again) {
      auto* second = qobject_cast<CGetNewRecordID*>(again);
      ASSERT_NE(second, nullptr);
      told = second->MessageBox()->toPlainText().simplified();
      EXPECT_EQ(second->IdEdit()->text(), "63");
      second->accept();
    });
    dlg->accept();
  });
  glass->OnCopyRecords();
  testing_support::EndPendingModals();
  EXPECT_NE(told.indexOf("ID 62 is taken by a shade material"), -1) << told.toStdString();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=62"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=63"), 1);

  // Deleting the shade material keeps the glass's spectra, and the other way round.
  CLibraryList* shades = List(*frame, kLibShadeMaterial);
  SelectRow(*shades, 61);
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  shades->OnDeleteRecords();
  frame->close();
  frame.reset();
  Reopen();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ShadeMaterial WHERE ID=61"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlazingProperties WHERE NFRC_ID=61"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID=9061"), 3);

  // The other order: a shade material 61 again, then the glass goes.
  Sql("INSERT INTO [ShadeMaterial] ([ID],[Name],[Source],[Status],[Thickness],[Tsol1_d]) VALUES (61,'Shade 61','User',0,1,0.1)");
  frame = Start();
  glass = List(*frame, kLibGlass);
  SelectRow(*glass, 61);
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  glass->OnDeleteRecords();
  frame->close();
  frame.reset();
  Reopen();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=61"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID=9061"), 3);
  // With no other owner left, the last delete takes the optical data with it.
  frame = Start();
  shades = List(*frame, kLibShadeMaterial);
  SelectRow(*shades, 61);
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  shades->OnDeleteRecords();
  frame->close();
  frame.reset();
  Reopen();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlazingProperties WHERE NFRC_ID=61"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID=9061"), 0);
}

// ---- 6. The glass sums and a refused number ---------------------------------------------------

TEST_F(EditorWorkflowTest, TheGlassEditorRefusesSumsAboveOneOnceAndKeepsWhatWasTyped) {
  struct Case {
    int control;
    const char* typed;
    int other;
    const char* otherTyped;
    std::string message;
  };
  const Case cases[] = {
      {1004, "0.6", 1005, "0.5", "The sum of glass Tsol and Rsol must be <= 1.0 "},
      {1017, "0.7", 1006, "0.4", "The sum of glass Tsol and Rsol must be <= 1.0 "},
      {1007, "0.8", 1008, "0.3", "The sum of glass Tvis and Rvis must be <= 1.0 "},
      {1018, "0.9", 1009, "0.2", "The sum of glass Tvis and Rvis must be <= 1.0 "},
      {1010, "0.3", 1011, "0.84", "The sum of glass Tir and Emis must be <= 1.0 "},
      {1010, "0.2", 1012, "0.9", "The sum of glass Tir and Emis must be <= 1.0 "},
      {1004, "abc", 0, "", "Trans, Front  (Tsol): Please enter a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " " + c.typed);
    auto frame = Start();
    auto* glass = OpenDetailed<CGlassEdit>(*frame, kLibGlass);
    ASSERT_NE(glass, nullptr);
    frame->OnListView();
    SelectRow(*frame->ActiveListView(), 2);
    frame->OnDetailedView();
    ASSERT_EQ(ShownID(glass), 2);
    const std::string before = Text("SELECT Tsol & '|' & Rsol1 & '|' & Tir & '|' & emis1 FROM Glass WHERE ID=2");
    ui.calls.clear();
    Type(glass->FindControl(c.control), c.typed);
    if (c.other) Type(glass->FindControl(c.other), c.otherTyped);
    Click(glass, "&Save");
    ASSERT_EQ(Messages().size(), 1u) << LastMessage();
    EXPECT_EQ(Messages()[0], c.message);
    EXPECT_EQ(TextOf(glass->FindControl(c.control)), c.typed);
    if (c.other) {
      EXPECT_EQ(TextOf(glass->FindControl(c.other)), c.otherTyped);
    }
    // Leaving drops the refused values when the user says so; nothing of them was stored.
    ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
    ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
    frame->LibraryAction(kLibGap)->trigger();
    EXPECT_NE(frame->ActiveListView(), nullptr);
    frame->close();
    frame.reset();
    Reopen();
    EXPECT_EQ(Text("SELECT Tsol & '|' & Rsol1 & '|' & Tir & '|' & emis1 FROM Glass WHERE ID=2"), before);
  }
}

// A new glass (the list's New and the editor's make it alike) is stored in the program's glass
// colour, not black; Save says on the main window's status line what it stored, in each editor.
TEST_F(EditorWorkflowTest, ANewGlassHasTheGlassColourAndSaveSaysOnTheStatusLineWhatItStored) {
  CF5Database& db = GetMainDatabase();
  ASSERT_EQ(librecords::DuplicateLibraryRecord(db, kLibGlass, -1, 950, false), 950);
  EXPECT_EQ(static_cast<std::uint32_t>(Number("SELECT Color FROM Glass WHERE ID = 950")), theDrawingColors.GlassColor);
  struct Case {
    int type;
    const char* table;
    const char* says;
  };
  const Case cases[] = {{kLibGlass, "Glass", "Glass 950 saved."},
                        {kLibEnvCond, "EnvCond", " 950 saved."},   {kLibFrame, "frame", "Frame 950 saved."},
                        {kLibDivider, "divider", " 950 saved."}};
  for (const Case& c : cases)
    if (c.type != kLibGlass) ASSERT_EQ(librecords::DuplicateLibraryRecord(db, c.type, -1, 950, false), 950) << c.table;
  // The frame and divider have the U-factor Save asks for.
  for (const char* table : {"frame", "divider"})
    db.Execute(std::string("UPDATE [") + table + "] SET [Uval] = 2.5, [U_edge] = 2.0 WHERE [ID] = 950", fenrik::dao::dbFailOnError);
  for (int units : {1, 0}) {
    theUnitSystem = units;
    auto frame = Start();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.table) + (units ? " SI" : " IP"));
      auto* editor = OpenRecord<CF5DaoRecordView>(*frame, c.type, 950);
      ASSERT_NE(editor, nullptr);
      ASSERT_EQ(ShownID(editor), 950);
      ui.calls.clear();
      frame->statusBar()->clearMessage();
      Click(editor, "&Save");
      QApplication::processEvents();
      ASSERT_TRUE(Messages().empty()) << LastMessage();
      EXPECT_TRUE(frame->statusBar()->currentMessage().endsWith(QString::fromUtf8(c.says)))
          << frame->statusBar()->currentMessage().toStdString();
      if (c.type == kLibGlass) editors_test::Screenshot(frame.get(), std::string("glass-saved-") + (units ? "si" : "ip"));
    }
    frame->close();
    frame.reset();
    Reopen();
  }
  theUnitSystem = 1;
}

// In the main window, F9 right after a layer-grid edit closed with Enter does what Calc does:
// the glazing system's calculation runs (its results are stored or its refusal said).
TEST_F(EditorWorkflowTest, F9AfterALayerGridEditClosedWithEnterCalculatesInTheMainWindow) {
  auto frame = Start();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  auto* edit = OpenRecord<CGlzSysEdit>(*frame, kLibGlzSys, 1);
  ASSERT_NE(edit, nullptr);
  CGlzGrid* grid = edit->LayerGrid();
  ASSERT_GE(grid->GetNumberRows(), 1);
  // The first layer's row and its thickness column.
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(0, 5));
  QApplication::processEvents();
  ui.calls.clear();
  const std::string status = "SELECT Status FROM GlzSys WHERE ID = 1 AND ChromicsIndex = 0";
  const std::string before = Text(status);
  for (const QChar ch : QString("4")) {
    QWidget* at = QApplication::focusWidget();
    QTest::keyClick(at ? at : static_cast<QWidget*>(grid), ch.toLatin1());
  }
  QWidget* typedInto = QApplication::focusWidget();
  ASSERT_NE(typedInto, nullptr);
  QTest::keyClick(typedInto, Qt::Key_Return);
  QApplication::processEvents();
  const std::size_t said = ui.calls.size();
  // The keyboard's focus stays in the editor (a refilled grid dropped the cell's editor with it,
  // and the window's F9 then reached no editor), and the key goes where it is.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "the keyboard's focus was lost";
  EXPECT_TRUE(edit->isAncestorOf(focus)) << focus->metaObject()->className();
  QTest::keyClick(focus, Qt::Key_F9);
  QApplication::processEvents();
  // Something was done: a result stored (the out-of-date bit cleared) or a word said.
  const bool calculated = (std::stoi(Text(status)) & 0x10) == 0;
  EXPECT_TRUE(calculated || ui.calls.size() > said)
      << (focus ? focus->metaObject()->className() : "no focus") << " " << before << " " << Text(status);
  frame->close();
}

// F9 reaches the editors that calculate after a click on the editor's background (beside its
// fields, where no control is): the click left the keyboard's focus in the area around the view,
// and the key reached nothing, without a word. Each view is shown on a record that is out of
// date, so that its calculation does something: stores the results or says why not.
TEST_F(EditorWorkflowTest, F9AfterAClickOnAnEditorsBackgroundCalculates) {
  const struct {
    const char* what;
    int type;
    std::int32_t id;
    const char* status;
  } cases[] = {
      {"window editor", kLibWindow, 3, "SELECT Status FROM Window WHERE ID = 3 AND ChromicsIndex = 0"},
      {"glazing system editor", kLibGlzSys, 2, "SELECT Status FROM GlzSys WHERE ID = 2 AND ChromicsIndex = 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto frame = Start();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QWidget* view = c.type == kLibWindow ? static_cast<QWidget*>(OpenRecord<CWindowEdit>(*frame, c.type, c.id))
                                         : static_cast<QWidget*>(OpenRecord<CGlzSysEdit>(*frame, c.type, c.id));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ShownID(view), c.id);
    QApplication::processEvents();
    ASSERT_NE(std::stoi(Text(c.status)) & kStatusOutOfDate, 0) << "the record is out of date to begin with";
    // A point of the view's own background, right of its first rows of controls: the view, or
    // a plain container inside it (the editor's scrolled body), and no control.
    QWidget* clicked = nullptr;
    QPoint background;
    for (int y = 4; y < view->height() / 2 && !clicked; y += 6)
      for (int x = view->width() - 4; x > view->width() / 2; x -= 6) {
        QWidget* at = view->childAt(QPoint(x, y));
        if (!at || at->metaObject() == &QWidget::staticMetaObject) {
          clicked = at ? at : view;
          background = clicked->mapFrom(view, QPoint(x, y));
          break;
        }
      }
    ASSERT_NE(clicked, nullptr) << "no background in the view";
    QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, background);
    QApplication::processEvents();
    ui.calls.clear();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : static_cast<QWidget*>(frame.get()), Qt::Key_F9);
    QApplication::processEvents();
    const bool calculated = (std::stoi(Text(c.status)) & kStatusOutOfDate) == 0;
    EXPECT_TRUE(calculated || !ui.calls.empty())
        << "F9 did nothing; the focus was in " << (focus ? focus->metaObject()->className() : "nothing") << " "
        << (focus ? focus->objectName().toStdString() : "");
    frame->close();
    frame.reset();
    Reopen();
  }
}

// A long message of the list's last import or export (it names a library file, whose path may
// be long) is cut to the room the list has, the whole of it in its tooltip: it does not widen
// the list and push the Print button out of the window.
TEST_F(EditorWorkflowTest, ALongImportMessageKeepsEveryButtonOfTheListInTheWindow) {
  auto frame = Start();
  CLibraryList* list = List(*frame, kLibGlass);
  ASSERT_NE(list, nullptr);
  QApplication::processEvents();
  const int before = list->minimumSizeHint().width();
  list->TrafficText()->setText(QStringLiteral("Imported 1 of 1 Glass record from /home/user/") + QString(300, 'x') +
                               QStringLiteral(".mdb."));
  QApplication::processEvents();
  EXPECT_LE(list->minimumSizeHint().width(), before);
  QWidget* area = frame->centralWidget();
  ASSERT_NE(area, nullptr);
  for (QPushButton* b : list->findChildren<QPushButton*>()) {
    if (!b->isVisible()) continue;
    const QPoint right = b->mapTo(frame.get(), QPoint(b->width(), 0));
    EXPECT_LE(right.x(), area->mapTo(frame.get(), QPoint(area->width(), 0)).x()) << b->text().toStdString();
  }
  frame->close();
}

// ---- 7. Gas mixtures ---------------------------------------------------------------------------

TEST_F(EditorWorkflowTest, AGasMixtureTakesTheMolecularWeightOfItsComponentsAndKeepsItsPressure) {
  auto frame = Start();
  auto* gap = OpenDetailed<CGapEdit>(*frame, kLibGap);
  ASSERT_NE(gap, nullptr);
  AcceptNewId();
  Click(gap, "&New");
  const std::int32_t id = ShownID(gap);
  Type(gap->FindControl(1001), "Argon 90 / air 10");
  qobject_cast<QAbstractButton*>(gap->FindControl(1151))->click();
  const std::string argon = Text("SELECT ID FROM gap WHERE Name='Argon'");
  const std::string air = Text("SELECT ID FROM gap WHERE Name='Air'");
  ASSERT_NE(argon, "<null>");
  ASSERT_NE(air, "<null>");
  for (const auto& [name, percent] : {std::pair<std::string, const char*>{"Argon", "90"}, {"Air", "10"}}) {
    std::vector<std::string> offered;
    OnNextModal([&, name = name, percent = percent](QWidget* w) {
      auto* dlg = qobject_cast<CGasMixAddDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      auto* combo = dlg->findChild<QComboBox*>();
      for (int i = 0; i < combo->count(); ++i) offered.push_back(combo->itemText(i).toStdString());
      combo->setCurrentIndex(combo->findText(QString::fromStdString(name)));
      dlg->findChild<QLineEdit*>()->setText(percent);
      dlg->accept();
    });
    Click(gap, "Add");
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Argon 90 / air 10"), 0) << "a mixture of itself";
  }
  EXPECT_TRUE(gap->FindControl(1409)->isVisibleTo(gap)) << "the pressure field stays";
  EXPECT_EQ(TextOf(gap->FindControl(1409)).isEmpty(), false);
  const double expected = 0.9 * Number("SELECT MolecularWeight FROM gap WHERE ID=" + argon) +
                          0.1 * Number("SELECT MolecularWeight FROM gap WHERE ID=" + air);
  EXPECT_NEAR(TextOf(gap->FindControl(1031)).toDouble(), expected, 1e-3);
  Click(gap, "&Save");
  EXPECT_TRUE(Messages().empty()) << LastMessage();
  frame->close();
  frame.reset();
  Reopen();
  EXPECT_NEAR(Number("SELECT MolecularWeight FROM gap WHERE ID=" + std::to_string(id)), expected, 1e-3);
  EXPECT_EQ(Count("SELECT nGasses FROM gap WHERE ID=" + std::to_string(id)), 2);
}

// ---- 8. Printing a list ------------------------------------------------------------------------

TEST_F(EditorWorkflowTest, PrintingAListPrintsEveryColumnWithItsHeadingOnEveryPage) {
  auto frame = Start();
  for (int type : {kLibWindow, kLibGlass, kLibGap, kLibGlzSys}) {
    SCOPED_TRACE(type);
    CLibraryList* list = List(*frame, type);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(frame->PrintAction()->isEnabled());
    EXPECT_EQ(frame->PrintAction()->shortcut(), QKeySequence(QKeySequence::Print));
    // Every shown column on some page across, the ID column first on each.
    for (int width : {300, 700, 5000}) {
      double scale = 0;
      const auto bands = list->PrintColumnBands(width, &scale);
      std::set<int> printed;
      for (const auto& band : bands) {
        ASSERT_FALSE(band.empty());
        EXPECT_EQ(band.front(), 0);
        printed.insert(band.begin(), band.end());
      }
      for (int c = 0; c < list->Grid()->GetNumberCols(); ++c)
        if (list->Grid()->columnWidth(c) > 0) {
          EXPECT_TRUE(printed.count(c)) << "column " << c << " at " << width;
        }
      EXPECT_GE(scale, 0.6);
    }
    const QString heading = list->PrintPageHeading(2, 3);
    EXPECT_TRUE(heading.contains(QString::fromStdString(GetMainDatabase().GetName())));
    EXPECT_TRUE(heading.contains(QStringLiteral("Library")));
    EXPECT_TRUE(heading.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
    EXPECT_TRUE(heading.endsWith(QStringLiteral("Page 2 of 3")));
    const QString pdf = QString::fromStdString((fixture.folder / ("list" + std::to_string(type) + ".pdf")).string());
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    const int pages = list->PrintList(&writer);
    EXPECT_GE(pages, 1);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("/Type /Page\n") + 0, pages);
  }
  // A detailed view has nothing to print.
  frame->LibraryAction(kLibGap)->trigger();
  frame->OnDetailedView();
  ASSERT_EQ(frame->ActiveListView(), nullptr);
  EXPECT_FALSE(frame->PrintAction()->isEnabled());
}

// ---- 9. Wildcards in Find, and a filter that matches nothing ---------------------------------

TEST_F(EditorWorkflowTest, FindTakesWildcardsAndAnEmptyFilterSaysNoRecordsWereFound) {
  auto frame = Start();
  CLibraryList* list = List(*frame, kLibGlass);
  ASSERT_NE(list, nullptr);
  list->FindColumn()->setCurrentIndex(1);  // Name
  struct Case {
    const char* typed;
    std::int32_t id;
  };
  // Rows: 1 "Clear 3mm", 2 "Low-e 6mm", 3 "Tint "grey" 4mm", 5 "Abbey laminate".
  for (const Case& c : {Case{"*grey", 3}, Case{"l?w", 2}, Case{"*LAM*", 5}, Case{"c*3", 1}, Case{"?int", 3}}) {
    SCOPED_TRACE(c.typed);
    list->Grid()->GotoRow(0);
    list->FindBox()->setText(c.typed);
    EXPECT_EQ(list->Grid()->GetCurrentID(), c.id);
  }
  EXPECT_EQ(list->Grid()->FindFirst(1, "x*z"), -1);
  list->Grid()->Filters().SetFilter("Name", true, "nothing*", 7, "", 0, 0);
  list->ShowLibrary(-1, -1);
  EXPECT_EQ(list->Grid()->GetNumberRows(), 0);
  EXPECT_EQ(list->CountText()->text(), QStringLiteral("0 records found."));
  list->Grid()->Filters().SetFilter("Name", true, "*m?", 7, "", 0, 0);
  list->ShowLibrary(-1, -1);
  EXPECT_EQ(list->CountText()->text(), QStringLiteral("3 records found."));
  list->Grid()->Filters().SetFilter("Name", true, "*grey*", 7, "", 0, 0);
  list->ShowLibrary(-1, -1);
  EXPECT_EQ(list->CountText()->text(), QStringLiteral("1 record found."));
}

// ---- 10. A copied window takes its own rows and its lite count -------------------------------

TEST_F(EditorWorkflowTest, ACopiedWindowTakesOnlyTheRowsOfItsLayoutAndItsLiteCount) {
  // Window 1: a one-lite type with rows left over from a two-lite layout; window 3: two lites.
  // Each lite names divider 1 of the library: a row the user chose, which the closing check keeps
  // while its lite exists.
  librecords::DuplicateLibraryRecord(GetMainDatabase(), kLibDivider, -1, 1, false);
  Sql("UPDATE Window SET WintypeID=(SELECT MIN(ID) FROM Wintypes WHERE LayoutID=1), NVisionAreas=2 WHERE ID=1");
  Sql("UPDATE Window SET WintypeID=(SELECT MIN(ID) FROM Wintypes WHERE LayoutID=2), NVisionAreas=1 WHERE ID=3");
  Sql("DELETE FROM FrameList");
  Sql("DELETE FROM GlzSysList");
  for (int window : {1, 3}) {
    const std::string w = std::to_string(window);
    for (int i = 1; i <= 8; ++i)
      Sql("INSERT INTO [FrameList] ([ParentID],[Index],[FrameID]) VALUES (" + w + "," + std::to_string(i) + ",1)");
    for (int i = 1; i <= 3; ++i) {
      Sql("INSERT INTO [GlzSysList] ([ParentID],[Index],[ChromicsIndex],[GlzSysID]) VALUES (" + w + "," +
          std::to_string(i) + ",0,1)");
      Sql("INSERT INTO [DividerList] ([ParentID],[Index],[DividerID]) VALUES (" + w + "," + std::to_string(i) + ",1)");
    }
  }
  struct Case {
    std::int32_t source;
    std::int32_t copy;
    int lites;
    int frames;
  };
  const Case cases[] = {{1, 201, 1, 4}, {3, 301, 2, 7}};
  auto frame = Start();
  for (const Case& c : cases) {
    CLibraryList* list = List(*frame, kLibWindow);
    ASSERT_NE(list, nullptr);
    SelectRow(*list, c.source);
    AcceptNewId(c.copy, false);
    list->OnCopyRecords();
  }
  frame->close();
  frame.reset();
  Reopen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string id = std::to_string(c.copy);
    EXPECT_EQ(Count("SELECT NVisionAreas FROM Window WHERE ID=" + id), c.lites);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GlzSysList WHERE ParentID=" + id), c.lites);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DividerList WHERE ParentID=" + id), c.lites);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FrameList WHERE ParentID=" + id), c.frames);
    EXPECT_EQ(Count("SELECT MAX([Index]) FROM FrameList WHERE ParentID=" + id), c.frames);
  }
}

// ---- 11. A new glazing system or window is out of date until calculated ----------------------

TEST_F(EditorWorkflowTest, NewGlazingSystemsAndWindowsAreOutOfDateAndShowTheQuestionMark) {
  auto frame = Start();
  std::vector<std::pair<std::string, std::int32_t>> made;
  for (const auto& [type, table] : {std::pair<int, std::string>{kLibGlzSys, "GlzSys"}, {kLibWindow, "Window"}}) {
    SCOPED_TRACE(table);
    CLibraryList* list = List(*frame, type);
    ASSERT_NE(list, nullptr);
    AcceptNewId();
    list->OnNewRecord();
    const std::int32_t id = list->Grid()->GetCurrentID();
    ASSERT_GT(id, 0);
    made.emplace_back(table, id);
    const long row = list->Grid()->GetCurrentRow();
    bool question = false;
    for (int c = 0; c < list->Grid()->GetNumberCols(); ++c) question = question || list->Grid()->DisplayText(c, row) == "?";
    EXPECT_TRUE(question) << "the results of a new record show \"?\"";
  }
  frame->close();
  frame.reset();
  Reopen();
  for (const auto& [table, id] : made)
    EXPECT_EQ(Count("SELECT Status FROM [" + table + "] WHERE ChromicsIndex=0 AND ID=" + std::to_string(id)) & kStatusOutOfDate,
              kStatusOutOfDate)
        << table;
}

}  // namespace

namespace {

// ---- The lists' look: sort direction, Find box, cut-off cells; the About box's date -----------

TEST_F(EditorWorkflowTest, TheSortOrderShowsItsDirectionAndSurvivesAUnitSwitchAndFindBoxesMatch) {
  auto frame = Start();
  CLibraryList* systems = List(*frame, kLibGlzSys);
  ASSERT_NE(systems, nullptr);
  const int findWidth = systems->FindBox()->width();
  CLibraryList* glass = List(*frame, kLibGlass);
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(glass->FindBox()->width(), findWidth);
  EXPECT_EQ(glass->Grid()->textElideMode(), Qt::ElideRight);
  // Name, descending, by two clicks on its heading.
  glass->Grid()->SortByColumn(1, 1);
  glass->Grid()->SortByColumn(1, -1);
  const auto order = [&] {
    std::vector<std::int32_t> ids;
    for (long r = 0; r < glass->Grid()->GetNumberRows(); ++r) ids.push_back(glass->Grid()->GetRowID(r));
    return ids;
  };
  const std::vector<std::int32_t> descending = order();
  ASSERT_EQ(descending.front(), 3);  // "Tint ..." first
  QHeaderView* header = glass->Grid()->horizontalHeader();
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  frame->OnSwitchUnits();
  EXPECT_EQ(order(), descending);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  List(*frame, kLibGap);
  glass = List(*frame, kLibGlass);
  EXPECT_EQ(order(), descending);
  EXPECT_EQ(glass->Grid()->horizontalHeader()->sortIndicatorSection(), 1);
}

TEST(AboutBox, TheBuildDateIsShownInTheLocalesDateFormat) {
  std::tm date{};
  date.tm_year = 2026 - 1900;
  date.tm_mon = 11;
  date.tm_mday = 16;
  char expected[64];
  std::strftime(expected, sizeof expected, "%x", &date);
  EXPECT_EQ(FormatBuildDate("Dec 16 2026"), expected);
  EXPECT_EQ(FormatBuildDate("dec  6 2026").size() > 0, true);
  for (const char* odd : {"", "Foo 16 2026", "Dec 40 2026", "16.12.2026"}) EXPECT_EQ(FormatBuildDate(odd), odd);
}

}  // namespace

// The detailed view opens the record the list has selected after the list's own New and Copy,
// whichever record the view showed before, in every library.
TEST_F(EditorWorkflowTest, TheDetailedViewOpensTheRecordTheListMadeWithNewOrCopy) {
  auto frame = Start();
  for (int type : {kLibGlass, kLibGap, kLibFrame, kLibDivider, kLibEnvCond, kLibShadingLayer, kLibShadeMaterial,
                   kLibGlzSys, kLibWindow}) {
    for (const char* command : {"new", "copy"}) {
      SCOPED_TRACE(std::to_string(type) + " " + command);
      frame->LibraryAction(type)->trigger();
      frame->OnDetailedView();
      auto* view = dynamic_cast<CF5DaoRecordView*>(frame->ActiveView());
      if (!view) continue;  // a library this program's lists show without an editor
      const std::int32_t before = ShownID(view);
      frame->OnListView();
      CLibraryList* list = frame->ActiveListView();
      ASSERT_NE(list, nullptr);
      if (std::string(command) == "copy") SelectRow(*list, before);
      AcceptNewId();
      if (std::string(command) == "new") list->OnNewRecord();
      else list->OnCopyRecords();
      const std::int32_t made = list->Grid()->GetCurrentID();
      ASSERT_NE(made, before);
      list->OnDetailedView();
      ASSERT_EQ(frame->ActiveView(), view);
      EXPECT_EQ(ShownID(view), made) << "the list highlights " << made << ", the view showed " << before;
    }
  }
}

// A record's name is what its list shows it by: a cleared name is refused on Save, naming the
// field, and the stored name stays, in every editor.
TEST_F(EditorWorkflowTest, AnEmptyNameIsRefusedOnSaveAndTheStoredNameStays) {
  auto frame = Start();
  struct Case {
    int type;
    const char* table;
  } cases[] = {{kLibGlass, "Glass"}, {kLibGap, "Gap"}, {kLibFrame, "frame"}, {kLibDivider, "divider"},
               {kLibEnvCond, "EnvCond"}, {kLibShadeMaterial, "ShadeMaterial"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    CLibraryList* list = List(*frame, c.type);
    ASSERT_NE(list, nullptr);
    AcceptNewId();
    list->OnNewRecord();
    const std::int32_t id = list->Grid()->GetCurrentID();
    frame->OnDetailedView();
    auto* view = dynamic_cast<CF5DaoRecordView*>(frame->ActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ShownID(view), id);
    const std::string key = std::string(" FROM [") + c.table + "] WHERE ID=" + std::to_string(id);
    const std::string stored = Text("SELECT Name" + key);
    ASSERT_FALSE(stored.empty());
    if (c.type == kLibFrame || c.type == kLibDivider) {  // a new one has no U-factor until one is typed
      Type(view->FindControl(1024), "2.5");
      Type(view->FindControl(1042), "2.9");
    }
    ui.calls.clear();
    Type(view->FindControl(1001), "   ");
    Click(view, "&Save");
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages().back().find("name"), std::string::npos) << Messages().back();
    EXPECT_EQ(Text("SELECT Name" + key), stored);
    // Mended, it saves.
    Type(view->FindControl(1001), "Named again");
    ui.calls.clear();
    Click(view, "&Save");
    EXPECT_TRUE(Messages().empty()) << LastMessage();
    EXPECT_EQ(Text("SELECT Name" + key), "Named again");
    frame->OnListView();
  }
}
