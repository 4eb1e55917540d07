// The condensation index of a window from its rows: frames and dividers with their KALDE
// results, the inside glass surface temperature of each lite, the preferences' conditions.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/FieldSetters.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/engine/Psychrometrics.h"
#include "libraries/DividerRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/FrameRS.h"
#include "platform/paths/Paths.h"
#include "window/F5Set.h"
#include "window/WindowDeflectionResultsRS.h"
#include "window/WindowLog.h"

namespace {

// The model file a modelled frame or divider names, when no file is there; "" otherwise.
std::string MissingModelFile(CFrameRS& record) {
  const std::string path = record.GetKaldeFilePath();
  std::error_code ec;
  if (path.empty() || std::filesystem::exists(fenrik::paths::FromStoredPath(path), ec)) return {};
  return path;
}

// KALDE case 2 for a vertical window unless the frame type is 1, 5 or 6.
int KaldeCase(float tilt, float minVertical, int type) {
  return (tilt >= minVertical - 0.0001 && type != 1 && type != 5 && type != 6) ? 2 : 1;
}

}  // namespace

void CF5Set::CICalc(bool deflectionResults) {
  LogEntry(std::string("Begin CF5Set::CICalc(") + (deflectionResults ? "1" : "0") + ")");
  StoreCI(EvaluateCI(), deflectionResults);
}

std::array<float, 22> CF5Set::CIAreas() const {
  std::array<float, 22> areas{};
  std::copy(frame_areas, frame_areas + 8, areas.begin());
  std::copy(edge_areas, edge_areas + 8, areas.begin() + 8);
  std::copy(glass_areas, glass_areas + 2, areas.begin() + 16);
  std::copy(div_areas, div_areas + 2, areas.begin() + 18);
  std::copy(div_edge_areas, div_edge_areas + 2, areas.begin() + 20);
  return areas;
}

CF5Set::CIEvaluation CF5Set::EvaluateCI() {
  CIEvaluation evaluation;
  evaluation.areas = CIAreas();
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  const int nLites = nVisHor * nVisVer;
  // Through the ranged reader: a value its range does not take is named and its default used.
  const int tempType = SettingInt("CITemperatureType", 1);
  CIConditions cond;
  cond.count = std::clamp(tempType == 1 ? SettingInt("CINT", 3) : SettingInt("CINRH", 3), 1,
                          kCIMaxConditions);
  cond.margin = SettingFloat("CIDELTADEWPOINT", 0.3f);
  cond.exponent = SettingFloat("CIEXPONENT", 1.0f / 3.0f);
  const float maxHorizontal = SettingFloat("MaxHorizontalTilt", 20.0f);
  const float minVertical = SettingFloat("MinVerticalTilt", 90.0f);
  const float defaultT[3] = {2.9f, 10.3f, 15.4f}, defaultRH[3] = {0.3f, 0.5f, 0.7f};

  CIOutcome outcome;
  outcome.calculated = outcome.allKalde = false;
  if (static_cast<double>(m_Tilt) > maxHorizontal + 0.0001 && static_cast<double>(m_Tilt) < minVertical - 0.0001) {
    char text[512];
    std::snprintf(text, sizeof text, "%s %.0f %s %.0f %s",
                  "CR cannot be calculated for windows with tilts greater than", maxHorizontal, "or less than",
                  minVertical, "degrees");
    ShowMessage(text);
  } else {
    CConditionsRS rows(m_pDatabase);
    rows.Open();
    float tIn = 0.0f;
    if (rows.FindInside(m_EnvConditions, 0)) tIn = rows.m_T;
    if (rows.FindOutside(m_EnvConditions, 0)) cond.outsideT = rows.m_T;
    rows.Close();
    for (int i = 0; i < cond.count; ++i) {
      const std::string k = std::to_string(i + 1);
      cond.dewPoint[i] = tempType == 1 ? SettingFloat("CIT" + k, defaultT[i])
                                       : CalcDewPoint(tIn, SettingFloat("CIRH" + k, defaultRH[i]));
    }
    // Frame sections.
    std::vector<CISection> sections(nFrames);
    for (CISection& s : sections) s.found = false;
    CFrameListRS frames(m_pDatabase);
    std::vector<int> indexes;
    for (int s = 0; s < nFrames; ++s) indexes.push_back(s);
    std::vector<std::pair<int, std::int32_t>> frameIDs;
    if (frames.SelectIndexes(m_ID, indexes))
      for (; !frames.IsEOF(); frames.MoveNext()) frameIDs.emplace_back(frames.m_Index - 1, frames.m_FrameID);
    if (frames.IsOpen()) frames.Close();
    for (auto [s, frameID] : frameIDs) {
      if (s < 0 || s >= nFrames) continue;
      CFrameRS frame(m_pDatabase);
      if (!frame.SelectID(frameID)) continue;
      CISection& sec = sections[s];
      sec.found = true;
      sec.area = frame_areas[s];
      sec.edgeArea = edge_areas[s];
      sec.name = frame.m_Name;
      sec.kalde = frame.m_Source == kFrameSourceKalde;
      if (!sec.kalde) break;
      sec.loaded = frame.LoadTemperatureProfile(KaldeCase(m_Tilt, minVertical, frame.m_Type));
      if (!sec.loaded) sec.missingFile = MissingModelFile(frame);
      if (sec.loaded)
        for (int i = 0; i < cond.count; ++i) {
          sec.frameCR[i] = frame.GetFrameCR(i);
          sec.edgeCR[i] = frame.GetEdgeCR(i);
        }
    }
    // Lites. A glass surface without a calculated temperature (its glazing system missing or
    // never calculated: 0 K) gives no CR rather than a negative one.
    bool surfaceUnknown = false;
    std::vector<CILite> lites(nLites);
    for (int l = 0; l < nLites; ++l) {
      CILite& lite = lites[l];
      lite.glassArea = glass_areas[l];
      lite.divArea = div_areas[l];
      lite.divEdgeArea = div_edge_areas[l];
      CGlzSysListRS list(m_pDatabase);
      if (!list.SelectEntry(m_ID, l, m_ChromicsIndex)) {
        list.FindOrAddEntry(m_ID, l, m_ChromicsIndex, true);
        list.SelectEntry(m_ID, l, m_ChromicsIndex);
      }
      list.Close();
      const auto glzSysID = static_cast<std::int32_t>(GetGlzSysID(l));
      CGlzSysRS glzsys(m_pDatabase);
      const std::int32_t systemState = LiteSystemState(l);
      if (glzsys.SelectState(glzSysID, systemState)) {
        const int last = glzsys.m_NLayers - 1;
        glzsys.Close();
        CGlassListRS layer(m_pDatabase);
        OpenOnParent(layer, glzSysID);
        layer.FindOrAddLayer(glzSysID, last, systemState, true);
        lite.surfaceT = layer.m_T2Uval - 273.15f;
        if (!(layer.m_T2Uval > 0.0f)) surfaceUnknown = true;
        layer.Close();
      } else {
        surfaceUnknown = true;
      }
      lite.hasDividers = HasDividers(l);
      if (!lite.hasDividers) continue;
      CDividerListRS dl(m_pDatabase);
      dl.SelectIndex(m_ID, l, true);
      const std::int32_t dividerID = dl.m_DividerID;
      dl.Close();
      CDividerRS divider(m_pDatabase);
      const bool found = divider.SelectID(dividerID);
      lite.dividerName = divider.m_Name;
      lite.dividerKalde = found && divider.m_Source == kFrameSourceKalde;
      if (!lite.dividerKalde) continue;
      lite.dividerLoaded = divider.LoadTemperatureProfile(KaldeCase(m_Tilt, minVertical, divider.m_Type));
      if (!lite.dividerLoaded) lite.dividerMissingFile = MissingModelFile(divider);
      if (lite.dividerLoaded)
        for (int i = 0; i < cond.count; ++i) {
          lite.divFrameCR[i] = divider.GetFrameCR(i);
          lite.divEdgeCR[i] = divider.GetEdgeCR(i);
        }
    }
    outcome = CombineCondensationIndex(sections, lites, cond, *this);
    evaluation.combined = true;
    if (surfaceUnknown && outcome.calculated) {
      AddInfoToDefaultLog("Window " + std::to_string(m_ID) +
                          ": a glazing system has no inside surface temperature; no CR.");
      outcome.calculated = false;
      outcome.allKalde = false;  // the frames' models are not what is missing
    }
  }
  evaluation.outcome = std::move(outcome);
  evaluation.count = cond.count;
  if (evaluation.combined) evaluation.results = static_cast<const CondensationResults&>(*this);
  return evaluation;
}

void CF5Set::StoreCI(const CIEvaluation& evaluation, bool deflectionResults) {
  // The combination's values, when it was made for another row than this.
  if (evaluation.combined) static_cast<CondensationResults&>(*this) = evaluation.results;
  const CIOutcome& outcome = evaluation.outcome;
  const int n = evaluation.count;
  auto warnIfNeeded = [&]() {
    for (float& v : cr_frame_glass_edge) v = 0.0f;
    if (!outcome.allKalde || thePreferences.ShowCRWarning) return;
    std::ostringstream text;
    text << "Warning: Window " << m_ID << ".";
    // A model file that is missing is named so: resimulating cannot bring it back.
    if (!outcome.missingFiles.empty()) {
      text << " The model files of the following frames and dividers are missing; CR Data will not be "
              "available until they are back in place.";
      for (const std::string& file : outcome.missingFiles) text << "\n" << file;
    }
    if (!outcome.missingResults.empty()) {
      text << (outcome.missingFiles.empty() ? "" : "\n\n")
           << " The following KALDE files do not contain current simulation results required for CR calculation.";
      for (const std::string& name : outcome.missingResults) text << "\n" << name;
      text << "\n\nCR Data will not be available unless you resimulate the KALDE files with a current version of "
              "KALDE.  ";
    }
    // The answer is kept in the preferences, which are written to the settings file at exit.
    if (ShowMessage(text.str(), nullptr, true)) thePreferences.ShowCRWarning = true;
  };
  // An unavailable CR stores 0, never the value of an earlier run.
  const float ci = outcome.calculated ? cr_overall[n] : 0.0f;
  if (!deflectionResults) {
    std::int32_t status = m_Status;
    if (outcome.calculated) {
      status &= ~kWindowStatusNoCR;
    } else {
      status |= kWindowStatusNoCR;
      warnIfNeeded();
    }
    // Results stamp the record only when they change what it holds: a run that finds the
    // window as it was, or a refused one, leaves its Timestamp as it was.
    SetFieldAndUpdate(*this, m_Status, status, status != m_Status);
    SetFieldAndUpdate(*this, m_CI, ci, !(ci == m_CI));
  } else {
    CWindowDeflectionResultsRS rs(m_pDatabase);
    rs.Open();
    if (rs.FindID(m_ID)) {
      rs.Edit();
      const std::int32_t status = outcome.calculated ? 0 : (rs.m_Status | kWindowStatusNoCR);
      rs.MarkFieldDirty(&rs.m_Status, status != rs.m_Status);
      rs.m_Status = status;
      if (!outcome.calculated) warnIfNeeded();
      rs.MarkFieldDirty(&rs.m_CI, !(ci == rs.m_CI));
      rs.m_CI = ci;
      rs.Update();
    }
    rs.Close();
  }
  LogEntry("End CF5Set::CICalc");
}
