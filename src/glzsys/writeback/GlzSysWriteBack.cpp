#include "glzsys/writeback/GlzSysWriteBack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "base/CalcOutputFileJournal.h"
#include "base/CalcOutputFiles.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysAngularRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/ShadeListRS.h"
#include "glzsys/ShadingLayerSource.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/optics/OpticsCache.h"
#include "glzsys/writeback/BsdfOutputPath.h"
#include "glzsys/writeback/GlzSysLayerRows.h"
#include "glzsys/writeback/GlzSysResultChecks.h"
#include "libraries/GapRS.h"
#include "platform/archive/TextCodec.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoKeyedRows.h"
#include "base/xml/XmlWriter.h"
#include "base/LibraryFileCheck.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

const StringTableRegistrar kWriteBackTexts = {{32896, "Hemispheric"}};

constexpr std::int16_t kStatusNoShgc = 0x400;
constexpr int kAngleSlots = 11;  // 0..90 degrees in 10-degree steps, then the hemispherical value

// Runs assign inside an edit of rs: one is opened when none is open, and then updated.
template <class Assign>
void EditRow(CF5DaoRecordset& rs, Assign assign) {
  const bool began = rs.GetEditMode() == fenrik::dao::dbEditNone;
  if (began) rs.Edit();
  assign();
  if (began) rs.Update();
}

// Sets member to value and marks it for the update.
template <class T, class V>
void Put(CF5DaoRecordset& rs, T& member, V value) {
  member = static_cast<T>(value);
  rs.MarkFieldDirty(&member, false);
}

// Bit 0x400 says the run gave no SHGC. The engine's own status values (0x800 alone in the high
// byte) are stored as they are.
void ApplyStatusRule(F4GlzSysRecord& r) {
  if ((r.Status & 0xFF00) == 0x0800) return;
  if (r.SHGC < 0.0f)
    r.Status = static_cast<std::int16_t>(r.Status | kStatusNoShgc);
  else
    r.Status = static_cast<std::int16_t>(r.Status & ~kStatusNoShgc);
}

// Assigns the result columns' members their values (as the members hold them) and lists them in
// the order they are assigned.
void AssignResultColumns(CGlzSysRS& row, const F4GlzSysRecord& r, std::vector<const void*>& written) {
  written.clear();
  const auto set = [&written](auto& member, auto value) {
    member = static_cast<std::remove_reference_t<decltype(member)>>(value);
    written.push_back(&member);
  };
  const std::int32_t status = static_cast<std::uint16_t>(r.Status);
  if (row.m_Status != status) set(row.m_Status, status);
  set(row.m_Timestamp, r.Timestamp);
  if (row.m_EnvTimestamp != r.EnvTimestamp) set(row.m_EnvTimestamp, r.EnvTimestamp);
  set(row.m_Keff, r.Keff);
  set(row.m_Thickness, r.Thickness);
  set(row.m_UvalCenterWinter, r.UvalCenterWinter);
  set(row.m_UvalCenterSummer, r.UvalCenterSummer);
  set(row.m_SCWinter, r.SCWinter);
  set(row.m_SCSummer, r.SCSummer);
  set(row.m_SHGC, r.SHGC);
  set(row.m_RelHeatGain, r.RelHeatGain);
  set(row.m_RHInsideWinter, r.RHInsideWinter);
  set(row.m_RHInsideSummer, r.RHInsideSummer);
  set(row.m_RHOutsideWinter, r.RHOutsideWinter);
  set(row.m_RHOutsideSummer, r.RHOutsideSummer);
  set(row.m_HoutWinter, r.HoutWinter);
  set(row.m_HoutSummer, r.HoutSummer);
  set(row.m_HinWinter, r.HinWinter);
  set(row.m_HinSummer, r.HinSummer);
  set(row.m_HCinWinter, r.HCinWinter);
  set(row.m_HCinSummer, r.HCinSummer);
  set(row.m_HRinWinter, r.HRinWinter);
  set(row.m_HRinSummer, r.HRinSummer);
  set(row.m_HCoutWinter, r.HCoutWinter);
  set(row.m_HCoutSummer, r.HCoutSummer);
  set(row.m_HRoutWinter, r.HRoutWinter);
  set(row.m_HRoutSummer, r.HRoutSummer);
  set(row.m_ToutWinter, r.ToutWinter);
  set(row.m_ToutSummer, r.ToutSummer);
  set(row.m_TinWinter, r.TinWinter);
  set(row.m_TinSummer, r.TinSummer);
  set(row.m_SolarWinter, r.SolarWinter);
  set(row.m_SolarSummer, r.SolarSummer);
  set(row.m_Tsol, r.Tsol);
  set(row.m_Routsol, r.Routsol);
  set(row.m_Rinsol, r.Rinsol);
  set(row.m_Tvis, r.Tvis);
  set(row.m_Routvis, r.Routvis);
  set(row.m_Rinvis, r.Rinvis);
  set(row.m_Tdw_K, r.Tdw_K);
  set(row.m_Tdw_ISO, r.Tdw_ISO);
  set(row.m_Tuv, r.Tuv);
  set(row.m_Tir, r.Tir);
  set(row.m_Emishout, r.Emishout);
  set(row.m_Emishin, r.Emishin);
  set(row.m_Wldom1, r.Wldom1);
  set(row.m_Wldom2, r.Wldom2);
  set(row.m_Purity1, r.Purity1);
  set(row.m_Purity2, r.Purity2);
  float* const cielab[6] = {&row.m_Cielab1, &row.m_Cielab2, &row.m_Cielab3,
                            &row.m_Cielab4, &row.m_Cielab5, &row.m_Cielab6};
  for (std::size_t k = 0; k < 6; ++k) set(*cielab[k], r.Cielab[k]);
}

int LayerCount(const F4GlzSysRecord& r) { return std::clamp(r.NLayers, 0, kF4GlzSysMaxLayers); }

// The old angular rows of the state go first; a table that cannot be cleared is no reason to
// lose the new results.
void DeleteAngularRows(fenrik::dao::DaoDatabase& db, const char* table, std::int32_t id, int state) {
  try {
    db.Execute(std::string("delete from ") + table + " where ParentID=" + std::to_string(id) +
                   " AND ChromicsIndex=" + std::to_string(state),
               fenrik::dao::dbFailOnError);
  } catch (const fenrik::dao::DaoException&) {
  }
}

void WriteAngularTables(CGlzSysRS& row, const F4GlzSysRecord& r) {
  const EngineState& state = TheEngineState();
  const EngineAngularTables& t = state.Angular[0];
  const auto& shgc = state.DeflectionRun ? t.SHGCDeflection : t.SHGC;
  fenrik::dao::DaoDatabase& db = *row.m_pDatabase;
  DeleteAngularRows(db, "GlzsysAngularData", row.m_ID, row.m_ChromicsIndex);
  DeleteAngularRows(db, "GlassListAngularData", row.m_ID, row.m_ChromicsIndex);

  CGlzSysAngularRS system(&db);
  CGlassListAngularRS layers(&db);
  OpenWhere(system, "ParentID=" + std::to_string(row.m_ID) + " AND ChromicsIndex=" + std::to_string(row.m_ChromicsIndex));
  OpenWhere(layers, "ParentID=" + std::to_string(row.m_ID) + " AND ChromicsIndex=" + std::to_string(row.m_ChromicsIndex));
  for (int k = 0; k < kAngleSlots; ++k) {
    const auto m = static_cast<std::size_t>(k);
    char angle[16];
    std::snprintf(angle, sizeof angle, "%.0f", 10.0 * k);
    const std::string altitude = k == kAngularHemispherical ? LoadResString(32896) : std::string(angle);
    system.AddNew();
    Put(system, system.m_ParentID, row.m_ID);
    Put(system, system.m_ChromicsIndex, row.m_ChromicsIndex);
    Put(system, system.m_AngleIndex, k + 1);
    Put(system, system.m_Altitude, altitude);
    Put(system, system.m_Azimuth, std::string("0"));
    Put(system, system.m_SHGC, shgc[m]);
    Put(system, system.m_Tsol, t.Tsol[m]);
    Put(system, system.m_Rfsol, t.Routsol[m]);
    Put(system, system.m_Rbsol, t.Rinsol[m]);
    Put(system, system.m_Tvis, t.Tvis[m]);
    Put(system, system.m_Rfvis, t.Routvis[m]);
    Put(system, system.m_Rbvis, t.Rinvis[m]);
    system.Update();
    for (int i = 0; i < LayerCount(r); ++i) {
      layers.AddNew();
      Put(layers, layers.m_ParentID, row.m_ID);
      Put(layers, layers.m_Index, i + 1);
      Put(layers, layers.m_ChromicsIndex, row.m_ChromicsIndex);
      Put(layers, layers.m_AngleIndex, k + 1);
      Put(layers, layers.m_Altitude, altitude);
      Put(layers, layers.m_Azimuth, std::string("0"));
      Put(layers, layers.m_Abs, t.AbsSol[static_cast<std::size_t>(i)][m]);
      layers.Update();
    }
  }
}

// The shade's emissivity ratio, convection ratio and convection coefficient without it: an
// outdoor shade (first layer) and an indoor one (last layer) have their own; a shade between
// two other layers none.
struct ShadeRatios {
  float emis = 1.0f, hc = 1.0f, hcWithout = 0.0f;
};

ShadeRatios RatiosOf(const F4GlzSysRecord& r, int i) {
  if (i == 0) return {r.ShadeEmisRatioOut, r.ShadeHcRatioOut, r.HcWithoutShadeOut};
  if (i == LayerCount(r) - 1) return {r.ShadeEmisRatioIn, r.ShadeHcRatioIn, r.HcWithoutShadeIn};
  return {};
}

void WriteShadeRow(CShadeListRS& shade, const F4GlzSysRecord& r, int i, std::int32_t layerID) {
  const auto ku = static_cast<std::size_t>(i);
  const ShadeRatios ratios = RatiosOf(r, i);
  const std::optional<ShadingLayerInfo> info = FindShadingLayer(layerID);
  EditRow(shade, [&] {
    Put(shade, shade.m_ShadeTimestamp, r.LayerTimestamp[ku]);
    Put(shade, shade.m_ShadeGapKeff, r.ShadeGapKeffConv[ku]);
    Put(shade, shade.m_ShadeEmisRatio, ratios.emis);
    Put(shade, shade.m_ShadeHcRatio, ratios.hc);
    Put(shade, shade.m_HcWithoutShade, ratios.hcWithout);
    // Layers made of a file or a model have no shade material.
    if (info && info->HasShadeMaterial && info->Type != kShadingLayerTypeBsdfFile &&
        info->Type != kShadingLayerTypeFrittedGlass && info->Type != kShadingLayerTypeKaldeModel)
      Put(shade, shade.m_ShadeMaterialTimestamp, info->ShadeMaterialTimestamp);
  });
}

// Positions rs on the first row of those keys, read again once when there is none: the find of
// FindLayer and of FindIndex (ParentID and stored Index) on an open set, by the keys' numbers.
bool FindByKeys(CF5DaoRecordset& rs, std::initializer_list<std::pair<const char*, std::int64_t>> keys) {
  if (rs.FindFirstEqual(keys)) return true;
  rs.Requery();
  return rs.FindFirstEqual(keys);
}

}  // namespace

namespace glzsys_writeback {

bool WriteResultColumns(CGlzSysRS& row, const F4GlzSysRecord& r, bool keyed) {
  thread_local std::vector<const void*> written;
  AssignResultColumns(row, r, written);
  const bool began = row.GetEditMode() == fenrik::dao::dbEditNone;
  // A stamp the recordset's update would take is left to it.
  if (keyed && began && (theTimestampsSuspended || !row.m_bStampPending) &&
      fenrik::dao::DaoKeyedRows::UpdateMembers(row, written)) {
    row.m_bStampPending = false;
    row.NoteRowWritten();
    return true;
  }
  // Edit leaves the members as they are.
  if (began) row.Edit();
  for (const void* member : written) row.MarkFieldDirty(const_cast<void*>(member), false);
  if (began) row.Update();
  return false;
}

void WriteLayerRowsThroughSets(CGlzSysRS& row, const F4GlzSysRecord& r, std::vector<float>* layerAbsSol) {
  const int n = LayerCount(r);
  fenrik::dao::DaoDatabase* db = row.m_pDatabase;
  CGlassListRS layers(db);
  layers.SelectLayers(row.m_ID, {}, row.m_ChromicsIndex);
  CGapListRS gaps(db);
  OpenOnParent(gaps, row.m_ID);
  CShadeListRS shades(db);
  bool shadesOpen = false;
  for (int i = 0; i < n; ++i) {
    const auto ku = static_cast<std::size_t>(i);
    if (!FindByKeys(layers, {{"ParentID", row.m_ID}, {"Index", i + 1}, {"ChromicsIndex", row.m_ChromicsIndex}})) break;
    const F4GlzSysLayerResults& result = r.LayerResults[ku];
    const bool shade = layers.IsShadingLayer();
    EditRow(layers, [&] {
      Put(layers, layers.m_T1Uval, result.T1Uval);
      Put(layers, layers.m_T2Uval, result.T2Uval);
      Put(layers, layers.m_T1SHGC, result.T1SHGC);
      Put(layers, layers.m_T2SHGC, result.T2SHGC);
      Put(layers, layers.m_AbsSol, result.AbsSol);
      Put(layers, layers.m_Keff, r.LayerKeff(ku));
      if (!shade) Put(layers, layers.m_GlassTimestamp, r.LayerTimestamp[ku]);
    });
    if (layerAbsSol) layerAbsSol->push_back(layers.m_AbsSol);
    if (shade) {
      if (!shadesOpen) {
        OpenOnParent(shades, row.m_ID);
        shadesOpen = true;
      }
      // The shading layer is named by the ShadeList row; the GlassList ID of a shade row is not it.
      if (shades.FindIndex(row.m_ID, i, false)) WriteShadeRow(shades, r, i, shades.m_ID);
    }
    if (i + 1 < n && FindByKeys(gaps, {{"ParentID", row.m_ID}, {"Index", i + 1}})) {
      EditRow(gaps, [&] {
        Put(gaps, gaps.m_Keff, r.GapKeff[ku]);
        Put(gaps, gaps.m_Keff_NoPillar, r.GapKeffNoPillar[ku]);
        Put(gaps, gaps.m_GasTimestamp, r.GapTimestamp[ku]);
      });
    }
  }
}

namespace {

// The members the table classes bind the columns to.
enum class Member { Long, Short, Single };
struct BoundColumn {
  const char* name;
  Member member;
};
// CGlassListRS's and CGapListRS's bindings, in their order.
constexpr BoundColumn kLayerColumns[] = {
    {"ParentID", Member::Long}, {"Index", Member::Long},          {"ChromicsIndex", Member::Short},
    {"ID", Member::Long},       {"GlassTimestamp", Member::Long}, {"AbsSol", Member::Single},
    {"T1SHGC", Member::Single}, {"T1Uval", Member::Single},       {"T2SHGC", Member::Single},
    {"T2Uval", Member::Single}, {"Flip", Member::Short},          {"ShadeFlag", Member::Short},
    {"Keff", Member::Single}};
enum LayerColumn { kLParentID, kLIndex, kLChromicsIndex, kLID, kLGlassTimestamp, kLAbsSol, kLT1SHGC, kLT1Uval,
                   kLT2SHGC, kLT2Uval, kLFlip, kLShadeFlag, kLKeff };
constexpr BoundColumn kGapColumns[] = {
    {"ParentID", Member::Long}, {"Index", Member::Long},  {"ID", Member::Long},     {"GasTimestamp", Member::Long},
    {"Thickness", Member::Single}, {"Keff", Member::Single}, {"Vvent", Member::Single}, {"Tvent", Member::Single},
    {"Ventilated", Member::Short}, {"Keff_NoPillar", Member::Single}};
enum GapColumn { kGParentID, kGIndex, kGID, kGGasTimestamp, kGThickness, kGKeff, kGVvent, kGTvent, kGVentilated,
                 kGKeffNoPillar };

template <std::size_t N>
std::vector<std::string> NamesOf(const BoundColumn (&columns)[N]) {
  std::vector<std::string> names;
  for (const BoundColumn& c : columns) names.emplace_back(c.name);
  return names;
}

// Whether a recordset's Update of the row would write no column but those marked: a member
// loaded from each stored value compares equal to it. (One that does not, say a whole number
// beyond its member's range or a text that reads as NaN, is written back too.)
template <std::size_t N>
bool WritesOnlyMarked(const fenrik::dao::DaoKeyedRows::Row& r, const BoundColumn (&columns)[N]) {
  for (std::size_t c = 0; c < N; ++c) {
    const fenrik::dao::DaoVariant& v = r.values[c];
    switch (columns[c].member) {
      case Member::Long:
        if (v.AsInt64() != static_cast<std::int64_t>(v.AsLong())) return false;
        break;
      case Member::Short:
        if (v.AsInt64() != static_cast<std::int64_t>(v.AsShort())) return false;
        break;
      case Member::Single:
        // Every other value loads into a float member that compares equal to what it loaded.
        if (std::isnan(v.AsSingle())) return false;
        break;
    }
  }
  return true;
}

using Holds = fenrik::dao::DaoKeyedRows::Holds;
// What WritesOnlyMarked asks of the columns a row's update does not write, for a glass layer's
// row and a shading layer's: the columns written are marked, whatever they held; ParentID and
// ChromicsIndex equal the filter's numbers, which their members hold.
const std::vector<Holds> kGlassLayerHolds = {Holds::Any, Holds::Long, Holds::Any, Holds::Long, Holds::Any,
                                             Holds::Any, Holds::Any,  Holds::Any, Holds::Any, Holds::Any,
                                             Holds::Short, Holds::ZeroShort};
const std::vector<Holds> kShadeLayerHolds = {Holds::Any, Holds::Long, Holds::Any, Holds::Long, Holds::Long,
                                             Holds::Any, Holds::Any,  Holds::Any, Holds::Any,  Holds::Any,
                                             Holds::Short, Holds::NonZeroShort};
const std::vector<Holds> kGapHolds = {Holds::Any,    Holds::Long,   Holds::Long,   Holds::Any, Holds::Single,
                                      Holds::Any,    Holds::Single, Holds::Single, Holds::Short};
const std::vector<int> kGlassColumns = {kLGlassTimestamp, kLAbsSol, kLT1SHGC, kLT1Uval, kLT2SHGC, kLT2Uval, kLKeff};
const std::vector<int> kShadeColumns = {kLAbsSol, kLT1SHGC, kLT1Uval, kLT2SHGC, kLT2Uval, kLKeff};
const std::vector<int> kGapWritten = {kGGasTimestamp, kGKeff, kGKeffNoPillar};

// A layer's values as the members hold them (floats, the stamp a 32-bit number), in the columns'
// order; the stamp only for a glass layer.
void LayerValues(std::vector<fenrik::dao::DaoVariant>& values, const F4GlzSysRecord& r, std::size_t k, bool shade) {
  const F4GlzSysLayerResults& result = r.LayerResults[k];
  values.clear();
  if (!shade) values.emplace_back(static_cast<std::int32_t>(r.LayerTimestamp[k]));
  for (float v : {static_cast<float>(result.AbsSol), static_cast<float>(result.T1SHGC), static_cast<float>(result.T1Uval),
                  static_cast<float>(result.T2SHGC), static_cast<float>(result.T2Uval), r.LayerKeff(k)})
    values.emplace_back(v);
}

void GapValues(std::vector<fenrik::dao::DaoVariant>& values, const F4GlzSysRecord& r, std::size_t k) {
  values.clear();
  values.emplace_back(static_cast<std::int32_t>(r.GapTimestamp[k]));
  values.emplace_back(static_cast<float>(r.GapKeff[k]));
  values.emplace_back(static_cast<float>(r.GapKeffNoPillar[k]));
}

// A system's shading-layer rows, opened at its first shading layer, each written with its layer.
class ShadeRowWriter {
 public:
  explicit ShadeRowWriter(CGlzSysRS& row) : row_(row), shades_(row.m_pDatabase) {}
  void Write(const F4GlzSysRecord& r, int i) {
    if (!open_) {
      OpenOnParent(shades_, row_.m_ID);
      open_ = true;
    }
    if (shades_.FindIndex(row_.m_ID, i, false)) WriteShadeRow(shades_, r, i, shades_.m_ID);
  }

 private:
  CGlzSysRS& row_;
  CShadeListRS shades_;
  bool open_ = false;
};

// The rows of a system whose rows are all there and plain, each written by one statement that
// finds it by its keys (a layer as a glass layer, else as a shading layer); false at the first row
// that is not (missing, or holding what the recordsets would write back too), the rows before it
// written.
bool WriteLayerRowsByKey(CGlzSysRS& row, const F4GlzSysRecord& r, fenrik::dao::DaoKeyedRows& layers,
                         fenrik::dao::DaoKeyedRows& gaps, std::vector<float>* layerAbsSol) {
  const int n = LayerCount(r);
  ShadeRowWriter shades(row);
  thread_local std::vector<fenrik::dao::DaoVariant> values;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    bool shade = false;
    LayerValues(values, r, k, false);
    if (!layers.UpdateFirst({row.m_ID, row.m_ChromicsIndex}, kLIndex, i + 1, kGlassLayerHolds, kGlassColumns, values)) {
      shade = true;
      LayerValues(values, r, k, true);
      if (!layers.UpdateFirst({row.m_ID, row.m_ChromicsIndex}, kLIndex, i + 1, kShadeLayerHolds, kShadeColumns, values))
        return false;
    }
    if (layerAbsSol) layerAbsSol->push_back(values[shade ? 0 : 1].AsSingle());
    if (shade) shades.Write(r, i);
    if (i + 1 < n) {
      GapValues(values, r, k);
      if (!gaps.UpdateFirst({row.m_ID}, kGIndex, i + 1, kGapHolds, kGapWritten, values)) return false;
    }
  }
  return true;
}

}  // namespace

// The layer and gap rows written by rowid with keyed statements, as the recordsets would write
// them: the same rows found by the same keys and order (the loop stops at a missing layer row,
// a missing gap row is skipped), the same columns and stored values. False, with nothing
// written, when a row is one the recordsets would treat otherwise.
bool WriteLayerRowsKeyed(CGlzSysRS& row, const F4GlzSysRecord& r, std::vector<float>* layerAbsSol) {
  using fenrik::dao::DaoKeyedRows;
  using fenrik::dao::DaoVariant;
  const int n = LayerCount(r);
  if (row.m_ID < 0 || row.m_ChromicsIndex < 0) return false;
  fenrik::dao::DaoDatabase* db = row.m_pDatabase;
  static const DaoKeyedRows::Spec layerRows("GlassList", {"ParentID", "ChromicsIndex"}, NamesOf(kLayerColumns));
  static const DaoKeyedRows::Spec gapRows("GapList", {"ParentID"}, NamesOf(kGapColumns));
  DaoKeyedRows layers(db, layerRows);
  DaoKeyedRows gaps(db, gapRows);
  if (!layers.IsUsable() || !gaps.IsUsable()) return false;
  // Most systems' rows are all there and plain: each written by its keys without reading the rows.
  const std::size_t absBefore = layerAbsSol ? layerAbsSol->size() : 0;
  if (WriteLayerRowsByKey(row, r, layers, gaps, layerAbsSol)) return true;
  // Else the rows are read first, and those written are written again with the same values.
  if (layerAbsSol) layerAbsSol->resize(absBefore);
  layers.Select({row.m_ID, row.m_ChromicsIndex});
  gaps.Select({row.m_ID});
  struct Target {
    const DaoKeyedRows::Row* layer;
    const DaoKeyedRows::Row* gap;
  };
  std::vector<Target> targets;
  for (int i = 0; i < n; ++i) {
    const DaoKeyedRows::Row* layer =
        layers.FindFirstEqual({{kLParentID, row.m_ID}, {kLIndex, i + 1}, {kLChromicsIndex, row.m_ChromicsIndex}});
    if (!layer) break;
    const DaoKeyedRows::Row* gap = i + 1 < n ? gaps.FindFirstEqual({{kGParentID, row.m_ID}, {kGIndex, i + 1}}) : nullptr;
    if (!WritesOnlyMarked(*layer, kLayerColumns) || (gap && !WritesOnlyMarked(*gap, kGapColumns))) return false;
    targets.push_back({layer, gap});
  }
  ShadeRowWriter shades(row);
  std::vector<DaoVariant> values;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const int i = static_cast<int>(k);
    const bool shade = targets[k].layer->values[kLShadeFlag].AsShort() != 0;
    LayerValues(values, r, k, shade);
    layers.Update(targets[k].layer->rowid, shade ? kShadeColumns : kGlassColumns, values);
    if (layerAbsSol) layerAbsSol->push_back(values[shade ? 0 : 1].AsSingle());
    if (shade) shades.Write(r, i);
    if (targets[k].gap) {
      GapValues(values, r, k);
      gaps.Update(targets[k].gap->rowid, kGapWritten, values);
    }
  }
  return true;
}

}  // namespace glzsys_writeback

namespace {

void WriteLayerRows(CGlzSysRS& row, const F4GlzSysRecord& r, std::vector<float>* layerAbsSol) {
  if (!glzsys_writeback::WriteLayerRowsKeyed(row, r, layerAbsSol)) glzsys_writeback::WriteLayerRowsThroughSets(row, r, layerAbsSol);
}

struct DumpBlock {
  const char* title;
  const char* band;
  const char* direction;
};
constexpr DumpBlock kDumpBlocks[] = {
    {"Solar Tf", kBsdfSolar, kBsdfTransmissionFront},     {"Solar Tb", kBsdfSolar, kBsdfTransmissionBack},
    {"Solar Rf", kBsdfSolar, kBsdfReflectionFront},       {"Solar Rb", kBsdfSolar, kBsdfReflectionBack},
    {"Visible Tf", kBsdfVisible, kBsdfTransmissionFront}, {"Visible Tb", kBsdfVisible, kBsdfTransmissionBack},
    {"Visible Rf", kBsdfVisible, kBsdfReflectionFront},   {"Visible Rb", kBsdfVisible, kBsdfReflectionBack},
};

// Reads the matrix dump forward: the lines after a title line of each block, up to the next
// title. The stream is never rewound, so the blocks must come in the file's order.
class DumpReader {
 public:
  // Only a regular file is opened (of any size): a pipe of the name would keep the read waiting.
  explicit DumpReader(const std::string& path) {
    if (LibraryFileProblem(path, std::numeric_limits<std::uintmax_t>::max()).empty()) in_.open(path);
  }
  bool IsOpen() const { return in_.is_open(); }

  // Copies the block's rows into file (escaped for XML); false when the title is not found.
  bool CopyBlock(std::FILE* file, const std::string& title) {
    const std::string head = "\"" + title;
    bool found = pendingTitle_ && pending_.compare(0, head.size(), head) == 0;
    pendingTitle_ = false;
    std::string line;
    while (!found && std::getline(in_, line)) found = line.compare(0, head.size(), head) == 0;
    if (!found) return false;
    while (std::getline(in_, line)) {
      if (!line.empty() && line[0] == '"') {
        pending_ = line;
        pendingTitle_ = true;
        break;
      }
      const std::string text = XmlEscape(line) + "\n";
      std::fwrite(text.data(), 1, text.size(), file);
    }
    return true;
  }

 private:
  std::ifstream in_;
  std::string pending_;
  bool pendingTitle_ = false;
};

// The basis the optics used (from the optics cache), else the standard one of the settings.
AngleBasis BasisFor(std::int32_t id) {
  if (const CBsdfIDFData* entry = FindOpticsCacheEntry(id); entry && entry->Basis.patchTotal > 0) return entry->Basis;
  AngleBasis basis;
  if (basis.LoadStandard(thePreferences.MatrixBasis)) basis.type = thePreferences.MatrixBasis;
  return basis;
}

void WriteBsdfFile(CGlzSysRS& row) {
  const std::string& dump = TheF4Model().MatrixCsvFileName;
  if (thePreferences.AutoBSDFXML == 0 || dump.empty() || CalcOutputFilesWithheld() ||
      row.m_ChromicsIndex != thePreferences.ChromgenicStateIndex_OutputFile)
    return;
  // Stored texts may come from 8-bit sources; the file declares UTF-8 and holds only that, and
  // its name is UTF-8 as well.
  const std::string name = fenrik::text::AnsiToUtf8(row.m_Name);
  CRunningProgram& program = RunningProgram();
  const BsdfOutputPath target = ResolveBsdfOutputPath(name, fenrik::text::AnsiToUtf8(row.m_BSDFPath),
                                                      program.m_bCommandLineMode, program.GetBSDFFolder());
  if (target.path.empty()) {
    ShowMessage(target.error);
    return;
  }
  NoteCalcOutputFile(target.path);
  std::FILE* file = OpenOutputFile(target.path, "w");
  if (!file) return;
  WriteBsdfXmlHeader(file, name, fenrik::text::AnsiToUtf8(row.m_Manufacturer), row.m_Thickness, "Other");
  const AngleBasis basis = BasisFor(row.m_ID);
  const std::string basisName = GetBasisXmlName(basis.type);
  WriteAngleBasisBlock(file, basisName, basis);
  WriteBsdfXmlDataDefinitionEnd(file);
  DumpReader reader(dump);
  if (reader.IsOpen()) {
    for (const DumpBlock& block : kDumpBlocks) {
      WriteBsdfXmlWavelengthDataHead(file, block.band, block.direction, basisName);
      reader.CopyBlock(file, block.title);
      WriteBsdfXmlWavelengthDataEnd(file);
    }
  }
  WriteBsdfXmlFooter(file);
  std::fclose(file);
}

}  // namespace

void WriteGlzSysAngularAndBsdf(CGlzSysRS& row, F4GlzSysRecord& record, std::vector<float>* layerAbsSol) {
  if (layerAbsSol) layerAbsSol->clear();
  // A run that failed or broke a physical limit leaves nothing of its own in the library.
  const std::string self = "Glazing system " + std::to_string(row.m_ID) + " (" + row.m_Name + ")" +
                           (row.m_ChromicsIndex != 0 ? ", state " + std::to_string(row.m_ChromicsIndex) : "");
  if (record.Status & kF4StatusInvalid)
    throw GlzSysResultsRefused(self + ": the calculation failed; its results are not stored.");
  if (std::string why = CheckGlzSysResults(record, self); !why.empty()) throw GlzSysResultsRefused(why);
  ApplyStatusRule(record);
  glzsys_writeback::WriteResultColumns(row, record, true);
  if (TheEngineState().AngularShgcRequested) WriteAngularTables(row, record);
  WriteLayerRows(row, record, layerAbsSol);
  WriteBsdfFile(row);
}
