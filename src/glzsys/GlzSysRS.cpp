/*
 * Manages the rows of the GlzSys table, keyed by system ID and chromogenic state, together with
 * the layer, shade and gap rows that belong to them. Field exchange fills the members from the
 * current row; the methods that look at layers then open child recordsets from m_ID and m_NLayers,
 * so the right row has to be current before they are called. Layer positions are 0-based in calls
 * and 1-based in the tables. A result counts as current only if the out-of-date bit in m_Status is
 * clear and no changed reference is found.
 */
#include "glzsys/GlzSysRS.h"

#include <algorithm>
#include <memory>

#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "database/F5Database.h"
#include "database/ResultCurrency.h"
#include "database/FieldSetters.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysTexts.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/ShadeListRS.h"
#include "glzsys/ShadingLayerSource.h"
#include "libraries/EnvCondRS.h"
#include "libraries/GapRS.h"
#include "libraries/GlassRS.h"
#include "libraries/P5GlazingProperties.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoException;
using fenrik::dao::DaoFieldExchange;
using fenrik::dao::dbEditNone;

// One for each DFX call in DoFieldExchange; a column added or dropped there changes 73 too.
CGlzSysRS::CGlzSysRS(DaoDatabase* db) : CF5ListDaoRecordset(db) { m_nFields = 73; }

// Serves both directions, loading the members when a row is read and storing them on Update, so
// each member's type has to fit its call: Long for 32-bit integers, Short for 16-bit ones, Single
// for floats.
void CGlzSysRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Short(pFX, "ChromicsIndex", m_ChromicsIndex);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Short(pFX, "NLayers", m_NLayers);
  DFX_Single(pFX, "Tilt", m_Tilt);
  DFX_Single(pFX, "Keff", m_Keff);
  DFX_Single(pFX, "Thickness", m_Thickness);
  DFX_Single(pFX, "HoutWinter", m_HoutWinter);
  DFX_Single(pFX, "HoutSummer", m_HoutSummer);
  DFX_Single(pFX, "HinWinter", m_HinWinter);
  DFX_Single(pFX, "HinSummer", m_HinSummer);
  DFX_Single(pFX, "HCinWinter", m_HCinWinter);
  DFX_Single(pFX, "HRinWinter", m_HRinWinter);
  DFX_Single(pFX, "HCinSummer", m_HCinSummer);
  DFX_Single(pFX, "HRinSummer", m_HRinSummer);
  DFX_Single(pFX, "HCoutWinter", m_HCoutWinter);
  DFX_Single(pFX, "HRoutWinter", m_HRoutWinter);
  DFX_Single(pFX, "HCoutSummer", m_HCoutSummer);
  DFX_Single(pFX, "HRoutSummer", m_HRoutSummer);
  DFX_Single(pFX, "ToutWinter", m_ToutWinter);
  DFX_Single(pFX, "ToutSummer", m_ToutSummer);
  DFX_Single(pFX, "TinWinter", m_TinWinter);
  DFX_Single(pFX, "TinSummer", m_TinSummer);
  DFX_Single(pFX, "SolarWinter", m_SolarWinter);
  DFX_Single(pFX, "SolarSummer", m_SolarSummer);
  DFX_Single(pFX, "UvalCenterWinter", m_UvalCenterWinter);
  DFX_Single(pFX, "UvalCenterSummer", m_UvalCenterSummer);
  DFX_Single(pFX, "SCWinter", m_SCWinter);
  DFX_Single(pFX, "SCSummer", m_SCSummer);
  DFX_Single(pFX, "SHGC", m_SHGC);
  DFX_Single(pFX, "RHInsideWinter", m_RHInsideWinter);
  DFX_Single(pFX, "RHInsideSummer", m_RHInsideSummer);
  DFX_Single(pFX, "RHOutsideWinter", m_RHOutsideWinter);
  DFX_Single(pFX, "RHOutsideSummer", m_RHOutsideSummer);
  DFX_Single(pFX, "RelHeatGain", m_RelHeatGain);
  DFX_Single(pFX, "Tsol", m_Tsol);
  DFX_Single(pFX, "Routsol", m_Routsol);
  DFX_Single(pFX, "Rinsol", m_Rinsol);
  DFX_Single(pFX, "Tvis", m_Tvis);
  DFX_Single(pFX, "Rinvis", m_Rinvis);
  // This column and the next have a hyphen in their names where the members have an underscore;
  // SQL naming them needs square brackets.
  DFX_Single(pFX, "Tdw-K", m_Tdw_K);
  DFX_Single(pFX, "Tdw-ISO", m_Tdw_ISO);
  DFX_Single(pFX, "Tuv", m_Tuv);
  DFX_Single(pFX, "Tir", m_Tir);
  DFX_Single(pFX, "Emishout", m_Emishout);
  DFX_Single(pFX, "Emishin", m_Emishin);
  DFX_Single(pFX, "Wldom1", m_Wldom1);
  DFX_Single(pFX, "Wldom2", m_Wldom2);
  DFX_Single(pFX, "Purity1", m_Purity1);
  DFX_Single(pFX, "Purity2", m_Purity2);
  DFX_Single(pFX, "Chrom1", m_Chrom1);
  DFX_Single(pFX, "Chrom2", m_Chrom2);
  DFX_Single(pFX, "Chrom3", m_Chrom3);
  DFX_Single(pFX, "Chrom4", m_Chrom4);
  DFX_Single(pFX, "Cielab1", m_Cielab1);
  DFX_Single(pFX, "Cielab2", m_Cielab2);
  DFX_Single(pFX, "Cielab3", m_Cielab3);
  DFX_Single(pFX, "Cielab4", m_Cielab4);
  DFX_Single(pFX, "Cielab5", m_Cielab5);
  DFX_Single(pFX, "Cielab6", m_Cielab6);
  DFX_Single(pFX, "Height", m_Height);
  DFX_Single(pFX, "Width", m_Width);
  DFX_Single(pFX, "Routvis", m_Routvis);
  DFX_Text(pFX, "BSDFPath", m_BSDFPath, 255);
  DFX_Text(pFX, "Comment", m_Comment, 255);
  DFX_Long(pFX, "EnvConditions", m_EnvConditions);
  DFX_Long(pFX, "EnvTimestamp", m_EnvTimestamp);
  DFX_Long(pFX, "Color", m_Color);
  DFX_Text(pFX, "Manufacturer", m_Manufacturer, 50);
  DFX_Text(pFX, "Certification", m_Certification, 50);
  DFX_Short(pFX, "ModelOptions", m_ModelOptions);
}

std::string CGlzSysRS::GetDefaultSQL(bool positiveIDsOnly) {
  // Neither query restricts ChromicsIndex, so a system with several states comes back as several
  // rows.
  return positiveIDsOnly ? "Select * from GlzSys where ID > 0" : "Select * from GlzSys";
}

std::uint32_t CGlzSysRS::GetTypeNameID() {
  UseGlzSysTexts();
  return 106;
}

void CGlzSysRS::SetID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, true); }
// A glazing system has no parent row: its own ID stands in for the parent and its state for the
// index. That lets code written for list recordsets, such as CopyRecordToFreeId, set the key of
// this table too.
void CGlzSysRS::SetParentID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, true); }
void CGlzSysRS::SetIndex(int chromicsIndex) {
  SetFieldAndUpdate(*this, m_ChromicsIndex, static_cast<std::int16_t>(chromicsIndex), true);
}

void CGlzSysRS::SetTimestamp(std::int32_t time) {
  // Does not go through SetFieldAndUpdate as the setters above do, so the call belongs inside an
  // edit that the caller completes.
  m_Timestamp = time;
  MarkFieldDirty(&m_Timestamp, false);
}

std::vector<void*> CGlzSysRS::GetResultFields() {
  // Entries have to be floats, because ClearFields casts each pointer to float* and writes through
  // it. m_Tilt, the m_Chrom values, m_Height and m_Width are left out, and ClearFields deals with
  // them separately.
  return {&m_Keff,           &m_Thickness,      &m_UvalCenterSummer, &m_UvalCenterWinter, &m_SHGC,
          &m_Tsol,           &m_Tvis,           &m_SCSummer,         &m_SCWinter,         &m_RHInsideSummer,
          &m_RHInsideWinter, &m_RHOutsideSummer, &m_RHOutsideWinter, &m_RelHeatGain,      &m_Routsol,
          &m_Rinsol,         &m_Rinvis,         &m_Routvis,          &m_Emishout,         &m_Emishin,
          &m_Tdw_ISO,        &m_Tdw_K,          &m_Tuv,              &m_Tir,              &m_HinWinter,
          &m_HinSummer,      &m_HoutWinter,     &m_HoutSummer,       &m_HRinWinter,       &m_HCinWinter,
          &m_HRinSummer,     &m_HCinSummer,     &m_HRoutWinter,      &m_HCoutWinter,      &m_HRoutSummer,
          &m_HCoutSummer,    &m_TinWinter,      &m_TinSummer,        &m_ToutWinter,       &m_ToutSummer,
          &m_SolarWinter,    &m_SolarSummer,    &m_Cielab1,          &m_Cielab2,          &m_Cielab3,
          &m_Cielab4,        &m_Cielab5,        &m_Cielab6,          &m_Wldom1,           &m_Wldom2,
          &m_Purity1,        &m_Purity2};
}

CF5RecordsetList CGlzSysRS::GetResultRecordsets() {
  // Gives each child row a recordset of its own, so that all of them can stay positioned at once.
  // Layers come first, a shading layer followed by its ShadeList row, then the gaps: glass, shade,
  // glass gives four recordsets for the layers and two for the gaps, six in all.
  CF5RecordsetList sets;
  for (int k = 0; k < m_NLayers; ++k) {
    auto layer = std::make_shared<CGlassListRS>(m_pDatabase);
    OpenOnParent(*layer, m_ID);
    // With true as the last argument a missing row may be added, here and in the two FindIndex
    // calls below, so this is not a pure read.
    layer->FindOrAddLayer(m_ID, k, m_ChromicsIndex, true);
    const bool shade = layer->IsShadingLayer();
    sets.push_back(layer);
    if (shade) {
      auto shadeRow = std::make_shared<CShadeListRS>(m_pDatabase);
      OpenOnParent(*shadeRow, m_ID);
      shadeRow->FindIndex(m_ID, k, true);
      sets.push_back(shadeRow);
    }
  }
  // One gap fewer than layers; with one layer or none the loop does not run.
  for (int k = 0; k + 1 < m_NLayers; ++k) {
    auto gap = std::make_shared<CGapListRS>(m_pDatabase);
    OpenOnParent(*gap, m_ID);
    gap->FindIndex(m_ID, k, true);
    sets.push_back(gap);
  }
  return sets;
}

void CGlzSysRS::ClearFields() {
  std::vector<void*> fields = GetResultFields();
  for (float* f : {&m_Tilt, &m_Chrom1, &m_Chrom2, &m_Chrom3, &m_Chrom4}) fields.push_back(f);
  for (void* f : fields) *static_cast<float*>(f) = 0.0f;
  // These two start at 1 instead of 0, which is why they stay out of the zeroing loop above.
  m_Height = m_Width = 1.0f;
  m_ID = m_Status = m_Timestamp = m_EnvConditions = m_EnvTimestamp = m_Color = 0;
  m_ChromicsIndex = m_NLayers = m_ModelOptions = 0;
  m_Name.clear();
  m_BSDFPath.clear();
  m_Comment.clear();
  m_Manufacturer.clear();
  m_Certification.clear();
  for (void* f : fields) MarkFieldDirty(f, false);
  for (void* f : std::vector<void*>{&m_Height, &m_Width, &m_ID, &m_Status, &m_Timestamp, &m_EnvConditions,
                                    &m_EnvTimestamp, &m_Color, &m_ChromicsIndex, &m_NLayers, &m_ModelOptions})
    MarkFieldDirty(f, false);
}

std::string CGlzSysRS::IndexCriteria(std::int32_t id, int chromicsIndex) const {
  // Both columns are needed, as the ID alone matches the rows of all the system's states.
  return "ID=" + std::to_string(id) + " and ChromicsIndex=" + std::to_string(chromicsIndex);
}

bool CGlzSysRS::SelectState(std::int32_t id, std::int32_t chromicsIndex) {
  // Drops the query that was open. When the result is false the recordset is open on no row, so
  // the members must not be read as that state's values.
  if (IsOpen()) Close();
  Open(fenrik::dao::dbOpenDynaset, "Select * from GlzSys where ID = " + std::to_string(id) +
                                       " and ChromicsIndex= " + std::to_string(chromicsIndex));
  return !IsEOF();
}

bool CGlzSysRS::SelectIDs(const std::vector<std::int32_t>& ids) {
  // Returns before closing anything, since "IN ()" is not valid SQL; an open query stays in place.
  if (ids.empty()) return false;
  if (IsOpen()) Close();
  std::string list;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) list += ",";
    list += std::to_string(ids[i]);
  }
  // Rows come in ID order, not in the order of ids: 7 and 3 give 3, then 7. An ID without a base
  // row is simply absent, so true means that at least one was found.
  Open(fenrik::dao::dbOpenDynaset,
       "Select * from GlzSys where ID IN (" + list + ") and ChromicsIndex=0 ORDER BY ID ASC");
  return !IsEOF();
}

void CGlzSysRS::SetOption(std::int16_t bit, bool on) {
  // Changes one bit and keeps the others: options 5 with bit 2 on become 7, and with bit 4 off
  // become 1. The operators work in int, hence the cast back to 16 bits.
  const auto value = static_cast<std::int16_t>(on ? (m_ModelOptions | bit) : (m_ModelOptions & ~bit));
  SetFieldAndUpdate(*this, m_ModelOptions, value, true);
}

void CGlzSysRS::SetModelOption1(bool on) { SetOption(kModelOptionDeflection, on); }
void CGlzSysRS::SetChromogenicOption(bool on) { SetOption(kModelOptionChromogenic, on); }
void CGlzSysRS::SetModelOption4(bool on) { SetOption(kModelOptionSwitchingState, on); }

void CGlzSysRS::SetCalcFailed(bool failed, bool stamp) {
  // Only the out-of-date bit is set or cleared; the other bits of m_Status are carried over.
  const std::int32_t value = failed ? (m_Status | kStatusOutOfDate) : (m_Status & ~kStatusOutOfDate);
  // Nothing is written when the bit already stands as wanted, so repeated calls leave the row and
  // its stamp alone.
  if (value == m_Status) return;
  // A stamp left pending by writes undone since would be written with the bit.
  if (!stamp && GetEditMode() == fenrik::dao::dbEditNone) m_bStampPending = false;
  SetFieldAndUpdate(*this, m_Status, value, stamp);
}

// Goes from the base-state layer row to its glass and from there to the glazing properties. A
// shading layer, a missing record at any step and a database error all give kind 1 and product 0.
int CGlzSysRS::GetLayerKind(int layer, std::int32_t* glazingID) {
  int kind = 1;
  std::int32_t product = 0;
  try {
    CGlassListRS row(m_pDatabase);
    // SelectLayer takes the stored 1-based index, unlike FindOrAddLayer, which is called with
    // 0-based positions in this class.
    if (row.SelectLayer(m_ID, layer + 1, 0) && !row.IsShadingLayer()) {
      CGlassRS glass(m_pDatabase);
      if (OpenOnID(glass, row.m_ID)) {
        CP5GlazingProperties properties(m_pDatabase);
        OpenWhere(properties, "NFRC_ID=" + std::to_string(glass.m_ID));
        if (properties.FindByID(glass.m_ID, false)) {
          kind = properties.m_GlazingTypeID;
          product = properties.m_GlazingID;
        }
      }
    }
  } catch (const DaoException&) {
    // Both values go back together, so a failed lookup never returns a half-filled pair.
    kind = 1;
    product = 0;
  }
  // The caller may pass null when only the kind is wanted.
  if (glazingID) *glazingID = product;
  return kind;
}

// Reads the layer row of the given state, where GetLayerKind reads the base state, and goes
// straight to the properties without opening the glass record. Nothing found is -1 here, not 0.
std::int32_t CGlzSysRS::GetLayerGlazingProduct(int layer, int chromicsIndex) {
  try {
    CGlassListRS row(m_pDatabase);
    if (!row.SelectLayer(m_ID, layer + 1, chromicsIndex) || row.IsShadingLayer()) return -1;
    CP5GlazingProperties properties(m_pDatabase);
    OpenWhere(properties, "NFRC_ID=" + std::to_string(row.m_ID));
    if (properties.FindByID(row.m_ID, false)) return properties.m_GlazingID;
  } catch (const DaoException&) {
  }
  return -1;
}

// Holds answers of GetShadingLayers for as long as the scope lives. An entry fits only the same
// database, system ID, layer count and GlassList stamp.
struct CGlzSysShadingLayersScope::Kept {
  struct Entry {
    fenrik::dao::DaoDatabase* db;
    std::int32_t id, layers;
    fenrik::dao::DaoTableStamp stamp;
    std::vector<int> positions;
  };
  std::vector<Entry> entries;
};

CGlzSysShadingLayersScope::CGlzSysShadingLayersScope() : kept_(std::make_unique<Kept>()) {}

// Defined here because the unique_ptr needs the complete type Kept to destroy it.
CGlzSysShadingLayersScope::~CGlzSysShadingLayersScope() = default;

std::vector<int> CGlzSysRS::GetShadingLayers() {
  std::vector<int> positions;
  if (m_NLayers <= 0) return positions;
  // The layers read while the table's stamp stands (none outside a transaction).
  CGlzSysShadingLayersScope* scope = ThreadBinding<CGlzSysShadingLayersScope>::Current();
  // Without a scope or a database there is no stamp, and then nothing is looked up or kept and the
  // table is read each time.
  const std::optional<fenrik::dao::DaoTableStamp> stamp =
      scope && m_pDatabase ? m_pDatabase->TableStamp("GlassList") : std::nullopt;
  if (stamp) {
    auto& entries = scope->Held().entries;
    // Drops this database's entries with another stamp, which is why the search below need not
    // compare stamps. Entries of other databases stay, as their stamps say nothing about this one.
    std::erase_if(entries, [&](const auto& e) { return e.db == m_pDatabase && e.stamp != *stamp; });
    for (const auto& e : entries)
      if (e.db == m_pDatabase && e.id == m_ID && e.layers == m_NLayers) return e.positions;
  }
  // Asks for positions 0 to m_NLayers - 1 only, so rows left over beyond the layer count do not
  // show up as shades.
  std::vector<int> indexes(static_cast<std::size_t>(m_NLayers));
  for (int k = 0; k < m_NLayers; ++k) indexes[static_cast<std::size_t>(k)] = k;
  CGlassListRS rows(m_pDatabase);
  if (!rows.SelectLayers(m_ID, indexes, 0)) return positions;
  // The layer's own position, so that a missing row cannot shift the others.
  for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext())
    if (rows.IsShadingLayer()) positions.push_back(rows.m_Index - 1);
  // The order of the rows is not relied on; callers get the positions ascending.
  std::sort(positions.begin(), positions.end());
  // The stamp is read again after the query: if GlassList changed in between, the positions may
  // not belong to the stamp taken at the start and are returned without being kept.
  if (stamp && m_pDatabase->TableStamp("GlassList") == stamp)
    scope->Held().entries.push_back({m_pDatabase, m_ID, m_NLayers, *stamp, positions});
  return positions;
}

// Looks at the base state and stops at the first match. Shading layers are passed over because
// their ID does not name a glass, and a glass record that cannot be opened does not count as
// diffusing.
bool CGlzSysRS::HasDiffusingGlassLayer() {
  CGlassListRS rows(m_pDatabase);
  if (!rows.SelectLayers(m_ID, {}, 0)) return false;
  CGlassRS glass(m_pDatabase);
  for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext()) {
    if (rows.IsShadingLayer()) continue;
    if (OpenOnID(glass, rows.m_ID) && glass.m_Specularity == 1) return true;
  }
  return false;
}

// Shades without a stored path are left out and a shading layer used twice appears twice, so an
// index into the result is not a layer position.
std::vector<std::string> CGlzSysRS::GetShadeBSDFPaths() {
  std::vector<std::string> paths;
  if (!HasShadingLayers()) return paths;
  CGlassListRS layer(m_pDatabase);
  CShadeListRS shade(m_pDatabase);
  OpenOnParent(layer, m_ID);
  OpenOnParent(shade, m_ID);
  for (int k = 0; k < m_NLayers; ++k) {
    if (!layer.FindOrAddLayer(m_ID, k, 0, true) || !layer.IsShadingLayer()) continue;
    if (!shade.FindIndex(m_ID, k, true)) continue;
    const auto info = FindShadingLayer(shade.m_ID);
    if (info && !info->BSDFPath.empty()) paths.push_back(info->AbsoluteBSDFPath);
  }
  return paths;
}

// Nothing is put between folder and name, so GetBSDFFolder has to end with a separator.
std::string CGlzSysRS::GetCsvFileName() { return RunningProgram().GetBSDFFolder() + MakeValidFileName(m_Name) + ".csv"; }

void CGlzSysRS::CopyFieldsFrom(fenrik::dao::DaoRecordset* source) { CF5DaoRecordset::CopyFieldsFrom(source, 2); }

std::int32_t CGlzSysRS::CopyRecordToFreeId(CF5ListDaoRecordset& destination, fenrik::dao::DaoRecordset& source,
                                           std::int32_t firstID, int chromicsIndex, bool overwrite) {
  // Works on the whole table of the destination and leaves it closed; the caller reopens it on the
  // ID returned.
  if (destination.IsOpen()) destination.Close();
  destination.Open();
  std::int32_t id = firstID;
  // An existing row is reused only with overwrite. Otherwise the ID counts up until it is free in
  // this state: with 5 and 6 taken, firstID 5 becomes 7.
  if (destination.FindID(id, chromicsIndex) && overwrite) {
    destination.Edit();
  } else {
    while (destination.FindID(id, chromicsIndex)) ++id;
    destination.AddNew();
    // Gives defaults to the columns that the later copy does not fill.
    destination.ClearFields();
  }
  destination.SetParentID(id);
  destination.SetIndex(chromicsIndex);
  destination.Update();
  // After Update, DAO does not make an added row the current one, so the recordset is reopened and
  // the row looked up by its key before the fields are copied into it.
  destination.Close();
  destination.Open();
  destination.FindID(id, chromicsIndex);
  // CGlzSysRS has its own CopyFieldsFrom, reached here through the cast; other recordsets take the
  // general copy.
  if (auto* glzsys = dynamic_cast<CGlzSysRS*>(&destination))
    glzsys->CopyFieldsFrom(&source);
  else
    destination.CopyFieldsFromRecordset(&source);
  destination.Close();
  return id;
}

std::int32_t CGlzSysRS::DuplicateRecord(CGlzSysRS& source, std::int32_t sourceID, std::int32_t newID, int chromicsIndex,
                                        bool overwrite) {
  if (source.IsOpen()) source.Close();
  source.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, source.GetDefaultSQL(false));
  // A negative newID asks for the ID after the last row of the default query, so 41 there gives
  // 42, and an empty table gives 1. It is only a starting point: without overwrite,
  // CopyRecordToFreeId moves on past IDs in use.
  if (newID < 0) {
    newID = 1;
    if (!source.IsEOF()) {
      source.MoveLast();
      newID = source.GetParentID() + 1;
    }
  }
  // Never copy some other row in the missing one's place.
  if (!source.FindID(sourceID, chromicsIndex)) return -1;
  // The source has to stay on the row just found, because the copy reads its current fields.
  return CopyRecordToFreeId(*this, source, newID, chromicsIndex, overwrite);
}

void CGlzSysRS::DeleteGlzSysChildren(std::int32_t id) {
  // A recordset made without a database works on the main one.
  DaoDatabase* db = m_pDatabase ? m_pDatabase : &GetMainDatabase();
  const std::string n = std::to_string(id);
  // The system's number is in ParentID in some tables and in ID in others. The last entry removes
  // the rows of other states and spares the base row, so the system itself remains.
  const std::pair<const char*, std::string> statements[] = {
      {"GlassList", "ParentID=" + n},
      {"ShadeList", "ParentID=" + n},
      {"GapList", "ParentID=" + n},
      // The angular results belong to the old layers as much as the other results do.
      {"GlassListAngularData", "ParentID=" + n},
      {"GlzsysAngularData", "ParentID=" + n},
      {"GlassListDeflectionResults", "ParentID=" + n},
      {"DeflectionLayerResults", "ParentID=" + n},
      {"DeflectionGapResults", "ParentID=" + n},
      {"DeflectionInputMeasuredDeflection", "ParentID=" + n},
      {"GlzSysDeflectionResults", "ID=" + n},
      {"DeflectionInput", "ID=" + n},
      {"DeflectionInputPressureTemp", "ID=" + n},
      {"GlzSys", "ID=" + n + " AND ChromicsIndex<>0"},
  };
  // A table the library lacks has nothing to clear; a delete the library refuses fails the
  // command it belongs to (which is then undone whole) instead of leaving the rows behind.
  for (const auto& [table, where] : statements)
    if (db->HasTable(table)) db->Execute(std::string("Delete from ") + table + " where " + where, fenrik::dao::dbFailOnError);
}

// Trims child rows after the layer count has changed, in all states alike: with 3 layers, layer
// tables keep indexes 1 to 3 and gap tables 1 and 2. GlassList is not among the tables, so its
// rows are untouched.
void CGlzSysRS::DeleteRowsBeyondLayers(DaoDatabase& db, std::int32_t id, int layers) {
  // Tables indexed by layer (1 to layers) and by gap (1 to layers - 1).
  const std::pair<const char*, int> tables[] = {
      {"ShadeList", layers},     {"GlassListAngularData", layers}, {"GlassListDeflectionResults", layers},
      {"DeflectionLayerResults", layers}, {"GapList", layers - 1},  {"DeflectionGapResults", layers - 1},
      {"DeflectionInputMeasuredDeflection", layers - 1}};
  for (const auto& [table, last] : tables) {
    if (!db.HasTable(table)) continue;
    // A refused delete is passed over so that the remaining tables are still trimmed, whereas
    // DeleteGlzSysChildren lets the error through.
    try {
      // No layers makes the gap limit -1, which is raised to 0; the condition then covers every
      // index and empties the table for this system.
      db.Execute(std::string("Delete from ") + table + " where ParentID=" + std::to_string(id) +
                     " AND (Index < 1 OR Index > " + std::to_string(std::max(last, 0)) + ")",
                 fenrik::dao::dbFailOnError);
    } catch (const DaoException&) {
    }
  }
}

// Uses a second recordset, so the current row of this one does not move. A database error ends the
// output quietly after the records already written, and the file stays open for the caller.
void CGlzSysRS::WriteStatesCsv(std::FILE* file) {
  CGlzSysRS states(m_pDatabase);
  try {
    states.Open(fenrik::dao::dbOpenDynaset,
                "SELECT * FROM GlzSys WHERE ID=" + std::to_string(m_ID) + " order by ChromicsIndex");
    for (; !states.IsEOF(); states.MoveNext()) states.WriteCsvRecord(file);
  } catch (const DaoException&) {
  }
}

// Writes only if the mark differs from what the layers say, so an unchanged system is not edited.
// Not certified is stored as a single space, not as an empty text.
bool CGlzSysRS::UpdateCertification() {
  const bool certified = LayersCertified();
  if (certified) {
    if (CompareNoCaseStrings(&m_Certification, &kCertifiedMark) != 0) SetTextField(&m_Certification, "#", true);
  } else if (m_Certification != " ") {
    SetTextField(&m_Certification, " ", true);
  }
  return certified;
}

bool CGlzSysRS::LayersCertified() {
  bool certified = true;
  CGlassListRS layer(m_pDatabase);
  CGlassRS glass(m_pDatabase);
  OpenOnParent(layer, m_ID);
  // Carries on after a failure, so a later layer cannot turn the answer back to true but is still
  // looked up. Shading layers have no say: a system made only of shades, or of no layers, counts
  // as certified.
  for (int k = 0; k < m_NLayers; ++k) {
    if (!layer.FindOrAddLayer(m_ID, k, 0, true)) {
      certified = false;
      continue;
    }
    if (layer.IsShadingLayer()) continue;
    // The mark may stand anywhere in the glass's certification text.
    if (!OpenOnID(glass, layer.m_ID) || glass.m_Certification.find('#') == std::string::npos) certified = false;
  }
  return certified;
}

const std::string CGlzSysRS::kCertifiedMark = "#";

// Adds layers and gaps from the first position on. Without outer shades, an outer shade goes
// together with the gap beside it: shade 25, gap 12, glass 6, gap 12, glass 6 gives 24, and 61
// with them.
float CGlzSysRS::CalcThickness(bool includeOuterShades) {
  float total = 0.0f;
  CGlassListRS layer(m_pDatabase);
  CShadeListRS shade(m_pDatabase);
  CGlassRS glass(m_pDatabase);
  CGapListRS gap(m_pDatabase);
  OpenOnParent(layer, m_ID);
  OpenOnParent(shade, m_ID);
  OpenOnParent(gap, m_ID);
  float lastGap = 0.0f;
  for (int k = 0; k < m_NLayers; ++k) {
    // A layer row that cannot be had ends the sum, and the total so far is returned.
    if (!layer.FindOrAddLayer(m_ID, k, 0, true)) break;
    const bool first = k == 0;
    const bool last = k == m_NLayers - 1;
    bool skipGap = false;
    if (!layer.IsShadingLayer()) {
      if (OpenOnID(glass, layer.m_ID)) total += glass.m_Thickness;
    } else {
      std::optional<ShadingLayerInfo> info;
      if (shade.FindIndex(m_ID, k, true)) info = FindShadingLayer(shade.m_ID);
      // Fritted glass is stored as a shading layer but counts like a pane, even at the outside.
      const bool fritted = info && info->Type == kShadingLayerTypeFrittedGlass;
      if (includeOuterShades || (!first && !last) || fritted) {
        if (info) total += info->LayerThickness;
      } else if (first) {
        // The gap behind a left-out first shade has not been added yet, so it is enough to skip
        // it.
        skipGap = true;
      } else if (last) {
        // The gap before a left-out last shade is already in the total and is taken off again:
        // glass 6, gap 12, shade ends at 6.
        total -= lastGap;
      }
    }
    if (!last) {
      // Cleared first, so that a missing gap row leaves 0 to take off and not the width of an
      // earlier gap.
      lastGap = 0.0f;
      if (!skipGap && gap.FindIndex(m_ID, k, true)) {
        lastGap = gap.m_Thickness;
        total += lastGap;
      }
    }
  }
  return total;
}

// Can only set the out-of-date bit; finding no change does not clear a bit set earlier.
void CGlzSysRS::CheckReferencedTimestamps() {
  if (!ChangedReference().empty()) SetCalcFailed(true);
}

std::string CGlzSysRS::ChangedReference() {
  // Asks about the current row's ID and state and needs a database to be set. An empty text means
  // that nothing has changed.
  return resultcurrency::WhyNotCurrent(*m_pDatabase, resultcurrency::ResultTable::GlazingSystem, m_ID, m_ChromicsIndex,
                                       true);
}

// The stored bit is tested first, which saves the lookups when it is already set. Unlike
// CheckReferencedTimestamps, this does not record what it finds.
bool CGlzSysRS::IsUpToDate() { return (m_Status & kStatusOutOfDate) == 0 && ChangedReference().empty(); }

// ---- CGlzSysScratchRS --------------------------------------------------------------------------

CGlzSysScratchRS::CGlzSysScratchRS(DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 23; }

// The 23 calls have to match the m_nFields set in the constructor above.
void CGlzSysScratchRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Single(pFX, "Thickness", m_Thickness);
  DFX_Single(pFX, "Tsol", m_Tsol);
  DFX_Single(pFX, "Rsol1", m_Rsol1);
  DFX_Single(pFX, "Rsol2", m_Rsol2);
  DFX_Single(pFX, "Tvis", m_Tvis);
  DFX_Single(pFX, "Rvis1", m_Rvis1);
  DFX_Single(pFX, "Rvis2", m_Rvis2);
  DFX_Single(pFX, "Tir", m_Tir);
  DFX_Single(pFX, "emis1", m_emis1);
  DFX_Single(pFX, "emis2", m_emis2);
  DFX_Single(pFX, "Conductivity", m_Conductivity);
  DFX_Text(pFX, "Comment", m_Comment, 255);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Long(pFX, "SpectralData", m_SpectralData);
  DFX_Long(pFX, "AngularFunction", m_AngularFunction);
  DFX_Long(pFX, "GasFlag", m_GasFlag);
  DFX_Short(pFX, "Layer", m_Layer);
  DFX_Text(pFX, "tag", m_tag, 255);
  DFX_Text(pFX, "Mode", m_Mode, 255);
  DFX_Short(pFX, "Flip", m_Flip);
}
