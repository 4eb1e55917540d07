#pragma once
// The one report file of the process: plain text or RTF, 80 columns, 66 lines a page. Every
// report and data-file writer writes through it; the same writers produce both modes, since
// line ends, blank lines and page breaks are written in the form of the current mode.
//
// Texts are UTF-8. Table cells are placed at fixed columns through two 80-column line buffers
// (the row being composed and its overflow line); the window report composes its head in a
// 70-row page buffer. Columns count characters, not bytes.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ReportFileState {
  std::FILE* file = nullptr;
  bool rtf = false;
  bool keepOpen = false;
  int pageNumber = 0;
  int linesPerPage = 66;
  int pageWidth = 80;
  int indent = 0;
  int outputEnabled = 0;
  std::u32string lines[2];
  int currentRow = -1;  // -1: no row current
  bool secondLineUsed = false;
  // Columns past the 80 that the line buffers may take for the table being written (a layer
  // table whose name column is widened for long names); 0 otherwise.
  int lineExtra = 0;
  std::vector<std::u32string> page;
  bool pageMode = false;
  std::string dateTime;
  // The title of the page headers (the program's banner); the writers set it.
  std::string title = "FENRIK";
  // Set when a write to the file failed; the writers report the report as failed.
  bool writeFailed = false;
  // The file the report becomes when it is closed whole, and the file being written beside it
  // (finalName empty: the report is written directly into partName).
  std::string finalName;
  std::string partName;
  // Set by DiscardReportFile: closing removes what was written, the earlier file stays.
  bool discard = false;
  // Written directly (a folder that takes no new file): the report is kept in a temporary file
  // and copied over partName only when it is closed whole, so that a discarded report leaves the
  // earlier file as it was there too.
  bool direct = false;
};

ReportFileState& TheReportFile();

// Opens the report file: written into fileName + ".part" and renamed onto fileName when it is
// closed whole. Stores rtf and keepOpen first, always.
// 1 when a file is already open (nothing written) or was opened; 0 for an empty name or a file
// that cannot be opened. In RTF mode the prologue follows the opening.
int WriteRtfReport(const std::string& fileName, bool rtf, bool keepOpen);
// The application core's way in: WriteRtfReport with keepOpen = flag != 0 (several records go
// into the file); true when the file is open.
bool OpenReportFile(const std::string& fileName, bool rtf, int flag);
// Ignored while keepOpen is set unless force; otherwise writes "}}" when closeRtf and closes:
// the report then takes the file's name, unless a write failed (writeFailed is set) or it was
// discarded, when what was written is removed and an earlier file of the name stays.
void CloseReportFile(bool closeRtf, bool force);
// Marks the open report as failed: closing it keeps nothing of it.
void DiscardReportFile();
bool IsReportFileOpen();

// Raw output: text as it is (no escaping), "\n" written as CR LF.
void ReportWriteRaw(const std::string& text);
// Content text: in RTF mode "\", "{" and "}" are escaped and non-ASCII characters written as
// \'hh (Latin-1) or \uN? (others); in text mode UTF-8 as it is. "\n" is written as CR LF.
void ReportWrite(const std::string& text);
// "\par " in RTF mode, "" in text mode: what follows every line feed.
const char* ReportTerminator();
// text, a line feed and the terminator.
void ReportLine(const std::string& text = std::string());
void WriteReportPageBreak();
void WriteReportPageHeader(const std::string& kind, int page, int pageCount);
// The current date and time: "mm/dd/yy hh:mm:ss", kept in the state's dateTime.
std::string GetDateTimeString();

void PutReportText(int row, int column, const std::string& text);
void WriteTextCell(int row, int column, const std::string& text, int width, bool wrap);
void WriteIntCell(int row, int column, long value, int width);
void WriteValueCell(int row, int column, double value, int quantity, int width, int decimals);
void ClearReportPage();
// Places text into a page row (0-based) from column 1; text beyond 80 characters is cut.
void PutReportPageText(int row, const std::string& text);
void FlushReportPage(int first, int last);
void WriteColumnHeaderBlock(int kind);
std::optional<std::string> GetUnitLabelPiece(int index, int quantity, int width);
std::string GetFramePositionName(int position, int layout);

// ---- Text helpers of the writers ------------------------------------------------------------
// The first n characters of text, padded with blanks to n (left-aligned).
std::string FitText(const std::string& text, int n);
// The characters of text from character index start on ("" beyond the end).
std::string TextFrom(const std::string& text, int start);
// Where a text too long for a column of width characters is wrapped: after the last word that
// ends within the width (the blank there dropped), or at the width when its first word is longer.
// The first part and the rest (blanks at the start of the rest dropped).
std::pair<std::string, std::string> WrapAtWordEnd(const std::string& text, int width);
int TextLength(const std::string& text);
// Text padded with blanks to n characters, never cut: on the right (as "%-ns") or on the left
// (as "%ns").
std::string PadRight(const std::string& text, int n);
std::string PadLeft(const std::string& text, int n);
// A record text inside a line of a data file: line ends and other control characters, which
// would break the file's lines, become blanks.
std::string DataFileText(const std::string& text);

// The program's unit system is SI while this lives (the data files are written in SI units);
// the previous system is put back on every way out.
struct ReportSiUnits {
  int saved;
  ReportSiUnits();
  ~ReportSiUnits();
  ReportSiUnits(const ReportSiUnits&) = delete;
  ReportSiUnits& operator=(const ReportSiUnits&) = delete;
};
// C-style formatting in the C locale.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
