#pragma once
// Files a library names (BSDF and shade description files, KALDE model and results files, the
// program's data files) are checked before they are opened: a pipe or a device would keep the
// read waiting for ever, and a file far larger than any such file would be read whole before
// anything refused it.
#include <cstdint>
#include <string>

// The largest file of these the program reads (512 MB: a BSDF file of the largest basis, every
// block written out, is smaller).
inline constexpr std::uintmax_t kLargestLibraryFile = std::uintmax_t{512} << 20;

// "" when path names a regular file (a link is followed) of at most largest bytes; otherwise
// the reason, naming the file: "<path> doesn't exist.", "<path> is a folder, not a file.",
// "<path> is not a regular file (a device, a pipe or a socket).", "<path> holds N bytes, more
// than the 536870912 bytes (512 MB) a file the program reads may hold.".
std::string LibraryFileProblem(const std::string& path, std::uintmax_t largest = kLargestLibraryFile);

inline bool IsReadableLibraryFile(const std::string& path) { return LibraryFileProblem(path).empty(); }
