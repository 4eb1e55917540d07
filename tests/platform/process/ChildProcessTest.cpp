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
  EXPECT_EQ(text.str(), "[a b][$HOME][; touch x][`id`]");
  EXPECT_FALSE(fs::exists(dir / "x"));
  fs::remove_all(dir);
}

TEST(ChildProcess, ExitCodesPollingAndStartFailures) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.Start("/bin/sleep", {"0.3"}, "", "", false, &error));
  EXPECT_EQ(p.Poll(), ChildProcess::kStillActive);
  EXPECT_EQ(p.Wait(), 0);
  ASSERT_TRUE(p.Start("/bin/false", {}, "", "", false, &error));
  EXPECT_EQ(p.Wait(), 1);
  // The working folder is the child's current folder.
  ASSERT_TRUE(p.Start("/usr/bin/test", {"-d", "bin"}, "/usr", "", false, &error));
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_FALSE(p.Start("/no/such/program", {}, "", "", false, &error));
  EXPECT_NE(error.find("/no/such/program"), std::string::npos);
  EXPECT_FALSE(p.Start("/bin/true", {}, "/no/such/folder", "", false, &error));
  EXPECT_NE(error.find("/no/such/folder"), std::string::npos);
  EXPECT_FALSE(p.Start("/usr", {}, "", "", false, &error));
}
