/*
 * Runs small system programs through ChildProcess and checks what shows from outside: exit codes,
 * output files, process groups and the environment. A test calls Start, which fills the error text
 * when it fails, and then Wait or Poll for the result. Tests that need files work in a temporary
 * folder with the test's process id in its name, so that runs side by side stay apart.
 */
#include "platform/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(ChildProcess, ArgumentsReachTheChildUnreadByAShell) {
  const fs::path dir = fs::temp_directory_path() / ("child_process_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string out = (dir / "out.txt").string();
  ChildProcess p;
  std::string error;
  // printf prints its arguments as they are: a shell would expand $HOME, split "a b" and run
  // the command after ";".
  ASSERT_TRUE(p.Start("/usr/bin/printf", {"[%s]", "a b", "$HOME", "; touch x", "`id`"}, dir.string(), out, true, &error))
      << error;
  EXPECT_EQ(p.Wait(), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // printf reuses its format while arguments remain, so "[%s]" brackets each of the four; a split
  // "a b" would show as [a][b].
  EXPECT_EQ(text.str(), "[a b][$HOME][; touch x][`id`]");
  // The child runs in dir, so a shell obeying "touch x" would have left the file there.
  EXPECT_FALSE(fs::exists(dir / "x"));
  fs::remove_all(dir);
}

TEST(ChildProcess, ExitCodesPollingAndStartFailures) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.Start("/bin/sleep", {"0.3"}, "", "", false, &error));
  EXPECT_EQ(p.Poll(), ChildProcess::kStillActive);
  EXPECT_EQ(p.Wait(), 0);
  // The same object starts another child once Wait has returned for the last one.
  ASSERT_TRUE(p.Start("/bin/false", {}, "", "", false, &error));
  EXPECT_EQ(p.Wait(), 1);
  // The working folder is the child's current folder.
  ASSERT_TRUE(p.Start("/usr/bin/test", {"-d", "bin"}, "/usr", "", false, &error));
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_FALSE(p.Start("/no/such/program", {}, "", "", false, &error));
  EXPECT_NE(error.find("/no/such/program"), std::string::npos);
  // /bin/true itself can run, so only the folder can make this start fail.
  EXPECT_FALSE(p.Start("/bin/true", {}, "/no/such/folder", "", false, &error));
  EXPECT_NE(error.find("/no/such/folder"), std::string::npos);
  // The path exists but is a folder, which can't be executed.
  EXPECT_FALSE(p.Start("/usr", {}, "", "", false, &error));
}

namespace {
// A file that can't be opened reads as an empty string, so the comparisons fail instead of
// throwing.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST(ChildProcess, OutputAndErrorsGoToTheirOwnFiles) {
  const fs::path dir = fs::temp_directory_path() / ("child_process_files_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  // Old text lets the exact comparison below show that the file was emptied first.
  std::ofstream(out) << "old output\n";
  ChildProcessOptions options;
  options.truncateOutput = true;
  options.errorFile = err;
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.Start("/bin/sh", {"-c", "echo result; echo problem >&2"}, "", out, false, &error, options)) << error;
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(ReadAll(out), "result\n");
  EXPECT_EQ(ReadAll(err), "problem\n");
  fs::remove_all(dir);
}

// A child in a group of its own is ended with everything it started.
TEST(ChildProcess, TerminateGroupEndsTheChildsHelpersToo) {
  const fs::path dir = fs::temp_directory_path() / ("child_process_group_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path pidFile = dir / "helper.pid";
  ChildProcessOptions options;
  options.ownProcessGroup = true;
  ChildProcess p;
  std::string error;
  // The shell writes its background job's pid and then waits, so leader and helper are both alive
  // when the group is ended.
  ASSERT_TRUE(p.Start("/bin/sh", {"-c", "sleep 60 & echo $! > '" + pidFile.string() + "'; wait"}, "", "", false,
                      &error, options))
      << error;
  // Kept now because Pid() is -1 after TerminateGroup.
  const int leader = p.Pid();
  EXPECT_GT(leader, 0);
  EXPECT_EQ(getpgid(leader), leader);
  int helper = 0;
  // helper stays 0 while the file is missing or empty; 3000 tries of 20 ms give about a minute.
  for (int i = 0; i < 3000 && helper == 0; ++i) {
    std::ifstream(pidFile) >> helper;
    if (helper == 0) usleep(20000);
  }
  ASSERT_GT(helper, 0);
  EXPECT_EQ(getpgid(helper), leader);
  EXPECT_NE(p.TerminateGroup(1.0), 0);
  EXPECT_EQ(p.Pid(), -1);
  EXPECT_EQ(p.Poll(), p.Wait());
  // The helper may linger as a zombie until its new parent reaps it; it no longer runs.
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The name in parentheses may itself hold a ")", so the last one counts: in "123 (sleep) Z" it
    // is at 10 and the state at 12. Empty text means the process is gone.
    const std::size_t paren = text.rfind(')');
    ended = text.empty() || (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z');
    if (!ended) usleep(20000);
  }
  EXPECT_TRUE(ended);
  fs::remove_all(dir);
}

TEST(ChildProcess, EnvironmentEntriesReplaceThoseOfTheParent) {
  const fs::path dir = fs::temp_directory_path() / ("child_process_env_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "env.txt";
  ::setenv("FENRIK_CHILD_TEST_OLD", "parent", 1);
  ::setenv("FENRIK_CHILD_TEST_KEPT", "kept", 1);
  ChildProcessOptions options;
  options.environment = {{"FENRIK_CHILD_TEST_OLD", "child; $HOME"}, {"FENRIK_CHILD_TEST_NEW", ".:/opt/lib"}};
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.Start("/usr/bin/env", {}, "", out.string(), false, &error, options)) << error;
  EXPECT_EQ(p.Wait(), 0);
  const std::string text = ReadAll(out);
  EXPECT_NE(text.find("\nFENRIK_CHILD_TEST_OLD=child; $HOME\n"), std::string::npos) << text;
  // A second, inherited entry would show here, so the value was replaced and not added.
  EXPECT_EQ(text.find("FENRIK_CHILD_TEST_OLD=parent"), std::string::npos);
  EXPECT_NE(text.find("FENRIK_CHILD_TEST_NEW=.:/opt/lib\n"), std::string::npos);
  EXPECT_NE(text.find("FENRIK_CHILD_TEST_KEPT=kept\n"), std::string::npos);
  ::unsetenv("FENRIK_CHILD_TEST_OLD");
  ::unsetenv("FENRIK_CHILD_TEST_KEPT");
  fs::remove_all(dir);
}
