#include "base/CalcOutputFileJournal.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "base/FileAppendQueue.h"
#include "base/LogFile.h"
#include "base/WholeFile.h"
#include "platform/paths/OutputFileCheck.h"

namespace fs = std::filesystem;

struct CCalcOutputFileJournal::Entries {
  // A file as it was before the run: not there, or its size (a file only appended to is cut back
  // to it) and, once a writer replaces it, its bytes.
  struct Before {
    bool existed = false;
    std::uintmax_t size = 0;
    std::optional<std::string> bytes;
  };
  // By the file written (a link's regular file).
  std::map<std::string, Before> files;
  // Folders made by the run, in the order noted (outermost first).
  std::vector<std::string> folders;
};

namespace {
thread_local CCalcOutputFileJournal* gCurrent = nullptr;
thread_local CCalcOutputFileJournal::Entries* gCurrentEntries = nullptr;

std::optional<std::string> BytesOf(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(path), ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutBack(CCalcOutputFileJournal::Entries& entries) {
  if (entries.files.empty() && entries.folders.empty()) return;
  // Texts still queued for the files land first, so that nothing arrives after the restore.
  FlushFileAppends();
  for (const auto& [path, before] : entries.files) {
    std::error_code ec;
    const fs::path file(path);
    if (!before.existed) {
      if (fs::is_regular_file(file, ec)) fs::remove(file, ec);
      continue;
    }
    std::string why;
    if (before.bytes) {
      if (BytesOf(path) != before.bytes && !WriteFileWhole(path, *before.bytes, why))
        AddInfoToDefaultLog("A file the refused calculation had written could not be put back as it was: " + why);
    } else if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) > before.size) {
      // Only appended to: cut back in place, the file's mode and links unchanged.
      fs::resize_file(file, before.size, ec);
      if (ec)
        AddInfoToDefaultLog("A file the refused calculation had appended to could not be cut back: " + path + ": " +
                            ec.message());
    }
  }
  for (auto folder = entries.folders.rbegin(); folder != entries.folders.rend(); ++folder) {
    std::error_code ec;
    if (fs::is_directory(fs::path(*folder), ec) && fs::is_empty(fs::path(*folder), ec)) fs::remove(fs::path(*folder), ec);
  }
  entries = {};
}

CCalcOutputFileJournal::Entries::Before* Noted(const std::string& path) {
  if (!gCurrentEntries || path.empty()) return nullptr;
  const std::string target = OutputFileTarget(path);
  auto found = gCurrentEntries->files.find(target);
  if (found != gCurrentEntries->files.end()) return &found->second;
  NoteCalcOutputFolder(fs::path(target).parent_path().string());
  CCalcOutputFileJournal::Entries::Before before;
  std::error_code ec;
  before.existed = fs::is_regular_file(fs::path(target), ec);
  if (before.existed) before.size = fs::file_size(fs::path(target), ec);
  return &gCurrentEntries->files.emplace(target, std::move(before)).first->second;
}
}  // namespace

CCalcOutputFileJournal::CCalcOutputFileJournal() : entries_(std::make_unique<Entries>()), outer_(gCurrent) {
  gCurrent = this;
  gCurrentEntries = entries_.get();
}

CCalcOutputFileJournal::~CCalcOutputFileJournal() {
  if (entries_) PutBack(*entries_);
  gCurrent = outer_;
  gCurrentEntries = outer_ ? outer_->entries_.get() : nullptr;
}

void CCalcOutputFileJournal::Commit() {
  if (outer_ && outer_->entries_) {
    // The outer run keeps the earliest state of each file, and the folders no one had made.
    Entries& outer = *outer_->entries_;
    for (auto& [path, bytes] : entries_->files) outer.files.emplace(path, std::move(bytes));
    for (std::string& folder : entries_->folders) outer.folders.push_back(std::move(folder));
  }
  *entries_ = {};
}

void NoteCalcOutputFile(const std::string& path) {
  CCalcOutputFileJournal::Entries::Before* before = Noted(path);
  if (!before || !before->existed || before->bytes) return;
  // What the run appended so far is in the file once the queue has written it; the bytes before
  // the run are the file's first size bytes.
  FlushFileAppends();
  before->bytes = BytesOf(OutputFileTarget(path)).value_or(std::string());
  if (before->bytes->size() > before->size) before->bytes->resize(before->size);
}

void NoteCalcOutputAppend(const std::string& path) { Noted(path); }

void NoteCalcOutputFolder(const std::string& path) {
  if (!gCurrentEntries || path.empty()) return;
  std::vector<std::string> missing;
  std::error_code ec;
  fs::path start = fs::path(path).lexically_normal();
  if (!start.has_filename()) start = start.parent_path();  // "folder/"
  for (fs::path p = start; !p.empty(); p = p.parent_path()) {
    if (fs::exists(p, ec) || p == p.parent_path()) break;
    missing.push_back(p.string());
  }
  for (auto m = missing.rbegin(); m != missing.rend(); ++m) gCurrentEntries->folders.push_back(*m);
}
