#pragma once
// The standards file of the spectral averaging: named weighting functions on their own
// wavelength grids.
//
// Text format (8-bit, C locale numbers; '#' starts a comment line; blank lines are ignored):
//   WEIGHTING <name> <number of points>
//   <wavelength in micrometres> <weight>        one line per point, wavelengths ascending
//   ...
//   END
// Names are single words, looked up without regard to case, each at most once per file.
// Weights are finite and not negative; a function has at least two points.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct Weighting {
  std::string name;                 // as written in the file
  std::vector<double> wavelengths;  // micrometres, strictly ascending
  std::vector<double> weights;
  // The wavelength interval each point stands for: half the distance to each neighbour, and
  // the whole interval to the one neighbour at the ends, so that on an even grid every point
  // counts the grid step as in the tabulated sums of colorimetry.
  std::vector<double> bandwidths;
};

class StandardsFile {
 public:
  // Reads and checks a file. Null with a one-line reason in error (without the path) when it
  // cannot be read or does not follow the format.
  static std::shared_ptr<const StandardsFile> Read(const std::filesystem::path& path,
                                                   std::string& error);
  // Parses file text; the same checks as Read (error names the line).
  static std::shared_ptr<const StandardsFile> Parse(std::string_view text, std::string& error);

  // The weighting of that name (any case), or null.
  const Weighting* Find(std::string_view name) const;
  std::size_t Size() const { return byKey_.size(); }

 private:
  std::map<std::string, Weighting> byKey_;  // key: upper-case name
};

// Read through a process-wide cache that rereads a file only when its modification time or
// size changed, so that many averages in a row parse the file once.
std::shared_ptr<const StandardsFile> LoadStandardsFile(const std::filesystem::path& path,
                                                       std::string& error);

// The standards file shipped with the program: "fenrik.std" in the installed data folder.
std::filesystem::path DefaultStandardsPath();

// Whether path names a regular file (the check before a calculation reads it).
bool StandardsFileExists(const std::filesystem::path& path);

// While one lives (on any thread), a run of many calculations: the files LoadStandardsFile,
// StandardsFileExists and DefaultStandardsPath have looked at once in it are taken as they were
// found, without asking the file system again for every average. A file changed on disk during
// the run is read again by the next run.
class StandardsFileRun {
 public:
  StandardsFileRun();
  ~StandardsFileRun();
  StandardsFileRun(const StandardsFileRun&) = delete;
  StandardsFileRun& operator=(const StandardsFileRun&) = delete;
};
inline constexpr const char* kDefaultStandardsFileName = "fenrik.std";

}  // namespace orvanta
