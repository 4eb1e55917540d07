/*
 * Parses a text file of named weighting functions and keeps the result in a process-wide cache by
 * path. LoadStandardsFile is the way in: it compares the file's time and size with the cached
 * entry and goes on to Read and Parse only when there is no match. While a StandardsFileRun lives,
 * its number lets file checks, existence answers and the default path be reused without asking
 * again. The run state and the cache each have their own mutex, and no function here locks both at
 * once.
 */
#include "platform/orvanta/StandardsFile.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/paths/InputFile.h"
#include "platform/paths/Paths.h"

namespace orvanta {
namespace fs = std::filesystem;

namespace {

// Parse and Find both build keys with this, so names match whatever their case. The cast to
// unsigned char is needed because toupper is undefined for negative values.
std::string UpperKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// The words are views into the line's buffer and last only as long as it does. A carriage return
// counts as space, so CRLF files parse alike.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// The whole word must be consumed: "12x" fails although 12 was read from it.
template <typename T>
bool ToNumber(std::string_view word, T& value) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Inner points take half the distance between their neighbours, end points the full gap to their
// only neighbour: 1, 2, 4 gives 1, 1.5, 2. It reads wl[1] unchecked, so it needs the two points
// Parse insists on.
std::vector<double> Bandwidths(const std::vector<double>& wl) {
  const std::size_t n = wl.size();
  std::vector<double> bw(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    if (i == 0)
      bw[i] = wl[1] - wl[0];
    else if (i + 1 == n)
      bw[i] = wl[i] - wl[i - 1];
    else
      bw[i] = 0.5 * (wl[i + 1] - wl[i - 1]);
  }
  return bw;
}

}  // namespace

std::shared_ptr<const StandardsFile> StandardsFile::Parse(std::string_view text, std::string& error) {
  auto file = std::make_shared<StandardsFile>();
  // Null between weightings; otherwise the block being filled, which decides how the next line is
  // read.
  Weighting* current = nullptr;
  std::size_t expected = 0;
  std::size_t lineNumber = 0;
  const auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return nullptr;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    const auto words = Words(line);
    if (words.empty() || words[0].front() == '#') continue;
    if (current == nullptr) {
      long count = 0;
      if (words.size() != 3 || words[0] != "WEIGHTING" || !ToNumber(words[2], count))
        return fail("expected WEIGHTING <name> <number of points>");
      if (count < 2) return fail("a weighting function needs at least two points");
      // A point takes at least four bytes ("1 0" and its line end): a count the rest of the
      // file cannot hold is refused before anything is reserved for it.
      const std::size_t left = pos < text.size() ? text.size() - pos : 0;
      // The + 1 allows for a last line without a line end: "1 0", newline, "2 0" is 7 bytes, and 7
      // / 4 + 1 admits 2 points.
      if (static_cast<unsigned long>(count) > left / 4 + 1)
        return fail("weighting " + std::string(words[1]) + " declares " + std::to_string(count) +
                    " points, more than the rest of the file holds");
      const std::string key = UpperKey(words[1]);
      if (file->byKey_.count(key) != 0) return fail("weighting " + std::string(words[1]) + " given twice");
      current = &file->byKey_[key];
      current->name = std::string(words[1]);
      expected = static_cast<std::size_t>(count);
      current->wavelengths.reserve(expected);
      current->weights.reserve(expected);
      continue;
    }
    // The declared count, not the word END, closes the list of points. Bandwidths are worked out
    // only here, since each needs the following wavelength.
    if (current->wavelengths.size() == expected) {
      if (words.size() != 1 || words[0] != "END") return fail("expected END after " + std::to_string(expected) + " points");
      current->bandwidths = Bandwidths(current->wavelengths);
      current = nullptr;
      continue;
    }
    double wl = 0, w = 0;
    if (words.size() != 2 || !ToNumber(words[0], wl) || !ToNumber(words[1], w))
      return fail("expected <wavelength> <weight>");
    // from_chars accepts "inf" and "nan", so finiteness has to be tested separately.
    if (!std::isfinite(wl) || wl <= 0) return fail("wavelength must be positive");
    if (!current->wavelengths.empty() && wl <= current->wavelengths.back())
      return fail("wavelengths must be ascending");
    if (!std::isfinite(w) || w < 0) return fail("weight must be finite and not negative");
    current->wavelengths.push_back(wl);
    current->weights.push_back(w);
  }
  if (current != nullptr) return fail("file ends inside weighting " + current->name);
  if (file->byKey_.empty()) return fail("no weighting functions");
  return file;
}

std::shared_ptr<const StandardsFile> StandardsFile::Read(const fs::path& path, std::string& error) {
  // A pipe or a device of the name is refused without waiting on it.
  std::string text;
  if (const std::string why = ReadInputFile(path.string(), text); !why.empty()) {
    // The caller names the file.
    const std::string named = path.string();
    error = why.rfind(named, 0) == 0 ? "it" + why.substr(named.size()) : why;
    return nullptr;
  }
  return Parse(text, error);
}

// The pointer leads into this object, so a caller must hold the file's shared_ptr for as long as
// it uses the weighting.
const Weighting* StandardsFile::Find(std::string_view name) const {
  const auto it = byKey_.find(UpperKey(name));
  return it == byKey_.end() ? nullptr : &it->second;
}

namespace {

// The run in force (see StandardsFileRun): its number (0: none) and what it has found out.
struct RunState {
  std::mutex mutex;
  int depth = 0;
  // runs only grows, so a number left in a cache entry by an ended run can't match a later one.
  std::uint64_t run = 0, runs = 0;
  std::map<std::string, bool> exists;  // path -> a regular file, in the run
  std::optional<fs::path> defaultPath;  // in the run
};

// Never destroyed, so it remains usable while other statics are torn down at exit.
RunState& Run() {
  static auto* state = new RunState;
  return *state;
}

}  // namespace

StandardsFileRun::StandardsFileRun() {
  RunState& state = Run();
  std::lock_guard lock(state.mutex);
  // Nested or overlapping runs, on other threads too, join the one in force.
  if (state.depth++ == 0) state.run = ++state.runs;
}

StandardsFileRun::~StandardsFileRun() {
  RunState& state = Run();
  std::lock_guard lock(state.mutex);
  if (--state.depth > 0) return;
  state.run = 0;
  state.exists.clear();
  state.defaultPath.reset();
}

bool StandardsFileExists(const fs::path& path) {
  RunState& state = Run();
  std::unique_lock lock(state.mutex);
  const std::string key = path.string();
  if (state.run != 0)
    if (const auto it = state.exists.find(key); it != state.exists.end()) return it->second;
  const std::uint64_t run = state.run;
  lock.unlock();
  std::error_code ec;
  const bool found = fs::is_regular_file(path, ec);
  lock.lock();
  // The disk was asked without the lock, so the run may have ended meanwhile; its answer must not
  // enter a later run.
  if (run != 0 && state.run == run) state.exists[key] = found;
  return found;
}

std::shared_ptr<const StandardsFile> LoadStandardsFile(const fs::path& path, std::string& error) {
  struct Entry {
    fs::file_time_type time;
    std::uintmax_t size = 0;
    std::shared_ptr<const StandardsFile> file;
    std::uint64_t checkedInRun = 0;  // the run that found the file so
  };
  static std::mutex mutex;
  static std::map<std::string, Entry> cache;

  const std::string key = path.string();
  const std::uint64_t run = [] {
    RunState& state = Run();
    std::lock_guard lock(state.mutex);
    return state.run;
  }();
  // Without the test for 0, entries checked outside a run would match here and skip the disk
  // check.
  if (run != 0) {
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end() && it->second.checkedInRun == run) return it->second.file;
  }
  std::error_code ec;
  const auto time = fs::last_write_time(path, ec);
  // After a failure the size isn't queried, as a successful call would clear ec and hide the
  // error.
  const auto size = ec ? 0 : fs::file_size(path, ec);
  if (ec) {
    error = "can't open the file";
    return nullptr;
  }
  // Held through the read, so threads wanting the same file parse it once. Time and size were
  // taken before it, so a later change shows up as a mismatch at the next check.
  std::lock_guard lock(mutex);
  if (auto it = cache.find(key); it != cache.end() && it->second.time == time && it->second.size == size) {
    it->second.checkedInRun = run;
    return it->second.file;
  }
  auto file = StandardsFile::Read(path, error);
  if (file)
    cache[key] = Entry{time, size, file, run};
  else
    cache.erase(key);
  return file;
}

fs::path DefaultStandardsPath() {
  RunState& state = Run();
  {
    std::lock_guard lock(state.mutex);
    if (state.run != 0 && state.defaultPath) return *state.defaultPath;
  }
  fs::path path = fenrik::paths::InstalledDataFolder() / kDefaultStandardsFileName;
  std::lock_guard lock(state.mutex);
  if (state.run != 0) state.defaultPath = path;
  return path;
}

}  // namespace orvanta
