// A Save that is refused writes nothing: every table of the library holds the same rows after
// it as before, whatever the editor and whatever the reason, and a good change typed before
// the refused one does not slip through either.
#include <QAbstractButton>
#include <QComboBox>
#include <QTabBar>
#include <algorithm>
#include <functional>

#include "EditorTestSupport.h"
#include "FailingWritesVfs.h"
#include "libraries/ui/EnvCondEdit.h"
#include "libraries/ui/FrameEdit.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/GasMixAddDlg.h"
#include "libraries/ui/GlassEdit.h"
#include "libraries/ui/MixGrid.h"
#include "mainframe/LibraryRecords.h"

namespace {

using editors_test::MainWindowTest;
using editors_test::Type;
using mainframe_test::LibraryFixture;

// Every row of every table of the open library, as text, sorted.
std::vector<std::string> Dump() {
  CF5Database& db = GetMainDatabase();
  std::vector<std::string> rows;
  for (const std::string& table : db.GetTableDefNames()) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "]");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row = table + ":";
      for (int i = 0; i < rs.GetFieldCount(); ++i) row += rs.GetFieldValue(i).AsString() + "|";
      rows.push_back(row);
    }
    rs.Close();
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The rows only one of the dumps holds, for the failure message.
std::string Difference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::string text;
  for (const auto& r : gone) text += "  - " + r + "\n";
  for (const auto& r : added) text += "  + " + r + "\n";
  return text;
}

class RefusedSaveTest : public MainWindowTest {
 protected:
  static void Sql(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }

  // Records of every library with an editor here, none protected.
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
    Sql("UPDATE [Glass] SET [Status]=0 WHERE [ID]=2");
  }

  static CF5DaoRecordView* Open(CMainFrame& frame, int library, std::int32_t id) {
    if (library == kLibFrame || library == kLibDivider) return OpenRecord<CFrameEdit>(frame, library, id);
    if (library == kLibGlass || library == kLibShadeMaterial) return OpenRecord<CGlassEdit>(frame, library, id);
    if (library == kLibGap) return OpenRecord<CGapEdit>(frame, library, id);
    return OpenRecord<CEnvCondEdit>(frame, library, id);
  }

  // Adds a component to the mixture shown, through the editor's Add dialog.
  static void AddComponent(QWidget* gap, const std::string& name, const char* percent) {
    OnNextModal([name, percent](QWidget* w) {
      auto* dlg = qobject_cast<CGasMixAddDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      auto* combo = dlg->findChild<QComboBox*>();
      const int at = combo->findText(QString::fromStdString(name));
      ASSERT_GE(at, 0) << name;
      combo->setCurrentIndex(at);
      dlg->findChild<QLineEdit*>()->setText(percent);
      dlg->accept();
    });
    Click(gap, "Add");
  }
};

struct RefusalCase {
  const char* what;
  int library;
  std::int32_t id;
  // The edits before Save; the last of them is refused.
  std::function<void(CF5DaoRecordView*)> edit;
  std::string message;  // the start of the refusal shown
};

}  // namespace

TEST_F(RefusedSaveTest, ARefusedSaveLeavesEveryTableAsItWas) {
  AddRecords();
  const auto typed = [](int control, const char* text, int tab = 0) {
    return [control, text, tab](CF5DaoRecordView* view) {
      Type(view->FindControl(1001), "Renamed before the refused change");
      if (tab) view->findChild<QTabBar*>()->setCurrentIndex(tab);
      Type(view->FindControl(control), text);
    };
  };
  const std::string tooLong(300, 'n');
  const auto longName = [&tooLong](CF5DaoRecordView* view) {
    Type(view->FindControl(1001), QString::fromStdString(tooLong));
  };
  const RefusalCase cases[] = {
      {"gap: a mixture of 90 % and 20 %", kLibGap, 40,
       [](CF5DaoRecordView* view) {
         Type(view->FindControl(1001), "Renamed before the refused change");
         qobject_cast<QAbstractButton*>(view->FindControl(1151))->click();
         AddComponent(view, "Krypton", "90");
         AddComponent(view, "Air", "20");
       },
       "Gap mixture percentages must be"},
      {"gap: a molecular weight of 0", kLibGap, 40, typed(1031, "0"), "Molecular Weight: "},
      {"gap: a name longer than its field", kLibGap, 40, longName, ""},
      {"frame: a projected dimension of 0", kLibFrame, 7, typed(1046, "0"), "Projected Frame Dimension: "},
      {"divider: a U-factor of 0", kLibDivider, 7, typed(1024, "0"), "Divider U-value: "},
      {"glass: a thickness of 0", kLibGlass, 2, typed(1003, "0"), "Thickness: "},
      {"glass: a name longer than its field", kLibGlass, 2, longName, ""},
      {"shade material: a thickness of 5000", kLibShadeMaterial, 61, typed(1003, "5000"), "Thickness: "},
      {"conditions: a wind speed of 2000", kLibEnvCond, 8, typed(1034, "2000", 1), "Outside Wind Speed: "},
      {"conditions: a good wind speed, then a name longer than its field", kLibEnvCond, 8,
       [&tooLong](CF5DaoRecordView* view) {
         view->findChild<QTabBar*>()->setCurrentIndex(1);
         Type(view->FindControl(1034), "7.5");
         view->findChild<QTabBar*>()->setCurrentIndex(0);
         Type(view->FindControl(1001), QString::fromStdString(tooLong));
       },
       ""},
  };
  auto frame = Start();
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    CF5DaoRecordView* view = Open(*frame, c.library, c.id);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ShownID(view), c.id);
    const std::vector<std::string> before = Dump();
    ui.calls.clear();
    c.edit(view);
    Click(view, "&Save");
    ASSERT_FALSE(Messages().empty()) << "the save is refused";
    EXPECT_EQ(Messages().back().rfind(c.message, 0), 0u) << Messages().back();
    const std::vector<std::string> after = Dump();
    EXPECT_TRUE(before == after) << Difference(before, after);
    // Leaving drops the refused changes, and still nothing is written.
    ui.yesNoAnswers.push_back(YesNoAnswer::Yes);  // save the changes?
    ui.yesNoAnswers.push_back(YesNoAnswer::Yes);  // they cannot be saved: discard them
    Click(view, "&List");
    EXPECT_NE(frame->ActiveListView(), nullptr) << "the list is reached";
    const std::vector<std::string> left = Dump();
    EXPECT_TRUE(before == left) << Difference(before, left);
  }
}

// Components added, edited and removed are written only by a Save that passes.
TEST_F(RefusedSaveTest, MixtureComponentsReachTheLibraryOnlyWithAnAcceptedSave) {
  AddRecords();
  auto frame = Start();
  auto* gap = OpenDetailed<CGapEdit>(*frame, kLibGap);
  ASSERT_NE(gap, nullptr);
  AcceptNewId();
  Click(gap, "&New");
  const std::string id = std::to_string(ShownID(gap));
  Type(gap->FindControl(1001), "Krypton 90 / air 10");
  qobject_cast<QAbstractButton*>(gap->FindControl(1151))->click();
  AddComponent(gap, "Krypton", "90");
  AddComponent(gap, "Air", "20");
  const auto stored = [&id] { return LibraryFixture::Count("SELECT COUNT(*) FROM GapMixtures WHERE ParentID=" + id); };
  EXPECT_EQ(stored(), 0) << "nothing before Save";
  Click(gap, "&Save");
  EXPECT_EQ(Messages().back(), "Gap mixture percentages must be greater than 0 and less than or equal to 100.");
  EXPECT_EQ(stored(), 0);
  editors_test::Screenshot(gap, "gap-editor-refused-mixture");
  // 20 % -> 10 %: the sum is 100 % and the save goes through, with both components.
  ui.calls.clear();
  gap->OnPercentEdited(1, "10");
  EXPECT_EQ(stored(), 0);
  Click(gap, "&Save");
  EXPECT_TRUE(Messages().empty()) << Messages().back();
  EXPECT_EQ(stored(), 2);
  EXPECT_EQ(LibraryFixture::Count("SELECT nGasses FROM gap WHERE ID=" + id), 2);
  EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT SUM(Percentage) FROM GapMixtures WHERE ParentID=" + id)), 1.0, 1e-6);
  const double weight = 0.9 * std::stod(LibraryFixture::Text("SELECT MolecularWeight FROM gap WHERE Name='Krypton'")) +
                        0.1 * std::stod(LibraryFixture::Text("SELECT MolecularWeight FROM gap WHERE Name='Air'"));
  EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT MolecularWeight FROM gap WHERE ID=" + id)), weight, 1e-3);
  // A component removed and the change dropped on leaving: both rows stay.
  gap->MixGrid()->GotoRow(1);
  gap->OnDeleteComponent();
  EXPECT_EQ(stored(), 2);
  ui.yesNoAnswers.push_back(YesNoAnswer::No);  // save the changes? no
  Click(gap, "&List");
  EXPECT_EQ(stored(), 2);
  EXPECT_EQ(LibraryFixture::Count("SELECT nGasses FROM gap WHERE ID=" + id), 2);
}

// The database refuses the record's row (a name longer than its field) after the rows that
// belong to it were accepted: none of them stays, and every change is still there to be saved
// once the name fits.
TEST_F(RefusedSaveTest, ChangesRefusedByTheDatabaseAreAllStoredByTheNextSave) {
  AddRecords();
  const QString tooLong(300, QChar('n'));
  auto frame = Start();
  {
    SCOPED_TRACE("conditions");
    CF5DaoRecordView* view = Open(*frame, kLibEnvCond, 8);
    ASSERT_NE(view, nullptr);
    view->findChild<QTabBar*>()->setCurrentIndex(1);
    Type(view->FindControl(1034), "7.5");
    view->findChild<QTabBar*>()->setCurrentIndex(0);
    Type(view->FindControl(1001), tooLong);
    Click(view, "&Save");
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(LibraryFixture::Text("SELECT AirSpeed FROM Conditions WHERE ParentID=8 AND [Index]=2"), "5.5");
    ui.calls.clear();
    Type(view->FindControl(1001), "Windy");
    Click(view, "&Save");
    EXPECT_TRUE(Messages().empty()) << Messages().back();
    EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM EnvCond WHERE ID=8"), "Windy");
    EXPECT_EQ(LibraryFixture::Text("SELECT AirSpeed FROM Conditions WHERE ParentID=8 AND [Index]=2"), "7.5");
    frame->OnListView();
  }
  {
    SCOPED_TRACE("gap mixture");
    auto* gap = OpenRecord<CGapEdit>(*frame, kLibGap, 40);
    ASSERT_NE(gap, nullptr);
    ui.calls.clear();
    qobject_cast<QAbstractButton*>(gap->FindControl(1151))->click();
    AddComponent(gap, "Krypton", "90");
    AddComponent(gap, "Air", "10");
    Type(gap->FindControl(1001), tooLong);
    Click(gap, "&Save");
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GapMixtures WHERE ParentID=40"), 0);
    ui.calls.clear();
    Type(gap->FindControl(1001), "Krypton 90 / air 10");
    Click(gap, "&Save");
    EXPECT_TRUE(Messages().empty()) << Messages().back();
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GapMixtures WHERE ParentID=40"), 2);
    EXPECT_EQ(LibraryFixture::Count("SELECT nGasses FROM gap WHERE ID=40"), 2);
  }
}

// The file refuses the save's commit (a full disk): the library keeps the record as it was, and
// the changes, of the record's row and of the rows that belong to it, wait for the next save.
TEST_F(RefusedSaveTest, ASaveWhoseCommitTheFileRefusesIsStoredWholeByTheNextSave) {
  AddRecords();
  testing_support::FailingWritesVfs vfs;
  Reopen();
  auto frame = Start();
  CF5DaoRecordView* view = Open(*frame, kLibEnvCond, 8);
  ASSERT_NE(view, nullptr);
  const std::vector<std::string> before = Dump();
  view->findChild<QTabBar*>()->setCurrentIndex(1);
  Type(view->FindControl(1034), "7.5");
  view->findChild<QTabBar*>()->setCurrentIndex(0);
  Type(view->FindControl(1001), "Windy");
  ui.calls.clear();
  testing_support::FailingWritesVfs::FailNextDatabaseWrite();
  Click(view, "&Save");
  ASSERT_EQ(testing_support::FailingWritesVfs::Failures(), 1);
  ASSERT_FALSE(Messages().empty());
  EXPECT_NE(Messages().back().find("could not be saved"), std::string::npos) << Messages().back();
  const std::vector<std::string> after = Dump();
  EXPECT_TRUE(before == after) << Difference(before, after);
  ui.calls.clear();
  Click(view, "&Save");
  EXPECT_TRUE(Messages().empty()) << Messages().back();
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM EnvCond WHERE ID=8"), "Windy");
  EXPECT_EQ(LibraryFixture::Text("SELECT AirSpeed FROM Conditions WHERE ParentID=8 AND [Index]=2"), "7.5");
}
