#pragma once
// The table of lighting runs (LumivexRunInfo): one row per run of a glazing system, keyed by
// ParentID (the system) and Index (the run number, stored from 1). A run is queued (Status 0),
// started by the run queue, and finished (1) or failed (2). Its images lie in the Results folder
// of the engine's folder under the run's image name. Also: the run's argument vector, the image
// names the runs page reads, and the deletion of runs with their images.
#include <cstdint>
#include <string>
#include <vector>

#include "database/F5DaoRecordset.h"

inline constexpr std::int32_t kLumivexQueued = 0;
inline constexpr std::int32_t kLumivexDone = 1;
inline constexpr std::int32_t kLumivexFailed = 2;

class CLumivexRunInfo : public CF5ListDaoRecordset {
 public:
  explicit CLumivexRunInfo(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // stored from 1
  std::int32_t m_Status = 0;
  std::int32_t m_GlzSysTimestamp = 0;
  std::int32_t m_RunTimestamp = 0;
  std::string m_SkyType;
  std::string m_CalcDetail;
  std::string m_SolarBasis;  // "Time" or "Angle"
  std::string m_RoomGeometry;
  std::string m_View;
  float m_SolarAltitude = 0;
  float m_SolarAzimuth = 0;
  std::int16_t m_Month = 1;
  std::int16_t m_Day = 1;
  float m_Hour = 12;
  float m_Latitude = 0;
  float m_Longitude = 0;
  std::string m_BSDFPath;
  std::string m_LumivexImagePath;  // image name without folder and extension
  std::string m_Comment;

  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[LumivexRunInfo]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetParentID() override { return m_ParentID; }
  int GetIndex() override { return m_Index - 1; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  std::int32_t GetStatus() override { return m_Status; }

  bool ByTime() const;  // SolarBasis "Time" (any case)
  // The engine's folder (LumivexDirectory) + "Results/" + image name + ".bmp".
  std::string GetResultImagePath() const;
};

// The engine's settings (section FENRIK7).
struct LumivexSettings {
  std::string program;      // cmdPath
  std::string batch;        // LumivexBatchPath: the leading arguments, split at blanks
  std::string directory;    // LumivexDirectory: the run's folder, parent of Results
  // The configured lists of the run dialog; the built-in entry when a setting is empty.
  std::vector<std::string> rooms, details, views;
  // Which of the first three were stored; the others are the defaults that come with FENRIK.
  bool programStored = false, batchStored = false, directoryStored = false;
  static LumivexSettings Read();
};
// The run script that the batch argument names: the part after its first blank; empty without one.
std::string LumivexRunScriptName(const std::string& batch);
// Readies the engine's folder when it is the program's own (the default folder, the default script
// name and the engine that comes with FENRIK): creates the folder and writes the run script there
// when it is missing. Stored folders and scripts of another engine are never written. Returns what
// keeps the engine from starting, in the user's words, naming the setting to correct and the
// settings file that keeps it; empty when it can start.
std::string PrepareLumivexEngine(const LumivexSettings& settings, const std::string& settingsFile);
// Items of a ";" list, blanks around them removed, empty items dropped.
std::vector<std::string> SplitSettingList(const std::string& text);
inline const std::vector<std::string>& LumivexSkyTypes() {
  static const std::vector<std::string> skies = {"+s", "-s", "-c", "+i", "-i", "-u"};
  return skies;
}
// The engine's Results folder with a trailing '/'.
std::string LumivexResultsFolder(const std::string& directory);

// The sun-position arguments: "angle" ALT AZ or "time" MONTH DAY HOUR LAT LON, numbers
// formatted from the row's fields; and the same as one text, blanks as in the image name.
std::vector<std::string> LumivexSkyArguments(const CLumivexRunInfo& run);
std::string LumivexSkyText(const CLumivexRunInfo& run);
// "%ld_%d_%s_%s_%s_%s" of ParentID, Index, sky text, sky type, room and detail, made safe, blanks
// as underscores.
std::string LumivexImageName(const CLumivexRunInfo& run);

// The argument vector of a run (after the program): the batch arguments, the BSDF file, the sky
// arguments, sky type, room, detail, view and image name. A relative BSDF path (beginning ".")
// is completed with bsdfFolder. Refused, with the reason in error: a sky type that is not one of
// the known ones; a room, detail or view not on the configured lists; a BSDF file that does not
// exist or whose canonical path lies outside the BSDF folder.
bool BuildLumivexArguments(const CLumivexRunInfo& run, const LumivexSettings& settings, const std::string& bsdfFolder,
                           std::vector<std::string>* args, std::string* imageName, std::string* error);

// The image files the runs page shows for a result path: cut at the first ".BMP" (any case)
// and with "_thumb.bmp", ".bmp", "_f_thumb.bmp", "_f.bmp" appended. Without ".BMP" all four are
// the path itself.
struct LumivexImageFiles {
  std::string thumb, image, falseThumb, falseImage;
};
LumivexImageFiles LumivexImageFilesOf(const std::string& resultPath);
// The standard (thumbnail, else full) and false-colour (thumbnail, else full) files that exist;
// empty when none.
std::string LumivexStandardImage(const std::string& resultPath);
std::string LumivexFalseColourImage(const std::string& resultPath);

// Deletes the image files of a run: the four files of its image name, each only when the name
// is a plain file name and the file lies inside the Results folder. The number deleted.
int DeleteLumivexRunImages(const CLumivexRunInfo& run);

// Deletes every run of a system except the one the run queue is running, with the image files
// of the runs it deletes when deleteImages. A failure of the database is ignored.
void DeleteLumivexRuns(fenrik::dao::DaoDatabase* db, std::int32_t glzSysID, bool deleteImages);

// The next run number of a system: the largest Index + 1, or 1.
std::int32_t NextLumivexRunIndex(fenrik::dao::DaoDatabase* db, std::int32_t glzSysID);
