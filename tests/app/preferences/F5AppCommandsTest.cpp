// Services of the application's commands: the PRISMO database choice and the menu commands the
// main window hands to the application.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <cctype>
#include <set>
#include <fstream>

#include "app/F5App.h"
#include "app/SubsystemServices.h"
#include "base/IniFile.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "database/SchemaV59.h"
#include "base/ui/AboutDlg.h"
#include "app/ui/DocumentationDlg.h"
#include "base/ui/PreferencesSheet.h"
#include <QRadioButton>
#include "mainframe/ui/LibraryGrid.h"
#include "base/Units.h"
#include "platform/paths/Paths.h"
#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <QTextBrowser>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <algorithm>
#include "mainframe/GuiTestSupport.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/MainFrame.h"
#include "database/F5Database.h"
#include "platform/dao/DaoRecordset.h"

#include <QAction>
#include <QSettings>
#include <stdexcept>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace {

using mainframe_test::GuiTest;

class F5AppCommandsTest : public GuiTest {
 protected:
  void TearDown() override {
    theApp.ClosePrismoDatabase();
    theApp.m_iP5DBChoice = 0;
    GuiTest::TearDown();
  }
};

TEST_F(F5AppCommandsTest, UserPrismoChoiceWithoutPathOpensTheDefaultUserFile) {
  const std::filesystem::path file = std::filesystem::path(GetProgramDataFolder()) / "prismo5user.mdb";
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::remove(file);
  fenrik::database::CreateBlankDatabase(file, false);
  // The file goes with the test: a later one finds the program's data folder as it was.
  struct Removed {
    std::filesystem::path file;
    ~Removed() {
      std::error_code ec;
      std::filesystem::remove(file, ec);
    }
  } removed{file};
  RunningProgram().m_IniFile.SetString(kSettingsSection, "P5UserDatabase", "");
  theApp.m_iP5DBChoice = 1;
  ASSERT_TRUE(theApp.OpenPrismoDatabase());
  EXPECT_TRUE(theApp.m_P5Database.IsOpen());
  EXPECT_EQ(std::filesystem::path(theApp.m_strP5UserDatabasePath).filename(), "prismo5user.mdb");
  theApp.ClosePrismoDatabase();
  EXPECT_FALSE(theApp.m_P5Database.IsOpen());
}

TEST_F(F5AppCommandsTest, MenuCommandsOfTheApplication) {
  RegisterSubsystemServices();
  ApplicationServices& services = GetApplicationServices();
  EXPECT_TRUE(services.HasCommand(32780));
  EXPECT_TRUE(services.HasCommand(32898));
  // Check for updates runs the manual check: without update servers it says so and ends.
  ASSERT_TRUE(services.HasCommand(32810));
  ui.calls.clear();
  services.RunCommand(32810);
  const auto boxes = ui.CallsOf("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Problem finding update server list, please contact ", 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[0].title, "VARN Updates Error");
}

// The recent-file list as the main window keeps it, put back as it was when a test ends.
class RecentFileList {
 public:
  explicit RecentFileList(const std::vector<std::string>& files) {
    QSettings settings;
    for (int i = 1; i <= 4; ++i) {
      saved_.push_back(settings.value(Key(i)));
      if (i <= static_cast<int>(files.size())) settings.setValue(Key(i), QString::fromStdString(files[i - 1]));
      else settings.remove(Key(i));
    }
  }
  ~RecentFileList() {
    QSettings settings;
    for (int i = 1; i <= 4; ++i) {
      if (saved_[i - 1].isValid()) settings.setValue(Key(i), saved_[i - 1]);
      else settings.remove(Key(i));
    }
  }

 private:
  static QString Key(int i) { return QStringLiteral("Recent File List/File%1").arg(i); }
  std::vector<QVariant> saved_;
};

// The main window's action of a command, in its menus and their submenus.
QAction* FindCommand(const QList<QAction*>& actions, int id) {
  for (QAction* a : actions) {
    if (a->data().toInt() == id && !a->menu()) return a;
    if (a->menu())
      if (QAction* found = FindCommand(a->menu()->actions(), id)) return found;
  }
  return nullptr;
}

TEST_F(F5AppCommandsTest, RecentFilesAreReadOneBasedAndAMissingEntryIsRefused) {
  const std::string first = (std::filesystem::temp_directory_path() / "recent_one.mdb").string();
  const std::string second = (std::filesystem::temp_directory_path() / "recent_two.mdb").string();
  RecentFileList list({first, second});
  EXPECT_EQ(theApp.GetRecentFile(1), first);
  EXPECT_EQ(theApp.GetRecentFile(2), second);
  for (int n : {0, -1, 3, 16}) EXPECT_THROW(theApp.GetRecentFile(n), std::invalid_argument) << n;

  RegisterSubsystemServices();
  ApplicationServices& services = GetApplicationServices();
  for (int id : {kFirstRecentFileCommand, kLastRecentFileCommand}) EXPECT_TRUE(services.HasCommand(id)) << id;
  EXPECT_FALSE(services.HasCommand(kLastRecentFileCommand + 1));

  // The File menu lists both; the list then loses its second entry elsewhere (another run of
  // the program): choosing that entry reports it and opens nothing.
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  QAction* entry = FindCommand(frame.menuBar()->actions(), kFirstRecentFileCommand + 1);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->text().endsWith(QString::fromStdString(second))) << entry->text().toStdString();
  RecentFileList shorter({first});
  const std::string open = GetMainDatabase().GetName();
  ui.calls.clear();
  entry->trigger();
  const auto boxes = ui.CallsOf("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The recent-file list holds no entry 2.");
  EXPECT_EQ(GetMainDatabase().GetName(), open);
  EXPECT_TRUE(GetMainDatabase().IsOpen());
}

// Help > About of the main window shows the box, modal, with the application's title.
TEST_F(F5AppCommandsTest, AboutShowsTheBoxWithTheApplicationTitle) {
  RegisterSubsystemServices();
  ASSERT_TRUE(GetApplicationServices().HasCommand(kAboutCommand));
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  QAction* about = FindCommand(frame.menuBar()->actions(), kAboutCommand);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text().toStdString(), "&About F7...");
  const std::string title = theApp.m_strTitle;
  theApp.m_strTitle = "F7 test title";
  std::string shown;
  bool modal = false;
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<CAboutDlg*>(w);
    ASSERT_NE(box, nullptr);
    modal = box->isModal();
    shown = box->Line(1283)->text().toStdString();
    box->accept();
  });
  about->trigger();
  theApp.m_strTitle = title;
  EXPECT_TRUE(modal);
  EXPECT_EQ(shown, "F7 test title");
}

// The status bar's unit pane names the unit system in force: Preferences OK with IP units turns
// it to "IP" together with the grids' headings, and OK with SI turns both back.
TEST_F(F5AppCommandsTest, PreferencesTurnTheUnitPaneWithTheGrids) {
  RegisterSubsystemServices();
  theUnitSystem = 1;
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  frame.SwitchLibraryView(kLibGlass, -1, false);
  frame.resize(1280, 800);
  frame.show();
  ASSERT_NE(frame.ActiveListView(), nullptr);
  EXPECT_EQ(frame.UnitsPaneText(), "SI");
  QAction* preferences = FindCommand(frame.menuBar()->actions(), 32780);
  ASSERT_NE(preferences, nullptr);
  for (int units : {0, 1}) {
    SCOPED_TRACE(units ? "SI" : "IP");
    bool shown = false;
    OnNextModal([&](QWidget* w) {
      auto* sheet = qobject_cast<CPreferencesSheet*>(w);
      ASSERT_NE(sheet, nullptr);
      shown = true;
      (units ? sheet->m_options.RadioSI() : sheet->m_options.RadioIP())->click();
      if (sheet->OnOK()) sheet->accept();
      else sheet->reject();
    });
    preferences->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(theUnitSystem, units);
    EXPECT_EQ(frame.UnitsPaneText(), units ? "SI" : "IP");
    EXPECT_EQ(frame.ActiveListView()->Grid()->GetColumnHeading(7), units ? "mm" : "inches");
    QApplication::processEvents();
    if (const char* dir = std::getenv("FENRIK_SCREENSHOT_DIR"))
      frame.grab().save(QString(dir) + (units ? "/units-pane-si.png" : "/units-pane-ip.png"));
  }
}

// Help > Tutorials and F1 open the documentation installed with the program as local pages
// (here the source tree's, as the build tree finds it): the user's guide first, then the
// reference with the command line, and the package's other documents; no web address is asked for.
TEST_F(F5AppCommandsTest, TutorialsAndF1OpenTheInstalledDocumentation) {
  RegisterSubsystemServices();
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  frame.SwitchLibraryView(kLibGlass, -1, false);
  frame.resize(1280, 800);
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QAction* tutorials = nullptr;
  for (QAction* top : frame.menuBar()->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text() == "Tutorials") tutorials = a;
  ASSERT_NE(tutorials, nullptr);
  for (int units : {1, 0}) {
    theUnitSystem = units;
    for (const char* how : {"menu", "F1"}) {
      SCOPED_TRACE(std::string(how) + (units ? " SI" : " IP"));
      ui.calls.clear();
      std::vector<std::string> titles;
      std::string guide, reference;
      OnNextModal([&](QWidget* w) {
        auto* dlg = qobject_cast<CDocumentationDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        for (const auto& p : dlg->Pages()) titles.push_back(p.title);
        guide = dlg->Browser()->toPlainText().toStdString();
        dlg->grab().save(QStringLiteral(SCREENSHOT_DIR "/documentation-") + how + (units ? "-si" : "-ip") + ".png");
        dlg->PageList()->setCurrentRow(1);
        reference = dlg->Browser()->toPlainText().toStdString();
        dlg->reject();
      });
      if (std::string(how) == "menu") tutorials->trigger();
      else {
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(frame.ActiveListView(), Qt::Key_F1);
      }
      EXPECT_TRUE(ui.calls.empty()) << ui.calls.front().text;
      ASSERT_GE(titles.size(), 2u);
      EXPECT_EQ(titles[0], "User's guide");
      EXPECT_EQ(titles[1], "Reference");
      EXPECT_NE(std::find(titles.begin(), titles.end(), "Copyright and licence"), titles.end());
      EXPECT_NE(guide.find("A glazing system in the layer grid"), std::string::npos);
      EXPECT_NE(reference.find("Command line"), std::string::npos);
      for (const std::string* page : {&guide, &reference})
        EXPECT_EQ(page->find("##"), std::string::npos) << "shown as a page, not as its source";
    }
  }
  frame.close();
}

// The documentation opens each page at its top, as Help > Tutorials shows it: the first line of
// the page is in view, not its last section; a page chosen later opens at its top too.
TEST_F(F5AppCommandsTest, TheDocumentationOpensEachPageAtItsTop) {
  const std::filesystem::path folder = std::filesystem::path(GetProgramDataFolder()) / "toppage";
  std::filesystem::create_directories(folder);
  for (const char* name : {"README.md", "copyright"}) {
    std::ofstream page(folder / name);
    page << (std::string(name) == "README.md" ? "# First heading\n\n" : "First line\n\n");
    for (int i = 0; i < 300; ++i) page << "Line " << i << " of the page.\n\n";
    page << (std::string(name) == "README.md" ? "## Last section\n\nThe end.\n" : "The end.\n");
  }
  RegisterSubsystemServices();
  const char* before = std::getenv("FENRIK_DOC_DIR");
  const std::string kept = before ? before : "";
  setenv("FENRIK_DOC_DIR", folder.c_str(), 1);
  int value = -1, maximum = 0;
  int reopened = -1;
  std::string firstShown;
  OnNextModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CDocumentationDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    QTest::qWait(50);
    value = dlg->Browser()->verticalScrollBar()->value();
    maximum = dlg->Browser()->verticalScrollBar()->maximum();
    firstShown = dlg->Browser()->cursorForPosition(QPoint(5, 5)).block().text().toStdString();
    dlg->PageList()->setCurrentRow(dlg->PageList()->count() - 1);
    QTest::qWait(50);
    dlg->PageList()->setCurrentRow(0);
    QTest::qWait(50);
    reopened = dlg->Browser()->verticalScrollBar()->value();
    dlg->reject();
  });
  theApp.OnTutorials();
  if (before) setenv("FENRIK_DOC_DIR", kept.c_str(), 1);
  else unsetenv("FENRIK_DOC_DIR");
  EXPECT_GT(maximum, 0) << "the page is longer than the view";
  EXPECT_EQ(value, 0) << "of " << maximum;
  EXPECT_EQ(firstShown, "First heading");
  EXPECT_EQ(reopened, 0) << "of " << maximum;
}

// The user's guide is shown whole: a placeholder such as <path> in its text is shown as written,
// and the words after it stay (taken as a tag, it hid every plain word that followed).
TEST_F(F5AppCommandsTest, TheUsersGuideShowsPlaceholdersAndEveryWordAfterThem) {
  const std::filesystem::path folder = std::filesystem::path(GetProgramDataFolder()) / "guide";
  std::filesystem::create_directories(folder);
  {
    std::ofstream readme(folder / "README.md");
    readme << "# Guide\n\nA missing library is named: \"Could not find file '<path>'.\" Then the run ends.\n\n"
              "## Later\n\nEvery word after it is shown.\n\n| switch | what it does |\n|---|---|\n"
              "| `-db <path>` | opens <path> for the switches after it |\n\n- a point of a list, <F6XMLInput> too\n";
  }
  CDocumentationDlg dlg(folder);
  const std::string shown = dlg.Browser()->toPlainText().toStdString();
  for (const char* text : {"Could not find file '<path>'.", "Then the run ends.", "Every word after it is shown.",
                           "opens <path> for the switches after it", "-db <path>", "a point of a list, <F6XMLInput> too"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << " in:\n" << shown;
  EXPECT_EQ(shown.find("##"), std::string::npos);
}

// The guide and the reference installed with the program lose no word in the dialog: every word
// of six letters or more of their text (outside code spans, pictures and link targets) is on the page.
TEST_F(F5AppCommandsTest, TheInstalledUsersGuideIsShownWhole) {
  const std::filesystem::path folder = fenrik::paths::DocumentationFolder();
  ASSERT_FALSE(folder.empty());
  CDocumentationDlg dlg(folder);
  int markdownPages = 0;
  for (std::size_t index = 0; index < dlg.Pages().size(); ++index) {
  const CDocumentationDlg::Page& page = dlg.Pages()[index];
  if (!page.markdown) continue;
  ++markdownPages;
  SCOPED_TRACE(page.title);
  std::ifstream in(page.file);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(source.size(), 1000u);
  dlg.ShowPage(static_cast<int>(index));
  const std::string shown = dlg.Browser()->toPlainText().toStdString();
  // The words of the source, code spans and link targets left out.
  std::string text;
  bool code = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '`') code = !code;
    else if (!code && source.compare(i, 2, "![") == 0) i = source.find(']', i) - 1;  // a picture's text is not shown
    else if (!code && source.compare(i, 2, "](") == 0) i = source.find(')', i);
    else if (!code) text += source[i];
    if (i == std::string::npos) break;
  }
  std::set<std::string> words, missing;
  std::string word;
  for (char c : text + " ") {
    if (std::isalpha(static_cast<unsigned char>(c))) word += c;
    else {
      if (word.size() >= 6) words.insert(word);
      word.clear();
    }
  }
  for (const std::string& w : words)
    if (shown.find(w) == std::string::npos) missing.insert(w);
  ASSERT_GT(words.size(), page.title == "Reference" ? 200u : 150u);
  std::string list;
  for (const std::string& w : missing) list += w + " ";
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << words.size() << " words not shown: " << list;
  }
  EXPECT_EQ(markdownPages, 2) << "the user's guide and the reference";
}

// Help opens the user's guide first, from its own file beside the reference, and every picture
// it names is found beside it and shown, no wider than the page leaves room for.
TEST_F(F5AppCommandsTest, HelpOpensTheUsersGuideWithItsPictures) {
  const std::filesystem::path folder = fenrik::paths::DocumentationFolder();
  ASSERT_FALSE(folder.empty());
  CDocumentationDlg dlg(folder);
  ASSERT_GE(dlg.Pages().size(), 2u);
  EXPECT_EQ(dlg.Pages()[0].title, "User's guide");
  EXPECT_EQ(dlg.Pages()[0].file.filename(), "user-guide.md");
  EXPECT_EQ(dlg.Pages()[1].file.filename(), "README.md");
  const std::string shown = dlg.Browser()->toPlainText().toStdString();
  for (const char* topic : {"The libraries", "A glazing system in the layer grid", "A window from it", "Light",
                            "Dark", "Dynamic Properties", "switching state", "Units", "Reports and exports",
                            "Import and export of records"})
    EXPECT_NE(shown.find(topic), std::string::npos) << topic;
  QTextDocument* document = dlg.Browser()->document();
  int pictures = 0;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (!it.fragment().charFormat().isImageFormat()) continue;
      const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
      ++pictures;
      SCOPED_TRACE(format.name().toStdString());
      const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
      const QImage image = resource.value<QImage>().isNull() ? resource.value<QPixmap>().toImage() : resource.value<QImage>();
      EXPECT_FALSE(image.isNull()) << "the picture is not found beside the guide";
      EXPECT_TRUE(std::filesystem::is_regular_file(dlg.Pages()[0].file.parent_path() / format.name().toStdString()));
      const double shownWidth = format.width() > 0.0 ? format.width() : image.width();
      EXPECT_GT(shownWidth, 0.0);
      EXPECT_LE(shownWidth, 840.0);
    }
  EXPECT_GE(pictures, 4);
}

// File > Compact Database (32805) reaches the application: its prompt is shown with it, the
// compaction runs under the wait cursor, the library is open again afterwards, smaller, with its
// rows, and the list shown reads it again (a row deleted behind its back is gone from its count).
TEST_F(F5AppCommandsTest, CompactDatabaseIsOnTheFileMenuAndReloadsTheViews) {
  RegisterSubsystemServices();
  ASSERT_TRUE(GetApplicationServices().HasCommand(32805));
  ASSERT_EQ(&GetMainDatabase(), &theApp.m_F5Database);
  const std::string path = GetMainDatabase().GetName();
  theApp.m_strMainDatabasePath = path;
  CF5Database& db = GetMainDatabase();
  db.BeginTrans();
  for (int id = 20001; id <= 24000; ++id)
    db.Execute("INSERT INTO Gap (ID, Name, Comment) VALUES (" + std::to_string(id) + ", 'Filler', '" +
                   std::string(250, 'x') + "')",
               fenrik::dao::dbFailOnError);
  db.CommitTrans();
  db.Execute("DELETE FROM Gap WHERE ID > 20000", fenrik::dao::dbFailOnError);
  const auto countGaps = [&] {
    fenrik::dao::DaoRecordset rs(&GetMainDatabase());
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT COUNT(*) FROM Gap WHERE ID > 0");
    return rs.GetFieldValue(0).AsLong();
  };
  const long gaps = countGaps();
  ASSERT_GE(gaps, 2);

  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  frame.SwitchLibraryView(kLibGap, -1, true);
  ASSERT_NE(frame.ActiveListView(), nullptr);
  const std::string countBefore = frame.ActiveListView()->CountText()->text().toStdString();
  EXPECT_EQ(countBefore, std::to_string(gaps) + " records found.");
  QAction* compact = nullptr;
  for (QAction* a : frame.menuBar()->actions().front()->menu()->actions())
    if (a->data().toInt() == 32805) compact = a;
  ASSERT_NE(compact, nullptr);
  EXPECT_EQ(compact->text().toStdString(), "&Compact Database");
  EXPECT_EQ(compact->statusTip().toStdString(), "Compacts database to eliminate unused space");
  // A row deleted behind the list's back: only reading the library again shows it gone.
  db.Execute("DELETE FROM Gap WHERE ID = (SELECT MAX(ID) FROM Gap)", fenrik::dao::dbFailOnError);
  const auto sizeBefore = std::filesystem::file_size(path);
  const int waitsBefore = ui.waitCursorsShown;
  compact->trigger();
  EXPECT_GT(ui.waitCursorsShown, waitsBefore);
  EXPECT_EQ(ui.waitDepth, 0);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
  ASSERT_TRUE(GetMainDatabase().IsOpen());
  EXPECT_LT(std::filesystem::file_size(path), sizeBefore);
  EXPECT_EQ(countGaps(), gaps - 1);
  ASSERT_NE(frame.ActiveListView(), nullptr);
  EXPECT_EQ(frame.ActiveListView()->CountText()->text().toStdString(), std::to_string(gaps - 1) + " records found.");
}

TEST_F(F5AppCommandsTest, StartUpUpdateCheckFailuresAreShownAndTheStartGoesOn) {
  IniFile& store = RunningProgram().m_IniFile;
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"DontPromptUpdateDays", "seven", "Error in trying to check for updates: "},
      {"LastCheckForUpdate", "1969-05-05", "Unknown error in checking for updates."},
      {"DontPromptUpdateInitDate", "2026-13-01", "Unknown error in checking for updates."},
  };
  for (const Case& c : cases) {
    store.SetString(kSettingsSection, "DontPromptUpdateDays", "7");
    store.SetString(kSettingsSection, "LastCheckForUpdate", "2026-01-01");
    store.SetString(kSettingsSection, "DontPromptUpdateInitDate", "-1");
    store.SetString(kSettingsSection, c.key, c.value);
    ui.calls.clear();
    theApp.StartAutomaticUpdateCheck();
    const auto boxes = ui.CallsOf("MessageBox");
    ASSERT_FALSE(boxes.empty()) << c.key;
    EXPECT_EQ(boxes.back().text.rfind(c.message, 0), 0u) << c.key << ": " << boxes.back().text;
    EXPECT_EQ(boxes.back().title, "") << c.key;  // the system's default title
  }
  store.SetString(kSettingsSection, "DontPromptUpdateDays", "7");
  store.SetString(kSettingsSection, "DontPromptUpdateInitDate", "-1");
}

}  // namespace
