#pragma once
// Runs the built program file as a child process, without a display, and keeps its exit code
// and standard error. Shared by the tests that run the program end to end.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestFolders.h"

namespace testing_support {

struct RunResult {
  int exitCode = -1;
  std::string errors;
};

// Starts program with args in folder cwd and waits for it; standard error is kept. env sets
// variables after the display's are taken away (an empty value unsets one).
inline RunResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd,
                            const std::vector<std::pair<std::string, std::string>>& env = {}) {
  const std::filesystem::path errFile = cwd / "stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (!freopen(errFile.c_str(), "w", stderr)) _exit(127);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    for (const auto& [name, value] : env) {
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  RunResult result;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.errors = ReadFile(errFile);
  return result;
}

}  // namespace testing_support
