/*
 * Models a cellular shade in KALDE, runs that program, and carries heat-flow values between it and
 * the glazing calculation. The shared state is one fixed-name template file in the debug folder:
 * createKLDXfile fills it and makes the first run. After that, updateKLDXfileWResults writes new
 * boundary films into it, callKALDE solves it again and getKaldeTemplateResults reads resistances
 * from it. A film update needs the results of an earlier run, because it takes its lengths from
 * them. LocateKalde passes the program's path to callKALDE through the KaldePath setting. Two runs
 * sharing a debug folder would overwrite each other's template.
 */
#include "shading/kalde/KaldeRuns.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <pugixml.hpp>

#include "base/LibraryFileCheck.h"
#include "platform/paths/OutputFileCheck.h"
#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/Units.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "glzsys/CellularShadeServices.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/CellularShadeIteration.h"
#include "glzsys/engine/EngineDebugFiles.h"
#include "kalde/ShadeBoundaryModel.h"
#include "platform/dao/DaoException.h"
#include "platform/paths/Paths.h"
#include "platform/process/ChildProcess.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingLayerXml.h"
#include "shading/kalde/CellularKaldeModel.h"

namespace fs = std::filesystem;

namespace fenrik::shading {

namespace {

constexpr int kDefaultTimeoutSeconds = 600;
constexpr int kVersionTimeoutSeconds = 30;
constexpr const char* kFailedSimulation =
    "Simulation in KALDE failed.\nPlease open KLDX file linked through the Shading Layer Library in KALDE and "
    "correct issues.";

void Log(const std::string& text) { AddInfoToDefaultLog(text, true); }

IniFile& Settings() { return RunningProgram().m_IniFile; }

std::string Lower(std::string s) {
  // The argument goes through unsigned char because tolower is undefined for negative values,
  // which a plain char holds for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Also takes off the carriage return that getline leaves on a line ending in CR LF; with it, the
// exact comparison of the log's status text would fail.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string Trim(std::string s) {
  s = TrimRight(std::move(s));
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : s.substr(first);
}

// A path that does not exist counts as success, since remove reports no error for it; false means
// that something is there and could not be removed.
bool RemoveIfPresent(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return !ec;
}

std::string DebugFolder() { return RunningProgram().GetDebugFolder(); }

// A number that is all of the text; nothing otherwise.
bool ParseNumber(const char* text, double& value) {
  // Null and empty text are refused before strtod, which would otherwise turn the empty string
  // into 0.
  if (!text || !*text) return false;
  char* end = nullptr;
  // Only white space may follow the number: "12.5 " gives 12.5, while "12.5 mm" stops at the m and
  // is refused, as are inf and nan. The value may have been changed even when the result is false,
  // so callers must not use it then.
  value = std::strtod(text, &end);
  while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  return end && *end == '\0' && std::isfinite(value);
}

// The value of an element's second attribute (the first is its unit).
bool SecondAttribute(const pugi::xml_node& node, double& value) {
  // The attribute is picked by position, not by name, so a file that puts the value before the
  // unit would be read wrongly or refused.
  const pugi::xml_attribute first = node.first_attribute();
  const pugi::xml_attribute second = first ? first.next_attribute() : pugi::xml_attribute();
  return second && ParseNumber(second.value(), value);
}

// The password file of a run: created for the user alone, removed when the run is over.
class PasswordFile {
 public:
  // The folder must end in a separator, because the name is appended directly. Process ID and
  // counter keep names apart between processes and within one, for example "kalde-1234-1.pw" for
  // the first file of process 1234. A failure shows only as an empty Path(), which the caller has
  // to test.
  PasswordFile(const std::string& folder, const std::string& password) {
    static std::atomic<int> counter{0};
    const std::string path = folder + "kalde-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".pw";
    // With O_EXCL an existing file or link of this name makes the open fail instead of being
    // written to, and mode 0600 applies from the moment of creation, so there is no time at which
    // others can read the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string line = password + "\n";
    // A short write counts as failure and the partial file is removed at once; the destructor
    // would not do it, because m_path stays empty.
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (written)
      m_path = path;
    else
      RemoveIfPresent(path);
  }
  ~PasswordFile() {
    if (!m_path.empty()) RemoveIfPresent(m_path);
  }
  // A copy would hold the same path, and the first of the two to be destroyed would remove the
  // file while the other still needs it.
  PasswordFile(const PasswordFile&) = delete;
  PasswordFile& operator=(const PasswordFile&) = delete;
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// Waits for the child up to the time-out: its exit code, or nothing after it was stopped.
std::optional<int> WaitWithTimeout(ChildProcess& child, int seconds) {
  // A time-out of zero or below is raised to one second. The steady clock keeps the deadline
  // unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(seconds, 1));
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    const int code = child.Poll();
    // The exit code is looked at before the deadline, so a child that ends just as time runs out
    // is still reported as finished.
    if (code != ChildProcess::kStillActive) return code;
    if (std::chrono::steady_clock::now() >= deadline) {
      child.TerminateGroup(2.0);
      return std::nullopt;
    }
    PumpMessages();
    std::this_thread::sleep_for(pause);
    // The pause doubles from 5 ms through 10, 20, 40 and 80 to a ceiling of 100 ms: short runs are
    // noticed quickly, and long ones cost little polling while messages are still pumped about ten
    // times a second.
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

bool IsKaldeProgramName(const fs::path& path) {
  const std::string name = Lower(path.filename().string());
  return name == "kalde" || name == "kalde7.exe";
}

// Relative paths are refused, so the answer does not depend on the current folder, and a directory
// fails even though it may carry the execute bit.
bool IsProgram(const fs::path& path) {
  std::error_code ec;
  return path.is_absolute() && fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The shading layer of the ID in the main database.
bool FindLayer(CShadingLayerRS& shade, std::int32_t id) {
  shade.Open();
  return shade.FindID(id);
}

// The glazing system's cellular layer that gets a KALDE model (pleated shades need no run).
bool RequireKaldeModel(std::int32_t glzSysID, int* layerIndex, std::int32_t* shadeID, bool* found) {
  // found must not be null and says only whether the glazing system exists; the return value says
  // whether one of its layers needs a model. The two other pointers may be null and are written
  // only when the result is true, so callers set their own defaults first.
  CGlzSysRS system;
  system.Open();
  *found = system.FindID(glzSysID, 0);
  if (!*found) return false;
  int basisCount = 0, position = -1, layerID = -1;
  std::string path;
  if (!system.requireKaldeCalc(&basisCount, &position, &layerID, &path)) return false;
  CShadingLayerRS shade;
  if (!FindLayer(shade, layerID)) return false;
  // requireKaldeCalc alone does not settle the matter: a layer that is neither a KALDE file nor of
  // the cellular device type, such as a pleated shade, is turned down here.
  if (shade.m_Type != SHADETYPE_KALDE_FILE && shade.GetBSDFDeviceType() != kBsdfDeviceCellularShade) return false;
  if (layerIndex) *layerIndex = position;
  if (shadeID) *shadeID = layerID;
  return true;
}

// cellKind 0 is a single cell and 1 a cell in cell. Each refusal shows its own message and returns
// -1 before anything is written, so the template path is touched only by the last statement, whose
// return code is passed on.
int BuildCellModel(CShadingLayerRS& shade, int cellKind, const std::string& templatePath) {
  CellularShadeDescription cell;
  if (shade.ReadCellularShadeDescription(cell) != 0) {
    ShowMessage(cell.ErrorText.empty() ? "The cellular shade description of " + shade.m_Name + " cannot be read."
                                       : cell.ErrorText);
    return -1;
  }
  // One side-wall length per cell: more (or fewer) cannot be matched to the cells.
  const std::size_t walls = cellKind == 0 ? 1 : 2;
  if (cell.SideWallLengths.size() != walls) {
    ShowMessage("The cell of " + shade.m_Name + " has " + std::to_string(cell.SideWallLengths.size()) +
                " side wall lengths: " + (cellKind == 0 ? "a single cell has exactly one." : "a cell in cell has exactly two."));
    return -1;
  }
  // Index 0 is the inner wall and index 1 the outer one; the size check above makes both present.
  // This message is for an outer wall that is longer but leaves a cavity thinner than one wall. An
  // outer wall that is not longer skips this branch and is left to the model builder.
  if (cellKind == 1 && cell.SideWallLengths[1] > cell.SideWallLengths[0] &&
      CellInCellCavityWidth(cell) < kCellWallThickness) {
    const auto mm = [](double v, int decimals) { return std::string(FormatValue(v, decimals, 0, 0)); };
    const std::string outer = mm(cell.SideWallLengths[1], 4), inner = mm(cell.SideWallLengths[0], 4);
    const std::string wall = mm(kCellWallThickness, 2), runs = mm(CellInCellCavityWidth(cell), 4);
    ShowMessage("The cell of " + shade.m_Name + " cannot be modelled: in a cell in cell the outer side wall (" + outer +
                " mm) must run at least " + wall + " mm (a wall's thickness) further out than the inner one (" + inner +
                " mm) at mid-height, to leave a cavity between them; it runs " + runs + " mm further.");
    return -1;
  }
  KaldeModel model;
  // The builder reports only true or false, so the message below has to list all the conditions
  // instead of naming the one that failed.
  const bool built = cellKind == 0 ? BuildSingleCellModel(cell, model) : BuildCellInCellModel(cell, model);
  if (!built) {
    ShowMessage("The cell of " + shade.m_Name +
                " cannot be modelled: its height must be positive, each side wall at least half the cell height, "
                "the inner wall or the side walls longer than that, and in a cell in cell the outer side wall "
                "longer than the inner one.");
    return -1;
  }
  return writeKLDXTemplate(std::move(model), templatePath);
}

}  // namespace

// ---- Files and settings ------------------------------------------------------------------------

namespace {
const char* const kTemplateName = "template.kldx";
}  // namespace

// DebugFolder() has to end in a separator, since the name is simply appended. Building, running,
// updating and reading all take the path from here and so work on the same file.
std::string KaldeTemplatePath() { return DebugFolder() + kTemplateName; }

// Cuts four characters and keeps the dot, so it fits a four-letter extension: "template.kldx"
// becomes "template." and then "template.log". A path shorter than four characters gets ".log"
// appended, which keeps the subtraction from wrapping around.
std::string KaldeLogPath(const std::string& templatePath) {
  return templatePath.size() < 4 ? templatePath + ".log" : templatePath.substr(0, templatePath.size() - 4) + "log";
}

// Recognises the names this code gives to its run files, so it must be kept in step with
// PasswordFile, callKALDE and CheckKaldeVersion. The numbered copies made in debug mode, such as
// "template_results_U_1.kldx", do not match.
bool IsKaldeRunFileName(const std::string& fileName) {
  const auto between = [&](const std::string& head, const std::string& tail) {
    // The strict length test demands at least one character between head and tail and stops the
    // two from overlapping: "kalde-7.pw" matches, while "kalde-.pw" has 9 characters against 6 + 3
    // and does not.
    return fileName.size() > head.size() + tail.size() && fileName.rfind(head, 0) == 0 &&
           fileName.compare(fileName.size() - tail.size(), tail.size(), tail) == 0;
  };
  return fileName == kTemplateName || fileName == KaldeLogPath(kTemplateName) ||
         fileName == "template_results.kldx" || fileName == "template_results.kld" ||
         between("kalde-version-", ".txt") || between("kalde-", ".pw");
}

float getConvergenceTolerance() { return SettingFloat("CellularShadeConvergenceTolerance", 0.01f); }

// WaitWithTimeout raises values below one to a single second, so zero does not mean an unlimited
// wait.
int KaldeTimeoutSeconds() { return SettingInt("KaldeTimeoutSeconds", kDefaultTimeoutSeconds); }

// The password goes in as the path of a file, not as the word itself, because a process's
// arguments can be seen in the system's process list. Each path must directly follow its switch.
std::vector<std::string> KaldeArguments(const std::string& passwordFile, const std::string& logPath,
                                        const std::string& templatePath) {
  return {"-pwfile", passwordFile, "-log", logPath, "-kldx", templatePath, "-saveXML", "-rm", "-calc", "-exit"};
}

// ---- The log -------------------------------------------------------------------------------

bool KaldeLogStatus::Succeeded() const { return found && Lower(status) == "calculation complete." && errors == 0; }

// Looks for a line naming the template, takes the next line as the status and the one after it as
// the error count. Later matches replace earlier ones, so the last complete entry decides. For the
// lines "template.kldx", "Calculation complete." and "0" the result is found, with 0 errors, and
// Succeeded() is true.
KaldeLogStatus ReadKaldeLog(const std::string& logText) {
  std::vector<std::string> lines;
  std::istringstream in(logText);
  // Each line is cut to 1000 characters before it is stored, which bounds what a damaged log can
  // put into the status.
  for (std::string line; std::getline(in, line);) lines.push_back(TrimRight(line.substr(0, 1000)));
  KaldeLogStatus result;
  // The first two lines are the program's heading; the reading goes on to the end.
  for (std::size_t k = 2; k < lines.size(); ++k) {
    // Compared in upper case and as a part of the line, so a full path before the name or another
    // spelling of its case still matches.
    if (Upper(lines[k]).find("TEMPLATE.KLDX") == std::string::npos) continue;
    // A name on the very last line has no status after it; it is passed over and an earlier entry,
    // if there was one, stands.
    if (k + 1 >= lines.size()) continue;
    result.found = true;
    result.status = lines[k + 1];
    // Set back for each entry, so a missing or unreadable count cannot inherit the 0 of an earlier
    // entry; -1 makes Succeeded() false.
    result.errors = -1;
    // A count is a whole number from 0 to the largest int; anything else (a negative count, or
    // one beyond int, which another program named by KaldePath may write) leaves it unreadable.
    double count = 0.0;
    if (k + 2 < lines.size() && ParseNumber(Trim(lines[k + 2]).c_str(), count) && count == std::floor(count) &&
        count >= 0.0 && count <= static_cast<double>(std::numeric_limits<int>::max()))
      result.errors = static_cast<int>(count);
  }
  return result;
}

// ---- A run -----------------------------------------------------------------------------------

std::string KaldePasswordMissingMessage(const std::string& settingsFile) {
  return "KALDE needs its password: enter it as KALDE password on the Thermal Calcs page of Preferences "
         "(File > Preferences), or set KaldePassword in the FENRIK7 section of the settings file" +
         (settingsFile.empty() ? std::string() : " " + settingsFile) +
         ". The KALDE installed with FENRIK takes any word.";
}

// Solves the template as it stands and returns 0 only if the program ended in time, its log
// reports a complete calculation without errors and its exit code is 0. calcCase and iteration
// serve only to name the debug copy; a negative iteration means no copy. The template must exist
// beforehand, and KaldePath must already be set.
int callKALDE(int calcCase, int iteration) {
  Log("Starting callKALDE");
  const std::string templatePath = KaldeTemplatePath();
  std::error_code ec;
  if (!fs::is_regular_file(templatePath, ec)) {
    Log("Cannot access template file at " + templatePath);
    return -1;
  }
  const std::string folder = DebugFolder();
  // Results of an earlier run are cleared first, so that the debug copy further down does not pick
  // up an old file.
  for (const char* name : {"template_results.kldx", "template_results.kld"}) {
    Log("Trying to delete " + folder + name);
    RemoveIfPresent(folder + name);
  }
  // The setting is read again on every run and checked again, because the program may have been
  // moved or removed since LocateKalde stored it. Nobody is asked for a new path here.
  const std::string program = Settings().GetString(kSettingsSection, "KaldePath", "");
  Log("Trying to access KALDE at " + program);
  if (program.empty() || !IsProgram(program)) {
    LogAndCollectMessage("FENRIK cannot locate KALDE which is required for this calculation");
    return -1;
  }
  const std::string logPath = KaldeLogPath(templatePath);
  // An old log has to go before the start: if KALDE then writes none, its status would otherwise
  // be taken for that of this run.
  RemoveIfPresent(logPath);

  // The password has no default: the user or the deployment sets it.
  const std::string password =
      Settings().HasKey(kSettingsSection, "KaldePassword") ? Settings().GetString(kSettingsSection, "KaldePassword", "")
                                                           : std::string();
  if (password.empty()) {
    ShowMessageText(KaldePasswordMissingMessage(Settings().GetFileName()));
    return -1;
  }
  // Must stay in scope until the child has ended, since its destructor removes the file KALDE
  // reads. Being declared before the child, it is also destroyed after it, on every return path.
  const PasswordFile passwordFile(folder, password);
  if (passwordFile.Path().empty()) {
    ShowMessageText("The password file for KALDE cannot be written in " + folder + ".");
    return -1;
  }

  ChildProcess child;
  std::string error;
  // In a process group of its own, so a time-out ends whatever KALDE started too.
  ChildProcessOptions options;
  options.ownProcessGroup = true;
  if (!child.Start(program, KaldeArguments(passwordFile.Path(), logPath, templatePath), folder, "", false, &error,
                   options)) {
    char text[1200];
    std::snprintf(text, sizeof text, "Error: CreateProcess failed - %s", error.c_str());
    LogAndCollectMessage(text);
    return -1;
  }
  const int timeout = KaldeTimeoutSeconds();
  const std::optional<int> exitCode = WaitWithTimeout(child, timeout);
  if (!exitCode) {
    ShowMessageText("KALDE did not finish within the time-out of " + std::to_string(timeout) +
                    " seconds (setting KaldeTimeoutSeconds) and was stopped.");
    return -1;
  }

  // KALDE wrote it: read only as a regular file (a pipe would keep the read waiting).
  std::ifstream logFile;
  if (IsReadableLibraryFile(logPath)) logFile.open(logPath, std::ios::binary);
  if (!logFile.is_open() || !logFile) {
    ShowMessageText("KALDE wrote no log (" + logPath + "): the calculation cannot use its results.");
    return -1;
  }
  std::ostringstream logText;
  logText << logFile.rdbuf();
  // The log is judged before the exit code, so a model that failed to solve gives the message
  // telling the user to correct it, even if the program also ended with a nonzero code.
  const KaldeLogStatus status = ReadKaldeLog(logText.str());
  if (!status.found) {
    ShowMessageText("The KALDE log (" + logPath + ") has no status line for the model: the calculation cannot use "
                    "its results.");
    return -1;
  }
  if (!status.Succeeded()) {
    ShowMessageText(kFailedSimulation);
    return -1;
  }
  // Reached only with a log that reports success; a nonzero code still rejects the run, since the
  // program may have failed after writing the log.
  if (*exitCode != 0) {
    ShowMessageText("KALDE ended with exit code " + std::to_string(*exitCode) +
                    ": the calculation cannot use its results.");
    return -1;
  }

  if (thePreferences.DebugMode && iteration >= 0) {
    char name[64];
    // Iterations count from 0 but files from 1: calcCase 0 with iteration 0 gives
    // "template_results_U_1.kldx", and any other case uses "_SHGC". A failed copy ends up in ec
    // and does not change the return value.
    std::snprintf(name, sizeof name, "%s_%d.kldx", calcCase == 0 ? "_U" : "_SHGC", iteration + 1);
    const std::string source = folder + "template_results.kldx";
    const std::string copy = folder + "template_results" + name;
    if (IsReadableLibraryFile(source) && OutputFileProblem(copy).empty())
      fs::copy_file(source, OutputFileTarget(copy), fs::copy_options::overwrite_existing, ec);
  }
  return 0;
}

// ---- Results ---------------------------------------------------------------------------------

int ReadKaldeTemplateResults(const std::string& path, float* rSystem, float* rOutside, float* rInside,
                             int* heatFlowDirection) {
  // The output pointers are written only at the very end, so after any -1 the caller's values are
  // unchanged. Each of them may be null.
  if (!IsReadableLibraryFile(path)) return -1;
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return -1;
  const pugi::xml_node root = doc.document_element();
  if (Lower(root.name()) != "kalde-xml") return -1;
  double hOut = 0.0, hIn = 0.0;
  for (const pugi::xml_node bc : root.child("BoundaryConditions").children("BoundaryCondition")) {
    const std::string name = bc.attribute("Name").value();
    double h = 0.0;
    // The name is searched for as a case-sensitive part of the attribute, and if several
    // conditions match, the last one counts. An H that cannot be parsed rejects the whole file at
    // once.
    if (name.find("ShadeOutE") != std::string::npos) {
      if (!ParseNumber(bc.attribute("H").value(), h)) return -1;
      hOut = h;
    } else if (name.find("ShadeInE") != std::string::npos) {
      if (!ParseNumber(bc.attribute("H").value(), h)) return -1;
      hIn = h;
    }
  }
  const pugi::xml_node kase = root.child("Results").child("Case");
  double projected = 0.0, total = 0.0, u = 0.0;
  for (const pugi::xml_node p : kase.child("U-factors").children("Projection")) {
    const std::string type = Lower(Trim(p.child("Length-type").text().get()));
    // The U-factor is taken from the projected length only; the total length is needed just for
    // the ratio below.
    if (type == "projected y") {
      if (!SecondAttribute(p.child("Length"), projected) || !SecondAttribute(p.child("U-factor"), u)) return -1;
    } else if (type == "total length") {
      if (!SecondAttribute(p.child("Length"), total)) return -1;
    }
  }
  // Every value the resistances come from must be there: a missing one is no result.
  if (!(hOut > 0.0) || !(hIn > 0.0) || !(projected > 0.0) || !(total > 0.0) || !(u > 0.0)) return -1;
  int direction = -1;
  for (const pugi::xml_node c : kase.child("FrameCavities").children("FrameCavity")) {
    const std::string d = Lower(c.attribute("HeatFlowDirection").value());
    // Each cavity overwrites the value, so the last one decides: right is 0, left 1, up 2 and down
    // 3. With no cavity or an unknown word it is -1, which does not make the read fail.
    direction = d == "right" ? 0 : d == "left" ? 1 : d == "up" ? 2 : d == "down" ? 3 : -1;
  }
  // Undoes the scaling WriteShadeFilms puts on H. With lengths 10 projected and 25 total the ratio
  // is 0.4; a film of 8 was written as H = 3.2, and 0.4 / 3.2 gives 0.125, which is 1 / 8.
  const double scale = projected / total;
  if (rSystem) *rSystem = static_cast<float>(1.0 / u);
  if (rOutside) *rOutside = static_cast<float>(scale / hOut);
  if (rInside) *rInside = static_cast<float>(scale / hIn);
  if (heatFlowDirection) *heatFlowDirection = direction;
  return 0;
}

int getKaldeTemplateResults(float* rSystem, float* rOutside, float* rInside, int* heatFlowDirection) {
  return ReadKaldeTemplateResults(KaldeTemplatePath(), rSystem, rOutside, rInside, heatFlowDirection);
}

// ---- The films between iterations -------------------------------------------------------------

int ShadeFilmsFromResults(const ShadeSolveResults& r, ShadeFilms& films) {
  const int i = r.i, n = r.n;
  // An index outside the vector reads as 0 instead of running past its end; j does the same for
  // the radiosities. Vectors that are too short therefore give no error but values computed with
  // 0.
  const auto theta = [&](int k) { return k >= 0 && k < static_cast<int>(r.theta.size()) ? r.theta[k] : 0.0; };
  const auto j = [&](int k) { return k >= 0 && k < static_cast<int>(r.radiosity.size()) ? r.radiosity[k] : 0.0; };
  if (i < 0 || i >= n) return -1;
  // Layer i has its faces at indices 2i and 2i + 1. For i = 1 the outer side uses radiosities 3
  // and 2 and temperatures 2 and 1, the inner side radiosities 5 and 4 and, with a layer further
  // in, temperatures 4 and 3.
  const double qradOut = j(2 * i + 1) - j(2 * i);
  // The outermost layer has no neighbour, so the outdoor air stands in for it; theta is in kelvin
  // and r.tOut in Celsius, hence the 273.15. The innermost layer does the same with the indoor
  // air.
  const double dtOut = i > 0 ? theta(2 * i) - theta(2 * i - 1) : theta(0) - (r.tOut + 273.15);
  const double qradIn = j(2 * i + 3) - j(2 * i + 2);
  const double dtIn = i + 1 < n ? theta(2 * i + 2) - theta(2 * i + 1) : (r.tIn + 273.15) - theta(2 * i + 1);
  std::FILE* const trace = thePreferences.DebugMode ? EngineTraceFile() : nullptr;
  // Both differences are divisors below. Equal temperatures leave the film undefined, so films
  // stays untouched and -1 goes back.
  if (dtOut == 0.0) {
    if (trace) std::fprintf(trace, "\n\ndelT_leftSurf is zero");
    Log("delT_leftSurf == 0, throwing -1");
    return -1;
  }
  if (dtIn == 0.0) {
    if (trace) std::fprintf(trace, "\n\ndelT_rightSurf is zero");
    Log("delT_rightSurf == 0, throwing -1");
    return -1;
  }
  // What is left of the total flux after radiation counts as convection. With q = 40, qradOut = 15
  // and dtOut = 5, convection is 25 / 5 = 5, radiation 15 / 5 = 3, and hOut is 8, the same as q /
  // dtOut. The split matters only for the trace. A result can be negative; WriteShadeFilms takes
  // its size.
  const double qconOut = r.q - qradOut, qconIn = r.q - qradIn;
  const double hconOut = qconOut / dtOut, hradOut = qradOut / dtOut;
  const double hradIn = qradIn / dtIn, hconIn = qconIn / dtIn;
  // The film temperature is that of the neighbouring surface, turned back to Celsius, or the air
  // temperature at either end of the glazing system. In a system of two layers, layer 1 uses
  // theta[1] - 273.15 outside and r.tIn inside.
  films.tOut = i > 0 ? theta(2 * i - 1) - 273.15 : r.tOut;
  films.tIn = i + 1 == n ? r.tIn : theta(2 * i + 2) - 273.15;
  films.hOut = hconOut + hradOut;
  films.hIn = hradIn + hconIn;
  if (trace) {
    std::fprintf(trace,
                 "\nQrad_leftGap = %f\nQrad_rightGap = %f\nQcon_leftSurf = %f\nQcon_rightSurf = %f"
                 "\ndelT_leftSurf = %f\ndelT_rightSurf = %f\nHrad_leftSurf = %f\nHcon_leftSurf = %f"
                 "\nHrad_rightSurf = %f\nHcon_rightSurf = %f",
                 qradOut, qradIn, qconOut, qconIn, dtOut, dtIn, hradOut, hconOut, hradIn, hconIn);
    std::fflush(trace);
  }
  return 0;
}

// Changes only the temperature and H of the two shade boundary conditions and leaves the rest of
// the model as loaded. The file must already hold results, because the length ratio comes from
// them. A failed call returns -1.
int WriteShadeFilms(const std::string& path, const ShadeFilms& films) {
  Log("Checking access for file " + path);
  std::error_code ec;
  if (const std::string problem = LibraryFileProblem(path); !problem.empty()) {
    Log("Problem opening template kldx file first time " + path + ": " + problem);
    return -1;
  }
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str(), pugi::parse_default | pugi::parse_declaration)) {
    Log("totalLength == 0, throwing -1");
    return -1;
  }
  const pugi::xml_node root = doc.document_element();
  double total = 0.0, projected = 0.0;
  // Any other root element leaves both lengths at 0, and the checks below then return -1 before
  // anything is written.
  if (Lower(root.name()) == "kalde-xml") {
    const pugi::xml_node results = root.child("Results");
    if (!results) {
      Log("!resultsNode.IsValid(), throwing -1");
      return -1;
    }
    const pugi::xml_node kase = results.child("Case");
    if (!kase) {
      Log("!caseNode.IsValid(), throwing -1");
      return -1;
    }
    const pugi::xml_node factors = kase.child("U-factors");
    if (!factors) {
      Log("!UFactorNode.IsValid(), throwing -1");
      return -1;
    }
    for (const pugi::xml_node p : factors.children()) {
      // A length that cannot be parsed is passed over here and stays 0, so it is caught by the
      // checks after the loop.
      const std::string type = Lower(Trim(p.child("Length-type").text().get()));
      double value = 0.0;
      if (type == "total length" && SecondAttribute(p.child("Length"), value)) total = value;
      if (type == "projected y" && SecondAttribute(p.child("Length"), value)) projected = value;
    }
  }
  if (total == 0.0) {
    Log("totalLength == 0, throwing -1");
    return -1;
  }
  // Without a projected length the films would be written as 0: no film at all.
  if (!(projected > 0.0)) {
    Log("projectedYLength == 0, throwing -1");
    return -1;
  }
  // The H written is the film coefficient times projected over total length, which keeps the heat
  // flow the same over the longer folded surface: 8 with a ratio of 10 / 25 is written as 3.2.
  const double scale = projected / total;
  std::FILE* const trace = thePreferences.DebugMode ? EngineTraceFile() : nullptr;
  if (trace) std::fprintf(trace, "\ntotalLength = %f, projectedYLength = %f", total, projected);
  // The name is expected as the first attribute and must match in full apart from case, unlike in
  // ReadKaldeTemplateResults, which accepts it as part of a longer name.
  for (pugi::xml_node bc : root.child("BoundaryConditions").children()) {
    const std::string name = Lower(bc.first_attribute().value());
    const bool outside = name == "shadeoute", inside = name == "shadeine";
    if (!outside && !inside) continue;
    const double t = outside ? films.tOut : films.tIn;
    const double h = std::fabs(scale * (outside ? films.hOut : films.hIn));
    // An attribute that is missing is added, so a condition that lacks H or Temperature still gets
    // its film.
    const auto set = [&bc](const char* attribute, double value) {
      pugi::xml_attribute a = bc.attribute(attribute);
      if (!a) a = bc.append_attribute(attribute);
      a.set_value(IniFile::FormatFixed6(value).c_str());
    };
    set("Temperature", t);
    set("H", h);
    if (trace) std::fprintf(trace, outside ? "\nShadeOutE: Temerature = %f, H = %f" : "\nShadeInE: Temerature = %f, H = %f", t, h);
  }
  if (trace) std::fflush(trace);
  // Written beside and moved over the model, so that a failure leaves it as it was; a model
  // gone in the meantime is not made anew.
  const std::string temporary = path + ".writing";
  // Nothing but a regular file (or none) of its name is written: a pipe would keep the save waiting.
  const bool saved = !fs::is_symlink(temporary, ec) && OutputFileProblem(temporary).empty() &&
                     doc.save_file(temporary.c_str(), "\t", pugi::format_default);
  // Source and target are in the same folder, so the rename replaces the model in one step and a
  // reader sees either the old or the new file. The check of path just before it also resets ec,
  // which the test of the temporary name may have set.
  if (saved && fs::is_regular_file(path, ec)) fs::rename(temporary, path, ec);
  if (!saved || ec || !fs::is_regular_file(path)) {
    Log("Problem opening template kldx file second time " + path);
    RemoveIfPresent(temporary);
    return -1;
  }
  return 0;
}

// Moves the last solver state into the template: finds the layer, gathers fluxes and temperatures,
// derives the films and writes them. calcCase 0 takes the U-value environment, any other value the
// SHGC one. The solver must have run for this glazing system, because its arrays are read from
// global engine state. DAO and standard exceptions are logged and become -1.
int updateKLDXfileWResults(std::int32_t glzSysID, int calcCase) {
  Log("Begin updateKLDXfileWResults(" + std::to_string(glzSysID) + ", " + std::to_string(calcCase) + ")");
  try {
    int layerIndex = -1;
    std::int32_t shadeID = -1;
    bool found = false;
    const bool needed = RequireKaldeModel(glzSysID, &layerIndex, &shadeID, &found);
    Log(found ? "Fond id in GlzSys table" : "Did not find id in GlzSys table");
    if (!found) return -1;
    if (!needed) {
      Log("if(!glz.requireKaldeCalc(numberOfDiffBSDFLayer, layerIndexNeedKaldeCalc, shadeIdNeedKaldeCalc, "
          "bsdfInputFile))");
      return -1;
    }
    std::FILE* const trace = thePreferences.DebugMode ? EngineTraceFile() : nullptr;
    if (trace) std::fprintf(trace, calcCase == 0 ? "\n\nupdateKLDXfileWResults: UVALUE" : "\n\nupdateKLDXfileWResults: SHGC");
    const F4Model& model = TheF4Model();
    const KelvorArgs& a = TheEngineState().Solver;
    ShadeSolveResults results;
    results.i = layerIndex;
    // Clamped to the range the engine's arrays are made for, so a layer count out of range cannot
    // push the inner neighbour beyond it.
    results.n = std::clamp(model.Current.NLayers, 0, kF4GlzSysMaxLayers);
    results.theta.assign(a.thets.begin(), a.thets.end());
    results.radiosity.assign(a.radiosity.begin(), a.radiosity.end());
    // Guards the index used in the next statement: layer 1 reads q[3] and so needs at least four
    // entries.
    if (layerIndex < 0 || 2 * layerIndex + 1 >= static_cast<int>(a.q.size())) return -1;
    results.q = a.q[static_cast<std::size_t>(2 * layerIndex + 1)];
    const F4EnvCondBlock& block = model.EnvWork.Case[calcCase == 0 ? 0 : 1];
    results.tOut = block.Tout;
    results.tIn = block.Tin;
    ShadeFilms films;
    if (ShadeFilmsFromResults(results, films) != 0) return -1;
    if (WriteShadeFilms(KaldeTemplatePath(), films) != 0) return -1;
    Log("End updateKLDXfileWResults returning 0");
    return 0;
  } catch (const fenrik::dao::DaoException& e) {
    Log("updateKLDXfileWResults threw DAO Error:  First error code: " + std::to_string(e.Code()) +
        " First error message: " + e.Description());
  } catch (const std::exception& e) {
    Log(std::string("updateKLDXfileWResults threw unknown exception: ") + e.what());
  }
  return -1;
}

// Returns 1, a single pass, when no layer needs a KALDE model or the lookup throws; otherwise the
// configured maximum, 15 by default. Both pointers may be null.
int getNumberOfIterations(std::int32_t glzSysID, int* layerIndex, std::int32_t* shadeID) {
  Log("Begin getNumberOfIterations (" + std::to_string(glzSysID) + ", " +
      std::to_string(layerIndex ? *layerIndex : -1) + ", " + std::to_string(shadeID ? *shadeID : -1) + ")");
  // Reset before the lookup, which writes them only on success, so -1 reliably tells the caller
  // that there is no such layer.
  if (layerIndex) *layerIndex = -1;
  if (shadeID) *shadeID = -1;
  int result = 1;
  try {
    bool found = false;
    if (RequireKaldeModel(glzSysID, layerIndex, shadeID, &found))
      result = SettingInt("CellularShadeConvergenceMaxIterations", 15);
  } catch (const std::exception& e) {
    Log(std::string("getNumberOfIterations threw: ") + e.what());
  }
  Log("End getNumberOfIterations returning " + std::to_string(result));
  return result;
}

// Returns nothing: an ID that is not found is passed over silently, and a standard exception is
// only logged, so the caller cannot tell either from success.
void StoreShadeLayerValue(std::int32_t shadeID, float conductivity) {
  try {
    CShadingLayerRS shade;
    if (!FindLayer(shade, shadeID)) return;
    if (shade.m_Type == SHADETYPE_BSDF_XML) shade.WriteXMLMaterialValue(conductivity);
    if (shade.m_Type == SHADETYPE_KALDE_FILE ||
        (shade.m_Type == SHADETYPE_BSDF_XML && shade.GetBSDFDeviceType() == kBsdfDeviceCellularShade))
      shade.WriteXMLMaterialValue(0.45f);
  } catch (const std::exception& e) {
    Log(std::string("StoreShadeLayerValue threw: ") + e.what());
  }
}

// ---- The program ------------------------------------------------------------------------------

std::string LocateKalde() {
  IniFile& ini = Settings();
  const std::string stored = ini.GetString(kSettingsSection, "KaldePath", "");
  // The stored path is used only if it still leads to an executable with one of the known program
  // names; otherwise the search starts over and its result replaces the setting.
  if (!stored.empty() && IsProgram(stored) && IsKaldeProgramName(stored)) return stored;
  std::string found;
  // Built beside this program, or installed with its helpers.
  const fs::path beside = fenrik::paths::HelperProgramFile("kalde");
  if (!beside.empty() && IsProgram(beside)) {
    found = beside.string();
  } else {
    const int answer = AskYesNo(
        "FENRIK cannot locate KALDE which is required for this calculation.  Click \"Yes\" if you want to locate it, "
        "or click \"No\" if you want to cancel this calculation.",
        false, false);
    // Both a refusal and a closed file dialog give an empty path and leave the setting as it was;
    // callers treat empty as a cancelled calculation.
    if (answer != 1) return {};
    FileDialogOptions options;
    options.initialName = "kalde";
    options.filter = "KALDE (kalde)|kalde||";
    const std::optional<std::string> chosen = GetUserInterface().ChooseOpenFile(options);
    if (!chosen) return {};
    std::error_code ec;
    const fs::path absolute = fs::absolute(*chosen, ec);
    if (ec || !IsProgram(absolute)) {
      Log("if(_taccess(programPath, 0) == -1)");
      return {};
    }
    found = absolute.string();
  }
  // callKALDE takes the program from this setting and not from the return value, so it has to be
  // stored before the first run.
  ini.SetString(kSettingsSection, "KaldePath", found);
  return found;
}

// Runs the program with -version, its output going to a file, and accepts 7.1.2 or later. A failed
// start, a time-out, a nonzero exit code or output without a version all leave the numbers at -1,
// which fails the test and is reported as "no version".
bool CheckKaldeVersion(const std::string& program) {
  const std::string folder = DebugFolder();
  const std::string output = folder + "kalde-version-" + std::to_string(::getpid()) + ".txt";
  RemoveIfPresent(output);
  int major = -1, minor = -1, build = -1;
  ChildProcess child;
  std::string error;
  // Comparing the optional with 0 covers two cases at once: a child stopped at the time-out has no
  // value, and no value is never equal to 0.
  if (child.Start(program, {"-version"}, folder, output, false, &error) &&
      WaitWithTimeout(child, kVersionTimeoutSeconds) == 0 && IsReadableLibraryFile(output)) {
    std::ifstream in(output);
    std::ostringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string all = text.str();
    // The first group of three numbers joined by dots counts, wherever it stands in the text.
    if (std::regex_search(all, m, std::regex(R"((\d+)\.(\d+)\.(\d+))"))) {
      major = std::atoi(m[1].str().c_str());
      minor = std::atoi(m[2].str().c_str());
      build = std::atoi(m[3].str().c_str());
    }
  }
  RemoveIfPresent(output);
  // The parts are compared as numbers from the left: 7.1.1 fails, 7.1.2, 7.2.0 and 8.0.0 pass, and
  // so does 7.10.0, which a comparison as text could misplace.
  const bool passes = major > 7 || (major == 7 && minor > 1) || (major == 7 && minor == 1 && build >= 2);
  if (passes) return true;
  char text[400];
  std::snprintf(text, sizeof text,
                "Kalde version %d.%d.%d or higher must be installed to perform this calculation.  Go to the VARN "
                "download page:",
                7, 1, 2);
  const std::string message = std::string(text) + "\n" + "the KALDE program at " + program + " reports " +
                              (major < 0 ? std::string("no version") : std::to_string(major) + "." +
                                                                           std::to_string(minor) + "." +
                                                                           std::to_string(build)) +
                              ".";
  ShowMessage(message);
  Log(message);
  return false;
}

int buildSingleCellModel(std::int32_t shadeID) {
  CShadingLayerRS shade;
  if (!FindLayer(shade, shadeID)) return -1;
  return BuildCellModel(shade, 0, KaldeTemplatePath());
}

int buildCellInCellModel(std::int32_t shadeID) {
  CShadingLayerRS shade;
  if (!FindLayer(shade, shadeID)) return -1;
  return BuildCellModel(shade, 1, KaldeTemplatePath());
}

// Copies the layer's own KALDE file over the template, so film updates change the copy and never
// the library's file.
int createKaldeKLDXfile(std::int32_t shadeID) {
  Log("Begin CGlzSysRS::createKaldeKLDXfile(" + std::to_string(shadeID) + ")");
  int result = 0;
  try {
    CShadingLayerRS shade;
    if (!FindLayer(shade, shadeID)) {
      Log("if(!shade.FindID(shadeId4CellularShade))");
      result = -1;
    } else {
      std::error_code ec;
      // The layer's model is read and the template written only as regular files.
      if (!IsReadableLibraryFile(shade.GetBSDFPath()) || !OutputFileProblem(KaldeTemplatePath()).empty())
        ec = std::make_error_code(std::errc::invalid_argument);
      else
        fs::copy_file(shade.GetBSDFPath(), OutputFileTarget(KaldeTemplatePath()), fs::copy_options::overwrite_existing, ec);
      // Refused files and a failed copy meet here through the same error code, so both are logged
      // and returned alike.
      if (ec) {
        Log("if(!CopyFile(shade.GetBSDFPath(), outKLDXfile, FALSE))");
        result = -1;
      }
    }
  } catch (const fenrik::dao::DaoException& e) {
    Log("CGlzSysRS::createKaldeKLDXfile threw DAO Error:  First error code: " + std::to_string(e.Code()) +
        " First error message: " + e.Description());
    return -1;
  } catch (const std::exception& e) {
    Log(std::string("CGlzSysRS::createKaldeKLDXfile threw unknown exception: ") + e.what());
    return -1;
  }
  Log("End CGlzSysRS::createKaldeKLDXfile returning: " + std::to_string(result));
  return result;
}

// Prepares a shade from scratch and returns 0 when its template has been solved once. That first
// run puts in the results from which the film updates take their lengths. Errors in building the
// model return before the program is looked for, so the user is not asked to locate KALDE in vain.
int createKLDXfile(std::int32_t shadeID) {
  Log("Begin createKLDXfile for shade id " + std::to_string(shadeID));
  int ret = 0;
  try {
    CShadingLayerRS shade;
    if (!FindLayer(shade, shadeID)) {
      char text[200];
      std::snprintf(text, sizeof text, "Shade ID = %ld doesn't exist", static_cast<long>(shadeID));
      Log(text);
      ShowMessage(text);
      return -1;
    }
    const std::string templatePath = KaldeTemplatePath();
    // The template of another shade must never be taken for this one's.
    RemoveIfPresent(templatePath);
    if (shade.m_Type == SHADETYPE_KALDE_FILE) {
      Log("if(shade.m_Type == SHADETYPE_KALDE_FILE)");
      ret = createKaldeKLDXfile(shadeID);
    } else {
      const int device = shade.GetBSDFDeviceType();
      // A pleated shade succeeds without a template and without a run; the old template is already
      // gone at this point, so none is left in the folder.
      if (device == kBsdfDevicePleatedShade) {
        Log("if(eType == BSDF_DEVICE_PLEATED_SHADE)");
        return 0;
      }
      // Kind 0 is a single cell and kind 1 a cell in cell. Any other kind or device has no model
      // builder and ends with -1.
      const int kind = shade.GetXmlDeviceKind();
      if (device == kBsdfDeviceCellularShade && kind == 0)
        ret = buildSingleCellModel(shadeID);
      else if (device == kBsdfDeviceCellularShade && kind == 1)
        ret = buildCellInCellModel(shadeID);
      else
        ret = -1;
    }
  } catch (const std::exception& e) {
    Log(std::string("createKLDXfile threw: ") + e.what());
    ret = -1;
  }
  if (ret) {
    Log("if(ret)");
    return ret;
  }
  const std::string program = LocateKalde();
  if (program.empty() || !CheckKaldeVersion(program)) return -1;
  // Iteration -1 marks this as the run before the iterations, so no numbered debug copy is made.
  if (callKALDE(0, -1) != 0) {
    Log("Failed to call KALDE at end of createKLDXfile ");
    return -1;
  }
  Log("End createKLDXfile returning 0");
  return 0;
}

// ---- Registration -----------------------------------------------------------------------------

int ReadCellularShadeModel(const std::string& path, CellularShadeModel& model) {
  ShadeBoundaryModel read;
  // On failure the error code is returned with model unchanged; only after a complete read are its
  // bounds and segments replaced. Each segment is stored as x and y of its start, then x and y of
  // its end.
  const int rc = readKLDXfile(path, read);
  if (rc != 0) return rc;
  std::copy(std::begin(read.extent), std::end(read.extent), model.bounds.begin());
  model.segments.clear();
  for (const ShadeBoundarySegment& s : read.segments) model.segments.push_back({s.x[0], s.y[0], s.x[1], s.y[1]});
  return 0;
}

// Hands the functions above to the engine as callbacks, so that it can use them without calling
// this code directly. It has to run before a calculation needs either set.
void RegisterCellularKaldeServices() {
  CellularShadeServices services;
  // Pleated shades count as cellular here although they get no KALDE model; RequireKaldeModel and
  // createKLDXfile tell them apart later. A layer without a file, or with one whose device
  // information cannot be read, is not cellular.
  services.isCellularShade = [](const ShadingLayerInfo& layer) {
    if (layer.Type == kShadingLayerTypeKaldeModel) return true;
    if (layer.Type != kShadingLayerTypeBsdfFile || layer.AbsoluteBSDFPath.empty()) return false;
    std::string type, basis, detail;
    int device = -1, kind = -1;
    if (ReadBSDFDeviceInfo(layer.AbsoluteBSDFPath, type, basis, detail, device, kind) != 0) return false;
    return device == kBsdfDeviceCellularShade || device == kBsdfDevicePleatedShade;
  };
  services.readKaldeModel = [](const std::string& path, CellularShadeModel& model) {
    return ReadCellularShadeModel(path, model);
  };
  services.createKaldeModel = [](std::int32_t layerID) { return createKLDXfile(layerID); };
  SetCellularShadeServices(std::move(services));

  CellularShadeIteration iteration;
  iteration.convergenceTolerance = [] { return getConvergenceTolerance(); };
  iteration.numberOfIterations = [](std::int32_t id, int* layer, std::int32_t* shade) {
    return getNumberOfIterations(id, layer, shade);
  };
  iteration.updateModel = [](std::int32_t id, int calcCase) { return updateKLDXfileWResults(id, calcCase); };
  iteration.runKalde = [](int calcCase, int n) { return callKALDE(calcCase, n); };
  iteration.readResults = [](float* rs, float* ro, float* ri, int* d) { return getKaldeTemplateResults(rs, ro, ri, d); };
  iteration.storeConductivity = [](std::int32_t shade, float k) { StoreShadeLayerValue(shade, k); };
  SetCellularShadeIteration(std::move(iteration));
}

}  // namespace fenrik::shading
