// What a window reports of itself: record and reference errors, calculation warnings, the
// result fields and the dependent rows, and the creation of its child rows.
#include <memory>

#include "base/CalcInputLimits.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "libraries/DividerRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/FrameRS.h"
#include "window/F5Set.h"

namespace {

// The window (id, base state) in a recordset of its own, or nothing.
std::unique_ptr<CF5Set> OpenWindow(fenrik::dao::DaoDatabase* db, std::int32_t id) {
  auto window = std::make_unique<CF5Set>(db);
  window->Open();
  if (!window->FindIndex(id, 0, false)) return nullptr;
  return window;
}

std::string NotFound(std::int32_t id) { return std::to_string(id) + " cannot be found in the Window table."; }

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
  return window ? window->CheckGlazingSystems().first : NotFound(static_cast<std::int32_t>(id));
}

std::pair<std::string, std::string> CF5Set::CheckGlazingSystems() {
  std::string warnings, errors;
  CGlzSysListRS list(m_pDatabase);
  list.Open(fenrik::dao::dbOpenDynaset,
            "SELECT * FROM GlzSysList WHERE ParentID = " + std::to_string(m_ID) + " AND ChromicsIndex <> -1");
  std::vector<std::int32_t> ids;
  for (; !list.IsEOF(); list.MoveNext()) ids.push_back(list.m_GlzSysID);
  list.Close();
  if (ids.empty())
    return {warnings, "Cannot find glazing system(s) for window with ID " + std::to_string(m_ID) + " in database."};
  for (std::int32_t id : ids) {
    if (!errors.empty()) break;
    CGlzSysRS glzsys(m_pDatabase);
    glzsys.Open(fenrik::dao::dbOpenDynaset,
                "SELECT * FROM GlzSys WHERE [ID] = " + std::to_string(id) + " AND ChromicsIndex=0");
    if (glzsys.IsEOF()) {
      errors += "Cannot find glazing system ID " + std::to_string(id) + " in database.";
      continue;
    }
    errors += glzsys.GetRecordErrors();
    warnings += glzsys.GetCalcWarnings();
    if (errors.empty()) errors += glzsys.GetReferenceErrors();
  }
  return {warnings, errors};
}

std::string CF5Set::CheckCalcInputRows() {
  const std::string self = "Window " + std::to_string(m_ID) + " (" + m_Name + ")";
  std::string message = CheckCalcInputs(*this, self, "Window", {"Width", "Height", "Tilt", "NVisionAreas"});
  if (!message.empty()) return message;
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  for (int s = 0; s < nFrames && message.empty(); ++s) {
    CFrameListRS row(m_pDatabase);
    if (!row.SelectIndex(m_ID, s, false)) continue;  // the mapping reports a missing row
    const std::string section = self + ", frame section " + std::to_string(s + 1);
    message = CheckCalcInputs(row, section, "FrameList", {"Width"});
    CFrameRS frame(m_pDatabase);
    if (message.empty() && frame.SelectID(row.m_FrameID))
      message = CheckCalcInputs(frame, section + ", frame " + std::to_string(frame.m_ID) + " (" + frame.m_Name + ")",
                                "frame", {"Uval", "U_edge", "Pfd"});
  }
  for (int lite = 0; lite < nVisHor * nVisVer && message.empty(); ++lite) {
    CDividerListRS row(m_pDatabase);
    if (!row.SelectIndex(m_ID, lite, false)) continue;
    const std::string where = self + ", dividers of lite " + std::to_string(lite + 1);
    message = CheckCalcInputs(row, where, "DividerList", {"NHorizontal", "NVertical"});
    if (!message.empty() || !HasDividers(lite)) continue;
    message = CheckCalcInputs(row, where, "DividerList", {"Width"});
    CDividerRS divider(m_pDatabase);
    if (message.empty() && row.m_DividerID != 0 && divider.SelectID(row.m_DividerID))
      message = CheckCalcInputs(divider, where + ", divider " + std::to_string(divider.m_ID) + " (" + divider.m_Name + ")",
                                "divider", {"Uval", "U_edge", "Pfd"});
  }
  if (!message.empty()) return message;
  CEnvCondRS env(m_pDatabase);
  env.Open();
  if (env.FindID(m_EnvConditions)) message = env.CheckCalcInputs(self);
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
