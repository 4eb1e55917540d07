#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "app/F5App.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "TestFolders.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    CloseCachedLogHandles();
    SetLogPathOverride("");
    thePreferences.CreateLogFile = true;
    theApp.m_IniFile.Load((root.path() / "settings.ini").string());
  }
  void TearDown() override {
    CloseCachedLogHandles();
    SetLogPathOverride("");
    thePreferences.CreateLogFile = false;
    ClearCollectedMessages();
    ShowCollectedMessages();
    theApp.m_IniFile.Load("");
  }
  TempFolder root;
};
}  // namespace

TEST_F(LogFileTest, OffWritesNothingAndTouchesNoFolder) {
  thePreferences.CreateLogFile = false;
  const std::string dir = root.str() + "not-made/";
  EXPECT_TRUE(AddInfoToLogFile("text", true, dir, "x.log"));
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(LogFileTest, LinesHaveTheTimeStampFormAndCrLf) {
  const std::string dir = root.str() + "logs/";
  EXPECT_TRUE(AddInfoToLogFile("hello", true, dir, "a.log"));
  EXPECT_TRUE(AddInfoToLogFile("", true, dir, "a.log"));
  EXPECT_TRUE(AddInfoToLogFile("", false, dir, "a.log"));
  EXPECT_TRUE(AddInfoToLogFile("plain", false, dir, "a.log"));
  const std::string text = ReadFile(dir + "a.log");
  const std::regex form(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}: hello\r\n"
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}: \r\n"
      "\r\nplain\r\n");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST_F(LogFileTest, RollsOverAtExactlyTheCapAndNotOneByteBelow) {
  theApp.m_IniFile.SetInt("FENRIK7", "LogFileMaxSizeinKB", 1);  // 1000 bytes
  struct Case {
    std::size_t size;
    bool rolled;
  };
  for (const Case c : {Case{1000, true}, Case{999, false}}) {
    CloseCachedLogHandles();
    const std::string dir = root.str() + "roll" + std::to_string(c.size) + "/";
    WriteFile(dir + "run.txt", std::string(c.size, 'x'));
    WriteFile(dir + "run_backup.log", "older backup");
    ASSERT_TRUE(AddInfoToLogFile("next", false, dir, "run.txt"));
    if (c.rolled) {
      // The backup drops the last four characters of the name, whatever they are.
      EXPECT_EQ(ReadFile(dir + "run_backup.log"), std::string(c.size, 'x'));
      EXPECT_EQ(ReadFile(dir + "run.txt"), "next\r\n");
    } else {
      EXPECT_EQ(ReadFile(dir + "run_backup.log"), "older backup");
      EXPECT_EQ(ReadFile(dir + "run.txt"), std::string(c.size, 'x') + "next\r\n");
    }
  }
}

TEST_F(LogFileTest, CapIsCheckedOnlyWhenTheFileIsOpenedAndZeroOrNegativeCaps) {
  const std::string dir = root.str() + "cap/";
  theApp.m_IniFile.SetInt("FENRIK7", "LogFileMaxSizeinKB", 0);  // rolls at every opening
  WriteFile(dir + "z.log", "old\r\n");
  AddInfoToLogFile("a", false, dir, "z.log");
  AddInfoToLogFile("b", false, dir, "z.log");  // cached handle: no second roll-over
  EXPECT_EQ(ReadFile(dir + "z.log"), "a\r\nb\r\n");
  EXPECT_EQ(ReadFile(dir + "z_backup.log"), "old\r\n");

  CloseCachedLogHandles();
  theApp.m_IniFile.SetInt("FENRIK7", "LogFileMaxSizeinKB", -1);  // never reached as unsigned
  AddInfoToLogFile("c", false, dir, "z.log");
  EXPECT_EQ(ReadFile(dir + "z.log"), "a\r\nb\r\nc\r\n");
}

TEST_F(LogFileTest, RollOverOfOnePathClosesEveryCachedHandle) {
  const std::string dir = root.str() + "two/";
  AddInfoToLogFile("first", false, dir, "one.log");
  theApp.m_IniFile.SetInt("FENRIK7", "LogFileMaxSizeinKB", 0);
  WriteFile(dir + "two.log", "x");
  AddInfoToLogFile("second", false, dir, "two.log");  // rolls over, closes one.log's handle
  // one.log is opened again, so its size is checked again: it rolls over too.
  AddInfoToLogFile("third", false, dir, "one.log");
  EXPECT_EQ(ReadFile(dir + "one_backup.log"), "first\r\n");
  EXPECT_EQ(ReadFile(dir + "one.log"), "third\r\n");
}

TEST_F(LogFileTest, DefaultAndOverridePaths) {
  EXPECT_EQ(GetLogFileName(), GetProgramBaseName() + ".log");
  EXPECT_EQ(GetLogFileDirectory(), root.str() + "shared/");
  SetLogPathOverride("/tmp/some/run.log");
  EXPECT_EQ(GetLogFileDirectory(), "/tmp/some/");
  EXPECT_EQ(GetLogFileName(), "run.log");
  const std::pair<std::string, std::string> back("C:\\a/b\\", "c.log");
  EXPECT_EQ(SplitPath("C:\\a/b\\c.log"), back);
  EXPECT_EQ(SplitPath("bare.log"), std::make_pair(std::string(), std::string("bare.log")));
  // A bare name has no folder the writer can find: nothing is written.
  EXPECT_FALSE(AddInfoToLogFile("x", false, "", "bare.log"));
}

TEST_F(LogFileTest, ConcurrentWritersKeepEveryLineWhole) {
  const std::string dir = root.str() + "threads/";
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        AddInfoToLogFile("thread " + std::to_string(t) + " line " + std::to_string(i), false, dir,
                         "mt.log");
    });
  }
  for (auto& w : workers) w.join();
  const std::string text = ReadFile(dir + "mt.log");
  const std::regex line("thread [0-9] line [0-9]+\r\n");
  std::size_t count = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) ++count;
  EXPECT_EQ(count, static_cast<std::size_t>(kThreads * kLines));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kThreads * kLines);
}

TEST_F(LogFileTest, AFailingWriteIsReportedOnceAndDoesNotRecurse) {
  // A full disk as the largest file this process may write, reached by the log already: the
  // open succeeds and every write fails (EFBIG, the signal ignored). The default log fails the
  // same way, so the report's own log line (collecting mode) fails too.
  const std::string dir = root.str() + "logs/";
  fs::create_directories(dir);
  WriteFile(dir + "full.log", "0123456789");
  SetLogPathOverride(dir + "full.log");
  BeginCollectingMessages();
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 10;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const bool logged = AddInfoToLogFile("lost line", false, dir, "full.log");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_TRUE(logged);
  const std::string collected = GetCollectedMessages();
  const std::string needle = "AddInfoToLogFile failed with error " + std::to_string(EFBIG);
  ASSERT_NE(collected.find(needle), std::string::npos) << collected;
  EXPECT_EQ(collected.find(needle, collected.find(needle) + 1), std::string::npos) << collected;
  EXPECT_EQ(ReadFile(dir + "full.log"), "0123456789");
}

// A log that is a device, a pipe or a folder is not opened (a pipe would keep every line
// waiting): the call fails at once and writes nothing. A pipe used to block the writer for ever.
TEST_F(LogFileTest, ALogThatIsNoRegularFileIsNotOpened) {
  const std::string dir = root.str() + "logs/";
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir + "pipe.log").c_str(), 0600), 0);
  fs::create_symlink("/dev/full", dir + "device.log");
  fs::create_directories(dir + "folder.log");
  for (const char* name : {"pipe.log", "device.log", "folder.log"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(AddInfoToLogFile("a line", false, dir, name));
  }
  EXPECT_TRUE(fs::is_fifo(dir + "pipe.log"));
  EXPECT_TRUE(fs::is_symlink(dir + "device.log"));
}
