#pragma once
// The two ways of checking for updates. The start-up check decides from the settings, the
// date of the last check and the "don't remind me" period whether to ask, and when it asks a
// worker thread runs the request and posts a non-empty result to the main window's mailbox.
// The manual check runs the request on a worker thread, waits for it with a time-out and shows
// the outcome itself. Both keep a trace or show messages on the user-interface thread only.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "updater/ApplicationVersionInformation.h"
#include "updater/UpdateRequest.h"
#include "updater/UpdateSettings.h"

namespace updater {

struct DateInfo {
  int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
  bool valid = false;
};

// "%Y-%m-%d", the format of the stored dates.
std::string MakeDateFormat();
// "year-month-day", or six numbers with the time of day; invalid (all -1) with fewer than three
// pieces or a piece that is not a whole number.
DateInfo ParseDate(const std::string& text);

// A stored date outside year >= 1970, month 1-12, day 1-31, hour 0-23, minute and second 0-59,
// or one the local-time conversion refuses. Not a standard exception: the start-up check ends
// with its unknown-error message.
struct DateOutOfRange {};
// The local time of a valid date; DateOutOfRange otherwise.
std::time_t LocalTimeOf(const DateInfo& date);
// Local time 1999-01-01 01:01:01: a missing or unreadable don't-remind or last-check date.
std::time_t DefaultInstant();

// Where the start-up check's result goes. The main window attaches a receiver that hands the
// result to the user-interface thread; a result posted while none is attached is dropped. Safe
// to use from any thread; the worker keeps the mailbox alive while it runs.
class UpdateResultMailbox {
 public:
  using Receiver = std::function<void(std::unique_ptr<UpdateResult>)>;
  // Replaces the receiver; the token detaches it again.
  std::uint64_t Attach(Receiver receiver);
  // When the token's receiver is still attached: after Detach returns it is not called again.
  void Detach(std::uint64_t token);
  void Post(std::unique_ptr<UpdateResult> result);

 private:
  std::mutex m_mutex;
  Receiver m_receiver;
  std::uint64_t m_token = 0;
};
// The program's mailbox.
std::shared_ptr<UpdateResultMailbox> ProgramUpdateMailbox();

// The automatic check's worker: its mailbox and its request.
struct AutomaticCheckParameter {
  std::shared_ptr<UpdateResultMailbox> mailbox;
  std::unique_ptr<UpdateRequest> request;
};
// Runs the request; posts the result only when it holds updates. Any failure posts nothing.
int PostUpdateResult(std::unique_ptr<AutomaticCheckParameter> parameter);
using WorkerStarter = std::function<void(std::unique_ptr<AutomaticCheckParameter>)>;
// Starts PostUpdateResult on a new thread of its own.
void StartWorkerThread(std::unique_ptr<AutomaticCheckParameter> parameter);

// The start-up decision from its inputs (seconds since 1970).
struct StartUpDecision {
  bool skipBecauseOfDontRemindMe = false;
  bool checkOnStart = false;
  std::int64_t timeSinceLastCheck = 0;
  bool checkBecausePeriodExpired = false;
  bool Run() const { return !skipBecauseOfDontRemindMe && (checkOnStart || checkBecausePeriodExpired); }
};
StartUpDecision DecideStartUpCheck(std::int64_t now, int daysNotToRemind, std::int64_t dontRemindStart,
                                   std::int64_t lastCheck, int frequencyOption, int frequencyDays);

// The start-up check; returns the settings with the servers, the GUID and (when a check was
// started) the reminder period filled in. The trace goes to logger. Raises DateOutOfRange for a
// stored date out of range and passes on the settings readers' exceptions.
UpdateSettings CheckForUpdatesAtStartup(std::shared_ptr<ApplicationVersionInformation> application,
                                        UpdateSettings settings, std::shared_ptr<UpdateResultMailbox> mailbox,
                                        std::function<void(const std::string&)> lastCheckWriter,
                                        std::function<std::string(const std::string&)> lastCheckReader,
                                        std::function<int(int)> dontReminderForNumberOfDaysReader,
                                        std::function<std::string(const std::string&)> dateDontRemindWasInitiatedReader,
                                        const std::string& supportAddress, std::function<void(const std::string&)> logger,
                                        const WorkerStarter& startWorker = StartWorkerThread);

// One manual check's worker and what it leaves: shared by the waiting check and the worker, so
// a late result after a time-out lands here and is dropped with the last reference.
class ManualCheckJob : public std::enable_shared_from_this<ManualCheckJob> {
 public:
  // Starts the worker on a thread of its own.
  static std::shared_ptr<ManualCheckJob> Start(std::unique_ptr<UpdateRequest> request, std::string supportAddress);
  ManualCheckJob(std::unique_ptr<UpdateRequest> request, std::string supportAddress);

  // True when the worker has finished (waiting at most timeout for it).
  bool WaitFor(std::chrono::milliseconds timeout);
  bool Finished();
  // Read once finished: the result slot and the error text (empty when the run succeeded).
  UpdateResult Result();
  std::string Error();

  // The worker's body: runs the request and fills the slot or the error text.
  void Execute();

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  std::unique_ptr<UpdateRequest> m_request;
  std::string m_supportAddress;
  UpdateResult m_result;
  std::string m_error;
};
int UpdateThreadProc(std::shared_ptr<ManualCheckJob> job);

// How the manual check waits for its worker and shows the update manager.
struct ManualCheckHooks {
  // Waits at most timeout for the job (the window may repaint meanwhile); true when finished.
  std::function<bool(ManualCheckJob&, std::chrono::milliseconds)> wait;
  std::function<void(const UpdateList&)> showManager;
};
enum class ManualCheckOutcome { NoServers, TimedOut, Failed, Updates, NoUpdates };
// The manual check: servers from the registry (refused addresses are named in a message and
// left out), the worker, the wait, and the manager or a message; the last-check date is written
// after a check that neither timed out nor failed.
ManualCheckOutcome RunManualUpdateCheck(std::shared_ptr<ApplicationVersionInformation> application,
                                        UpdateSettings settings, std::function<void(const std::string&)> lastCheckWriter,
                                        const std::string& supportAddress, std::function<float()> timeoutReader,
                                        const ManualCheckHooks& hooks);

// The checker's message texts.
inline constexpr const char* kUpdatesTitle = "VARN Updates";
inline constexpr const char* kUpdatesErrorTitle = "VARN Updates Error";
std::string ServerListProblemText(const std::string& support);
std::string ConnectionErrorText(const std::string& support);
std::string ReadErrorText(const std::string& support);
std::string TimedOutText(float seconds, const std::string& support);
std::string NoUpdatesText(const std::vector<LocalComponent>& components);
std::string RefusedServersText(const std::vector<std::string>& refused, const std::string& support);
// The servers that may be asked, in order; refused receives the others.
std::vector<std::string> UsableServers(const std::vector<std::string>& servers, std::vector<std::string>* refused);

}  // namespace updater
