#pragma once
// Small shared routines of the application: the numbered text table, texts and file names,
// code-page conversion, numeric comparisons, files and folders, version texts, the program's
// folders, a stopwatch, a busy wait, wildcard matching and a small 32-bit map.
//
// Texts are UTF-8 std::string throughout. Folder texts end with '/'.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

namespace fenrik::archive {
class CArchive;
}
namespace fenrik::dao {
class DaoRecordset;
}

// ---- Numbered texts ------------------------------------------------------------------------

struct ResString {
  std::uint32_t id;
  const char* text;
};

// The text of id in the program's string table; "Unable to Load Resource String" when missing.
std::string LoadResString(std::uint32_t id);
// Adds texts to the string table (a later entry with the same id replaces the earlier one).
// Subsystems register their own texts with a static StringTableRegistrar in their sources.
void AddResStrings(std::initializer_list<ResString> strings);
struct StringTableRegistrar {
  StringTableRegistrar(std::initializer_list<ResString> strings) { AddResStrings(strings); }
};

// ---- Strings and text ----------------------------------------------------------------------

// Local time in the 24-character asctime form without newline ("Mon Dec 14 21:06:35 2026").
std::string GetTimeStampText();
std::string MakeSafeName(const std::string& text);
std::string MakeValidFileName(const std::string& text);
std::string ReplacePrefix(std::string& text, const std::string& prefix);
std::string StripPrefix(const std::string& text);
std::string ReplaceBlanks(const std::string& source);
int CompareNoCaseStrings(const std::string* a, const std::string* b);
std::vector<std::string> SplitAndTrim(const std::string& text, const std::string& delimiters);
// 8-bit text from files ("ANSI"): kept when valid UTF-8, otherwise read as Windows-1252;
// trimmed of white space at both ends.
std::string NarrowToWideString(const std::string& text);
// Program text to 8-bit file text: UTF-8, unchanged.
std::string WideToNarrow(const std::string& text);
// "GetLastError() returned %d: %s" with errno and its message.
std::string GetLastErrorText();
// n blanks, n clamped to 0..100.
const char* GetBlanks(int n);
std::string DoubleBackslashes(const std::string& text);
std::string SanitizeQuotes(const std::string& text);
// A name read from a file, fit to quote in a message of one line: control characters and bytes
// that are not valid UTF-8 are left out.
std::string PrintableName(const std::string& text);
// The offset of the first byte of text that does not begin a well-formed UTF-8 sequence, or
// std::string::npos when the whole text is valid UTF-8.
std::size_t InvalidUtf8Offset(const std::string& text);
void InsertChar(std::string& text, int index, char c);
void LfToCrLf(std::string& text);
bool HasInvalidNameCharacter(const std::string& name);
std::string GetUfactorLabel();
std::string GetUcenterLabel();
bool IsSeparatorChar(char c);

// ---- Numbers -------------------------------------------------------------------------------

bool IsNearlyEqual(double a, double b, double relTol);
bool NearlyEqual(double a, double b, double tol);
double InterpolateLinear(double x, double x0, double y0, double x1, double y1, bool extrapolate);
void SortFloatArray(float* values, int count, int (*compare)(const void*, const void*));
// box = {xmin, ymax, xmax, ymin}; saturates at the int limits.
void InflateBounds(std::int32_t box[4], std::int32_t dx, std::int32_t dy);
std::int64_t GetTime64();
bool IsNear(double x1, double y1, double x2, double y2, double tol);
bool IsRelativelyEqual(double a, double b, double relTol);
bool IsExtremeInt(std::int32_t a, std::int32_t b);
float TruncateToDecimals(float x, int decimals);
int DecimalsForSmallValue(float x);

// ---- Colours (0x00BBGGRR, as stored) -------------------------------------------------------

bool IsDarkColor(std::uint32_t color);
std::uint32_t InvertColor(std::uint32_t color);

// ---- Files and folders ---------------------------------------------------------------------

// True when a file-system entry matches the path; '*' and '?' are allowed in its last part.
bool FileExists(const std::string& path);
std::string GetFileNamePart(const std::string& path);
std::string GetDirectoryPart(const std::string& path);  // with its trailing separator
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& path);
int CopyFileContents(const std::string& source, const std::string& target);
int CopyDirectory(const std::string& source, const std::string& target);
bool CreateDirectoryPath(const std::string& path);
std::string MakeRelativePath(const std::string& fromFolder, const std::string& toPath);
// Paths need no short form here: programs are started with an argument vector, so the path is
// returned as it is.
std::string GetShortPath(const std::string& path);
std::string ReadTextFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
bool FindXmlTag(std::FILE* file, const std::string& tag);
std::string ReadXmlTagValue(std::FILE* file, const std::string& tag);
// File name without folder and extension; creates an empty file at path when none exists.
std::string GetBaseName(const std::string& path);

// ---- Program folders and versions ----------------------------------------------------------

std::string GetSharedDataFolder();   // shared data folder (log files), ends with '/'
std::string GetProgramDataFolder();  // default folder of the main database, ends with '/'
// Version texts: the program's own file answers from the build's version constants; any
// other file has no version information ("Unavailable").
std::string GetVersionInfoString(const std::string& file, const std::string& key);
std::string GetFileVersionString(const std::string& file);
std::string GetPrivateBuildString(const std::string& file);

// Reads a schema word: returns its low byte when the high byte is 0xBB and the low byte is not
// 0; otherwise (0xBB00 included) steps back
// by the two bytes and returns 0. A storing archive raises fenrik::archive::ArchiveError.
int ReadArchiveSchema(fenrik::archive::CArchive& ar);
// The number of records of an open recordset: moves to the first record, counts to the end
// and moves to the first record again. A forward-only set cannot go back: its MoveFirst error
// is passed on.
int CountRecords(fenrik::dao::DaoRecordset* rs);

// ---- User interface -----------------------------------------------------------------------

// Handles every waiting event of the user-interface thread (long operations call it between
// steps); does nothing until the GUI installs its pump with SetMessagePump. Returns 0.
int PumpMessages();
void SetMessagePump(void (*pump)());
// Open-file chooser for a database: default extension ".mdb", initial file path, filter
// "(*ext) |*ext||". On OK path becomes the chosen file and the result is true.
bool BrowseForDatabase(std::string& path, const std::string& extension);

// ---- Timing --------------------------------------------------------------------------------

// Busy-waits until the seconds have passed (negative or NaN: no wait); returns elapsed ms.
std::int64_t BusyWait(float seconds);

class Stopwatch {
 public:
  Stopwatch();
  void Clear();
  double ElapsedSeconds() const;

 private:
  double frequency_ = 0;  // counts per second
  std::int64_t start_ = 0;
};

// ---- Matching ------------------------------------------------------------------------------

bool MatchWildcard(const std::string& text, const std::string& pattern);

// ---- A small map of 32-bit values ----------------------------------------------------------

class CDWordMap {
 public:
  void SetAt(std::uint32_t key, std::uint32_t value);
  std::uint32_t Lookup(std::uint32_t key) const;
  void RemoveAll();
  std::uint32_t defaultValue = 0xFFFFFFFFu;

 private:
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint32_t> values_;
};

int FindDWord(const std::vector<std::uint32_t>& values, std::uint32_t key);
void SetAtGrowFill(std::vector<std::uint32_t>& values, int index, std::uint32_t value,
                   std::uint32_t fill);
