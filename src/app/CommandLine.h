#pragma once
// Pieces of the command-line run that other parts and the tests use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fenrik::dao {
class DaoDatabase;
}

inline constexpr std::size_t kMaxExportIds = 50;

// State of one run of the command line, with its initial values.
struct CommandLineState {
  std::int32_t idStart = 1;
  std::int32_t idStop = 2147483647;
  std::int32_t delayMs = 0;
  bool angular = false;
  std::string exportTable;
  std::int32_t exportIdStart = 1;
  std::int32_t exportIdStop = 2147483647;
  std::vector<std::int32_t> exportIds;  // at most kMaxExportIds
  // The last -DBExportIDList held more than kMaxExportIds IDs or an entry that is no whole ID:
  // it was refused, and the XML export it was meant for exports nothing.
  bool exportIdsRefused = false;
  std::string logPath;
  bool result = true;
  bool iniInvalid = false;
  bool databaseOpened = false;
  std::string savedMainDatabasePath;
  int savedChromogenicStateIndex = 0;
};

// True when arg is one of the command line's switches ('-' or '/' and a switch name, in any
// case); such an argument is never taken as another switch's value.
// Raises the application's exit code to code; a code is never lowered.
void RaiseExitCode(int code);

bool IsCommandLineSwitch(const std::string& arg);
// The file named by the first log switch before any ignore switch (made absolute; a bare name
// means the current folder), or empty. args[0] is the program.
std::string FindLogSwitchPath(const std::vector<std::string>& args);
// The files the db switches of the arguments name (before any ignore switch), as given.
std::vector<std::string> DbSwitchPaths(const std::vector<std::string>& args);
// Why the log path is refused, or "" when it is not: it is not a regular file (a pipe, a device, a
// folder, a link to one: OutputFileProblem), or it is a library the run opens (a db switch of
// args) or has open, or another library database (see LibraryWrittenOver).
std::string LogPathRefusal(const std::string& path, const std::vector<std::string>& args);
// How to name the file path when another file switch of args (-xml, -log, -Output, -DBExportXML)
// names it: "the batch file of the switch -xml"; "" when none does. No such file is taken for the
// settings, which are written at the end of the run. (A library of -db is refused before, as
// every library is: LibraryWrittenOver.)
std::string SwitchFileOtherThanSettings(const std::string& path, const std::vector<std::string>& args);
// An output check's reason as the cause in a message about path: "/x/f is a folder, not a file."
// becomes "it is a folder, not a file".
std::string OutputCause(const std::string& problem, const std::string& path);
// A switch value that is a whole decimal number from lowest to highest and nothing else (blanks
// around it allowed); none otherwise ("abc", "3.5", "1e99", "12abc", a number out of range).
std::optional<std::int32_t> ReadWholeNumber(const std::string& text, std::int64_t lowest, std::int64_t highest);
// The export ID list: whole numbers separated by blanks and commas; zeros and entries that are no
// number at all ("x") dropped; every other entry kept (the switch refuses a list of more than
// kMaxExportIds). An entry that begins as a number but is not wholly one ("100;101", "12abc",
// "3.5", a number beyond 32 bits) would be read as another ID: the list is refused, the entry
// given in refusedEntry.
std::vector<std::int32_t> ParseExportIdList(const std::string& text, std::string* refusedEntry = nullptr);
// Whether the calculated rows of glazing system id carry the failure bit: the base row, or with
// the chromogenic option the state rows.
bool HasFailedRows(fenrik::dao::DaoDatabase& db, std::int32_t id, bool chromogenic);
// Whether the command line asks for the help (-help, --help, -h, -? or /? before any ignore
// switch): the program then prints CommandLineHelpText on standard output and ends.
bool AsksForCommandLineHelp(const std::vector<std::string>& args);
std::string CommandLineHelpText();
// The report code of a report type text (ignoring case), or 0 when the switch does not offer it.
int ReportTypeCode(const std::string& type, bool windowReport);
