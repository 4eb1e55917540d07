/*
 * Checks a path by its file status alone and returns the first problem found as a sentence that
 * begins with the path, or an empty string when nothing stands against reading it.
 */
#include "base/LibraryFileCheck.h"

#include <sys/stat.h>


std::string LibraryFileProblem(const std::string& path, std::uintmax_t largest) {
  struct stat st {};
  // stat follows links, and neither opens the file nor waits on a pipe.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return path + " doesn't exist.";
  if (S_ISDIR(st.st_mode)) return path + " is a folder, not a file.";
  if (!S_ISREG(st.st_mode)) return path + " is not a regular file (a device, a pipe or a socket).";
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  // A file of exactly the limit passes. The shift gives whole megabytes: 536870912 >> 20 is 512.
  if (size > largest)
    return path + " holds " + std::to_string(size) + " bytes, more than the " + std::to_string(largest) + " bytes (" +
           std::to_string(largest >> 20) + " MB) a file the program reads may hold.";
  return {};
}
