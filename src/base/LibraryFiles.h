#pragma once
// Files that must never be written over as text: library databases. An output, a settings file
// or a log that names a library (the same file by any name: a link, a relative path) is refused
// before anything is written to it.
#include <functional>
#include <string>
#include <vector>

// Whether a and b name the same file (the same file system entry once links are followed; for a
// file that does not exist yet, the same full path).
bool IsSameFile(const std::string& a, const std::string& b);

// Whether the file at path is an SQLite database file (by its first 16 bytes).
bool IsDatabaseFile(const std::string& path);

// Why writing path would write over a library, or "" when it would not: path is one of libraries,
// a library database open in the program, one of their journal files (-journal, -wal, -shm), or
// any other database file. The text names the library: "the library database /x/lib.mdb" or
// "a library database".
std::string LibraryWrittenOver(const std::string& path, const std::vector<std::string>& libraries = {});

// Why no output may replace path, or "" when one may: what LibraryWrittenOver refuses, the
// settings file of the run ("the settings file /x/f7.ini", written at the end of the run), a
// settings file a switch named (AddSettingsFileNamed), a batch file a switch named
// (AddBatchFileNamed), or a file one of the open libraries or of libraries names (LibraryNamedFile).
std::string FileNoOutputReplaces(const std::string& path, const std::vector<std::string>& libraries = {});

// A settings file named for the run (by -ini), taken or refused: no output replaces it either.
void AddSettingsFileNamed(const std::string& path);

// A batch file named for the run (by -xml): an input of the run, which no output replaces or
// removes, also one asked for before the switch.
void AddBatchFileNamed(const std::string& path);

// How to name path when a library open in the program, or one of libraries, names it (a KALDE
// model file, a BSDF file): "the KALDE model file /x/frame.kld of frame 5 ..."; "" otherwise.
std::string LibraryNamedFile(const std::string& path, const std::vector<std::string>& libraries = {});

// The layer that knows the records registers the check LibraryNamedFile asks.
void SetLibraryNamedFileCheck(
    std::function<std::string(const std::string& path, const std::vector<std::string>& libraries)> check);
