// What the main window's editors show, over a copy of the example library: the first Detailed
// View of every library, reached from the toolbar, shows the record selected in its list (and
// saving what it shows writes that record only); and a unit switch in the preferences shows
// every open editor again in the new units, while no value the user did not type is stored.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "SqliteDump.h"
#include "TestLibraryDatabase.h"
#include "app/F5App.h"
#include "app/SubsystemServices.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "base/Units.h"
#include "base/DialogFormat.h"
#include "base/ui/DataExchange.h"
#include "base/ui/PreferencesSheet.h"
#include "database/F5Database.h"
#include "database/ui/F5DaoRecordView.h"
#include "mainframe/GapPropertiesTable.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/LibraryGrid.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/MainFrame.h"

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

const int kLibraries[] = {kLibWindow, kLibGlass,  kLibGap,      kLibGlzSys,        kLibEnvCond,
                          kLibFrame,  kLibDivider, kLibShadingLayer, kLibShadeMaterial};

class EditorShownRecordTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "app_editor_shown_record";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) new QApplication(argc, argv);
    RegisterSubsystemServices();
  }
  void SetUp() override {
    theUnitSystem = 1;
    fs::copy_file(FENRIK_EXAMPLE_LIBRARY, db, fs::copy_options::overwrite_existing);
    RunningProgram().m_strMainDatabasePath = db.string();
    thePreferences.DBIntegrityCheck = 1;
    CF5Database& main = GetMainDatabase();
    if (main.IsOpen()) main.Close();
    // As the program leaves the library once it has shown the gap list and closed it.
    main.Open(1, db.string(), false, false, "");
    RebuildGapPropertiesTable(&main);
    theApp.CloseDatabase();
    main.Open(1, db.string(), false, false, "");
  }
  void TearDown() override {
    theApp.CloseDatabase();
    theUnitSystem = 1;
  }
  static std::unique_ptr<CMainFrame> Start() {
    auto frame = std::make_unique<CMainFrame>();
    EXPECT_TRUE(frame->OnCreate());
    frame->resize(1100, 760);
    frame->show();
    frame->SwitchLibraryView(kLibWindow, -1, false);
    return frame;
  }
  // The record a detailed view shows: its ID field, or the ID that leads the window editor's ID
  // list ("1 Casement").
  static std::int32_t ShownID(QWidget* view) {
    auto* v = static_cast<CF5DaoRecordView*>(view);
    if (auto* field = qobject_cast<QLineEdit*>(v->FindControl(1002))) return field->text().toInt();
    if (auto* ids = qobject_cast<QComboBox*>(v->FindControl(1121))) return ids->currentText().section(' ', 0, 0).toInt();
    return 0;
  }
  // OK on the preferences with the unit system chosen, as the user gives it.
  static void SwitchUnitsInThePreferences(CMainFrame& frame, int system) {
    const CPreferences kept = thePreferences;
    CPreferencesSheet sheet(&frame);
    const int shown = theApp.FillPreferencesSheet(sheet);
    (system == 0 ? sheet.m_options.RadioIP() : sheet.m_options.RadioSI())->click();
    ASSERT_TRUE(sheet.OnOK());
    theApp.ApplyPreferencesSheet(sheet, shown);
    thePreferences = kept;
    ASSERT_EQ(theUnitSystem, system);
  }
  // The main window as shown, in the build's screenshots folder.
  static void Picture(QWidget& window, const std::string& name) {
    QApplication::processEvents();
    const fs::path dir = SCREENSHOT_DIR;
    fs::create_directories(dir);
    EXPECT_TRUE(window.grab().save(QString::fromStdString((dir / (name + ".png")).string()))) << name;
  }
  std::string Text(const std::string& select) const {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(h, select.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
  }

  TempFolder folder{"fenrik-editor-shown-"};
  fs::path db = folder.path / "lib.mdb";
  ScriptedUserInterface ui;
  ScopedUserInterface scope{ui};
};

}  // namespace

// Each library chosen on the toolbar shows its list; the toolbar's Detailed View then opens the
// record selected there (not an empty form over the first record), with its name.
TEST_F(EditorShownRecordTest, TheFirstDetailedViewOfEveryLibraryShowsTheRecordSelectedInItsList) {
  auto frame = Start();
  for (int type : kLibraries) {
    SCOPED_TRACE(LibraryName(type));
    frame->LibraryAction(type)->trigger();
    if (!frame->ActiveListView()) frame->OnListView();
    CLibraryList* list = frame->ActiveListView();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->Grid()->GetNumberRows(), 0);
    const std::int32_t selected = list->Grid()->GetCurrentID();
    ASSERT_GT(selected, 0);
    frame->OnDetailedView();
    QApplication::processEvents();
    auto* view = qobject_cast<CF5DaoRecordView*>(frame->ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ShownID(view), selected);
    const std::string table = LibraryMainTable(type);
    if (auto* name = qobject_cast<QLineEdit*>(view->FindControl(1001))) {
      EXPECT_EQ(name->text().toStdString(),
                Text("SELECT Name FROM " + table + " WHERE ID = " + std::to_string(selected) + " LIMIT 1"));
    }
    frame->ShowListView(selected, true);
  }
  frame->close();
}

// The glass editor's first Detailed View, a name typed and Save: the glass selected in the list
// takes the name, and nothing else of it changes.
TEST_F(EditorShownRecordTest, SavingTheFirstGlassShownWritesOnlyTheTypedName) {
  auto frame = Start();
  frame->LibraryAction(kLibGlass)->trigger();
  if (!frame->ActiveListView()) frame->OnListView();
  const std::int32_t selected = frame->ActiveListView()->Grid()->GetCurrentID();
  const std::string row = " FROM Glass WHERE ID = " + std::to_string(selected);
  const std::string product = Text("SELECT ProductName" + row), maker = Text("SELECT Manufacturer" + row),
                    comment = Text("SELECT Comment" + row), thickness = Text("SELECT Thickness" + row);
  frame->OnDetailedView();
  auto* view = qobject_cast<CF5DaoRecordView*>(frame->ActiveView());
  ASSERT_NE(view, nullptr);
  auto* name = qobject_cast<QLineEdit*>(view->FindControl(1001));
  ASSERT_NE(name, nullptr);
  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Typed name"));
  QTest::keyClick(name, Qt::Key_Tab);
  view->OnSaveRecord();
  for (const auto& c : ui.CallsOf("MessageBox")) ADD_FAILURE() << "message: " << c.text;
  EXPECT_EQ(Text("SELECT Name" + row), "Typed name");
  EXPECT_EQ(Text("SELECT ProductName" + row), product);
  EXPECT_EQ(Text("SELECT Manufacturer" + row), maker);
  EXPECT_EQ(Text("SELECT Comment" + row), comment);
  EXPECT_EQ(Text("SELECT Thickness" + row), thickness);
  frame->close();
}

// The fields of every library's editor (its pages' too), each editor shown in turn on its
// record: by library, control and text.
static std::map<std::pair<int, int>, std::string> ShownNumbers(CMainFrame& frame, const std::vector<std::pair<int, std::int32_t>>& records) {
  std::map<std::pair<int, int>, std::string> texts;
  for (const auto& [type, id] : records) {
    frame.ShowDetailedView(type, id);
    QApplication::processEvents();
    auto* view = qobject_cast<CF5DaoRecordView*>(frame.ActiveView());
    if (!view) continue;
    for (QLineEdit* edit : view->findChildren<QLineEdit*>()) {
      const QVariant control = edit->property("fenrikControlId");
      if (!control.isValid() || !edit->isVisibleTo(view)) continue;
      texts[{type, control.toInt()}] = edit->text().toStdString();
    }
  }
  return texts;
}

// Every library's editor open on a record, the unit system switched in the preferences (SI to
// IP, IP to SI): the shown editor reads in the new units at once (the window's 1200 x 1500 mm as
// 47.244 x 59.055 in), and every editor, shown again, shows the texts the program started in the
// new units shows for the same records.
TEST_F(EditorShownRecordTest, AUnitSwitchInThePreferencesShowsEveryOpenEditorInTheNewUnits) {
  ASSERT_EQ(std::stod(Text("SELECT Width FROM Window WHERE ID = 1 AND ChromicsIndex = 0")), 1200.0);
  ASSERT_EQ(std::stod(Text("SELECT Height FROM Window WHERE ID = 1 AND ChromicsIndex = 0")), 1500.0);
  for (int to : {0, 1}) {
    SCOPED_TRACE(to == 0 ? "SI to IP" : "IP to SI");
    theUnitSystem = to == 0 ? 1 : 0;
    auto frame = Start();
    std::vector<std::pair<int, std::int32_t>> records;
    for (int type : kLibraries) {
      frame->LibraryAction(type)->trigger();
      if (!frame->ActiveListView()) frame->OnListView();
      ASSERT_NE(frame->ActiveListView(), nullptr);
      const std::int32_t id = type == kLibWindow ? 1 : frame->ActiveListView()->Grid()->GetCurrentID();
      frame->ShowDetailedView(type, id);
      records.emplace_back(type, id);
    }
    frame->ShowDetailedView(kLibWindow, 1);
    auto* window = qobject_cast<CF5DaoRecordView*>(frame->ActiveView());
    ASSERT_NE(window, nullptr);
    Picture(*frame, to == 0 ? "window_editor_si_before_switch" : "window_editor_ip_before_switch");
    SwitchUnitsInThePreferences(*frame, to);
    Picture(*frame, to == 0 ? "window_editor_switched_to_ip" : "window_editor_switched_to_si");
    EXPECT_EQ(qobject_cast<QLineEdit*>(window->FindControl(1006))->text().toStdString(), to == 0 ? "47.244" : "1200");
    EXPECT_EQ(qobject_cast<QLineEdit*>(window->FindControl(1008))->text().toStdString(), to == 0 ? "59.055" : "1500");
    const auto switched = ShownNumbers(*frame, records);
    ASSERT_TRUE(frame->close());
    frame.reset();
    theApp.CloseDatabase();
    GetMainDatabase().Open(1, db.string(), false, false, "");
    // The program started in the new units, the same records shown.
    frame = Start();
    const auto fresh = ShownNumbers(*frame, records);
    EXPECT_GT(fresh.size(), 20u);
    for (const auto& [key, text] : fresh) {
      const auto it = switched.find(key);
      EXPECT_TRUE(it != switched.end() && it->second == text)
          << LibraryName(key.first) << ", control " << key.second << ": " << (it == switched.end() ? "none" : it->second)
          << " after the switch, " << text << " started in the new units";
    }
    ASSERT_TRUE(frame->close());
    frame.reset();
    theApp.CloseDatabase();
    GetMainDatabase().Open(1, db.string(), false, false, "");
  }
  // Nothing the user did not type was stored: the window is as it was.
  EXPECT_EQ(std::stod(Text("SELECT Width FROM Window WHERE ID = 1 AND ChromicsIndex = 0")), 1200.0);
  EXPECT_EQ(std::stod(Text("SELECT Height FROM Window WHERE ID = 1 AND ChromicsIndex = 0")), 1500.0);
}
