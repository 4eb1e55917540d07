// The Optical Data page: the stored choice shown, browsing for a database switching to it and
// reopening it at once, the standards file, and the radio choice taking effect on Apply.
#include "libraries/ui/P5Options.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <filesystem>

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "libraries/PrismoDatabase.h"
#include "mainframe/GuiTestSupport.h"

namespace {

using mainframe_test::GuiTest;

// Each test runs against the process-wide settings and Prismo database, so the fixture copies the
// four settings while its members are initialised, puts known paths in place in the constructor
// body and restores everything in the destructor. The database choice is saved but not preset:
// each test sets it before it loads a page.
class P5OptionsTest : public GuiTest {
 protected:
  // Must stay declared above the saved copies: members are initialised in declaration order and
  // those read through this reference.
  CRunningProgram& app = RunningProgram();
  const std::string savedDb = app.m_strP5DatabasePath;
  const std::string savedUser = app.m_strP5UserDatabasePath;
  const std::string savedStd = app.m_strP5StandardsPath;
  const int savedChoice = app.m_iP5DBChoice;
  std::filesystem::path userDb = fixture.folder / "prismo-user.mdb";

  P5OptionsTest() {
    // The page's own opener: the chosen file opened as it stands.
    SetPrismoDatabaseOpener(nullptr);
    CreatePrismoDatabase(userDb);
    app.m_strP5DatabasePath = "/data/PRISMO.mdb";
    app.m_strP5UserDatabasePath = "";
    app.m_strP5StandardsPath = "/data/W5_NFRC_2003.std";
  }
  ~P5OptionsTest() override {
    // The database object outlives the test, and a later test expects to find it closed before
    // Apply.
    if (GetPrismoDatabase().IsOpen()) GetPrismoDatabase().Close();
    app.m_strP5DatabasePath = savedDb;
    app.m_strP5UserDatabasePath = savedUser;
    app.m_strP5StandardsPath = savedStd;
    app.m_iP5DBChoice = savedChoice;
  }
  static QString Text(CP5Options& page, int id) {
    for (QLineEdit* e : page.findChildren<QLineEdit*>())
      if (e->property("fenrikControlId").toInt() == id) return e->text();
    // Keeps a missing control apart from a field that is present but empty.
    return "<none>";
  }
  static QRadioButton* Radio(CP5Options& page, int id) {
    for (QRadioButton* r : page.findChildren<QRadioButton*>())
      if (r->property("fenrikControlId").toInt() == id) return r;
    // The tests dereference the result unchecked, so a wrong id crashes instead of failing an
    // expectation.
    return nullptr;
  }
};

TEST_F(P5OptionsTest, StoredChoiceIsShownAndAnUnknownOneReadsAsTheStandardDatabase) {
  // Pairs a stored choice with whether the user radio should be on: only 1 selects it, while 0, 7
  // and -1 all fall to the standard one.
  for (const auto& [stored, user] : {std::pair{0, false}, std::pair{1, true}, std::pair{7, false}, std::pair{-1, false}}) {
    SCOPED_TRACE(stored);
    app.m_iP5DBChoice = stored;
    CP5Options page;
    page.LoadFromApplication();
    EXPECT_EQ(Radio(page, 1266)->isChecked(), user);
    EXPECT_EQ(Radio(page, 1265)->isChecked(), !user);
    EXPECT_EQ(Text(page, 1264), "/data/PRISMO.mdb");
    EXPECT_EQ(Text(page, 1267), "/data/W5_NFRC_2003.std");
  }
}

TEST_F(P5OptionsTest, BrowsingForTheUserDatabaseSwitchesToItAndOpensItAtOnce) {
  app.m_iP5DBChoice = 0;
  CP5Options page;
  page.LoadFromApplication();
  // One path is queued for one chooser call, which leaves none for the second browse below.
  ui.fileChoices.push_back(userDb.string());
  page.OnBrowseUserDatabase();
  ASSERT_EQ(ui.CallsOf("ChooseOpenFile").size(), 1u);
  EXPECT_EQ(ui.CallsOf("ChooseOpenFile")[0].text, "Database (*.mdb) |*.mdb||");
  EXPECT_TRUE(Radio(page, 1266)->isChecked());
  EXPECT_EQ(Text(page, 1263).toStdString(), userDb.string());
  EXPECT_EQ(app.m_iP5DBChoice, 1);
  EXPECT_EQ(app.m_strP5UserDatabasePath, userDb.string());
  EXPECT_EQ(app.m_IniFile.GetString(kSettingsSection, "P5UserDatabase", ""), userDb.string());
  ASSERT_TRUE(GetPrismoDatabase().IsOpen());
  EXPECT_EQ(GetPrismoDatabase().GetName(), userDb.string());
  // A cancelled chooser changes nothing.
  page.OnBrowseDatabase();
  EXPECT_EQ(app.m_iP5DBChoice, 1);
  EXPECT_EQ(Text(page, 1264), "/data/PRISMO.mdb");
}

TEST_F(P5OptionsTest, StandardsFileIsTakenAndTheRadioChoiceWaitsForApply) {
  app.m_iP5DBChoice = 0;
  // Gives Apply an existing file to open once the choice becomes 1.
  app.m_strP5UserDatabasePath = userDb.string();
  CP5Options page;
  page.LoadFromApplication();
  ui.fileChoices.push_back(std::string("/data/ISO15099.std"));
  page.OnBrowseStandards();
  EXPECT_EQ(ui.CallsOf("ChooseOpenFile")[0].text, "Standards files (*.std) |*.std||");
  EXPECT_EQ(Text(page, 1267), "/data/ISO15099.std");
  EXPECT_EQ(app.m_strP5StandardsPath, "/data/ISO15099.std");

  // A click emits the clicked signal, which setChecked would not.
  Radio(page, 1266)->click();
  EXPECT_TRUE(page.m_bModified);
  EXPECT_EQ(page.m_iDBChoice, 1);
  // The page already holds 1 here, while the application keeps 0 and the database stays closed
  // until OnApply.
  EXPECT_EQ(app.m_iP5DBChoice, 0);
  EXPECT_FALSE(GetPrismoDatabase().IsOpen());
  page.OnApply();
  EXPECT_EQ(app.m_iP5DBChoice, 1);
  ASSERT_TRUE(GetPrismoDatabase().IsOpen());
  EXPECT_EQ(GetPrismoDatabase().GetName(), userDb.string());

  // QPixmap::save does not create missing folders; it would just return false.
  std::filesystem::create_directories(SCREENSHOT_DIR);
  page.resize(page.sizeHint().expandedTo(QSize(480, 260)));
  page.show();
  QApplication::processEvents();
  EXPECT_TRUE(page.grab().save(QString(SCREENSHOT_DIR) + "/optical-data-page.png"));
}

}  // namespace
