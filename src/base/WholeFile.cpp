#include "base/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "base/LibraryFileCheck.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

// Writes bytes whole into the temporary file beside the file named (a link followed); its path
// and the target's in part and path. False with the reason, nothing left behind.
bool WritePart(const std::string& named, const std::string& bytes, std::string& part, std::string& path,
               std::string& why) {
  // Only a regular file is replaced; a link to one is followed, so that the file it points to
  // is written and the link stays.
  if (const std::string problem = OutputFileProblem(named); !problem.empty()) {
    why = problem;
    return false;
  }
  path = OutputFileTarget(named);
  part = PartFileBeside(path);
  // A temporary file left by an earlier run is replaced; a link or anything else of that name
  // is not written through.
  struct stat st {};
  if (::lstat(part.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    why = part + " is in the way of the temporary file of " + named + " (it is not a regular file).";
    return false;
  }
  std::string opening;
  std::FILE* f = OpenOutputFile(part, "wb", &opening);
  if (!f) {
    // Named after the file asked for, not its temporary file.
    why = opening.rfind(part + ":", 0) == 0 ? path + opening.substr(part.size()) : opening;
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  const int error = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    why = path + ": " + std::strerror(written ? errno : error);
    std::remove(part.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WriteFileWhole(const std::string& named, const std::string& bytes, std::string& why) {
  std::string part, path;
  // The file's mode is kept, a hard link written through.
  return WritePart(named, bytes, part, path, why) && CommitPartFile(part, path, why);
}

bool WriteFilesWhole(const std::vector<std::pair<std::string, std::string>>& files, std::string& why) {
  // Every file is written beside its target before any is put in place, so that a file that
  // cannot be written leaves every earlier file of the set as it was.
  std::vector<std::pair<std::string, std::string>> parts;  // temporary file, target
  for (const auto& [named, bytes] : files) {
    std::string part, path;
    if (!WritePart(named, bytes, part, path, why)) {
      for (const auto& written : parts) std::remove(written.first.c_str());
      return false;
    }
    parts.emplace_back(part, path);
  }
  // A file put in place before one that cannot be is put back as it was (its bytes, or removed
  // when it was not there), so that the set is replaced together or not at all.
  struct Earlier {
    std::string path;
    std::optional<std::string> bytes;
  };
  std::vector<Earlier> committed;
  bool ok = true;
  for (const auto& [part, path] : parts) {
    if (!ok) {
      std::remove(part.c_str());
      continue;
    }
    Earlier earlier{path, std::nullopt};
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.bad()) earlier.bytes = std::move(bytes);
      if (!earlier.bytes) {
        why = path + ": the file there cannot be read, so it could not be put back if a later file of the set "
                     "failed; nothing was replaced.";
        ok = false;
        std::remove(part.c_str());
        continue;
      }
    }
    ok = CommitPartFile(part, path, why);
    if (ok) committed.push_back(std::move(earlier));
  }
  if (ok) return true;
  for (const Earlier& e : committed) {
    std::string undo;
    std::error_code ec;
    if (!e.bytes ? !std::filesystem::remove(e.path, ec) && std::filesystem::exists(e.path, ec)
                 : !WriteFileWhole(e.path, *e.bytes, undo))
      why += " " + e.path + " could not be put back as it was" + (undo.empty() ? "." : ": " + undo);
  }
  return false;
}

bool CopyFileWhole(const std::string& from, const std::string& to, std::string& why) {
  // A pipe or a device as the source would keep the read waiting.
  if (const std::string problem = LibraryFileProblem(from); !problem.empty()) {
    why = problem;
    return false;
  }
  std::FILE* f = std::fopen(from.c_str(), "rb");
  if (!f) {
    why = from + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  // A read that stopped on an error (a folder, a device gone) is not the end of the file.
  const bool whole = std::ferror(f) == 0;
  const int error = errno;
  std::fclose(f);
  if (!whole) {
    why = from + ": " + std::strerror(error);
    return false;
  }
  return WriteFileWhole(to, bytes, why);
}
