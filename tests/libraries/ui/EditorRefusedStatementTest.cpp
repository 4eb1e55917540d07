// The editors' Save, New, Copy and Delete (glass, gap, glazing system, window, frame and
// conditions), refused at any statement that writes a row of the library: the command fails,
// closes its transaction and leaves every row of the library as it was, for every statement the
// command reaches.
#include <sqlite3.h>

#include <QLineEdit>
#include <functional>
#include <set>
#include <vector>

#include "EditorTestSupport.h"
#include "RefusedStatement.h"
#include "SqliteDump.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "libraries/ui/EnvCondEdit.h"
#include "libraries/ui/FrameEdit.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/GlassEdit.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/ui/DetailedViews.h"
#include "platform/dao/DaoConnection.h"
#include "window/ui/WindowEdit.h"

namespace {

using editors_test::MainWindowTest;
using editors_test::Type;

// Adds the glazing system and window editors to those the base fixture registers, since the base
// unregisters only its own six types. Each command below is replayed through the real main window.
class EditorRefusedStatementTest : public MainWindowTest {
 protected:
  // The glazing system and window editors, registered here only when no one else did.
  void SetUp() override {
    MainWindowTest::SetUp();
    if (!HasDetailedView(kLibGlzSys)) {
      RegisterGlzSysEditorViews();
      registered_.push_back(kLibGlzSys);
    }
    if (!HasDetailedView(kLibWindow)) {
      RegisterWindowEditors();
      registered_.push_back(kLibWindow);
    }
  }
  void TearDown() override {
    // Only the types this instance added are taken out, so a registration that was there before
    // the test outlives it.
    for (int type : registered_) UnregisterDetailedView(type);
    MainWindowTest::TearDown();
  }
  std::vector<int> registered_;
  // OpenRecord casts the active view to the class named here and gives null on a mismatch, so each
  // library needs its own editor class. Any library not tested for falls through to the window
  // editor.
  static CF5DaoRecordView* Open(CMainFrame& frame, int library, std::int32_t id) {
    if (library == kLibGap) return OpenRecord<CGapEdit>(frame, library, id);
    if (library == kLibGlass) return OpenRecord<CGlassEdit>(frame, library, id);
    if (library == kLibGlzSys) return OpenRecord<CGlzSysEdit>(frame, library, id);
    if (library == kLibFrame) return OpenRecord<CFrameEdit>(frame, library, id);
    if (library == kLibEnvCond) return OpenRecord<CEnvCondEdit>(frame, library, id);
    return OpenRecord<CWindowEdit>(frame, library, id);
  }
};

struct EditorCommand {
  const char* what;
  int library;
  std::int32_t id;     // the record shown
  const char* button;  // "&Save", "&New", "&Copy" or "&Delete"
  // The ID typed into the new-record dialog, for New as well as Copy. Save and Delete do not use
  // it.
  std::int32_t copyTo = 9000;
  bool overwrite = false;
};

// The rows only one of two dumps holds, for the message.
std::string Difference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::string text;
  const std::set<std::string> a(before.begin(), before.end()), b(after.begin(), after.end());
  for (const std::string& row : a)
    if (!b.count(row)) text += "\n  lost:  " + row.substr(0, 160);
  for (const std::string& row : b)
    if (!a.count(row)) text += "\n  added: " + row.substr(0, 160);
  return text;
}

}  // namespace

TEST_F(EditorRefusedStatementTest, AnEditorCommandRefusedAtAnyStatementLeavesTheLibraryAsItWas) {
  const EditorCommand commands[] = {
      {"Save of a renamed glass", kLibGlass, 2, "&Save"},
      {"Save of a renamed gap mixture", kLibGap, 104, "&Save"},
      {"Save of a renamed glazing system", kLibGlzSys, 3, "&Save"},
      {"Save of a renamed window", kLibWindow, 1, "&Save"},
      {"New glass", kLibGlass, 2, "&New"},
      {"New gap", kLibGap, 104, "&New"},
      {"New glazing system", kLibGlzSys, 3, "&New"},
      {"New window", kLibWindow, 1, "&New"},
      {"Copy of a glass", kLibGlass, 2, "&Copy"},
      {"Copy of a gap mixture", kLibGap, 104, "&Copy"},
      {"Copy of a glazing system over another", kLibGlzSys, 3, "&Copy", 2, true},
      {"Copy of a window over another", kLibWindow, 1, "&Copy", 3, true},
      {"Delete of a gap mixture", kLibGap, 104, "&Delete"},
      {"Delete of a glazing system", kLibGlzSys, 3, "&Delete"},
      {"Delete of a window", kLibWindow, 1, "&Delete"},
      {"Save of a renamed frame", kLibFrame, 7, "&Save"},
      {"Copy of a frame", kLibFrame, 7, "&Copy"},
      {"Delete of a frame", kLibFrame, 7, "&Delete"},
      {"Save of renamed conditions", kLibEnvCond, 1, "&Save"},
      {"New conditions", kLibEnvCond, 1, "&New"},
      {"Delete of conditions", kLibEnvCond, 1, "&Delete"},
  };
  // These changes come before the pristine copy is taken, so every run starts with them.
  CF5Database& db = GetMainDatabase();
  db.Execute("UPDATE gap SET Status = 0 WHERE ID = 104", fenrik::dao::dbFailOnError);
  db.Execute("UPDATE Glass SET Status = 0 WHERE ID = 2", fenrik::dao::dbFailOnError);
  // The conditions the glazing systems name, and a frame.
  ASSERT_EQ(librecords::DuplicateLibraryRecord(db, kLibEnvCond, -1, 1, false), 1);
  db.Execute("UPDATE EnvCond SET Status = 0 WHERE ID = 1", fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO frame (ID, Name, Uval, U_edge, Pfd, Abs, Source, Type, Status) "
             "VALUES (7, 'Wood', 2.3, 2.0, 50, 0.3, 0, 0, 0)",
             fenrik::dao::dbFailOnError);
  db.Close();
  const std::filesystem::path pristine = fixture.folder / "pristine.mdb";
  std::filesystem::copy_file(fixture.file, pristine, std::filesystem::copy_options::overwrite_existing);
  // One run of the command on a fresh copy of the library, statement nth refused (0: none): the
  // dumps before and after, the statements that wrote rows, and whether the refusal came.
  struct Outcome {
    std::vector<std::string> before, after;
    std::set<int> writing;
    bool refused = false;
    int depth = 0;
    std::string text;
  };
  // Plays one command from start-up to closed database. Because each call starts from the same
  // pristine file, a statement number found in one run can be used to refuse the same statement in
  // the next.
  const auto run = [&](const EditorCommand& c, int nth) {
    Outcome out;
    // An early return below leaves the database open, and its file is about to be overwritten.
    if (db.IsOpen()) db.Close();
    std::filesystem::copy_file(pristine, fixture.file, std::filesystem::copy_options::overwrite_existing);
    db.Open(1, fixture.file.string(), false, false, "");
    ui.calls.clear();
    // Answers the previous run queued but did not use would otherwise reply to this run's
    // questions.
    ui.yesNoAnswers.clear();
    {
      auto frame = Start();
      CF5DaoRecordView* editor = Open(*frame, c.library, c.id);
      // ASSERT_NE cannot be used in a lambda that returns a value, hence EXPECT_NE and a return by
      // hand. The caller then sees no writing statements or no refusal, and fails on that.
      EXPECT_NE(editor, nullptr);
      if (!editor) return out;
      EXPECT_EQ(ShownID(editor), c.id);
      const std::string button = c.button;
      if (button == "&Save") {
        auto* name = qobject_cast<QLineEdit*>(editor->FindControl(1001));
        EXPECT_NE(name, nullptr);
        if (!name) return out;
        Type(name, "Renamed in the editor");
        emit name->textEdited(name->text());
      }
      // The library as the user met it in the editor.
      out.before = testing_support::SqliteDump(fixture.file);
      // The answers are set up before the click, because the click does not come back until its
      // dialogs are answered.
      if (button == "&Delete") ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
      else if (button != "&Save") AcceptNewId(c.copyTo, c.overwrite);
      {
        testing_support::RefusedStatement rule(db.Connection()->Db());
        rule.Arm(nth);
        try {
          Click(editor, c.button);
          // Work the click has posted runs here, while the rule is still in force and errors are
          // still caught.
          QApplication::processEvents();
        } catch (const std::exception& e) {
          ADD_FAILURE() << "the command let an error through: " << e.what();
        }
        out.writing = rule.RowWritingStatements();
        out.refused = rule.Refused();
        out.text = rule.Text(nth);
      }
      // Read before the window and the database close, while a transaction the command left open
      // can still be seen.
      out.depth = db.TransactionDepth();
      if (nth > 0) EXPECT_FALSE(Messages().empty()) << "the refusal is not shown";
      // Leaving an editor whose Save was refused drops its changes.
      ui.yesNoAnswers.push_back(YesNoAnswer::No);
      ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
      frame.reset();
    }
    db.Close();
    // Dumped after the close, so the comparison covers what the file really keeps, including
    // anything written while leaving the editor.
    out.after = testing_support::SqliteDump(fixture.file);
    return out;
  };
  for (const EditorCommand& c : commands) {
    SCOPED_TRACE(c.what);
    // The unrefused run finds which statements write rows, and each of those is then refused in a
    // run of its own. If it reports {3, 5}, the command is played three times: with 0, 3 and 5.
    const Outcome whole = run(c, 0);
    if (whole.writing.empty()) {
      ADD_FAILURE() << "the command wrote nothing" << (Messages().empty() ? "" : Messages().back());
      continue;
    }
    // Without a visible change here, the equal dumps asked for below would prove nothing.
    EXPECT_FALSE(whole.after == whole.before) << "the command changed nothing";
    EXPECT_EQ(whole.depth, 0);
    for (int nth : whole.writing) {
      const Outcome refused = run(c, nth);
      // The set is ordered, so its last element is the highest statement number, not a count: {3,
      // 5} reads "statement 3 of 5".
      SCOPED_TRACE("statement " + std::to_string(nth) + " of " + std::to_string(*whole.writing.rbegin()) +
                   " refused: " + refused.text);
      // If the refusal never came, the checks after it would be judging an ordinary run, so the
      // test stops here.
      ASSERT_TRUE(refused.refused);
      EXPECT_EQ(refused.depth, 0) << "a transaction was left open";
      EXPECT_TRUE(refused.after == refused.before) << Difference(refused.before, refused.after);
    }
  }
  // Each completed run leaves the database closed; the test ends with it open, as it began.
  if (!db.IsOpen()) db.Open(1, fixture.file.string(), false, false, "");
}
