#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/F5App.h"
#include "base/MessageRoutines.h"
#include "base/ScriptedUserInterface.h"
#include "platform/registry/Registry.h"
#include "TestFolders.h"

namespace fs = std::filesystem;
namespace reg = fenrik::registry;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {
constexpr const char* kVersionKey = "SOFTWARE\\VARN\\FENRIK\\7.7";

class LocateIniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    settingsFile = root.path() / "config" / "f7.ini";
    theApp.m_IniFile.Load("");
  }
  void TearDown() override {
    theApp.m_IniFile.Load("");
    theApp.m_bCommandLineMode = false;
  }
  bool Locate(bool commandLine) {
    theApp.m_bCommandLineMode = commandLine;
    return theApp.LocateIniFile();
  }
  void SetIniPath(const std::string& folder) {
    reg::SetValue(reg::Scope::Machine, kVersionKey, "INIPath", reg::RegistryValue::String(folder));
  }

  TempFolder root;
  fs::path settingsFile;
  ScriptedUserInterface ui;
  ScopedUserInterface installed{ui};
};
}  // namespace

TEST_F(LocateIniFileTest, FreshInstallationInBatchModeCreatesTheSettingsFileWithoutAsking) {
  ASSERT_TRUE(Locate(true));
  EXPECT_TRUE(fs::is_regular_file(settingsFile));
  EXPECT_EQ(theApp.m_IniFile.GetFileName(), settingsFile.string());
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(LocateIniFileTest, InteractiveYesMakesTheFoundFileTheDefault) {
  WriteFile(settingsFile, "[FENRIK7]\r\n");  // found in the settings folder, not yet recorded
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  ASSERT_TRUE(Locate(false));
  ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  EXPECT_NE(ui.calls[0].text.find("has been found"), std::string::npos);
  EXPECT_EQ(ui.calls[0].title, "INI File");

  // The next start reads the location from the registry and asks nothing.
  ui.calls.clear();
  ASSERT_TRUE(Locate(false));
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_EQ(fs::path(theApp.m_IniFile.GetFileName()), settingsFile);
}

TEST_F(LocateIniFileTest, InteractiveNoThenCancelEndsTheStartUp) {
  WriteFile(settingsFile, "[FENRIK7]\r\n");  // found in the settings folder, not yet recorded
  ui.yesNoAnswers.push_back(YesNoAnswer::No);
  EXPECT_FALSE(Locate(false));
  EXPECT_EQ(ui.CallsOf("ChooseOpenFile").size(), 1u);
  EXPECT_EQ(ui.CallsOf("ChooseOpenFile")[0].text, "FENRIK INI File (*.ini) |*.ini||");
}

TEST_F(LocateIniFileTest, AChosenFileIsLoaded) {
  WriteFile(settingsFile, "[FENRIK7]\r\n");  // found in the settings folder, not yet recorded
  const fs::path chosen = root.path() / "mine.ini";
  WriteFile(chosen, "[FENRIK7]\nDisplayPrecision=5\n");
  ui.yesNoAnswers.push_back(YesNoAnswer::No);   // not the found file
  ui.fileChoices.push_back(chosen.string());
  ui.yesNoAnswers.push_back(YesNoAnswer::No);   // not as the default
  ASSERT_TRUE(Locate(false));
  EXPECT_EQ(theApp.m_IniFile.GetFileName(), chosen.string());
  EXPECT_EQ(theApp.m_IniFile.GetInt("FENRIK7", "DisplayPrecision", 3), 5);
  EXPECT_NE(ui.CallsOf("AskYesNo")[1].text.find("has been selected"), std::string::npos);
}

TEST_F(LocateIniFileTest, AMissingFileAtTheRegistryPathFallsBackWithoutAskingInBatchMode) {
  ASSERT_TRUE(Locate(true));  // creates the installation's keys
  SetIniPath((root.path() / "gone").string() + "/");
  ui.calls.clear();
  ASSERT_TRUE(Locate(true));
  EXPECT_EQ(theApp.m_IniFile.GetFileName(), settingsFile.string());
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(LocateIniFileTest, AnEmptyIniPathMeansDefaultsAndNoFile) {
  ASSERT_TRUE(Locate(true));
  SetIniPath("");
  theApp.m_IniFile.Load("");
  ASSERT_TRUE(Locate(false));
  EXPECT_EQ(theApp.m_IniFile.GetFileName(), "");
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(LocateIniFileTest, AFolderWithoutAFileNameIsARegistryErrorWithOkAndCancel) {
  ASSERT_TRUE(Locate(true));
  reg::SetValue(reg::Scope::Machine, kVersionKey, "INIFileName", reg::RegistryValue::String(""));
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ui.calls.clear();
    ui.okCancelAnswers.push_back(ok);
    EXPECT_FALSE(Locate(false));  // either answer ends the start-up
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].kind, "MessageBoxOkCancel");
    EXPECT_EQ(ui.calls[0].title, "INI File");
    EXPECT_EQ(ui.calls[0].text.rfind("Error with system registry for 'SOFTWARE\\VARN\\FENRIK\\", 0), 0u)
        << ui.calls[0].text;
  }
  ui.calls.clear();
  EXPECT_TRUE(Locate(true));  // with arguments nothing is asked
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(LocateIniFileTest, ARegistryFolderWithoutSeparatorAndAnExistingFile) {
  ASSERT_TRUE(Locate(true));
  const fs::path folder = root.path() / "elsewhere";
  WriteFile(folder / "f7.ini", "[FENRIK7]\nNIRBands=9\n");
  SetIniPath(folder.string());
  ASSERT_TRUE(Locate(false));
  EXPECT_EQ(theApp.m_IniFile.GetInt("FENRIK7", "NIRBands", 3), 9);
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(LocateIniFileTest, AFreshInstallationRecordsTheNewSettingsFileWithoutAsking) {
  for (const bool commandLine : {true, false}) {
    SCOPED_TRACE(commandLine ? "batch" : "interactive");
    TempFolder fresh;
    testing_support::PointFoldersAt(fresh.path());
    const fs::path file = fresh.path() / "config" / "f7.ini";
    ui.calls.clear();
    ASSERT_TRUE(Locate(commandLine));  // first start: keys and an empty settings file are created
    ASSERT_TRUE(Locate(commandLine));  // a later start finds the file through the registry
    EXPECT_EQ(theApp.m_IniFile.GetFileName(), file.string());
    EXPECT_TRUE(ui.calls.empty());
  }
}

// A settings file already in the settings folder at the first start of a batch run (the
// installation key then holds INIFileName only, nothing is asked) is read on that start and on
// every later one.
TEST_F(LocateIniFileTest, AFileFoundAtTheFirstStartIsReadOnEveryStart) {
  WriteFile(settingsFile, "[FENRIK7]\nNIRBands=9\n");
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    theApp.m_IniFile.Load("");
    ASSERT_TRUE(Locate(true));
    EXPECT_EQ(fs::path(theApp.m_IniFile.GetFileName()), settingsFile);
    EXPECT_EQ(theApp.m_IniFile.GetInt("FENRIK7", "NIRBands", 3), 9);
    EXPECT_TRUE(ui.calls.empty()) << ui.calls.front().text;
  }
}
