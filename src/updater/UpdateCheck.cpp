/*
 * Looks for program updates in two ways that share the server filter, the request class and the
 * message texts. The start-up path reads stored dates through the functions passed in, lets
 * DecideStartUpCheck weigh them and, when a check is due, hands a request to a worker that posts
 * what it finds to the mailbox and is otherwise silent. The manual path starts a ManualCheckJob,
 * waits for it up to a time-out and tells the user how it ended. Worker and receiving side meet in
 * the mailbox or the job, each guarded by its own mutex.
 */
#include "updater/UpdateCheck.h"

#include <cmath>
#include <exception>
#include <sstream>
#include <thread>

#include "base/MessageRoutines.h"
#include "updater/FenrikVersionInfo.h"
#include "updater/StoredUpdateValues.h"

namespace updater {

namespace {

// The caller's own tm is filled, so threads do not share a buffer. The formatted text must fit in
// 64 characters with its terminator, as strftime leaves the buffer undefined otherwise.
std::string FormatTime(std::time_t t, const char* format) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

const char* Bool(bool v) { return v ? "1" : "0"; }

std::string GuidLogText(const std::optional<Guid>& guid) { return guid ? MaskedGuidText(*guid) : std::string(); }

}  // namespace

// ParseDate reads the parts back in this order, so the two must change together.
std::string MakeDateFormat() { return "%Y-%m-%d"; }

// Three numbers give a date at midnight and six add the time; with four or five the extra ones are
// ignored. Fewer than three, or a text SplitString rejects, gives an invalid date. Ranges are not
// checked here but in LocalTimeOf.
DateInfo ParseDate(const std::string& text) {
  DateInfo d;
  std::vector<int> n;
  try {
    n = SplitString(text, "-");
  } catch (const std::exception&) {
    return DateInfo{};
  }
  if (n.size() < 3) return DateInfo{};
  d.year = n[0];
  d.month = n[1];
  d.day = n[2];
  d.hour = d.minute = d.second = 0;
  if (n.size() == 6) {
    d.hour = n[3];
    d.minute = n[4];
    d.second = n[5];
  }
  d.valid = true;
  return d;
}

// The ranges are checked first because mktime would quietly normalise bad fields, turning month 13
// into January of the next year. Day 31 passes for every month, so 31 April becomes 1 May.
std::time_t LocalTimeOf(const DateInfo& d) {
  if (!d.valid || d.year < 1970 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 ||
      d.hour > 23 || d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59)
    throw DateOutOfRange{};
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  // -1 lets mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) throw DateOutOfRange{};
  return t;
}

// 1 January 1999, 01:01:01 local time, as tm_year counts from 1900. It stands in for a missing
// date: being long past, it ends an ordinary reminder pause and makes a periodic check due.
std::time_t DefaultInstant() {
  std::tm tm{};
  tm.tm_year = 99;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 1;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// ---- Mailbox and the automatic worker ---------------------------------------------------------

std::uint64_t UpdateResultMailbox::Attach(Receiver receiver) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_receiver = std::move(receiver);
  return ++m_token;
}

// A token from an earlier attachment is ignored. If one receiver attached with token 1 and another
// then with 2, Detach(1) leaves the second in place.
void UpdateResultMailbox::Detach(std::uint64_t token) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (token == m_token) m_receiver = nullptr;
}

// The receiver runs on the posting thread with the lock held, so Detach cannot return in the
// middle of a delivery. For the same reason it must not call back into this mailbox, because
// std::mutex is not recursive. With no receiver the result is destroyed here.
void UpdateResultMailbox::Post(std::unique_ptr<UpdateResult> result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_receiver) m_receiver(std::move(result));
}

// A local static is initialised once even when threads race for it. Shared ownership lets a
// detached worker keep the mailbox alive while the program shuts down.
std::shared_ptr<UpdateResultMailbox> ProgramUpdateMailbox() {
  static const auto mailbox = std::make_shared<UpdateResultMailbox>();
  return mailbox;
}

int PostUpdateResult(std::unique_ptr<AutomaticCheckParameter> parameter) {
  try {
    // An exception must not leave this function, because one escaping from the detached thread
    // would terminate the program.
    auto result = std::make_unique<UpdateResult>(parameter->request->Run());
    if (*result && HasComponents(**result) && parameter->mailbox) parameter->mailbox->Post(std::move(result));
  } catch (...) {
    // The automatic check reports nothing.
  }
  return 0;
}

void StartWorkerThread(std::unique_ptr<AutomaticCheckParameter> parameter) {
  // The parameter moves into the thread, which owns it from here on. The lambda is mutable so that
  // it can move the pointer out again.
  std::thread([p = std::move(parameter)]() mutable { PostUpdateResult(std::move(p)); }).detach();
}

// ---- Start-up check ---------------------------------------------------------------------------

StartUpDecision DecideStartUpCheck(std::int64_t now, int daysNotToRemind, std::int64_t dontRemindStart,
                                   std::int64_t lastCheck, int frequencyOption, int frequencyDays) {
  StartUpDecision d;
  // Whole days are compared: with a pause of 7 days, 6 days and 23 hours count as 6 and still
  // skip, while exactly 7 days end it. A pause of 0 days or less never skips.
  d.skipBecauseOfDontRemindMe = daysNotToRemind > 0 && (now - dontRemindStart) / 86400 < daysNotToRemind;
  d.checkOnStart = frequencyOption == 0;
  d.timeSinceLastCheck = now - lastCheck;
  // The stored last check has no time of day, so the period runs from midnight. After a check at
  // 20:00, a start at 9:00 the next day is 33 hours past that midnight, which counts as 1 day and
  // meets a period of 1. Options other than 0 and 1 set neither reason to check.
  d.checkBecausePeriodExpired = frequencyOption == 1 && d.timeSinceLastCheck / 86400 >= frequencyDays;
  return d;
}

// Keeps the order of the servers. The second argument may be null when the caller does not need
// the refused ones.
std::vector<std::string> UsableServers(const std::vector<std::string>& servers, std::vector<std::string>* refused) {
  std::vector<std::string> usable;
  for (const std::string& s : servers) {
    if (CheckServerAddress(s) != ServerAddressKind::Refused) usable.push_back(s);
    else if (refused) refused->push_back(s);
  }
  return usable;
}

// The returned settings carry the usable servers and the GUID even when no check is started.
// Exceptions from the readers, and DateOutOfRange for a stored date with impossible parts, pass
// through to the caller. The log, reader and writer functions may be empty, but startWorker must
// be set.
UpdateSettings CheckForUpdatesAtStartup(std::shared_ptr<ApplicationVersionInformation> application,
                                        UpdateSettings settings, std::shared_ptr<UpdateResultMailbox> mailbox,
                                        std::function<void(const std::string&)> lastCheckWriter,
                                        std::function<std::string(const std::string&)> lastCheckReader,
                                        std::function<int(int)> dontReminderForNumberOfDaysReader,
                                        std::function<std::string(const std::string&)> dateDontRemindWasInitiatedReader,
                                        const std::string& supportAddress, std::function<void(const std::string&)> logger,
                                        const WorkerStarter& startWorker) {
  const auto log = [&logger](const std::string& text) {
    if (logger) logger(text);
  };
  log("Starting update check.");

  // The GUID is logged with its first group only.
  log("Trying to get guid from registry.");
  std::optional<Guid> guid = ReadInstallationGuid();
  if (guid) log("Finished trying to get guid from registry.  Found: " + GuidLogText(guid));
  else log("Finished trying to get guid from registry.  Did not find anything");
  if (!guid) {
    log("Trying to create guid in registry");
    CreateInstallationGuid();
    // Read back from the store, so the settings hold what was really saved. If that fails, the
    // check goes on without a GUID.
    guid = ReadInstallationGuid();
    if (guid) log("Finished creating guid in registy.  Created: " + GuidLogText(guid));
    else log("Failed trying to create guid in registry");
  }

  log("Trying to find update servers in registry");
  const std::vector<std::string> stored = ReadUpdateServers();
  std::string found = "Found: \n";
  for (const std::string& s : stored) found += "\t" + s + "\n";
  log(found);
  std::vector<std::string> refused;
  settings.SetServers(UsableServers(stored, &refused));
  for (const std::string& s : refused)
    log("Refused update server (only https, or http to a loopback address, is used): " + s);
  if (settings.GetServers().empty()) ShowMessage(ServerListProblemText(supportAddress), kUpdatesErrorTitle);
  settings.SetGUID(guid);

  int daysNotToRemind = 7;
  log(std::string("Has dontReminderForNumberOfDaysReader: ") + Bool(static_cast<bool>(dontReminderForNumberOfDaysReader)));
  if (dontReminderForNumberOfDaysReader) {
    log("Trying to get number of days not to remind.");
    daysNotToRemind = dontReminderForNumberOfDaysReader(7);
    log("Found number of days not to remind: " + std::to_string(daysNotToRemind));
  }

  log("Getting current time");
  const std::time_t now = std::time(nullptr);
  log("Found current time: " + FormatTime(now, "%Y-%m-%d %H:%M:%S"));

  log("Initiating dont remind me date");
  std::time_t dontRemindStart = DefaultInstant();
  log("Setting default don't remind me date start to: " + FormatTime(dontRemindStart, "%Y-%m-%d %H:%M:%S"));
  log(std::string("Has dateDontRemindWasInitiatedReader: ") + Bool(static_cast<bool>(dateDontRemindWasInitiatedReader)));
  if (dateDontRemindWasInitiatedReader) {
    log("Trying to find date dont remind me was initiated");
    // The default "-1" marks that no date is stored, and the start then stays at the long-past
    // default, so no pause applies.
    const std::string text = dateDontRemindWasInitiatedReader("-1");
    if (text == "-1") {
      log("Don't remind me initiated date returned -1");
    } else {
      log("Found date dont remind me was initiated: " + text);
      const DateInfo date = ParseDate(text);
      if (date.valid) dontRemindStart = LocalTimeOf(date);
    }
  }

  // Today is the default, so without a stored date the time since the last check is less than a
  // day or so, and a period of several days has not yet expired.
  std::string lastCheckText = FormatTime(now, MakeDateFormat().c_str());
  log(std::string("Has lastCheckReader: ") + Bool(static_cast<bool>(lastCheckReader)));
  if (lastCheckReader) {
    lastCheckText = lastCheckReader(lastCheckText);
    log("lastCheckReader returned " + lastCheckText);
  }
  const DateInfo lastDate = ParseDate(lastCheckText);
  log(std::string("Has valid dateInfo: ") + Bool(lastDate.valid));
  // Unreadable text, unlike a missing date, falls back to the long-past instant and so makes a
  // periodic check due.
  const std::time_t lastCheck = lastDate.valid ? LocalTimeOf(lastDate) : DefaultInstant();

  const StartUpDecision d = DecideStartUpCheck(now, daysNotToRemind, dontRemindStart, lastCheck,
                                               settings.GetFrequencyOption(), settings.GetFrequencyDays());
  log(std::string("skipBecauseOfDontRemindMe: ") + Bool(d.skipBecauseOfDontRemindMe));
  log(std::string("checkOnStart: ") + Bool(d.checkOnStart));
  const std::int64_t e = d.timeSinceLastCheck;
  // Split into days, hours, minutes and seconds: 93784 seconds are logged as 1:2:3:4.
  log("timeSinceLastCheck (d:h:m:s): " + std::to_string(e / 86400) + ":" + std::to_string((e / 3600) % 24) + ":" +
      std::to_string((e / 60) % 60) + ":" + std::to_string(e % 60));
  log(std::string("checkBecausePeriodExpired: ") + Bool(d.checkBecausePeriodExpired));

  if (d.Run()) {
    // Set before the request is built, because the request is constructed from these settings.
    settings.SetDontRemindDays(daysNotToRemind);
    auto parameter = std::make_unique<AutomaticCheckParameter>();
    parameter->mailbox = std::move(mailbox);
    parameter->request = std::make_unique<UpdateRequest>(settings, false, application);
    log("Calling update worker thread");
    startWorker(std::move(parameter));
    log(std::string("lastCheckWriter: ") + Bool(static_cast<bool>(lastCheckWriter)));
    if (lastCheckWriter) {
      // The date is stored once the worker has been started, without waiting for its outcome, so
      // the period also restarts after an automatic check that finds nothing.
      lastCheckWriter(FormatTime(now, MakeDateFormat().c_str()));
      log("Finished writing last check date");
    }
  }
  return settings;
}

// ---- Manual check -----------------------------------------------------------------------------

std::shared_ptr<ManualCheckJob> ManualCheckJob::Start(std::unique_ptr<UpdateRequest> request, std::string supportAddress) {
  auto job = std::make_shared<ManualCheckJob>(std::move(request), std::move(supportAddress));
  // The thread holds its own shared pointer, so the job stays valid when the waiting side gives up
  // first.
  std::thread([job] { UpdateThreadProc(job); }).detach();
  return job;
}

ManualCheckJob::ManualCheckJob(std::unique_ptr<UpdateRequest> request, std::string supportAddress)
    : m_request(std::move(request)), m_supportAddress(std::move(supportAddress)) {}

bool ManualCheckJob::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The condition covers both a worker that finished before the wait began and a wake-up without
  // cause.
  return m_done.wait_for(lock, timeout, [this] { return m_finished; });
}

bool ManualCheckJob::Finished() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_finished;
}

// Meaningful only once the job has finished: before that, result and error are both still empty,
// which would look like a check that found no updates.
UpdateResult ManualCheckJob::Result() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_result;
}

std::string ManualCheckJob::Error() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_error;
}

// The request runs without the lock, so Finished() and WaitFor() stay responsive during the
// network exchange. Every exception becomes a text for the waiting side, as there is no caller on
// this thread to catch it.
void ManualCheckJob::Execute() {
  UpdateResult result;
  std::string error;
  try {
    result = m_request->Run();
  } catch (const UpdateConnectionError&) {
    error = ConnectionErrorText(m_supportAddress);
  } catch (const XmlParseError&) {
    error = ReadErrorText(m_supportAddress);
  } catch (const std::exception& e) {
    error = std::string("Error in trying to check for updates: ") + e.what();
  } catch (...) {
    error = "Unknown error in checking for updates.";
  }
  // Result, error and flag are set under one lock, so whoever sees the job finished also sees the
  // outcome that belongs to it.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_result = std::move(result);
  m_error = std::move(error);
  m_finished = true;
  m_done.notify_all();
}

int UpdateThreadProc(std::shared_ptr<ManualCheckJob> job) {
  job->Execute();
  return 0;
}

ManualCheckOutcome RunManualUpdateCheck(std::shared_ptr<ApplicationVersionInformation> application,
                                        UpdateSettings settings, std::function<void(const std::string&)> lastCheckWriter,
                                        const std::string& supportAddress, std::function<float()> timeoutReader,
                                        const ManualCheckHooks& hooks) {
  std::vector<std::string> refused;
  const std::vector<std::string> servers = UsableServers(ReadUpdateServers(), &refused);
  // Refused servers are reported even when others remain, and the check then goes on with those.
  if (!refused.empty()) ShowMessage(RefusedServersText(refused, supportAddress), kUpdatesErrorTitle);
  if (servers.empty()) {
    // When every server was refused the user has just been told, so this second message is kept
    // for a list that was empty from the start.
    if (refused.empty()) ShowMessage(ServerListProblemText(supportAddress), kUpdatesErrorTitle);
    return ManualCheckOutcome::NoServers;
  }
  settings.SetServers(servers);
  auto job = ManualCheckJob::Start(std::make_unique<UpdateRequest>(settings, true, application), supportAddress);

  const float t = timeoutReader ? timeoutReader() : 5.0f;
  // A negative or not-a-number time-out waits not at all; a day at the most.
  const double seconds = std::isfinite(t) ? std::clamp(static_cast<double>(t), 0.0, 86400.0) : 0.0;
  // 2.5 seconds become 2500 ms. The finite test has to come first, because clamping leaves a
  // not-a-number value as it is and converting that to an integer is undefined.
  const auto timeout = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000.0));
  // A wait hook replaces the plain wait and must return true only when the job has finished, since
  // the error and result are read straight afterwards.
  const bool finished = hooks.wait ? hooks.wait(*job, timeout) : job->WaitFor(timeout);
  if (!finished) {
    // The worker keeps its share of the job; what it finds later is dropped with it.
    ShowMessage(TimedOutText(t, supportAddress), kUpdatesErrorTitle);
    return ManualCheckOutcome::TimedOut;
  }
  const std::string error = job->Error();
  if (!error.empty()) {
    ShowMessage(error, kUpdatesErrorTitle);
    return ManualCheckOutcome::Failed;
  }
  const UpdateResult result = job->Result();
  ManualCheckOutcome outcome;
  if (result) {
    if (hooks.showManager) hooks.showManager(*result);
    outcome = ManualCheckOutcome::Updates;
  } else {
    ShowMessage(NoUpdatesText(application ? application->GetComponents() : std::vector<LocalComponent>{}),
                kUpdatesTitle);
    outcome = ManualCheckOutcome::NoUpdates;
  }
  // Reached only after the servers have answered, with or without updates. The outcomes NoServers,
  // TimedOut and Failed return earlier and leave the stored date alone.
  if (lastCheckWriter) lastCheckWriter(TodayText());
  return outcome;
}

// ---- Texts ------------------------------------------------------------------------------------

std::string ServerListProblemText(const std::string& support) {
  return "Problem finding update server list, please contact " + support;
}

std::string ConnectionErrorText(const std::string& support) {
  return "Error connecting to update server, please check your internet connection or try again later.  If the "
         "problem persists please contact " +
         support;
}

std::string ReadErrorText(const std::string& support) {
  return "Problem reading software update file from VARN, please contact " + support;
}

std::string TimedOutText(float seconds, const std::string& support) {
  // The stream prints 5 as "5", where std::to_string would give "5.000000".
  std::ostringstream s;
  s << seconds;
  return "Timed out (" + s.str() +
         " seconds) trying to get updates, please check your internet connection or try again later.  If the "
         "problem persists please contact " +
         support;
}

std::string NoUpdatesText(const std::vector<LocalComponent>& components) {
  std::string text = "No updates available.\n\nCurrent Versions:\n";
  for (const LocalComponent& c : components) text += c.ToString();
  return text;
}

std::string RefusedServersText(const std::vector<std::string>& refused, const std::string& support) {
  std::string text = "Not used for updates (only https addresses are asked):\n";
  for (const std::string& s : refused) text += s + "\n";
  return text + "Please contact " + support + " for the update server list.";
}

}  // namespace updater
