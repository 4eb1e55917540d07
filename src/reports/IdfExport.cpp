#include "reports/IdfExport.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

struct IdfExportState {
  std::FILE* main = nullptr;
  std::FILE* average = nullptr;
  bool bsdf = false;
  bool writeFailed = false;
  std::array<std::set<std::string>, static_cast<std::size_t>(IdfObjectKind::Count)> names;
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

void Write(std::FILE* file, const std::string& text) {
  if (!file) return;
  const std::string bytes = ToEightBit(text);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) State().writeFailed = true;
}

void ClearNames() {
  for (auto& list : State().names) list.clear();
}

}  // namespace

bool OpenIDFFiles(const std::string& basePath, bool bsdf) {
  IdfExportState& st = State();
  CloseIDFFiles();
  st.bsdf = bsdf;
  st.writeFailed = false;
  ClearNames();
  st.main = std::fopen((basePath + (bsdf ? "_Bsdf.idf" : "_Spec.idf")).c_str(), "wb");
  if (!st.main) return true;
  if (bsdf) return false;
  st.average = std::fopen((basePath + "_Avg.idf").c_str(), "wb");
  return st.average == nullptr;
}

void CloseIDFFiles() {
  IdfExportState& st = State();
  for (std::FILE** f : {&st.main, &st.average}) {
    if (*f && std::fclose(*f) != 0) st.writeFailed = true;
    *f = nullptr;
  }
  st.bsdf = false;
  ClearNames();
}

bool IsIdfBsdfMode() { return State().bsdf; }
bool IsIdfMainFileOpen() { return State().main != nullptr; }
bool IsIdfAverageFileOpen() { return State().average != nullptr; }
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
