// The main window: title, library switching by key, units, leaving a record view with
// unsaved changes, and pictures of every list for a look by eye.
#include <QAction>
#include <cstdlib>
#include "NextModal.h"
#include <QPlainTextEdit>
#include "database/ui/GetNewRecordID.h"
#include <QLabel>
#include <QPushButton>
#include "base/Units.h"
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include "GuiTestSupport.h"
#include "base/RunningProgram.h"
#include "base/ui/DataExchange.h"
#include "database/ui/F5DaoRecordView.h"
#include "database/ui/FieldExchange.h"
#include "libraries/GlassRS.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/MainFrame.h"

using mainframe_test::GuiTest;
using mainframe_test::LibraryFixture;

namespace {

// A small glass editor: the name of the record in control 1001.
class TestGlassView : public CF5DaoRecordView {
 public:
  explicit TestGlassView(QWidget* parent) : CF5DaoRecordView(parent) {
    auto* edit = new QLineEdit(this);
    SetControlId(edit, 1001);
    (new QVBoxLayout(this))->addWidget(edit);
  }
  ~TestGlassView() override { delete m_pSet; }
  CF5DaoRecordset* OnGetRecordset() override {
    if (m_pSet && !m_bRecreateRecordset) return m_pSet;
    m_bRecreateRecordset = false;
    delete m_pSet;
    m_set = new CGlassRS();
    m_set->Open();
    m_pSet = m_set;
    return m_pSet;
  }
  void DoDataExchange(CDataExchange* pDX) override { DDX_FieldTextString(pDX, 1001, m_set->m_Name, m_set); }
  CGlassRS* m_set = nullptr;
};

class MainFrameTest : public GuiTest {
 protected:
  void TearDown() override {
    UnregisterDetailedView(kLibGlass);
    GuiTest::TearDown();
  }
  std::string Title(const char* library) const {
    return std::string("F7.6 - ") + library + " Library (" + GetMainDatabase().GetName() + ")";
  }
};

}  // namespace

TEST_F(MainFrameTest, OpensOnTheWindowLibraryAndTheFunctionKeysSwitchLibraries) {
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  frame.SwitchLibraryView(kLibWindow, -1, false);
  frame.show();
  EXPECT_EQ(frame.windowTitle().toStdString(), Title("Window"));
  ASSERT_NE(frame.ActiveListView(), nullptr);
  EXPECT_EQ(frame.ActiveListView()->GetLibraryType(), kLibWindow);
  EXPECT_FALSE(frame.findChildren<QToolBar*>().isEmpty());
  EXPECT_GE(frame.menuBar()->actions().size(), 6);
  struct Case {
    Qt::Key key;
    int type;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{{Qt::Key_F3, 2, "Glass"},
                                         {Qt::Key_F4, 3, "Gap"},
                                         {Qt::Key_F5, 4, "Glazing System"},
                                         {Qt::Key_F6, 5, "Environmental Conditions"},
                                         {Qt::Key_F7, 6, "Frame"},
                                         {Qt::Key_F8, 7, "Divider"},
                                         {Qt::Key_F11, 10, "Shading Layer"},
                                         {Qt::Key_F12, 11, "Shade Material"},
                                         {Qt::Key_F2, 1, "Window"}}) {
    frame.LibraryAction(c.type)->trigger();
    EXPECT_EQ(frame.GetCurrentLibraryType(), c.type);
    EXPECT_EQ(frame.windowTitle().toStdString(), Title(c.name));
    ASSERT_NE(frame.ActiveListView(), nullptr) << c.name;
    EXPECT_EQ(frame.ActiveListView()->GetLibraryType(), c.type);
    EXPECT_EQ(frame.LibraryAction(c.type)->shortcut(), QKeySequence(c.key));
  }
  // Without a detailed view the command is disabled and says why.
  EXPECT_FALSE(frame.DetailedViewAction()->isEnabled());
  EXPECT_NE(frame.DetailedViewAction()->toolTip().toStdString().find("not available"), std::string::npos);
}

TEST_F(MainFrameTest, SwitchUnitsChangesShownValuesAndLabelsAndNothingStored) {
  CMainFrame frame;
  frame.OnCreate();
  frame.SwitchLibraryView(kLibGlass, -1, false);
  EXPECT_EQ(frame.UnitsPaneText(), "SI");
  CLibraryGrid* grid = frame.ActiveListView()->Grid();
  const std::string stored = grid->QuickGetText(7, 0);
  const QString shown = grid->DisplayText(7, 0);
  const std::string before = LibraryFixture::Text("SELECT [Thickness] FROM [Glass] WHERE [ID]=1");
  frame.OnSwitchUnits();
  EXPECT_EQ(frame.UnitsPaneText(), "IP");
  EXPECT_EQ(grid->GetColumnHeading(7), "inches");
  EXPECT_NE(grid->DisplayText(7, 0), shown);
  EXPECT_EQ(grid->QuickGetText(7, 0), stored);
  EXPECT_EQ(LibraryFixture::Text("SELECT [Thickness] FROM [Glass] WHERE [ID]=1"), before);
  frame.OnSwitchUnits();
  EXPECT_EQ(frame.UnitsPaneText(), "SI");
  EXPECT_EQ(grid->DisplayText(7, 0), shown);
}

TEST_F(MainFrameTest, LeavingARecordViewWithUnsavedChangesAsksAndCancelStays) {
  RegisterDetailedView(kLibGlass, [](QWidget* parent) { return new TestGlassView(parent); });
  CMainFrame frame;
  frame.OnCreate();
  frame.SwitchLibraryView(kLibGlass, -1, false);
  // Choosing a row and Detailed View opens that record.
  frame.ActiveListView()->Grid()->SelectRecord(2);
  frame.OnDetailedView();
  auto* view = dynamic_cast<TestGlassView*>(frame.ActiveView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->m_set->m_ID, 2);
  auto* edit = qobject_cast<QLineEdit*>(view->FindControl(1001));
  EXPECT_EQ(edit->text(), "Low-e 6mm");
  // An unsaved edit: the editor marks the field while the user types.
  view->m_set->Edit();
  view->m_set->m_Name = "Renamed";
  view->m_set->MarkFieldDirty(&view->m_set->m_Name, true);
  edit->setText("Renamed");

  ui.yesNoAnswers = {YesNoAnswer::Cancel};
  frame.LibraryAction(kLibGap)->trigger();
  ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  EXPECT_EQ(ui.CallsOf("AskYesNo")[0].text, "Do you want to save the changes to the current Glass?");
  EXPECT_EQ(frame.ActiveView(), view);
  EXPECT_EQ(frame.GetCurrentLibraryType(), kLibGlass);
  EXPECT_EQ(frame.windowTitle().toStdString(), Title("Glass"));
  // Switch Units asks as well; Cancel keeps the units.
  ui.yesNoAnswers = {YesNoAnswer::Cancel};
  frame.OnSwitchUnits();
  EXPECT_EQ(frame.UnitsPaneText(), "SI");

  ui.yesNoAnswers = {YesNoAnswer::Yes};
  frame.LibraryAction(kLibGap)->trigger();
  EXPECT_EQ(frame.GetCurrentLibraryType(), kLibGap);
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [Glass] WHERE [ID]=2"), "Renamed");
  // Back to Glass: it reopens in its detailed view.
  frame.LibraryAction(kLibGlass)->trigger();
  EXPECT_EQ(frame.ActiveView(), view);
  // From the list, another record chosen there opens in the existing view.
  frame.OnListView();
  ASSERT_NE(frame.ActiveListView(), nullptr);
  frame.ActiveListView()->Grid()->SelectRecord(3);
  frame.OnDetailedView();
  EXPECT_EQ(frame.ActiveView(), view);
  EXPECT_EQ(view->m_set->m_ID, 3);
  EXPECT_EQ(edit->text(), "Tint \"grey\" 4mm");
}

// F1 runs the application's Tutorials command (32898), which shows the documentation.
TEST_F(MainFrameTest, F1RunsTheTutorialsCommand) {
  struct Recording : ApplicationServices {
    std::vector<int> run;
    void CloseDatabase() override {}
    bool OpenMainDatabase(const std::string&) override { return false; }
    bool IsDatabaseOpening() const override { return false; }
    void SetDatabaseOpening(bool) override {}
    int GetVisualStyle() const override { return 0; }
    void SetVisualStyle(int) override {}
    std::string GetTitle() const override { return "F7"; }
    bool HasCommand(int) const override { return true; }
    void RunCommand(int id) override { run.push_back(id); }
  } services;
  SetApplicationServices(&services);
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  frame.SwitchLibraryView(kLibGlass, -1, false);
  frame.show();
  QApplication::setActiveWindow(&frame);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QTest::keyClick(frame.ActiveListView(), Qt::Key_F1);
  SetApplicationServices(nullptr);
  EXPECT_EQ(services.run, std::vector<int>{32898});
}

TEST_F(MainFrameTest, PressingTheKeyOfTheShownLibraryDoesNothing) {
  CMainFrame frame;
  frame.OnCreate();
  frame.SwitchLibraryView(kLibGap, -1, false);
  QWidget* shown = frame.ActiveView();
  frame.setWindowTitle("changed");
  frame.LibraryAction(kLibGap)->trigger();
  EXPECT_EQ(frame.ActiveView(), shown);
  EXPECT_EQ(frame.windowTitle(), "changed");
}

// At the main window's default width (1,100 pixels) and at 1,280 every list shows its whole
// toolbar: Print and the count of records end inside the list, in SI and in IP units.
TEST_F(MainFrameTest, EveryListToolbarFitsAWindow1280Wide) {
  CMainFrame frame;
  frame.OnCreate();
  frame.show();
  for (const int width : {1100, 1280})
  for (int units : {1, 0}) {
    SCOPED_TRACE(std::to_string(width) + " pixels wide");
    frame.resize(width, 800);
    // As the user switches them, so that the status bar names the units the grids show.
    frame.SetUnitSystem(units);
    EXPECT_EQ(frame.UnitsPaneText(), units ? "SI" : "IP");
    for (int type : {1, 2, 3, 4, 5, 6, 7, 10, 11}) {
      SCOPED_TRACE(std::to_string(type) + (units ? " SI" : " IP"));
      frame.SwitchLibraryView(type, -1, false);
      QApplication::processEvents();
      CLibraryList* list = frame.ActiveListView();
      ASSERT_NE(list, nullptr);
      ASSERT_LE(list->mapTo(&frame, QPoint(list->width(), 0)).x(), frame.width()) << "the list is wider than the window";
      for (QWidget* w : {static_cast<QWidget*>(list->CountText())}) {
        const QRect r(w->mapTo(list, QPoint(0, 0)), w->size());
        EXPECT_LE(r.right(), list->width() - 1);
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->property("text").toString().toStdString();
      }
      for (QPushButton* b : list->findChildren<QPushButton*>()) {
        if (!b->isVisible()) continue;
        const QRect r(b->mapTo(list, QPoint(0, 0)), b->size());
        EXPECT_LE(r.right(), list->width() - 1) << b->text().toStdString();
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
      }
    }
    frame.SwitchLibraryView(kLibGlass, -1, false);
    QApplication::processEvents();
    EXPECT_EQ(frame.ActiveListView()->Grid()->GetColumnHeading(7), units ? "mm" : "inches");
    EXPECT_EQ(frame.UnitsPaneText(), units ? "SI" : "IP");
    if (const char* dir = std::getenv("FENRIK_SCREENSHOT_DIR"))
      frame.grab().save(QString(dir) + "/list-toolbar-" + QString::number(width) + (units ? "-si.png" : "-ip.png"));
  }
}

// The new-record dialog of a list names the record it adds; it shows no empty prompt box.
TEST_F(MainFrameTest, TheNewRecordDialogOfAListNamesTheRecord) {
  CMainFrame frame;
  frame.OnCreate();
  frame.resize(1280, 800);
  frame.show();
  const std::pair<int, const char*> lists[] = {{kLibGlass, "Glass"}, {kLibGap, "Gap"}, {kLibFrame, "Frame"}};
  for (const auto& [type, name] : lists) {
    SCOPED_TRACE(name);
    frame.SwitchLibraryView(type, -1, false);
    QApplication::processEvents();
    std::string prompt;
    bool boxShown = false;
    testing_support::OnNextModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CGetNewRecordID*>(w);
      ASSERT_NE(dlg, nullptr);
      prompt = dlg->MessageBox()->toPlainText().toStdString();
      boxShown = dlg->MessageBox()->isVisible();
      if (type == kLibGlass) dlg->grab().save(QStringLiteral(SCREENSHOT_DIR "/new-record-dialog.png"));
      dlg->reject();
    });
    frame.ActiveListView()->OnNewRecord();
    EXPECT_EQ(prompt, name);
    EXPECT_TRUE(boxShown);
  }
}

// Copying a glass warns that its spectral data is not copied only when it has some: a glass
// given by integrated values is copied without the notice.
TEST_F(MainFrameTest, CopyingAGlassWithoutSpectralDataGivesNoSpectralNotice) {
  GetMainDatabase().Execute("UPDATE [Glass] SET [SpectralData]=0", fenrik::dao::dbFailOnError);
  GetMainDatabase().Execute("UPDATE [Glass] SET [SpectralData]=1 WHERE [ID]=1", fenrik::dao::dbFailOnError);
  CMainFrame frame;
  frame.OnCreate();
  frame.resize(1280, 800);
  frame.show();
  frame.SwitchLibraryView(kLibGlass, -1, false);
  const struct {
    std::int32_t id;
    bool told;
  } cases[] = {{2, false}, {3, false}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ui.calls.clear();
    frame.ActiveListView()->Grid()->SelectRecord(c.id);
    testing_support::OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    frame.ActiveListView()->OnCopyRecords();
    bool told = false;
    for (const auto& m : ui.CallsOf("MessageBox")) told = told || m.text.find("spectral data") != std::string::npos;
    EXPECT_EQ(told, c.told);
  }
}

// Temperatures in a list's unit row are in degrees: "\u00b0C" in SI, "\u00b0F" in IP.
TEST_F(MainFrameTest, TemperatureColumnsOfAListShowDegrees) {
  CMainFrame frame;
  frame.OnCreate();
  frame.resize(1280, 800);
  frame.show();
  for (int units : {1, 0}) {
    SCOPED_TRACE(units ? "SI" : "IP");
    theUnitSystem = units;
    frame.SwitchLibraryView(kLibGlass, -1, false);
    frame.SwitchLibraryView(kLibEnvCond, -1, false);
    QApplication::processEvents();
    CLibraryGrid* grid = frame.ActiveListView()->Grid();
    grid->RefreshHeadings();
    int temperatures = 0;
    for (int c = 0; c < grid->GetNumberCols(); ++c) {
      if (grid->GetColumnCode(c) != 1) continue;
      ++temperatures;
      EXPECT_EQ(grid->GetColumnHeading(c), units ? "\u00b0C" : "\u00b0F") << c;
    }
    EXPECT_GT(temperatures, 0);
    frame.grab().save(QStringLiteral(SCREENSHOT_DIR) + (units ? "/list-envcond-degrees-si.png" : "/list-envcond-degrees-ip.png"));
  }
  theUnitSystem = 1;
}

TEST_F(MainFrameTest, PicturesOfTheMainWindowAndEveryList) {
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  CMainFrame frame;
  frame.OnCreate();
  frame.resize(1280, 720);
  frame.show();
  for (int type : {1, 2, 3, 4, 5, 6, 7, 10, 11}) {
    frame.SwitchLibraryView(type, -1, false);
    QApplication::processEvents();
    const QString file = dir + QStringLiteral("/list-%1.png").arg(type, 2, 10, QChar('0'));
    EXPECT_TRUE(frame.grab().save(file)) << file.toStdString();
  }
  // A wide list scrolled sideways keeps its ID column.
  GetMainDatabase().Execute(
      "INSERT INTO [ShadeMaterial] ([ID],[Name],[Source],[Thickness],[SpectralData],[Tsol1_d],[Tir],[emis1],[emis2],"
      "[Conductivity],[Status]) VALUES (4,'Grey fabric','User',0.5,1,0.12,0.0,0.9,0.9,0.15,0)");
  frame.SwitchLibraryView(kLibGlass, -1, false);
  frame.SwitchLibraryView(kLibShadeMaterial, -1, false);
  frame.ActiveListView()->ShowLibrary(-1, 4);
  QApplication::processEvents();
  CLibraryGrid* wide = frame.ActiveListView()->Grid();
  wide->horizontalScrollBar()->setValue(wide->horizontalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_TRUE(frame.grab().save(dir + "/list-11-scrolled.png"));
  frame.OnSwitchUnits();
  frame.SwitchLibraryView(kLibWindow, -1, false);
  QApplication::processEvents();
  EXPECT_TRUE(frame.grab().save(dir + "/main-window-ip.png"));
}

TEST_F(MainFrameTest, ClosingTheWindowClosesTheDatabase) {
  CMainFrame frame;
  frame.OnCreate();
  frame.SwitchLibraryView(kLibWindow, -1, false);
  frame.show();
  ASSERT_TRUE(GetMainDatabase().IsOpen());
  EXPECT_TRUE(frame.close());
  EXPECT_FALSE(GetMainDatabase().IsOpen());
}

// After every library command, made, refused or not needed, exactly the shown library's button
// is down, and the view buttons show the shown mode.
TEST_F(MainFrameTest, TheToolbarButtonsShowTheLibraryShownAfterEverySwitch) {
  RegisterDetailedView(kLibGlass, [](QWidget* parent) { return new TestGlassView(parent); });
  CMainFrame frame;
  frame.OnCreate();
  frame.SwitchLibraryView(kLibGap, -1, false);
  const auto pressed = [&] {
    std::vector<int> down;
    for (int type : {1, 2, 3, 4, 5, 6, 7, 10, 11})
      if (frame.LibraryAction(type)->isChecked()) down.push_back(type);
    return down;
  };
  // The shown library's own button pressed again.
  frame.LibraryAction(kLibGap)->trigger();
  EXPECT_EQ(pressed(), std::vector<int>{kLibGap});
  frame.LibraryAction(kLibGlass)->trigger();
  EXPECT_EQ(pressed(), std::vector<int>{kLibGlass});
  frame.OnDetailedView();
  ASSERT_NE(dynamic_cast<TestGlassView*>(frame.ActiveView()), nullptr);
  // Detailed View pressed while it is shown stays down.
  frame.DetailedViewAction()->trigger();
  EXPECT_TRUE(frame.DetailedViewAction()->isChecked());
  // A switch refused (Cancel on the unsaved edit) leaves the Glass button down, not Gap.
  auto* view = dynamic_cast<TestGlassView*>(frame.ActiveView());
  view->m_set->Edit();
  view->m_set->m_Name = "Renamed";
  view->m_set->MarkFieldDirty(&view->m_set->m_Name, true);
  ui.yesNoAnswers = {YesNoAnswer::Cancel};
  frame.LibraryAction(kLibGap)->trigger();
  EXPECT_EQ(frame.GetCurrentLibraryType(), kLibGlass);
  EXPECT_EQ(pressed(), std::vector<int>{kLibGlass});
  EXPECT_TRUE(frame.DetailedViewAction()->isChecked());
  view->m_set->MarkFieldDirty(&view->m_set->m_Name, false);
  view->m_set->CancelUpdate();
}

// The window's size and position are kept in the settings when it closes and given back when
// it opens again; the first time it opens within the screen, and a view larger than the screen
// scrolls inside the window instead of growing it.
TEST_F(MainFrameTest, TheWindowKeepsItsPlaceAndStaysOnTheScreen) {
  RunningProgram().m_IniFile.SetString("FENRIK7", "MainWindowGeometry", "");
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect placed;
  {
    CMainFrame frame;
    frame.OnCreate();
    EXPECT_LE(frame.width(), screen.width());
    EXPECT_LE(frame.height(), screen.height());
    frame.SwitchLibraryView(kLibWindow, -1, false);
    frame.show();
    // A view that asks for more than the screen.
    frame.ActiveView()->setMinimumSize(screen.width() * 3, screen.height() * 3);
    QApplication::processEvents();
    EXPECT_LE(frame.width(), screen.width());
    EXPECT_LE(frame.height(), screen.height());
    frame.ActiveView()->setMinimumSize(0, 0);
    frame.setGeometry(screen.x() + 40, screen.y() + 30, std::min(640, screen.width()) - 60,
                      std::min(480, screen.height()) - 50);
    QApplication::processEvents();
    placed = frame.geometry();
    EXPECT_TRUE(frame.close());
  }
  EXPECT_FALSE(RunningProgram().m_IniFile.GetString("FENRIK7", "MainWindowGeometry", "").empty());
  GetMainDatabase().Open(1, fixture.file.string(), false, false, "");
  CMainFrame again;
  again.OnCreate();
  again.show();
  QApplication::processEvents();
  EXPECT_EQ(again.geometry(), placed);
  again.close();
  RunningProgram().m_IniFile.SetString("FENRIK7", "MainWindowGeometry", "");
}
