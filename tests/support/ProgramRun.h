#pragma once
// Runs a program file as a child process without a display and keeps its exit code and standard
// error (and, when an output file is given, its standard output); RunF7 runs the program file F7_PROGRAM that the test's CMake defines.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int exitCode = -1;
  std::string errors;
};

inline ProgramRun SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& errFile, const std::string& outFile = {}) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
        entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
      env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!outFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProgramRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errFile);
  run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

#ifdef F7_PROGRAM
// The program file to run: F7_PROGRAM, or FENRIK_F7_PROGRAM when set (a long run keeps a copy of
// the program it started with, so that building on meanwhile changes nothing it checks).
inline const char* F7Program() {
  const char* other = std::getenv("FENRIK_F7_PROGRAM");
  return other && *other ? other : F7_PROGRAM;
}

inline ProgramRun RunF7(const std::vector<std::string>& args, const std::string& errFile) {
  return SpawnProgram(F7Program(), args, errFile);
}

#ifdef FENRIK_DATA_DIR
// Starts the program file in folder, with its settings, data and registry folders inside it and
// its standard error in folder/stderr.txt: its process ID, for the caller to wait for or kill.
inline pid_t StartF7InFolder(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (!freopen((folder / "stderr.txt").c_str(), "w", stderr)) _exit(127);
    for (const auto& [name, sub] : {std::pair{"XDG_CONFIG_HOME", "xdg-config"}, {"XDG_DATA_HOME", "xdg-data"},
                                    {"FENRIK_CONFIG_DIR", "config"}, {"FENRIK_SHARED_DATA_DIR", "shared"},
                                    {"FENRIK_PROGRAM_DATA_DIR", "programdata"}, {"FENRIK_REGISTRY_DIR", "registry"}})
      setenv(name, (folder / sub).c_str(), 1);
    setenv("FENRIK_INSTALLED_DATA_DIR", FENRIK_DATA_DIR, 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    std::vector<char*> argv{const_cast<char*>(F7Program())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(F7Program(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for a program started by StartF7InFolder: its exit code, or minus the signal that ended it.
inline int WaitForProgram(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
}

// Runs the program file in folder as StartF7InFolder starts it: its exit code, or minus the
// signal that ended it.
inline int RunF7InFolder(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  return WaitForProgram(StartF7InFolder(folder, args));
}

// Writes the program's settings in folder with a cap on its calculation threads.
inline void WriteCalcThreads(const std::filesystem::path& folder, int threads) {
  std::filesystem::create_directories(folder / "config");
  std::ofstream(folder / "config" / "f7.ini") << "[FENRIK7]\r\nCalcThreads=" << threads << "\r\n";
}

// The lines of a text file but the banner lines, which carry the time.
inline std::string TextWithoutBanner(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("****", 0) != 0) kept += line + "\n";
  return kept;
}

// A run of the program on a copy of a library.
struct LibraryCopyRun {
  int exitCode = -1;  // or minus the signal that ended the program
  std::string log;     // the run's messages, without the banner lines
  std::string errors;  // the program's standard error, without the banner lines
  std::filesystem::path db;  // the copy
};

// Copies library into folder and runs the program there with the thread cap on the copy:
// "-log run.log -db <copy>", then args.
inline LibraryCopyRun RunOnLibraryCopy(const std::filesystem::path& library, const std::filesystem::path& folder,
                                       int threads, const std::vector<std::string>& args) {
  WriteCalcThreads(folder, threads);
  std::error_code ec;
  std::filesystem::remove(folder / "run.log", ec);
  LibraryCopyRun run;
  run.db = folder / "lib.db";
  std::filesystem::copy_file(library, run.db, std::filesystem::copy_options::overwrite_existing);
  std::vector<std::string> all = {"-log", "run.log", "-db", run.db.string()};
  all.insert(all.end(), args.begin(), args.end());
  run.exitCode = RunF7InFolder(folder, all);
  run.errors = TextWithoutBanner(folder / "stderr.txt");
  run.log = TextWithoutBanner(folder / "run.log");
  return run;
}
#endif
#endif

}  // namespace testing_support
