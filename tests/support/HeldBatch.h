#pragma once
// Stops a batch calculation of the program (-calcGlz, -calcWin) at a point the test chooses,
// whatever the speed or load of the machine. The program started while a HeldBatch is alive
// finds its hold file in FENRIK_TEST_HOLD_FILE: it reads only the records up to the ID the file
// holds and then waits, naming the ID it waits at in "<hold file>.at".
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

class HeldBatch {
 public:
  // Lets the next run read the records with IDs up to allowed; the variable is set until the
  // object goes (start the program while it lives).
  HeldBatch(std::filesystem::path holdFile, std::int32_t allowed) : file_(std::move(holdFile)) {
    std::error_code ec;
    std::filesystem::remove(At(), ec);
    Allow(allowed);
    setenv("FENRIK_TEST_HOLD_FILE", file_.c_str(), 1);
  }
  ~HeldBatch() { unsetenv("FENRIK_TEST_HOLD_FILE"); }
  HeldBatch(const HeldBatch&) = delete;
  HeldBatch& operator=(const HeldBatch&) = delete;

  std::int32_t Allowed() const { return allowed_; }
  void Allow(std::int32_t allowed) {
    allowed_ = allowed;
    const std::filesystem::path next = file_.string() + ".new";
    std::ofstream(next) << allowed << "\n";
    std::filesystem::rename(next, file_);
  }
  // Waits until the run pid waits at a record after the allowed ones: "" then, or what went
  // wrong (the run ended, or did not get there within a generous bound).
  std::string WaitUntilHeld(pid_t pid) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < deadline) {
      long long at = 0;
      if (std::ifstream in(At()); in >> at && at > allowed_) return "";
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended_ = true;
        return "the run ended before it reached record " + std::to_string(allowed_ + 1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "the run did not reach record " + std::to_string(allowed_ + 1) + " in five minutes";
  }

  // The run pid, started with the first records allowed, is let on until committed() exceeds
  // before (the run has committed a group of its records) and is killed where it waits next,
  // with records read ahead of their turn and records written since that commit; no record
  // after limit is ever read. step: the records let on at a time (more than the records a run
  // reads ahead). "" when it was killed so, or what went wrong (then it is killed as well).
  std::string KillAfterACommit(pid_t pid, std::int32_t limit, int step, const std::function<long long()>& committed,
                               long long before) {
    std::string fault = WaitUntilHeld(pid);
    // The group the run began before it waits is due by now: the records let on next end it.
    if (fault.empty()) std::this_thread::sleep_for(kCommitInterval);
    while (fault.empty() && committed() <= before) {
      if (allowed_ >= limit) {
        fault = "the run committed nothing up to record " + std::to_string(limit);
        break;
      }
      Allow(std::min<std::int32_t>(limit, allowed_ + step));
      fault = WaitUntilHeld(pid);
    }
    // Once more, so that the kill finds records written since the commit and records read ahead.
    if (fault.empty() && allowed_ < limit) {
      Allow(std::min<std::int32_t>(limit, allowed_ + step));
      fault = WaitUntilHeld(pid);
    }
    if (!ended_) {
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
    }
    return fault;
  }

 private:
  // Longer than the program's commit groups (a quarter of a second).
  static constexpr std::chrono::milliseconds kCommitInterval{400};
  std::filesystem::path At() const { return file_.string() + ".at"; }
  std::filesystem::path file_;
  std::int32_t allowed_ = 0;
  mutable bool ended_ = false;
};

}  // namespace testing_support
