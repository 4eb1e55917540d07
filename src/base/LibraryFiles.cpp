/*
 * Decides whether a path may be written to, by comparing it with the files the run depends on.
 * FileNoOutputReplaces asks in turn about library databases, the settings files, the batch files
 * and the files that libraries name; the first match supplies the text, and an empty string means
 * no objection. The comparisons of single files go through IsSameFile, so links and relative paths
 * are seen through. The lists of named files and the registered check live in function-local
 * statics, which exist from their first use.
 */
#include "base/LibraryFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/RunningProgram.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/paths/InputFile.h"

namespace fs = std::filesystem;

bool IsSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa {}, sb {};
  const bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // When only one of the two can be looked up they cannot be one file. The paths themselves are
  // compared only when neither can, as for two spellings of an output still to be created.
  if (hasA != hasB) return false;
  std::error_code ea, eb;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

bool IsDatabaseFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  // Opened without waiting: a pipe put in the file's place is no database.
  std::string why;
  const int fd = OpenInputFile(path, why);
  if (fd < 0) return false;
  char head[16] = {};
  // A file shorter than 16 bytes, an empty one included, fails here and counts as no database.
  const bool whole = ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
  ::close(fd);
  // The written-out \0 is the sixteenth byte of the signature, so the comparison is by memory and
  // not by string, which would stop before it.
  return whole && std::memcmp(head, "SQLite format 3\0", 16) == 0;
}

std::string LibraryWrittenOver(const std::string& path, const std::vector<std::string>& libraries) {
  if (path.empty()) return {};
  std::vector<std::string> all = libraries;
  for (const std::string& open : fenrik::dao::DaoDatabase::OpenDatabaseFiles()) all.push_back(open);
  for (const std::string& library : all) {
    if (library.empty()) continue;
    // The empty companion tests the library itself, the others its side files: /x/lib.mdb also
    // covers /x/lib.mdb-wal. A side file that does not exist yet still matches, by its full path.
    for (const char* companion : {"", "-journal", "-wal", "-shm"}) {
      if (IsSameFile(path, library + companion)) {
        std::error_code ec;
        const fs::path shown = fs::weakly_canonical(fs::absolute(library, ec), ec);
        return std::string(*companion ? "the journal of " : "") + "the library database " +
               (ec ? library : shown.string());
      }
    }
  }
  // Catches a database that is neither listed nor open; a path with no file behind it gives an
  // empty string here.
  return IsDatabaseFile(path) ? "a library database" : std::string();
}

namespace {
using NamedCheck = std::function<std::string(const std::string&, const std::vector<std::string>&)>;
NamedCheck& NamedFileCheck() {
  static NamedCheck check;
  return check;
}
std::vector<std::string>& SettingsFilesNamed() {
  static std::vector<std::string> files;
  return files;
}
std::vector<std::string>& BatchFilesNamed() {
  static std::vector<std::string> files;
  return files;
}
std::string Shown(const std::string& path) {
  std::error_code ec;
  const fs::path shown = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? path : shown.string();
}
}  // namespace

void SetLibraryNamedFileCheck(NamedCheck check) { NamedFileCheck() = std::move(check); }

// The path is kept as given and resolved at each check, so a file created after this call still
// matches, and a relative path is taken against the working directory of that moment.
void AddSettingsFileNamed(const std::string& path) {
  if (!path.empty()) SettingsFilesNamed().push_back(path);
}

void AddBatchFileNamed(const std::string& path) {
  if (!path.empty()) BatchFilesNamed().push_back(path);
}

std::string LibraryNamedFile(const std::string& path, const std::vector<std::string>& libraries) {
  if (path.empty()) return {};
  // An empty function tests false: until a check is registered, no file counts as named by a
  // library.
  if (const auto& check = NamedFileCheck()) return check(path, libraries);
  return {};
}

std::string FileNoOutputReplaces(const std::string& path, const std::vector<std::string>& libraries) {
  if (path.empty()) return {};
  if (std::string library = LibraryWrittenOver(path, libraries); !library.empty()) return library;
  // The settings are written over this file at the end of the run: an output in it would be lost.
  if (const std::string settings = RunningProgram().m_IniFile.GetFileName(); IsSameFile(path, settings))
    return "the settings file " + Shown(settings);
  for (const std::string& settings : SettingsFilesNamed())
    if (IsSameFile(path, settings)) return "the settings file " + Shown(settings) + " named by the switch -ini";
  // The batch file is read by the run: an output written over it would replace its input.
  for (const std::string& batch : BatchFilesNamed())
    if (IsSameFile(path, batch)) return "the batch file " + Shown(batch) + " of the switch -xml";
  return LibraryNamedFile(path, libraries);
}
