#include "reports/IdfExport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>
#include <system_error>

#include "base/WholeFile.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

// The files' text is kept in memory until the export closes: only an export in which every
// record was written whole reaches the disk, through a temporary file beside each target that
// is renamed into place once all of it is written.
struct IdfOutputFile {
  bool open = false;
  std::string path;
  std::string bytes;
};

struct IdfExportState {
  IdfOutputFile main;
  IdfOutputFile average;
  bool bsdf = false;
  bool writeFailed = false;
  bool recordFailed = false;
  std::string failure;
  std::array<std::set<std::string>, static_cast<std::size_t>(IdfObjectKind::Count)> names;
  // The objects whose text is compared: by kind and name, their text and the record written for.
  std::array<std::map<std::string, std::pair<std::string, std::string>>, static_cast<std::size_t>(IdfObjectKind::Count)>
      texts;
};

IdfExportState& State() {
  static IdfExportState state;
  return state;
}

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// UTF-8 to 8-bit bytes: code points up to 255 as themselves, others "?".
std::string ToEightBit(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\n') out.push_back('\r');
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + len > text.size()) len = 1;
    if (len == 2) {
      const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
    } else {
      out.push_back('?');
    }
    i += len;
  }
  return out;
}

void Write(IdfOutputFile& file, const std::string& text) {
  if (!file.open) return;
  file.bytes += ToEightBit(text);
}

// Whether a file can be made at path now (a regular file or nothing is there, the folder exists
// and is writable): tried with a temporary file that is removed at once. why names the cause.
bool CanCreate(const std::string& path, std::string& why) {
  if (const std::string problem = OutputFileProblem(path); !problem.empty()) {
    why = problem;
    return false;
  }
  const std::string probe = PartFileBeside(OutputFileTarget(path));
  if (const std::string problem = OutputFileProblem(probe); !problem.empty()) {
    why = problem;
    return false;
  }
  std::FILE* f = OpenOutputFile(probe, "wb", &why);
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

// The file's bytes, written whole or not at all.
void ClearNames() {
  for (auto& list : State().names) list.clear();
  for (auto& list : State().texts) list.clear();
}

}  // namespace

bool OpenIDFFiles(const std::string& basePath, bool bsdf) {
  IdfExportState& st = State();
  CloseIDFFiles();
  st.bsdf = bsdf;
  st.writeFailed = false;
  st.recordFailed = false;
  st.failure.clear();
  ClearNames();
  st.main = {false, basePath + (bsdf ? "_Bsdf.idf" : "_Spec.idf"), {}};
  st.average = {false, basePath + "_Avg.idf", {}};
  st.main.open = CanCreate(st.main.path, st.failure);
  if (!st.main.open) return true;
  if (bsdf) return false;
  st.average.open = CanCreate(st.average.path, st.failure);
  if (!st.average.open) st.main.open = false;
  return !st.average.open;
}

bool CloseIDFFiles() {
  IdfExportState& st = State();
  bool written = false;
  if (st.main.open) {
    std::vector<std::pair<std::string, std::string>> files{{st.main.path, st.main.bytes}};
    if (st.average.open) files.emplace_back(st.average.path, st.average.bytes);
    // A failed record writes no file; the pair is written whole or not at all, so that an
    // earlier export of the name stays as it was, both its files.
    bool ok = !st.recordFailed && !st.writeFailed && WriteFilesWhole(files, st.failure);
    // A refused export leaves an earlier export of the name as it was, as a refused report does.
    if (!ok) st.writeFailed = st.writeFailed || !st.recordFailed;
    written = ok;
  }
  st.main = {};
  st.average = {};
  st.bsdf = false;
  ClearNames();
  return written;
}

void MarkIdfRecordFailed() { State().recordFailed = true; }
bool IdfRecordFailed() { return State().recordFailed; }
std::string IdfWriteFailureText() { return State().failure; }

std::string IdfNotWrittenText(const std::string& record) {
  if (State().recordFailed)
    return "Failed to write IDF file: " + record +
           " could not be exported, so no IDF file was written (an earlier file of the name is left as it was).";
  return "The IDF files could not be written (" + State().failure +
         "); no IDF file was written, and the earlier files of the name are left as they were.";
}

bool IsIdfBsdfMode() { return State().bsdf; }
bool IsIdfMainFileOpen() { return State().main.open; }
bool IsIdfAverageFileOpen() { return State().average.open; }
bool IdfWriteFailed() { return State().writeFailed; }

void WriteIdfMain(const std::string& text) { Write(State().main, text); }
void WriteIdfAverage(const std::string& text) { Write(State().average, text); }
void WriteIdfBoth(const std::string& text) {
  WriteIdfMain(text);
  WriteIdfAverage(text);
}

bool AddIdfName(IdfObjectKind kind, const std::string& name) {
  return State().names[static_cast<std::size_t>(kind)].insert(Lower(name)).second;
}

IdfNameUse UseIdfName(IdfObjectKind kind, const std::string& name, const std::string& text, const std::string& record,
                      std::string& earlierRecord) {
  auto& texts = State().texts[static_cast<std::size_t>(kind)];
  const auto [at, added] = texts.try_emplace(Lower(name), text, record);
  if (added) return IdfNameUse::New;
  if (at->second.first == text) return IdfNameUse::Same;
  earlierRecord = at->second.second;
  return IdfNameUse::Clash;
}

bool IdfNameHoldsOtherText(IdfObjectKind kind, const std::string& name, const std::string& text) {
  const auto& texts = State().texts[static_cast<std::size_t>(kind)];
  const auto at = texts.find(Lower(name));
  return at != texts.end() && at->second.first != text;
}

std::string IdfFieldText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == ',' || c == ';' || c == '!' || c == '\n' || c == '\r') c = '_';
  return out;
}

std::string IdfCommentText(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\n' && c != '\r') out.push_back(c);
  return out;
}
