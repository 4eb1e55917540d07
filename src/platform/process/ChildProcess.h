#pragma once
// One child process started from an argument vector: the program is run directly (no shell
// reads the arguments), in a given folder, with standard input from /dev/null and its output
// appended to a file or discarded. The parent polls it or waits for it.
#include <string>
#include <utility>
#include <vector>

// More of how a child starts.
struct ChildProcessOptions {
  // The child leads a process group of its own, so that TerminateGroup ends whatever it started.
  bool ownProcessGroup = false;
  // The output file is emptied first instead of appended to.
  bool truncateOutput = false;
  // Standard error appended to this file; empty: with the output.
  std::string errorFile;
  // Variables set in the child's environment, as (name, value); the rest is the parent's.
  std::vector<std::pair<std::string, std::string>> environment;
};

class ChildProcess {
 public:
  // What Poll returns while the child runs.
  static constexpr int kStillActive = 259;

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is left to run; it is reaped by Poll or Wait of no one (detached).
  ~ChildProcess();

  // Starts program (a path; not looked up on PATH) with args as argv[1..]. workingFolder may be
  // empty (the parent's folder). outputFile empty discards the output. lowerPriority runs the
  // child below normal priority. False, with the reason in error, when it cannot start (a
  // program that is missing or not executable, a missing folder).
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& workingFolder,
             const std::string& outputFile, bool lowerPriority, std::string* error);
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& workingFolder,
             const std::string& outputFile, bool lowerPriority, std::string* error,
             const ChildProcessOptions& options);
  bool Started() const { return m_pid > 0; }
  // The process ID of the running child; -1 when none runs.
  int Pid() const { return m_pid; }
  // The exit code (0..255; 128 + signal for a child ended by a signal) or kStillActive.
  int Poll();
  // Waits for the end; the exit code.
  int Wait();
  // Ends the child (SIGTERM) and waits for it.
  void Terminate();
  // Ends the child's whole process group (started with ownProcessGroup): SIGTERM, then SIGKILL
  // when the child has not ended within graceSeconds; waits for the child and returns its exit
  // code. Without a group of its own only the child is signalled.
  int TerminateGroup(double graceSeconds);

 private:
  int m_pid = -1;
  int m_exitCode = kStillActive;
  bool m_ownGroup = false;
};
