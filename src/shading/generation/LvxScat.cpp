/*
 * Runs the external program lvxscat once per wavelength band of a shade description and merges the
 * band results into one BSDF XML file. precalcChecks hashes the input, lets a policy decide
 * whether to generate, and locates the program. createBSDFInThread then writes the band inputs on
 * the caller's thread and hands two tasks to an LvxScatWorker, which waits until it is resumed.
 * The first task runs the bands, the second builds the result file. They share m_bandFailed and
 * cancelled, and the file carries the m_checksum that precalcChecks computed, so precalcChecks has
 * to come first.
 */
#include "shading/generation/LvxScat.h"

#include <pugixml.hpp>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/IniFile.h"
#include "base/LibraryFileCheck.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/UserInterface.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "kalde/ShadeBoundaryModel.h"
#include "platform/paths/OutputFileCheck.h"
#include "platform/paths/Paths.h"
#include "platform/plyvex/Plyvex.h"
#include "platform/process/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

void Log(const std::string& text) { AddInfoToDefaultLog(text, true); }

// The message is shown before the throw, so whoever catches it need not report it again. The
// thrown value is an int, which a catch of std::exception does not take.
[[noreturn]] void Fail(const std::string& message) {
  ShowMessage(message);
  throw -1;
}

std::string Lower(std::string s) {
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char above 0x7F can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The length test has to come first: with a longer tail the unsigned subtraction would wrap
  // round and compare would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t\r\n\f\v");
  // Text of nothing but white space ends here; substr would throw on a start of npos.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// The standard stream's default format: six significant digits, the shorter of fixed and
// exponent form.
std::string Default(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Seventeen digits bring a double back exactly when it is read again, nine do so for a float;
// createResultFile relies on both.
std::string Significant(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

// Gives the bytes as they are, without the line-end handling of ReadInputText. A file that cannot
// be read gives empty text, in which a later search for markers finds nothing.
std::string ReadWhole(const std::string& path) {
  if (!IsReadableLibraryFile(path)) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsKaldeModel(const std::string& input) {
  const std::size_t dot = input.rfind('.');
  // The extension is compared without regard to case, so "A.KLDX" counts as well. A path without a
  // dot is taken as the other kind of input.
  return dot != std::string::npos && Lower(input.substr(dot)) == ".kldx";
}

std::string WithoutExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a folder: "/a.b/file" stays whole, while
  // "/a.b/file.rad" loses ".rad".
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsProgramFile(const fs::path& p) {
  std::error_code ec;
  // Folders usually pass the X_OK test too, hence the check for a regular file. The error_code
  // form makes an unreachable path count as no program instead of throwing.
  return !p.empty() && fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

// A band name becomes a file name in the work folder: it may not leave it.
void CheckBandFileName(const std::string& band) {
  const bool bad = band.empty() || band == "." || band == ".." || band.find_first_of("/\\") != std::string::npos ||
                   std::any_of(band.begin(), band.end(), [](unsigned char c) { return c < 0x20; });
  if (bad) Fail("LvxComb error: the wavelength \"" + band + "\" cannot name a file.");
}

}  // namespace

// ---- Checksum --------------------------------------------------------------------------------

std::string ReadInputText(const std::string& path) {
  if (!IsReadableLibraryFile(path)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string bytes = whole.str();
  // The text is rebuilt with a lone '\n' after each line, so copies with CRLF and LF line ends
  // give the same checksum. The last piece gets one too: "a\r\nb" becomes "a\nb\n" and "a\n"
  // becomes "a\n\n". An empty file gives "\n", whereas an unreadable one gives no text at all.
  std::string text;
  text.reserve(bytes.size() + 2);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = bytes.find('\n', start);
    std::size_t stop = end == std::string::npos ? bytes.size() : end;
    // Only a '\r' directly before a '\n' is dropped. One inside a line, or at the very end of the
    // file, stays and counts in the checksum.
    if (end != std::string::npos && stop > start && bytes[stop - 1] == '\r') --stop;
    text.append(bytes, start, stop - start);
    text += '\n';
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return text;
}

// Hashes the UTF-16 code units that the UTF-8 text stands for, and takes a byte that is not valid
// UTF-8 by its own value. Results keep this number in their Checksum element, so any change to the
// steps below makes existing results look stale. Empty text gives 0.
std::uint32_t LvxScatInputChecksum(const std::string& text) {
  std::uint32_t seed = 0;
  // Each step mixes the earlier seed in, so order matters. The sums wrap at 32 bits by design of
  // the unsigned type: the single letter "A" (0x41) gives 0x9E3779FA.
  const auto combine = [&](std::uint32_t c) { seed ^= c + 0x9E3779B9u + (seed << 6) + (seed >> 2); };
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    std::uint32_t cp = b;
    int extra = 0;
    // The lead byte gives the number of continuation bytes and the top bits of the code point.
    // ASCII, stray continuation bytes and the leads 0xC0, 0xC1 and above 0xF4 keep extra at 0. For
    // E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    if (b >= 0xF0 && b <= 0xF4) cp = b & 0x07, extra = 3;
    else if (b >= 0xE0 && b <= 0xEF) cp = b & 0x0F, extra = 2;
    else if (b >= 0xC2 && b < 0xE0) cp = b & 0x1F, extra = 1;
    bool valid = extra > 0;
    if (extra > 0) {
      for (int k = 1; valid && k <= extra; ++k) {
        if (i + static_cast<std::size_t>(k) >= n || (s[i + k] & 0xC0) != 0x80) valid = false;
        else cp = (cp << 6) | (s[i + k] & 0x3F);
      }
      // Overlong, surrogate and out-of-range forms are not UTF-8.
      if (valid && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                    (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
        valid = false;
    }
    // A broken sequence uses up only its first byte. The scan restarts at the next one, so a valid
    // character right after the damage is still decoded.
    if (extra == 0 || !valid) {
      combine(b);
      ++i;
      continue;
    }
    // Code points above 0xFFFF count as two units, a surrogate pair. U+1F600 leaves 0xF600 after
    // the subtraction and is combined as 0xD83D, then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      combine(0xD800 + (cp >> 10));
      combine(0xDC00 + (cp & 0x3FF));
    } else {
      combine(cp);
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return seed;
}

// Tells four cases apart: no usable result file, a result without a Checksum element, one whose
// content is not a number, and one that can be compared. The checksum argument is written only in
// the last case.
LvxScatResultState ReadResultChecksum(const std::string& output, std::uint32_t& checksum) {
  // The generator wrote it (or something else did): a pipe or a device would keep the read
  // waiting, so only a regular file of a plausible size is read.
  if (!IsReadableLibraryFile(output)) return LvxScatResultState::NoResult;
  pugi::xml_document doc;
  if (!doc.load_file(output.c_str())) return LvxScatResultState::NoResult;
  const pugi::xml_node root = doc.child("WindowElement");
  if (!root) return LvxScatResultState::NoResult;
  const pugi::xml_node node = root.child("Checksum");
  if (!node) return LvxScatResultState::NoChecksum;
  const std::string text = Trim(node.child_value());
  std::uint32_t value = 0;
  // from_chars skips no white space, hence the trimming before it. The test of p refuses trailing
  // characters such as "123abc", and a number beyond 32 bits sets ec; both end as BadChecksum.
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return LvxScatResultState::BadChecksum;
  checksum = value;
  return LvxScatResultState::Checksum;
}

namespace {
constexpr const char* kQ1 =
    "Valid optical results do not exist for this file.  Do you wish to run calculations now?  This may take a while.";
constexpr const char* kQ2 = "Valid optical results already exist for this file.  Re-run the optical calculations anyway?";
}  // namespace

// In the returned pair, first says whether to run the generator, and second goes back to the
// caller of precalcChecks when it is not run. A result without a checksum is accepted unasked, as
// is one with the same checksum. In the other cases the user is asked, and a no gives false for
// both.
checksumFlowControl AskToGenerateWhenStale(std::uint32_t checksum, const std::string& output) {
  std::uint32_t stored = 0;
  const LvxScatResultState state = ReadResultChecksum(output, stored);
  if (state == LvxScatResultState::NoChecksum) return {false, true};
  if (state == LvxScatResultState::Checksum && stored == checksum) return {false, true};
  const bool yes = ShowTimedMessageBox(kQ1, true, 10) == 1;
  return {yes, yes};
}

// The reverse of AskToGenerateWhenStale: it asks only when the stored checksum matches and
// generates unasked in all other cases. Second stays true even on a no, because the matching
// result is still there.
checksumFlowControl AskToRegenerateWhenCurrent(std::uint32_t checksum, const std::string& output) {
  std::uint32_t stored = 0;
  const LvxScatResultState state = ReadResultChecksum(output, stored);
  if (state != LvxScatResultState::Checksum || stored != checksum) return {true, true};
  const bool yes = ShowTimedMessageBox(kQ2, false, 10) == 1;
  return {yes, true};
}

// Each character of delimiters separates on its own, and empty pieces are skipped: "1, 2,,3" split
// at space and comma gives 1, 2, 3. Anything that is not wholly a number throws
// std::invalid_argument.
std::vector<double> SplitNumbers(const std::string& text, const std::string& delimiters) {
  std::vector<double> numbers;
  std::size_t start = 0;
  // start may equal the size after a trailing delimiter. That pass sees an empty token and moves
  // start past the end, which stops the loop.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(delimiters, start);
    if (end == std::string::npos) end = text.size();
    const std::string token = Trim(text.substr(start, end - start));
    if (!token.empty()) {
      double v = 0.0;
      const char* b = token.data();
      const char* e = token.data() + token.size();
      // from_chars does not accept a leading plus sign, so it is stepped over here.
      if (*b == '+') ++b;
      const auto [p, ec] = std::from_chars(b, e, v);
      if (ec != std::errc() || p != e) throw std::invalid_argument("not a number: " + token);
      numbers.push_back(v);
    }
    start = end + 1;
  }
  return numbers;
}

// Splits at blanks and tabs outside double quotes. Quotes may open inside a word, so a"b c"d is
// the one word "ab cd", and there is no escape for a quote itself. A quote left open runs to the
// end of the text.
std::vector<std::string> SplitGeneratorOptions(const std::string& options) {
  std::vector<std::string> words;
  std::string word;
  // any records that a word has begun even if it has no characters yet. It keeps an empty pair of
  // quotes as an empty argument, while a run of blanks adds nothing.
  bool quoted = false, any = false;
  for (const char c : options) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

std::string FormatElapsedTime(const std::string& prefix, double seconds) {
  std::string text;
  // The negated comparison also catches NaN, which a plain test for less than zero would let
  // through. The upper limit keeps the cast to long long in range.
  if (!(seconds >= 0.0) || seconds > 1e15) {
    text = "Time estimate not available.";
  } else {
    // Whole minutes however many (an hour and a half is 90:00), then the whole seconds.
    const long long total = static_cast<long long>(seconds);
    // The fraction of a second is cut off, not rounded: 125.9 gives "2:05" after the prefix.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%lld:%02lld", total / 60, total % 60);
    text = prefix + digits;
  }
  Log(text);
  return text;
}

// ---- Locating the generator and the work folder ------------------------------------------------

std::string LvxScat::findLvxScatPath() {
  // Looks in the folder from the settings, then among the helper programs, and last asks the user.
  // An empty result means that none was found or the user gave up.
  IniFile& ini = RunningProgram().m_IniFile;
  const std::string folder = ini.GetString(kSettingsSection, kLvxScatPathSetting, "");
  if (!folder.empty() && IsProgramFile(fs::path(folder) / "lvxscat"))
    return fs::absolute(fs::path(folder) / "lvxscat").lexically_normal().string();
  // Built beside this program, or installed with its helpers.
  const fs::path helper = fenrik::paths::HelperProgramFile("lvxscat");
  if (!helper.empty() && IsProgramFile(helper)) return helper.string();
  // A batch run must not reach the loop below, which waits for an answer in a file dialog; it
  // reports and gives up instead.
  if (RunningProgram().m_bBatchRunning) {
    ShowMessage("Honeycomb LvxScat path not found.  The program lvxscat is neither in the folder of the setting " +
                std::string(kLvxScatPathSetting) + " nor beside this program.");
    return {};
  }
  while (true) {
    ShowMessage("Honeycomb LvxScat path not found.  Please select lvxscat.");
    FileDialogOptions options;
    options.filter = "All files (*) |*||";
    const std::optional<std::string> chosen = GetUserInterface().ChooseOpenFile(options);
    if (!chosen) return {};
    const fs::path file = fs::absolute(*chosen).lexically_normal();
    if (IsProgramFile(file)) {
      // Only the folder is stored, since the lookup at the top adds the program name itself. A
      // chosen file that cannot be run is not stored and the dialog comes up again.
      ini.SetString(kSettingsSection, kLvxScatPathSetting, file.parent_path().string());
      return file.string();
    }
  }
}

std::string LvxScat::workFolder() { return workFolderOf(RunningProgram().m_strMainDatabasePath); }

std::string LvxScat::workFolderOf(const std::string& database) {
  // The work folder lies beside the main database, or in the program's data folder when no
  // database is set. A database path without a folder part falls back to the current directory.
  fs::path base = database.empty() ? fenrik::paths::ProgramDataFolder() : fenrik::paths::FromStoredPath(database).parent_path();
  if (base.empty()) base = fs::current_path();
  return (base / "LvxScat").string();
}

// ---- Checks and inputs -----------------------------------------------------------------------

std::pair<bool, bool> LvxScat::precalcChecks(const std::string& input, const std::string& output,
                                             const LvxScatChecksumPolicy& policy) {
  // Leaves two members behind for createBSDFInThread and its tasks: m_checksum, which goes into
  // the result file, and m_program. It therefore has to run for the same input before the
  // generation is started.
  Log("Begin LvxScat::precalcChecks(" + input + ", " + output + ")");
  const std::string text = ReadInputText(input);
  Log("Finished reading input file into string.");
  m_checksum = LvxScatInputChecksum(text);
  Log("Finished hashing the input file.");
  const checksumFlowControl flow = policy(m_checksum, output);
  Log("Finished getting checksum behavior.");
  // With no generation wanted the program is not searched for, so the user is not troubled with a
  // file dialog for it.
  if (!flow.first) {
    Log("std::get<0>(checksumFlowControl) == false");
    return {false, flow.second};
  }
  m_program = findLvxScatPath();
  Log("Found lvxscatPath: " + m_program);
  if (m_program.empty()) {
    Log("lvxscatPath.empty()");
    return {false, false};
  }
  Log("End LvxScat::precalcChecks");
  return {true, true};
}

// Writes one scene file per band. The bands share the same polygons and differ only in the seven
// trans parameters taken from each segment. The order of the names is kept in the returned list,
// so SOLAR is the first band whose result later supplies the skeleton.
std::vector<std::string> LvxScat::generateRadFile(const ShadeBoundaryModel& model, const std::string& folder) {
  Log("Begin generateRadFile(" + folder + ")");
  std::vector<std::string> geometry;
  static const char* const kNames[] = {"SOLAR.rad", "VISIBLE.rad", "TIR.rad"};
  for (int band = 0; band < 3; ++band) {
    const std::string path = (fs::path(folder) / kNames[band]).string();
    std::FILE* f = OpenOutputFile(path, "w");
    if (!f) Fail("LvxScat error:  Error attempting to create scene file: " + path);
    const auto params = [&](const ShadeBoundarySegment& s) {
      return band == 0 ? s.solar : band == 1 ? s.visible : s.infrared;
    };
    // The three loops follow the scene format, where a modifier has to be defined before it is
    // used: the trans material, then the mixfunc that names it, then the polygon that names the
    // mixfunc.
    for (const ShadeBoundarySegment& s : model.segments) {
      const double* p = params(s);
      std::fprintf(f, "void trans trans_segment_%d\n0 0 7\n%f %f %f %f %f %f %f\n\n", s.id, p[0], p[1], p[2], p[3],
                   p[4], p[5], p[6]);
    }
    // Rdot is positive for a ray that meets the front of a surface. The mixture is then the trans
    // material, and otherwise void, so a ray from behind passes through unaffected.
    for (const ShadeBoundarySegment& s : model.segments)
      std::fprintf(f, "void mixfunc segment_%d\n4 trans_segment_%d void if(Rdot,1,0) .\n0\n0\n\n", s.id, s.id);
    // The four corners make a strip from -1 to 1 along the first axis, with the model's y on the
    // second and its x on the third. Their order fixes which side is the front, and thus the sign
    // of Rdot above; swapping the two end points would turn the segment round.
    for (const ShadeBoundarySegment& s : model.segments)
      std::fprintf(f, "segment_%d polygon polygon_%d\n0 0 12\n1 %f %f 1 %f %f -1 %f %f -1 %f %f\n\n", s.id, s.id,
                   double(s.y[0]), double(s.x[0]), double(s.y[1]), double(s.x[1]), double(s.y[1]), double(s.x[1]),
                   double(s.y[0]), double(s.x[0]));
    // The error flag has to be read while the stream is open. fclose is tested as well, because
    // buffered text may only fail to reach the disk there.
    const bool written = std::ferror(f) == 0;
    if (std::fclose(f) != 0 || !written) Fail("LvxScat error:  Error attempting to write scene file: " + path);
    geometry.push_back(path);
  }
  Log("End generateRadFile");
  return geometry;
}

void LvxScat::writeMgfFile(const LvxCombRecord& record, const std::string& folder, std::vector<std::string>& geometry) {
  // The band name lives on in the file names: band "TIR" gives TIR.mgf here and TIR.xml as its
  // result, and createResultFile finds the infrared band by that ending.
  const auto [code, text] = record.model.GenerateMgf();
  if (code != 0) Fail("LvxComb error: LvxComb returned error " + std::to_string(code));
  CheckBandFileName(record.band);
  const std::string path = (fs::path(folder) / (record.band + ".mgf")).string();
  if (const std::string problem = OutputFileProblem(path); !problem.empty())
    Fail("LvxScat error:  Error attempting to create MGF file: " + problem);
  std::ofstream out(OutputFileTarget(path), std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test brings out an error from the last flush, which would go unnoticed
  // otherwise.
  out.close();
  if (!out) Fail("LvxScat error:  Error attempting to create MGF file: " + path);
  geometry.push_back(path);
}

std::pair<std::vector<LvxScatBandRun>, std::vector<std::string>> LvxScat::doPreCalc(const std::string& input,
                                                                                   const std::string& program,
                                                                                   int rayCount,
                                                                                   const ShadeBoundaryModel* model) {
  // Turns the input into geometry files and one prepared run for each of them. Failures are shown
  // and then thrown, and no process has been started by then. A model passed in by the caller is
  // used as it is; otherwise a kldx input is read here.
  Log("Begin LvxScat::doPreCalc(" + input + ", " + program + ", " + std::to_string(rayCount) + ")");
  const bool kalde = IsKaldeModel(input);
  bool pleated = false;
  std::vector<LvxCombRecord> records;
  // Declared out here because model may be pointed at it and is used until the end of the method.
  ShadeBoundaryModel read;
  if (kalde) {
    if (!model) {
      if (readKLDXfile(input, read) != 0) throw -1;  // the reader showed its message
      model = &read;
    }
  } else {
    records = ReadAndBuildLvxCombModels(input, pleated);
    if (records.empty()) Fail("LvxComb error: the shade description names no wavelength band.");
  }
  const std::string folder = workFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) Fail("LvxScat error:  Error attempting to create the folder " + folder);

  std::vector<std::string> geometry;
  if (kalde) geometry = generateRadFile(*model, folder);
  else
    for (const LvxCombRecord& r : records) writeMgfFile(r, folder, geometry);

  const std::string options =
      RunningProgram().m_IniFile.GetString(kSettingsSection, kLvxScatParamsSetting, kLvxScatDefaultParams);
  const std::vector<std::string> words = SplitGeneratorOptions(options);
  std::vector<LvxScatBandRun> runs;
  std::vector<std::string> results;
  for (std::size_t i = 0; i < geometry.size(); ++i) {
    double w = 0.0, d = 0.0;
    if (kalde) {
      w = model->extent[3] - model->extent[2];
      d = model->extent[5] - model->extent[4];
    } else {
      // writeMgfFile adds exactly one path per record, in order, so index i means the same band in
      // geometry and in records.
      const LvxCombModel& m = records[i].model;
      w = m.c;
      const double s = m.e;
      // The root is the height of a right triangle with hypotenuse s over half of w. With s = 5
      // and w = 6 it is 4, which is the depth when pleated; otherwise two such heights and m.d are
      // added, so m.d = 1 gives 9.
      d = pleated ? std::sqrt(s * s - w * w / 4) : 2 * std::sqrt(s * s - w * w / 4) + m.d;
    }
    LvxScatBandRun run;
    run.program = program;
    const std::string base = WithoutExtension(geometry[i]);
    if (!writeBatchFile(fs::path(program).parent_path().string(), run, geometry[i], base + ".xml", base + ".log", d, w,
                        words, rayCount, kalde))
      Fail("LvxScat error:  Error attempting to remove the earlier result " + base + ".xml");
    // The path has to be copied before the next line moves the run away.
    results.push_back(run.resultPath);
    runs.push_back(std::move(run));
  }
  Log("End LvxScat::doPreCalc");
  return {std::move(runs), std::move(results)};
}

bool LvxScat::writeBatchFile(const std::string& lvxscatFolder, LvxScatBandRun& run, const std::string& geometryPath,
                            const std::string& resultPath, const std::string& errorPath, double depth, double width,
                            const std::vector<std::string>& options, int rayCount, bool isScene) {
  // Writes no file: it fills in the run and deletes what an earlier run left at its two output
  // paths. False means that a file could not be deleted.
  run.name = NameOf(geometryPath);
  run.resultPath = resultPath;
  run.errorPath = errorPath;
  // A result of an earlier request must never stand in for this one's.
  std::error_code ec;
  for (const std::string& stale : {resultPath, errorPath}) {
    // Removing a file that does not exist sets no error, so a first run passes; only a file that
    // is there and stays stops the request.
    fs::remove(stale, ec);
    if (ec) return false;
  }
  run.args = options;
  // The user's options come first and the fixed arguments after them. The six numbers after -dim
  // are three pairs of minimum and maximum: a width of 3 and a depth of 0.5 give -.001 .001 -1.5
  // 1.5 -0.5 0.
  for (const std::string& a : {std::string("-c"), std::to_string(rayCount), std::string("-dim"), std::string("-.001"),
                               std::string(".001"), Default(-width / 2), Default(width / 2), Default(-depth),
                               std::string("0")})
    run.args.push_back(a);
  if (!isScene) run.args.push_back("+mgf");
  run.args.push_back(geometryPath);
  // The dot stands for the directory the process runs in, which runStuff sets to the folder of the
  // result file.
  run.environment = {{"LVXPATH", ".:" + lvxscatFolder}};
  return true;
}

// ---- Running ---------------------------------------------------------------------------------

void ProcessRunner::runStuff(const std::vector<LvxScatBandRun>& runs,
                             const std::function<void(int, double, const std::string&)>& status,
                             const std::function<bool()>& cancelQuery, const std::function<void(int)>& startedPid) {
  // Runs the bands one after another and blocks until they are over, with all callbacks made on
  // the calling thread. Each band that ends or fails reports an equal share of progress, 0.25 for
  // four bands. A band that exits with an error does not stop the next, but one that cannot be
  // started ends the whole run without the final status.
  Log("Begin ProcessRunner::runStuff");
  const double share = runs.empty() ? 0.0 : 1.0 / static_cast<double>(runs.size());
  for (const LvxScatBandRun& run : runs) {
    if (cancelQuery()) {
      Log("Canceled is true, breaking");
      break;
    }
    // The joined line serves the log only. The process gets its arguments as a list, so a blank in
    // a path needs no quoting.
    std::string commandLine = run.program;
    for (const std::string& a : run.args) commandLine += " " + a;
    Log("Starting to run: " + commandLine + " > " + run.resultPath);
    status(RUNNING, 0.0, "Running: " + run.name);
    ChildProcess child;
    ChildProcessOptions options;
    // The generator may start processes of its own. In a group of their own they can be ended
    // together by TerminateGroup, without touching this program.
    options.ownProcessGroup = true;
    options.truncateOutput = true;
    options.errorFile = run.errorPath;
    options.environment = run.environment;
    std::string error;
    if (!child.Start(run.program, run.args, fs::path(run.resultPath).parent_path().string(), run.resultPath, false,
                     &error, options)) {
      Log("Error in command: " + run.program + " Error: " + error);
      status(HADERROR, share, "Error running: " + run.name + " (" + error + ")");
      Log("Finished HADERROR callback");
      Log("Finished closing process handle");
      return;
    }
    // startedPid is optional, and calling an empty std::function would throw. status and
    // cancelQuery are called untested and must be set.
    if (startedPid) startedPid(child.Pid());
    int code = child.Poll();
    bool cancelledNow = false;
    while (code == ChildProcess::kStillActive) {
      // The wait between polls bounds how late a cancel or the end of the process is noticed,
      // about a fifth of a second.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (cancelQuery()) {
        Log("Cancel detected in ProcessRunner::runStuff");
        status(CANCELED, 0.0, "Canceled");
        Log("Finished canceled callback in ProcessRunner::runStuff");
        child.TerminateGroup(2.0);
        Log("Finished ending the process group for cancelation in ProcessRunner::runStuff");
        cancelledNow = true;
        break;
      }
      code = child.Poll();
    }
    // This relies on cancelQuery staying true once it has been: the test at the top of the loop
    // has to see it again, or the next band would start.
    if (cancelledNow) continue;  // the next pass leaves the loop
    if (code == 0) {
      status(FINISHED_WAVELENGTH, share, "Finished running: " + run.name);
    } else {
      Log("Got unexpected status code: " + std::to_string(code));
      std::string detail;
      if (IsReadableLibraryFile(run.errorPath)) {
        std::ifstream err(run.errorPath);
        // Only the first line of the error file goes into the status text; the rest stays in the
        // file.
        std::getline(err, detail);
      }
      if (!detail.empty()) Log("lvxscat: " + detail);
      status(HADERROR, share, "Error running: " + run.name + (detail.empty() ? std::string() : " (" + detail + ")"));
      Log("Finished callback for unexpected status code");
    }
  }
  // Posted after a Cancel too: the bands that ran are over either way.
  status(FINISHED_ALL_WAVELENGTHS, 0.0, "Finished running LvxScat on all wavelengths.");
  Log("Finished FINISHED_ALL_WAVELENGTHS callback for ProcessRunner::runStuff");
  Log("End ProcessRunner::runStuff");
}

// ---- Worker ----------------------------------------------------------------------------------

LvxScatWorker::LvxScatWorker(std::vector<Task> tasks) : m_tasks(std::move(tasks)) {
  // The thread starts at once but run() holds it before the first task as long as the state is
  // Suspended.
  m_thread = std::thread([this] { run(); });
}

// A worker that was never resumed is woken as Abandoned and ends without running a task. One that
// is already running is waited for, not cancelled, so this can take as long as the remaining
// tasks. The join is needed because destroying a joinable std::thread ends the program.
LvxScatWorker::~LvxScatWorker() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::Suspended) m_state = State::Abandoned;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

bool LvxScatWorker::resume() {
  {
    // The state changes under the mutex so that run() cannot miss the wake-up between testing it
    // and going to sleep. Only the first call succeeds; later ones find another state and return
    // false.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::Suspended) return false;
    m_state = State::Resumed;
  }
  m_wake.notify_one();
  return true;
}

void LvxScatWorker::join() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::Suspended) return;  // nothing would ever end it
  }
  // The lock is released by now, as run() needs the mutex to get past its wait. A second call
  // finds the thread no longer joinable and returns.
  if (m_thread.joinable()) m_thread.join();
}

void LvxScatWorker::run() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return m_state != State::Suspended; });
    if (m_state == State::Abandoned) return;
  }
  // Each task is destroyed once it has run.
  for (Task& task : m_tasks) {
    task();
    task = nullptr;
  }
  m_exitCode = m_tasks.empty() ? 1 : 0;
  // Called on the worker's own thread after the exit code is set. The callback must not join or
  // destroy the worker, since a thread cannot join itself.
  if (m_onEnd) m_onEnd();
}

std::pair<bool, std::unique_ptr<LvxScatWorker>> LvxScat::createBSDFInThread(const std::string& input,
                                                                            const std::string& output,
                                                                            float permeabilityFactor,
                                                                            const ShadeBoundaryModel* model,
                                                                            int rayCount,
                                                                            std::function<void(int)> startedPid) {
  // The input files are prepared here on the caller's thread, so messages about them appear before
  // a worker exists. The returned worker has to be resumed for anything to run, and false comes
  // with a null worker.
  Log("Begin LvxScat::createBSDFInThread(" + input + ", " + output + ", " + std::to_string(permeabilityFactor) +
      ", ..., " + std::to_string(rayCount) + ")");
  if (m_program.empty()) m_program = findLvxScatPath();
  if (m_program.empty()) {
    Log("lvxscatPath.empty()");
    return {false, nullptr};
  }
  // Throws after showing its message; nothing has been started then.
  std::pair<std::vector<LvxScatBandRun>, std::vector<std::string>> lists =
      doPreCalc(input, m_program, rayCount, model);

  // The tasks hold copies of everything but this object, which outlives the worker.
  const LvxScatPost post = m_postTarget ? m_postTarget : LvxScatPost([](LvxScatProgressInfo) {});
  // Cleared before the worker exists, so that a true value can only come from this request's
  // createResultFile.
  m_resultWritten = false;
  std::vector<LvxScatWorker::Task> tasks;
  // The order of the two tasks matters: this one sets m_bandFailed and leaves the band files that
  // the next one tests and reads.
  tasks.emplace_back([this, runs = std::move(lists.first), post, startedPid = std::move(startedPid)] {
    runCalcs(runs, post, startedPid);
  });
  tasks.emplace_back([this, results = std::move(lists.second), output, permeabilityFactor, post] {
    m_resultWritten = createResultFile(results, output, permeabilityFactor, post);
  });
  std::unique_ptr<LvxScatWorker> worker;
  Log("Prior to starting the LvxScat worker");
  // Starting a thread can fail with an exception when the system has no more to give. It is logged
  // and becomes a plain false for the caller.
  try {
    worker = std::make_unique<LvxScatWorker>(std::move(tasks));
    Log("LvxScat worker created without throwing");
  } catch (const std::exception& e) {
    Log(std::string("Creating the LvxScat worker threw std::exception: ") + e.what());
  } catch (...) {
    Log("Creating the LvxScat worker threw unknown exception: ");
  }
  if (!worker) {
    Log("The LvxScat worker is a null pointer");
    return {false, nullptr};
  }
  Log("End LvxScat::createBSDFInThread");
  return {true, std::move(worker)};
}

void LvxScat::postStatusF(int status, double value, const std::string& text) {
  Log("postStatusF called");
  if (!m_postTarget) return;
  Log("mainHwnd found in postStatusF");
  m_postTarget({status, value, text});
}

bool LvxScat::runCalcs(const std::vector<LvxScatBandRun>& runs, const LvxScatPost& post,
                       const std::function<void(int)>& startedPid) {
  // Passes each status on to post and notes failures on the way. The first message carries the
  // number of bands as its value. The worker's task does not use the return value;
  // createResultFile looks at cancelled and m_bandFailed itself.
  Log("Begin LvxScat::runCalcs");
  m_bandFailed = false;
  post({PRE_RUN_INFO, static_cast<double>(runs.size()), {}});
  Log("About to call runLvxScat");
  Log("Begin LvxScat::runLvxScat");
  std::size_t finished = 0;
  ProcessRunner::runStuff(
      runs,
      [&](int status, double value, const std::string& text) {
        Log("LvxScat::runLvxScat postStatusF called");
        if (status == HADERROR) {
          // Only the first failure's text is kept, while later ones are still posted.
          if (!m_bandFailed) m_failure = text;
          m_bandFailed = true;
        }
        if (status == FINISHED_WAVELENGTH) ++finished;
        post({status, value, text});
      },
      [this] { return cancelled.load(); }, startedPid);
  // A run that stopped early (a band that could not start) leaves bands without a result.
  if (finished != runs.size() && !cancelled && !m_bandFailed) {
    m_failure = "Not every band was run.";
    m_bandFailed = true;
  }
  Log("End LvxScat::runLvxScat");
  Log("Finished calling runLvxScat");
  Log("End LvxScat::runCalcs");
  return !cancelled && !m_bandFailed;
}

// ---- The result file -------------------------------------------------------------------------

namespace {

pugi::xml_node LayerOf(const pugi::xml_document& doc) {
  // pugixml gives an empty node for a missing child, and asking that for a child is allowed. A
  // document without this path therefore gives a node that tests false.
  return doc.child("WindowElement").child("Optical").child("Layer");
}

void ReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

std::string NodeText(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// The WavelengthData blocks of a band file as XML texts; the solar band's blocks relabelled
// from the visible ones the generator writes.
std::vector<std::string> readWavelengthBlocks(const std::string& path) {
  std::vector<std::string> blocks;
  pugi::xml_document doc;
  if (!IsReadableLibraryFile(path) || !doc.load_file(path.c_str())) return blocks;
  // The band is known by its file name alone, in any case, so the SOLAR.xml that comes from
  // SOLAR.rad matches.
  const bool solar = path.size() >= 9 && Lower(path.substr(path.size() - 9)) == "solar.xml";
  for (const pugi::xml_node data : LayerOf(doc).children("WavelengthData")) {
    // The blocks are handed out as text because the nodes belong to doc, which is gone when the
    // function returns. Text also lets the labels be replaced wherever they stand in the block.
    std::string text = NodeText(data);
    if (solar) {
      ReplaceFirst(text, "Visible", "Solar");
      ReplaceFirst(text, "CIE Illuminant D65 1nm.ss", "ASTM 891 direct 1.5 atmosphere");
      ReplaceFirst(text, "ASTM E308 1931 Y.dsp", "Flat");
    }
    blocks.push_back(std::move(text));
  }
  return blocks;
}

// Hemispherical (diffuse-mean) transmittance and reflectance of both sides of the infrared band.
bool computeTirProperties(const std::string& path, double& tf, double& tb, double& rf, double& rb) {
  AngleBasis basis;
  bool columns = true;
  if (ReadBsdfXmlAngleBasis(path, basis, columns) != 0) return false;
  // Index k means the same direction in texts, have, kDirections and values, and the outputs at
  // the end rely on that order. If a direction occurs twice, the last block counts.
  std::string texts[4];
  bool have[4] = {false, false, false, false};
  static const char* const kDirections[] = {"Transmission Front", "Transmission Back", "Reflection Front",
                                            "Reflection Back"};
  for (const std::string& blockText : readWavelengthBlocks(path)) {
    pugi::xml_document block;
    if (!block.load_string(blockText.c_str())) continue;
    const pugi::xml_node b = block.child("WavelengthData").child("WavelengthDataBlock");
    const std::string direction = b.child("WavelengthDataDirection").child_value();
    for (int k = 0; k < 4; ++k)
      if (direction == kDirections[k]) {
        texts[k] = b.child("ScatteringData").child_value();
        have[k] = true;
      }
  }
  const int n = basis.patchTotal;
  const std::vector<double> phis = basis.GetPatchPhis();
  double values[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    if (!have[k]) return false;
    std::vector<double> m;
    try {
      m = SplitNumbers(texts[k], "\t ,");
    } catch (const std::invalid_argument&) {
      return false;
    }
    // The integrator gets a full matrix of n by n values, so a shorter list has to be refused
    // first; a basis of 145 patches needs 21025 numbers.
    if (m.size() < static_cast<std::size_t>(n) * n) return false;
    std::vector<double> work(static_cast<std::size_t>(n), -1.0);
    if (BDFIntegrator(basis.ringCount, basis.patchCounts.data(), basis.thetas.data(), phis.data(), n, m.data(),
                      &values[k], work.data(), 1, 0) != 0)
      return false;
  }
  // The outputs are set only once all four directions have been integrated, so a false return
  // leaves the caller's values untouched.
  tf = values[0];
  tb = values[1];
  rf = values[2];
  rb = values[3];
  return true;
}

// Whether a band's result is a BSDF XML file with its WavelengthData and the two markers the
// skeleton is cut at.
bool IsBandResult(const std::string& path) {
  const std::string text = ReadWhole(path);
  if (text.find("</Geometry>") == std::string::npos || text.find("</Layer>") == std::string::npos) return false;
  pugi::xml_document doc;
  // Text that holds both markers can still be malformed XML, so the file has to parse as well.
  if (!doc.load_file(path.c_str())) return false;
  return static_cast<bool>(LayerOf(doc).child("WavelengthData"));
}

}  // namespace

std::string makeResultSkeleton(const std::string& firstBand) {
  // Drops everything between the end of Geometry and the end of Layer, which makes room for the
  // data of all bands: "A</Geometry>B</Layer>C" becomes "A</Geometry></Layer>C". Missing markers,
  // or markers in the other order, give empty text.
  const std::size_t geometryEnd = firstBand.find("</Geometry>");
  const std::size_t layerEnd = firstBand.find("</Layer>");
  if (geometryEnd == std::string::npos || layerEnd == std::string::npos || layerEnd < geometryEnd) return {};
  return firstBand.substr(0, geometryEnd) + "</Geometry>" + firstBand.substr(layerEnd);
}

bool LvxScat::createResultFile(const std::vector<std::string>& results, const std::string& output, float permeability,
                               const LvxScatPost& post) {
  // Either the whole result is written or the old file stays: each refusal is logged, posted as
  // HADERROR and returns false. A cancelled request ends here without any message.
  if (cancelled) return false;
  post({GENERATING_RESULTS, 0.0, "Creating result file."});
  const auto refuse = [&](const std::string& why) {
    Log("LvxScat::createResultFile: " + why + "; " + output + " is left as it was");
    post({HADERROR, 0.0, why});
    return false;
  };
  if (m_bandFailed) return refuse("A band of the generation failed: no result file is written.");
  if (results.empty()) return refuse("No band was generated: no result file is written.");
  std::string tirPath;
  // All bands are checked before anything is built, so one damaged file cannot lead to a result
  // that lacks a band.
  for (const std::string& path : results) {
    if (!IsBandResult(path)) return refuse("The band result " + NameOf(path) + " is missing or damaged.");
    if (EndsWith(path, "TIR.xml")) tirPath = path;
  }
  if (tirPath.empty()) return refuse("No infrared band was generated: no result file is written.");

  // The first band supplies all that the bands have in common, including the Material element that
  // is completed below.
  const std::string skeleton = makeResultSkeleton(ReadWhole(results.front()));
  pugi::xml_document doc;
  if (!doc.load_string(skeleton.c_str())) return refuse("The band result " + NameOf(results.front()) + " is damaged.");
  pugi::xml_node root = doc.child("WindowElement");
  pugi::xml_node layer = root.child("Optical").child("Layer");
  pugi::xml_node material = layer.child("Material");
  if (!layer || !material) return refuse("The band result " + NameOf(results.front()) + " has no material.");

  // The infrared band's blocks are left out. Only the integrated values and the DataDefinition of
  // that file go into the result.
  for (const std::string& path : results) {
    if (EndsWith(path, "TIR.xml")) continue;
    for (const std::string& text : readWavelengthBlocks(path)) {
      pugi::xml_document block;
      if (block.load_string(text.c_str())) layer.append_copy(block.first_child());
    }
  }
  double tf = 0, tb = 0, rf = 0, rb = 0;
  if (!computeTirProperties(tirPath, tf, tb, rf, rb))
    return refuse("The infrared band result " + NameOf(tirPath) + " cannot be integrated.");
  // What is neither transmitted nor reflected is absorbed, and in the infrared that share equals
  // the emissivity. A front transmittance of 0.05 with a reflectance of 0.15 gives 0.80.
  material.append_child("TIR").text().set(Significant(tf, 17).c_str());
  material.append_child("EmissivityFront").text().set(Significant(1.0 - tf - rf, 17).c_str());
  material.append_child("EmissivityBack").text().set(Significant(1.0 - tb - rb, 17).c_str());

  // The value goes into an element that is already there, under either of the two names, and a new
  // one is added only when both are missing. The material thus does not end up with two competing
  // values.
  pugi::xml_node permeable = material.child("PermeabilityFactor");
  if (!permeable && material.child("EffectiveOpennessFraction")) permeable = material.child("EffectiveOpennessFraction");
  if (!permeable) permeable = material.append_child("PermeabilityFactor");
  permeable.text().set(Significant(permeability, 9).c_str());

  pugi::xml_document tir;
  // The skeleton's cut removes whatever stood between the two markers, so the definition is copied
  // back in after the wavelength blocks.
  if (tir.load_file(tirPath.c_str()))
    if (const pugi::xml_node definition = LayerOf(tir).child("DataDefinition")) layer.append_copy(definition);
  // Written in plain decimal, the form that ReadResultChecksum parses when the next request
  // compares it with its input.
  root.append_child("Checksum").text().set(std::to_string(m_checksum).c_str());

  // Written beside the output and moved over it, so a failed write leaves the old file; only a
  // regular file is replaced (a link's file, not the link), never a device or a pipe.
  if (const std::string problem = OutputFileProblem(output); !problem.empty())
    return refuse("The result file cannot be written: " + problem);
  const std::string temporary = PartFileBeside(OutputFileTarget(output));
  // The temporary path gets the same check as the output, and a null part stands for every way in
  // which it could not be opened.
  std::FILE* part = OutputFileProblem(temporary).empty() ? OpenOutputFile(temporary, "wb") : nullptr;
  // The lambda runs only when the file is open. The error flag is read inside it, before the close
  // below.
  const bool saved = part && [&] {
    pugi::xml_writer_file writer(part);
    doc.save(writer, "  ");
    return std::ferror(part) == 0;
  }();
  // The file has to be closed whether or not the writing worked. A failed close sets part to null,
  // so the next test treats it like a failed write.
  if (part && std::fclose(part) != 0) part = nullptr;
  if (!saved || !part) {
    // The error of this clean-up is ignored on purpose, as the failed write is what gets reported.
    std::error_code ec;
    fs::remove(temporary, ec);
    return refuse("The result file " + output + " cannot be written.");
  }
  if (std::string why; !CommitPartFile(temporary, OutputFileTarget(output), why))
    return refuse("The result file " + output + " cannot be written.");
  return true;
}
