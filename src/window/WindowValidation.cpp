// What a window reports of itself: record and reference errors, calculation warnings, the
// result fields and the dependent rows, and the creation of its child rows.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/CalcInputLimits.h"
#include "base/Units.h"
#include "database/F5Database.h"
#include "geometry/WindowLayoutRule.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "libraries/DividerRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/FrameRS.h"
#include "platform/dao/DaoException.h"
#include "window/WintypeRS.h"
#include "window/F5Set.h"

namespace {

// The window (id, base state) in a recordset of its own, or nothing. Only that window's rows
// are read: the checks run for every window a batch calculates.
std::unique_ptr<CF5Set> OpenWindow(fenrik::dao::DaoDatabase* db, std::int32_t id) {
  auto window = std::make_unique<CF5Set>(db);
  OpenWhere(*window, "ID=" + std::to_string(id));
  if (!window->FindIndex(id, 0, false)) return nullptr;
  return window;
}

std::string NotFound(std::int32_t id) { return std::to_string(id) + " cannot be found in the Window table."; }

// The first value of a one-value query, or Null.
fenrik::dao::DaoVariant QueryValue(fenrik::dao::DaoDatabase* db, const std::string& sql) {
  fenrik::dao::DaoRecordset rs(db);
  rs.Open(fenrik::dao::dbOpenSnapshot, sql);
  const auto v = rs.IsEOF() ? fenrik::dao::DaoVariant() : rs.GetFieldValue(0);
  rs.Close();
  return v;
}

constexpr int kQuantityU = 3;       // W/m2-K, Btu/h-ft2-F
constexpr int kQuantityLength = 6;  // mm, inches

// A stored value as the user reads it: in the units shown, to the digits a single holds.
std::string ShownNumber(double stored, int quantity) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", ToDisplayUnitsForSystem(theUnitSystem, stored, quantity, -1));
  return text;
}

std::string Shown(double stored, int quantity) {
  std::string unit = GetUnitLabel(quantity);
  while (!unit.empty() && unit.back() == ' ') unit.pop_back();
  return ShownNumber(stored, quantity) + (unit.empty() ? "" : " " + unit);
}

// Whether a frame's or divider's stored edge U-factor is what the calculation takes: always
// for imported results (KALDE, FRAME3), else when no edge correlation held by the library
// works it out. A frame beside single glazing only takes the centre U-factor.
bool StoredEdgeUUsed(fenrik::dao::DaoDatabase* db, const CFrameRS& r, std::int32_t correlation, bool divider,
                     bool multiLayerLites) {
  const std::int16_t source = r.GetSource();
  if (source == kFrameSourceKalde || source == kFrameSourceFrame3) return true;
  if (source != kFrameSourceGeneric && source != kFrameSourceAshrae && source != kFrameSourceCanMet &&
      source != kFrameSourceVrn)
    return true;
  if (!divider && !multiLayerLites) return false;
  if (correlation <= 0) return true;
  const std::string held = divider ? "SELECT COUNT(*) FROM DividerEdge WHERE EdgeCorrelation = " + std::to_string(correlation)
                                   : "SELECT COUNT(*) FROM FrameEdge WHERE ID = " + std::to_string(correlation);
  const auto count = QueryValue(db, held);
  return count.IsNull() || count.AsInt64() == 0;
}

// A stored edge U-factor the calculation takes as it is must be greater than 0 (0 is what the
// record holds until a correlation works it out).
std::string CheckStoredEdgeU(const std::string& record, float uEdge) {
  if (uEdge > 0.0f) return {};
  return record + ": the edge-of-glass U-value is " + Shown(uEdge, kQuantityU) +
         "; without an edge correlation the edge U-factor is calculated as stored, so it must be greater than 0.";
}

// "<section>: the width is 23.622 inches, which leaves no glass in a window of 47.244 x 39.37
// inches.": a member too wide for the window, in the units shown.
std::string NoGlassLeft(const std::string& where, float width, float windowWidth, float windowHeight) {
  return where + ": the width is " + Shown(width, kQuantityLength) + ", which leaves no glass in a window of " +
         ShownNumber(windowWidth, kQuantityLength) + " x " + Shown(windowHeight, kQuantityLength) + ".";
}

}  // namespace

std::string CF5Set::GetRecordErrorsForID(std::int32_t id) {
  return OpenWindow(m_pDatabase, id) ? std::string() : NotFound(id);
}

std::string CF5Set::GetReferenceErrorsForID(std::int32_t id) {
  auto window = OpenWindow(m_pDatabase, id);
  return window ? window->CheckGlazingSystems().second : NotFound(id);
}

std::string CF5Set::GetCalcWarnings(long id) {
  auto window = OpenWindow(m_pDatabase, static_cast<std::int32_t>(id));
  return window ? window->CheckGlazingSystems(false).first : NotFound(static_cast<std::int32_t>(id));
}

std::pair<std::string, std::string> CF5Set::CheckGlazingSystems(bool allErrors) {
  std::string warnings, errors;
  CGlzSysListRS list(m_pDatabase);
  list.Open(fenrik::dao::dbOpenDynaset,
            "SELECT * FROM GlzSysList WHERE ParentID = " + std::to_string(m_ID) + " AND ChromicsIndex <> -1");
  std::vector<std::int32_t> ids;
  for (; !list.IsEOF(); list.MoveNext()) ids.push_back(list.m_GlzSysID);
  list.Close();
  if (std::string refused = CheckLiteRows(); !refused.empty()) return {warnings, refused};
  if (ids.empty())
    return {warnings, "Cannot find glazing system(s) for window with ID " + std::to_string(m_ID) + " in database."};
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (!errors.empty()) break;
    const std::int32_t id = ids[k];
    if (QueryValue(m_pDatabase, "SELECT ID FROM GlzSys WHERE [ID] = " + std::to_string(id) + " AND ChromicsIndex=0")
            .IsNull()) {
      errors += "Cannot find glazing system ID " + std::to_string(id) + " in database.";
      continue;
    }
    // The checks read the system's rows themselves: no record of it is opened here.
    CGlzSysRS glzsys(m_pDatabase);
    // The errors of a system only decide whether the warnings of the systems after it are
    // looked at: the last one's are left out when only the warnings are wanted.
    const bool errorsNeeded = allErrors || k + 1 < ids.size();
    if (errorsNeeded) errors += glzsys.GetRecordErrorsForID(id);
    warnings += glzsys.GetCalcWarningsForID(id);
    if (errorsNeeded && errors.empty()) errors += glzsys.GetReferenceErrorsForID(id);
  }
  return {warnings, errors};
}

std::string CF5Set::CheckLiteRows() {
  // A system ID with a fraction (100.25) would be read as another system: the row is refused by
  // its lite, table and column, as every key is.
  CGlzSysListRS list(m_pDatabase);
  list.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM GlzSysList WHERE ParentID = " + std::to_string(m_ID));
  for (; !list.IsEOF(); list.MoveNext())
    if (std::string refused = CheckWholeNumberFields(
            list, "Window " + std::to_string(m_ID) + " (" + m_Name + "), lite " + std::to_string(list.m_Index), "GlzSysList");
        !refused.empty())
      return refused;
  return {};
}

std::string CF5Set::CheckCalcInputRows() {
  const std::string self = "Window " + std::to_string(m_ID) + " (" + m_Name + ")";
  // Two rows of one key (a table changed outside the program): results written into one would
  // leave the other as it was, and either could be read as the window.
  if (const auto rows = QueryValue(m_pDatabase, "SELECT COUNT(*) FROM Window WHERE ID = " + std::to_string(m_ID) +
                                                    " AND ChromicsIndex = " + std::to_string(m_ChromicsIndex));
      !rows.IsNull() && rows.AsInt64() > 1)
    return self + ": the table Window holds " + std::to_string(rows.AsInt64()) + " rows of state " +
           std::to_string(m_ChromicsIndex) + " (columns ID and ChromicsIndex); the library was changed outside the program.";
  std::string message = CheckCalcInputs(*this, self, "Window", {"Width", "Height", "Tilt", "NVisionAreas"});
  if (message.empty()) message = CheckLiteRows();
  if (!message.empty()) return message;
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  // Rows the calculation would not read are refused rather than ignored.
  const int nLites = nVisHor * nVisVer;
  // (A missing window type is a missing record, which the mapping reports.)
  // The store opens types of positive IDs only, as the mapping does.
  CWintypeRS types(m_pDatabase);
  CWintypeRS* type = m_WintypeID > 0 ? WindowReadingStore::WindowType(m_pDatabase, m_WintypeID, types) : nullptr;
  const bool typeFound =
      m_WintypeID > 0 ? type != nullptr
                      : !QueryValue(m_pDatabase, "SELECT ID FROM Wintypes WHERE ID = " + std::to_string(m_WintypeID)).IsNull();
  // A layout that is Null or text would be taken for another.
  if (type) {
    message = CheckCalcInputs(*type, self + ", window type " + std::to_string(m_WintypeID), "Wintypes");
    if (!message.empty()) return message;
  }
  if (typeFound && m_NVisionAreas != nLites)
    return self + ": the column NVisionAreas of the table Window holds " + std::to_string(m_NVisionAreas) +
           ", but its window type " + std::to_string(m_WintypeID) + " has " + std::to_string(nLites) +
           (nLites == 1 ? " lite." : " lites.");
  if (const auto extra = QueryValue(m_pDatabase, "SELECT MIN([Index]) FROM GlzSysList WHERE ParentID = " +
                                                     std::to_string(m_ID) + " AND [Index] > " + std::to_string(nLites));
      typeFound && !extra.IsNull())
    return self + ": the table GlzSysList holds a row of lite " + std::to_string(extra.AsInt64()) +
           " (column Index), but its window type " + std::to_string(m_WintypeID) + " has " + std::to_string(nLites) +
           (nLites == 1 ? " lite." : " lites.");
  // A window without chromogenic glazing has no states: a row of another state would be left
  // as it is, uncalculated, beside the results of the base row.
  if (m_ChromicsIndex == 0) {
    int chromicLite = -1;
    long chromicGlzSys = -1;
    if (const auto state = QueryValue(m_pDatabase, "SELECT MIN(ChromicsIndex) FROM Window WHERE ID = " +
                                                       std::to_string(m_ID) + " AND ChromicsIndex <> 0");
        !state.IsNull() && !hasChromicsGlazing(chromicLite, chromicGlzSys))
      return self + ": the table Window holds a row of state " + state.AsString() +
             " (column ChromicsIndex), but none of its glazing systems is chromogenic.";
  }
  // Frame sections and divider rows beyond the window type's sections and lites.
  if (const auto extra = QueryValue(m_pDatabase, "SELECT MIN([Index]) FROM FrameList WHERE ParentID = " +
                                                     std::to_string(m_ID) + " AND ([Index] < 1 OR [Index] > " +
                                                     std::to_string(nFrames) + ")");
      typeFound && !extra.IsNull())
    return self + ": the table FrameList holds a row of frame section " + extra.AsString() +
           " (column Index), but its window type " + std::to_string(m_WintypeID) + " has " + std::to_string(nFrames) +
           (nFrames == 1 ? " frame section." : " frame sections.");
  if (const auto extra = QueryValue(m_pDatabase, "SELECT MIN([Index]) FROM DividerList WHERE ParentID = " +
                                                     std::to_string(m_ID) + " AND ([Index] < 1 OR [Index] > " +
                                                     std::to_string(nLites) + ")");
      typeFound && !extra.IsNull())
    return self + ": the table DividerList holds a row of lite " + extra.AsString() +
           " (column Index), but its window type " + std::to_string(m_WintypeID) + " has " + std::to_string(nLites) +
           (nLites == 1 ? " lite." : " lites.");
  // Every other row of the window with a key that has a fraction: its state rows (a state
  // 2.25), frames and dividers.
  if (std::string refused = CheckRecordKeyRows(m_pDatabase, "Window", m_ID, self); !refused.empty()) return refused;
  const auto layers = QueryValue(m_pDatabase,
                                 "SELECT MAX(NLayers) FROM GlzSys WHERE ChromicsIndex = 0 AND ID IN (SELECT GlzSysID FROM "
                                 "GlzSysList WHERE ParentID = " +
                                     std::to_string(m_ID) + ")");
  const bool multiLayerLites = layers.IsNull() || layers.AsDouble() >= 2;
  // A frame's own checks do not depend on the section it is in: a frame that passed once is
  // not read again for the other sections.
  std::vector<std::int32_t> framesPassed;
  // One recordset of each kind for every section and lite: each open reads its own row.
  CFrameListRS row(m_pDatabase);
  CFrameRS frame(m_pDatabase);
  for (int s = 0; s < nFrames && message.empty(); ++s) {
    if (!row.SelectIndex(m_ID, s, false)) continue;  // the mapping reports a missing row
    const std::string section = self + ", frame section " + std::to_string(s + 1);
    message = CheckCalcInputs(row, section, "FrameList", {"Width"});
    // A section as wide as half the window leaves it no glass.
    if (message.empty() && !windowlayout::SectionLeavesGlass(row.m_Width, m_Width, m_Height))
      message = NoGlassLeft(section, row.m_Width, m_Width, m_Height);
    if (!message.empty() || std::find(framesPassed.begin(), framesPassed.end(), row.m_FrameID) != framesPassed.end())
      continue;
    if (const CFrameRS* read = WindowReadingStore::Frame(m_pDatabase, row.m_FrameID, frame)) {
      const CFrameRS& f = *read;
      const std::string record = section + ", frame " + std::to_string(f.m_ID) + " (" + f.m_Name + ")";
      message = CheckCalcInputs(f, record, "frame", {"Uval", "U_edge", "Pfd", "Abs"});
      if (message.empty() && StoredEdgeUUsed(m_pDatabase, f, f.m_EdgeCorrelation, false, multiLayerLites))
        message = CheckStoredEdgeU(record, f.m_U_edge);
      if (message.empty()) framesPassed.push_back(row.m_FrameID);
    }
  }
  CDividerListRS dividers(m_pDatabase);
  CDividerRS divider(m_pDatabase);
  for (int lite = 0; lite < nVisHor * nVisVer && message.empty(); ++lite) {
    if (!dividers.SelectIndex(m_ID, lite, false)) continue;
    const std::string where = self + ", dividers of lite " + std::to_string(lite + 1);
    // More bars than a lite may hold each way: refused in the words the window face uses.
    if (dividers.m_NHorizontal > windowlayout::kMaxBarsPerDirection ||
        dividers.m_NVertical > windowlayout::kMaxBarsPerDirection)
      message = where + ": " + windowlayout::LiteBarsRefusal(lite, dividers.m_NHorizontal, dividers.m_NVertical);
    if (message.empty()) message = CheckCalcInputs(dividers, where, "DividerList", {"NHorizontal", "NVertical"});
    if (!message.empty() || !HasDividers(lite)) continue;
    message = CheckCalcInputs(dividers, where, "DividerList", {"Width"});
    // A bar as wide as the window leaves it no glass.
    if (message.empty() && dividers.m_Width >= std::min(m_Width, m_Height))
      message = NoGlassLeft(where, dividers.m_Width, m_Width, m_Height);
    if (message.empty() && dividers.m_DividerID != 0 && divider.SelectID(dividers.m_DividerID)) {
      const std::string record = where + ", divider " + std::to_string(divider.m_ID) + " (" + divider.m_Name + ")";
      message = CheckCalcInputs(divider, record, "divider", {"Uval", "U_edge", "Pfd", "Abs"});
      if (message.empty() && StoredEdgeUUsed(m_pDatabase, divider, divider.m_EdgeCorrelation, true, multiLayerLites))
        message = CheckStoredEdgeU(record, divider.m_U_edge);
    }
  }
  if (!message.empty()) return message;
  CEnvCondRS own(m_pDatabase);
  if (CEnvCondRS* env = WindowReadingStore::Conditions(m_pDatabase, m_EnvConditions, own))
    message = env->CheckCalcInputs(self);
  return message;
}

std::vector<void*> CF5Set::GetResultFields() {
  return {&m_CI, &m_UvalSummer, &m_UvalWinter, &m_SHGC, &m_SHGC0, &m_SHGC1, &m_Tvis};
}

CF5RecordsetList CF5Set::GetResultRecordsets() {
  CF5RecordsetList sets;
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  const int nLites = nVisHor * nVisVer;
  for (int lite = 0; lite < nLites; ++lite) {
    auto rs = std::make_shared<CGlzSysListRS>(m_pDatabase);
    rs->Open();
    if (rs->FindEntry(m_ID, lite, m_ChromicsIndex))
      sets.push_back(rs);
  }
  for (int s = 0; s < nFrames; ++s) {
    auto rs = std::make_shared<CFrameListRS>(m_pDatabase);
    rs->Open();
    if (!rs->FindIndex(m_ID, s, false)) continue;
    CFrameRS frame(m_pDatabase);
    frame.Open();
    if (frame.FindID(rs->m_FrameID)) sets.push_back(rs);
  }
  for (int lite = 0; lite < nLites; ++lite) {
    auto rs = std::make_shared<CDividerListRS>(m_pDatabase);
    rs->Open();
    rs->FindIndex(m_ID, lite, true);
    if (!HasDividers(lite)) continue;
    CDividerRS divider(m_pDatabase);
    divider.Open();
    if (divider.FindID(rs->m_DividerID) && divider.CalcUValuesForWindow(lite, this) == 0) sets.push_back(rs);
  }
  return sets;
}

void CF5Set::CreateChildRows() {
  CGlzSysListRS glz(m_pDatabase);
  CDividerListRS dividers(m_pDatabase);
  for (int lite = 0; lite < m_NVisionAreas; ++lite) {
    glz.FindOrAddEntry(m_ID, lite, m_ChromicsIndex, true);
    dividers.FindIndex(m_ID, lite, true);
  }
  CFrameListRS frames(m_pDatabase);
  for (int s = 0; s <= 3 * m_NVisionAreas; ++s) frames.FindIndex(m_ID, s, true);
}

void CF5Set::DeleteChildRowsBeyondType() {
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  const std::string id = std::to_string(m_ID), lites = std::to_string(nVisHor * nVisVer);
  for (const std::string& sql : {"Delete from GlzSysList where ParentID=" + id + " AND [Index] > " + lites,
                                 "Delete from DividerList where ParentID=" + id + " AND [Index] > " + lites,
                                 "Delete from FrameList where ParentID=" + id + " AND [Index] > " + std::to_string(nFrames)})
    // A statement the library refuses leaves rows the calculation then refuses by name.
    try {
      (m_pDatabase ? m_pDatabase : &GetMainDatabase())->Execute(sql, fenrik::dao::dbFailOnError);
    } catch (const fenrik::dao::DaoException&) {
    }
}
