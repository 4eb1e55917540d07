/*
 * Runs one program at a time as a child process and reports how it ended. Start checks its inputs,
 * forks and learns through a pipe whether the exec worked; only then does it store the process id.
 * Poll, Wait and the two terminating methods act on that id, and whichever collects the exit
 * status resets it to -1 and keeps the code for later calls.
 */
#include "platform/process/ChildProcess.h"
#include "platform/paths/OutputFileCheck.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Follows the shell's convention for signals: a child killed by SIGKILL (9) gives 137.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

}  // namespace

ChildProcess::~ChildProcess() = default;

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingFolder, const std::string& outputFile, bool lowerPriority,
                         std::string* error) {
  return Start(program, args, workingFolder, outputFile, lowerPriority, error, ChildProcessOptions());
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingFolder, const std::string& outputFile, bool lowerPriority,
                         std::string* error, const ChildProcessOptions& options) {
  const auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  // Poll also collects a child that has ended in the meantime, which frees the object for a new
  // start.
  if (m_pid > 0 && Poll() == kStillActive) return fail("a child process is still running");
  m_pid = -1;
  m_exitCode = kStillActive;
  if (program.empty() || access(program.c_str(), X_OK) != 0) return fail("cannot run '" + program + "'");
  struct stat st {};
  // A folder can pass the X_OK test above, so the file type is checked as well.
  if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail("'" + program + "' is not a program file");
  if (!workingFolder.empty() && (stat(workingFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return fail("the folder '" + workingFolder + "' does not exist");

  // Everything the child needs is prepared before the fork: only async-signal-safe calls follow.
  std::vector<std::string> argvText;
  argvText.push_back(program);
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into argvText, which must be complete by now: growing it later could move
  // the strings.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    // The name is compared together with its equals sign, so overriding PATH leaves an entry such
    // as PATHEXT alone.
    for (const auto& [name, value] : options.environment)
      replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) envText.push_back(entry);
  }
  for (const auto& [name, value] : options.environment) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The child's output files are checked as every output is: a pipe would keep the open
  // waiting, a device would be written into.
  for (const std::string* file : {&outputFile, &options.errorFile})
    if (!file->empty())
      if (const std::string problem = OutputFileProblem(*file); !problem.empty()) return fail(problem);
  int out = -1;
  if (!outputFile.empty()) {
    // Close-on-exec applies to this descriptor only; the copies dup2 makes in the child stay open
    // across the exec.
    out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (options.truncateOutput ? O_TRUNC : O_APPEND),
               0644);
    if (out < 0) return fail("cannot open '" + outputFile + "': " + std::strerror(errno));
  }
  int err = -1;
  if (!options.errorFile.empty()) {
    err = open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (err < 0) {
      if (out >= 0) close(out);
      return fail("cannot open '" + options.errorFile + "': " + std::strerror(errno));
    }
  }
  const auto closeFiles = [&] {
    if (out >= 0) close(out);
    if (err >= 0) close(err);
  };
  int pipeFd[2];
  // Close-on-exec on the write end is what turns a successful exec into an end of file for the
  // parent.
  if (pipe2(pipeFd, O_CLOEXEC) != 0) {
    closeFiles();
    return fail(std::string("cannot start: ") + std::strerror(errno));
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // Standard input comes from the null device, so the child cannot wait for the parent's input.
    // Without an output file its output is dropped, and errors follow the output unless they have
    // their own file.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, 0);
    const int sink = out >= 0 ? out : null;
    if (sink >= 0) {
      dup2(sink, 1);
      dup2(err >= 0 ? err : sink, 2);
    }
    if (options.ownProcessGroup) setpgid(0, 0);
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) {
      const int e = errno;
      (void)!write(pipeFd[1], &e, sizeof e);
      // Unlike exit, this neither runs the parent's exit handlers nor flushes the copied stdio
      // buffers a second time.
      _exit(127);
    }
    // A failure here is ignored; the program then runs at the inherited priority.
    if (lowerPriority) (void)!setpriority(PRIO_PROCESS, 0, 5);
    execve(argv[0], argv.data(), envp.data());
    const int e = errno;
    (void)!write(pipeFd[1], &e, sizeof e);
    _exit(127);
  }
  // Must precede the read below: while the parent holds a write end, the pipe never reports its
  // end.
  close(pipeFd[1]);
  closeFiles();
  // Set on both sides, so the group exists whichever runs first.
  if (pid > 0 && options.ownProcessGroup) setpgid(pid, pid);
  if (pid < 0) {
    close(pipeFd[0]);
    return fail(std::string("cannot start: ") + std::strerror(errno));
  }
  // The pipe closes on a successful exec; an errno arrives when the child could not run.
  int childErrno = 0;
  ssize_t n;
  do n = read(pipeFd[0], &childErrno, sizeof childErrno);
  while (n < 0 && errno == EINTR);
  close(pipeFd[0]);
  if (n == static_cast<ssize_t>(sizeof childErrno)) {
    int status = 0;
    // Collects the failed child so that no zombie remains; m_pid is still -1, so nothing counts as
    // started.
    waitpid(pid, &status, 0);
    return fail("cannot start '" + program + "': " + std::strerror(childErrno));
  }
  m_pid = pid;
  m_ownGroup = options.ownProcessGroup;
  return true;
}

int ChildProcess::Poll() {
  if (m_pid <= 0) return m_exitCode;
  int status = 0;
  // With WNOHANG the result is 0 while the child runs, and the stored code stays kStillActive.
  const pid_t r = waitpid(m_pid, &status, WNOHANG);
  if (r == m_pid) {
    m_exitCode = ExitCodeOf(status);
    m_pid = -1;
  } else if (r < 0 && errno != EINTR) {
    // The status can no longer be had, for example because it was collected elsewhere, so the
    // child counts as ended with 255.
    m_exitCode = 255;
    m_pid = -1;
  }
  return m_exitCode;
}

int ChildProcess::Wait() {
  if (m_pid <= 0) return m_exitCode;
  int status = 0;
  pid_t r;
  do r = waitpid(m_pid, &status, 0);
  while (r < 0 && errno == EINTR);
  m_exitCode = r == m_pid ? ExitCodeOf(status) : 255;
  m_pid = -1;
  return m_exitCode;
}

// Returns only after the child has ended, since Wait has no time limit.
void ChildProcess::Terminate() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  Wait();
}

int ChildProcess::TerminateGroup(double graceSeconds) {
  if (m_pid <= 0) return m_exitCode;
  // A negative id addresses the whole group. It is taken before the loop because Poll resets m_pid
  // once the leader has ended.
  const pid_t target = m_ownGroup ? -m_pid : m_pid;
  kill(target, SIGTERM);
  // Each step matches the 20 ms sleep, so a grace of 0.1 s allows about five polls.
  for (double waited = 0; waited < graceSeconds; waited += 0.02) {
    if (Poll() != kStillActive) break;
    usleep(20000);
  }
  // The group may outlive its leader: whatever is left of it is killed too.
  if (m_ownGroup) kill(target, SIGKILL);
  else if (m_pid > 0) kill(m_pid, SIGKILL);
  // Returns the stored code if Poll already collected the leader, and otherwise collects it now.
  return Wait();
}
