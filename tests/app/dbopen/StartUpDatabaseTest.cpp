// The start-up steps around the main database: the interactive start-up opens (or, on a fresh
// installation, creates) the library and says plainly that this build stops before the main
// window; the db switch opens a library for the batch run and closes it again at its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../startup/TestFolders.h"
#include "DbFixtures.h"
#include "app/F5App.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/ScriptedUserInterface.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class StartUpDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    thePreferences = CPreferences();
    CloseCachedLogHandles();
    SetLogPathOverride("");
    theApp.m_nExitCode = 0;
    theApp.m_strMainDatabasePath.clear();
    theApp.m_beforeInteractiveStartUp = nullptr;
  }
  void TearDown() override {
    theApp.m_F5Database.Close();
    ClearCollectedMessages();
    ShowCollectedMessages();
    CloseCachedLogHandles();
    SetLogPathOverride("");
    theApp.m_IniFile.Load("");
    theApp.m_bCommandLineMode = false;
    theApp.m_bBatchRunning = false;
    thePreferences = CPreferences();
  }
  bool RunCommandLine(std::vector<std::string> args) {
    args.insert(args.begin(), "f7");
    theApp.SetArguments(args);
    theApp.m_IniFile.Load((root.path() / "f7.ini").string());
    return theApp.ParseF5CommandLine();
  }

  testing_support::TempFolder root;
  ScriptedUserInterface ui;
  ScopedUserInterface installed{ui};
};

}  // namespace

TEST_F(StartUpDatabaseTest, AFreshInstallationOpensItsNewLibraryAndStopsBeforeTheMainWindow) {
  // The settings file of a fresh installation is found and accepted as the default one.
  WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\nP5DBChoice=1\r\n");
  ui.yesNoAnswers = {YesNoAnswer::Yes};
  theApp.SetArguments({"f7"});

  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(theApp.GetProcessExitCode(theApp.ExitInstance()), kStartUpFailedExitCode);

  const fs::path library = root.path() / "programdata" / "f7.mdb";
  ASSERT_TRUE(fs::is_regular_file(library));
  EXPECT_EQ(dbopen_test::Scalar(library, "SELECT DBVersion FROM DBInfo"), 59);
  EXPECT_FALSE(theApp.m_F5Database.IsOpen());  // closed again, whole
  EXPECT_EQ(theApp.m_iP5DBChoice, 1);
  EXPECT_TRUE(ui.CallsOf("ChooseOpenFile").empty());

  std::string shown;
  for (const auto& c : ui.CallsOf("MessageBox")) shown += c.text + "\n";
  EXPECT_TRUE(Has(shown, "this build has no main window yet")) << shown;
  EXPECT_TRUE(Has(shown, library.string())) << shown;
  const std::string log = ReadFile(root.path() / "shared" / "f7.log");
  EXPECT_TRUE(Has(log, "CF5App::DBOpen(1, db, , WindowDatabase, f7.mdb, , 0")) << log;
  EXPECT_TRUE(Has(log, "this build has no main window yet")) << log;
  EXPECT_FALSE(Has(log, "Initializing FENRIK finishes.")) << log;
}

TEST_F(StartUpDatabaseTest, ADbSwitchWithoutExitClosesItsLibraryAndPutsThePathBack) {
  const fs::path lib = root.path() / "lib.mdb";
  dbopen_test::MakeDatabase(lib);
  theApp.m_strMainDatabasePath = "/previous/f7.mdb";

  EXPECT_TRUE(RunCommandLine({"-db", lib.string()}));
  EXPECT_FALSE(theApp.m_F5Database.IsOpen());
  EXPECT_EQ(theApp.m_strMainDatabasePath, "/previous/f7.mdb");
  EXPECT_EQ(theApp.m_nExitCode, 0);
  EXPECT_FALSE(theApp.m_bBatchRunning);
  // The library's folders now hold the debug and BSDF output.
  EXPECT_EQ(theApp.m_strDebugFolder, root.path().string() + "/Debug/");

  // With two db switches the second library replaces the first. Each successful db switch
  // saves the path before it, so the end of the run puts back the first library's path.
  const fs::path other = root.path() / "other" / "lib2.mdb";
  dbopen_test::MakeDatabase(other);
  EXPECT_TRUE(RunCommandLine({"-db", lib.string(), "-db", other.string()}));
  EXPECT_FALSE(theApp.m_F5Database.IsOpen());
  EXPECT_EQ(theApp.m_strMainDatabasePath, lib.lexically_normal().string());
  EXPECT_EQ(theApp.m_strDebugFolder, (root.path() / "other").string() + "/Debug/");
}

TEST_F(StartUpDatabaseTest, AFailedDbSwitchEndsTheBatchRunWithCode2) {
  EXPECT_FALSE(RunCommandLine({"-db", (root.path() / "none.mdb").string(), "-calcWin", "-exit"}));
  EXPECT_TRUE(theApp.m_bDatabaseSwitchFailed);
  EXPECT_FALSE(theApp.m_bExitSwitchReached);
  EXPECT_EQ(theApp.m_nExitCode, 2);
  EXPECT_TRUE(Has(GetCollectedMessages(), "Could not find file")) << GetCollectedMessages();
  // The run ended at the db switch: the switches after it did nothing.
  EXPECT_FALSE(Has(GetCollectedMessages(), "-calcWin")) << GetCollectedMessages();
  EXPECT_TRUE(ui.CallsOf("ChooseOpenFile").empty());
}
