/*
 * Turns a stored lighting run into an engine call and finds or deletes the images that come of it.
 * Settings are read with defaults for whatever is empty, the engine's folder is checked, and the
 * argument vector is built only after the run's choices match the allowed lists and its BSDF file
 * lies inside the BSDF folder. The image name made from the row is the last engine argument and
 * also the stem of the result, thumbnail and false-colour files. The row must hold that name
 * before its images can be looked up, and the LumivexDirectory setting decides where they are
 * sought.
 */
#include "glzsys_editor/LumivexRunInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "glzsys_editor/LumivexQueue.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/paths/Paths.h"

namespace fs = std::filesystem;
using fenrik::dao::DaoException;
using fenrik::dao::DaoFieldExchange;
using fenrik::dao::dbEditNone;

namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values,
  // which bytes above 127 can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

template <class... A>
std::string Format(const char* format, A... args) {
  // Text beyond 127 characters is cut off without an error.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Refuses both kinds of slash on every platform, because the name is joined to the Results folder
// and must not lead out of it. An embedded zero byte would end the name early in system calls.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// True when path (which must exist) lies inside folder after both are made canonical.
bool CanonicalInside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path p = fs::canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::canonical(folder, ec);
  if (ec) return false;
  // Compares whole path components, not text, so /data/BSDF2 does not count as inside /data/BSDF.
  // Links and ".." steps are already resolved at this point.
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi)
    if (pi == p.end() || *pi != *fi) return false;
  // The folder itself is not inside itself: at least one component must remain.
  return pi != p.end();
}

bool Listed(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

constexpr const char* kDefaultLumivexBatch = "-c runlvx";
constexpr const char* kDefaultLumivexScript = "runlvx";

std::string DefaultLumivexDirectory() { return (fenrik::paths::ProgramDataFolder() / "Lumivex").string(); }
std::string DefaultLumivexProgram() {
  const fs::path helper = fenrik::paths::HelperProgramFile("lumivex");
  return helper.empty() ? std::string("lumivex") : helper.string();
}

}  // namespace

// The field count must equal the number of DFX calls in DoFieldExchange; a column added there has
// to be counted here too.
CLumivexRunInfo::CLumivexRunInfo(fenrik::dao::DaoDatabase* db) : CF5ListDaoRecordset(db) { m_nFields = 20; }

void CLumivexRunInfo::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "GlzSysTimestamp", m_GlzSysTimestamp);
  DFX_Long(pFX, "RunTimestamp", m_RunTimestamp);
  DFX_Text(pFX, "SkyType", m_SkyType, 255);
  DFX_Text(pFX, "CalcDetail", m_CalcDetail, 255);
  DFX_Text(pFX, "SolarBasis", m_SolarBasis, 255);
  DFX_Text(pFX, "RoomGeometry", m_RoomGeometry, 255);
  DFX_Text(pFX, "View", m_View, 255);
  DFX_Single(pFX, "SolarAltitude", m_SolarAltitude);
  DFX_Single(pFX, "SolarAzimuth", m_SolarAzimuth);
  DFX_Short(pFX, "Month", m_Month);
  DFX_Short(pFX, "Day", m_Day);
  DFX_Single(pFX, "Hour", m_Hour);
  DFX_Single(pFX, "Latitude", m_Latitude);
  DFX_Single(pFX, "Longitude", m_Longitude);
  DFX_Text(pFX, "BSDFPath", m_BSDFPath, 255);
  DFX_Text(pFX, "LumivexImagePath", m_LumivexImagePath, 255);
  DFX_Text(pFX, "Comment", m_Comment, 255);
}

// Outside an edit this opens and saves its own; within one it only changes the field and leaves
// Update to the caller, so that several setters can share a single save.
void CLumivexRunInfo::SetParentID(std::int32_t id) {
  const bool began = GetEditMode() == dbEditNone;
  if (began) Edit();
  m_ParentID = id;
  MarkFieldDirty(&m_ParentID, true);
  if (began) Update();
}

void CLumivexRunInfo::SetIndex(int index) {
  const bool began = GetEditMode() == dbEditNone;
  if (began) Edit();
  // The argument counts from 0 and the stored Index from 1: SetIndex(0) stores 1. Filters and
  // IsRunning use the stored number.
  m_Index = index + 1;
  MarkFieldDirty(&m_Index, true);
  if (began) Update();
}

// Letter case is ignored, and any other text, even an empty one, means that the sun is given by
// its angles.
bool CLumivexRunInfo::ByTime() const { return Upper(m_SolarBasis) == "TIME"; }

// The row holds only the stem; folder and extension are added here. The folder comes from the
// current setting, so after a change of LumivexDirectory the images of older runs are sought in
// the new place.
std::string CLumivexRunInfo::GetResultImagePath() const {
  const std::string dir = RunningProgram().m_IniFile.GetString(kSettingsSection, "LumivexDirectory", "");
  return LumivexResultsFolder(dir.empty() ? DefaultLumivexDirectory() : dir) + m_LumivexImagePath + ".bmp";
}

std::vector<std::string> SplitSettingList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Blanks around an item are trimmed and empty items dropped, so " Low ; ;High" gives "Low" and
  // "High". When no semicolon is left, end is the text's length and the next start passes it,
  // which ends the loop.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    std::string item = text.substr(start, end - start);
    const auto first = item.find_first_not_of(" \t");
    const auto last = item.find_last_not_of(" \t");
    if (first != std::string::npos) out.push_back(item.substr(first, last - first + 1));
    start = end + 1;
  }
  return out;
}

LumivexSettings LumivexSettings::Read() {
  IniFile& ini = RunningProgram().m_IniFile;
  LumivexSettings s;
  s.program = ini.GetString(kSettingsSection, "cmdPath", "");
  // Each stored flag is taken before the default fills the gap, since afterwards the two cases
  // look alike. PrepareLumivexEngine chooses its message for a missing program by this flag.
  s.programStored = !s.program.empty();
  if (s.program.empty()) s.program = DefaultLumivexProgram();
  s.batch = ini.GetString(kSettingsSection, "LumivexBatchPath", "");
  s.batchStored = !s.batch.empty();
  if (s.batch.empty()) s.batch = kDefaultLumivexBatch;
  s.directory = ini.GetString(kSettingsSection, "LumivexDirectory", "");
  s.directoryStored = !s.directory.empty();
  if (s.directory.empty()) s.directory = DefaultLumivexDirectory();
  s.rooms = SplitSettingList(ini.GetString(kSettingsSection, "LumivexRoomGeometry", ""));
  if (s.rooms.empty()) s.rooms = {"SimpleRoom"};
  s.details = SplitSettingList(ini.GetString(kSettingsSection, "LumivexCalculationDetail", ""));
  if (s.details.empty()) s.details = {"Low", "Medium", "High"};
  s.views = SplitSettingList(ini.GetString(kSettingsSection, "LumivexView", ""));
  if (s.views.empty()) s.views = {"Fisheye"};
  return s;
}

// "-c runlvx" gives "runlvx". Text without a blank, or with nothing but blanks after it, gives an
// empty name, which PrepareLumivexEngine refuses.
std::string LumivexRunScriptName(const std::string& batch) {
  const auto blank = batch.find(' ');
  if (blank == std::string::npos) return {};
  std::string name = batch.substr(blank + 1);
  const auto first = name.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : name.substr(first);
}

namespace {

fs::path Trimmed(const fs::path& path) {
  fs::path p = path.lexically_normal();
  // A trailing slash leaves an empty file name, so /a/b/ becomes /a/b and compares equal to it.
  // The root has no relative part and stays as it is. The comparison is by text; links are not
  // resolved.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

bool SamePath(const fs::path& a, const fs::path& b) { return Trimmed(a) == Trimmed(b); }

bool IsRunnableFile(const std::string& file) {
  std::error_code ec;
  // The file type is tested as well because folders usually carry the execute permission too.
  return fs::is_regular_file(file, ec) && access(file.c_str(), X_OK) == 0;
}

// Writes the run script of the engine that comes with FENRIK into folder, beside nothing it
// replaces: a file already there is kept, anything else of that name is refused.
std::string PutRunScriptInPlace(const fs::path& folder) {
  const fs::path script = folder / kDefaultLumivexScript;
  std::error_code ec;
  // The link itself is examined, not its target, so even a dangling link counts as present and is
  // left alone. PrepareLumivexEngine later refuses a name that does not lead to a regular file.
  const fs::file_status status = fs::symlink_status(script, ec);
  if (fs::exists(status)) return {};
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec))
    return "The folder " + folder.string() + " of the lighting engine could not be made.";
  // The text goes to a side file that is renamed at the end, so an interrupted write leaves no
  // half script under the final name.
  const fs::path part = folder / (std::string(kDefaultLumivexScript) + ".part");
  fs::remove(part, ec);  // a leftover, or a link, is not written through
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "# Run script of the lighting engine that comes with FENRIK (lumivex). The engine runs\n"
           "# in this folder with \"-c runlvx\" and writes its images into the Results folder here.\n";
    // Flushing here brings out write errors, such as a full disk, before the rename.
    if (!out.flush()) {
      fs::remove(part, ec);
      return "The run script " + script.string() + " of the lighting engine could not be written.";
    }
  }
  fs::rename(part, script, ec);
  if (ec) {
    fs::remove(part, ec);
    return "The run script " + script.string() + " of the lighting engine could not be written.";
  }
  return {};
}

}  // namespace

// Returns the first problem as text for the user, or "" when the engine is ready. The checks build
// on each other: program, script name, folder, then the script within that folder.
std::string PrepareLumivexEngine(const LumivexSettings& s, const std::string& settingsFile) {
  const std::string where = " in the FENRIK7 section of the settings file " + settingsFile;
  const fs::path helper = fenrik::paths::HelperProgramFile("lumivex");
  const bool ownEngine = !helper.empty() && SamePath(s.program, helper);
  if (!IsRunnableFile(s.program)) {
    if (s.programStored)
      return "The setting cmdPath" + where + " names \"" + s.program +
             "\", which is not a program. Correct it, or clear it to run the lumivex that comes with FENRIK.";
    return "Lumivex for FENRIK is not installed on this computer. It comes with FENRIK as the program lumivex "
           "beside f7 or in its lib/fenrik folder, and was not found at " +
           s.program + ". Reinstall FENRIK, or set cmdPath" + where + " to the engine.";
  }
  const std::string scriptName = LumivexRunScriptName(s.batch);
  if (scriptName.empty() || scriptName.find_first_of("/\\") != std::string::npos)
    return "The setting LumivexBatchPath" + where + " is \"" + s.batch +
           "\", which names no run script: it is the engine's option, a blank and the script's name in the "
           "setting LumivexDirectory, such as \"" + kDefaultLumivexBatch + "\".";
  const fs::path folder = fenrik::paths::FromStoredPath(s.directory);
  // The script is created only when program, script name and folder are all the defaults. A setup
  // of the user's own is checked but not written to.
  if (ownEngine && scriptName == kDefaultLumivexScript && SamePath(folder, DefaultLumivexDirectory())) {
    const std::string error = PutRunScriptInPlace(folder);
    if (!error.empty()) return error;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return "The setting LumivexDirectory" + where + " names the folder \"" + s.directory +
           "\", which does not exist. Correct it, or clear it to use the folder that comes with FENRIK.";
  if (!fs::is_regular_file(folder / scriptName, ec))
    return "The run script \"" + scriptName + "\" that the setting LumivexBatchPath names is not in the folder \"" +
           s.directory + "\" of the setting LumivexDirectory" + where +
           ". Correct them, or clear both to use the engine's own folder.";
  return {};
}

std::string LumivexResultsFolder(const std::string& directory) {
  return fenrik::paths::WithTrailingSeparator(fenrik::paths::FromStoredPath(directory) / "Results");
}

std::vector<std::string> LumivexSkyArguments(const CLumivexRunInfo& run) {
  // Angles are rounded to whole degrees: altitude 45.4 and azimuth 180 give "angle", "45", "180".
  // By time there are six items, with the hour to two decimals, so 13.5 becomes "13.50".
  if (!run.ByTime())
    return {"angle", Format("%.0f", static_cast<double>(run.m_SolarAltitude)),
            Format("%.0f", static_cast<double>(run.m_SolarAzimuth))};
  return {"time", Format("%d", run.m_Month), Format("%d", run.m_Day), Format("%.2f", static_cast<double>(run.m_Hour)),
          Format("%.0f", static_cast<double>(run.m_Latitude)), Format("%.0f", static_cast<double>(run.m_Longitude))};
}

std::string LumivexSkyText(const CLumivexRunInfo& run) {
  // Unlike the argument list this is one padded text: 45 and 180 give "angle  45 180" with two
  // blanks before 45.
  if (!run.ByTime())
    return Format("angle %3.0f %3.0f", static_cast<double>(run.m_SolarAltitude), static_cast<double>(run.m_SolarAzimuth));
  return Format("time %d %d %4.2f %3.0f %3.0f", run.m_Month, run.m_Day, static_cast<double>(run.m_Hour),
                static_cast<double>(run.m_Latitude), static_cast<double>(run.m_Longitude));
}

std::string LumivexImageName(const CLumivexRunInfo& run) {
  // Parent ID and Index lead the name, so two runs with the same sky, room and detail still write
  // different files.
  std::string name = std::to_string(run.m_ParentID) + "_" + std::to_string(run.m_Index) + "_" + LumivexSkyText(run) +
                     "_" + run.m_SkyType + "_" + run.m_RoomGeometry + "_" + run.m_CalcDetail;
  name = MakeSafeName(name);
  // Remaining blanks become underscores and backslashes hyphens, so "a b\c" turns into "a_b-c".
  for (char& c : name)
    if (c == ' ' || c == '\\') c = c == ' ' ? '_' : '-';
  return name;
}

bool BuildLumivexArguments(const CLumivexRunInfo& run, const LumivexSettings& settings, const std::string& bsdfFolder,
                           std::vector<std::string>* args, std::string* imageName, std::string* error) {
  const auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  // The sky type, room, detail and view must equal a list entry exactly, including letter case, so
  // text from the database reaches the engine only as a known choice.
  if (!Listed(LumivexSkyTypes(), run.m_SkyType)) return fail("The sky type \"" + run.m_SkyType + "\" is not known.");
  if (!Listed(settings.rooms, run.m_RoomGeometry))
    return fail("The room geometry \"" + run.m_RoomGeometry + "\" is not one of the configured rooms.");
  if (!Listed(settings.details, run.m_CalcDetail))
    return fail("The calculation detail \"" + run.m_CalcDetail + "\" is not one of the configured details.");
  if (!Listed(settings.views, run.m_View)) return fail("The view \"" + run.m_View + "\" is not one of the configured views.");
  std::string bsdf = run.m_BSDFPath;
  // A leading dot marks a path relative to the BSDF folder. The two are joined as plain text, and
  // any ".." steps are judged by CanonicalInside below.
  if (!bsdf.empty() && bsdf[0] == '.') bsdf = bsdfFolder + bsdf;
  const fs::path bsdfPath = fenrik::paths::FromStoredPath(bsdf);
  std::error_code ec;
  if (bsdf.empty() || !fs::is_regular_file(bsdfPath, ec)) return fail("The BSDF file \"" + bsdf + "\" does not exist.");
  if (!CanonicalInside(bsdfPath, fenrik::paths::FromStoredPath(bsdfFolder)))
    return fail("The BSDF file \"" + bsdf + "\" is not inside the BSDF folder " + bsdfFolder + ".");
  const std::string name = LumivexImageName(run);
  if (!IsPlainFileName(name)) return fail("The run's image name \"" + name + "\" is not a plain file name.");
  std::vector<std::string> out;
  // Blanks become semicolons so that SplitSettingList can cut the batch text: "-c runlvx" gives
  // two arguments, and repeated blanks add no empty ones.
  for (const std::string& item : SplitSettingList([&] {
         std::string b = settings.batch;
         std::replace(b.begin(), b.end(), ' ', ';');
         return b;
       }()))
    out.push_back(item);
  out.push_back(fs::canonical(bsdfPath, ec).string());
  for (const std::string& a : LumivexSkyArguments(run)) out.push_back(a);
  // The order is fixed: batch options, BSDF file, sky position, then these five. With "-c runlvx"
  // that makes 11 arguments by angle (2+1+3+5) and 14 by time (2+1+6+5).
  out.insert(out.end(), {run.m_SkyType, run.m_RoomGeometry, run.m_CalcDetail, run.m_View, name});
  // The results are written only on success, and each of the three pointers may be null.
  if (args) *args = std::move(out);
  if (imageName) *imageName = name;
  return true;
}

LumivexImageFiles LumivexImageFilesOf(const std::string& resultPath) {
  // The search ignores case, and the position found also fits the original text because Upper
  // keeps its length. "r.bmp" gives r_thumb.bmp, r.bmp, r_f_thumb.bmp and r_f.bmp; without the
  // extension all four are the given path.
  const auto at = Upper(resultPath).find(".BMP");
  if (at == std::string::npos) return {resultPath, resultPath, resultPath, resultPath};
  const std::string base = resultPath.substr(0, at);
  return {base + "_thumb.bmp", base + ".bmp", base + "_f_thumb.bmp", base + "_f.bmp"};
}

std::string LumivexStandardImage(const std::string& resultPath) {
  const LumivexImageFiles f = LumivexImageFilesOf(resultPath);
  std::error_code ec;
  // The thumbnail is preferred and the full image is the fallback; "" tells the caller that
  // neither exists.
  if (fs::is_regular_file(f.thumb, ec)) return f.thumb;
  if (fs::is_regular_file(f.image, ec)) return f.image;
  return "";
}

std::string LumivexFalseColourImage(const std::string& resultPath) {
  const LumivexImageFiles f = LumivexImageFilesOf(resultPath);
  std::error_code ec;
  if (fs::is_regular_file(f.falseThumb, ec)) return f.falseThumb;
  if (fs::is_regular_file(f.falseImage, ec)) return f.falseImage;
  return "";
}

int DeleteLumivexRunImages(const CLumivexRunInfo& run) {
  // A run without a stored image name stops here, as an empty name is not a plain one.
  if (!IsPlainFileName(run.m_LumivexImagePath)) return 0;
  const std::string path = run.GetResultImagePath();
  const fs::path folder = fs::path(path).parent_path();
  const LumivexImageFiles f = LumivexImageFilesOf(path);
  int deleted = 0;
  for (const std::string& file : {f.image, f.thumb, f.falseImage, f.falseThumb}) {
    std::error_code ec;
    const fs::path p(file);
    // Only a file directly inside the Results folder, reached without a link out of it.
    if (!fs::is_regular_file(fs::symlink_status(p, ec)) || !CanonicalInside(p, folder)) continue;
    if (fs::remove(p, ec)) ++deleted;
  }
  return deleted;
}

void DeleteLumivexRuns(fenrik::dao::DaoDatabase* db, std::int32_t glzSysID, bool deleteImages) {
  try {
    CLumivexRunInfo runs(db);
    runs.m_strFilter = "ParentID=" + std::to_string(glzSysID);
    runs.Open();
    const LumivexQueue& queue = TheLumivexQueue();
    while (!runs.IsEOF()) {
      // The row of the running run is kept, because Finish needs it to store the outcome.
      if (queue.IsRunning(runs.m_ParentID, runs.m_Index)) {
        runs.MoveNext();
        continue;
      }
      // The images go first, since their name is read from the row about to be deleted.
      if (deleteImages) DeleteLumivexRunImages(runs);
      runs.Delete();
      // Delete does not move on by itself; the deleted record stays current until this call.
      runs.MoveNext();
    }
    runs.Close();
  } catch (const DaoException&) {
  }
}

std::int32_t NextLumivexRunIndex(fenrik::dao::DaoDatabase* db, std::int32_t glzSysID) {
  std::int32_t best = 0;
  try {
    CLumivexRunInfo runs(db);
    runs.m_strFilter = "ParentID=" + std::to_string(glzSysID);
    runs.Open();
    for (; !runs.IsEOF(); runs.MoveNext()) best = std::max(best, runs.m_Index);
    runs.Close();
  } catch (const DaoException&) {
  }
  // One above the highest stored Index, so gaps are not filled: 1, 2 and 5 give 6, and a system
  // without runs gets 1. Parent ID and Index together identify a run in the queue.
  return best + 1;
}
