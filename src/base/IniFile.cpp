#include "base/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/archive/TextCodec.h"
#include "platform/paths/InputFile.h"
#include "base/LibraryFileCheck.h"
#include "platform/paths/OutputFileCheck.h"

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips leading blanks and one sign; negative tells which.
const char* NumberStart(const std::string& text, bool& negative) {
  const char* p = text.c_str();
  while (*p && IsBlank(*p)) ++p;
  negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  return p;
}

// Decimal floating-point text as the C library reads it in the C locale: leading blanks, an
// optional sign, then the longest number; the rest is ignored.
template <typename T>
T ParseFloating(const std::string& text, const char* name) {
  bool negative = false;
  const char* p = NumberStart(text, negative);
  if (*p == '+' || *p == '-') throw std::invalid_argument(std::string("invalid ") + name + " argument");
  T value{};
  const char* end = text.c_str() + text.size();
  auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
  if (ec == std::errc::invalid_argument || ptr == p) {
    throw std::invalid_argument(std::string("invalid ") + name + " argument");
  }
  if (ec == std::errc::result_out_of_range) {
    throw std::out_of_range(std::string(name) + " argument out of range");
  }
  return negative ? -value : value;
}
}  // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

IniFile::IniFile() = default;

IniFile::IniFile(const std::string& path) { ReadLocked(path); }

IniFile::~IniFile() { Save(); }

void IniFile::Load(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_sections.clear();
  ReadLocked(path);
}

void IniFile::ReadLocked(const std::string& path) {
  m_fileName = path;
  m_currentSection.clear();
  // A pipe or a device of the name would keep the read waiting: only a regular file is read.
  if (!IsReadableLibraryFile(path)) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  // A UTF-8 byte-order mark says how the file is encoded; it is no part of the first line.
  char mark[3] = {};
  if (!(in.read(mark, 3) && mark[0] == '\xEF' && mark[1] == '\xBB' && mark[2] == '\xBF')) {
    in.clear();
    in.seekg(0);
  }
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Read as part of its line, a lone carriage return would join two settings, and the second
  // would be lost when the file is written back.
  std::istringstream lines(WithLineFeeds(bytes));
  std::string line;
  while (std::getline(lines, line)) {
    const std::string clean = fenrik::text::AnsiToUtf8(line);
    if (!clean.empty() && clean[0] == '[') {
      const auto close = clean.find(']', 1);
      if (close != std::string::npos && close > 1) {
        m_currentSection = clean.substr(1, close - 1);
        m_sections[m_currentSection];
        continue;
      }
    }
    std::string key, value;
    const auto eq = clean.find('=');
    if (eq == std::string::npos) {
      key = clean;
      value = clean;
    } else {
      key = clean.substr(0, eq);
      value = clean.substr(eq + 1);
    }
    // Lines before the first header land in the unnamed section.
    Section& section = m_sections[m_currentSection];
    auto it = section.find(key);
    if (it == section.end()) {
      section.emplace(key, value);
    } else {
      it->second = value;
    }
  }
}

std::string IniFile::WithLineFeeds(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      text += bytes[i];
      continue;
    }
    std::size_t end = i;
    while (end < bytes.size() && bytes[end] == '\r') ++end;
    // Before a line feed, the line feed ends the line; alone, each ends one.
    if (end == bytes.size() || bytes[end] != '\n') text.append(end - i, '\n');
    i = end - 1;
  }
  return text;
}

namespace {
// Writes all of text to f and closes it; false when any part of it did not reach the file, with
// the cause (the system's text of the first failure) in why.
bool WriteAndClose(std::FILE* f, const std::string& text, std::string& why) {
  int error = 0;
  const auto check = [&](bool done) {
    if (!done && error == 0) error = errno != 0 ? errno : EIO;
    return done;
  };
  errno = 0;
  bool ok = check(std::fwrite(text.data(), 1, text.size(), f) == text.size());
  ok = check(std::fflush(f) == 0) && ok;
  ok = check(::fsync(::fileno(f)) == 0) && ok;
  ok = check(std::fclose(f) == 0) && ok;
  if (!ok) why = std::strerror(error);
  return ok;
}

// Rewrites the file at path in place with text, for a folder where no file can be made beside
// it. The room for text is taken first, so that a full disk or a file-size limit fails before a
// byte of the file has changed; only then is it written over and cut to its new length.
bool RewriteInPlace(const std::string& path, const std::string& text, std::string& why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = std::string("it cannot be opened for writing: ") + std::strerror(errno);
    return false;
  }
  const auto fail = [&](int error) {
    why = std::strerror(error);
    ::close(fd);
    return false;
  };
  const off_t size = static_cast<off_t>(text.size());
  if (size > 0)
    if (const int error = ::posix_fallocate(fd, 0, size); error != 0) return fail(error);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}
}  // namespace

bool IniFile::Save(std::string* whyNot) {
  std::string ignored;
  std::string& why = whyNot ? *whyNot : ignored;
  why.clear();
  std::lock_guard lock(m_mutex);
  if (m_fileName.empty()) {
    why = "no settings file is named";
    return false;
  }
  std::string text;
  for (const auto& [name, section] : m_sections) {
    if (!name.empty()) {
      text += '[';
      text += name;
      text += "]\r\n";
    }
    for (const auto& [key, value] : section) {
      text += key;
      text += '=';
      text += value;
      text += "\r\n";
    }
  }

  // The text goes to a temporary file beside the settings file, which replaces it only once
  // it is complete: a failed or interrupted write leaves the previous settings whole. A
  // symbolic link is followed, so that the file it names is the one replaced.
  namespace fs = std::filesystem;
  std::error_code ec;
  // Only a regular file (or a new one) is written: never a device, a pipe or a folder.
  if (const std::string problem = OutputFileProblem(m_fileName); !problem.empty()) {
    why = problem;
    return false;
  }
  fs::path target(m_fileName);
  if (fs::is_symlink(target, ec)) {
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  // Settings that are already stored as they are are not written again (each write ends with
  // a flush to the disk, and a batch run saves them at its end).
  if (std::string bytes; ReadInputFile(target.string(), bytes).empty() && bytes == text) return true;
  const fs::path temp = PartFileBeside(target.string(), ".tmp." + std::to_string(::getpid()), ".");
  errno = 0;
  if (std::FILE* f = OpenOutputFile(temp.string(), "wb")) {
    // The settings file keeps its mode, and a hard link is written through.
    if (WriteAndClose(f, text, why)) return CommitPartFile(temp.string(), target.string(), why);
    fs::remove(temp, ec);
    return false;
  }
  const int folderError = errno != 0 ? errno : EACCES;
  const std::string folder = target.parent_path().empty() ? std::string(".") : target.parent_path().string();
  // A folder where no new file can be made: the file itself is rewritten, if it is there and
  // can be.
  if (!fs::is_regular_file(target, ec)) {
    why = "its folder " + folder + " takes no new file: " + std::strerror(folderError);
    return false;
  }
  if (RewriteInPlace(target.string(), text, why)) return true;
  why = "its folder " + folder + " takes no new file (" + std::strerror(folderError) + ") and " + why;
  return false;
}

IniFile::Section& IniFile::SectionLocked(const std::string& section) {
  return m_sections[section];
}

IniFile::Section IniFile::GetSection(const std::string& section) {
  std::lock_guard lock(m_mutex);
  return SectionLocked(section);
}

bool IniFile::HasKey(const std::string& section, const std::string& key) const {
  std::lock_guard lock(m_mutex);
  auto s = m_sections.find(section);
  return s != m_sections.end() && s->second.count(key) != 0;
}

std::string& IniFile::ValueWithDefault(const std::string& section, const std::string& key,
                                       const std::string& defaultText) {
  Section& s = SectionLocked(section);
  auto it = s.find(key);
  if (it == s.end()) it = s.emplace(key, defaultText).first;
  return it->second;
}

int IniFile::ParseInt(const std::string& text) {
  bool negative = false;
  const char* digits = NumberStart(text, negative);
  if (*digits < '0' || *digits > '9') throw std::invalid_argument("invalid stoi argument");
  long long value = 0;
  for (const char* q = digits; *q >= '0' && *q <= '9'; ++q) {
    value = value * 10 + (*q - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) {
      throw std::out_of_range("stoi argument out of range");
    }
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) throw std::out_of_range("stoi argument out of range");
  return static_cast<int>(value);
}

float IniFile::ParseFloat(const std::string& text) { return ParseFloating<float>(text, "stof"); }

double IniFile::ParseDouble(const std::string& text) {
  return ParseFloating<double>(text, "stod");
}

std::string IniFile::FormatFixed6(double value) {
  char buf[400];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  if (ec != std::errc()) return "0.000000";
  return std::string(buf, ptr);
}

int IniFile::GetInt(const std::string& section, const std::string& key, int defaultValue) {
  std::string text;
  {
    std::lock_guard lock(m_mutex);
    text = ValueWithDefault(section, key, std::to_string(defaultValue));
  }
  return ParseInt(text);
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& defaultValue) {
  std::lock_guard lock(m_mutex);
  return ValueWithDefault(section, key, defaultValue);
}

float IniFile::GetFloat(const std::string& section, const std::string& key, float defaultValue) {
  std::string text;
  {
    std::lock_guard lock(m_mutex);
    text = ValueWithDefault(section, key, FormatFixed6(defaultValue));
  }
  return ParseFloat(text);
}

double IniFile::GetDouble(const std::string& section, const std::string& key,
                          double defaultValue) {
  std::string text;
  {
    std::lock_guard lock(m_mutex);
    text = ValueWithDefault(section, key, FormatFixed6(defaultValue));
  }
  return ParseDouble(text);
}

void IniFile::SetInt(const std::string& section, const std::string& key, int value) {
  SetString(section, key, std::to_string(value));
}

void IniFile::SetString(const std::string& section, const std::string& key,
                        const std::string& value) {
  std::lock_guard lock(m_mutex);
  Section& s = SectionLocked(section);
  auto it = s.find(key);
  if (it == s.end()) {
    s.emplace(key, value);
  } else {
    it->second = value;
  }
}

void IniFile::SetFloat(const std::string& section, const std::string& key, float value) {
  SetString(section, key, FormatFixed6(value));
}

void IniFile::SetDouble(const std::string& section, const std::string& key, double value) {
  SetString(section, key, FormatFixed6(value));
}
