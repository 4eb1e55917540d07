#pragma once
// Where the write-back of a glazing system puts its BSDF XML file: a file named after the
// system (or, in batch mode, after the record's own BSDF path) inside the BSDF folder, with the
// missing folders created. A path taken from a stored record never leaves the BSDF folder.
#include <string>

struct BsdfOutputPath {
  std::string path;   // UTF-8; empty when refused
  std::string error;  // the reason shown to the user when refused
};

// name: the glazing system's name; recordPath: its stored BSDF path (used in command-line mode
// when not empty); bsdfFolder: the program's BSDF folder. Separators '/' and '\' both split.
// A record path naming a drive, or with a ".." part, is refused. makeFolders false: the path
// only, nothing made (to compare other paths with).
BsdfOutputPath ResolveBsdfOutputPath(const std::string& name, const std::string& recordPath, bool commandLineMode,
                                     const std::string& bsdfFolder, bool makeFolders = true);
