/*
 * Writes fixed-width reports as plain text or RTF through one shared state that holds the open
 * file, two line buffers, a page buffer and the failure flags. WriteRtfReport opens a temporary
 * file, the cell writers place text into the line buffers, and a PutReportText call with a column
 * of 0 or less sends those out. Report text passes through Put, which notes a failed write in the
 * state. CloseReportFile reads those flags to decide whether the result replaces the named file or
 * is dropped. The text helpers count code points, not bytes, so columns stay aligned with
 * non-ASCII text.
 */
#include "reports/ReportFile.h"

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <locale.h>
#include <sys/stat.h>

#include "base/RunningProgram.h"
#include "base/Units.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

// Length of a fresh line buffer and of a page row; lineExtra can let a line buffer grow beyond it.
constexpr int kWidth = 80;
constexpr int kPageRows = 70;

std::u32string Blank() { return std::u32string(kWidth, U' '); }

// Decodes one sequence per step: the bytes C3 A9 give (3 << 6) | 0x29 = U+00E9. A stray
// continuation byte, or a lead byte whose sequence would run past the end, becomes U+FFFD and
// takes one byte, so the loop always moves on.
std::u32string ToU32(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c >> 4) == 0xE && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      len = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      len = 4;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string ToUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// With no report open the text is dropped, so the writers need no check of their own. Callers end
// lines with "\n" alone; "\r\n" would come out as CR CR LF.
void Put(const std::string& bytes) {
  ReportFileState& st = TheReportFile();
  if (!st.file) return;
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char c : bytes) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  // A failure is only recorded here; CloseReportFile acts on it.
  if (std::fwrite(out.data(), 1, out.size(), st.file) != out.size()) st.writeFailed = true;
}

std::string EscapeRtf(const std::string& text) {
  std::string out;
  for (char32_t cp : ToU32(text)) {
    if (cp == U'\\' || cp == U'{' || cp == U'}') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x100) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", static_cast<unsigned>(cp));
      out += hex;
    } else {
      // RTF takes a signed 16-bit number per UTF-16 unit, then one replacement character.
      auto unit = [&out](unsigned u) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u%d?", static_cast<int>(static_cast<std::int16_t>(u)));
        out += buf;
      };
      if (cp >= 0x10000) {
        // Splits into a surrogate pair: U+1F600 leaves v = 0xF600, which gives the units 0xD83D
        // and 0xDE00.
        const unsigned v = cp - 0x10000;
        unit(0xD800 + (v >> 10));
        unit(0xDC00 + (v & 0x3FF));
      } else {
        unit(cp);
      }
    }
  }
  return out;
}

// Overwrites characters in place and never lengthens the line. position counts from 0; a negative
// one turns into a huge index in the cast, and nothing is placed.
void PlaceInto(std::u32string& line, int position, const std::u32string& text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const std::size_t at = static_cast<std::size_t>(position) + k;
    if (at >= line.size()) break;  // the buffers hold 80 characters; the rest is cut
    line[at] = text[k];
  }
}

// Sends the line with its trailing blanks; the reset also undoes any growth made by PutReportText.
void WriteBufferLine(std::u32string& line) {
  ReportWrite(ToUtf8(line));
  ReportLine();
  line = Blank();
}

}  // namespace

// Built on the first call. The page rows must start as full-length blanks because PlaceInto writes
// only within the length a row already has.
ReportFileState& TheReportFile() {
  static ReportFileState state = [] {
    ReportFileState s;
    s.lines[0] = s.lines[1] = Blank();
    s.page.assign(kPageRows, Blank());
    return s;
  }();
  return state;
}

// Formats in the C locale, so the decimal sign is a point whatever locale the process has set.
// uselocale affects this thread only, and the previous locale is put back after each pass.
std::string Format(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous = uselocale(c);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  uselocale(previous);
  va_end(args);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
  // vsnprintf returns the full length without the closing zero, so 2047 still fits the buffer and
  // 2048 does not. The first pass has used up args, hence the second va_start.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  uselocale(c);
  std::vsnprintf(big.data(), big.size(), format, args);
  uselocale(previous);
  va_end(args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

int TextLength(const std::string& text) { return static_cast<int>(ToU32(text).size()); }

// Gives exactly n code points: "abcd" becomes "ab" for 2 and gains two blanks for 6. A negative n
// gives an empty text.
std::string FitText(const std::string& text, int n) {
  std::u32string t = ToU32(text);
  if (n < 0) n = 0;
  t.resize(static_cast<std::size_t>(n), U' ');
  return ToUtf8(t);
}

// Unlike FitText this never cuts: a text of n or more code points comes back unchanged.
std::string PadRight(const std::string& text, int n) {
  const int length = TextLength(text);
  return length >= n ? text : text + std::string(static_cast<std::size_t>(n - length), ' ');
}

std::string PadLeft(const std::string& text, int n) {
  const int length = TextLength(text);
  return length >= n ? text : std::string(static_cast<std::size_t>(n - length), ' ') + text;
}

// Replaces control characters one for one, tabs and line ends included. Bytes from 0x80 up are
// left alone, which keeps UTF-8 sequences whole.
std::string DataFileText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// Sets the global unit system to 1 for the life of the object and restores the earlier value at
// the end of the scope, also when an exception leaves it.
ReportSiUnits::ReportSiUnits() : saved(theUnitSystem) { theUnitSystem = 1; }
ReportSiUnits::~ReportSiUnits() { theUnitSystem = saved; }

std::string TextFrom(const std::string& text, int start) {
  const std::u32string t = ToU32(text);
  if (start < 0) start = 0;
  if (static_cast<std::size_t>(start) >= t.size()) return std::string();
  return ToUtf8(t.substr(static_cast<std::size_t>(start)));
}

// Splits a text that is longer than width into a first part and a rest: "double clear glass" at 10
// gives "double" and "clear glass", at 12 "double clear" and "glass". Without a usable blank it
// cuts inside the word at width. The cut is at least 1, so the rest is always shorter than the
// text and a caller looping over it comes to an end.
std::pair<std::string, std::string> WrapAtWordEnd(const std::string& text, int width) {
  const std::u32string t = ToU32(text);
  if (width < 1) width = 1;
  if (t.size() <= static_cast<std::size_t>(width)) return {text, std::string()};
  std::size_t cut = static_cast<std::size_t>(width);
  std::size_t restAt = cut;
  // A blank at the width itself, or the last one before it, ends the first part.
  for (std::size_t i = cut + 1; i-- > 0;)
    if (t[i] == U' ') {
      // Ending the first part at a blank in position 0 would leave it empty, so the cut stays at
      // width.
      if (i == 0) break;
      cut = i;
      restAt = i;
      break;
    }
  while (restAt < t.size() && t[restAt] == U' ') ++restAt;
  std::u32string first = t.substr(0, cut);
  while (!first.empty() && first.back() == U' ') first.pop_back();
  return {ToUtf8(first), ToUtf8(t.substr(restAt))};
}

// Returns 1 when a report is open afterwards, else 0. While one is already open, a further call
// changes only rtf and keepOpen; fileName is not looked at and writing goes on in the same file.
int WriteRtfReport(const std::string& fileName, bool rtf, bool keepOpen) {
  ReportFileState& st = TheReportFile();
  st.rtf = rtf;
  st.keepOpen = keepOpen;
  if (st.file) return 1;
  if (fileName.empty()) return 0;
  // The report is written into a file beside the named one and renamed into place when it is
  // closed whole: a report that fails leaves an earlier file of the name as it was. Only a
  // regular file is written (a link is followed to one); a device, a pipe or a folder is refused.
  if (!OutputFileProblem(fileName).empty()) return 0;
  const std::string target = OutputFileTarget(fileName);
  st.finalName = target;
  st.partName = PartFileBeside(target);
  // lstat does not follow links, so a link lying under the part name is not written through: the
  // name must be free or belong to a regular file.
  struct stat part {};
  if (::lstat(st.partName.c_str(), &part) != 0 || S_ISREG(part.st_mode))
    st.file = OpenOutputFile(st.partName, "wb");
  st.direct = false;
  if (!st.file) {
    // A folder that takes no new file may still hold a file that can be written over: it is
    // opened without cutting it to see that it can, and written over when the report is closed.
    st.finalName.clear();
    // partName now names the target itself while finalName is empty, which makes CloseReportFile
    // skip both the rename and the removal.
    st.partName = target;
    if (std::FILE* existing = OpenOutputFile(target, "ab")) {
      std::fclose(existing);
      // The text gathers in an unnamed temporary file, so the existing file keeps its content
      // until the report is closed.
      st.file = std::tmpfile();
      st.direct = st.file != nullptr;
    }
  }
  if (!st.file) {
    st.finalName.clear();
    st.partName.clear();
    return 0;
  }
  st.discard = false;
  st.writeFailed = false;
  st.pageNumber = 0;
  // -1 means that no row is pending; the next cell's row then claims the first line buffer.
  st.currentRow = -1;
  st.secondLineUsed = false;
  st.lines[0] = st.lines[1] = Blank();
  if (rtf) {
    const std::string font = RunningProgram().m_IniFile.GetString("FENRIK7", "ReportFontName", "Courier");
    ReportWriteRaw("{\\rtf1\\ansi \\deff4\\deflang1033{\\fonttbl{\\f3\\fmodern\\fcharset0\\fprq1 " + EscapeRtf(font) +
                   ";}}\n");
    // Two groups stay open after this, the document and the font group; the "}}" in
    // CloseReportFile ends them. \fs counts half points, so 17 is 8.5 points.
    ReportWriteRaw("{\\f3\\fs17{}\n\\par ");
  }
  return 1;
}

// A flag other than 0 keeps the report open through plain CloseReportFile calls until one comes
// with force.
bool OpenReportFile(const std::string& fileName, bool rtf, int flag) {
  return WriteRtfReport(fileName, rtf, flag != 0) != 0;
}

void CloseReportFile(bool closeRtf, bool force) {
  ReportFileState& st = TheReportFile();
  if (st.keepOpen && !force) return;
  if (!st.file) return;
  if (closeRtf && !st.discard) ReportWriteRaw("}}");
  // Buffered bytes may fail to reach the disk only now, so this comes before the flags are judged.
  if (std::fflush(st.file) != 0) st.writeFailed = true;
  if (st.direct) {
    if (!st.writeFailed && !st.discard) {
      // Opening with "wb" cuts the existing file, so it is done only when the report has no
      // failure and was not discarded.
      std::FILE* out = OpenOutputFile(st.partName, "wb");
      if (!out) st.writeFailed = true;
      std::rewind(st.file);
      char buffer[65536];
      for (std::size_t n; out && (n = std::fread(buffer, 1, sizeof buffer, st.file)) > 0;)
        if (std::fwrite(buffer, 1, n, out) != n) st.writeFailed = true;
      if (std::ferror(st.file)) st.writeFailed = true;
      if (out && std::fclose(out) != 0) st.writeFailed = true;
    }
    st.direct = false;
  }
  // Closed before the commit below, so that an error on closing still stops the replacement.
  if (std::fclose(st.file) != 0) st.writeFailed = true;
  st.file = nullptr;
  if (!st.finalName.empty()) {
    std::error_code ec;
    if (!st.writeFailed && !st.discard) {
      // The report's mode is that of the file it replaces; a hard link is written through.
      std::string why;
      if (!CommitPartFile(st.partName, st.finalName, why)) st.writeFailed = true;
    }
    // A failed commit has just set writeFailed, so its part file is removed here as well. Passing
    // ec keeps remove from throwing.
    if (st.writeFailed || st.discard) std::filesystem::remove(st.partName, ec);
  }
  st.finalName.clear();
  st.partName.clear();
  // writeFailed is left as it is: it can be read after closing, until the next opening clears it.
  st.discard = false;
}

// Only marks the report. Writing goes on as before, and CloseReportFile then leaves the earlier
// file alone.
void DiscardReportFile() { TheReportFile().discard = true; }

bool IsReportFileOpen() { return TheReportFile().file != nullptr; }

// For text that already holds RTF control words, which ReportWrite would escape.
void ReportWriteRaw(const std::string& text) { Put(text); }

void ReportWrite(const std::string& text) { Put(TheReportFile().rtf ? EscapeRtf(text) : text); }

const char* ReportTerminator() { return TheReportFile().rtf ? "\\par " : ""; }

// RTF readers ignore line ends in the file, so \par is what ends the line there; the blank after
// it only closes the control word and is not shown.
void ReportLine(const std::string& text) {
  if (!text.empty()) ReportWrite(text);
  Put(std::string("\n") + ReportTerminator());
}

void WriteReportPageBreak() { Put(TheReportFile().rtf ? "\\page " : "\n"); }

// Also stores the text in the shared state, where WriteReportPageHeader picks it up.
std::string GetDateTimeString() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &tm);
  TheReportFile().dateTime = text;
  return TheReportFile().dateTime;
}

void WriteReportPageHeader(const std::string& kind, int page, int pageCount) {
  ReportFileState& st = TheReportFile();
  const int half = (st.pageWidth - st.indent) / 2;
  std::string pageText;
  if (page > 0) {
    pageText = Format("Page %d  ", page);
    if (pageCount > 0) pageText = pageText.substr(0, 6) + Format("/%d", pageCount);
  } else {
    pageText = "        ";
  }
  GetDateTimeString();
  // Sized so that the date ends at the page width. With pageWidth 80, indent 0, a title of 10 and
  // a kind of 5 characters, half is 40 and this field 21: 10 + 1 + 5 + 8 + 21 + 35 = 80.
  const int pageField = half - static_cast<int>(kind.size()) - TextLength(st.title) - 4;
  ReportWrite(Format("%*s%s %s Report %*s%*s", st.indent, "", st.title.c_str(), kind.c_str(), pageField,
                     pageText.c_str(), half - 5, st.dateTime.c_str()));
  ReportLine();
}

// Columns count from 1. The first row placed after a flush takes the first line buffer, and every
// other row number shares the second, so no more than two rows can be pending. A column of 0 or
// less flushes; row and text are then ignored.
void PutReportText(int row, int column, const std::string& text) {
  ReportFileState& st = TheReportFile();
  if (column > 0) {
    int which = 0;
    if (st.currentRow < 0) {
      st.currentRow = row;
    } else if (row != st.currentRow) {
      which = 1;
      st.secondLineUsed = true;
    }
    // Column 3 with an indent of -2 lands on position 1; anything further left is held there.
    int position = column + st.indent;
    if (position < 1) position = 1;
    const std::u32string piece = ToU32(text);
    std::u32string& line = st.lines[which];
    // The line grows only as far as 80 plus lineExtra. With lineExtra 0, ten characters at
    // position 76 would reach 85, so PlaceInto keeps five of them.
    const std::size_t end = std::min(static_cast<std::size_t>(position - 1) + piece.size(),
                                     static_cast<std::size_t>(kWidth + std::max(0, st.lineExtra)));
    if (line.size() < end) line.resize(end, U' ');
    PlaceInto(line, position - 1, piece);
    return;
  }
  // The first buffer is written even when nothing was placed in it, giving a blank line; the
  // second only when a cell used it.
  WriteBufferLine(st.lines[0]);
  if (st.secondLineUsed) {
    WriteBufferLine(st.lines[1]);
    st.secondLineUsed = false;
  }
  st.currentRow = -1;
}

void WriteTextCell(int row, int column, const std::string& text, int width, bool wrap) {
  if (TheReportFile().outputEnabled == 0) return;
  if (width > 254) width = 254;
  // Caps the text at 254 code points before the test for wrapping.
  const std::string cell = FitText(text, std::min(TextLength(text), 254));
  if (wrap && TextLength(cell) > width) {
    // The rest goes on the next line, the name cut at a word's end rather than inside a word.
    const auto [first, rest] = WrapAtWordEnd(cell, width);
    PutReportText(row + 1, column, rest);
    PutReportText(row, column, FitText(first, width));
    return;
  }
  PutReportText(row, column, FitText(cell, width));
}

void WriteIntCell(int row, int column, long value, int width) {
  if (TheReportFile().outputEnabled == 0) return;
  std::string text = Format("%*ld", width, value);
  // A number too long for its field shows as asterisks, not as cut digits: 12345 in width 4 gives
  // "****". abs is needed because a negative width means left alignment to printf.
  if (static_cast<int>(text.size()) > std::abs(width)) text = std::string(static_cast<std::size_t>(std::abs(width)), '*');
  PutReportText(row, column, text);
}

void WriteValueCell(int row, int column, double value, int quantity, int width, int decimals) {
  if (TheReportFile().outputEnabled == 0) return;
  // Moves decimals two further from zero and keeps its sign: 1 becomes 3, -1 becomes -3, and 0
  // becomes 2.
  if (quantity == 6 && theUnitSystem == 0) decimals += decimals < 0 ? -2 : 2;
  PutReportText(row, column, FormatValue(value, decimals, quantity, width));
}

void ClearReportPage() {
  ReportFileState& st = TheReportFile();
  st.page.assign(kPageRows, Blank());
  st.pageMode = true;
}

// Covers only the text's own length, so the tail of a longer text placed earlier on the row stays.
// Rows outside the page are ignored.
void PutReportPageText(int row, const std::string& text) {
  ReportFileState& st = TheReportFile();
  if (row < 0 || row >= kPageRows) return;
  PlaceInto(st.page[static_cast<std::size_t>(row)], 0, ToU32(text));
}

// Writes the rows first to last, both included, clipped to the page. The rows keep their text, so
// ClearReportPage must come before the next page is filled.
void FlushReportPage(int first, int last) {
  ReportFileState& st = TheReportFile();
  for (int r = std::max(first, 0); r <= last && r < kPageRows; ++r) {
    ReportWrite(ToUtf8(st.page[static_cast<std::size_t>(r)]));
    ReportLine();
  }
  st.pageMode = false;
}

// Cuts a unit label into pieces of at most width bytes, each ending after the last "/" or "-" that
// fits. "W/m2-K" at width 4 gives "W/" for index 0 and "m2-K" for index 1; index 2 gives nullopt,
// as there is no such piece.
std::optional<std::string> GetUnitLabelPiece(int index, int quantity, int width) {
  if (quantity == 0 || index < 0 || width <= 0) return std::nullopt;
  std::string rest = GetUnitLabel(quantity);
  for (int i = 0;; ++i) {
    if (static_cast<int>(rest.size()) <= width) {
      if (i == index) return rest;
      return std::nullopt;
    }
    const std::string head = rest.substr(0, static_cast<std::size_t>(width));
    const std::size_t p = head.find_last_of("/-");
    // No separator: this piece and every later one is empty.
    if (p == std::string::npos) return std::string();
    std::string piece;
    // When the only separator in reach is the first character, the full width is taken instead of
    // a piece holding just that sign.
    if (p == 0) {
      piece = head;
      rest = rest.substr(static_cast<std::size_t>(width));
    } else {
      piece = rest.substr(0, p + 1);
      rest = rest.substr(p + 1);
    }
    if (i == index) return piece;
  }
}

// Also sets the indent that later cells are placed with. Kinds other than 1, 2 and 6 write nothing
// and leave it unchanged.
void WriteColumnHeaderBlock(int kind) {
  struct UnitColumn {
    int quantity, position, width;
  };
  ReportFileState& st = TheReportFile();
  std::vector<UnitColumn> columns;
  if (kind == 1) {
    st.indent = -1;
    ReportLine("ID      Name                      Type   Cond    Visc    Cp     Dens    Pran  ");
    // Positions count from 0 within the 80-character unit line, unlike the columns of
    // PutReportText.
    columns = {{12, 41, 6}, {16, 48, 6}, {25, 55, 7}, {10, 63, 7}};
  } else if (kind == 2 || kind == 6) {
    st.indent = -2;
    ReportLine(Format("%39sU-value    Edge GlzSys GlzSys Width", ""));
    ReportLine(Format("ID     Name            Source       %s   Edge  Corr Width    Uc   (PFD)  Abs",
                      kind == 2 ? "Frame" : " Div "));
    columns = {{3, 36, 6}, {3, 43, 6}, {6, 55, 6}, {3, 62, 6}, {6, 69, 5}};
  } else {
    return;
  }
  // Labels are stacked over at most three lines; the first line for which no column has a piece
  // ends the block.
  for (int i = 0; i < 3; ++i) {
    std::string line(kWidth, ' ');
    bool any = false;
    for (const UnitColumn& c : columns) {
      const std::optional<std::string> piece = GetUnitLabelPiece(i, c.quantity, c.width);
      if (!piece) continue;
      any = true;
      // Replaces as many blanks as the piece has bytes, so the columns to its right do not shift.
      line.replace(static_cast<std::size_t>(c.position), std::min(piece->size(), line.size() - c.position), *piece);
    }
    if (!any) break;
    ReportLine(line);
  }
  if (kind == 1) {
    ReportLine(Format("%49sx e-6", ""));
    ReportLine("______  ________________________  _____ ______ _______ _______ _______ ______ ");
  } else {
    ReportLine("______ _____________  ____________  ______ ______ ____ ______ ______ _____  ____");
  }
  ReportLine();
}

// The same position means different parts by layout: 3 is "Sill" in the default table but
// "Mullion" in layouts 2 and 3. The default table names only positions 0 to 3; 4 to 6 give an
// empty text, as does a position out of range.
std::string GetFramePositionName(int position, int layout) {
  static const char* const kOne[7] = {"Header", "Left Jamb", "Right Jamb", "Sill", "", "", ""};
  static const char* const kSide[7] = {"Left Header", "Left Jamb",  "Right Header", "Mullion",
                                       "Right Jamb",  "Left Sill", "Right Sill"};
  static const char* const kStacked[7] = {"Header",          "Upper Left Jamb",  "Upper Right Jamb", "Mullion",
                                          "Lower Left Jamb", "Lower Right Jamb", "Sill"};
  if (position < 0 || position > 6) return std::string();
  if (layout == 2) return kSide[position];
  if (layout == 3) return kStacked[position];
  return kOne[position];
}
