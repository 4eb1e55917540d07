#include "platform/StaticInit.h"
#include "base/LogFile.h"

#include "base/DeferredMessages.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "platform/archive/TextCodec.h"
#include "platform/paths/OutputFileCheck.h"

namespace fs = std::filesystem;

// The writer's state: the path override and the open handles, guarded by one lock because
// worker threads log too.
FENRIK_EARLY_INIT std::string theLogPathOverride;

namespace {
// Built on first use and never destroyed, so that a line logged while the program's objects
// are destroyed still finds it; the process end closes the handles.
std::map<std::string, std::FILE*>& theLogFileHandles() {
  static auto* handles = new std::map<std::string, std::FILE*>;
  return *handles;
}
// The handle slot of a full path, created with a null handle when the path is new. Called
// under the writer's lock.
std::FILE*& GetCachedLogHandle(const std::string& path) { return theLogFileHandles()[path]; }
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::string& ProgramPath() {
  static std::string path;
  return path;
}
// Set while this thread reports a failed write through the message routines: a failure of
// the log line that the report itself writes (collecting mode) must not report again.
thread_local bool tReportingFailure = false;

void CloseAllLocked() {
  for (auto& [path, handle] : theLogFileHandles()) {
    if (handle) {
      std::fclose(handle);
      handle = nullptr;
    }
  }
}

// Never waits on a pipe nor writes into a device: only a regular file (or a new one) is opened.
std::FILE* OpenForAppend(const std::string& path) { return OpenOutputFile(path, "ab"); }

bool FileSize(std::FILE* f, std::uint64_t& size) {
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const long pos = std::ftell(f);
  if (pos < 0) return false;
  size = static_cast<std::uint64_t>(pos);
  return true;
}
}  // namespace

void SetProgramPath(const std::string& path) {
  std::lock_guard lock(LogMutex());
  ProgramPath() = path;
}

std::string GetProgramBaseName() {
  std::string path;
  {
    std::lock_guard lock(LogMutex());
    path = ProgramPath();
  }
  if (path.empty()) {
    // the running program's file does not change: read once
    static const std::string self = [] {
      std::error_code ec;
      return fs::read_symlink("/proc/self/exe", ec).string();
    }();
    path = self;
  }
  if (path.empty()) return "f7";
  // the name of the last path asked for, kept: every log line asks again
  thread_local std::string lastPath, lastName;
  if (path != lastPath) {
    lastName = fs::path(path).stem().string();
    lastPath = path;
  }
  return lastName;
}

void SetLogPathOverride(const std::string& path) {
  std::lock_guard lock(LogMutex());
  theLogPathOverride = path;
}

std::string GetLogPathOverride() {
  std::lock_guard lock(LogMutex());
  return theLogPathOverride;
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const auto pos = path.find_last_of("/\\");
  if (pos == std::string::npos) return {std::string(), path};
  return {path.substr(0, pos + 1), path.substr(pos + 1)};
}

std::string GetLogFileDirectory() {
  const std::string overridePath = GetLogPathOverride();
  if (overridePath.empty()) return GetSharedDataFolder();
  return SplitPath(overridePath).first;
}

std::string GetLogFileName() {
  const std::string overridePath = GetLogPathOverride();
  if (overridePath.empty()) return GetProgramBaseName() + ".log";
  return SplitPath(overridePath).second;
}

void CloseCachedLogHandles() {
  std::lock_guard lock(LogMutex());
  CloseAllLocked();
}

bool AddInfoToLogFile(const std::string& text, bool addTimeStamp, const std::string& directory,
                      const std::string& fileName) {
  if (!thePreferences.CreateLogFile) return true;
  std::string failure;
  try {
    int capKB = 1024;
    try {
      capKB = RunningProgram().m_IniFile.GetInt(kSettingsSection, "LogFileMaxSizeinKB", 1024);
    } catch (const std::exception&) {
      capKB = 1024;  // an unreadable cap counts as the default
    }
    // The cap is an unsigned 32-bit product: a negative setting is never reached.
    const std::uint32_t cap = static_cast<std::uint32_t>(capKB) * 1000u;
    const std::string path = directory + fileName;

    std::string line;
    if (addTimeStamp) line = GetTimeStampText() + ": ";
    line += fenrik::text::AnsiToUtf8(text);
    line += "\r\n";

    std::lock_guard lock(LogMutex());
    std::FILE*& slot = GetCachedLogHandle(path);
    if (!slot) {
      std::error_code ec;
      if (!directory.empty() && !fs::is_directory(directory, ec)) {
        fs::create_directories(directory, ec);
        if (!fs::is_directory(directory, ec)) return false;
      }
      if (directory.empty()) return false;
      std::FILE* f = OpenForAppend(path);
      if (!f) return false;
      std::uint64_t size = 0;
      if (!FileSize(f, size)) {
        std::fclose(f);
        return false;
      }
      if (size >= cap) {
        // Roll over: every cached file is closed, this one is kept as the backup and started
        // anew. A failed copy or delete does not stop the write.
        CloseAllLocked();
        std::fclose(f);
        const std::string backup =
            (path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string()) + "_backup.log";
        if (OutputFileProblem(backup).empty())
          fs::copy_file(path, OutputFileTarget(backup), fs::copy_options::overwrite_existing, ec);
        fs::remove(path, ec);
        f = OpenForAppend(path);
        if (!f) return false;
      }
      slot = f;
    }
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), slot) == line.size();
    const bool flushed = std::fflush(slot) == 0;
    if (!(written && flushed)) {
      const int err = errno;
      failure = "AddInfoToLogFile failed with error " + std::to_string(err) + ": " +
                std::strerror(err);
    }
  } catch (const std::exception&) {
    return false;
  }
  if (!failure.empty() && !tReportingFailure) {
    // Reported outside the lock; the report's own log line cannot report again.
    tReportingFailure = true;
    try {
      ShowMessage(failure);
    } catch (...) {
    }
    tReportingFailure = false;
  }
  return true;
}

std::string LogNumber(double value) {
  // to_chars with a precision formats as printf does in the C locale, as a stream of the
  // classic locale does.
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return r.ec == std::errc() ? std::string(text, r.ptr) : std::string();
}

bool DefaultLogTakesLines() { return BoundDeferredMessages() != nullptr || thePreferences.CreateLogFile; }

bool AddInfoToDefaultLog(const std::string& text, bool addTimeStamp) {
  if (DeferredMessages* deferred = BoundDeferredMessages()) {
    deferred->Add({DeferredMessages::Kind::Log, text, std::nullopt, addTimeStamp});
    return true;
  }
  // Without a log file the line goes nowhere: the file's folder and name are not looked up.
  if (!thePreferences.CreateLogFile) return true;
  return AddInfoToLogFile(text, addTimeStamp, GetLogFileDirectory(), GetLogFileName());
}
