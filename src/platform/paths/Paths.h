#pragma once
// Folders of the running program on an XDG desktop.
//
//   shared data     $FENRIK_SHARED_DATA_DIR, else $XDG_DATA_HOME/fenrik, else ~/.local/share/fenrik
//   settings        $FENRIK_CONFIG_DIR, else $XDG_CONFIG_HOME/fenrik, else ~/.config/fenrik
//   program data    $FENRIK_PROGRAM_DATA_DIR, else <shared data>/FENRIK<major>.<minor>
//                   (writable: the default folder of the main database)
//   installed data  $FENRIK_INSTALLED_DATA_DIR, else $FENRIK_SOURCE_DATA, else a "data" folder
//                   next to the program file or in ../share/fenrik, else the source data folder
//                   (read-only: basis files and standards shipped with the program)
//
// None of the functions creates a folder. Every folder is returned without a trailing separator.
#include <filesystem>
#include <string>

namespace fenrik::paths {

std::filesystem::path SharedDataFolder();
std::filesystem::path SettingsFolder();
std::filesystem::path ProgramDataFolder();
std::filesystem::path InstalledDataFolder();

// The documentation installed with the program: $FENRIK_DOC_DIR, else ../share/doc/fenrik
// beside the program file when it holds README.md, else the source tree (the folder above the
// source data folder) when that does; empty when none is found.
std::filesystem::path DocumentationFolder();

// The running program file (from /proc/self/exe); empty when it cannot be read.
std::filesystem::path ProgramFile();

// A helper program that the program runs (kalde, lumivex, lvxscat): the file of that name beside
// the program file (the build tree) when it is a program, else the one in ../lib/fenrik (the
// installed helpers, kept off the users' PATH) when that is one, else the path beside the
// program file, for the message that it is missing; empty when the program file is unknown.
std::filesystem::path HelperProgramFile(const std::string& name);
// The same for the program file given.
std::filesystem::path HelperProgramFile(const std::filesystem::path& programFile, const std::string& name);

// A library of the program's own that it loads when it needs it (the interface module): the
// file of that name beside the program file (the build tree) when it is there, else the one in
// ../lib/fenrik (installed) when that is there, else the path beside the program file, for the
// message that it is missing; empty when the program file is unknown.
std::filesystem::path PrivateLibraryFile(const std::string& name);

// Paths read from stored records may carry '\' separators: every '\' is taken as '/'.
std::filesystem::path FromStoredPath(const std::string& stored);

// The folder as text with one trailing '/', as callers that join by concatenation expect.
std::string WithTrailingSeparator(const std::filesystem::path& folder);

}  // namespace fenrik::paths
