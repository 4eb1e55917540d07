/*
 * Keeps the frame library's records and turns them into engine input, whole-window edge U-factors
 * and condensation indices. An import checks the model file first, then fills the record, loads
 * the temperature profile and calculates the indices from it; that order matters because the index
 * calculation reads the profile held in m_TagList. The indices are kept in a separate results row
 * with the frame's ID, which the getters have calculated when it is absent. Window and
 * glazing-system values come through the shared services, whose entries may be empty and are
 * tested before use.
 */
#include "libraries/FrameRS.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

#include "base/RunningProgram.h"
#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "database/F5Database.h"
#include "glzsys/records/F4FrameRecords.h"
#include "kalde/KaldeDocument.h"
#include "libraries/FrameCalcServices.h"
#include "libraries/FrameKaldeResultsRS.h"
#include "platform/archive/TextCodec.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/paths/Paths.h"
#include "platform/paths/OutputFileCheck.h"

using namespace fenrik::dao;

namespace {

// Texts of this record and of the import (string-table numbers as the program uses them).
const StringTableRegistrar kFrameTexts = {
    {105, "Ucenter"},
    {107, "Frame"},
    {110, "Window"},
    {199, "Kalde file does not contain current results.  Resimulate before importing."},
    {200,
     "Warning: Glazing system information is not in the Kalde file.  Make sure that the Glazing "
     "Thickness and U-factor fields are correct."},
    {230, "is not compatible with Glazing System "},
    {231, " and "},
    {232, "Glazing system thickness"},
    {233, "Check"},
    {240, "Trouble loading Kalde file."},
    {241, "Can't find the SHGC Exterior tag. Using Frame tag instead."},
    {57347, "Frame"},
    {57348, "Edge"},
};

const char* const kNoEdgeBoundaryText = "There is no Edge of Glass boundary condition defined.";

// Zeroes the whole array, then copies at most N - 1 UTF-16 units, so a terminating zero always
// remains. maxChars can cut the text shorter: the engine's Info gets 15 units however long the
// stored text is.
template <size_t N>
void CopyWide(std::array<char16_t, N>& out, const std::string& text, size_t maxChars) {
  out.fill(0);
  const std::u16string wide = fenrik::text::Utf8ToUtf16(text);
  const size_t n = std::min({wide.size(), maxChars, N - 1});
  std::copy_n(wide.begin(), n, out.begin());
}

// A settings read that throws counts as a missing key, so callers get their default and need no
// handling of their own.
std::string Setting(const char* key, const char* defaultValue) {
  try {
    return RunningProgram().m_IniFile.GetString(kSettingsSection, key, defaultValue);
  } catch (const std::exception&) {
    return defaultValue;
  }
}

// The condensation settings, read at every use as the preferences' getters do.
int CappedCount(const char* key) { return std::clamp(SettingInt(key, 3), 0, 3); }

// The index is held within the configured number of conditions, and a count of 0 is treated as 1
// so that the upper bound cannot become -1. With CINT at 2, index 2 becomes 1, which reads CIT2
// with the default 10.3.
float ConditionTemperature(int index) {
  static const float kDefaults[3] = {2.9f, 10.3f, 15.4f};
  const int n = CappedCount("CINT");
  index = std::clamp(index, 0, std::max(n, 1) - 1);
  return SettingFloat("CIT" + std::to_string(index + 1), kDefaults[index]);
}

// Clamped to the three defaults and not to the configured count; CalcCR limits its loop by that
// count itself.
float ConditionHumidity(int index) {
  static const float kDefaults[3] = {0.3f, 0.5f, 0.7f};
  index = std::clamp(index, 0, 2);
  return SettingFloat("CIRH" + std::to_string(index + 1), kDefaults[index]);
}

// An open database takes precedence over the configured path. Stored model-file names are relative
// to this file's folder, so both path methods below depend on it.
std::string MainDatabasePath() {
  CF5Database& db = GetMainDatabase();
  if (db.IsOpen()) return db.GetName();
  return RunningProgram().m_strMainDatabasePath;
}

// The result is the engine's Kind. The default, 10, also makes FillF4FrameRecord replace the
// stored edge correlation by -1.
std::int32_t KindFromSource(std::int16_t source) {
  switch (source) {
    case kFrameSourceGeneric: return 0;
    case kFrameSourceAshrae: return 3;
    case kFrameSourceCanMet: return 1;
    case kFrameSourceVrn: return 2;
    default: return 10;  // imported results (KALDE, FRAME3) and anything unknown
  }
}

}  // namespace

// ---- CFrameRS --------------------------------------------------------------------------------

CFrameRS::CFrameRS(DaoDatabase* db) : CF5DaoRecordset(db) {
  // Has to agree with the 20 columns bound in DoFieldExchange.
  m_nFields = 20;
  m_nDefaultType = dbOpenDynaset;
  // With the cache comparison off, a changed member is not noticed by itself. Each change meant
  // for the table has to be marked, which is why the setters go through a helper or MarkFieldDirty
  // instead of plain assignment.
  m_bCheckCacheForDirtyFields = false;
}


std::string CFrameRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from frame where ID > 0" : "Select * from frame";
}

void CFrameRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Single(pFX, "Uval", m_Uval);
  DFX_Single(pFX, "U_edge", m_U_edge);
  DFX_Short(pFX, "EdgeCorrelation", m_EdgeCorrelation);
  DFX_Single(pFX, "Pfd", m_Pfd);
  DFX_Single(pFX, "WettedLength", m_WettedLength);
  DFX_Single(pFX, "Ucenter", m_Ucenter);
  DFX_Single(pFX, "Igthick", m_Igthick);
  DFX_Single(pFX, "Abs", m_Abs);
  DFX_Text(pFX, "Info", m_Info, 255);
  DFX_Text(pFX, "Filename", m_Filename, 255);
  DFX_Text(pFX, "Comment", m_Comment, 255);
  DFX_Text(pFX, "Certification", m_Certification, 255);
  DFX_LongBinary(pFX, "TemperatureProfile", m_TemperatureProfile);
  DFX_Long(pFX, "Color", m_Color);
  DFX_Short(pFX, "Source", m_Source);
  DFX_Short(pFX, "Type", m_Type);
}

void CFrameRS::SetID(std::int32_t id) { SetStampedMember(m_ID, id); }

// Marks its own field directly, where the setters around it go through SetStampedMember.
void CFrameRS::SetTimestamp(std::int32_t time) {
  m_Timestamp = time;
  MarkFieldDirty(&m_Timestamp, false);
}

void CFrameRS::SetSource(std::int16_t source) { SetStampedMember(m_Source, source); }
void CFrameRS::SetType(std::int16_t type) { SetStampedMember(m_Type, type); }

// Reopens the recordset on the given IDs and tells whether a row was found. An empty list returns
// false with the recordset left closed, since a list without members would not be valid SQL. The
// prefix has to end inside an open parenthesis: for 3 and 7 this adds "3,7)".
bool CFrameRS::SelectIDs(const std::vector<std::int32_t>& ids) {
  if (IsOpen()) Close();
  if (ids.empty()) return false;
  std::string sql = SelectIDsPrefix();
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) sql += ',';
    sql += std::to_string(ids[i]);
  }
  sql += ")";
  Open(dbOpenDynaset, sql);
  return !IsEOF();
}

bool CFrameRS::SelectID(std::int32_t id) { return SelectIDs({id}); }

// ---- Model-file path -------------------------------------------------------------------------

std::string CFrameRS::GetKaldeFilePath() {
  // An empty name stays empty, which callers take as "no model file". A name with a drive letter
  // or a leading slash or backslash is returned as stored, and the rest are resolved against the
  // main database's folder.
  const std::string& stored = m_Filename;
  if (stored.empty()) return stored;
  // The cast is needed because isalpha is undefined for negative char values, which bytes of UTF-8
  // text can be.
  const bool drive = stored.size() >= 2 && std::isalpha(static_cast<unsigned char>(stored[0])) && stored[1] == ':';
  const bool rooted = stored[0] == '/' || stored[0] == '\\';
  if (drive || rooted) return stored;
  return GetDirectoryPart(MainDatabasePath()) + fenrik::paths::FromStoredPath(stored).string();
}

// The counterpart of GetKaldeFilePath: the path is stored relative to the main database's folder,
// so the link still resolves when the database and its model files are moved together.
void CFrameRS::SetKaldeFilePath(const std::string& path) {
  SetTextField(&m_Filename, MakeRelativePath(GetDirectoryPart(MainDatabasePath()), path), true);
}

// ---- Temperature profile ---------------------------------------------------------------------

bool CFrameRS::LoadTemperatureProfile(int which) {
  const std::string path = GetKaldeFilePath();
  const bool loaded = !path.empty() && m_TagList.ReadFromFile(fenrik::paths::FromStoredPath(path), which);
  // A failed read empties the list, so CalcTagCR cannot work with nodes left over from a
  // previously loaded file.
  if (!loaded) m_TagList.RemoveAll();
  if (loaded && thePreferences.DebugMode) WriteProfileCsv();
  return loaded;
}

void CFrameRS::WriteProfileCsv() {
  const std::string folder = RunningProgram().GetDebugFolder();
  if (folder.empty()) return;
  std::FILE* file = OpenOutputFile((folder + "profile.csv"), "w");
  if (file == nullptr) return;
  // These are the same two tag names CalcCR looks up, so the debug file shows the nodes its
  // indices are based on. A tag without nodes in the list leaves just its name line.
  for (const std::uint32_t id : {57347u, 57348u}) {
    const std::string name = LoadResString(id);
    std::fprintf(file, "%s\n", name.c_str());
    const CTagNodeList* tag = m_TagList.FindTag(name);
    if (tag == nullptr) continue;
    for (int i = 0; i < tag->GetNodeCount(); ++i) {
      const CTagData& node = tag->GetNode(i);
      // Numbers in the C locale, whatever the process locale.
      std::fprintf(file, "%ld, %s, %s, %s, %d\n", static_cast<long>(node.nodeNumber),
                   IniFile::FormatFixed6(node.x).c_str(), IniFile::FormatFixed6(node.y).c_str(),
                   IniFile::FormatFixed6(node.temperature).c_str(), static_cast<int>(node.second));
    }
  }
  std::fclose(file);
}

// ---- Engine record ---------------------------------------------------------------------------

void CFrameRS::FillF4FrameRecord(F4FrameRecord* out) {
  // A null target is ignored. Otherwise the record is reset to its defaults first, so nothing from
  // a previously handled frame survives in the fields not set below.
  if (out == nullptr) return;
  *out = F4FrameRecord{};
  out->ID = m_ID;
  out->Status = m_Status;
  out->Timestamp = m_Timestamp;
  CopyWide(out->Name, m_Name, 255);
  out->Kind = KindFromSource(m_Source);
  out->Uval = m_Uval;
  out->U_edge = m_U_edge;
  // Kind has to be set before this line. Imported and unknown sources get -1 whatever the column
  // holds, the same value ImportKaldeFile stores.
  out->EdgeCorrelation = out->Kind == 10 ? -1 : m_EdgeCorrelation;
  out->Pfd = m_Pfd;
  out->Ucenter = m_Ucenter;
  out->Igthick = m_Igthick;
  out->Abs = m_Abs;
  // The record has one value of each kind, so every table entry repeats it and the table position
  // makes no difference.
  out->IgthickTable.fill(m_Igthick);
  out->UcenterTable.fill(m_Ucenter);
  out->UvalTable.fill(m_Uval);
  out->UedgeTable.fill(m_U_edge);
  CopyWide(out->Info, m_Info, 15);

  // Sources are tried in a fixed order. A frame from another source uses the projected dimension
  // divided by its ratio, with 1 in place of a ratio that is not positive: 60 at 0.8 gives 75, and
  // 60 at 0 stays 60. For a KALDE frame a positive ratio overrides even a stored length; then
  // comes the stored length, and the model file is opened last.
  if (m_Source != kFrameSourceKalde) {
    const float ratio = thePreferences.FrameLpToLsRatio > 0.0f ? thePreferences.FrameLpToLsRatio : 1.0f;
    out->WettedLength = m_Pfd / ratio;
  } else if (thePreferences.KaldeLpToLsRatio > 0.0f) {
    out->WettedLength = m_Pfd / thePreferences.KaldeLpToLsRatio;
  } else if (!IsFieldNull(&m_WettedLength)) {
    out->WettedLength = m_WettedLength;
  } else {
    // Read once from the model file and kept in the record; a model without current results
    // (or without a usable length) leaves the column Null and the projected dimension stands in.
    out->WettedLength = m_Pfd;
    const std::string path = GetKaldeFilePath();
    // The unit system is global, so it is saved before the model is opened and put back
    // afterwards, also when opening throws. Otherwise reading a file could change the units of the
    // whole program.
    const int units = theUnitSystem;
    std::unique_ptr<IKaldeDocument> doc;
    try {
      if (!path.empty()) doc = OpenKaldeDocument(fenrik::paths::FromStoredPath(path));
    } catch (const std::exception& e) {
      AddInfoToDefaultLog("Reading " + path + " failed: " + e.what());
    }
    theUnitSystem = units;
    if (doc && doc->GetResultsStatus() != 0) {
      const float length = GetShgcTagLength(*doc);
      if (length > 0.0f) {
        // The engine record gets the length before the column is written, so a failing store is
        // logged and costs the caller nothing.
        out->WettedLength = length;
        try {
          m_WettedLength = length;
          UpdateAssignedField(&m_WettedLength, false);
        } catch (const DaoException& e) {
          AddInfoToDefaultLog("Storing the wetted length of frame " + std::to_string(m_ID) +
                              " failed: " + e.Description());
        }
      }
      doc->DeleteContents();
    }
  }
}

// ---- Whole-window values ---------------------------------------------------------------------

char CFrameRS::CalcEdgeUForWindow(int frameIndex, CF5Set* window) {
  // Returns 0 on success and 1 when something needed is missing or the window's results are out of
  // date. A section that borders no glazing system also returns 0, with m_U_edge left as it was.
  FrameCalcServices& s = GetFrameCalcServices();
  if (window == nullptr || !s.hasCurrentResults || !s.hasCurrentResults(*window)) return 1;
  std::int32_t ids[2] = {0, 0};
  // Capped at 2 because ids has room for two systems; the count is used as the loop bound and as
  // the divisor below.
  const int n = s.getFrameGlzSysIDs ? std::min(s.getFrameGlzSysIDs(*window, frameIndex, &ids[0], &ids[1]), 2) : 0;
  if (n < 1) return 0;
  F4FrameRecord* record = s.frameRecord ? s.frameRecord(frameIndex) : nullptr;
  if (record == nullptr || !s.windowID || !s.chromicsIndex || !s.glzSysListUvalue || !s.mapGlazingSystem ||
      !s.calcFrameEdgeU)
    return 1;
  FillF4FrameRecord(record);
  const std::int32_t windowID = s.windowID(*window);
  const std::int32_t chromicsIndex = s.chromicsIndex(*window);
  // Each bordering glazing system with the centre U-factor of its own lite.
  const std::vector<int> lites = s.frameSectionLites ? s.frameSectionLites(*window, frameIndex) : std::vector<int>{};
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    // When the service gives no lite for this position, the position itself serves as the lite
    // number.
    const int lite = i < static_cast<int>(lites.size()) ? lites[static_cast<std::size_t>(i)] : i;
    const std::optional<float> uc = s.glzSysListUvalue(windowID, lite, chromicsIndex);
    if (!uc) return 1;
    // The system has to be made current before calcFrameEdgeU, which works on the engine's current
    // one. Without a lite state service the window's own chromics index is used.
    if (!s.mapGlazingSystem(ids[i], s.liteSystemState ? s.liteSystemState(*window, lite) : chromicsIndex)) return 1;
    sum += s.calcFrameEdgeU(record, false, *uc);
  }
  // Plain mean over the bordering systems: 2.0 and 2.4 give 2.2. It is assigned after the loop, so
  // an early return leaves the old value in place. The member is set without being marked for the
  // table.
  m_U_edge = static_cast<float>(sum / n);
  return 0;
}

// Returns 1 for a match and 0 for a mismatch. Frames from other sources always match, because only
// a modelled frame is tied to the glazing it was simulated with. A missing glazing system gives 0
// without a message, even when show is set.
char CFrameRS::CheckGlazingSystemMatch(std::int32_t glzSysID, bool show, std::int32_t windowID) {
  if (m_Source != kFrameSourceKalde) return 1;
  FrameCalcServices& s = GetFrameCalcServices();
  const std::optional<FrameGlazingSystemValues> glazing =
      s.glazingSystemValues ? s.glazingSystemValues(glzSysID) : std::nullopt;
  if (!glazing) return 0;
  const float tU = thePreferences.FrameToleranceGlazingSystemUcenter;
  const float tT = thePreferences.FrameToleranceGlazingSystemThickness;
  // The tolerances are fractions of the frame's own value, and the small constant absorbs rounding
  // and keeps a tolerance of 0 usable. With a U-factor of 2.0 and a tolerance of 0.1 the limit is
  // 0.2001, so 1.85 passes and 1.75 does not.
  const bool uOk = std::fabs(m_Ucenter) * tU + 0.0001f >= std::fabs(m_Ucenter - glazing->uvalCenterWinter);
  const bool tOk = std::fabs(m_Igthick) * tT + 0.0001f >= std::fabs(m_Igthick - glazing->thickness);
  if (uOk && tOk) return 1;
  if (show) {
    std::string text;
    // Callers without a window pass 0, and the message then starts with the frame.
    if (windowID > 0) text = LoadResString(110) + " " + std::to_string(windowID) + ": ";
    text += LoadResString(107) + " " + std::to_string(m_ID) + " " + LoadResString(230) + " " +
            std::to_string(glzSysID) + ". " + LoadResString(233) + " ";
    if (!uOk) text += LoadResString(105);
    if (!uOk && !tOk) text += LoadResString(231);
    if (!tOk) text += LoadResString(232);
    ShowMessage(text);
  }
  return 0;
}

// ---- KALDE import ----------------------------------------------------------------------------

int CFrameRS::ImportKaldeFile(bool keep) {
  // Returns 0 on success and -1 on failure. The file and result checks come before the first
  // assignment, so a model rejected by them leaves the record unchanged. With keep set, the
  // record's absorptance and colour are retained.
  const std::string path = GetKaldeFilePath();
  const int units = theUnitSystem;
  std::unique_ptr<IKaldeDocument> doc;
  try {
    if (!path.empty()) doc = OpenKaldeDocument(fenrik::paths::FromStoredPath(path));
  } catch (const std::exception& e) {
    AddInfoToDefaultLog("Reading " + path + " failed: " + e.what());
    doc.reset();
  }
  // Restored before the first message or early return, so each way out leaves the caller's unit
  // system in place.
  theUnitSystem = units;

  if (!doc || !doc->HasGeometry()) {
    ShowMessage(LoadResString(240) + ": " + path);
    return -1;
  }
  if (doc->GetResultsStatus() == 0) {
    ShowMessage(LoadResString(199));
    doc->DeleteContents();
    return -1;
  }

  const std::string frameTag = Setting("FrameTag", "Frame");
  const std::string edgeTag = Setting("EdgeTag", "Edge");
  doc->ResetLookupFlag(0);
  // A negative U-factor means the tag gave no result; both are read up front so that they can be
  // tested before the record is touched.
  const float uf = doc->GetTagUFactor(frameTag, -1);
  const float ue = doc->GetTagUFactor(edgeTag, -1);

  const IKaldeGlazingSystem* glazing = nullptr;
  // Takes the first glazing system found under the indices 0 to 9. Finding none is no failure: the
  // user is warned, and the stored thickness and centre U-factor stay.
  for (int i = 0; i < 10 && glazing == nullptr; ++i) glazing = doc->FindGlazingSystem(i);
  if (glazing == nullptr) ShowMessage(LoadResString(200));

  // The message covers two cases with different outcomes. A missing frame or edge value ends the
  // import, while a negative centre U-factor alone lets it go on.
  if (uf < 0.0f || ue < 0.0f || (glazing != nullptr && glazing->GetUcenter() < 0.0f)) {
    ShowMessage(kNoEdgeBoundaryText);
    // Without both U-factor tags there are no results to take: the record stays as it was.
    if (uf < 0.0f || ue < 0.0f) {
      doc->DeleteContents();
      return -1;
    }
  }

  try {
    SetStampedMember(m_Pfd, doc->GetTagLength(frameTag, -1));
    SetStampedMember(m_WettedLength, GetShgcTagLength(*doc));
    SetStampedMember(m_Uval, uf);
    SetStampedMember(m_U_edge, ue);
    if (glazing != nullptr) {
      SetStampedMember(m_Igthick, glazing->GetTotalThickness());
      // A negative centre U-factor is the model's "not calculated": the stored one stays.
      if (glazing->GetUcenter() >= 0.0f) SetStampedMember(m_Ucenter, glazing->GetUcenter());
    }
    const std::string comment = doc->GetComment();
    if (!comment.empty()) SetTextField(&m_Comment, comment, true);
    // Imported edge values come from the simulation, so no correlation applies.
    SetStampedMember(m_EdgeCorrelation, static_cast<std::int16_t>(-1));
    SetStampedMember(m_Source, kFrameSourceKalde);
    SetTypeFromCrossSection(doc->GetCrossSectionType());
    if (!keep) {
      SetStampedMember(m_Abs, thePreferences.DefaultFrameAbs);
      SetStampedMember(m_Color, kImportedFrameColor);
    }
  } catch (const DaoException& e) {
    AddInfoToDefaultLog("Import of " + path + " into record " + std::to_string(m_ID) + " failed: " + e.Description());
    ShowMessage(LoadResString(240) + ": " + path);
    doc->DeleteContents();
    return -1;
  }

  // The profile is needed only for the condensation indices. If it cannot be loaded they are not
  // calculated, and the import still counts as successful.
  if (LoadTemperatureProfile(-1)) CalcCR();
  doc->DeleteContents();
  return 0;
}

// A negative length means the tag was not found; the user is told and the frame tag is used
// instead. That length can be negative as well, so FillF4FrameRecord tests for a positive value
// before using it.
float CFrameRS::GetShgcTagLength(IKaldeDocument& doc) {
  float length = doc.GetTagLength(Setting("SHGCTag", "SHGC Exterior"), 0);
  if (length < 0.0f) {
    ShowMessage(LoadResString(241));
    length = doc.GetTagLength(Setting("FrameTag", "Frame"), 0);
  }
  return length;
}

void CFrameRS::SetTypeFromCrossSection(const std::string& crossSectionType) {
  // Compared in this order with the position texts of the frame enumeration.
  static const int kOrder[] = {0, 1, 2, 3, 5, 4, 6};
  // Stays 0 when no position text matches, the same type a match with the first entry gives. Case
  // is ignored, and the first match wins.
  std::int16_t type = 0;
  for (const int value : kOrder) {
    const std::string text = GetEnumText(value, 0x1003);
    if (CompareNoCaseStrings(&text, &crossSectionType) == 0) {
      type = static_cast<std::int16_t>(value);
      break;
    }
  }
  SetType(type);
}

// ---- Condensation resistance -----------------------------------------------------------------

float CFrameRS::CalcTagCR(const std::string& tag, float outsideT, float dewPointT) {
  // Averages how far the nodes lie below the raised dew point, weighted by the length each node
  // stands for, and divides by the span from the outside temperature to that dew point. A missing
  // tag gives 0.
  const CTagNodeList* nodes = m_TagList.FindTag(tag);
  if (nodes == nullptr) return 0.0f;
  // Single precision as the stored temperatures, so that a dew point 0.3 below the outside
  // temperature gives a span of exactly 0.
  const float tdPrime = dewPointT + 0.3f;
  const double td = tdPrime;
  const int n = nodes->GetNodeCount();
  // One entry per node although there is one segment fewer: the last stays 0, so the weight loop
  // can read s[i] for the last node too.
  std::vector<double> s(static_cast<size_t>(std::max(n, 0)), 0.0);
  for (int i = 0; i + 1 < n; ++i) {
    const CTagData& a = nodes->GetNode(i);
    const CTagData& b = nodes->GetNode(i + 1);
    s[static_cast<size_t>(i)] = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
  }
  double total = 0.0, below = 0.0, sum = 0.0;
  for (int i = 0; i < n; ++i) {
    // Each node gets half of the segments on either side. Nodes at x = 0, 10 and 30 weigh 5, 15
    // and 10, in total 30. With a raised dew point of 12, an outside temperature of -18 and nodes
    // at 9, 13 and 15 degrees, only the first counts: 3 * 5 / (30 * 30) = 0.0167.
    const double w = ((i > 0 ? s[static_cast<size_t>(i - 1)] : 0.0) + s[static_cast<size_t>(i)]) / 2.0;
    total += w;
    const double excess = td - nodes->GetNode(i).temperature;
    if (excess > 0.0) {
      below += w;
      sum += excess * w;
    }
  }
  // No node is colder than the dew point, or the cold ones have no length. Past this test total is
  // at least below and therefore positive, so the division at the end is defined.
  if (!(below > 0.0)) return 0.0f;
  const double span = static_cast<double>(tdPrime - outsideT);
  if (!(span > 0.0)) {
    // The condition's dew point lies at or below the outside temperature: the index has no
    // meaning there.
    AddInfoToDefaultLog("Condensation resistance of tag \"" + tag + "\" of record " + std::to_string(m_ID) +
                        " set to 0: dew point + 0.3 (" + IniFile::FormatFixed6(td) +
                        ") is not above the outside temperature (" + IniFile::FormatFixed6(outsideT) + ").");
    return 0.0f;
  }
  return static_cast<float>(sum / (span * total));
}

void CFrameRS::CalcCR() {
  // Type 1 takes the dew points straight from the settings; another value derives them from the
  // inside temperature and a humidity per condition. The profile has to be loaded beforehand,
  // because with an empty tag list each index is 0.
  const int kind = SettingInt("CITemperatureType", 1);
  const int n = kind == 1 ? CappedCount("CINT") : CappedCount("CINRH");
  const float to = SettingFloat("CITO", -18.0f);
  const float ti = SettingFloat("CITI", 21.0f);
  std::array<float, 3> frameCR{}, edgeCR{};
  const std::string frameTag = LoadResString(57347);
  const std::string edgeTag = LoadResString(57348);
  const FrameCalcServices& s = GetFrameCalcServices();
  for (int i = 0; i < n; ++i) {
    float td;
    if (kind == 1) {
      td = ConditionTemperature(i);
    } else if (s.calcDewPoint) {
      td = s.calcDewPoint(ti, ConditionHumidity(i));
    } else {
      AddInfoToDefaultLog("No dew-point calculation available: condensation condition " + std::to_string(i + 1) +
                          " of record " + std::to_string(m_ID) + " set to 0.");
      // The arrays start at zero, so a skipped condition is stored as 0 and the others keep their
      // places.
      continue;
    }
    frameCR[static_cast<size_t>(i)] = CalcTagCR(frameTag, to, td);
    edgeCR[static_cast<size_t>(i)] = CalcTagCR(edgeTag, to, td);
  }
  // Called even when the count is 0: the row is then still created, and the getters find it
  // without calculating again.
  StoreCRResults(n, frameCR.data(), edgeCR.data());
}

std::unique_ptr<CFrameKaldeResultsRS> CFrameRS::NewCRResultsSet() {
  return std::make_unique<CFrameKaldeResultsRS>(m_pDatabase);
}

// On true the recordset is open and positioned on this record's row, ready for Edit, Delete or
// reading.
bool CFrameRS::FindCRRow(CFrameKaldeResultsRS& results, bool create) {
  if (!results.IsOpen()) results.Open();
  if (results.FindID(m_ID)) return true;
  if (!create) return false;
  results.AddNew();
  results.SetID(m_ID);
  results.Update();
  // A row added in DAO does not become the current one, so the set is reopened and the row looked
  // up before it is handed back.
  results.Close();
  results.Open();
  return results.FindID(m_ID);
}

// count must not exceed 3, since higher indices would all write to the third condition. With a
// smaller count, the columns of the remaining conditions keep what the row held.
void CFrameRS::StoreCRResults(int count, const float* frameCR, const float* edgeCR) {
  if (frameCR == nullptr || edgeCR == nullptr) return;
  std::unique_ptr<CFrameKaldeResultsRS> results = NewCRResultsSet();
  try {
    if (!FindCRRow(*results, true)) {
      results->Close();
      return;
    }
    results->Edit();
    try {
      for (int i = 0; i < count; ++i) {
        results->FrameCR(i) = frameCR[i];
        // The address must be that of the recordset's own member, which identifies the column;
        // FrameCR returns a reference for this purpose.
        results->MarkFieldDirty(&results->FrameCR(i), false);
        results->EdgeCR(i) = edgeCR[i];
        results->MarkFieldDirty(&results->EdgeCR(i), false);
      }
    } catch (const DaoException&) {
      // The values assigned so far are written all the same.
    }
    results->Update();
  } catch (const DaoException& e) {
    AddInfoToDefaultLog("Storing the condensation results of record " + std::to_string(m_ID) +
                        " failed: " + e.Description());
  }
  // Outside the try block, so the set is closed after a logged failure as well.
  results->Close();
}

void CFrameRS::DeleteCRResults() {
  std::unique_ptr<CFrameKaldeResultsRS> results = NewCRResultsSet();
  try {
    // Looks the row up without creating it, so deleting results that were never stored does
    // nothing. The next getter call then calculates them again.
    if (FindCRRow(*results, false)) results->Delete();
  } catch (const DaoException& e) {
    AddInfoToDefaultLog("Deleting the condensation results of record " + std::to_string(m_ID) +
                        " failed: " + e.Description());
  }
  results->Close();
}

// Returns 0 with the arrays filled, or -1 for a null array or when no row exists even after
// calculating. Both arrays need room for count values.
int CFrameRS::GetCRValues(int count, float* frameCR, float* edgeCR) {
  if (frameCR == nullptr || edgeCR == nullptr) return -1;
  std::unique_ptr<CFrameKaldeResultsRS> results = NewCRResultsSet();
  if (!FindCRRow(*results, false)) {
    // Closed first because CalcCR writes through a recordset of its own; FindCRRow then opens this
    // one afresh and sees the new row.
    results->Close();
    CalcCR();
    if (!FindCRRow(*results, false)) {
      results->Close();
      return -1;
    }
  }
  for (int i = 0; i < count; ++i) {
    frameCR[i] = results->FrameCR(i);
    edgeCR[i] = results->EdgeCR(i);
  }
  results->Close();
  return 0;
}

float CFrameRS::GetFrameCR(int condition) {
  std::unique_ptr<CFrameKaldeResultsRS> results = NewCRResultsSet();
  if (!FindCRRow(*results, false)) {
    CalcCR();
    // This set stays open while CalcCR adds the row through another one, so it has to be requeried
    // before the second search. If there is still no row the answer is 0, which a caller cannot
    // tell from a calculated 0.
    results->Requery();
    if (!FindCRRow(*results, false)) return 0.0f;
  }
  return results->FrameCR(condition);
}

float CFrameRS::GetEdgeCR(int condition) {
  std::unique_ptr<CFrameKaldeResultsRS> results = NewCRResultsSet();
  if (!FindCRRow(*results, false)) {
    CalcCR();
    // Needed for the same reason as in GetFrameCR.
    results->Requery();
    if (!FindCRRow(*results, false)) return 0.0f;
  }
  return results->EdgeCR(condition);
}

// ---- CFrameEdgeRS ----------------------------------------------------------------------------

CFrameEdgeRS::CFrameEdgeRS(DaoDatabase* db) : CF5DaoRecordset(db) {
  // Counts the nine columns bound below. The cache comparison keeps its inherited setting here,
  // unlike in the other recordsets of this file.
  m_nFields = 9;
  m_nDefaultType = dbOpenDynaset;
}


void CFrameEdgeRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Single(pFX, "Coefficient1", m_Coefficient1);
  DFX_Single(pFX, "Coefficient2", m_Coefficient2);
  DFX_Single(pFX, "Coefficient3", m_Coefficient3);
  DFX_Single(pFX, "Coefficient4", m_Coefficient4);
  DFX_Single(pFX, "Coefficient5", m_Coefficient5);
}

// ---- CFrameListRS ----------------------------------------------------------------------------

CFrameListRS::CFrameListRS(DaoDatabase* db) : CF5ListDaoRecordset(db) {
  m_nFields = 9;
  m_nDefaultType = dbOpenDynaset;
  // Setters have to mark what they change, as in CFrameRS.
  m_bCheckCacheForDirtyFields = false;
}


void CFrameListRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Long(pFX, "FrameID", m_FrameID);
  DFX_Single(pFX, "Width", m_Width);
  DFX_Long(pFX, "FrameTimestamp", m_FrameTimestamp);
  DFX_Single(pFX, "Area", m_Area);
  DFX_Single(pFX, "EdgeArea", m_EdgeArea);
  DFX_Single(pFX, "Uvalue", m_Uvalue);
  DFX_Single(pFX, "EdgeUvalue", m_EdgeUvalue);
}

void CFrameListRS::SetParentID(std::int32_t id) {
  m_ParentID = id;
  UpdateAssignedField(&m_ParentID, true);
}

// Callers count from 0 and the table from 1: index 0 is stored as 1. The 0 written by ClearFields
// is therefore no valid position.
void CFrameListRS::SetIndex(int index) {
  m_Index = index + 1;
  UpdateAssignedField(&m_Index, true);
}

void CFrameListRS::SetRefID(std::int32_t id) {
  m_FrameID = id;
  UpdateAssignedField(&m_FrameID, true);
}

void CFrameListRS::ClearFields() {
  // The key, the frame and its time; the width gets the usual 65 mm; the results stay.
  m_ParentID = m_Index = m_FrameID = m_FrameTimestamp = 0;
  m_Width = 65.0f;
  // The members differ in type, so their addresses are gathered as void pointers. Marking them is
  // what gets the cleared values written, as the cache comparison is off.
  for (void* field : {static_cast<void*>(&m_ParentID), static_cast<void*>(&m_Index), static_cast<void*>(&m_FrameID),
                      static_cast<void*>(&m_FrameTimestamp), static_cast<void*>(&m_Width)})
    MarkFieldDirty(field, false);
}
