// The command line: each switch acts at once, in the order given. Switches begin with '-' or
// '/' and are matched without regard to case; a switch's arguments are the arguments after it.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/F5App.h"
#include "base/FileAppendQueue.h"
#include "base/LibraryFileCheck.h"
#include "base/LibraryFiles.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/SettingRanges.h"
#include "base/Utilities.h"
#include "platform/paths/OutputFileCheck.h"
#include "app/CommandLine.h"
#include "app/XmlBatchInput.h"
#include "base/ParallelFor.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysBulkCalc.h"
#include "glzsys/GlzSysRS.h"
#include "platform/orvanta/StandardsFile.h"
#include "reports/writers/ReportCommands.h"
#include "reports/writers/XmlRecordExport.h"
#include "window/F5Set.h"
#include "window/WindowBulkCalc.h"

namespace fs = std::filesystem;

namespace {
bool Is(const std::string& name, const char* switchName) {
  const std::size_t n = std::char_traits<char>::length(switchName);
  if (name.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) !=
        std::tolower(static_cast<unsigned char>(switchName[i])))
      return false;
  }
  return true;
}

// Every switch of the command line, as matched without regard to case.
constexpr const char* kSwitchNames[] = {
    "ignore",          "verbose",         "clearlog",          "log",
    "ini",             "db",              "xml",               "idStart",
    "idStop",          "delay",           "ang",               "ChromogenicStateIndex",
    "calcWin",         "calcGlz",         "DBExportTable",     "DBExportIDStart",
    "DBExportIDList",  "DBExportIDStop",  "DBExportListRecords", "DBNoExportListRecords",
    "DBExportXML",     "windowReport",    "glzReport",         "exit",
};

// An argument as a message quotes it: on one line, and at most 80 characters of it.
std::string Quoted(const std::string& text) {
  std::string shown = PrintableName(text);
  if (shown.size() > 80) {
    std::size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut) + "... (" + std::to_string(text.size()) + " characters)";
  }
  return "\"" + shown + "\"";
}

// Why a log file cannot be written, or empty when it can. A missing folder is made, as the log
// writer makes it; a file that was not there before is not left behind.
std::string LogPathProblem(const std::string& path) {
  std::error_code ec;
  const fs::path file(path);
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) {
    if (fs::exists(folder, ec)) return folder.string() + " is not a folder";
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
      return "its folder " + folder.string() + " does not exist and cannot be made" +
             (ec ? ": " + ec.message() : std::string());
  }
  if (fs::is_directory(file, ec)) return "it is a folder";
  // A pipe, a device or a link to nothing is never opened by the log writer: named here, not
  // skipped line by line without a word.
  if (const std::string problem = OutputFileProblem(path); !problem.empty()) return OutputCause(problem, path);
  const bool there = fs::exists(file, ec);
  errno = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return std::string("it cannot be opened for writing: ") + std::strerror(errno);
  ::close(fd);
  if (!there) fs::remove(file, ec);
  return std::string();
}

}  // namespace

std::optional<std::int32_t> ReadWholeNumber(const std::string& text, std::int64_t lowest, std::int64_t highest) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (begin < end && text[begin] == '+') {
    ++begin;
    if (begin < end && text[begin] == '-') return std::nullopt;
  }
  std::int64_t value = 0;
  const char* first = text.data() + begin;
  const char* last = text.data() + end;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || ptr != last || value < lowest || value > highest) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

void RaiseExitCode(int code) {
  if (theApp.m_nExitCode < code) theApp.m_nExitCode = code;
}

bool IsCommandLineSwitch(const std::string& arg) {
  if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) return false;
  const std::string name = arg.substr(1);
  for (const char* s : kSwitchNames)
    if (Is(name, s)) return true;
  return false;
}

std::string FindLogSwitchPath(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
    const std::string name = a.substr(1);
    if (Is(name, "ignore")) break;
    if (Is(name, "log") && !IsCommandLineSwitch(args[i + 1])) {
      // A bare file name means a file in the current folder.
      std::error_code ec;
      const std::string path = fs::absolute(args[i + 1], ec).string();
      return ec ? args[i + 1] : path;
    }
  }
  return std::string();
}

std::vector<std::string> DbSwitchPaths(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
    const std::string name = a.substr(1);
    if (Is(name, "ignore")) break;
    if (Is(name, "db") && !IsCommandLineSwitch(args[i + 1])) paths.push_back(args[i + 1]);
  }
  return paths;
}

std::string SwitchFileOtherThanSettings(const std::string& path, const std::vector<std::string>& args) {
  const struct {
    const char* name;
    const char* what;
  } switches[] = {{"xml", "the batch file of the switch -xml"},
                  {"log", "the log file of the switch -log"},
                  {"Output", "the report file of the switch -Output"},
                  {"DBExportXML", "the XML export of the switch -DBExportXML"}};
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
    const std::string name = a.substr(1);
    if (Is(name, "ignore")) break;
    if (IsCommandLineSwitch(args[i + 1])) continue;
    for (const auto& s : switches)
      if (Is(name, s.name) && IsSameFile(path, args[i + 1])) return s.what;
  }
  return {};
}

std::string OutputCause(const std::string& problem, const std::string& path) {
  std::string cause = problem;
  if (!path.empty() && cause.rfind(path + " ", 0) == 0) cause = "it" + cause.substr(path.size());
  if (cause == "it is a folder, not a file.") cause = "it is a folder";
  if (!cause.empty() && cause.back() == '.') cause.pop_back();
  return cause;
}

std::string LogPathRefusal(const std::string& path, const std::vector<std::string>& args) {
  if (path.empty()) return {};
  // A pipe or a device would keep every log line waiting, a folder takes none.
  if (const std::string problem = OutputFileProblem(path); !problem.empty())
    return "The log file " + path + " cannot be written (" + OutputCause(problem, path) +
           "); the run's messages go to standard error only.";
  const std::string library = FileNoOutputReplaces(path, DbSwitchPaths(args));
  if (library.empty()) return {};
  return "The log file " + path + " is " + library +
         ", which a log is never written into; the run's messages go to standard error only.";
}

bool AsksForCommandLineHelp(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-?" || a == "/?") return true;
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
    const std::string name = a.substr(1);
    if (Is(name, "ignore")) break;
    if (Is(name, "help") || (a[0] == '-' && Is(name, "h"))) return true;
  }
  return false;
}

std::string CommandLineHelpText() {
  return "Usage: f7 [switches]\n"
         "\n"
         "Without switches FENRIK opens its window on the main library. Switches begin with - or /,\n"
         "are matched without regard to case and act in the order given; a batch job ends them with\n"
         "-exit, without which the interactive start-up follows.\n"
         "\n"
         "  -help                     print this help and end\n"
         "  -log <path>               the log file of the run\n"
         "  -clearlog                 delete the file named by an earlier -log\n"
         "  -ini <file>               the settings file to read and write\n"
         "  -verbose                  the XML export reports each table\n"
         "  -db <path>                the library database for the switches after it\n"
         "  -idStart <n>, -idStop <n> the range of record IDs to work on\n"
         "  -delay <ms>               wait between records\n"
         "  -ang                      calculate angular data as well\n"
         "  -ChromogenicStateIndex <n> the chromogenic state to work on\n"
         "  -calcGlz                  calculate the glazing systems of the ID range\n"
         "  -calcWin                  calculate the windows of the ID range\n"
         "  -xml <file>               store and calculate the glazing systems of a batch file\n"
         "  -windowReport <type> -WindowIDStart <n> -WindowIDStop <m> -Output <file>\n"
         "  -glzReport <type> -GlzSysIDStart <n> -GlzSysIDStop <m> -Output <file>\n"
         "                            reports of windows or glazing systems (Detailed, Energy Plus,\n"
         "                            Energy Plus IDF, Energy Plus BSDF IDF, AERC Energy Plus BSDF IDF,\n"
         "                            DOE-2)\n"
         "  -DBExportTable <table>, -DBExportIDStart <n>, -DBExportIDStop <n>, -DBExportIDList <ids>,\n"
         "  -DBExportListRecords, -DBNoExportListRecords, -DBExportXML <file>\n"
         "                            export records with what they are built from to XML\n"
         "  -ignore                   end the switches here; the interactive start-up follows\n"
         "  -exit                     end the run after the switches before it\n"
         "\n"
         "Exit codes: 0 done, 1 warnings, 2 errors, 3 start-up could not finish.\n";
}

std::vector<std::int32_t> ParseExportIdList(const std::string& text, std::string* refusedEntry) {
  std::vector<std::int32_t> ids;
  if (refusedEntry) refusedEntry->clear();
  std::size_t pos = 0;
  const auto isSeparator = [](char c) { return c == ' ' || c == ','; };
  while (pos < text.size()) {
    const std::size_t next = text.find_first_of(" ,", pos);
    const std::string entry = text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    // An entry that is no number at all ("x") is passed over; one that begins as a number must
    // be one whole ("100;101" would be read as another ID).
    const std::optional<std::int32_t> id = entry.empty() ? std::optional<std::int32_t>(0)
                                                         : ReadWholeNumber(entry, INT32_MIN, INT32_MAX);
    const std::size_t digit = entry.find_first_not_of(" \t\n\v\f\r+-");
    const bool numeric = digit != std::string::npos && std::isdigit(static_cast<unsigned char>(entry[digit]));
    if (!id && numeric) {
      if (refusedEntry) *refusedEntry = entry;
      return {};
    }
    if (id && *id != 0) ids.push_back(*id);
    if (next == std::string::npos) break;
    pos = next;
    while (pos < text.size() && isSeparator(text[pos])) ++pos;
  }
  return ids;
}

// Whether the calculated rows of a glazing system carry the failure bit: the base row, or with
// the chromogenic option the state rows (the base row is not calculated then).
bool HasFailedRows(fenrik::dao::DaoDatabase& db, std::int32_t id, bool chromogenic) {
  fenrik::dao::DaoRecordset rows(&db);
  rows.Open(fenrik::dao::dbOpenSnapshot, "SELECT Status FROM GlzSys WHERE ID = " + std::to_string(id) +
                                             (chromogenic ? " AND ChromicsIndex <> 0" : " AND ChromicsIndex = 0"));
  for (; !rows.IsEOF(); rows.MoveNext())
    if ((rows.GetFieldValue(0).AsInt64() & kStatusOutOfDate) != 0) return true;
  return false;
}

namespace {
// The end of one record of a calcWin or calcGlz run: a calculation that failed, or ran but left
// its rows marked failed, is an error for the batch; messages of its own make a warning.
void ReportCalcResult(bool windows, std::int32_t id, int result, bool failedRows, int messagesBefore) {
  if (result < 0 || failedRows) {
    RaiseExitCode(2);
    // Every refusal says so, naming the record: one whose messages do not name it gets this line.
    const std::string name = std::string(windows ? "Window " : "Glazing system ") + std::to_string(id);
    const std::string collected = GetCollectedMessages();
    const std::string said = messagesBefore >= 0 && static_cast<std::size_t>(messagesBefore) < collected.size()
                                 ? collected.substr(static_cast<std::size_t>(messagesBefore))
                                 : std::string();
    bool named = false;
    for (std::size_t at = said.find(name); at != std::string::npos && !named; at = said.find(name, at + 1))
      named = at + name.size() >= said.size() || !std::isdigit(static_cast<unsigned char>(said[at + name.size()]));
    if (!named) LogAndCollectMessage(name + " could not be calculated.");
  } else if (GetCollectedMessagesLength() > messagesBefore) {
    RaiseExitCode(1);
  }
}


constexpr const char* kWindowCalcLogLine = "CF5Set::Calc() called from ParseF5CommandLine";

// For the tests that stop a batch calculation: when FENRIK_TEST_HOLD_FILE names a file, the run
// waits before it reads a record whose ID is above the number in that file until the file holds
// a number at least as high, and while it waits, the file of that name with ".at" appended holds
// the ID it waits at. A test can so stop the run where it chooses, however fast the machine is.
// Without the variable (every ordinary run) nothing waits.
void HoldBeforeRecord(std::int32_t id) {
  const char* hold = std::getenv("FENRIK_TEST_HOLD_FILE");
  if (!hold || !*hold) return;
  bool told = false;
  while (true) {
    long long allowed = 0;
    if (std::ifstream in(hold); in >> allowed && id <= allowed) return;
    if (!told) {
      // Written whole and then renamed, so that the test never reads half a number.
      const std::string at = std::string(hold) + ".at";
      std::ofstream(at + ".new") << id << "\n";
      std::error_code ec;
      fs::rename(at + ".new", at, ec);
      told = !ec;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
}  // namespace

// Switches calcWin and calcGlz: every base row from the ID start up to the stop, in ID order.
void CF5App::RunCalculationLoop(bool windows, const CommandLineState& st) {
  if (!m_F5Database.IsOpen()) {
    LogAndCollectMessage(std::string("The switch -") + (windows ? "calcWin" : "calcGlz") +
                         " needs a library database opened by an earlier -db switch; nothing was calculated.");
    RaiseExitCode(2);
    return;
  }
  // The records' keys, in the order and with the rows the table class's own set has (its
  // default SQL with the key columns alone): the run reads each record's row itself.
  fenrik::dao::DaoRecordset rs(&m_F5Database);
  rs.m_bKeepRows = false;
  const std::string keys = std::string("Select ID, ChromicsIndex from ") + (windows ? "window" : "GlzSys") + " where ID > 0";
  int calculated = 0;
  bool anyRecord = false, failed = false;
  // The standards file is looked at once for the run, not for every average of every record.
  const orvanta::StandardsFileRun standards;
  const auto pause = [&] {
    PumpMessages();
    if (st.delayMs != 0) BusyWait(static_cast<float>(st.delayMs) * 0.001f);
  };
  try {
    // One thread and several take the same path: the bulk calculation reads what every record
    // shares (the glasses' spectra, the standards file) once for the run, and with one thread
    // calculates and writes each record before it reads the next.
    const int threads = BulkCalcThreadCount();
    const std::string criteria = "ID >= " + std::to_string(st.idStart) + " AND ChromicsIndex=0";
    // The IDs first, in ID order.
    std::vector<std::int32_t> ids;
    rs.Open(fenrik::dao::dbOpenDynaset, keys);
    for (bool found = rs.FindFirst(criteria); found; found = rs.FindNext(criteria)) {
      // as the table class's ID member holds it
      const std::int32_t id = rs.GetFieldValue(0).AsLong();
      if (id > st.idStop) break;
      ids.push_back(id);
    }
    rs.Close();
    anyRecord = !ids.empty();
    // With several threads the systems' results files are appended apart from the calling
    // thread, in the same order; every group commit waits for them.
    std::optional<FileAppendQueue> appends;
    if (!windows && threads > 1) appends.emplace();
    CBatchCommit commits(m_F5Database);
    const auto before = [&](std::int32_t id) {
      pause();
      HoldBeforeRecord(id);
      return true;
    };
    if (windows) {
      WindowBulkOptions options;
      options.threads = threads;
      options.logBeforeCalc = kWindowCalcLogLine;
      // The warnings of the window's glazing systems follow a calculation that ran.
      options.warnings = [](std::int32_t, const std::string& warnings) {
        if (!warnings.empty()) ShowMessageText(warnings);
      };
      // The last group is committed while the workers end.
      options.finished = [&] { commits.Commit(); };
      calculated = CalcWindowBulk(m_F5Database, ids, options, &commits, before,
                                  [&](std::int32_t id, int result, int messagesBefore) {
                                    ReportCalcResult(true, id, result, false, messagesBefore);
                                  });
    } else {
      GlzSysBulkOptions options;
      options.interactive = true;
      options.angular = st.angular;
      options.threads = threads;
      options.commitGroup = [&] { commits.CommitNow(); };
      options.finished = [&] { commits.Commit(); };
      calculated = CalcGlzSysBulk(
          m_F5Database, ids, options, before,
          [&](std::int32_t id, int result, int messagesBefore, const CGlzSysRS* row) {
            bool failedRows = false;
            if (result >= 0 && row) {
              const std::optional<bool> stored = GlzSysStoredFailure(*row, id);
              failedRows = stored ? *stored : HasFailedRows(m_F5Database, id, row->GetChromogenicOption());
            }
            ReportCalcResult(false, id, result, failedRows, messagesBefore);
            commits.RowDone();
          });
    }
    commits.Commit();
  } catch (const fenrik::dao::DaoException& e) {
    LogAndCollectMessage(std::string("Database error while calculating: ") + e.what());
    RaiseExitCode(2);
    failed = true;
  }
  if (rs.IsOpen()) rs.Close();
  if (calculated == 0) {
    // A run that calculates nothing says why.
    const char* what = windows ? "window" : "glazing system";
    if (st.idStop < st.idStart)
      LogAndCollectMessage("The switch -" + std::string(windows ? "calcWin" : "calcGlz") + " calculated no " + what +
                           ": -idStop " + std::to_string(st.idStop) + " is below -idStart " +
                           std::to_string(st.idStart) + ".");
    else if (!anyRecord && !failed)
      LogAndCollectMessage("The switch -" + std::string(windows ? "calcWin" : "calcGlz") + " found no " + what +
                           " with an ID from " + std::to_string(st.idStart) + " to " + std::to_string(st.idStop) +
                           "; nothing was calculated.");
    RaiseExitCode(1);
  }
}

bool CF5App::ParseF5CommandLine() {
  CommandLineState st;
  st.savedChromogenicStateIndex = thePreferences.ChromgenicStateIndex_OutputFile;
  const std::vector<std::string>& args = GetArguments();
  const std::size_t argc = args.size();
  // Every file an -ini switch names is the user's settings, and every file an -xml switch names
  // is an input of the run: no output of the run replaces either, also one asked for before the
  // switch.
  for (std::size_t k = 1; k + 1 < argc; ++k) {
    const std::string& a = args[k];
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
    if (Is(a.substr(1), "ignore")) break;
    if (IsCommandLineSwitch(args[k + 1])) continue;
    if (Is(a.substr(1), "ini")) AddSettingsFileNamed(args[k + 1]);
    if (Is(a.substr(1), "xml")) AddBatchFileNamed(args[k + 1]);
  }
  // The file named by the first log switch receives the run's messages even when the run ends
  // before that switch is reached; never when it is a library (the switch says so when reached).
  std::string runLogPath = FindLogSwitchPath(args);
  if (!LogPathRefusal(runLogPath, args).empty()) runLogPath.clear();
  m_bExitSwitchReached = false;
  m_bDatabaseSwitchFailed = false;

  if (argc > 1) AddInfoToDefaultLog("ParseF5CommandLine starts.");

  bool reportFailure = false;
  bool collecting = false;
  for (std::size_t i = 1; i < argc && st.result && !reportFailure; ++i) {
    const std::string& arg = args[i];
    const bool isSwitch = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
    m_bCommandLineMode = true;
    if (!isSwitch) continue;
    const std::string name = arg.substr(1);
    if (Is(name, "ignore")) {
      m_bBatchRunning = false;
      return true;
    }
    m_bBatchRunning = true;
    // The messages are collected from the first switch on, also after plain arguments.
    if (!collecting) {
      collecting = true;
      BeginCollectingMessages();
      LogAndCollectMessage(BannerLine());
      // Settings that could not be read at start-up are named in the batch run's messages too,
      // and make the run end with a warning.
      for (const std::string& line : TakeUnreadableSettingLines()) {
        CollectMessage(line);
        RaiseExitCode(1);
      }
      // The log the settings ask for (CreateLogFile), when no -log names another: one that
      // cannot be written is named as a -log file is, not skipped line by line without a word.
      if (thePreferences.CreateLogFile && runLogPath.empty() && GetLogPathOverride().empty()) {
        const std::string log = GetLogFileDirectory() + GetLogFileName();
        if (const std::string problem = LogPathProblem(log); !problem.empty()) {
          LogAndCollectMessage("The log file " + log + " cannot be written (" + problem +
                               "); the run's messages go to standard error only.");
          RaiseExitCode(2);
        }
      }
    }
    // The value of a switch is the argument after it, unless that is missing or is itself a
    // switch: then the switch is refused (an error) and the next argument is read as a switch.
    std::string next;
    const auto takeValue = [&]() {
      if (i + 1 < argc && !IsCommandLineSwitch(args[i + 1])) {
        next = args[++i];
        return true;
      }
      const std::string why = i + 1 < argc ? "the argument after it, \"" + args[i + 1] +
                                                 "\", is itself a switch"
                                           : "nothing follows it";
      LogAndCollectMessage("The switch -" + name + " needs a value, but " + why + "; -" + name +
                           " was not carried out.");
      RaiseExitCode(2);
      return false;
    };

    // A number switch's value must be a whole number in its range; any other value ends the
    // run there (an error), so that nothing is done with a value that was not meant.
    const auto takeNumber = [&](auto& target, std::int64_t lowest, std::int64_t highest) {
      if (!takeValue()) return;
      if (const std::optional<std::int32_t> value = ReadWholeNumber(next, lowest, highest)) {
        target = *value;
        return;
      }
      LogAndCollectMessage("The switch -" + name + " needs a whole number from " + std::to_string(lowest) + " to " +
                           std::to_string(highest) + ", but its value is " + Quoted(next) +
                           "; the run ends here and nothing after it was done.");
      RaiseExitCode(2);
      m_bSwitchRefused = true;
      st.result = false;
    };
    constexpr std::int64_t kLongMin = INT32_MIN, kLongMax = INT32_MAX;

    if (Is(name, "verbose")) {
      theVerboseExport = true;
    } else if (Is(name, "clearlog")) {
      if (!st.logPath.empty()) {
        // The file may be open in the writer's cache: close it first, or later lines would go
        // to the deleted file.
        CloseCachedLogHandles();
        std::error_code ec;
        fs::remove(st.logPath, ec);
      }
    } else if (Is(name, "log")) {
      if (takeValue()) {
        std::error_code ec;
        // A bare file name means a file in the current folder.
        std::string path = fs::absolute(next, ec).string();
        if (ec) path = next;
        // A log that is a library is refused before anything is written to it; an earlier log
        // stays the run's.
        if (const std::string refusal = LogPathRefusal(path, args); !refusal.empty()) {
          LogAndCollectMessage(refusal);
          RaiseExitCode(2);
          continue;
        }
        st.logPath = path;
        SetLogPathOverride(st.logPath);
        if (const std::string problem = LogPathProblem(st.logPath); !problem.empty()) {
          LogAndCollectMessage("The log file " + st.logPath + " cannot be written (" + problem +
                               "); the run's messages go to standard error only.");
          RaiseExitCode(2);
        }
      }
    } else if (Is(name, "ini")) {
      std::error_code ec;
      const bool hasValue = takeValue();
      // A library, or a file a library names (a KALDE model, a BSDF file), is never taken for the
      // settings file, which is written at the end of the run.
      std::string library = hasValue ? LibraryWrittenOver(next, DbSwitchPaths(args)) : std::string();
      if (hasValue && library.empty()) library = LibraryNamedFile(next, DbSwitchPaths(args));
      if (!hasValue) {
        st.iniInvalid = true;
      } else if (!library.empty()) {
        LogAndCollectMessage("The settings file " + next + " of the switch -ini is " + library +
                             ", which is never read or written as settings; -ini was not carried out.");
        st.iniInvalid = true;
        RaiseExitCode(2);
      } else if (const std::string other = SwitchFileOtherThanSettings(next, args); !other.empty()) {
        // Nor any other file of the run: the settings written at its end would replace it.
        LogAndCollectMessage("The settings file " + next + " of the switch -ini is " + other +
                             ", which is never read or written as settings; -ini was not carried out.");
        st.iniInvalid = true;
        RaiseExitCode(2);
      } else if (const std::string problem = fs::is_regular_file(next, ec) ? SettingsFileProblem(next) : "";
                 !problem.empty()) {
        // Not text (UTF-16, random bytes): refused whole, neither read nor written over.
        LogAndCollectMessage("The settings file " + next + " given with -ini is not a settings file: " + problem +
                             "; it was not loaded, and the switches that calculate are skipped.");
        st.iniInvalid = true;
        RaiseExitCode(2);
      } else if (fs::is_regular_file(next, ec)) {
        // The named file becomes the settings store (and the file written at the end), and
        // every setting is read again from it.
        m_IniFile.Load(next);
        // A setting of the file that cannot be read is named, and makes the run end with a warning.
        const int before = GetCollectedMessagesLength();
        ReadSettings();
        if (GetCollectedMessagesLength() > before) RaiseExitCode(1);
      } else {
        ShowMessage("\nInvalid INI file specified with -ini switch in command line.");
        // Which file, and what it is.
        LogAndCollectMessage("The settings file of the switch -ini: " + LibraryFileProblem(next));
        st.iniInvalid = true;
        RaiseExitCode(2);
      }
    } else if (Is(name, "db")) {
      // The main library database from the path given; the version check and the upgrade run
      // inside, without questions. A failure ends the run with an error.
      const bool hasPath = takeValue();
      std::string path = next;
      if (hasPath && DBOpen(1, m_F5Database, path, "", "", "", false)) {
        st.savedMainDatabasePath = m_strMainDatabasePath;
        st.databaseOpened = true;
        m_strMainDatabasePath = path;
      } else {
        RaiseExitCode(2);
        m_bDatabaseSwitchFailed = true;
        st.result = false;
      }
    } else if (Is(name, "xml")) {
      // Its result is not used: ProcessXML records its own failures in the exit code.
      if (takeValue()) ProcessXML(next);
    } else if (Is(name, "idStart")) {
      takeNumber(st.idStart, kLongMin, kLongMax);
    } else if (Is(name, "idStop")) {
      takeNumber(st.idStop, kLongMin, kLongMax);
    } else if (Is(name, "delay")) {
      takeNumber(st.delayMs, 0, kLongMax);
    } else if (Is(name, "ang")) {
      st.angular = true;
    } else if (Is(name, "ChromogenicStateIndex")) {
      takeNumber(thePreferences.ChromgenicStateIndex_OutputFile, kLongMin, kLongMax);
    } else if (Is(name, "calcWin") || Is(name, "calcGlz")) {
      if (!st.iniInvalid) RunCalculationLoop(Is(name, "calcWin"), st);
    } else if (Is(name, "DBExportTable")) {
      if (takeValue()) {
        st.exportTable = next;
        AddInfoToDefaultLog("DBExportTable found");
        AddInfoToDefaultLog(st.exportTable);
      }
    } else if (Is(name, "DBExportIDStart")) {
      takeNumber(st.exportIdStart, kLongMin, kLongMax);
    } else if (Is(name, "DBExportIDStop")) {
      takeNumber(st.exportIdStop, kLongMin, kLongMax);
    } else if (Is(name, "DBExportIDList")) {
      if (takeValue()) {
        std::string entry;
        st.exportIds = ParseExportIdList(next, &entry);
        st.exportIdsRefused = st.exportIds.size() > kMaxExportIds || !entry.empty();
        if (!entry.empty()) {
          // Read as far as its first number goes, "100;101" would export 100 alone.
          LogAndCollectMessage("The switch -DBExportIDList holds the entry " + Quoted(entry) +
                               ", which is not a whole number from " + std::to_string(INT32_MIN) + " to " +
                               std::to_string(INT32_MAX) + "; IDs are separated by blanks or commas. The list " +
                               Quoted(next) + " was refused.");
          RaiseExitCode(2);
        } else if (st.exportIdsRefused) {
          // A longer list is refused whole: none of its records is dropped without a word.
          LogAndCollectMessage("The switch -DBExportIDList holds " + std::to_string(st.exportIds.size()) +
                               " IDs; it takes at most " + std::to_string(kMaxExportIds) + ". The list was refused.");
          st.exportIds.clear();
          RaiseExitCode(2);
        }
      }
    } else if (Is(name, "DBExportListRecords") || Is(name, "DBNoExportListRecords")) {
      // accepted and ignored
    } else if (Is(name, "DBExportXML")) {
      if (takeValue()) {
        if (st.exportIdsRefused) {
          LogAndCollectMessage("The switch -DBExportXML was not run: the -DBExportIDList before it was refused; " +
                               next + " was not written.");
          RaiseExitCode(2);
        } else if (!st.exportTable.empty() && !m_F5Database.IsOpen()) {
          LogAndCollectMessage("The switch -DBExportXML needs a library database opened by an earlier -db switch; "
                               "the table " + st.exportTable + " was not exported.");
          RaiseExitCode(2);
        } else {
          XmlExportRequest request;
          request.table = st.exportTable;
          request.output = next;
          request.idStart = st.idStart;
          request.exportIdStart = st.exportIdStart;
          request.exportIdStop = st.exportIdStop;
          request.ids = st.exportIds;
          request.verbose = theVerboseExport;
          // A table named but not exported is an error; without a name the warning stands (exit 1).
          if (!exportTableToXml(request)) RaiseExitCode(st.exportTable.empty() ? 1 : 2);
        }
      }
    } else if (Is(name, "windowReport") || Is(name, "glzReport")) {
      const bool window = Is(name, "windowReport");
      if (!window) LogAndCollectMessage("Starting command line glzReport");
      const std::string type = i + 1 < argc ? args[i + 1] : std::string();
      const int code = ReportTypeCode(type, window);
      if (code == 0) {
        LogAndCollectMessage("Report Type = " + type + " is not supported");
        reportFailure = true;
        st.result = false;
        break;
      }
      const char* startName = window ? "windowIDStart" : "glzSysIDStart";
      const char* stopName = window ? "windowIDStop" : "glzSysIDStop";
      auto subSwitch = [&](std::size_t at, const char* expected) {
        return at < argc && args[at].size() > 1 && args[at][0] == '-' &&
               Is(args[at].substr(1), expected);
      };
      const char* missing = nullptr;
      if (!subSwitch(i + 2, startName)) {
        missing = window ? "No -windowIDStart" : "No -glzSysIDStart";
      } else if (!subSwitch(i + 4, stopName)) {
        missing = window ? "No -windowIDStop" : "No -glzSysIDStop";
      } else if (!subSwitch(i + 6, "Output")) {
        missing = "No -Output";
      }
      if (missing) {
        LogAndCollectMessage(missing);
        reportFailure = true;
        st.result = false;
        break;
      }
      const std::string output = i + 7 < argc ? args[i + 7] : std::string();
      // The next switch is no file name: -Output -exit writes no file named "-exit".
      if (output.empty() || IsCommandLineSwitch(output)) {
        LogAndCollectMessage(std::string("The switch -Output needs a file name, but ") +
                             (i + 7 < argc ? "the argument after it, \"" + output + "\", is itself a switch"
                                           : std::string("nothing follows it")) +
                             "; no report was written.");
        reportFailure = true;
        st.result = false;
        break;
      }
      i += 7;
      const std::optional<std::int32_t> first = ReadWholeNumber(args[i - 4], kLongMin, kLongMax);
      const std::optional<std::int32_t> last = ReadWholeNumber(args[i - 2], kLongMin, kLongMax);
      if (!first || !last) {
        LogAndCollectMessage("The switch -" + args[!first ? i - 5 : i - 3].substr(1) + " needs a whole number from " +
                             std::to_string(kLongMin) + " to " + std::to_string(kLongMax) + ", but its value is " +
                             Quoted(args[!first ? i - 4 : i - 2]) + "; the run ends here and nothing after it was done.");
        RaiseExitCode(2);
        m_bSwitchRefused = true;
        st.result = false;
        break;
      }
      if (!m_F5Database.IsOpen()) {
        LogAndCollectMessage("The switch -" + name +
                             " needs a library database opened by an earlier -db switch; no report was written.");
        RaiseExitCode(2);
      } else {
        const int reported = RunReportRange(window, code, *first, *last, output, false, false);
        if (reported < 0) {
          RaiseExitCode(2);
        } else if (reported == 0) {
          LogAndCollectMessage("No record with an ID from " + args[i - 4] + " to " + args[i - 2] +
                               " was found; no report was written.");
          RaiseExitCode(1);
        }
      }
    } else if (Is(name, "exit")) {
      AddInfoToDefaultLog("ParseF5CommandLine finishes.");
      m_bExitSwitchReached = true;
      st.result = false;
      break;
    } else {
      // An unknown switch is skipped, but named, and makes the run end with a warning.
      LogAndCollectMessage("Unknown switch " + Quoted(arg) + " was skipped.");
      RaiseExitCode(1);
    }
  }

  if (!reportFailure) WriteCollectedMessages(st.logPath.empty() ? runLogPath : st.logPath, true);
  // A database opened by the db switch is closed again (its integrity check does nothing in
  // command-line mode) and the main database path put back.
  if (st.databaseOpened) {
    if (m_F5Database.IsOpen()) CloseDatabase();
    m_strMainDatabasePath = st.savedMainDatabasePath;
  }
  thePreferences.ChromgenicStateIndex_OutputFile = st.savedChromogenicStateIndex;
  m_bBatchRunning = false;
  return st.result;
}

int ReportTypeCode(const std::string& type, bool windowReport) {
  struct Entry {
    const char* text;
    int code;
    bool window;
    bool glz;
  };
  static const Entry kTypes[] = {
      {"Detailed", 1, true, true},
      {"DOE-2", 2, true, false},
      {"Energy Plus", 3, true, false},
      {"Energy Plus IDF", 4, true, true},
      {"Energy Plus BSDF IDF", 5, true, true},
      {"AERC Energy Plus BSDF IDF", 6, true, false},
  };
  for (const Entry& e : kTypes) {
    if (Is(type, e.text)) return (windowReport ? e.window : e.glz) ? e.code : 0;
  }
  return 0;
}
