// Leaving a field: a refused value gives way to the stored one, the field keeps the focus and
// the record stays as stored, so that leaving the record asks nothing; a value changed and put
// back again is no change; a blank name is refused when its field is left. In SI and IP units.
#include <QApplication>
#include <QTabBar>

#include "EditorTestSupport.h"
#include "libraries/ui/EnvCondEdit.h"
#include "libraries/ui/FrameEdit.h"
#include "libraries/ui/GlassEdit.h"
#include "mainframe/LibraryRecords.h"

namespace {

using editors_test::MainWindowTest;
using editors_test::Screenshot;
using editors_test::TextOf;
using editors_test::Type;
using mainframe_test::LibraryFixture;

// One row of a test table: library and id choose the record to open, table and where the stored
// row to compare before and after. The blank-name test reads only those four, so its rows leave
// refused and other empty.
struct FieldCase {
  int library;
  std::int32_t id;
  int control;
  int tab;             // the conditions editor's tab
  std::string field;   // the name its messages give
  std::string table, where;
  std::string refused; // a value the field refuses
  std::string other;   // a value it takes
};

class LeftFieldTest : public MainWindowTest {
 protected:
  static void Sql(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }
  // Sets up the records the test tables name: frame 7 is inserted, conditions record 8 is made by
  // duplication, and glass 2 is expected to exist already. All three end with Status 0.
  void AddRecords() {
    Sql("INSERT INTO [frame] ([ID],[Name],[Uval],[U_edge],[Pfd],[Abs],[Source],[Type],[Status]) "
        "VALUES (7,'Wood',2.3,2.0,50,0.3,0,0,0)");
    // The copy must come out as ID 8, because the next UPDATE, the [ParentID]=8 lookup and the
    // test tables all rely on that number.
    ASSERT_EQ(librecords::DuplicateLibraryRecord(GetMainDatabase(), kLibEnvCond, -1, 8, false), 8);
    Sql("UPDATE [EnvCond] SET [Status]=0 WHERE [ID]=8");
    Sql("UPDATE [Glass] SET [Status]=0 WHERE [ID]=2");
  }
  // Flattens every field of every matching row into one string, such as "7|Wood|...", so a single
  // comparison notices a change in any column. No matching row gives an empty string.
  static std::string Row(const std::string& table, const std::string& where) {
    std::string all;
    fenrik::dao::DaoRecordset rs(&GetMainDatabase());
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "] WHERE " + where);
    for (; !rs.IsEOF(); rs.MoveNext())
      for (int i = 0; i < rs.GetFieldCount(); ++i) all += rs.GetFieldValue(i).AsString() + "|";
    rs.Close();
    return all;
  }
  // OpenRecord needs the editor class at compile time, so the library number is mapped to it here.
  // Any number other than frame or glass opens the conditions editor.
  static CF5DaoRecordView* Open(CMainFrame& frame, int library, std::int32_t id) {
    if (library == kLibFrame) return OpenRecord<CFrameEdit>(frame, library, id);
    if (library == kLibGlass) return OpenRecord<CGlassEdit>(frame, library, id);
    return OpenRecord<CEnvCondEdit>(frame, library, id);
  }
  // Focus moves (and fields are left) only in the active window.
  static bool Activate(QWidget& frame) {
    frame.activateWindow();
    return QTest::qWaitForWindowActive(&frame);
  }
  // Moving the focus to next is what makes the current field lose it. The second processEvents
  // gives work queued during the first a turn before the caller checks anything.
  static void Leave(QWidget*, QWidget* next) {
    next->setFocus();
    QApplication::processEvents();
    QApplication::processEvents();
  }
};


TEST_F(LeftFieldTest, ARefusedValueGivesWayToTheStoredOneAndAnUnchangedRecordAsksNothing) {
  AddRecords();
  // The temperature -500 lies below absolute zero in both Celsius and Fahrenheit, so one row
  // serves both unit systems. Its value is stored in Conditions, which is found by ParentID rather
  // than ID.
  const FieldCase cases[] = {
      {kLibGlass, 2, 1003, 0, "Thickness", "Glass", "[ID]=2", "-4", "5"},
      {kLibFrame, 7, 1024, 0, "Frame U-value", "frame", "[ID]=7", "-1", "4"},
      {kLibEnvCond, 8, 1033, 0, "Inside Air Temperature", "Conditions", "[ParentID]=8", "-500", "25"},
  };
  for (int units : {1, 0}) {
    // Set before Start, so the window is created under the units being tested.
    theUnitSystem = units;
    auto frame = Start();
    ASSERT_TRUE(Activate(*frame));
    for (const FieldCase& c : cases) {
      SCOPED_TRACE(c.field + (units ? " in SI" : " in IP"));
      CF5DaoRecordView* view = Open(*frame, c.library, c.id);
      ASSERT_NE(view, nullptr);
      if (c.library == kLibEnvCond) view->findChild<QTabBar*>()->setCurrentIndex(c.tab);
      QWidget* field = view->FindControl(c.control);
      QWidget* name = view->FindControl(1001);
      ASSERT_NE(field, nullptr);
      // Taken from the editor rather than written out as a number, because the displayed text may
      // differ between SI and IP.
      const QString shown = TextOf(field);
      // For the conditions record this joins the child row and its EnvCond parent, so a change to
      // either shows. For the others the same row is simply read twice.
      const std::string before = Row(c.table, c.where) + Row(c.table == "Conditions" ? "EnvCond" : c.table,
                                                             c.table == "Conditions" ? "[ID]=8" : c.where);
      ui.calls.clear();

      // Refused: one message naming the field; the stored value back in it, with the focus.
      Type(field, QString::fromStdString(c.refused));
      Leave(field, name);
      ASSERT_EQ(Messages().size(), 1u);
      // rfind with position 0 matches only at the start, so the message must begin with, for
      // example, "Thickness: ".
      EXPECT_EQ(Messages()[0].rfind(c.field + ": ", 0), 0u) << Messages()[0];
      EXPECT_EQ(TextOf(field), shown);
      EXPECT_EQ(QApplication::focusWidget(), field);
      Screenshot(frame.get(), std::string("refused-field-") + std::to_string(c.library) + (units ? "-si" : "-ip"));

      // The same refused text typed again is refused again, by name.
      Type(field, QString::fromStdString(c.refused));
      Leave(field, name);
      // The count runs on from the first refusal: one message then, one more now.
      EXPECT_EQ(Messages().size(), 2u);
      EXPECT_EQ(TextOf(field), shown);

      // A value taken and then the stored one typed back: no change.
      Type(field, QString::fromStdString(c.other));
      Leave(field, name);
      Type(field, shown);
      Leave(field, name);
      // Still two: neither the accepted value nor the restored one may add a message.
      EXPECT_EQ(Messages().size(), 2u) << LastMessage();
      Click(view, "&List");
      EXPECT_NE(frame->ActiveListView(), nullptr) << "the list is reached";
      // The streamed text is evaluated only when the check fails, so front() is never called on an
      // empty list.
      EXPECT_TRUE(ui.CallsOf("AskYesNo").empty()) << ui.CallsOf("AskYesNo").front().text;
      EXPECT_EQ(Row(c.table, c.where) + Row(c.table == "Conditions" ? "EnvCond" : c.table,
                                           c.table == "Conditions" ? "[ID]=8" : c.where),
                before);
    }
    frame->close();
    // The window is destroyed before Reopen, and the next pass starts a new one in the other
    // units.
    frame.reset();
    Reopen();
  }
}

TEST_F(LeftFieldTest, ARefusalThatStaysToTheSaveIsNamedWhenLeavingAsks) {
  AddRecords();
  auto frame = Start();
  ASSERT_TRUE(Activate(*frame));
  auto* view = OpenRecord<CFrameEdit>(*frame, kLibFrame, 7);
  ASSERT_NE(view, nullptr);
  // There is no Leave here: the 0 is still in the focused field when List is clicked, so the
  // refusal comes up while leaving the record.
  Type(view->FindControl(1046), "0");
  // The answers are queued in the order of the questions, so the save question must come first.
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);  // save the changes?
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);  // they cannot be saved: discard them
  Click(view, "&List");
  const auto asked = ui.CallsOf("AskYesNo");
  ASSERT_FALSE(asked.empty());
  // The last question is the discard one, and it must carry both the field's name and the reason
  // for the refusal.
  EXPECT_EQ(asked.back().text,
            "The changes to the current Frame cannot be saved (Projected Frame Dimension: Please enter a number "
            "greater than 0). Do you want to discard them?");
  frame->close();
}

TEST_F(LeftFieldTest, ABlankNameIsRefusedWhenItsFieldIsLeft) {
  AddRecords();
  const FieldCase cases[] = {
      {kLibGlass, 2, 1001, 0, "Name", "Glass", "[ID]=2", "", ""},
      {kLibFrame, 7, 1001, 0, "Name", "frame", "[ID]=7", "", ""},
      {kLibEnvCond, 8, 1001, 0, "Name", "EnvCond", "[ID]=8", "", ""},
  };
  for (int units : {1, 0}) {
    theUnitSystem = units;
    auto frame = Start();
    ASSERT_TRUE(Activate(*frame));
    for (const FieldCase& c : cases) {
      SCOPED_TRACE(std::to_string(c.library) + (units ? " in SI" : " in IP"));
      CF5DaoRecordView* view = Open(*frame, c.library, c.id);
      ASSERT_NE(view, nullptr);
      QWidget* name = view->FindControl(1001);
      const QString shown = TextOf(name);
      const std::string before = Row(c.table, c.where);
      ui.calls.clear();
      // Spaces instead of an empty string, so a name made only of whitespace must count as blank
      // too.
      Type(name, "   ");
      // The focus goes to another field of the same editor, the one the first test edits for that
      // library.
      Leave(name, view->FindControl(c.library == kLibGlass ? 1003 : c.library == kLibFrame ? 1024 : 1033));
      ASSERT_EQ(Messages().size(), 1u) << "refused when the field is left, not at Save";
      EXPECT_NE(Messages()[0].find("Please enter a name: the lists show the record by it."), std::string::npos);
      EXPECT_EQ(TextOf(name), shown);
      EXPECT_EQ(QApplication::focusWidget(), name);
      if (c.library == kLibGlass) Screenshot(frame.get(), std::string("blank-name-") + (units ? "si" : "ip"));
      // With the stored name back in the field, going to the list must raise no question and leave
      // the row as it was.
      Click(view, "&List");
      EXPECT_TRUE(ui.CallsOf("AskYesNo").empty());
      EXPECT_EQ(Row(c.table, c.where), before);
    }
    frame->close();
    frame.reset();
    Reopen();
  }
}

}  // namespace
