#pragma once
// Files written whole or not at all: the bytes go to a temporary file beside the target
// (target + ".part"), which is renamed onto the target only once every byte is written. A kill
// or a full disk part-way leaves the target as it was, and a failure removes the temporary file.
#include <string>
#include <utility>
#include <vector>

// Writes bytes to path; false with the reason (naming the file) in why when any step fails.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& why);
// Several files (path, bytes) written as one: each is written whole beside its target first and
// only then are they put in place, so a file that cannot be written leaves them all as they were.
bool WriteFilesWhole(const std::vector<std::pair<std::string, std::string>>& files, std::string& why);
// Copies the file from onto to the same way; from is read whole before anything is written.
bool CopyFileWhole(const std::string& from, const std::string& to, std::string& why);
