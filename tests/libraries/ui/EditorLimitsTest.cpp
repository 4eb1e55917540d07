// The library editors accept what the calculation accepts: each number the calculation reads
// is checked against the calculation's own table of limits, on top of the field's own check; a
// refused number names its field, keeps the focus and is not stored. A new frame starts without
// a U-factor, which Save asks for. Driven through the main window as a user types, checked in
// what the database holds, and for an accepted and a refused value through the program's own
// batch calculation.
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <cmath>
#include <filesystem>

#include "EditorTestSupport.h"
#include "base/CalcInputLimits.h"
#include "libraries/ui/EnvCondEdit.h"
#include "libraries/ui/FrameEdit.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/GlassEdit.h"
#include "mainframe/LibraryRecords.h"
#include "support/ProgramRun.h"

namespace {

using editors_test::MainWindowTest;
using editors_test::TextOf;
using editors_test::Type;
using mainframe_test::LibraryFixture;

class EditorLimitsTest : public MainWindowTest {
 protected:
  static void Sql(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }
  static long Count(const std::string& select) { return LibraryFixture::Count(select); }
  static std::string Text(const std::string& select) { return LibraryFixture::Text(select); }

  // Records of every library with an editor, none protected.
  void AddRecords() {
    Sql("INSERT INTO [frame] ([ID],[Name],[Uval],[U_edge],[Pfd],[Abs],[Source],[Type],[Status]) "
        "VALUES (7,'Wood',2.3,2.0,50,0.3,0,0,0)");
    Sql("INSERT INTO [divider] ([ID],[Name],[Uval],[U_edge],[Pfd],[Abs],[Source],[Type],[Status]) "
        "VALUES (7,'Bar',2.4,2.1,20,0.3,0,1,0)");
    ASSERT_EQ(librecords::DuplicateLibraryRecord(GetMainDatabase(), kLibGap, 1, 40, false), 40);
    ASSERT_EQ(librecords::DuplicateLibraryRecord(GetMainDatabase(), kLibEnvCond, -1, 8, false), 8);
    ASSERT_EQ(librecords::DuplicateLibraryRecord(GetMainDatabase(), kLibShadeMaterial, -1, 61, false), 61);
    Sql("UPDATE [gap] SET [Status]=0 WHERE [ID]=40");
    Sql("UPDATE [EnvCond] SET [Status]=0 WHERE [ID]=8");
    Sql("UPDATE [ShadeMaterial] SET [Status]=0 WHERE [ID]=61");
  }
};

// One typed value: the field it goes into, what the user types, and either the stored value
// it gives or the refusal (its text after the field name).
struct LimitCase {
  int library;
  std::int32_t id;
  int control;
  std::string field;     // the name the refusal gives
  std::string column;    // where the value is stored
  std::string table;     // the table and the rows of the record
  std::string typed;
  bool accepted;
  double stored;         // accepted: the value stored, in SI
  std::string refusal;   // refused: the message after "<field>: "
  int tab = 0;           // the conditions editor's tab (1: winter outside)
};

std::string Where(const LimitCase& c) {
  if (c.table == "Conditions") return "[ParentID]=" + std::to_string(c.id);
  return "[ID]=" + std::to_string(c.id);
}

TEST_F(EditorLimitsTest, EachEditorAcceptsWhatTheCalculationAcceptsAndRefusesTheRestByFieldName) {
  AddRecords();
  // Frame and divider U-factors: 0 passes the field's own check (no negative values) but not
  // the calculation's, which needs a U-factor greater than 0; the projected dimension must be
  // greater than 0 for both.
  const std::string u = "greater than 0 and at most 1000 W/m2-K.";
  const LimitCase cases[] = {
      {kLibFrame, 7, 1024, "Frame U-value", "Uval", "frame", "0", false, 0, "Please enter a number " + u},
      {kLibFrame, 7, 1024, "Frame U-value", "Uval", "frame", "1e30", false, 0, "Please enter a number " + u},
      {kLibFrame, 7, 1024, "Frame U-value", "Uval", "frame", "-1", false, 0,
       "Please enter a number of 0 or greater"},
      {kLibFrame, 7, 1024, "Frame U-value", "Uval", "frame", "1000", true, 1000, ""},
      {kLibFrame, 7, 1024, "Frame U-value", "Uval", "frame", "5.5", true, 5.5, ""},
      // Without an edge correlation the stored edge U-factor is calculated: 0 is refused.
      {kLibFrame, 7, 1042, "Edge of Glass", "U_edge", "frame", "0", false, 0, "Please enter a number " + u},
      {kLibFrame, 7, 1042, "Edge of Glass", "U_edge", "frame", "2.7", true, 2.7, ""},
      {kLibFrame, 7, 1042, "Edge of Glass", "U_edge", "frame", "1001", false, 0, "Please enter a number between 0 and 1000 W/m2-K."},
      {kLibFrame, 7, 1046, "Projected Frame Dimension", "Pfd", "frame", "0", false, 0,
       "Please enter a number greater than 0"},
      {kLibFrame, 7, 1046, "Projected Frame Dimension", "Pfd", "frame", "200000", false, 0,
       "Please enter a number greater than 0 and at most 100000 mm."},
      {kLibFrame, 7, 1046, "Projected Frame Dimension", "Pfd", "frame", "65", true, 65, ""},
      {kLibFrame, 7, 1047, "Material Abs", "Abs", "frame", "1.5", false, 0, "Please enter a number between 0 and 1"},
      {kLibDivider, 7, 1024, "Divider U-value", "Uval", "divider", "0", false, 0, "Please enter a number " + u},
      {kLibDivider, 7, 1024, "Divider U-value", "Uval", "divider", "3.1", true, 3.1, ""},
      // Glass: thickness and conductivity get the calculation's upper limits.
      {kLibGlass, 2, 1003, "Thickness", "Thickness", "Glass", "2000", false, 0,
       "Please enter a number greater than 0 and at most 1000 mm."},
      {kLibGlass, 2, 1003, "Thickness", "Thickness", "Glass", "0", false, 0, "Please enter a number greater than 0"},
      {kLibGlass, 2, 1003, "Thickness", "Thickness", "Glass", "12", true, 12, ""},
      {kLibGlass, 2, 1019, "Conductivity", "Conductivity", "Glass", "20000", false, 0,
       "Please enter a number greater than 0 and at most 10000 W/m-K."},
      {kLibGlass, 2, 1005, "Reflect, Front (Rsol1)", "Rsol1", "Glass", "1.2", false, 0,
       "Please enter a number between 0 and 1"},
      {kLibGlass, 2, 1005, "Reflect, Front (Rsol1)", "Rsol1", "Glass", "0.3", true, 0.3, ""},
      // A shade material is read into the same layer values and takes the glass limits.
      {kLibShadeMaterial, 61, 1003, "Thickness", "Thickness", "ShadeMaterial", "5000", false, 0,
       "Please enter a number greater than 0 and at most 1000 mm."},
      {kLibShadeMaterial, 61, 1003, "Thickness", "Thickness", "ShadeMaterial", "0.5", true, 0.5, ""},
      // Gases: the molecular weight and the pressure (shown in Pa in SI) within their limits, a
      // coefficient only needs to fit a float.
      {kLibGap, 40, 1031, "Molecular Weight", "MolecularWeight", "gap", "20000", false, 0,
       "Please enter a number greater than 0 and at most 10000."},
      {kLibGap, 40, 1031, "Molecular Weight", "MolecularWeight", "gap", "30.5", true, 30.5, ""},
      {kLibGap, 40, 1409, "Pressure", "Pressure", "gap", "200000000", false, 0,
       "Please enter a number greater than 0 and at most 100000000 Pa."},
      {kLibGap, 40, 1409, "Pressure", "Pressure", "gap", "90000", true, 90000, ""},
      {kLibGap, 40, 1159, "Conductivity A", "ConductivityA", "gap", "1e39", false, 0,
       "This number is too large to be stored."},
      {kLibGap, 40, 1159, "Conductivity A", "ConductivityA", "gap", "-0.001", true, -0.001, ""},
      // Conditions: the wind speed gets the calculation's upper limit; a temperature has the
      // same limits in both.
      {kLibEnvCond, 8, 1034, "Outside Wind Speed", "AirSpeed", "Conditions", "2000", false, 0,
       "Please enter a number between 0 and 1000 m/s.", 1},
      {kLibEnvCond, 8, 1034, "Outside Wind Speed", "AirSpeed", "Conditions", "7.5", true, 7.5, "", 1},
      {kLibEnvCond, 8, 1033, "Inside Air Temperature", "T", "Conditions", "900", false, 0, ""},
      {kLibEnvCond, 8, 1033, "Inside Air Temperature", "T", "Conditions", "-30", true, -30, ""},
  };
  auto frame = Start();
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.table + "." + c.column + " = " + c.typed);
    CF5DaoRecordView* view = nullptr;
    if (c.library == kLibFrame || c.library == kLibDivider) view = OpenRecord<CFrameEdit>(*frame, c.library, c.id);
    else if (c.library == kLibGlass || c.library == kLibShadeMaterial) view = OpenRecord<CGlassEdit>(*frame, c.library, c.id);
    else if (c.library == kLibGap) view = OpenRecord<CGapEdit>(*frame, c.library, c.id);
    else view = OpenRecord<CEnvCondEdit>(*frame, c.library, c.id);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ShownID(view), c.id);
    if (c.library == kLibEnvCond) view->findChild<QTabBar*>()->setCurrentIndex(c.tab);
    QWidget* field = view->FindControl(c.control);
    ASSERT_NE(field, nullptr);
    const std::string before = Text("SELECT SUM([" + c.column + "]) FROM [" + c.table + "] WHERE " + Where(c));
    ui.calls.clear();
    Type(field, QString::fromStdString(c.typed));
    Click(view, "&Save");
    if (c.accepted) {
      EXPECT_TRUE(Messages().empty()) << LastMessage();
      EXPECT_GE(Count("SELECT COUNT(*) FROM [" + c.table + "] WHERE " + Where(c) + " AND ABS([" + c.column + "] - (" +
                      std::to_string(c.stored) + ")) <= 1e-6 * (1 + ABS(" + std::to_string(c.stored) + "))"),
                1);
    } else {
      ASSERT_EQ(Messages().size(), 1u) << "one message for one refused value";
      if (c.refusal.empty()) EXPECT_EQ(Messages()[0].rfind(c.field + ": ", 0), 0u) << Messages()[0];
      else EXPECT_EQ(Messages()[0], c.field + ": " + c.refusal);
      EXPECT_EQ(frame->focusWidget(), field) << "the refused field keeps the focus";
      EXPECT_EQ(TextOf(field).toStdString(), c.typed) << "what was typed stays to be corrected";
      EXPECT_EQ(Text("SELECT SUM([" + c.column + "]) FROM [" + c.table + "] WHERE " + Where(c)), before);
      // Leaving the record drops the refused change instead of trapping the user.
      ui.yesNoAnswers.push_back(YesNoAnswer::Yes);  // save the changes?
      ui.yesNoAnswers.push_back(YesNoAnswer::Yes);  // they cannot be saved: discard them
      Click(view, "&List");
      EXPECT_NE(frame->ActiveListView(), nullptr) << "the list is reached";
    }
    frame->OnListView();
  }
  frame->close();
  frame.reset();
  Reopen();
  // What stayed: the last accepted value of each field, none of the refused ones.
  EXPECT_NEAR(std::stod(Text("SELECT Uval FROM frame WHERE ID=7")), 5.5, 1e-6);
  EXPECT_NEAR(std::stod(Text("SELECT Pfd FROM frame WHERE ID=7")), 65, 1e-4);
  EXPECT_NEAR(std::stod(Text("SELECT Uval FROM divider WHERE ID=7")), 3.1, 1e-6);
  EXPECT_NEAR(std::stod(Text("SELECT Thickness FROM Glass WHERE ID=2")), 12, 1e-5);
  EXPECT_NEAR(std::stod(Text("SELECT MolecularWeight FROM gap WHERE ID=40")), 30.5, 1e-5);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Conditions WHERE ParentID=8 AND (AirSpeed > 1000 OR T > 800)"), 0);
}

TEST_F(EditorLimitsTest, InIPUnitsTheRefusalGivesTheLimitsInTheUnitsShown) {
  AddRecords();
  theUnitSystem = 0;
  auto frame = Start();
  auto* editor = OpenRecord<CFrameEdit>(*frame, kLibFrame, 7);
  ASSERT_NE(editor, nullptr);
  // 1000 W/m2-K is 176.11 Btu/h-ft2-F.
  Type(editor->FindControl(1024), "200");
  Click(editor, "&Save");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Frame U-value: Please enter a number greater than 0 and at most 176.11 Btu/h-ft2-F.");
  ui.calls.clear();
  Type(editor->FindControl(1024), "176.11");
  Click(editor, "&Save");
  EXPECT_TRUE(Messages().empty()) << LastMessage();
  EXPECT_TRUE(WithinCalcInputLimit("frame", "Uval", std::stod(Text("SELECT Uval FROM frame WHERE ID=7"))));
  EXPECT_NEAR(std::stod(Text("SELECT Uval FROM frame WHERE ID=7")), 176.11 / 0.17611, 0.1);
}

// ---- A new frame has no U-factor until the user enters one --------------------------------

TEST_F(EditorLimitsTest, ANewFrameStartsWithoutAUFactorAndSaveAsksForItByName) {
  struct NewFrameCase {
    int library;
    const char* table;
    const char* field;
    bool fromList;  // New in the list, else the editor's New
  };
  const NewFrameCase starts[] = {{kLibFrame, "frame", "Frame U-value", true},
                          {kLibFrame, "frame", "Frame U-value", false},
                          {kLibDivider, "divider", "Divider U-value", true}};
  Sql("INSERT INTO [frame] ([ID],[Name],[Uval],[U_edge],[Pfd],[Source],[Type],[Status]) VALUES (7,'Wood',2.3,2,50,0,0,0)");
  auto frame = Start();
  std::vector<std::pair<std::string, std::int32_t>> made;
  for (const NewFrameCase& s : starts) {
    SCOPED_TRACE(std::string(s.table) + (s.fromList ? " list New" : " editor New"));
    ui.calls.clear();
    CFrameEdit* editor = nullptr;
    if (s.fromList) {
      CLibraryList* list = List(*frame, s.library);
      ASSERT_NE(list, nullptr);
      AcceptNewId();
      list->OnNewRecord();
      frame->OnDetailedView();
      editor = dynamic_cast<CFrameEdit*>(frame->ActiveView());
    } else {
      editor = OpenRecord<CFrameEdit>(*frame, s.library, 7);
      ASSERT_NE(editor, nullptr);
      AcceptNewId();
      Click(editor, "&New");
    }
    ASSERT_NE(editor, nullptr);
    const std::int32_t id = ShownID(editor);
    ASSERT_GT(id, 0);
    ASSERT_NE(id, 7);
    const std::string where = std::string(" FROM [") + s.table + "] WHERE ID=" + std::to_string(id);
    EXPECT_EQ(Count("SELECT COUNT(*)" + where + " AND Uval IS NULL"), 1) << "the template's 0 is not taken";
    QWidget* u = editor->FindControl(1024);
    EXPECT_TRUE(TextOf(u).isEmpty());

    // Filling the form from the top: the name, then on to the next field, is no error yet.
    Type(editor->FindControl(1001), "Typed frame");
    QTest::keyClick(editor->FindControl(1001), Qt::Key_Tab);
    EXPECT_TRUE(Messages().empty()) << LastMessage();
    // Save without a U-factor: refused by its name, the focus in it.
    Click(editor, "&Save");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], std::string(s.field) + ": Please enter a number greater than 0 and at most 1000 W/m2-K.");
    EXPECT_EQ(frame->focusWidget(), u);
    EXPECT_EQ(Count("SELECT COUNT(*)" + where + " AND Name='Typed frame'"), 0) << "nothing of the refused save is stored";
    // 0 is no U-factor either.
    ui.calls.clear();
    Type(u, "0");
    Click(editor, "&Save");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Count("SELECT COUNT(*)" + where + " AND Uval IS NULL"), 1);
    // With a U-factor, the edge of glass (calculated as stored while no edge correlation is
    // chosen) is asked for next.
    ui.calls.clear();
    Type(u, "3.2");
    Click(editor, "&Save");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Edge of Glass: Please enter a number greater than 0 and at most 1000 W/m2-K.");
    EXPECT_EQ(frame->focusWidget(), editor->FindControl(1042));
    ui.calls.clear();
    Type(editor->FindControl(1042), "2.8");
    Click(editor, "&Save");
    EXPECT_TRUE(Messages().empty()) << LastMessage();
    made.emplace_back(s.table, id);
    frame->OnListView();
  }

  // A new frame left without a U-factor and without changes: the user is not held.
  ui.calls.clear();
  CLibraryList* list = List(*frame, kLibFrame);
  AcceptNewId();
  list->OnNewRecord();
  const std::int32_t untouched = list->Grid()->GetCurrentID();
  frame->OnDetailedView();
  ASSERT_NE(frame->ActiveView(), nullptr);
  frame->LibraryAction(kLibGap)->trigger();
  EXPECT_EQ(frame->ActiveListView() ? frame->ActiveListView()->GetLibraryType() : -1, kLibGap);
  EXPECT_TRUE(Messages().empty()) << LastMessage();

  frame->close();
  frame.reset();
  Reopen();
  for (const auto& [table, id] : made) {
    EXPECT_NEAR(std::stod(Text("SELECT Uval FROM [" + table + "] WHERE ID=" + std::to_string(id))), 3.2, 1e-6) << table;
    EXPECT_NEAR(std::stod(Text("SELECT U_edge FROM [" + table + "] WHERE ID=" + std::to_string(id))), 2.8, 1e-6) << table;
    EXPECT_EQ(Text("SELECT Name FROM [" + table + "] WHERE ID=" + std::to_string(id)), "Typed frame") << table;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM frame WHERE Uval IS NULL AND ID=" + std::to_string(untouched)), 1);
}

// ---- End to end: what the editor accepts is calculated, what it refuses is not stored -------

#if defined(F7_PROGRAM) && defined(EXAMPLE_LIBRARY)
TEST_F(EditorLimitsTest, AValueTheEditorAcceptsIsCalculatedAndOneItRefusesCannotBeSaved) {
  // The example library: window 1 (one lite in a PVC frame, frame 4) calculates as shipped.
  CF5Database& db = GetMainDatabase();
  db.Close();
  std::filesystem::copy_file(EXAMPLE_LIBRARY, fixture.file, std::filesystem::copy_options::overwrite_existing);
  Reopen();
  const auto calcWindow = [&] {
    db.Close();
    const testing_support::ProgramRun run = testing_support::RunF7(
        {"-db", fixture.file.string(), "-idStart", "1", "-idStop", "1", "-calcWin", "-exit"},
        (fixture.folder / "stderr.txt").string());
    Reopen();
    return run;
  };
  ASSERT_EQ(calcWindow().exitCode, 0);
  const double shipped = std::stod(Text("SELECT UvalWinter FROM Window WHERE ID=1 AND ChromicsIndex=0"));
  ASSERT_EQ(Text("SELECT FrameID FROM FrameList WHERE ParentID=1 AND [Index]=1"), "4");

  auto frame = Start();
  auto* editor = OpenRecord<CFrameEdit>(*frame, kLibFrame, 4);
  ASSERT_NE(editor, nullptr);
  // The largest U-factor the editor accepts.
  Type(editor->FindControl(1024), "1000");
  Click(editor, "&Save");
  EXPECT_TRUE(Messages().empty()) << LastMessage();
  // One above it is refused and cannot be saved, not even by leaving.
  Type(editor->FindControl(1024), "1000.5");
  Click(editor, "&Save");
  ASSERT_EQ(Messages().size(), 1u);
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  Click(editor, "&List");
  frame->close();
  frame.reset();
  Reopen();
  EXPECT_NEAR(std::stod(Text("SELECT Uval FROM frame WHERE ID=4")), 1000, 1e-3);

  // So large a frame U-factor makes the frame pass on more of the sun's heat than falls on the
  // window (an SHGC of about 4.8): the calculation fails, names the window and the SHGC, and the
  // row keeps the results it had.
  const std::string before = Text("SELECT SHGC FROM Window WHERE ID=1 AND ChromicsIndex=0") + " " +
                             Text("SELECT Tvis FROM Window WHERE ID=1 AND ChromicsIndex=0");
  const testing_support::ProgramRun run = calcWindow();
  EXPECT_EQ(run.exitCode, 2) << run.errors;
  EXPECT_NE(run.errors.find("Window 1 ("), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("its SHGC "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("is above 1"), std::string::npos) << run.errors;
  EXPECT_NEAR(std::stod(Text("SELECT UvalWinter FROM Window WHERE ID=1 AND ChromicsIndex=0")), shipped, 1e-6);
  EXPECT_EQ(Text("SELECT SHGC FROM Window WHERE ID=1 AND ChromicsIndex=0") + " " +
                Text("SELECT Tvis FROM Window WHERE ID=1 AND ChromicsIndex=0"),
            before);
  EXPECT_NE(Count("SELECT Status FROM Window WHERE ID=1 AND ChromicsIndex=0") & 0x10, 0) << "marked out of date";

  // A frame saved without its U-factor is refused by the calculation with the column named.
  db.Execute("UPDATE frame SET Uval = NULL WHERE ID = 4", fenrik::dao::dbFailOnError);
  const testing_support::ProgramRun refused = calcWindow();
  EXPECT_EQ(refused.exitCode, 2);
}
#endif

}  // namespace
