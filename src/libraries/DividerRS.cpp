/*
 * Binds the divider, edge-correlation and divider-list tables to recordset members, and computes a
 * divider's U-factors for one lite of a window. The divider class runs on the frame's logic and
 * changes the table it selects from, its starting type and the result set it creates. The U-factor
 * calculation reaches the window and the engine through optional callbacks, hands them a record
 * filled from the current row and leaves the results in two members.
 */
#include "libraries/DividerRS.h"

#include <optional>

#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "glzsys/records/F4FrameRecords.h"
#include "libraries/FrameCalcServices.h"
#include "libraries/FrameKaldeResultsRS.h"
#include "platform/dao/DaoFieldExchange.h"

using namespace fenrik::dao;

namespace {
const StringTableRegistrar kDividerTexts = {
    {108, "Divider"},
    {32818, "Divided"},
    {32819, "Suspended"},
};
}  // namespace

// ---- CDividerRS ------------------------------------------------------------------------------

CDividerRS::CDividerRS(DaoDatabase* db) : CFrameRS(db) { m_Type = 1; }

std::string CDividerRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from divider where ID > 0" : "Select * from divider";
}

// Passing m_pDatabase on keeps the results in the same database as the divider row itself.
std::unique_ptr<CFrameKaldeResultsRS> CDividerRS::NewCRResultsSet() {
  return std::make_unique<CDividerKaldeResultsRS>(m_pDatabase);
}

// The divider's results live in DividerKaldeResults; the frame's steps run on that table.
void CDividerRS::StoreCRResults(int count, const float* frameCR, const float* edgeCR) {
  CFrameRS::StoreCRResults(count, frameCR, edgeCR);
}
void CDividerRS::DeleteCRResults() { CFrameRS::DeleteCRResults(); }
float CDividerRS::GetFrameCR(int condition) { return CFrameRS::GetFrameCR(condition); }
float CDividerRS::GetEdgeCR(int condition) { return CFrameRS::GetEdgeCR(condition); }
int CDividerRS::GetCRValues(int count, float* frameCR, float* edgeCR) {
  return CFrameRS::GetCRValues(count, frameCR, edgeCR);
}

// Gathers every input first and assigns m_Uval and m_U_edge last, so no early return can leave one
// of them new and the other old.
char CDividerRS::CalcUValuesForWindow(int lite, CF5Set* window) {
  FrameCalcServices& s = GetFrameCalcServices();
  if (window == nullptr || !s.hasCurrentResults || !s.hasCurrentResults(*window)) return 1;
  // Each callback is tested before any is used, so an engine that is only partly connected gives
  // 1. liteSystemState is left out of the test because it has a substitute below.
  if (!s.getGlzSysID || !s.dividerRecord || !s.windowID || !s.chromicsIndex || !s.glzSysListUvalue ||
      !s.mapGlazingSystem || !s.totalGapWidth || !s.calcDividerEdgeU)
    return 1;
  const std::int32_t glzSysID = s.getGlzSysID(*window, lite);
  F4FrameRecord* record = s.dividerRecord();
  if (record == nullptr) return 1;
  // Both calcDividerEdgeU calls read this record, so it has to hold the current row before they
  // run.
  FillF4FrameRecord(record);
  const std::int32_t windowID = s.windowID(*window);
  const std::int32_t chromicsIndex = s.chromicsIndex(*window);
  const std::optional<float> uc = s.glzSysListUvalue(windowID, lite, chromicsIndex);
  // Tests whether a value is present, not its size: a U-factor of 0 would still be used.
  if (!uc) return 1;
  // totalGapWidth takes no argument, so the lite's glazing system has to be mapped before it is
  // asked. Without liteSystemState the window's chromics index serves as the state.
  if (!s.mapGlazingSystem(glzSysID, s.liteSystemState ? s.liteSystemState(*window, lite) : chromicsIndex)) return 1;
  const float gapWidth = s.totalGapWidth();
  // The second argument selects the result: 0 for the divider, 1 for its edge of glass.
  m_Uval = s.calcDividerEdgeU(record, 0, gapWidth, *uc);
  m_U_edge = s.calcDividerEdgeU(record, 1, gapWidth, *uc);
  return 0;
}

// ---- CDividerEdgeRS --------------------------------------------------------------------------

CDividerEdgeRS::CDividerEdgeRS(DaoDatabase* db) : CF5DaoRecordset(db) {
  // Must equal the number of fields bound in DoFieldExchange: 8 named ones and 9 coefficients.
  m_nFields = 17;
  m_nDefaultType = dbOpenDynaset;
}


void CDividerEdgeRS::DoFieldExchange(DaoFieldExchange* pFX) {
  static const char* const kCoefficients[9] = {"Coefficient1", "Coefficient2", "Coefficient3",
                                               "Coefficient4", "Coefficient5", "Coefficient6",
                                               "Coefficient7", "Coefficient8", "Coefficient9"};
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "EdgeCorrelation", m_EdgeCorrelation);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Short(pFX, "Type", m_Type);
  DFX_Single(pFX, "GapMin", m_GapMin);
  DFX_Single(pFX, "GapMax", m_GapMax);
  // The column numbers are one above the array index: Coefficient1 lands in m_Coefficient[0],
  // which the correlation reads as the constant term of the edge formula.
  for (int i = 0; i < 9; ++i) DFX_Single(pFX, kCoefficients[i], m_Coefficient[i]);
}

// ---- CDividerListRS --------------------------------------------------------------------------

CDividerListRS::CDividerListRS(DaoDatabase* db) : CF5ListDaoRecordset(db) {
  m_nFields = 11;
  m_nDefaultType = dbOpenDynaset;
  // With the cache comparison off, a changed member is not noticed by itself, so the setters and
  // ClearFields report each field they assign.
  m_bCheckCacheForDirtyFields = false;
}


void CDividerListRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "DividerID", m_DividerID);
  DFX_Single(pFX, "Width", m_Width);
  DFX_Short(pFX, "NHorizontal", m_NHorizontal);
  DFX_Short(pFX, "NVertical", m_NVertical);
  DFX_Long(pFX, "DividerTimestamp", m_DividerTimestamp);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Single(pFX, "Area", m_Area);
  DFX_Single(pFX, "EdgeArea", m_EdgeArea);
  DFX_Single(pFX, "Uvalue", m_Uvalue);
  DFX_Single(pFX, "EdgeUvalue", m_EdgeUvalue);
}

void CDividerListRS::SetParentID(std::int32_t id) {
  m_ParentID = id;
  UpdateAssignedField(&m_ParentID, true);
}

void CDividerListRS::SetIndex(int index) {
  // Index 0 is stored as 1, and GetIndex subtracts the 1 again.
  m_Index = index + 1;
  UpdateAssignedField(&m_Index, true);
}

void CDividerListRS::SetRefID(std::int32_t id) {
  m_DividerID = id;
  UpdateAssignedField(&m_DividerID, true);
}

void CDividerListRS::ClearFields() {
  // The key, the divider, its counts and time; the width gets the usual 25.4 mm.
  m_ParentID = m_DividerID = m_DividerTimestamp = m_Index = 0;
  m_NHorizontal = m_NVertical = 0;
  m_Width = 25.4f;
  // Fields are marked by member address, so a member added to the reset above also needs an entry
  // here. The areas and U-values are neither reset nor marked.
  for (void* field : {static_cast<void*>(&m_ParentID), static_cast<void*>(&m_DividerID),
                      static_cast<void*>(&m_NHorizontal), static_cast<void*>(&m_NVertical),
                      static_cast<void*>(&m_DividerTimestamp), static_cast<void*>(&m_Index),
                      static_cast<void*>(&m_Width)})
    MarkFieldDirty(field, false);
}
