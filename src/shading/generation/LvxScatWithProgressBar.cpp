/*
 * Carries one BSDF generation from the first checks to the verdict while the calling thread goes
 * on serving its windows. createBSDF claims the process-wide flag, runs the checks, has the worker
 * created and resumes it once the queue and the progress window are attached. From then on the
 * threads meet in ProgressQueue: the worker pushes messages and marks its end, the calling thread
 * drains them, moves the bar and polls for a cancel. The return value is settled after the join.
 */
#include "shading/generation/LvxScatWithProgressBar.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/ProgressDlg.h"
#include "base/Utilities.h"

namespace {

void Log(const std::string& text) { AddInfoToDefaultLog(text, true); }

// The worker's progress messages on their way to the waiting thread: each payload is owned by
// the queue until the waiting thread takes it.
class ProgressQueue {
 public:
  void Push(std::unique_ptr<LvxScatProgressInfo> info) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_items.push_back(std::move(info));
    }
    m_ready.notify_one();
  }
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_finished = true;
    }
    m_ready.notify_one();
  }
  // Waits up to the time for a message or the end of the worker.
  void Wait(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before sleeping, so a message pushed or an end marked just before
    // the call is not slept through.
    m_ready.wait_for(lock, time, [&] { return !m_items.empty() || m_finished; });
  }
  std::deque<std::unique_ptr<LvxScatProgressInfo>> TakeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Hands over the whole deque and leaves an empty one, so messages are handled without the lock
    // and the worker can go on pushing.
    return std::exchange(m_items, {});
  }
  bool Finished() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::unique_ptr<LvxScatProgressInfo>> m_items;
  bool m_finished = false;
};

// One generation at a time: the work folder and the front end's objects are shared.
std::atomic<bool> theGenerationRuns{false};

}  // namespace

LvxScatWithProgressBar::LvxScatWithProgressBar() = default;
LvxScatWithProgressBar::~LvxScatWithProgressBar() = default;

void LvxScatWithProgressBar::cancel() {
  // This flag decides what createBSDF returns; the generator's own flag can be set only once
  // createBSDF has made a generator.
  m_cancelled = true;
  if (m_lvxScat) m_lvxScat->cancelled = true;
}

bool LvxScatWithProgressBar::createBSDF(const std::string& input, const std::string& output,
                                        float permeabilityFactor, const ShadeBoundaryModel* model,
                                        const LvxScatChecksumPolicy& policy, int rayCount) {
  Log("Starting LvxScatWithProgressBar::createBSDF\n\tInput file: " + input + "\n\tOutput file: " + output);
  // The exchange tests and sets in one step, so of two threads calling together one goes on. A
  // refused call returns before Release exists and so leaves the running generation's flag set.
  if (theGenerationRuns.exchange(true)) {
    ShowMessage("A BSDF generation is already running.  Please wait until it has finished.");
    return false;
  }
  struct Release {
    ~Release() { theGenerationRuns = false; }
  } release;

  m_cancelled = false;
  Log("Resetting lvxScat pointer");
  m_lvxScat = std::make_unique<LvxScat>();
  LvxScat& lvx = *m_lvxScat;

  // The first value says whether to generate; when it is false, the second is already the answer
  // to return.
  const std::pair<bool, bool> checks = lvx.precalcChecks(input, output, policy);
  if (!checks.first) {
    Log(std::string("Finishing LvxScatWithProgressBar::createBSDF.  Returning checks.second: ") +
        (checks.second ? "1" : "0"));
    return checks.second;
  }

  // Shared, since the callbacks hold the queue by value and the generator that stores one of them
  // outlives this call as a member.
  auto queue = std::make_shared<ProgressQueue>();
  lvx.setPostTarget([queue](LvxScatProgressInfo info) {
    queue->Push(std::make_unique<LvxScatProgressInfo>(std::move(info)));
  });
  Log("Prior to calling createBSDFInThread");
  std::pair<bool, std::unique_ptr<LvxScatWorker>> created;
  try {
    created = lvx.createBSDFInThread(input, output, permeabilityFactor, model, rayCount, m_bandStarted);
  } catch (int) {
    // The message has been shown; no worker was started.
    Log("Finishing LvxScatWithProgressBar::createBSDF.  Returning false: the generator's inputs cannot be written.");
    return false;
  }
  if (!created.second) {
    Log("createBSDFInThread returned a null pointer for a thread");
    return false;
  }
  LvxScatWorker& worker = *created.second;
  // Set before the worker is resumed, so that its end cannot be missed: the loop below waits for
  // Finish.
  worker.setEndNotifier([queue] { queue->Finish(); });

  ProgressDlg local;
  ProgressDlg& dlg = theProgressDlg ? *theProgressDlg : local;
  dlg.Start("Generating the BSDF of a cellular shade", 0, 100);
  dlg.SetLine1(FormatElapsedTime("Elapsed time: ", 0));
  dlg.SetLine2("Generating LvxScat input.");
  dlg.SetLine4("This may take some time.");
  dlg.ShowCancelButton(true);
  dlg.SetCancelCallback([this] { cancel(); });
  Stopwatch stopwatch;
  std::string lastText;
  double fraction = 0.0;
  double lastRefresh = 0.0;
  dlg.SetPos(5);

  // Whatever happens on this thread, the worker is stopped and joined before its objects go.
  struct Join {
    LvxScatWorker& worker;
    LvxScatWithProgressBar& self;
    bool done = false;
    // Runs before the worker, the queue and the window are destroyed, as they are declared
    // earlier. On an exception it cancels first, so that the join need not wait for the whole run.
    ~Join() {
      if (!done) {
        self.cancel();
        worker.join();
      }
    }
  } join{worker, *this};

  Log("Prior to resuming the LvxScat worker");
  Log(std::string("Resuming the LvxScat worker returned: ") + (worker.resume() ? "1" : "0"));

  const auto handle = [&](std::unique_ptr<LvxScatProgressInfo> info) {
    lastText = info->m_text;
    if (info->m_status == PRE_RUN_INFO) {
      Log("Got PRE_RUN_INFO status message.  m_value: " + std::to_string(info->m_value));
      return;
    }
    Log(info->m_text);
    dlg.SetLine2(info->m_text);
    if (info->m_status == FINISHED_WAVELENGTH) {
      // Finished bands count for nine tenths of the bar: a value of 0.5 adds 0.45, which moves the
      // bar from 0 to 45.
      fraction += 0.9 * info->m_value;
      dlg.SetPos(static_cast<int>(fraction * 100));
      Log("Finished calculating a wavelength band.  Setting progress to: " + std::to_string(fraction * 100));
    } else if (info->m_status == GENERATING_RESULTS) {
      Log("Got GENERATING_RESULTS status");
    } else {
      Log("Got some other status message: " + std::to_string(info->m_status) +
          " With value: " + std::to_string(info->m_value));
      fraction += info->m_value;
    }
  };

  Log("Begin while loop waiting for calculations to finish");
  while (true) {
    PumpMessages();
    if (dlg.IsCancelled() && !m_cancelled) cancel();
    for (auto& info : queue->TakeAll()) handle(std::move(info));
    // The worker must have marked its end and given up the still-active exit code. Messages pushed
    // after the TakeAll above are picked up after the join.
    if (queue->Finished() && worker.exitCode() != LvxScatWorker::kStillActive) break;
    const double t = stopwatch.ElapsedSeconds();
    if (t - lastRefresh > 1.0) {
      lastRefresh = t;
      dlg.SetLine1(FormatElapsedTime("Elapsed time: ", t));
      dlg.SetLine2(lastText);
      dlg.SetLine4("This may take some time.");
    }
    // Bounds the pause between two message pumps to about 50 ms; a new message cuts it short.
    queue->Wait(std::chrono::milliseconds(50));
  }
  worker.join();
  join.done = true;
  for (auto& info : queue->TakeAll()) handle(std::move(info));
  Log("Found exit code that was not STILL_ACTIVE");
  Log("End while loop waiting for calculations to finish");
  dlg.Hide();
  dlg.ClearCancelCallback();

  // Tested before the result, so a cancelled run ends without the error message.
  if (m_cancelled) {
    Log("Finishing LvxScatWithProgressBar::createBSDF.  Returning false due to user cancel.");
    return false;
  }
  if (!lvx.resultWritten()) {
    // A band that failed or left no result must not pass for a current BSDF.
    Log("Finishing LvxScatWithProgressBar::createBSDF.  Returning false: " + lastText);
    ShowMessage("LvxScat error:  The BSDF of " + input + " could not be generated.  " +
                (lvx.failure().empty() ? lastText : lvx.failure()));
    return false;
  }
  Log("Finishing LvxScatWithProgressBar::createBSDF.  Returning true.");
  return true;
}
