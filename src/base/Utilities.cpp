/*
 * Gathers small helpers for text, numbers, files, versions, timing and matching that keep little
 * state between calls. Text is handled as bytes: blanks, case and letters are judged in ASCII
 * only, so the bytes of a multi-byte UTF-8 character are not mistaken for them. Path helpers
 * accept both slash and backslash as separators. File helpers mostly report failure through their
 * return value, using the error-code forms of the filesystem calls. The tag readers depend on call
 * order, since they read forward from the current position of an open file.
 */
#include "base/Utilities.h"

#include "base/DeferredMessages.h"

#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "base/UserInterface.h"
#include "platform/Version.h"
#include "platform/archive/Archive.h"
#include "platform/archive/TextCodec.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/paths/InputFile.h"
#include "platform/paths/Paths.h"
#include "base/LibraryFileCheck.h"
#include "platform/paths/OutputFileCheck.h"

namespace fs = std::filesystem;

namespace {

// A fixed ASCII list, independent of the locale, so Trim cannot cut into a multi-byte character.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsWhite(text[b])) ++b;
  while (e > b && IsWhite(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Changes a to z only. The comparisons built on it therefore ignore case for ASCII letters and
// treat accented letters in different case as different.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Powers of ten in single precision, as the truncation of shown values uses them.
constexpr float kPowersOfTen[11] = {1.f, 10.f, 100.f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace

// ---- Strings and text ----------------------------------------------------------------------

std::string GetTimeStampText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's structure, so no static buffer is shared between threads.
  localtime_r(&now, &local);
  // Own name tables keep the text in English whatever locale the program runs in.
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s %s %2d %02d:%02d:%02d %d", days[local.tm_wday % 7],
                months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return buffer;
}

// Replaces reserved characters by '-', then makes sure that an ASCII first character is a letter
// or digit: "a:b" becomes "a-b", and "*x" becomes "-x" and then "0x". The test for a null
// character is needed because strchr also finds the terminator of its list. A first byte of 0x80
// or above is left alone, so that a UTF-8 letter is not broken.
std::string MakeSafeName(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (std::strchr("\"*:/?><|=;[]^", c) != nullptr && c != '\0') c = '-';
  if (!out.empty() && !IsAsciiAlnum(out[0]) && static_cast<unsigned char>(out[0]) < 0x80) out[0] = '0';
  return out;
}

// Uses the same character list as MakeSafeName; change both together. The rule for the first
// character is not tested here.
bool HasInvalidNameCharacter(const std::string& name) {
  return name.find_first_of("\"*:/?><|=;[]^") != std::string::npos;
}

// A different list from MakeSafeName: the backslash is replaced too, while '=', ';', brackets and
// '^' stay.
std::string MakeValidFileName(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (std::strchr("\\/?*><|\":", c) != nullptr && c != '\0') c = '_';
  return out;
}

// Changes the argument in place and also returns a copy. The first colon ends the old prefix: with
// prefix "B", both "A:x" and "x" become "B:x".
std::string ReplacePrefix(std::string& text, const std::string& prefix) {
  const auto colon = text.find(':');
  text = colon == std::string::npos ? prefix + ":" + text : prefix + text.substr(colon);
  return text;
}

// Cuts at the first colon only, so "A:b:c" gives "b:c".
std::string StripPrefix(const std::string& text) {
  const auto colon = text.find(':');
  return colon == std::string::npos ? text : text.substr(colon + 1);
}

std::string ReplaceBlanks(const std::string& source) {
  std::string out = source;
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

// Both pointers must be valid. Bytes compare as unsigned, so those above 0x7F sort after ASCII,
// and when one string begins the other the shorter sorts first.
int CompareNoCaseStrings(const std::string* a, const std::string* b) {
  const std::size_t n = std::min(a->size(), b->size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(Upper((*a)[i]));
    const auto cb = static_cast<unsigned char>(Upper((*b)[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a->size() == b->size() ? 0 : (a->size() < b->size() ? -1 : 1);
}

// Each character of delimiters separates on its own, and pieces that are empty after trimming are
// dropped: "a, ,b" split at "," gives "a" and "b".
std::vector<std::string> SplitAndTrim(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find_first_of(delimiters, start);
    std::string piece = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return pieces;
}

std::string NarrowToWideString(const std::string& text) { return Trim(fenrik::text::AnsiToUtf8(text)); }

std::string WideToNarrow(const std::string& text) { return text; }

std::string GetLastErrorText() {
  // Saved first, because the calls that build the text may change errno.
  const int error = errno;
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "GetLastError() returned %d: %s", error, std::strerror(error));
  return buffer;
}

const char* GetBlanks(int n) {
  static const std::string blanks(100, ' ');
  n = std::clamp(n, 0, 100);
  // Points into the tail of one static string: for n = 3 it starts at offset 97, leaving three
  // blanks and the terminator. The caller must not free it, and counts above 100 give 100 blanks.
  return blanks.c_str() + (100 - n);
}

std::string DoubleBackslashes(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

std::string SanitizeQuotes(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '\n') c = ' ';
    else if (c == '"') c = '\'';
  }
  return out;
}

namespace {
// The length of the well-formed UTF-8 sequence at text[i], or 0 when none starts there (no
// overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  // The limits of the second byte, narrowed for four lead bytes: E0 and F0 raise the lower one to
  // shut out overlong forms, ED lowers the upper one to shut out surrogates, and F4 lowers it to
  // stay within U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) n = 3, lo = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) n = 3, hi = 0x9F;
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) n = 4, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) n = 4, hi = 0x8F;
  // The length test must come before the reads of the second byte, or a sequence cut off at the
  // end of the text would be read past its end. Lead bytes not matched above leave n at 0.
  if (n == 0 || i + n > text.size() || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}
}  // namespace

// Steps by whole sequences and returns the offset of the first byte where none starts, or npos
// when the text is well formed, which includes an empty text.
std::size_t InvalidUtf8Offset(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8SequenceAt(text, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string::npos;
}

std::string PrintableName(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8SequenceAt(text, i);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // C0 and C1 control characters (U+0080..U+009F) are left out as well.
    const bool control = n == 1 ? (c < 0x20 || c == 0x7F)
                                : (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F);
    if (n != 0 && !control) out.append(text, i, n);
    // A malformed byte is skipped alone, so reading picks up again at the next good sequence: a
    // stray 0xFF between "a" and "b" gives "ab".
    i += n == 0 ? 1 : n;
  }
  return out;
}

void InsertChar(std::string& text, int index, char c) {
  // A negative index inserts at the front and one past the end appends.
  const std::size_t at = std::clamp<std::size_t>(index < 0 ? 0 : static_cast<std::size_t>(index), 0, text.size());
  text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
}

// Expects bare LF line ends, since a CR already in front of an LF is not looked for.
void LfToCrLf(std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  text = std::move(out);
}

std::string GetUfactorLabel() { return LoadResString(104); }
std::string GetUcenterLabel() { return LoadResString(105); }

bool IsSeparatorChar(char c) { return IsWhite(c) || c == ',' || c == ';'; }

// ---- Numbers -------------------------------------------------------------------------------

bool IsNearlyEqual(double a, double b, double relTol) { return std::fabs(a) * relTol + 0.0001 >= std::fabs(a - b); }

// The comparison is strict, so a tolerance of 0 rejects even equal values; IsNear accepts them.
bool NearlyEqual(double a, double b, double tol) { return std::fabs(a - b) < tol; }

// Needs x0 <= x1 when not extrapolating: outside the interval the nearer end value is returned,
// which also keeps equal x0 and x1 away from the division. When extrapolating, the two must
// differ. Between (10, 100) and (20, 200), x = 15 gives 150.
double InterpolateLinear(double x, double x0, double y0, double x1, double y1, bool extrapolate) {
  if (!extrapolate) {
    if (x <= x0) return y0;
    if (x >= x1) return y1;
  }
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

void SortFloatArray(float* values, int count, int (*compare)(const void*, const void*)) {
  if (values != nullptr && count > 1) std::qsort(values, static_cast<std::size_t>(count), sizeof(float), compare);
}

// Grows the box with the second entry as the upper y and the fourth as the lower: {0, 10, 20, 0}
// with dx 2 and dy 3 becomes {-2, 13, 22, -3}.
void InflateBounds(std::int32_t box[4], std::int32_t dx, std::int32_t dy) {
  // Adds in 64 bits and stops at the 32-bit limits, so a box already at an extreme does not wrap
  // round. The negated distances are widened first because -INT32_MIN does not fit 32 bits.
  auto add = [](std::int32_t v, std::int64_t d) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(v) + d, INT32_MIN, INT32_MAX));
  };
  box[0] = add(box[0], -static_cast<std::int64_t>(dx));
  box[1] = add(box[1], dy);
  box[2] = add(box[2], dx);
  box[3] = add(box[3], -static_cast<std::int64_t>(dy));
}

std::int64_t GetTime64() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool IsNear(double x1, double y1, double x2, double y2, double tol) {
  return std::fabs(x1 - x2) <= tol && std::fabs(y1 - y2) <= tol;
}

// Compares magnitudes, so signs play no part, and measures the difference against the larger one:
// 100 and 99 agree at a tolerance of 0.02, since 2 >= 1.
bool IsRelativelyEqual(double a, double b, double relTol) {
  const double m = std::max(std::fabs(a), std::fabs(b));
  const double n = std::min(std::fabs(a), std::fabs(b));
  return m * relTol >= m - n;
}

bool IsExtremeInt(std::int32_t a, std::int32_t b) {
  return a == INT32_MIN || a == INT32_MAX || b == INT32_MIN || b == INT32_MAX;
}

float TruncateToDecimals(float x, int decimals) {
  decimals = std::clamp(decimals, 0, 10);
  const float scaled = x * kPowersOfTen[decimals];
  // Values beyond the 32-bit range cannot be truncated through an int: keep them.
  if (!(std::fabs(scaled) < 2147483647.f)) return x;
  // Cuts toward zero: 2.719 with two decimals becomes 271.9, then 271, then 2.71. NaN has already
  // been returned by the negated comparison above.
  return static_cast<float>(static_cast<std::int32_t>(scaled)) / kPowersOfTen[decimals];
}

// Two decimals plus one for each multiplication by ten needed to reach 1: 0.004 takes three, so
// the answer is 5. Zero and infinite or NaN values get 2.
int DecimalsForSmallValue(float x) {
  if (x == 0.f) return 2;
  float a = std::fabs(x);
  int n = 0;
  if (!std::isfinite(a)) return 2;
  while (a < 1.f && n < 60) {
    a *= 10.f;
    ++n;
  }
  return 2 + n;
}

// ---- Colours -------------------------------------------------------------------------------

bool IsDarkColor(std::uint32_t color) {
  // Dark means that the three low bytes average below 128, as 384 is 3 * 128. The top byte is not
  // counted.
  return (color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF) < 384;
}

std::uint32_t InvertColor(std::uint32_t color) {
  // The top byte is kept and the other three are inverted: 0xFF102030 becomes 0xFFEFDFCF.
  return (color & 0xFF000000u) | (~color & 0x00FFFFFFu);
}

// ---- Files and folders ---------------------------------------------------------------------

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  // A name with '*' or '?' is a pattern and exists when at least one entry matches it. A plain
  // name may also be a folder.
  if (path.find_first_of("*?") == std::string::npos) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
  }
  // Zeroed so that globfree has a defined structure to work on whatever glob returns.
  glob_t found{};
  const int rc = ::glob(path.c_str(), GLOB_NOSORT, nullptr, &found);
  const bool any = rc == 0 && found.gl_pathc > 0;
  ::globfree(&found);
  return any;
}

std::string GetFileNamePart(const std::string& path) {
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

// Keeps the last separator, so this part followed by GetFileNamePart gives the whole path again. A
// path without a separator has an empty directory part.
std::string GetDirectoryPart(const std::string& path) {
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string GetCurrentDir() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : cwd.string();
}

bool SetCurrentDir(const std::string& path) {
  std::error_code ec;
  fs::current_path(fs::path(path), ec);
  return !ec;
}

int CopyFileContents(const std::string& source, const std::string& target) {
  // A pipe or a device as the source would keep the read waiting.
  if (!IsReadableLibraryFile(source)) return -1;
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (in == nullptr) return -1;
  // Opened only after the source, so a source that cannot be opened leaves the target untouched.
  std::FILE* out = OpenOutputFile(target, "wb");
  if (out == nullptr) {
    std::fclose(in);
    return -1;
  }
  char block[4096];
  std::size_t total = 0;
  bool failed = false;
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, in);
    if (n > 0 && std::fwrite(block, 1, n, out) != n) failed = true;
    total += n;
    // A short block means the end of the file or a read error; both end the copy.
    if (n < sizeof block || failed) break;
  }
  std::fclose(in);
  // Closing writes out the last buffered bytes, so a full disk may show only here.
  if (std::fclose(out) != 0) failed = true;
  // A source that yields no bytes counts as a failure, although the target has been created by
  // then.
  return (total > 0 && !failed) ? 0 : -1;
}

int CopyDirectory(const std::string& source, const std::string& target) {
  std::error_code ec;
  // The target must not exist yet: for an existing folder create_directory returns false without
  // an error, which is reported as EEXIST.
  if (!fs::create_directory(fs::path(target), ec)) return ec ? ec.value() : EEXIST;
  fs::directory_iterator it(fs::path(source), ec);
  if (ec) return 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Entries whose name begins with a dot are not copied.
    if (name.empty() || name[0] == '.') continue;
    const std::string from = source + "/" + name;
    const std::string to = target + "/" + name;
    std::error_code kind;
    if (fs::is_directory(it->path(), kind)) {
      // A failure inside a subfolder comes back as -1, not as its own error code, and what has
      // been copied so far stays.
      if (CopyDirectory(from, to) != 0) return -1;
    } else {
      std::error_code copy;
      if (!fs::copy_file(fs::path(from), fs::path(to), fs::copy_options::none, copy))
        return copy ? copy.value() : EEXIST;
    }
  }
  // A failed increment makes the iterator equal to the end iterator, so the loop stops and its
  // error is returned here.
  return ec ? ec.value() : 0;
}

// Builds the path one folder at a time: "/a/b" tries "/a" and then "/a/b". Folders made before a
// failure stay, and an empty path succeeds without doing anything.
bool CreateDirectoryPath(const std::string& path) {
  std::string built = (!path.empty() && (path[0] == '/')) ? "/" : "";
  for (const std::string& part : SplitAndTrim(path, "\\/")) {
    if (!built.empty() && built.back() != '/') built += '/';
    built += part;
    std::error_code ec;
    if (fs::create_directory(fs::path(built), ec)) continue;
    // Without an error, false from create_directory means that the name exists already, which is
    // fine only when it is a folder.
    if (ec || !fs::is_directory(fs::path(built))) return false;
  }
  return true;
}

// Works on the path texts alone, without following links on disk: from "/a/b" to "/a/c/x.txt"
// gives "../c/x.txt". When no relative form exists, as between an absolute and a relative path,
// toPath comes back unchanged.
std::string MakeRelativePath(const std::string& fromFolder, const std::string& toPath) {
  std::string folder = fromFolder;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const fs::path from = fenrik::paths::FromStoredPath(folder).lexically_normal();
  const fs::path to = fenrik::paths::FromStoredPath(toPath).lexically_normal();
  if (from.is_absolute() != to.is_absolute()) return toPath;
  const fs::path relative = to.lexically_relative(from);
  return relative.empty() ? toPath : relative.string();
}

std::string GetShortPath(const std::string& path) { return path; }

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // A pipe or a device of the name is not waited on: it reads as no lines.
  std::string bytes;
  (void)ReadInputFile(path, bytes);
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    // Makes CRLF and LF files read alike. A line end at the end of the file adds no empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Joins the lines with LF, so CRLF line ends are normalised and the final line end is lost.
std::string ReadTextFile(const std::string& path) {
  std::string text;
  const std::vector<std::string> lines = ReadLines(path);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  return text;
}

namespace {
// One line of at most 999 characters, as the tag readers take them.
bool ReadShortLine(std::FILE* file, std::string& line) {
  // A longer line arrives in several pieces, and a tag split between two of them is not found. The
  // line end stays in the text.
  char buffer[1000];
  if (std::fgets(buffer, sizeof buffer, file) == nullptr) return false;
  line = buffer;
  return true;
}
}  // namespace

// Searches from the current position and leaves the file after the line that matched, so a
// following ReadXmlTagValue starts with the next line. Only the beginning is compared: searching
// for "Name" also stops at a tag called "NameList".
bool FindXmlTag(std::FILE* file, const std::string& tag) {
  if (file == nullptr) return false;
  const std::string wanted = "<" + tag;
  std::string line;
  while (ReadShortLine(file, line))
    if (line.find(wanted) != std::string::npos) return true;
  return false;
}

// Takes the text between the tag's '>' and the next '<', which must both stand on the line with
// the tag. Otherwise the result is empty, the same as for a tag that is not found or has no
// content.
std::string ReadXmlTagValue(std::FILE* file, const std::string& tag) {
  if (file == nullptr) return {};
  const std::string wanted = "<" + tag;
  std::string line;
  while (ReadShortLine(file, line)) {
    const auto at = line.find(wanted);
    if (at == std::string::npos) continue;
    const auto open = line.find('>', at);
    if (open == std::string::npos) return {};
    const auto close = line.find('<', open + 1);
    if (close == std::string::npos) return {};
    return line.substr(open + 1, close - open - 1);
  }
  return {};
}

std::string GetBaseName(const std::string& path) {
  std::error_code ec;
  // This call can write to disk: when nothing has the given name, an empty file is created.
  // symlink_status looks at a link itself, so a link with a missing target counts as existing, and
  // append mode does not empty a file that appears in the meantime.
  if (!path.empty() && !fs::exists(fs::symlink_status(fs::path(path), ec))) {
    if (std::FILE* create = OpenOutputFile(path, "ab")) std::fclose(create);
  }
  const std::string name = GetFileNamePart(path);
  // Only the last extension goes: "a.b.txt" gives "a.b", and a name whose only dot comes first
  // gives an empty text.
  const auto dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// ---- Program folders and versions ----------------------------------------------------------

std::string GetSharedDataFolder() { return fenrik::paths::WithTrailingSeparator(fenrik::paths::SharedDataFolder()); }

std::string GetProgramDataFolder() {
  return fenrik::paths::WithTrailingSeparator(fenrik::paths::ProgramDataFolder());
}

namespace {
bool IsOwnProgramFile(const std::string& file) {
  // An empty name stands for the running program.
  if (file.empty()) return true;
  const fs::path exe = fenrik::paths::ProgramFile();
  if (exe.empty()) return false;
  std::error_code ec;
  const fs::path given = fenrik::paths::FromStoredPath(file);
  if (fs::equivalent(given, exe, ec)) return true;
  // A bare file name equal to the program's own is accepted even when no such file lies in the
  // current folder.
  return given.filename() == exe.filename() && !given.has_parent_path();
}
}  // namespace

std::string GetVersionInfoString(const std::string& file, const std::string& key) {
  // Version data is known for this program only, so another file gets a fixed string. An unknown
  // key gives an empty text.
  if (!IsOwnProgramFile(file)) return LoadResString(252);
  std::string value;
  if (key == "FileVersion") value = fenrik_version::kFileVersion;
  else if (key == "ProductVersion") value = fenrik_version::kProductVersion;
  else if (key == "PrivateBuild") value = fenrik_version::kPrivateBuild;
  else if (key == "ProductName") value = "FENRIK";
  std::string out;
  for (char c : value) {
    if (c == ' ') continue;
    out += c == ',' ? '.' : c;
  }
  return out;
}

std::string GetFileVersionString(const std::string& file) { return GetVersionInfoString(file, "FileVersion"); }

std::string GetPrivateBuildString(const std::string& file) { return GetVersionInfoString(file, "PrivateBuild"); }

int ReadArchiveSchema(fenrik::archive::CArchive& ar) {
  if (ar.IsStoring()) throw fenrik::archive::ArchiveError("ReadArchiveSchema needs a loading archive");
  const std::uint16_t word = ar.ReadWord("schema word");
  // 0xBB00 is no schema word: it is read again as the first bytes of the record.
  if ((word >> 8) == 0xBB && (word & 0xFF) != 0) return word & 0xFF;
  // The word belongs to the record itself, so its two bytes are given back and schema 0 is
  // reported. A word such as 0xBB03 is consumed and gives 3.
  ar.StepBack(2);
  return 0;
}

// Counts by walking the whole set, then returns to the first record; the position the caller had
// is not restored.
int CountRecords(fenrik::dao::DaoRecordset* rs) {
  int count = 0;
  rs->MoveFirst();
  for (; !rs->IsEOF(); rs->MoveNext()) ++count;
  rs->MoveFirst();
  return count;
}

// ---- User interface -----------------------------------------------------------------------

namespace {
// While this is null, as at start, PumpMessages does nothing.
void (*theMessagePump)() = nullptr;
}

int PumpMessages() {
  // A calculation whose messages are held back runs off the user-interface thread.
  if (theMessagePump != nullptr && BoundDeferredMessages() == nullptr) theMessagePump();
  return 0;
}

void SetMessagePump(void (*pump)()) { theMessagePump = pump; }

// path goes in as the initial name and is replaced by the choice; on cancel it stays as it was.
bool BrowseForDatabase(std::string& path, const std::string& extension) {
  FileDialogOptions options;
  options.defaultExtension = ".mdb";
  options.initialName = path;
  options.filter = "(*" + extension + ") |*" + extension + "||";
  const std::optional<std::string> chosen = GetUserInterface().ChooseOpenFile(options);
  if (!chosen) return false;
  path = *chosen;
  return true;
}

// ---- Timing --------------------------------------------------------------------------------

namespace {
std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

std::int64_t BusyWait(float seconds) {
  const auto start = std::chrono::steady_clock::now();
  // Compared in double milliseconds, so a wait of any length neither overflows nor hangs on NaN.
  const double wanted = static_cast<double>(seconds) * 1000.0;
  double elapsed = 0;
  while (elapsed < wanted) {
    elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  // The whole milliseconds that really passed, which may be more than asked for. A negative time
  // never enters the loop and gives 0. The thread stays busy throughout.
  return static_cast<std::int64_t>(elapsed);
}

// Ticks are nanoseconds, hence 1e9 per second. The steady clock is not affected when the system
// time is changed.
Stopwatch::Stopwatch() : frequency_(1e9), start_(SteadyNanoseconds()) {}

void Stopwatch::Clear() {
  frequency_ = 0;
  start_ = 0;
}

double Stopwatch::ElapsedSeconds() const {
  return static_cast<double>(SteadyNanoseconds() - start_) / frequency_;
}

// ---- Matching ------------------------------------------------------------------------------

bool MatchWildcard(const std::string& textIn, const std::string& patternIn) {
  // Both texts are trimmed and put in upper case, so outer blanks and ASCII case do not matter. ti
  // and pi then walk through text and pattern: "A*.TXT" against "AB.TXT" matches the A, jumps from
  // '*' to the point, and compares the rest.
  std::string t = Trim(textIn);
  std::string p = Trim(patternIn);
  for (char& c : t) c = Upper(c);
  for (char& c : p) c = Upper(c);
  const std::size_t T = t.size(), P = p.size();
  std::size_t ti = 0, pi = 0;
  bool walked = false;

  // After a '*' and its next character n at t[k]: the following text equals the following
  // pattern literally up to the next '*' of the pattern, or up to the end of both.
  auto pieceFits = [&](std::size_t k) {
    for (std::size_t j = 0;; ++j) {
      const std::size_t q = pi + 2 + j, r = k + 1 + j;
      // The last piece must reach the end of the text. For "*.TXT" against "A.TXT.TXT" this
      // refuses the first point, so the search goes on to the second.
      if (q == P) return r == T;
      if (p[q] == '*') return true;
      if (r == T || t[r] != p[q]) return false;
    }
  };

  for (;;) {
    if (ti == T || pi == P) {
      walked = true;
      break;
    }
    if (p[pi] == '*') {
      if (pi + 1 == P) {
        // A '*' at the end of the pattern takes the rest of the text.
        ti = T;
        walked = true;
        break;
      }
      const char n = p[pi + 1];
      std::size_t k = ti;
      while (k < T && !(t[k] == n && pieceFits(k))) ++k;
      if (k == T) {
        // No place fits, so the text is given up as used. The final test then succeeds only if
        // nothing but '*' is left of the pattern, as with "A**" against "AXY".
        ti = T;
        walked = true;  // the pattern position holds a '*'
        break;
      }
      ti = k + 1;
      pi += 2;
      if (ti == T) {
        walked = pi == P || p[pi] == '*';
        break;
      }
      if (pi == P) {
        walked = false;
        break;
      }
    }
    if (t[ti] == p[pi] || p[pi] == '?' || p[pi] == '*') {
      ++ti;
      if (p[pi] != '*') ++pi;
      if (ti == T) {
        walked = true;
        break;
      }
      continue;
    }
    walked = false;
    break;
  }
  while (pi < P && p[pi] == '*') ++pi;
  // Trailing '*' may stand for nothing, so "AB*" matches "AB". Text or pattern left over otherwise
  // means no match.
  return walked && ti == T && pi == P;
}

// ---- CDWordMap -----------------------------------------------------------------------------

void CDWordMap::SetAt(std::uint32_t key, std::uint32_t value) {
  // keys_ and values_ run in parallel, with one index for both, and a key is stored once: setting
  // it again replaces its value. The search is linear, so the map suits small sets.
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) {
      values_[i] = value;
      return;
    }
  }
  keys_.push_back(key);
  values_.push_back(value);
}

std::uint32_t CDWordMap::Lookup(std::uint32_t key) const {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return values_[i];
  // An absent key gives defaultValue, which a caller cannot tell from a stored value equal to it.
  return defaultValue;
}

void CDWordMap::RemoveAll() {
  keys_.clear();
  values_.clear();
}

// Returns the index of the first match, or -1 when there is none.
int FindDWord(const std::vector<std::uint32_t>& values, std::uint32_t key) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == key) return static_cast<int>(i);
  return -1;
}

void SetAtGrowFill(std::vector<std::uint32_t>& values, int index, std::uint32_t value, std::uint32_t fill) {
  if (index < 0) return;
  // The gap up to the new index is filled with fill: {1, 2} with index 4, value 9 and fill 0
  // becomes {1, 2, 0, 0, 9}. Existing entries are kept.
  if (static_cast<std::size_t>(index) >= values.size()) values.resize(static_cast<std::size_t>(index) + 1, fill);
  values[static_cast<std::size_t>(index)] = value;
}
