#pragma once
// The report commands shared by the editors, the library lists and the batch mode: the report
// of one positioned record into the open report file, and a batch of records by ID range into
// one output.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CGlzSysRS;
class CF5Set;

// Report type codes.
inline constexpr int kReportLibraryList = 0;
inline constexpr int kReportDetailed = 1;
inline constexpr int kReportDoe2 = 2;
inline constexpr int kReportEnergyPlus = 3;
inline constexpr int kReportEnergyPlusIdf = 4;
inline constexpr int kReportEnergyPlusBsdfIdf = 5;
inline constexpr int kReportAercEnergyPlusBsdfIdf = 6;
// Offered by no dialog; a window report of this type is refused with its message.
inline constexpr int kReportNfrc = 7;

inline bool isEnergyPlusIDFReport(int code) { return code >= 4 && code <= 6; }
inline bool isComplexFenistrationReport(int code) { return code == 5 || code == 6; }

// The report of the positioned row into the open report file. A row without current results
// is calculated first. 0 when written; -1 when the calculation failed, the row's results are
// not current or no report file is open; -2 for a report type this program does not write
// (message shown).
int MakeGlzSysReport(CGlzSysRS& glazingSystem, int code, bool wrap);
int MakeWindowReport(CF5Set& window, int code, bool wrap);

// The base path of the IDF files from the name the user gave: the file name's ending ".IDF" (and
// for the BSDF kinds "_BSDF.IDF") cut off, compared without regard to case; the folders of the
// path are kept whole.
std::string IdfBasePath(const std::string& output, int code);

// Told before each record's report: its ID, the records done and their total; false stops the
// run there (the records written so far stay in the output).
using ReportProgress = std::function<bool(std::int32_t id, std::size_t done, std::size_t total)>;

// Reports of the base rows of these IDs, in this order, into output (missing IDs are skipped).
// A window with chromogenic glazing is reported state by state: every calculated state, or in
// a batch run the one its output setting names.
// Returns the number of records reported, or -1 when the output could not be opened or a
// report failed (messages collected). A report with a refused record writes no file, leaving an
// earlier file of the name as it was; a preview (a file of its own that is shown, then removed)
// keeps the records reported beside the refusal.
int ReportRecords(bool windows, int code, const std::vector<std::int32_t>& ids, const std::string& output, bool rtf,
                  bool wrap, const ReportProgress& progress = {}, bool preview = false);

// Reports of the base rows with IDs first..last (both included; missing IDs are skipped) into
// output (for the IDF kinds the files of IdfBasePath (output)), as the batch mode makes them. Returns the number of records reported, or -1 when the
// output could not be opened or a report failed (messages collected).
int RunReportRange(bool windows, int code, std::int32_t first, std::int32_t last, const std::string& output,
                   bool rtf, bool wrap);
