// The list view's commands: the row count, New, Copy, Delete, the Glass filter, Export and Import.
#include <sys/resource.h>
#include <csignal>
#include <QCheckBox>
#include <QFileDialog>
#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QProgressDialog>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

#include "GuiTestSupport.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "base/ProgressDlg.h"
#include "base/ui/QtUserInterface.h"
#include "base/ui/ProgressWindow.h"
#include "glzsys/GlzSysServices.h"
#include "libraries/GlassRS.h"
#include "libraries/PrismoDatabase.h"
#include "mainframe/PrismoImport.h"
#include "shading/ShadingServices.h"
#include "database/ui/GetNewRecordID.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/ListCalcDlg.h"
#include "mainframe/ui/ExportDlg.h"
#include "mainframe/ui/ImportDlg.h"
#include "mainframe/ui/RecordTrafficDlg.h"
#include "database/SchemaV59.h"
#include <QListWidget>
#include <QMessageBox>
#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <set>
#include <fstream>

#include "FailingWritesVfs.h"
#include "RefusedStatement.h"
#include "SqliteDump.h"
#include "mainframe/GapPropertiesTable.h"
#include "platform/dao/DaoConnection.h"
#include "StoredRows.h"
#include "KaldeModelWriter.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "kalde/KaldeDocument.h"

using mainframe_test::GuiTest;
using mainframe_test::LibraryFixture;

namespace {

class LibraryListTest : public GuiTest {
 protected:
  // Answers the next new-record dialog: each text in turn is typed and OK pressed; the
  // dialog's proposal is kept in proposed.
  void AnswerNewId(std::vector<QString> texts, bool overwrite = false) {
    OnNextModal([this, texts, overwrite](QWidget* w) {
      auto* dlg = qobject_cast<CGetNewRecordID*>(w);
      ASSERT_NE(dlg, nullptr);
      proposed = dlg->IdEdit()->text();
      prompt = dlg->MessageBox()->toPlainText();
      dlg->OverwriteBox()->setChecked(overwrite);
      for (const QString& t : texts) {
        if (!dlg->isVisible()) break;
        dlg->IdEdit()->setText(t);
        QMetaObject::invokeMethod(dlg, "accept", Qt::DirectConnection);
        if (dlg->isVisible()) ++refusals;
      }
      if (dlg->isVisible()) dlg->reject();
    });
  }
  void SelectRows(CLibraryList& view, std::vector<std::int32_t> ids) {
    CLibraryGrid* g = view.Grid();
    g->clearSelection();
    for (std::int32_t id : ids)
      for (long r = 0; r < g->GetNumberRows(); ++r)
        if (g->GetRowID(r) == id)
          g->selectionModel()->select(g->model()->index(static_cast<int>(r), 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QString proposed;
  QString prompt;  // the new-ID dialog's text
  int refusals = 0;
};

}  // namespace

TEST_F(LibraryListTest, TheCountTextTitleAndGlassOnlyControls) {
  CLibraryList glass(kLibGlass);
  glass.OnInitialUpdate();
  EXPECT_EQ(glass.CountText()->text().toStdString(), "4 records found.");
  EXPECT_EQ(glass.TitleText()->text().toStdString(), "Glass Library (" + GetMainDatabase().GetName() + ")");
  EXPECT_FALSE(glass.NfrcOnly()->isHidden());
  EXPECT_FALSE(glass.DetailedButton()->isEnabled());
  EXPECT_FALSE(glass.DetailedButton()->toolTip().isEmpty());
  CLibraryList gap(kLibGap);
  gap.OnInitialUpdate();
  EXPECT_TRUE(gap.NfrcOnly()->isHidden());
  glass.NfrcOnly()->setChecked(true);
  glass.OnNfrcOnly();
  EXPECT_EQ(glass.CountText()->text().toStdString(), "1 record found.");
  glass.NfrcOnly()->setChecked(false);
  glass.OnNfrcOnly();
  EXPECT_EQ(glass.Grid()->GetNumberRows(), 4);
}

// The grid fills the view to 5 pixels inside its right and bottom edges, at every size.
TEST_F(LibraryListTest, TheGridFollowsTheViewToFivePixelsInsideItsEdges) {
  CLibraryList list(kLibGlass);
  list.OnInitialUpdate();
  const QSize smallest = list.minimumSizeHint().expandedTo(QSize(600, 400));
  list.resize(smallest);
  list.show();
  QApplication::processEvents();
  const QPoint corner = list.Grid()->geometry().topLeft();
  for (const QSize grow : {QSize(0, 0), QSize(240, 160), QSize(60, 30)}) {
    list.resize(smallest + grow);
    QApplication::processEvents();
    ASSERT_EQ(list.size(), smallest + grow);
    const QRect g = list.Grid()->geometry();
    EXPECT_EQ(g.topLeft(), corner) << grow.width();
    EXPECT_EQ(g.x() + g.width(), list.width() - 5) << grow.width();
    EXPECT_EQ(g.y() + g.height(), list.height() - 5) << grow.width();
  }
}

// Calc belongs to the Window, Glazing System, Frame and Divider lists; in the others it keeps
// its place and is disabled.
TEST_F(LibraryListTest, CalcIsShownDisabledOutsideItsFourLibraries) {
  for (int type : {kLibGlass, kLibGap, kLibEnvCond, kLibShadingLayer, kLibShadeMaterial}) {
    SCOPED_TRACE(type);
    CLibraryList list(type);
    list.OnInitialUpdate();
    list.show();
    EXPECT_FALSE(list.CalcButton()->isHidden());
    EXPECT_FALSE(list.CalcButton()->isEnabled());
    EXPECT_EQ(list.CalcButton()->text().toStdString(), "Calc");
  }
}

// A group of the list's Calc whose commit fails (the disk refuses the database's pages) stops
// the run, not the program: the records of the groups committed before stay calculated, those
// of the failed group are as they were, the user reads why the calculation stopped, and the
// next Calc, with room on the disk again, calculates them all.
TEST_F(LibraryListTest, CalcWhoseGroupCannotBeCommittedStopsWithAMessageAndKeepsWhatWasStored) {
  struct Case {
    int type;
    const char* table;
    std::vector<std::int32_t> ids;  // as the list has them
  };
  for (const Case& c : {Case{kLibGlzSys, "GlzSys", {1, 2, 3, 101}}, Case{kLibWindow, "Window", {1, 2, 3}}}) {
    SCOPED_TRACE(c.table);
    LibraryFixture fresh;
    ui.calls.clear();
    // The library opened again through the file layer that can refuse a write.
    const testing_support::FailingWritesVfs vfs;
    CF5Database& db = GetMainDatabase();
    db.Close();
    db.Open(1, fresh.file.string(), false, false, "");
    const auto tvis = [&](std::int32_t id) {
      return LibraryFixture::Text("SELECT Tvis FROM [" + std::string(c.table) + "] WHERE ID=" + std::to_string(id));
    };
    std::map<std::int32_t, std::string> before;
    for (std::int32_t id : c.ids) before[id] = tvis(id);
    const std::int32_t first = c.ids[0], second = c.ids[1];
    // The first record takes longer than a group: its group commits after it. The second arms
    // the failure: the commit of its group fails, whenever it comes.
    librecords::SetRecordCalc(c.type, [&](std::int32_t id) {
      db.Execute("UPDATE [" + std::string(c.table) + "] SET Tvis=0.25 WHERE ID=" + std::to_string(id),
                 fenrik::dao::dbFailOnError);
      if (id == first) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (id == second && vfs.Failures() == 0) testing_support::FailingWritesVfs::FailNextDatabaseWrite();
      return 0;
    });
    const int savedThreads = thePreferences.CalcThreads;
    thePreferences.CalcThreads = 1;
    CLibraryList list(c.type);
    list.OnInitialUpdate();
    const auto calcAll = [&] {
      OnNextModal([](QWidget* w) {
        auto* dlg = qobject_cast<CListCalcDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->AllButton()->setChecked(true);
        dlg->accept();
      });
      list.OnCalc();
    };
    calcAll();
    EXPECT_EQ(vfs.Failures(), 1);
    EXPECT_EQ(db.TransactionDepth(), 0);
    // Why the run stopped, in the run's message log.
    const auto logs = ui.CallsOf("MessageLog");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].text.find("The calculation stopped"), std::string::npos) << logs[0].text;
    EXPECT_NE(logs[0].text.find("The disk is full"), std::string::npos) << logs[0].text;
    // The first record's group was committed; the failed group's records are as they were.
    EXPECT_EQ(tvis(first), "0.25");
    for (std::int32_t id : c.ids)
      if (id != first) { EXPECT_EQ(tvis(id), before[id]) << id; }
    EXPECT_EQ(list.Grid()->GetNumberRows(), static_cast<long>(c.ids.size()));
    // The program goes on: the next Calc stores every record.
    ui.calls.clear();
    calcAll();
    EXPECT_TRUE(ui.CallsOf("MessageLog").empty());
    for (std::int32_t id : c.ids) EXPECT_EQ(tvis(id), "0.25") << id;
    EXPECT_EQ(db.TransactionDepth(), 0);
    thePreferences.CalcThreads = savedThreads;
    librecords::SetRecordCalc(c.type, nullptr);
    db.Close();
  }
}

// The list's Calc of several records shows one progress window, titled after what it
// calculates, though each record's calculation shows its own steps in the program's progress
// window (as the optics do); Cancel there stops the run before the next record.
TEST_F(LibraryListTest, CalcOfSeveralRecordsShowsOneProgressWindow) {
  QtUserInterface qt;
  ScopedUserInterface installed(qt);
  ProgressDlg dlg(nullptr);
  ProgressDlg* const saved = theProgressDlg;
  theProgressDlg = &dlg;
  std::vector<QStringList> shown;  // the visible progress windows' titles, at each record
  std::vector<std::int32_t> seen;
  librecords::SetRecordCalc(kLibGlzSys, [&](std::int32_t id) {
    seen.push_back(id);
    theProgressDlg->Show();
    theProgressDlg->SetLine1("Solar Band");
    QApplication::processEvents();
    QStringList titles;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (qobject_cast<QProgressDialog*>(w) || qobject_cast<ProgressWindow*>(w))) titles << w->windowTitle();
    shown.push_back(titles);
    theProgressDlg->Hide();
    if (seen.size() == 2) dlg.OnCancel();
    return 0;
  });
  const int savedThreads = thePreferences.CalcThreads;
  thePreferences.CalcThreads = 1;
  CLibraryList list(kLibGlzSys);
  list.OnInitialUpdate();
  ASSERT_GE(list.Grid()->GetNumberRows(), 3);
  OnNextModal([](QWidget* w) {
    auto* calc = qobject_cast<CListCalcDlg*>(w);
    ASSERT_NE(calc, nullptr);
    calc->AllButton()->setChecked(true);
    calc->accept();
  });
  list.OnCalc();
  ASSERT_EQ(seen.size(), 2u) << "Cancel stops before the third record";
  for (const QStringList& titles : shown) EXPECT_EQ(titles, QStringList{"Calculating Glazing System records"});
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<ProgressWindow*>(w) || qobject_cast<QProgressDialog*>(w)) EXPECT_FALSE(w->isVisible());
  thePreferences.CalcThreads = savedThreads;
  librecords::SetRecordCalc(kLibGlzSys, nullptr);
  theProgressDlg = saved;
}

// Calc asks in the Calculate dialog which rows to take: Cancel calculates nothing, "Selected
// record(s)" the selected rows only (none when none is selected), "All records" every row.
TEST_F(LibraryListTest, TheCalculateDialogChoosesTheRowsCalcTakes) {
  struct Case {
    const char* name;
    int choice;  // 0 selected, 1 all, -1 Cancel
    std::vector<std::int32_t> selected;
    std::vector<std::int32_t> calculated;
  };
  std::vector<std::int32_t> seen;
  librecords::SetRecordCalc(kLibGlzSys, [&](std::int32_t id) {
    seen.push_back(id);
    return 0;
  });
  CLibraryList list(kLibGlzSys);
  list.OnInitialUpdate();
  std::vector<std::int32_t> every;
  for (long row = 0; row < list.Grid()->GetNumberRows(); ++row) every.push_back(list.Grid()->GetRowID(row));
  ASSERT_GE(every.size(), 3u);
  for (const Case& c : {Case{"cancel", -1, {every[0]}, {}}, Case{"none selected", 0, {}, {}},
                        Case{"one selected", 0, {every[1]}, {every[1]}},
                        Case{"all", 1, {every[0]}, every}}) {
    SCOPED_TRACE(c.name);
    seen.clear();
    SelectRows(list, c.selected);
    QString title;
    OnNextModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CListCalcDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      title = dlg->windowTitle();
      EXPECT_TRUE(dlg->SelectedButton()->isChecked());
      if (c.choice < 0) return dlg->reject();
      (c.choice == 1 ? dlg->AllButton() : dlg->SelectedButton())->setChecked(true);
      dlg->accept();
    });
    list.OnCalc();
    EXPECT_EQ(title, "Calculate");
    std::vector<std::int32_t> sorted = seen, expected = c.calculated;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
  }
  librecords::SetRecordCalc(kLibGlzSys, nullptr);
}

TEST_F(LibraryListTest, TypedLettersFindTheFirstMatchingNameInAnyCase) {
  CLibraryList glass(kLibGlass);
  glass.OnInitialUpdate();
  glass.FindColumn()->setCurrentIndex(1);
  glass.FindBox()->setText("lo");
  EXPECT_EQ(glass.Grid()->GetCurrentID(), 2);
  glass.FindBox()->setText("AB");
  EXPECT_EQ(glass.Grid()->GetCurrentID(), 5);
  glass.FindBox()->setText("zz");  // no match changes nothing
  EXPECT_EQ(glass.Grid()->GetCurrentID(), 5);
}

TEST_F(LibraryListTest, NewProposesTheHighestIdPlusOneAndRefusesIdsOutOfRange) {
  CLibraryList glass(kLibGlass);
  glass.OnInitialUpdate();
  AnswerNewId({"0", "1000000000", "7"});
  glass.OnNewRecord();
  EXPECT_EQ(proposed, "6");
  EXPECT_EQ(refusals, 2);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [Glass] WHERE [ID]=7"), 1);
  EXPECT_EQ(glass.Grid()->GetCurrentID(), 7);
  EXPECT_EQ(glass.CountText()->text().toStdString(), "5 records found.");
}

TEST_F(LibraryListTest, NewInAnEmptyLibraryProposesOne) {
  CLibraryList gaps(kLibShadingLayer);
  gaps.OnInitialUpdate();
  ASSERT_EQ(gaps.Grid()->GetNumberRows(), 0);
  EXPECT_FALSE(gaps.CopyButton()->isEnabled());
  AnswerNewId({"1"});
  gaps.OnNewRecord();
  EXPECT_EQ(proposed, "1");
  EXPECT_EQ(gaps.Grid()->GetNumberRows(), 1);
  EXPECT_TRUE(gaps.CopyButton()->isEnabled());
}

TEST_F(LibraryListTest, AnEmptyFrameOrDividerLibraryListsTheFirstRecordItMakesWithoutAUFactor) {
  for (const auto& [type, table] : {std::pair{kLibFrame, "frame"}, std::pair{kLibDivider, "divider"}}) {
    SCOPED_TRACE(table);
    GetMainDatabase().Execute(std::string("DELETE FROM [") + table + "] WHERE [ID] > 0", fenrik::dao::dbFailOnError);
    CLibraryList list(type);
    list.OnInitialUpdate();
    // The record made from the template is the one the list shows, with no U-factor of 0.
    EXPECT_EQ(list.CountText()->text().toStdString(), "1 record found.");
    ASSERT_EQ(list.Grid()->GetNumberRows(), 1);
    EXPECT_EQ(list.Grid()->GetRowID(0), 1);
    EXPECT_EQ(LibraryFixture::Count(std::string("SELECT COUNT(*) FROM [") + table + "] WHERE [ID] > 0"), 1);
    EXPECT_EQ(LibraryFixture::Count(std::string("SELECT COUNT(*) FROM [") + table + "] WHERE [ID]=1 AND [Uval] IS NULL"), 1);
    // New then makes the second record the list shows.
    AnswerNewId({"2"});
    list.OnNewRecord();
    EXPECT_EQ(proposed, "2");
    EXPECT_EQ(list.CountText()->text().toStdString(), "2 records found.");
    // A list shown again after the user deleted every record makes none.
    GetMainDatabase().Execute(std::string("DELETE FROM [") + table + "] WHERE [ID] > 0", fenrik::dao::dbFailOnError);
    list.ShowLibrary(-1, -1);
    EXPECT_EQ(list.CountText()->text().toStdString(), "0 records found.");
    EXPECT_EQ(LibraryFixture::Count(std::string("SELECT COUNT(*) FROM [") + table + "] WHERE [ID] > 0"), 0);
  }
}

TEST_F(LibraryListTest, CopyingThreeRowsAroundAnExistingIdGives100_102_103) {
  CLibraryList systems(kLibGlzSys);
  systems.OnInitialUpdate();
  SelectRows(systems, {1, 2, 3});
  AnswerNewId({"100"});
  systems.OnCopyRecords();
  for (std::int32_t id : {100, 102, 103})
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID]=" + std::to_string(id)), 1) << id;
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [GlzSys] WHERE [ID]=101"), "Existing");
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [GlzSys] WHERE [ID]=102"), "Double low-e");
  EXPECT_EQ(systems.Grid()->GetCurrentID(), 103);
}

// Copying two rows onto two taken IDs: the dialog's question answers for the first; a plain Yes
// replaces only it, and the next taken ID is asked about in its turn (No: the copy takes a free
// ID; Cancel: it stops); Yes to All or the ticked Overwrite box replaces both. A Yes used to
// replace the second record too, unasked.
TEST_F(LibraryListTest, AMultiRowCopyAsksAboutEveryRecordItReplaces) {
  struct Case {
    const char* what;
    std::vector<YesNoAnswer> answers;
    bool overwriteTicked;
    std::size_t questions;
    const char* name3;
    const char* name4;
    const char* name5;  // "<null>": no record 5
  };
  const Case cases[] = {
      {"Yes, Yes", {YesNoAnswer::Yes, YesNoAnswer::Yes}, false, 2, "Double clear", "Double low-e", "<null>"},
      {"Yes, No", {YesNoAnswer::Yes, YesNoAnswer::No}, false, 2, "Double clear", "Double bronze", "Double low-e"},
      {"Yes, Cancel", {YesNoAnswer::Yes, YesNoAnswer::Cancel}, false, 2, "Double clear", "Double bronze", "<null>"},
      {"Yes to All", {YesNoAnswer::YesToAll}, false, 1, "Double clear", "Double low-e", "<null>"},
      {"Overwrite ticked", {}, true, 0, "Double clear", "Double low-e", "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryFixture library;
    GetMainDatabase().Execute("INSERT INTO [GlzSys] ([ID],[ChromicsIndex],[Name],[NLayers],[Status]) "
                              "VALUES (4,0,'Double bronze',1,0)",
                              fenrik::dao::dbFailOnError);
    ui.calls.clear();
    ui.yesNoAnswers.assign(c.answers.begin(), c.answers.end());
    CLibraryList systems(kLibGlzSys);
    systems.OnInitialUpdate();
    SelectRows(systems, {1, 2});
    AnswerNewId({"3"}, c.overwriteTicked);
    systems.OnCopyRecords();
    const auto questions = ui.CallsOf("AskYesNo");
    ASSERT_EQ(questions.size(), c.questions);
    if (c.questions > 0) EXPECT_NE(questions[0].text.find(" 3 already exists"), std::string::npos) << questions[0].text;
    if (c.questions > 1) EXPECT_NE(questions[1].text.find(" 4 already exists"), std::string::npos) << questions[1].text;
    EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [GlzSys] WHERE [ID]=3"), c.name3);
    EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [GlzSys] WHERE [ID]=4"), c.name4);
    EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [GlzSys] WHERE [ID]=5"), c.name5);
    // A replaced record has the copy's layers and no others.
    if (std::string(c.name4) == "Double low-e")
      EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ParentID]=4"), 2);
  }
}

// A multi-row Copy or Delete that the database refuses at any statement: each record is whole
// or absent; the refused one stops the command, and the message names it, the records done
// before it and those left.
TEST_F(LibraryListTest, AMultiRowCommandRefusedAtAnyStatementNamesTheRecordAndWhatWasDone) {
  struct Case {
    const char* what;
    bool copy;
  };
  for (const Case& c : {Case{"Copy of 2 and 3 to 500", true}, Case{"Delete of 2 and 3", false}}) {
    SCOPED_TRACE(c.what);
    const auto run = [&](int nth, std::set<int>* writing) {
      LibraryFixture library;
      ui.calls.clear();
      CLibraryList systems(kLibGlzSys);
      systems.OnInitialUpdate();
      SelectRows(systems, {2, 3});
      testing_support::RefusedStatement rule(GetMainDatabase().Connection()->Db());
      rule.Arm(nth);
      if (c.copy) {
        AnswerNewId({"500"});
        systems.OnCopyRecords();
      } else {
        ui.yesNoAnswers = {YesNoAnswer::Yes};
        systems.OnDeleteRecords();
      }
      if (writing) *writing = rule.RowWritingStatements();
      EXPECT_EQ(GetMainDatabase().TransactionDepth(), 0);
      const auto messages = ui.CallsOf("MessageBox");
      struct Result {
        bool first, second;  // the command's effect on 2 and on 3 is in the library
        std::string message;
      };
      return Result{c.copy ? LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID]=500") == 1
                           : LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID]=2") == 0,
                    c.copy ? LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID]=501") == 1
                           : LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID]=3") == 0,
                    messages.empty() ? std::string() : messages.back().text};
    };
    std::set<int> writing;
    const auto whole = run(0, &writing);
    ASSERT_TRUE(whole.first && whole.second);
    ASSERT_GE(writing.size(), 2u);
    // The statements of the first record, then those of the second.
    int firstsStatements = 0;
    for (int nth : writing) {
      SCOPED_TRACE("statement " + std::to_string(nth) + " refused");
      const auto refused = run(nth, nullptr);
      // A record is whole or absent; the refused one and those after it are not done.
      if (!refused.first) {
        ++firstsStatements;
        EXPECT_FALSE(refused.second);
        EXPECT_NE(refused.message.find(std::string("Glazing System Record 2 could not be ") +
                                       (c.copy ? "copied to 500: " : "deleted: ")),
                  std::string::npos)
            << refused.message;
        EXPECT_NE(refused.message.find(std::string(c.copy ? "Copied before it: none.\nNot copied after it: 3."
                                                          : "Deleted before it: none.\nNot deleted after it: 3.")),
                  std::string::npos)
            << refused.message;
      } else {
        EXPECT_FALSE(refused.second);
        EXPECT_NE(refused.message.find(std::string("Glazing System Record 3 could not be ") +
                                       (c.copy ? "copied to 501: " : "deleted: ")),
                  std::string::npos)
            << refused.message;
        EXPECT_NE(refused.message.find(c.copy ? "Copied before it: 2 to 500.\nNot copied after it: none."
                                              : "Deleted before it: 2.\nNot deleted after it: none."),
                  std::string::npos)
            << refused.message;
      }
      EXPECT_NE(refused.message.find(testing_support::RefusedStatement::kReason), std::string::npos) << refused.message;
    }
    EXPECT_GT(firstsStatements, 0);
    EXPECT_LT(firstsStatements, static_cast<int>(writing.size()));
  }
}

// A Copy, Delete or New of one record that the database refuses says what the user asked for
// and why, without the lines of a command on several records; a refused New is a new record
// that could not be made, not a copy.
TEST_F(LibraryListTest, ASingleRecordCommandRefusedSaysWhatWasAskedAndWhy) {
  struct Case {
    const char* what;
    const char* rule;
    int command;  // 0 Copy of 2 to 500, 1 Delete of 2, 2 New as 500
    const char* said;
  };
  const Case cases[] = {
      {"Copy", "CREATE TRIGGER refuse BEFORE INSERT ON GapList BEGIN SELECT RAISE(ABORT, 'no gap row'); END", 0,
       "Glazing System Record 2 could not be copied to 500: "},
      {"Delete", "CREATE TRIGGER refuse BEFORE DELETE ON GapList BEGIN SELECT RAISE(ABORT, 'no gap row'); END", 1,
       "Glazing System Record 2 could not be deleted: "},
      {"New", "CREATE TRIGGER refuse BEFORE INSERT ON GlzSys BEGIN SELECT RAISE(ABORT, 'no gap row'); END", 2,
       "The new Glazing System could not be made: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryFixture library;
    ASSERT_EQ(sqlite3_exec(GetMainDatabase().Connection()->Db(), c.rule, nullptr, nullptr, nullptr), SQLITE_OK);
    ui.calls.clear();
    CLibraryList systems(kLibGlzSys);
    systems.OnInitialUpdate();
    SelectRows(systems, {2});
    if (c.command == 1) {
      ui.yesNoAnswers = {YesNoAnswer::Yes};
      systems.OnDeleteRecords();
    } else {
      AnswerNewId({"500"});
      c.command == 0 ? systems.OnCopyRecords() : systems.OnNewRecord();
    }
    const auto messages = ui.CallsOf("MessageBox");
    ASSERT_FALSE(messages.empty());
    const std::string said = messages.back().text;
    EXPECT_EQ(said.find(c.said), 0u) << said;
    EXPECT_NE(said.find("no gap row"), std::string::npos) << said;
    EXPECT_EQ(said.find("before it"), std::string::npos) << said;
    if (c.command == 2) {
      EXPECT_EQ(said.find("copied"), std::string::npos) << said;
    }
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID] IN (2, 500)"), 1);
  }
}

// A multi-row Copy whose new IDs run into its own selection: a record replaced before its own
// copy is made would be copied as the copy that replaced it (both new records copies of the
// first), so it is refused before anything is written, whether the question was answered Yes,
// Yes to All or the Overwrite box ticked, and whichever way the list is sorted. New IDs that
// replace only records copied already copy each record as it was.
TEST_F(LibraryListTest, AMultiRowCopyOntoItsOwnSelectionCopiesEachRecordAsItWasOrIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> selected;
    bool descending;
    const char* newId;
    bool overwriteTicked;
    std::vector<YesNoAnswer> answers;
    bool refused;
    // The names of systems 1 to 4 afterwards ("<null>": none).
    std::vector<std::string> names;
  };
  const std::vector<std::string> unchanged = {"Double clear", "Double low-e", "Single", "<null>"};
  const Case cases[] = {
      {"2 and 3 to 3, Yes and Yes", {2, 3}, false, "3", false, {YesNoAnswer::Yes, YesNoAnswer::Yes}, true, unchanged},
      {"2 and 3 to 3, Yes to All", {2, 3}, false, "3", false, {YesNoAnswer::YesToAll}, true, unchanged},
      {"2 and 3 to 3, Overwrite ticked", {2, 3}, false, "3", true, {}, true, unchanged},
      {"1 and 2 to 2, Overwrite ticked", {1, 2}, false, "2", true, {}, true, unchanged},
      {"sorted down, 2 then 1 to 1, Overwrite ticked", {1, 2}, true, "1", true, {}, true, unchanged},
      {"sorted down, 3 then 2 to 2, Yes and Yes", {2, 3}, true, "2", false, {YesNoAnswer::Yes, YesNoAnswer::Yes}, true,
       unchanged},
      {"2 and 3 to 1, Overwrite ticked", {2, 3}, false, "1", true, {}, false,
       {"Double low-e", "Single", "Single", "<null>"}},
      {"2 and 3 to 1, Yes and Yes", {2, 3}, false, "1", false, {YesNoAnswer::Yes, YesNoAnswer::Yes}, false,
       {"Double low-e", "Single", "Single", "<null>"}},
      {"sorted down, 3 then 2 to 4, Overwrite ticked", {2, 3}, true, "4", true, {}, false,
       {"Double clear", "Double low-e", "Single", "Single"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryFixture library;
    ui.calls.clear();
    ui.yesNoAnswers.assign(c.answers.begin(), c.answers.end());
    CLibraryList systems(kLibGlzSys);
    systems.OnInitialUpdate();
    if (c.descending) systems.Grid()->SortByColumn(0, 2);
    SelectRows(systems, c.selected);
    AnswerNewId({c.newId}, c.overwriteTicked);
    const auto layers = [](int id) {
      return LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ParentID]=" + std::to_string(id));
    };
    const long layersOf2 = layers(2), layersOf3 = layers(3);
    systems.OnCopyRecords();
    for (int id = 1; id <= 4; ++id)
      EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [GlzSys] WHERE [ChromicsIndex]=0 AND [ID]=" + std::to_string(id)),
                c.names[static_cast<std::size_t>(id - 1)])
          << id;
    const auto messages = ui.CallsOf("MessageBox");
    if (c.refused) {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.back().text.find("Nothing was copied: "), 0u) << messages.back().text;
      EXPECT_NE(messages.back().text.find("which is selected to be copied after it"), std::string::npos)
          << messages.back().text;
      EXPECT_EQ(layers(2), layersOf2);
      EXPECT_EQ(layers(3), layersOf3);
    } else if (std::string(c.newId) == "1") {
      // Each copy has the layers of the record it was made from, as it was.
      EXPECT_EQ(layers(1), layersOf2);
      EXPECT_EQ(layers(2), layersOf3);
    }
  }
  // The same in the other lists: glasses (whose IDs glass and shade materials share) and windows.
  struct Other {
    int type;
    const char* table;
    std::vector<std::int32_t> selected;
    const char* newId;
  };
  for (const Other& o : {Other{kLibGlass, "Glass", {2, 3}, "3"}, Other{kLibWindow, "Window", {1, 2}, "2"}}) {
    SCOPED_TRACE(o.table);
    LibraryFixture library;
    ui.calls.clear();
    const std::string names = "SELECT group_concat([Name], '|') FROM (SELECT [Name] FROM [" + std::string(o.table) +
                              "] WHERE [ID] > 0 ORDER BY [ID])";
    const std::string before = LibraryFixture::Text(names);
    CLibraryList list(o.type);
    list.OnInitialUpdate();
    SelectRows(list, o.selected);
    AnswerNewId({o.newId}, true);
    list.OnCopyRecords();
    EXPECT_EQ(LibraryFixture::Text(names), before);
    const auto messages = ui.CallsOf("MessageBox");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text.find("Nothing was copied: "), 0u) << messages.back().text;
  }
}

// Showing the gap list writes nothing, also where the stored gas properties are not what the
// gaps give (a library written elsewhere): it lists what the gaps give. New writes the new gap's
// row in its own command. Showing the list used to rewrite the table outside any command.
TEST_F(LibraryListTest, ShowingTheGapListWritesNothingAndNewWritesTheGasPropertiesOfItsGap) {
  GetMainDatabase().Execute("DELETE FROM GapProperties", fenrik::dao::dbFailOnError);
  GetMainDatabase().Execute("INSERT INTO GapProperties (ID, Name, Type, Conductivity) VALUES (1, 'Stale', 'Pure', 9)",
                            fenrik::dao::dbFailOnError);
  const long gaps = LibraryFixture::Count("SELECT COUNT(*) FROM gap WHERE ID > 0");
  ASSERT_GT(gaps, 1);
  const std::vector<std::string> before = testing_support::SqliteDump(fixture.file);
  CLibraryList list(kLibGap);
  list.OnInitialUpdate();
  list.ShowLibrary(-1, -1);
  EXPECT_TRUE(testing_support::SqliteDump(fixture.file) == before) << "showing the list wrote to the library";
  ASSERT_EQ(list.Grid()->GetNumberRows(), gaps);
  for (long r = 0; r < list.Grid()->GetNumberRows(); ++r)
    if (list.Grid()->GetRowID(r) == 1) EXPECT_NE(list.Grid()->QuickGetText(1, r), "Stale");

  AnswerNewId({"500"});
  list.OnNewRecord();
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GapProperties WHERE ID = 500"), 1);
  EXPECT_TRUE(GapPropertiesTableIsCurrent());
}

TEST_F(LibraryListTest, CopyWithOverwriteOntoTheSourceItselfIsRefused) {
  CLibraryList systems(kLibGlzSys);
  systems.OnInitialUpdate();
  SelectRows(systems, {1});
  AnswerNewId({"1"}, true);
  systems.OnCopyRecords();
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ParentID]=1"), 2);
  ASSERT_FALSE(ui.CallsOf("MessageBox").empty());
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("cannot be copied onto itself"), std::string::npos);
}

TEST_F(LibraryListTest, DeleteRemovesTheRecordAndItsChildRows) {
  CLibraryList systems(kLibGlzSys);
  systems.OnInitialUpdate();
  SelectRows(systems, {1});
  ui.yesNoAnswers = {YesNoAnswer::Yes};
  systems.OnDeleteRecords();
  ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  // Window 1 holds system 1: the question names it.
  EXPECT_EQ(ui.CallsOf("AskYesNo")[0].text,
            "Glazing system 1 is used by window 1; delete it anyway? Their results will be marked out of date.");
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID]=1"), 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ParentID]=1"), 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GapList] WHERE [ParentID]=1"), 0);
  EXPECT_EQ(systems.CountText()->text().toStdString(), "3 records found.");
  // A closed question deletes nothing.
  SelectRows(systems, {2, 3});
  systems.OnDeleteRecords();
  EXPECT_EQ(ui.CallsOf("AskYesNo").back().text, "Do you want to delete 2 records?");
  EXPECT_EQ(systems.Grid()->GetNumberRows(), 3);
}

// Deleting a record that others use: the question names them; No leaves the library as it was;
// Yes deletes the record with its own rows and marks the results of its users out of date (the
// windows of glazing systems so marked with them), the other records' status as it was. (Frame
// 1 of window 1 used to go without a word, the window's results still shown as current.)
TEST_F(LibraryListTest, DeletingARecordOthersUseNamesThemAndMarksTheirResultsOutOfDate) {
  CF5Database& db = GetMainDatabase();
  // A gas of the user's own (a blank library's gases are protected) in both systems' gaps and in
  // a mixture.
  for (const char* table : {"Gap", "GapMixtures", "frame", "divider"})
    db.Execute(std::string("DELETE FROM [") + table + "] WHERE " + (std::string(table) == "GapMixtures" ? "[ParentID]" : "[ID]") +
                   " IN (1, 4, 7, 8) AND " + (std::string(table) == "Gap" ? "[ID]>4" : "1=1"),
               fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO [Gap] ([ID],[Name],[Status]) VALUES (8,'My air',0)", fenrik::dao::dbFailOnError);
  db.Execute("UPDATE [GapList] SET [ID]=8", fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO [Gap] ([ID],[Name],[Status]) VALUES (7,'Argon 90 %',0)", fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO [GapMixtures] ([ParentID],[Index],[GapID],[Percentage]) VALUES (7,1,8,0.1)", fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO [frame] ([ID],[Name],[Status]) VALUES (1,'Aluminium',0)", fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO [divider] ([ID],[Name],[Status]) VALUES (4,'Bar',0)", fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO [DividerList] ([ParentID],[Index],[DividerID]) VALUES (3,1,4)", fenrik::dao::dbFailOnError);
  const std::filesystem::path file = db.GetName();
  const auto statuses = [] {
    return LibraryFixture::Text("SELECT (SELECT GROUP_CONCAT([ID] & ':' & [Status], ' ') FROM [Window]) & ' / ' & "
                                "(SELECT GROUP_CONCAT([ID] & ':' & [Status], ' ') FROM [GlzSys])");
  };
  struct Case {
    int type;
    std::int32_t id;
    const char* question;
    std::string statusesAfter;  // windows / glazing systems, ID:Status
  };
  const Case cases[] = {
      {kLibFrame, 1, "Frame 1 is used by window 1; delete it anyway? Their results will be marked out of date.",
       "-1:0 1:16 2:1024 3:16 / -1:0 1:0 2:16 3:0 101:0"},
      {kLibDivider, 4, "Divider 4 is used by window 3; delete it anyway? Their results will be marked out of date.",
       "-1:0 1:16 2:1024 3:16 / -1:0 1:0 2:16 3:0 101:0"},
      {kLibGap, 8,
       "Gap 8 is used by glazing systems 1 and 2 and gap mixture 7; delete it anyway? Their results will be marked out "
       "of date.",
       "-1:0 1:16 2:1024 3:16 / -1:0 1:16 2:16 3:0 101:0"},
      {kLibGlass, 2,
       "Glass 2 is used by glazing systems 1 and 2; delete it anyway? Their results will be marked out of date.",
       "-1:0 1:16 2:1024 3:16 / -1:0 1:16 2:16 3:0 101:0"},
  };
  const std::initializer_list<const char*> tables = {"Window", "GlzSys", "GlassList", "GapList", "GapMixtures",
                                                     "FrameList", "DividerList", "Gap", "Glass", "frame", "divider"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    CLibraryList list(c.type);
    list.OnInitialUpdate();
    SelectRows(list, {c.id});
    ASSERT_EQ(list.Grid()->GetSelectedRows().size(), 1u);
    const auto before = testing_support::StoredRows(file, tables);
    ui.calls.clear();
    ui.yesNoAnswers = {YesNoAnswer::No};
    list.OnDeleteRecords();
    ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
    EXPECT_EQ(ui.CallsOf("AskYesNo")[0].text, c.question);
    EXPECT_EQ(testing_support::StoredRows(file, tables), before);
    SelectRows(list, {c.id});
    ui.yesNoAnswers = {YesNoAnswer::Yes};
    list.OnDeleteRecords();
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [" + LibraryMainTable(c.type) + "] WHERE [ID]=" +
                                    std::to_string(c.id)),
              0);
    EXPECT_EQ(statuses(), c.statusesAfter);
  }
  // The users' rows stay: the window still names its frame, the systems their layers.
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [FrameList] WHERE [ParentID]=1 AND [FrameID]=1"), 1);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlassList] WHERE [ID]=2"), 2);
}

TEST_F(LibraryListTest, ProtectedRecordsAreNeverDeletedWithoutAConfirmationNamingTheProtection) {
  GetMainDatabase().Execute("UPDATE [GlzSys] SET [Status]=256 WHERE [ID]=3");
  CLibraryList systems(kLibGlzSys);
  systems.OnInitialUpdate();
  SelectRows(systems, {2, 3});
  systems.OnDeleteRecords();
  EXPECT_EQ(ui.CallsOf("MessageBox").back().text, "Can't delete protected records.");
  EXPECT_TRUE(ui.CallsOf("AskYesNo").empty());
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys] WHERE [ID] IN (2,3)"), 2);

  CLibraryList glass(kLibGlass);
  glass.OnInitialUpdate();
  SelectRows(glass, {1});
  ui.yesNoAnswers = {YesNoAnswer::No};
  glass.OnDeleteRecords();
  ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  EXPECT_NE(ui.CallsOf("AskYesNo")[0].text.find("protected"), std::string::npos);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [Glass] WHERE [ID]=1"), 1);
  ui.yesNoAnswers = {YesNoAnswer::Yes, YesNoAnswer::Yes};
  glass.OnDeleteRecords();
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [Glass] WHERE [ID]=1"), 0);
}

namespace {

// The import's Browse says what it asks for and lists a library database by the filter's name
// for it, not by the desktop's name for the suffix.
TEST_F(LibraryListTest, TheImportChooserSaysWhatItAsksForAndNamesDatabases) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fenrik-import-chooser-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path other = folder / "other.mdb";
  std::ofstream(other) << "x";
  CImportDlg dlg(kLibGlzSys);
  QString title, type;
  OnNextModal([&](QWidget* w) {
    auto* files = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(files, nullptr);
    title = files->windowTitle();
    files->setDirectory(QString::fromStdString(folder.string()));
    auto* model = files->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // The model reads the folder in the background.
    QElapsedTimer waited;
    waited.start();
    while (type.isEmpty() && waited.elapsed() < 20000) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
      const QModelIndex index = model->index(QString::fromStdString(other.string()), 2);
      if (index.isValid()) type = model->data(index).toString();
    }
    files->reject();
  });
  QPushButton* browse = nullptr;
  for (QPushButton* b : dlg.findChildren<QPushButton*>())
    if (b->text() == "Browse") browse = b;
  ASSERT_NE(browse, nullptr);
  browse->click();
  EXPECT_EQ(title, "Choose the library database to import from");
  EXPECT_EQ(type, "FENRIK Databases");
  std::filesystem::remove_all(folder);
}

// Print proposes a file named after the library file and the list, in the home folder.
TEST_F(LibraryListTest, PrintProposesAFileNamedAfterTheLibraryAndTheList) {
  const QString library = QFileInfo(QString::fromStdString(GetMainDatabase().GetName())).completeBaseName();
  ASSERT_FALSE(library.isEmpty());
  for (const auto& [type, list] : {std::pair{kLibGlzSys, "Glazing System list"}, std::pair{kLibGlass, "Glass list"}}) {
    CLibraryList view(type);
    view.OnInitialUpdate();
    QPrinter printer;
    view.PreparePrintList(printer);
    EXPECT_EQ(printer.docName(), library + " - " + list);
    EXPECT_EQ(printer.outputFileName(), QDir(QDir::homePath()).filePath(library + " - " + list + ".pdf"));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  }
}

TEST_F(LibraryListTest, ExportAndImportThroughTheirDialogs) {
  CLibraryList glzsys(kLibGlzSys);
  glzsys.OnInitialUpdate();
  ASSERT_TRUE(glzsys.findChild<QPushButton*>() != nullptr);
  const std::filesystem::path target =
      std::filesystem::temp_directory_path() / ("fenrik-list-export-" + std::to_string(::getpid()) + ".mdb");
  std::filesystem::remove(target);
  fenrik::database::CreateBlankDatabase(target, false);
  SelectRows(glzsys, {1});
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->OkButton()->isEnabled());  // no target yet
    dlg->SetPath(target.string());
    EXPECT_TRUE(dlg->OkButton()->isEnabled());
    std::filesystem::create_directories(SCREENSHOT_DIR);
    dlg->grab().save(QString(SCREENSHOT_DIR) + "/dialog-export.png");
    dlg->accept();
  });
  glzsys.OnExport();
  // The list says how many of the records asked for were copied, and where.
  EXPECT_EQ(glzsys.TrafficText()->text().toStdString(),
            "Exported 1 of 1 Glazing System record to " + target.string() + ".");
  {
    fenrik::dao::DaoDatabase db;
    db.Open(target.string());
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT (SELECT COUNT(*) FROM GlzSys WHERE ID=1), (SELECT COUNT(*) FROM Glass WHERE ID IN (1,2)), "
            "(SELECT COUNT(*) FROM GlassList WHERE ParentID=1)");
    EXPECT_EQ(rs.GetFieldValue(0).AsLong(), 1);
    EXPECT_EQ(rs.GetFieldValue(1).AsLong(), 2);
    EXPECT_EQ(rs.GetFieldValue(2).AsLong(), 2);
  }
  // Back again under a free ID: glazing system 1 is taken by a different record now.
  GetMainDatabase().Execute("UPDATE GlzSys SET Name='Changed here' WHERE ID=1", fenrik::dao::dbFailOnError);
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->SetPath(target.string());
    ASSERT_GE(dlg->Records()->count(), 1);
    EXPECT_FALSE(dlg->OkButton()->isEnabled());  // nothing chosen yet
    for (int i = 0; i < dlg->Records()->count(); ++i)
      if (dlg->Records()->item(i)->data(Qt::UserRole).toInt() == 1) dlg->Records()->item(i)->setSelected(true);
    EXPECT_TRUE(dlg->OkButton()->isEnabled());
    dlg->grab().save(QString(SCREENSHOT_DIR) + "/dialog-import.png");
    // An import writes into this library: no text of it speaks of an export database.
    EXPECT_EQ(dlg->AvoidDuplicatesBox()->text().toStdString(),
              "Avoid creating duplicate records in this library by searching for identical records");
    // The overwrite question is answered No, the new-ID prompt gets 102.
    ui.yesNoAnswers.push_back(YesNoAnswer::No);
    AnswerNewId({"102"});
    dlg->accept();
  });
  glzsys.OnImport();
  EXPECT_EQ(glzsys.TrafficText()->text().toStdString(),
            "Imported 1 of 1 Glazing System record from " + target.string() + ".");
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM GlzSys WHERE ID=1"), "Changed here");
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM GlzSys WHERE ID=102"), "Double clear");
  EXPECT_EQ(prompt.replace("\r\n", " ").replace("\n", " ").toStdString(), "Enter a new ID for the Glazing System record in this library:");
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GlassList WHERE ParentID=102"), 2);
  std::filesystem::remove(target);
}

// A calculated window on an electrochromic system with a switching row, its states numbered from
// 0, exported through the Window list's dialog into a blank library and imported back from it:
// "1 of 1" both ways, nothing asked, the switching row naming no glass and the switching
// state's lite naming no system in both libraries. A window whose lite names a missing system is
// named in a message, and the list says "0 of 1".
TEST_F(LibraryListTest, AWindowOnAChromogenicSystemIsExportedAndImportedBackThroughTheList) {
  std::vector<std::string> sql;
  for (int g = 370; g <= 373; ++g) {
    const std::string id = std::to_string(g);
    sql.push_back("INSERT INTO Glass (ID,Name,Thickness,Tsol,SpectralData,Status) VALUES (" + id + ",'EC " + id +
                  "',6.0,0.5,1,0)");
    sql.push_back("INSERT INTO GlazingProperties (NFRC_ID,ProductName,Thickness,GlazingTypeID) VALUES (" + id + ",'EC " +
                  id + "',6.0," + (g == 370 ? "9" : "2") + ")");
    sql.push_back("INSERT INTO SpectralData (GlazingID,WavelengthIndex,AngleIndex,Wavelength,T,Rf,Rb) SELECT GlazingID,"
                  "1,0,0.5,0.5,0.0625,0.0625 FROM GlazingProperties WHERE NFRC_ID=" + id);
  }
  for (int k = 0; k < 3; ++k)
    sql.push_back("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) SELECT p.GlazingID," +
                  std::to_string(k) + ",q.GlazingID," + std::to_string(k) + ",'Volts' FROM GlazingProperties p, "
                  "GlazingProperties q WHERE p.NFRC_ID=370 AND q.NFRC_ID=" + std::to_string(371 + k));
  sql.push_back("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) SELECT GlazingID,-1,-1,"
                "1.5,'Volts' FROM GlazingProperties WHERE NFRC_ID=370");
  for (int state : {-1, 0, 1, 2}) {
    const std::string r = std::to_string(state);
    sql.push_back("INSERT INTO GlzSys (ID,ChromicsIndex,Name,NLayers,EnvConditions,ModelOptions,Status) VALUES (340," +
                  r + ",'EC single',1,-1,6,0)");
    sql.push_back("INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag) VALUES (340,1," + r + "," +
                  std::to_string(state < 0 ? 370 : 371 + state) + ",0)");
    sql.push_back("INSERT INTO Window (ID,ChromicsIndex,Name,NVisionAreas,WintypeID,EnvConditions,Status) VALUES (350," +
                  r + ",'EC window',1,102,-1,0)");
    sql.push_back("INSERT INTO GlzSysList (ParentID,[Index],ChromicsIndex,GlzSysID) VALUES (350,1," + r + "," +
                  (state < 0 ? "-1" : "340") + ")");
  }
  sql.push_back("INSERT INTO Window (ID,ChromicsIndex,Name,NVisionAreas,WintypeID,EnvConditions,Status) VALUES "
                "(351,0,'Lost lite',1,102,-1,0)");
  sql.push_back("INSERT INTO GlzSysList (ParentID,[Index],ChromicsIndex,GlzSysID) VALUES (351,1,0,399)");
  for (const std::string& s : sql) GetMainDatabase().Execute(s, fenrik::dao::dbFailOnError);

  CLibraryList windows(kLibWindow);
  windows.OnInitialUpdate();
  const std::filesystem::path target =
      std::filesystem::temp_directory_path() / ("fenrik-list-chromogenic-" + std::to_string(::getpid()) + ".mdb");
  std::filesystem::remove(target);
  fenrik::database::CreateBlankDatabase(target, false);
  const auto exportOne = [&](std::int32_t id) {
    SelectRows(windows, {id});
    OnNextModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      dlg->SetPath(target.string());
      dlg->accept();
    });
    windows.OnExport();
  };
  exportOne(350);
  EXPECT_EQ(windows.TrafficText()->text().toStdString(), "Exported 1 of 1 Window record to " + target.string() + ".");
  const auto rows = [](fenrik::dao::DaoDatabase& db, const std::string& select) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, select);
    std::string text;
    for (; !rs.IsEOF(); rs.MoveNext())
      for (int i = 0; i < rs.GetFieldCount(); ++i) text += rs.GetFieldValue(i).AsString() + (i + 1 < rs.GetFieldCount() ? "," : ";");
    return text;
  };
  const std::string states = "SELECT c.[Index], c.GlzID < 0 FROM Chromogenics c, GlazingProperties p WHERE "
                             "p.GlazingID = c.ParentID AND p.NFRC_ID = 370 ORDER BY c.[Index]";
  const std::string lites = "SELECT ChromicsIndex, GlzSysID FROM GlzSysList WHERE ParentID = 350 ORDER BY ChromicsIndex";
  {
    fenrik::dao::DaoDatabase db;
    db.Open(target.string());
    EXPECT_EQ(rows(db, states), rows(GetMainDatabase(), states));
    EXPECT_EQ(rows(db, lites), "-1,-1;0,340;1,340;2,340;");
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM Glass WHERE ID BETWEEN 370 AND 373"), "4;");
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM GlzSys WHERE ID = 340"), "4;");
  }
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty()) << ui.CallsOf("MessageBox").front().text;

  // Back from the export: found identical, nothing asked, nothing added.
  const long glass = LibraryFixture::Count("SELECT COUNT(*) FROM Glass"),
             chromogenics = LibraryFixture::Count("SELECT COUNT(*) FROM Chromogenics");
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    dlg->SetPath(target.string());
    for (int i = 0; i < dlg->Records()->count(); ++i)
      if (dlg->Records()->item(i)->data(Qt::UserRole).toInt() == 350) dlg->Records()->item(i)->setSelected(true);
    dlg->accept();
  });
  windows.OnImport();
  EXPECT_EQ(windows.TrafficText()->text().toStdString(), "Imported 1 of 1 Window record from " + target.string() + ".");
  EXPECT_TRUE(ui.CallsOf("AskYesNo").empty()) << ui.CallsOf("AskYesNo").front().text;
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM Glass"), glass);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM Chromogenics"), chromogenics);
  EXPECT_EQ(rows(GetMainDatabase(), lites), "-1,-1;0,340;1,340;2,340;");

  // A window the copier cannot take is named, with what stopped it.
  exportOne(351);
  EXPECT_EQ(windows.TrafficText()->text().toStdString(), "Exported 0 of 1 Window record to " + target.string() + ".");
  std::filesystem::create_directories(SCREENSHOT_DIR);
  windows.grab().save(QString(SCREENSHOT_DIR) + "/list-export-refused-window.png");
  const auto said = ui.CallsOf("MessageBox");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said.front().text.find("Window 351 \"Lost lite\" was not copied to " + target.string() +
                                   ": its Glazing System 399: it is not in "),
            std::string::npos)
      << said.front().text;
  std::filesystem::remove(target);
}

// New in the Export dialog copies the blank library of the settings to the chosen file; the
// blank library is made only when it is missing, later News copy it as it is. The CSV format
// has no New and no duplicates box, and each format keeps its own target across switches.
TEST_F(LibraryListTest, TheExportDialogsNewCopiesTheBlankLibraryAndEachFormatKeepsItsTarget) {
  const CPreferences saved = thePreferences;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("fenrik-export-new-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path blank = dir / "blank.mdb", first = dir / "first.mdb", second = dir / "second.mdb";
  thePreferences.FENRIKBlankDBFilename = blank.string();
  thePreferences.ExportDBFilename.clear();
  QStringList filters;
  const auto answerSaveAs = [&](const std::filesystem::path& file) {
    OnNextModal([&filters, file](QWidget* w) {
      auto* files = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(files, nullptr);
      filters = files->nameFilters();
      const QString path = QString::fromStdString(file.string());
      if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path);
      else files->selectFile(path);
      QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
    });
  };
  const auto bytes = [](const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  CExportDlg dlg(kLibGlzSys);
  EXPECT_EQ(dlg.windowTitle(), "Export");
  EXPECT_FALSE(dlg.NewButton()->isHidden());
  EXPECT_FALSE(dlg.AvoidDuplicatesBox()->isHidden());
  EXPECT_FALSE(dlg.OkButton()->isEnabled());
  answerSaveAs(first);
  dlg.NewButton()->click();
  EXPECT_EQ(filters, QStringList{"FENRIK7 Databases (*.mdb)"});
  ASSERT_TRUE(std::filesystem::exists(blank)) << "the missing blank library is made";
  EXPECT_EQ(dlg.PathBox()->text().toStdString(), first.string());
  EXPECT_TRUE(dlg.OkButton()->isEnabled());
  EXPECT_EQ(bytes(first), bytes(blank));
  {
    fenrik::dao::DaoDatabase db;
    db.Open(first.string());
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT COUNT(*) FROM GlzSys WHERE ID > 0");
    EXPECT_EQ(rs.GetFieldValue(0).AsLong(), 0);
  }
  // The blank library as the user keeps it (here with one extra byte of padding at the end) is
  // what the next New copies.
  { std::ofstream(blank, std::ios::binary | std::ios::app) << '\0'; }
  const std::string kept = bytes(blank);
  answerSaveAs(second);
  dlg.NewButton()->click();
  EXPECT_EQ(bytes(second), kept);
  EXPECT_EQ(bytes(blank), kept);

  dlg.Format()->setCurrentIndex(1);
  EXPECT_TRUE(dlg.NewButton()->isHidden());
  EXPECT_TRUE(dlg.AvoidDuplicatesBox()->isHidden());
  EXPECT_FALSE(dlg.BrowseButton()->isHidden());
  EXPECT_TRUE(dlg.PathBox()->text().isEmpty()) << "the database is never taken as the CSV file";
  EXPECT_FALSE(dlg.OkButton()->isEnabled());
  const std::string csv = (dir / "rows.csv").string();
  dlg.SetPath(csv);
  EXPECT_TRUE(dlg.OkButton()->isEnabled());
  dlg.Format()->setCurrentIndex(0);
  EXPECT_EQ(dlg.PathBox()->text().toStdString(), second.string());
  EXPECT_FALSE(dlg.NewButton()->isHidden());
  dlg.Format()->setCurrentIndex(1);
  EXPECT_EQ(dlg.PathBox()->text().toStdString(), csv);

  // A blank library that can be neither found nor made: message 32827 and no target.
  dlg.Format()->setCurrentIndex(0);
  thePreferences.FENRIKBlankDBFilename = (dir / "no-such-folder" / "blank.mdb").string();
  answerSaveAs(dir / "third.mdb");
  dlg.NewButton()->click();
  ASSERT_FALSE(ui.CallsOf("MessageBox").empty());
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("Trouble creating a blank export database"), std::string::npos);
  EXPECT_TRUE(dlg.PathBox()->text().isEmpty());
  EXPECT_FALSE(dlg.OkButton()->isEnabled());
  thePreferences = saved;
  std::filesystem::remove_all(dir);
}

// A name typed without its extension in the export dialog's file choosers is the file with
// the extension: where that file exists, the chooser asks whether to replace it, as it does for
// the name typed whole. No keeps the file as it was and names no target; Yes takes it. (New
// used to make "other" a blank other.mdb without a question, its records lost; Browse with CSV
// overwrote rep.csv so, and a name holding a dot, proj.2024 or rep.2024, still does so.)
TEST_F(LibraryListTest, ANameTypedWithoutItsExtensionGetsTheReplaceQuestion) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fenrik-list-replace-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  struct Case {
    const char* button;
    int format;
    const char* typed;
    const char* file;
    bool replace;
  };
  const Case cases[] = {
      {"New", 0, "other", "other.mdb", false},
      {"New", 0, "other", "other.mdb", true},
      {"Browse", 1, "rep", "rep.csv", false},
      {"Browse", 1, "rep", "rep.csv", true},
      // A name with a dot of its own: the question is about the file that will be written.
      {"New", 0, "proj.2024", "proj.2024.mdb", false},
      {"New", 0, "proj.2024", "proj.2024.mdb", true},
      {"Browse", 1, "rep.2024", "rep.2024.csv", false},
      {"Browse", 1, "rep.2024", "rep.2024.csv", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.typed + (c.replace ? " Yes" : " No"));
    const std::filesystem::path file = folder / c.file;
    const std::string before = c.format == 0 ? std::string() : std::string("ID,Name\r\n1,kept\r\n");
    if (c.format == 0) {
      std::filesystem::remove(file);
      std::filesystem::copy_file(GetMainDatabase().GetName(), file);
    } else {
      std::ofstream(file, std::ios::binary) << before;
    }
    const std::uintmax_t sizeBefore = std::filesystem::file_size(file);
    const auto bytesOf = [](const std::filesystem::path& f) {
      std::ifstream in(f, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string bytesBefore = bytesOf(file);
    CExportDlg dlg(kLibGlzSys);
    dlg.Format()->setCurrentIndex(c.format);
    QPushButton* button = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
      if (b->text() == c.button) button = b;
    ASSERT_NE(button, nullptr);
    QStringList questions;
    bool asked = false;
    OnNextModal([&](QWidget* w) {
      auto* files = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(files, nullptr);
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString((folder / c.typed).string()));
      OnNextModal([&](QWidget* box) {
        auto* question = qobject_cast<QMessageBox*>(box);
        if (!question) return;
        asked = true;
        questions << question->text();
        question->button(c.replace ? QMessageBox::Yes : QMessageBox::No)->click();
      });
      QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
      if (files->isVisible()) files->reject();
    });
    button->click();
    testing_support::EndPendingModals();
    EXPECT_TRUE(asked);
    EXPECT_EQ(questions.join("|").contains(QString::fromStdString(c.file)), true) << questions.join("|").toStdString();
    if (c.replace) {
      EXPECT_EQ(dlg.PathBox()->text().toStdString(), file.string());
    } else {
      EXPECT_TRUE(dlg.PathBox()->text().isEmpty()) << dlg.PathBox()->text().toStdString();
      EXPECT_EQ(std::filesystem::file_size(file), sizeBefore);
      EXPECT_TRUE(bytesOf(file) == bytesBefore) << "the file nobody was asked about was written";
      if (c.format == 0) {
        fenrik::dao::DaoDatabase db;
        db.Open(file.string(), false, true);
        fenrik::dao::DaoRecordset rs(&db);
        rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT COUNT(*) FROM GlzSys WHERE ID > 0");
        EXPECT_GT(rs.GetFieldValue(0).AsLong(), 0);
      }
    }
  }
  std::filesystem::remove_all(folder);
}

// New over a library the user chose to replace: the blank copy reaches that name only whole.
// A copy that cannot be finished (a blank that cannot be read whole, a temporary file that
// cannot be made, a disk that fills) shows the trouble message, names no target and leaves the
// old library byte for byte as it was, with nothing left beside it.
TEST_F(LibraryListTest, TheExportDialogsNewThatCannotCopyTheBlankWholeKeepsTheReplacedLibrary) {
  const CPreferences saved = thePreferences;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fenrik-export-whole-" + std::to_string(::getpid()));
  const auto bytes = [](const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto names = [&folder] {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) found.insert(e.path().filename().string());
    return found;
  };
  enum class Obstacle { BlankIsAFolder, TemporaryNameTaken, DiskFull };
  for (const Obstacle obstacle : {Obstacle::BlankIsAFolder, Obstacle::TemporaryNameTaken, Obstacle::DiskFull}) {
    SCOPED_TRACE(static_cast<int>(obstacle));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path blank = folder / "blank.mdb", target = folder / "mine.mdb";
    const std::string part = target.string() + ".part";
    std::filesystem::copy_file(GetMainDatabase().GetName(), target);
    const std::string old = bytes(target);
    if (obstacle == Obstacle::BlankIsAFolder) std::filesystem::create_directories(blank);
    else fenrik::database::CreateBlankDatabase(blank, false);
    if (obstacle == Obstacle::TemporaryNameTaken) std::filesystem::create_directories(part);
    std::set<std::string> before = names();
    thePreferences.FENRIKBlankDBFilename = blank.string();
    CExportDlg dlg(kLibGlzSys);
    bool asked = false;
    OnNextModal([&](QWidget* w) {
      auto* files = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(files, nullptr);
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(target.string()));
      OnNextModal([&](QWidget* box) {
        auto* question = qobject_cast<QMessageBox*>(box);
        if (!question) return;
        asked = true;
        question->button(QMessageBox::Yes)->click();
      });
      QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
      if (files->isVisible()) files->reject();
    });
    const std::size_t messages = ui.CallsOf("MessageBox").size();
    // A disk that fills part-way: the largest file this process may write is 16 kB while the
    // copy runs (writes past it fail with EFBIG, the signal ignored).
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    if (obstacle == Obstacle::DiskFull) {
      ASSERT_GT(std::filesystem::file_size(blank), 16u * 1024);
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = saved;
      small.rlim_cur = 16 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    dlg.NewButton()->click();
    testing_support::EndPendingModals();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(asked) << "the existing library is offered for replacing";
    ASSERT_GT(ui.CallsOf("MessageBox").size(), messages);
    EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("Trouble creating a blank export database"), std::string::npos);
    EXPECT_TRUE(dlg.PathBox()->text().isEmpty());
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    EXPECT_TRUE(bytes(target) == old) << "the library at the chosen name is as it was";
    EXPECT_EQ(names(), before);
  }
  thePreferences = saved;
  std::filesystem::remove_all(folder);
}

TEST_F(LibraryListTest, TheTrafficDialogsStartFromTheLastDatabaseUsed) {
  const CPreferences saved = thePreferences;
  CLibraryList glzsys(kLibGlzSys);
  glzsys.OnInitialUpdate();
  const std::filesystem::path target =
      std::filesystem::temp_directory_path() / ("fenrik-list-last-" + std::to_string(::getpid()) + ".mdb");
  std::filesystem::remove(target);
  fenrik::database::CreateBlankDatabase(target, false);
  // The open library itself is never offered as the starting target.
  thePreferences.ExportDBFilename = GetMainDatabase().GetName();
  SelectRows(glzsys, {1});
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->PathBox()->text().isEmpty());
    dlg->SetPath(target.string());
    dlg->accept();
  });
  glzsys.OnExport();
  EXPECT_EQ(thePreferences.ExportDBFilename, target.string());
  std::string exportStart, importStart;
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    exportStart = dlg->PathBox()->text().toStdString();
    dlg->reject();
  });
  glzsys.OnExport();
  thePreferences.ImportDBFilename = target.string();
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    importStart = dlg->PathBox()->text().toStdString();
    EXPECT_GE(dlg->Records()->count(), 1) << "the remembered database is read as if chosen";
    dlg->reject();
  });
  glzsys.OnImport();
  EXPECT_EQ(exportStart, target.string());
  EXPECT_EQ(importStart, target.string());
  thePreferences = saved;
  std::filesystem::remove(target);
}

}  // namespace

namespace {

// An optical-data database beside the library with two flat-spectrum records.
class PrismoListImport : public LibraryListTest {
 protected:
  PrismoListImport() {
    RegisterGlzSysServices();
    fenrik::shading::RegisterShadingServices();
    std::filesystem::remove(file);
    CreatePrismoDatabase(file);
    prismo.Open(2, file.string(), false, false, "");
    SetPrismoDatabase(&prismo);
    librecords::SetOpticalDatabaseOpener([] { return true; });
    RunningProgram().m_iP5DBChoice = 0;
    RunningProgram().m_strP5StandardsPath.clear();
    Add(11, 811, "clear", 0.83f, 0.08f);
    Add(12, 812, "frit", 0.40f, 0.30f);
  }
  ~PrismoListImport() override {
    librecords::SetOpticalDatabaseOpener({});
    SetPrismoDatabase(nullptr);
    prismo.Close();
    std::filesystem::remove(file);
    RunningProgram().m_iP5DBChoice = savedChoice;
  }
  void Add(int glazingID, int nfrc, const std::string& name, float t, float r) {
    const std::string g = std::to_string(glazingID);
    prismo.Execute("INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, "
                   "ManufacturerID, CoatingID, MaterialID, Acceptance, TIR, ef, eb, DataSourceID, Database_Version, "
                   "KORV_Checksum, GlazingTypeID, Hidden) VALUES (" + g + ", '" + name + ".dat', 'Product " + name +
                       "', " + std::to_string(nfrc) + ", 4.0, 1.0, 1, 1, 1, '#', 0.0, 0.84, 0.84, 1, '14.2', 0, 2, No)",
                   fenrik::dao::dbFailOnError);
    for (int k = 1; k <= 12; ++k)
      prismo.Execute("INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, "
                     "Tb) VALUES (" + g + ", " + std::to_string(k) + ", 1, " + std::to_string(0.3 + 0.2 * (k - 1)) +
                         ", 0, " + std::to_string(t) + ", " + std::to_string(r) + ", " + std::to_string(r) + ", " +
                         std::to_string(t) + ")",
                     fenrik::dao::dbFailOnError);
    // The published checksum, by the program's own checksum over the row and its spectra.
    CGlassRS sum(&prismo);
    sum.m_ID = nfrc;
    prismo.Execute("UPDATE GlazingProperties SET KORV_Checksum=" + std::to_string(sum.CalcChecksum()) +
                       " WHERE GlazingID=" + g,
                   fenrik::dao::dbFailOnError);
  }
  // Selects the row of id in list.
  static void Choose(QListWidget* list, int id) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toInt() == id) list->item(i)->setSelected(true);
  }
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fenrik-list-prismo-" + std::to_string(::getpid()) + ".mdb");
  CF5Database prismo;
  int savedChoice = RunningProgram().m_iP5DBChoice;
};

// The Shade Material list offers the optical-data database and brings diffusing materials in;
// the Glass list's frit format asks for the layer of the back transmittance and brings one
// fritted glass.
TEST_F(PrismoListImport, ShadeMaterialAndFritFormatsOfTheImportDialog) {
  CLibraryList materials(kLibShadeMaterial);
  materials.OnInitialUpdate();
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->Format()->count(), 2);
    dlg->Format()->setCurrentIndex(1);
    EXPECT_EQ(dlg->PathBox()->text().toStdString(), prismo.GetName());
    EXPECT_TRUE(dlg->BackLayers()->isHidden());
    Choose(dlg->Records(), 811);
    Choose(dlg->Records(), 812);
    EXPECT_TRUE(dlg->OkButton()->isEnabled());
    dlg->accept();
  });
  materials.OnImport();
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
  EXPECT_EQ(LibraryFixture::Text("SELECT Specularity FROM ShadeMaterial WHERE ID=811"), "1");
  EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT Tsol1_d FROM ShadeMaterial WHERE ID=812")), 0.40, 1e-3);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM Glass WHERE ID IN (811, 812)"), 0);

  GetMainDatabase().Execute("DELETE FROM ShadeMaterial WHERE ID IN (811, 812)", fenrik::dao::dbFailOnError);
  GetMainDatabase().Execute("DELETE FROM GlazingProperties WHERE NFRC_ID IN (811, 812)",
                            fenrik::dao::dbFailOnError);
  CLibraryList glass(kLibGlass);
  glass.OnInitialUpdate();
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->Format()->count(), 3);
    dlg->Format()->setCurrentIndex(2);
    EXPECT_FALSE(dlg->BackLayers()->isHidden());
    Choose(dlg->Records(), 812);
    EXPECT_FALSE(dlg->OkButton()->isEnabled());  // no layer for Tb yet
    Choose(dlg->BackLayers(), 811);
    EXPECT_TRUE(dlg->OkButton()->isEnabled());
    std::filesystem::create_directories(SCREENSHOT_DIR);
    dlg->grab().save(QString(SCREENSHOT_DIR) + "/dialog-import-frit.png");
    dlg->accept();
    EXPECT_EQ(dlg->m_backLayerID, 811);
  });
  glass.OnImport();
  EXPECT_EQ(LibraryFixture::Text("SELECT Specularity FROM Glass WHERE ID=812"), "5");
  EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT Tsol2 FROM Glass WHERE ID=812")), 0.83, 1e-3);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM Glass WHERE ID=811"), 0);
}

}  // namespace

namespace {

// The Frame and Divider lists import KALDE model files: the dialog starts on that format, the
// chosen files are taken in name order without regard to case and numbered from the first
// file's ID on, and a file that cannot be read is named while the others are imported.
TEST_F(LibraryListTest, FrameAndDividerListsImportKaldeModelFiles) {
  RegisterKaldeServices();
  // The reader fills the program-wide model lists: they start and end empty.
  struct CleanLists {
    CleanLists() { Clear(); }
    ~CleanLists() { Clear(); }
    static void Clear() {
      theBCList.DeleteAll();
      theCavityGasList.DeleteAll();
      theMaterialList.DeleteAll();
      theUFactorTagNames.RemoveAll();
    }
  } clean;
  auto tag = [](const std::string& name, float flux, float length) {
    ModelTag t;
    t.name = name;
    t.flux = flux;
    for (float& l : t.lengths) l = length;
    t.deltaT = 39.0f;
    return t;
  };
  // Frame U-factor = |flux| x 1000 / projected length / temperature difference.
  struct Model {
    std::string file;
    float frameFlux, frameLength, edgeFlux;
  };
  const std::vector<Model> models = {{"B-sill.kld", -30.0f, 150.0f, 12.0f}, {"a-jamb.kld", -45.0f, 120.0f, 10.0f}};
  for (const Model& m : models) {
    ModelSpec spec;
    spec.ufactors = {{tag("Frame", m.frameFlux, m.frameLength), tag("Edge", m.edgeFlux, 63.5f)}};
    ModelWriter(spec).Save(fixture.folder / m.file);
  }
  std::ofstream(fixture.folder / "c-broken.kld") << "not a model file";

  for (int type : {kLibFrame, kLibDivider}) {
    SCOPED_TRACE(type);
    ui.calls.clear();
    const std::string table = type == kLibFrame ? "frame" : "divider";
    CLibraryList list(type);
    list.OnInitialUpdate();  // an empty list gets its first record here
    const long largest = std::max(0L, LibraryFixture::Count("SELECT MAX(ID) FROM " + table));
    OnNextModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CRecordTrafficDlg*>(w);
      ASSERT_NE(dlg, nullptr);
      ASSERT_EQ(dlg->Format()->count(), 2);
      EXPECT_EQ(dlg->Format()->currentText(), "Kalde file");
      EXPECT_TRUE(dlg->PathBox()->isHidden());
      EXPECT_TRUE(dlg->Records()->isHidden());
      EXPECT_TRUE(dlg->BackLayers()->isHidden());
      EXPECT_TRUE(dlg->OkButton()->isEnabled());
      if (type == kLibFrame) {
        std::filesystem::create_directories(SCREENSHOT_DIR);
        dlg->grab().save(QString(SCREENSHOT_DIR) + "/dialog-import-kalde.png");
      }
      // One ID for the first file; auto-increment numbers the rest.
      AnswerNewId({"500"});
      dlg->accept();
    });
    int chooserCalls = 0;
    const auto previousChooser = CLibraryList::s_chooseKaldeFiles;
    CLibraryList::s_chooseKaldeFiles = [&](QWidget*) {
      ++chooserCalls;
      return std::vector<std::string>{(fixture.folder / "c-broken.kld").string(),
                                      (fixture.folder / "B-sill.kld").string(),
                                      (fixture.folder / "a-jamb.kld").string()};
    };
    list.OnImport();
    CLibraryList::s_chooseKaldeFiles = previousChooser;
    ASSERT_EQ(chooserCalls, 1);
    EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM " + table + " WHERE ID=500"), "a-jamb.kld");
    EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM " + table + " WHERE ID=501"), "B-sill.kld");
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM " + table + " WHERE ID=502"), 0);
    EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT Uval FROM " + table + " WHERE ID=500")),
                45.0 * 1000 / 120 / 39, 1e-4);
    EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT Uval FROM " + table + " WHERE ID=501")),
                30.0 * 1000 / 150 / 39, 1e-4);
    EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT U_edge FROM " + table + " WHERE ID=501")),
                12.0 * 1000 / 63.5 / 39, 1e-4);
    EXPECT_EQ(LibraryFixture::Text("SELECT Source FROM " + table + " WHERE ID=501"), "2");
    std::string messages;
    for (const auto& call : ui.calls) messages += call.text + "\n";
    EXPECT_NE(messages.find("c-broken.kld"), std::string::npos) << messages;
    EXPECT_EQ(proposed.toLong(), largest + 1) << "the first proposal: the largest ID of the list + 1";
  }
}

}  // namespace
