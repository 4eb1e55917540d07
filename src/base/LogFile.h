#pragma once
// The program's log writer: one line per entry, optional time stamp, CR LF line ends, flushed
// after each write; written only while the CreateLogFile setting is on. A file is opened once
// per process and kept open; at its opening a file that has reached the size cap
// (LogFileMaxSizeinKB x 1000 bytes) is copied to "<name less 4 chars>_backup.log" and started
// anew. Safe to call from worker threads.
#include <cstdio>
#include <map>
#include <string>
#include <utility>

// Appends text (UTF-8) as one line to directory + fileName (plain concatenation: the directory
// ends with its separator). True when the line was written or logging is off; false when the
// folder, the file or the conversion failed.
bool AddInfoToLogFile(const std::string& text, bool addTimeStamp, const std::string& directory,
                      const std::string& fileName);
// The same into the default log (GetLogFileDirectory() + GetLogFileName()).
bool AddInfoToDefaultLog(const std::string& text, bool addTimeStamp = true);
// Whether AddInfoToDefaultLog keeps a line now (held back, or written to a log file): a caller
// may leave out building a line that goes nowhere.
bool DefaultLogTakesLines();

// A number as a stream writes it by default (six significant digits, printf's %g): the log
// lines' numbers, without a stream made for each.
std::string LogNumber(double value);

// Directory part (with its separator) of the log-path override; the shared data folder when
// there is no override.
std::string GetLogFileDirectory();
// File-name part of the log-path override; the program file's base name + ".log" otherwise.
std::string GetLogFileName();
// Splits at the later of the last '/' and '\'; the directory keeps the separator.
std::pair<std::string, std::string> SplitPath(const std::string& path);
// Closes every cached log file handle.
void CloseCachedLogHandles();

// The program-wide log path override (empty: default folder and name), set by the command
// line's log switch. Use the functions to change it: the writer reads it under its lock.
void SetLogPathOverride(const std::string& path);
std::string GetLogPathOverride();

// Base name of the running program file (without folder and extension): "f7" normally.
std::string GetProgramBaseName();
// Set by start-up from argv[0] when the running program's path cannot be read otherwise.
void SetProgramPath(const std::string& path);
