/*
 * Turns a system name or stored record path into a file path below the BSDF folder. The text first
 * gets its extension and loses leading dots and separators, then is checked and split into parts.
 * Each refusal returns with only the error set, before a folder is made; after that the parts are
 * joined one by one.
 */
#include "glzsys/writeback/BsdfOutputPath.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/CalcOutputFileJournal.h"
#include "base/MessageRoutines.h"
#include "base/Utilities.h"

namespace {

bool EndsWithXml(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".xml";
}

// Empty parts are dropped, so "a//b\c.xml" gives a, b and c.xml.
std::vector<std::string> SplitParts(const std::string& s) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : s) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool HasDrive(const std::string& s) {
  return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

// Going through char8_t makes the path read the bytes as UTF-8, not in the platform's narrow
// encoding.
std::filesystem::path FromUtf8(const std::string& s) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string ToUtf8(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

}  // namespace

BsdfOutputPath ResolveBsdfOutputPath(const std::string& name, const std::string& recordPath, bool commandLineMode,
                                     const std::string& bsdfFolder, bool makeFolders) {
  BsdfOutputPath out;
  const bool fromRecord = commandLineMode && !recordPath.empty();
  std::string file = fromRecord ? recordPath : MakeValidFileName(name);
  if (!EndsWithXml(file)) file += ".xml";
  // A rooted path becomes relative here: "\sub\a" is by now "\sub\a.xml" and leaves "sub\a.xml".
  // The drive test comes after, so "\C:\a" is caught too.
  const std::size_t start = file.find_first_not_of(".\\/");
  file = start == std::string::npos ? std::string() : file.substr(start);

  if (fromRecord && HasDrive(file)) {
    out.error = "The BSDF output path " + recordPath + " names a drive; it must lie inside the BSDF folder " +
                bsdfFolder + ".";
    return out;
  }
  std::vector<std::string> parts = SplitParts(file);
  for (const std::string& part : parts) {
    if (part == "..") {
      out.error = "The BSDF output path " + recordPath + " leads out of the BSDF folder " + bsdfFolder + ".";
      return out;
    }
  }
  // A record path ending in a separator, such as "sub/", became "sub/.xml" and is refused here.
  if (parts.empty() || parts.back() == ".xml") {
    out.error = "The BSDF output file of " + name + " has no name.";
    return out;
  }
  std::filesystem::path path = FromUtf8(bsdfFolder);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    path /= FromUtf8(parts[i]);
    if (!makeFolders) continue;
    std::error_code ec;
    // The folder is noted while still missing; one that already exists is not noted.
    if (!std::filesystem::is_directory(path, ec)) NoteCalcOutputFolder(ToUtf8(path));
    // A failure only shows a message; the path is still returned.
    if (!std::filesystem::is_directory(path, ec) && !std::filesystem::create_directory(path, ec))
      ShowMessageText("Problem creating directory " + ToUtf8(path));
  }
  path /= FromUtf8(parts.back());
  out.path = ToUtf8(path);
  return out;
}
