/*
 * Stores what a deflection run of a glazing system produced and hands the stored values out again
 * as field pointers and recordsets. One parent row holds the system's totals, most of them floats
 * kept in one array and reached by column name; three child tables hold the values per layer and
 * per gap, keyed by the parent's ID and an index. StoreResults writes the parent row first and
 * goes on to the child rows only when that succeeded. The parent's layer count decides how many
 * child rows are written or listed, so it has to be set before either is asked for.
 */
#include "libraries/DeflectionResultsRS.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "base/LogFile.h"
#include "base/RunningProgram.h"
#include "glzsys/records/F4GlzSysRecord.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"

using namespace fenrik::dao;

namespace {

// Positions of "Height" and "Width" in kSingleColumns, the last two of its 59 names. A name
// inserted before them shifts both numbers.
constexpr size_t kHeight = 57;
constexpr size_t kWidth = 58;

// Edit when none is open; true when this call began it.
bool BeginEdit(DaoRecordset& rs) {
  // An edit or AddNew already open belongs to the caller, who also calls Update; callers of this
  // helper update only when it returned true.
  if (rs.GetEditMode() != dbEditNone) return false;
  rs.Edit();
  return true;
}

}  // namespace

// ---- Child result tables ---------------------------------------------------------------------

CDeflectionLayerResultsRS::CDeflectionLayerResultsRS(DaoDatabase* db) : CF5ListDaoRecordset(db) {
  m_nFields = 4;
  m_nDefaultType = dbOpenDynaset;
  // Changes are not found by comparing with a cached copy, so each assignment in this code is
  // followed by a call that marks the field.
  m_bCheckCacheForDirtyFields = false;
}
void CDeflectionLayerResultsRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Single(pFX, "Deflection", m_Deflection);
  DFX_Single(pFX, "SHGCDeflection", m_SHGCDeflection);
}
void CDeflectionLayerResultsRS::SetParentID(std::int32_t id) {
  m_ParentID = id;
  UpdateAssignedField(&m_ParentID, true);
}
void CDeflectionLayerResultsRS::SetIndex(int index) {
  // Positions are 0-based in the code and 1-based in the table, so layer 0 is stored as 1.
  m_Index = index + 1;
  UpdateAssignedField(&m_Index, true);
}

CDeflectionGapResultsRS::CDeflectionGapResultsRS(DaoDatabase* db) : CF5ListDaoRecordset(db) {
  m_nFields = 4;
  m_nDefaultType = dbOpenDynaset;
  m_bCheckCacheForDirtyFields = false;
}
void CDeflectionGapResultsRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Single(pFX, "GapWidth", m_GapWidth);
  DFX_Single(pFX, "SHGCGapWidth", m_SHGCGapWidth);
}
void CDeflectionGapResultsRS::SetParentID(std::int32_t id) {
  m_ParentID = id;
  UpdateAssignedField(&m_ParentID, true);
}
void CDeflectionGapResultsRS::SetIndex(int index) {
  // The gap's number is that of the layer before it, stored one higher: the gap between layers 0
  // and 1 has Index 1.
  m_Index = index + 1;
  UpdateAssignedField(&m_Index, true);
}

CGlassListDeflectionResultsRS::CGlassListDeflectionResultsRS(DaoDatabase* db) : CF5ListDaoRecordset(db) {
  // Matches the twelve DFX calls below, Flip included although ClearFields leaves that one alone.
  m_nFields = 12;
  m_nDefaultType = dbOpenDynaset;
  m_bCheckCacheForDirtyFields = false;
}
void CGlassListDeflectionResultsRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "GlassTimestamp", m_GlassTimestamp);
  DFX_Single(pFX, "AbsSol", m_AbsSol);
  DFX_Single(pFX, "T1SHGC", m_T1SHGC);
  DFX_Single(pFX, "T1Uval", m_T1Uval);
  DFX_Single(pFX, "T2SHGC", m_T2SHGC);
  DFX_Single(pFX, "T2Uval", m_T2Uval);
  DFX_Short(pFX, "Flip", m_Flip);
  DFX_Short(pFX, "ShadeFlag", m_ShadeFlag);
  DFX_Single(pFX, "Keff", m_Keff);
}
void CGlassListDeflectionResultsRS::SetParentID(std::int32_t id) {
  m_ParentID = id;
  UpdateAssignedField(&m_ParentID, true);
}
void CGlassListDeflectionResultsRS::SetIndex(int index) {
  m_Index = index + 1;
  UpdateAssignedField(&m_Index, true);
}
void CGlassListDeflectionResultsRS::ClearFields() {
  // Every member but Flip.
  m_ParentID = m_Index = m_ID = m_GlassTimestamp = 0;
  m_AbsSol = m_T1SHGC = m_T1Uval = m_T2SHGC = m_T2Uval = m_Keff = 0.0f;
  m_ShadeFlag = 0;
  // The members are of different types, so their addresses are cast to void* to pass through one
  // loop. A member added to the resets above needs its address here too.
  for (void* field : {static_cast<void*>(&m_ParentID), static_cast<void*>(&m_Index), static_cast<void*>(&m_ID),
                      static_cast<void*>(&m_GlassTimestamp), static_cast<void*>(&m_AbsSol),
                      static_cast<void*>(&m_T1SHGC), static_cast<void*>(&m_T1Uval), static_cast<void*>(&m_T2SHGC),
                      static_cast<void*>(&m_T2Uval), static_cast<void*>(&m_ShadeFlag), static_cast<void*>(&m_Keff)})
    MarkFieldDirty(field, false);
}

// ---- CGlzSysDeflectionResultsRS --------------------------------------------------------------

const std::array<const char*, 59> CGlzSysDeflectionResultsRS::kSingleColumns = {
    "Tilt",        "Keff",        "Thickness",        "HoutWinter",       "HoutSummer",      "HinWinter",
    "HinSummer",   "HCinWinter",  "HRinSummer",       "HCinSummer",       "HRinWinter",      "HCoutWinter",
    "HRoutSummer", "HCoutSummer", "HRoutWinter",      "ToutWinter",       "ToutSummer",      "TinWinter",
    "TinSummer",   "SolarWinter", "SolarSummer",      "UvalCenterWinter", "UvalCenterSummer", "SCWinter",
    "SCSummer",    "SHGC",        "RHInsideWinter",   "RHInsideSummer",   "RHOutsideWinter", "RHOutsideSummer",
    "RelHeatGain", "Tsol",        "Routsol",          "Rinsol",           "Tvis",            "Rinvis",
    "Tdw-K",       "Tdw-ISO",     "Tuv",              "Tir",              "Emishout",        "Emishin",
    "Wldom1",      "Wldom2",      "Purity1",          "Purity2",          "Chrom1",          "Chrom2",
    "Chrom3",      "Chrom4",      "Cielab1",          "Cielab2",          "Cielab3",         "Cielab4",
    "Cielab5",     "Cielab6",     "Routvis",          "Height",           "Width"};

CGlzSysDeflectionResultsRS::CGlzSysDeflectionResultsRS(DaoDatabase* db) : CF5DaoRecordset(db) {
  // Five columns before the floats, 59 floats and seven columns after them make 71. A name added
  // to kSingleColumns raises this number as well as the array's size.
  m_nFields = 71;
  m_nDefaultType = dbOpenDynaset;
  m_bCheckCacheForDirtyFields = false;
  // Height and width start at 1 rather than 0; SetID gives the same value to a new row in which
  // they are null.
  m_Single[kHeight] = 1.0f;
  m_Single[kWidth] = 1.0f;
}

// Searches the names in order and returns a reference into m_Single, so the caller can assign
// through it and use its address to identify the bound field. The match is exact, with case and
// hyphens, as in "Tdw-K"; an unknown name throws instead of returning a substitute.
float& CGlzSysDeflectionResultsRS::Single(std::string_view column) {
  for (size_t i = 0; i < kSingleColumns.size(); ++i)
    if (column == kSingleColumns[i]) return m_Single[i];
  throw std::out_of_range("GlzSysDeflectionResults has no single column " + std::string(column));
}


std::string CGlzSysDeflectionResultsRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from GlzSysDeflectionResults where ID > 0" : "Select * from GlzSysDeflectionResults";
}

void CGlzSysDeflectionResultsRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Short(pFX, "NLayers", m_NLayers);
  // The name and the array element share the index i, so the order of kSingleColumns alone decides
  // which element belongs to which column.
  for (size_t i = 0; i < kSingleColumns.size(); ++i) DFX_Single(pFX, kSingleColumns[i], m_Single[i]);
  DFX_Text(pFX, "BSDFPath", m_BSDFPath, 255);
  DFX_Text(pFX, "Comment", m_Comment, 255);
  DFX_Long(pFX, "EnvConditions", m_EnvConditions);
  DFX_Long(pFX, "EnvTimestamp", m_EnvTimestamp);
  DFX_Long(pFX, "Color", m_Color);
  DFX_Text(pFX, "Manufacturer", m_Manufacturer, 50);
  DFX_Text(pFX, "Certification", m_Certification, 50);
}

// Writes at once when no edit is open; within the caller's edit or AddNew the ID waits for the
// caller's Update.
void CGlzSysDeflectionResultsRS::SetID(std::int32_t id) {
  const bool began = BeginEdit(*this);
  m_ID = id;
  MarkFieldDirty(&m_ID, true);
  // Only a row being added gets the default dimensions, and only where the field is still null, so
  // a height set earlier during the same AddNew is kept and existing rows are not altered.
  if (GetEditMode() == dbEditAdd) {
    for (const size_t i : {kHeight, kWidth}) {
      if (!IsFieldNull(&m_Single[i])) continue;
      m_Single[i] = 1.0f;
      MarkFieldDirty(&m_Single[i], false);
    }
  }
  if (began) Update();
}

// Unlike SetID, this neither begins an edit nor calls Update; both are left to the caller.
void CGlzSysDeflectionResultsRS::SetTimestamp(std::int32_t time) {
  m_Timestamp = time;
  MarkFieldDirty(&m_Timestamp, false);
}

// Changes just the out-of-date bit and keeps the rest of the status. When the bit already has the
// wanted value, it returns before any edit is begun, so repeated calls cause no write.
void CGlzSysDeflectionResultsRS::SetCalcFailed(bool failed) {
  const std::int32_t status = failed ? (m_Status | kStatusOutOfDate) : (m_Status & ~kStatusOutOfDate);
  if (status == m_Status) return;
  const bool began = BeginEdit(*this);
  m_Status = status;
  MarkFieldDirty(&m_Status, true);
  if (began) Update();
}

// Expects an edit to be open, as StoreResults arranges. The address passed on is that of the array
// element bound in DoFieldExchange, which is how the recordset recognises the column.
void CGlzSysDeflectionResultsRS::MarkResult(std::string_view column, float value) {
  float& field = Single(column);
  field = value;
  MarkFieldDirty(&field, false);
}

// Works in two stages with separate error handling: the parent row, then the child rows layer by
// layer. Database errors are logged and not passed on, so the caller gets no sign of a failure.
// The engine record may be changed too, since its status is brought in line with the row.
void CGlzSysDeflectionResultsRS::StoreResults(F4GlzSysRecord& engine) {
  try {
    const bool began = BeginEdit(*this);
    // Status: the engine's own status values 0x800..0x8FF are kept as they come; otherwise
    // bit 0x400 tells whether the run produced an SHGC.
    std::int32_t status = static_cast<std::uint16_t>(engine.Status);
    // 2048 to 2303 is the range 0x800 to 0x8FF. Outside it a negative SHGC means that none was
    // produced, while 0 counts as a result: status 0x001 with SHGC -1 becomes 0x401, and 0x401
    // with SHGC 0.4 becomes 0x001.
    if (status < 2048 || status > 2303) {
      status = engine.SHGC < 0.0f ? (status | kDeflectionStatusNoSHGC) : (status & ~kDeflectionStatusNoSHGC);
      engine.Status = static_cast<std::int16_t>(status);
    }
    // Status and environment time are assigned and marked only when they differ from the row,
    // whereas the timestamp and the results below are marked on every run.
    if (status != m_Status) {
      m_Status = status;
      MarkFieldDirty(&m_Status, true);
    }
    // The row keeps the glazing system's time.
    m_Timestamp = engine.Timestamp;
    MarkFieldDirty(&m_Timestamp, false);
    if (engine.EnvTimestamp != m_EnvTimestamp) {
      m_EnvTimestamp = engine.EnvTimestamp;
      MarkFieldDirty(&m_EnvTimestamp, true);
    }
    // Pairs each column name with the engine's value, so the order here is free, but each name has
    // to occur in kSingleColumns. Tilt, Chrom1 to Chrom4, Height and Width are not in the list and
    // keep what the row holds.
    const std::pair<const char*, float> results[] = {
        {"Keff", engine.Keff},
        {"Thickness", engine.Thickness},
        {"UvalCenterWinter", engine.UvalCenterWinter},
        {"UvalCenterSummer", engine.UvalCenterSummer},
        {"SHGC", engine.SHGC},
        {"Tsol", engine.Tsol},
        {"Tvis", engine.Tvis},
        {"SCWinter", engine.SCWinter},
        {"SCSummer", engine.SCSummer},
        {"RHInsideWinter", engine.RHInsideWinter},
        {"RHInsideSummer", engine.RHInsideSummer},
        {"RHOutsideWinter", engine.RHOutsideWinter},
        {"RHOutsideSummer", engine.RHOutsideSummer},
        {"RelHeatGain", engine.RelHeatGain},
        {"Routsol", engine.Routsol},
        {"Rinsol", engine.Rinsol},
        {"Rinvis", engine.Rinvis},
        {"Routvis", engine.Routvis},
        {"Emishout", engine.Emishout},
        {"Emishin", engine.Emishin},
        {"Tdw-K", engine.Tdw_K},
        {"Tdw-ISO", engine.Tdw_ISO},
        {"Tuv", engine.Tuv},
        {"Tir", engine.Tir},
        {"HoutWinter", engine.HoutWinter},
        {"HoutSummer", engine.HoutSummer},
        {"HinWinter", engine.HinWinter},
        {"HinSummer", engine.HinSummer},
        {"HCinWinter", engine.HCinWinter},
        {"HRinWinter", engine.HRinWinter},
        {"HCinSummer", engine.HCinSummer},
        {"HRinSummer", engine.HRinSummer},
        {"HCoutWinter", engine.HCoutWinter},
        {"HRoutWinter", engine.HRoutWinter},
        {"HCoutSummer", engine.HCoutSummer},
        {"HRoutSummer", engine.HRoutSummer},
        {"ToutWinter", engine.ToutWinter},
        {"ToutSummer", engine.ToutSummer},
        {"TinWinter", engine.TinWinter},
        {"TinSummer", engine.TinSummer},
        {"SolarWinter", engine.SolarWinter},
        {"SolarSummer", engine.SolarSummer},
        {"Cielab1", engine.Cielab[0]},
        {"Cielab2", engine.Cielab[1]},
        {"Cielab3", engine.Cielab[2]},
        {"Cielab4", engine.Cielab[3]},
        {"Cielab5", engine.Cielab[4]},
        {"Cielab6", engine.Cielab[5]},
        {"Wldom1", engine.Wldom1},
        {"Wldom2", engine.Wldom2},
        {"Purity1", engine.Purity1},
        {"Purity2", engine.Purity2},
    };
    for (const auto& [column, value] : results) MarkResult(column, value);
    // When the caller had the edit open, the values stay pending until the caller's own Update.
    if (began) Update();
  } catch (const DaoException& e) {
    AddInfoToDefaultLog("Storing the deflection results of glazing system " + std::to_string(engine.ID) +
                        " failed: " + e.Description());
    // Drops the pending edit, whether it was begun here or by the caller, so the recordset is not
    // left in edit mode. The return that follows keeps child rows from being written for a parent
    // row that failed.
    if (GetEditMode() != dbEditNone) CancelUpdate();
    return;
  }

  // The count comes from this row, not from the engine, and is held within the size of the
  // engine's layer arrays. A count of 0 or less leaves the loop below with nothing to do.
  const int layers = std::clamp<int>(m_NLayers, 0, kF4GlzSysMaxLayers);
  const std::int32_t id = engine.ID;
  CGlassListDeflectionResultsRS layerRows(m_pDatabase);
  CDeflectionLayerResultsRS deflectionRows(m_pDatabase);
  CDeflectionGapResultsRS gapRows(m_pDatabase);
  // The parent values are already assigned at this point, and nothing here takes them back: an
  // exception ends the loop and leaves the layers handled before it as they were written.
  try {
    layerRows.Open();
    deflectionRows.Open();
    gapRows.Open();
    for (int i = 0; i < layers; ++i) {
      const F4GlzSysLayerResults& layer = engine.LayerResults[static_cast<size_t>(i)];
      // A layer row that is not found ends the whole loop, so later layers are not tried either.
      if (!layerRows.FindIndex(id, i, true)) break;
      layerRows.Edit();
      // The fields are all floats, so one loop over address and value pairs can assign and mark
      // them. Flip, ShadeFlag and the layer's ID are not results and stay untouched.
      for (auto [field, value] : {std::pair{&layerRows.m_T1Uval, layer.T1Uval}, std::pair{&layerRows.m_T2Uval, layer.T2Uval},
                                  std::pair{&layerRows.m_T1SHGC, layer.T1SHGC}, std::pair{&layerRows.m_T2SHGC, layer.T2SHGC},
                                  std::pair{&layerRows.m_AbsSol, layer.AbsSol}, std::pair{&layerRows.m_Keff, layer.Keff}}) {
        *field = value;
        layerRows.MarkFieldDirty(field, false);
      }
      layerRows.m_GlassTimestamp = layer.GlassTimestamp;
      layerRows.MarkFieldDirty(&layerRows.m_GlassTimestamp, false);
      layerRows.Update();

      // By now this layer's glass row has been updated, so stopping here leaves that row newer
      // than its deflection row.
      if (!deflectionRows.FindIndex(id, i, true)) break;
      deflectionRows.Edit();
      // The two values come from separate engine arrays, the second belonging to the SHGC case;
      // both are stored as single precision.
      deflectionRows.m_Deflection = static_cast<float>(engine.LayerDeflection[static_cast<size_t>(i)]);
      deflectionRows.m_SHGCDeflection = static_cast<float>(engine.LayerDeflectionSHGC[static_cast<size_t>(i)]);
      deflectionRows.MarkFieldDirty(&deflectionRows.m_Deflection, false);
      deflectionRows.MarkFieldDirty(&deflectionRows.m_SHGCDeflection, false);
      deflectionRows.Update();

      // Gap i lies between layers i and i + 1, so the last layer has none: three layers give gaps
      // 0 and 1, and a single layer gives no gap row.
      if (i < layers - 1) {
        if (!gapRows.FindIndex(id, i, true)) break;
        gapRows.Edit();
        gapRows.m_GapWidth = static_cast<float>(engine.DeflectedGapWidth[static_cast<size_t>(i)]);
        gapRows.m_SHGCGapWidth = static_cast<float>(engine.DeflectedGapWidthSHGC[static_cast<size_t>(i)]);
        gapRows.MarkFieldDirty(&gapRows.m_GapWidth, false);
        gapRows.MarkFieldDirty(&gapRows.m_SHGCGapWidth, false);
        gapRows.Update();
      }
    }
  } catch (const DaoException& e) {
    AddInfoToDefaultLog("Storing the per-layer deflection results of glazing system " + std::to_string(id) +
                        " stopped: " + e.Description());
  }
}

std::vector<void*> CGlzSysDeflectionResultsRS::GetResultFields() {
  // The same 52 columns that StoreResults writes, in another order; a result added to one list
  // belongs in the other too. The returned pointers follow this order, not that of kSingleColumns.
  static const char* const kColumns[] = {
      "Keff",        "Thickness",   "UvalCenterSummer", "UvalCenterWinter", "SHGC",        "Tsol",
      "Tvis",        "SCSummer",    "RHInsideSummer",   "SCWinter",         "RHInsideWinter", "RHOutsideSummer",
      "RHOutsideWinter", "RelHeatGain", "Routsol",      "Rinsol",           "Rinvis",      "Routvis",
      "Emishout",    "Emishin",     "Tdw-ISO",          "Tdw-K",            "Tuv",         "Tir",
      "HinWinter",   "HinSummer",   "HoutWinter",       "HoutSummer",       "HRinWinter",  "HCinWinter",
      "HRinSummer",  "HCinSummer",  "HRoutWinter",      "HCoutWinter",      "HRoutSummer", "HCoutSummer",
      "TinWinter",   "TinSummer",   "ToutWinter",       "ToutSummer",       "SolarWinter", "SolarSummer",
      "Cielab1",     "Cielab2",     "Cielab3",          "Cielab4",          "Cielab5",     "Cielab6",
      "Wldom1",      "Wldom2",      "Purity1",          "Purity2"};
  std::vector<void*> fields;
  // The pointers lead into m_Single, so they are valid only as long as this recordset exists.
  for (const char* column : kColumns) fields.push_back(&Single(column));
  return fields;
}

// Opens a separate recordset for each child row, because one recordset stands on a single row at a
// time; the shared pointers keep them alive for the list's user. A database exception is not
// caught here and reaches the caller.
CF5RecordsetList CGlzSysDeflectionResultsRS::GetResultRecordsets() {
  CF5RecordsetList list;
  const int layers = std::clamp<int>(m_NLayers, 0, kF4GlzSysMaxLayers);
  // The list runs layer by layer as glass row, deflection row and, except after the last layer,
  // gap row. Three layers therefore give eight entries, one layer gives two, and a count of 0 an
  // empty list.
  for (int i = 0; i < layers; ++i) {
    auto layer = std::make_shared<CGlassListDeflectionResultsRS>(m_pDatabase);
    layer->Open();
    layer->FindIndex(m_ID, i, true);
    list.push_back(layer);
    auto deflection = std::make_shared<CDeflectionLayerResultsRS>(m_pDatabase);
    deflection->Open();
    deflection->FindIndex(m_ID, i, true);
    list.push_back(deflection);
    if (i < layers - 1) {
      auto gap = std::make_shared<CDeflectionGapResultsRS>(m_pDatabase);
      gap->Open();
      gap->FindIndex(m_ID, i, true);
      list.push_back(gap);
    }
  }
  return list;
}
