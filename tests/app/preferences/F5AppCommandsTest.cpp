// Services of the application's commands: the PRISMO database choice and the menu commands the
// main window hands to the application.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/F5App.h"
#include "app/SubsystemServices.h"
#include "base/IniFile.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "database/SchemaV59.h"
#include "mainframe/GuiTestSupport.h"
#include "mainframe/MainFrameServices.h"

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
