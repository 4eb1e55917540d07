// The checks that run before a glazing system is calculated, and its validation texts.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/CalcInputLimits.h"
#include "base/SettingRanges.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ShadeConvection.h"
#include "database/ResultCurrency.h"
#include "glzsys/CellularShadeServices.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/ShadeListRS.h"
#include "glzsys/ShadingLayerSource.h"
#include "libraries/GapRS.h"
#include "libraries/GlassRS.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoRecordset.h"

using fenrik::dao::DaoException;

namespace {

constexpr int kGlassLayerType = -1;

void Log(const std::string& text) { AddInfoToDefaultLog(text, true); }

std::string NotFound(std::int32_t id) { return std::to_string(id) + " cannot be found in the GlzSys table."; }

// The layer count of a system's base state, or nothing when it has no base row. The checks
// below need no more of the row, and a one-column query is far cheaper than the whole record.
std::optional<std::int16_t> BaseStateLayerCount(fenrik::dao::DaoDatabase* db, std::int32_t id) {
  fenrik::dao::DaoRecordset rs(db);
  rs.Open(fenrik::dao::dbOpenSnapshot,
          "SELECT NLayers FROM GlzSys WHERE ID = " + std::to_string(id) + " AND ChromicsIndex = 0");
  if (rs.IsEOF()) return std::nullopt;
  const fenrik::dao::DaoVariant v = rs.GetFieldValue(0);
  return static_cast<std::int16_t>(v.IsNull() ? 0 : v.AsInt64());
}

bool IsIn(int value, std::initializer_list<int> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string TrimRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// The types of the system's base layers in position order: -1 glass, else the shading layer's
// type; a shading layer without its ShadeList row or record adds nothing.
std::vector<int> GetLayerTypes(fenrik::dao::DaoDatabase* db, std::int32_t id) {
  std::vector<int> types;
  CGlassListRS rows(db);
  rows.Open(fenrik::dao::dbOpenDynaset,
            "SELECT * FROM GlassList WHERE ParentID = " + std::to_string(id) + " AND ChromicsIndex=0 ORDER BY Index");
  CShadeListRS shades(db);
  OpenOnParent(shades, id);
  for (; !rows.IsEOF(); rows.MoveNext()) {
    if (!rows.IsShadingLayer()) {
      types.push_back(kGlassLayerType);
      continue;
    }
    if (!shades.FindIndex(id, rows.m_Index - 1, false)) continue;
    if (const auto layer = FindShadingLayer(shades.m_ID)) types.push_back(layer->Type);
  }
  return types;
}

// Per GapList row: 1 a vacuum gap, 0 another gap, -1 a missing gap record.
std::vector<int> GetGapKinds(fenrik::dao::DaoDatabase* db, std::int32_t id) {
  std::vector<int> kinds;
  CGapListRS rows(db);
  rows.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM GapList WHERE ParentID = " + std::to_string(id));
  CGapRS gap(db);
  for (; !rows.IsEOF(); rows.MoveNext())
    kinds.push_back(OpenOnID(gap, rows.m_ID) ? (gap.m_Vacuum ? 1 : 0) : -1);
  return kinds;
}

// Whether the first or last layer is of one of the types and lies next to a gap that is not
// air. A missing gap row raises an error.
bool OuterShadeNextToNonAir(fenrik::dao::DaoDatabase* db, std::int32_t id, std::int16_t nLayers,
                            const std::vector<int>& types, std::initializer_list<int> shadeTypes) {
  if (nLayers < 2 || types.size() < 2) return false;
  CGapListRS gaps(db);
  OpenOnParent(gaps, id);
  const auto notAir = [&](int position) {
    if (!gaps.FindIndex(id, position, false))
      throw std::runtime_error("Error finding gap " + std::to_string(position) +
                               " in list of gaps for this glazing system.");
    return gaps.m_ID != resultcurrency::kAirGasID;
  };
  if (IsIn(types.front(), shadeTypes) && notAir(0)) return true;
  if (IsIn(types.back(), shadeTypes) && notAir(static_cast<int>(types.size()) - 2)) return true;
  return false;
}

}  // namespace

// ---- The shading layers of the base state -----------------------------------------------------

namespace {

// Calls visit(position, shadeRow, layer) for each base layer position that is a shading layer
// naming an existing shading-layer record (rows looked up, never added: a check adds no row).
void ForEachShadingLayer(CGlzSysRS& system, fenrik::dao::DaoDatabase* db,
                         const std::function<void(int, const ShadingLayerInfo&)>& visit) {
  CGlassListRS layers(db);
  CShadeListRS shades(db);
  OpenOnParent(layers, system.m_ID);
  OpenOnParent(shades, system.m_ID);
  for (int pos = 0; pos < system.m_NLayers; ++pos) {
    if (!layers.FindOrAddLayer(system.m_ID, pos, 0, false) || !layers.IsShadingLayer()) continue;
    if (!shades.FindIndex(system.m_ID, pos, false)) continue;
    if (const auto layer = FindShadingLayer(shades.m_ID)) visit(pos, *layer);
  }
}

}  // namespace

bool CGlzSysRS::FindGeneratedBSDFLayer(std::string* path, int* layerID) {
  bool found = false;
  try {
    if (!HasShadingLayers()) return false;
    const CellularShadeServices& services = GetCellularShadeServices();
    ForEachShadingLayer(*this, m_pDatabase, [&](int, const ShadingLayerInfo& layer) {
      if (!services.hasGeneratedBsdf(layer)) return;
      if (path) *path = layer.AbsoluteBSDFPath;
      if (layerID) *layerID = layer.ID;
      found = true;
    });
  } catch (const DaoException&) {
  }
  return found;
}

bool CGlzSysRS::requireKaldeCalc(int* basisCount, int* layerPosition, int* layerID, std::string* path) {
  Log("Begin CGlzSysRS::requireKaldeCalc(" + std::to_string(basisCount ? *basisCount : 0) + ", " +
      std::to_string(layerPosition ? *layerPosition : 0) + ", " + std::to_string(layerID ? *layerID : 0) + ", " +
      (path ? *path : std::string()) + ")");
  if (basisCount) *basisCount = 0;
  bool result = false;
  if (!HasShadingLayers()) {
    Log("if(HasShadingLayers()) is false");
  } else {
    Log("if(HasShadingLayers())");
    const CellularShadeServices& services = GetCellularShadeServices();
    std::optional<std::string> reference;
    // The scan ends at the first layer whose basis cannot be read.
    struct BasisError {};
    try {
      ForEachShadingLayer(*this, m_pDatabase, [&](int pos, const ShadingLayerInfo& layer) {
        if (!services.isCellularShade(layer)) return;
        const std::optional<std::string> basis = services.readBsdfBasis(layer);
        if (!basis) {
          char text[1200];
          std::snprintf(text, sizeof text, "Error: Layer %d has wrong BSDF basis in file (%s).", pos + 1,
                        TrimRight(layer.BSDFPath).c_str());
          ShowMessage(text);
          Log(text);
          throw BasisError{};
        }
        // The first basis counts 1, each later one that differs from it one more.
        if (!reference) {
          reference = basis;
          if (basisCount) *basisCount = 1;
        } else if (*basis != *reference && basisCount) {
          ++*basisCount;
        }
        if (layerPosition) *layerPosition = pos;
        if (layerID) *layerID = layer.ID;
        if (path) *path = layer.AbsoluteBSDFPath;
        result = true;
      });
    } catch (const BasisError&) {
    } catch (const DaoException& e) {
      Log("DAO Error in CGlzSysRS::requireKaldeCalc: " + std::to_string(e.Code()) +
          " First error code: " + std::to_string(e.Code()) + " First error message: " + e.Description() + "\n");
    } catch (const std::exception&) {
      Log("CGlzSysRS::requireKaldeCalc threw unknown exception: 0");
    }
  }
  Log(std::string("End CGlzSysRS::requireKaldeCalc returning ") + (result ? "1" : "0"));
  return result;
}

int CGlzSysRS::prepareCalc(int* layerID) {
  Log("Begin CGlzSysRS::prepareCalc");
  int shadeLayerID = -1;
  if (layerID) *layerID = -1;

  // A key with a fraction (a state 2.25, conditions 1.25) would be read as another row or be
  // missed by every query: the system's rows and its chromogenic product's state rows are
  // refused by table and column.
  {
    const std::string self = "Glazing system " + std::to_string(m_ID) + " (" + m_Name + ")";
    std::string refused = CheckRecordKeyRows(m_pDatabase, "GlzSys", m_ID, self);
    if (refused.empty())
      if (const ChromogenicLayerFound found = FindChromogenicLayer(*this); found.count > 0) {
        const std::string product = std::to_string(found.productID);
        refused = CheckRecordKeyRows(m_pDatabase, "Chromogenics", found.productID,
                                     self + ", the states of its glazing product " + product);
        // A row of a state the product no longer has (its Chromogenics row deleted) would be
        // left with its results beside the states calculated: refused, nothing written.
        if (refused.empty() && found.count == 1) {
          ChromogenicStateList states;
          ChromogenicState switching;
          LoadChromogenicStates(found.productID, states, switching);
          fenrik::dao::DaoRecordset rows(m_pDatabase);
          rows.Open(fenrik::dao::dbOpenSnapshot, "SELECT ChromicsIndex FROM GlzSys WHERE ID = " + std::to_string(m_ID) +
                                                     " AND ChromicsIndex <> 0 AND ChromicsIndex <> -1 ORDER BY ChromicsIndex");
          for (; !rows.IsEOF() && refused.empty(); rows.MoveNext()) {
            const std::int64_t state = rows.GetFieldValue(0).AsInt64();
            if (std::none_of(states.begin(), states.end(), [&](const ChromogenicState& s) { return s.Index == state; }))
              refused = self + ": the table GlzSys holds a row of state " + std::to_string(state) +
                        " (column ChromicsIndex), but its chromogenic glazing product " + product +
                        " has no such state in the table Chromogenics.";
          }
        }
      }
    if (!refused.empty()) {
      ShowMessage(refused);
      return -1;
    }
  }

  // Two rows of one key (a table changed outside the program): results written into one would
  // leave the other as it was, and either could be read as the system.
  {
    fenrik::dao::DaoRecordset rows(m_pDatabase);
    rows.Open(fenrik::dao::dbOpenSnapshot, "SELECT COUNT(*) FROM GlzSys WHERE ID = " + std::to_string(m_ID) +
                                               " AND ChromicsIndex = " + std::to_string(m_ChromicsIndex));
    const std::int64_t count = rows.IsEOF() || rows.GetFieldValue(0).IsNull() ? 0 : rows.GetFieldValue(0).AsInt64();
    if (count > 1) {
      ShowMessage("Glazing system " + std::to_string(m_ID) + " (" + m_Name + "): the table GlzSys holds " +
                  std::to_string(count) + " rows of state " + std::to_string(m_ChromicsIndex) +
                  " (columns ID and ChromicsIndex); the library was changed outside the program.");
      return -1;
    }
  }

  // A system without a chromogenic layer has no states: a row of another state would be left
  // as it is, uncalculated, beside the results of the base row.
  if (m_ChromicsIndex == 0 && FindChromogenicLayer(*this).count == 0) {
    fenrik::dao::DaoRecordset twins(m_pDatabase);
    twins.Open(fenrik::dao::dbOpenSnapshot, "SELECT MIN(ChromicsIndex) FROM GlzSys WHERE ID = " + std::to_string(m_ID) +
                                                " AND ChromicsIndex <> 0");
    const fenrik::dao::DaoVariant state = twins.IsEOF() ? fenrik::dao::DaoVariant() : twins.GetFieldValue(0);
    if (!state.IsNull()) {
      ShowMessage("Glazing system " + std::to_string(m_ID) + " (" + m_Name + "): the table GlzSys holds a row of state " +
                  state.AsString() + " (column ChromicsIndex), but the system has no chromogenic layer.");
      return -1;
    }
  }

  const bool hasShades = HasShadingLayers();
  if (thePreferences.KELVORStandard == 3 && hasShades) {
    ShowMessage(
        "The EN 673 thermal model is not compatible with modeling shading devices. In order to model shading "
        "devices, you must use the ISO 15099 thermal model. These models are set in File / Preferences / Thermal "
        "Calcs.");
    return -1;
  }

  if (hasShades) {
    std::vector<int> models;
    try {
      CGlassListRS layers(m_pDatabase);
      CShadeListRS shades(m_pDatabase);
      OpenOnParent(layers, m_ID);
      OpenOnParent(shades, m_ID);
      for (int pos = 0; pos < m_NLayers; ++pos) {
        if (!layers.FindOrAddLayer(m_ID, pos, m_ChromicsIndex, false) || !layers.IsShadingLayer()) continue;
        if (!shades.FindIndex(m_ID, pos, false)) continue;
        const auto layer = FindShadingLayer(shades.m_ID);
        if (!layer) continue;
        int code = 0;
        if (layer->Type == kShadingLayerTypeHorizontalVenetian) code = 1;
        else if (layer->Type == kShadingLayerTypeWoven) code = 2;
        else if (layer->Type == kShadingLayerTypeVerticalVenetian) code = 6;
        else continue;
        const int position = pos == 0 ? 3 : (pos == m_NLayers - 1 ? 0 : 1);
        float scalar = 0.0f;
        models.push_back(GetPreferenceOverride(code, position, &scalar));
      }
    } catch (const DaoException&) {
    }
    int first = -1;
    for (int m : models) {
      if (m < 0) continue;
      if (first < 0) {
        first = m;
      } else if (m != first) {
        ShowMessage("Thermal models must be the same for all shades, see Preferences.");
        return -1;
      }
    }
  }

  const CellularShadeServices& services = GetCellularShadeServices();
  std::string generatedPath;
  if (FindGeneratedBSDFLayer(&generatedPath, &shadeLayerID)) {
    if (layerID) *layerID = shadeLayerID;
    const std::size_t dot = generatedPath.rfind('.');
    if (dot == std::string::npos) return -1;
    std::string extension = generatedPath.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".xml" && extension != ".kldx") {
      ShowMessage("Error: wrong BSDF input file (" + generatedPath + ")");
      return -1;
    }
    BsdfGenerationRequest request;
    request.inputPath = generatedPath;
    request.outputPath = generatedPath.substr(0, dot) + "_LvxScat.xml";
    const auto layer = FindShadingLayer(shadeLayerID);
    request.permeabilityFactor = layer ? layer->PermeabilityFactor : 0.0f;
    CellularShadeModel model;
    if (layer && layer->Type == kShadingLayerTypeKaldeModel && services.readKaldeModel(generatedPath, model) != 0)
      return -1;
    request.model = &model;
    // The generator reads and checks the ray count itself, and refuses one its range does not take.
    request.rayCount = HoneycombRayCountOrDefault();
    bool generated = false;
    try {
      generated = services.generateBsdf(request);
    } catch (const std::exception&) {
      generated = false;
    }
    if (!generated) {
      ShowMessage("Error: Missing cellular shade detailed optical data.");
      return -1;
    }
  }

  int basisCount = 0;
  int layerPosition = 0;
  std::string path;
  const bool needKalde = requireKaldeCalc(&basisCount, &layerPosition, &shadeLayerID, &path);
  if (layerID) *layerID = shadeLayerID;
  if (basisCount >= 2) {
    const std::string text =
        "Error: BSDF Shading layers with different bases cannot be combined in a single glazing system.";
    ShowMessage(text);
    Log(text);
    return -1;
  }
  if (needKalde) {
    Log("Calling createKLDXfile from CGlzSysRS::prepareCalc");
    const int created = services.createKaldeModel(shadeLayerID);
    Log("End CGlzSysRS::prepareCalc");
    return created;
  }
  Log("!needKaldeCalc returning");
  return 0;
}

// ---- Validation texts ------------------------------------------------------------------------

std::string CGlzSysRS::GetRecordErrorsForID(std::int32_t id) {
  const std::optional<std::int16_t> layerCount = BaseStateLayerCount(m_pDatabase, id);
  if (!layerCount) return NotFound(id);
  const int nLayers = *layerCount;
  const std::vector<int> types = GetLayerTypes(m_pDatabase, id);
  const std::vector<int> gapKinds = GetGapKinds(m_pDatabase, id);
  // A layer row or a gap row too few is named by the layer or gap it leaves out, as the
  // calculation names it: a layer that says it is a shade without its ShadeList row or its
  // shading layer, a position without its layer row (a row deleted), a gap without its row.
  if (static_cast<int>(types.size()) < nLayers || static_cast<int>(gapKinds.size()) < nLayers - 1) {
    CGlzSysRS named(m_pDatabase);
    OpenOnID(named, id);  // for its name
    named.m_ID = id;
    CGlassListRS rows(m_pDatabase);
    rows.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM GlassList WHERE ParentID = " + std::to_string(id) +
                                               " AND ChromicsIndex=0 ORDER BY Index");
    CShadeListRS shades(m_pDatabase);
    OpenOnParent(shades, id);
    std::vector<bool> present(static_cast<std::size_t>(std::max(nLayers, 0)), false);
    for (; !rows.IsEOF(); rows.MoveNext()) {
      if (rows.m_Index >= 1 && rows.m_Index <= nLayers) present[static_cast<std::size_t>(rows.m_Index - 1)] = true;
      if (!rows.IsShadingLayer()) continue;
      if (!shades.FindIndex(id, rows.m_Index - 1, false)) return named.NoShadeRowText(rows.m_Index - 1);
      if (!FindShadingLayer(shades.m_ID))
        return "Glazing system " + std::to_string(id) + ": the shading layer " + std::to_string(shades.m_ID) +
               " of layer " + std::to_string(rows.m_Index) + " cannot be found.";
    }
    for (int k = 0; k < nLayers; ++k)
      if (!present[static_cast<std::size_t>(k)]) return named.NoLayerRowText(k);
    CGapListRS gaps(m_pDatabase);
    OpenOnParent(gaps, id);
    for (int k = 0; k + 1 < nLayers; ++k)
      if (!gaps.FindIndex(id, k, false))
        return "Glazing system " + std::to_string(id) + " has no gap " + std::to_string(k + 1) + ".";
  }

  // A vacuum gap lies between two glass layers.
  for (int i = 0; i + 1 < nLayers; ++i) {
    if (static_cast<int>(gapKinds.size()) < nLayers - 1 || static_cast<int>(types.size()) < nLayers)
      throw std::runtime_error("Too few gaps or panes found in database");
    if (gapKinds[static_cast<std::size_t>(i)] != 1) continue;
    const auto glassLike = [&](int t) { return t == kGlassLayerType || t == kShadingLayerTypeFrittedGlass; };
    if (!glassLike(types[static_cast<std::size_t>(i)]) || !glassLike(types[static_cast<std::size_t>(i) + 1]))
      return "Vacuum gaps can only be modeled between two glass layers.";
  }

  // A shading layer inside the system has the same gap on either side.
  if (nLayers > 2) {
    CGapListRS gaps(m_pDatabase);
    OpenOnParent(gaps, id);
    for (int i = 1; i + 1 < static_cast<int>(types.size()); ++i) {
      if (IsIn(types[static_cast<std::size_t>(i)],
               {kGlassLayerType, kShadingLayerTypeFrittedGlass, kShadingLayerTypeBsdfFile}))
        continue;
      if (!gaps.FindIndex(id, i - 1, false))
        return "Error finding gap " + std::to_string(i) + " in list of gaps for this glazing system.";
      const std::int32_t before = gaps.m_ID;
      if (!gaps.FindIndex(id, i, false))
        return "Error finding gap " + std::to_string(i + 1) + " in list of gaps for this glazing system.";
      if (before != gaps.m_ID) return "Shading layers positioned within a glazing system must have the same gap on either side.";
    }
  }

  // An outdoor or indoor shade lies next to air.
  if (OuterShadeNextToNonAir(m_pDatabase, id, *layerCount, types,
                             {kShadingLayerTypeHorizontalVenetian, kShadingLayerTypeDiffusing, kShadingLayerTypeWoven,
                              kShadingLayerTypeVerticalVenetian, kShadingLayerTypePerforated}))
    return "External shades must be adjacent to air.";
  return "";
}

std::string CGlzSysRS::GetReferenceErrorsForID(std::int32_t id) {
  const std::optional<std::int16_t> layerCount = BaseStateLayerCount(m_pDatabase, id);
  if (!layerCount) return NotFound(id);
  const std::string idText = std::to_string(id);

  std::string gapPart;
  if (*layerCount > 1) {
    CGapListRS rows(m_pDatabase);
    rows.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM GapList WHERE ParentID = " + idText);
    if (rows.IsEOF()) {
      gapPart = "Cannot find gap(s) for glazing system with ID " + idText + " in database.";
    } else {
      CGapRS gap(m_pDatabase);
      for (; !rows.IsEOF() && gapPart.empty(); rows.MoveNext())
        if (OpenOnID(gap, rows.m_ID)) gapPart = gap.GetRecordErrorsForID(rows.m_ID);
    }
  }

  std::string layerPart;
  {
    CGlassListRS rows(m_pDatabase);
    rows.Open(fenrik::dao::dbOpenDynaset,
              "SELECT * FROM GlassList WHERE ChromicsIndex <> -1 AND ParentID = " + idText);
    if (rows.IsEOF()) {
      layerPart = "Cannot find non gap layer(s) for glazing system with ID " + idText + " in database.";
    } else {
      std::vector<std::int32_t> ids;
      // A shading layer's ID names a shading-layer record, never a glass.
      for (; !rows.IsEOF(); rows.MoveNext())
        if (!rows.IsShadingLayer()) ids.push_back(rows.m_ID);
      CGlassRS glass(m_pDatabase);
      for (std::int32_t glassID : ids)
        if (OpenOnID(glass, glassID)) layerPart += glass.GetRecordErrorsForID(glassID);
    }
  }
  return gapPart.empty() ? layerPart : gapPart + "\n" + layerPart;
}

std::string CGlzSysRS::GetCalcWarningsForID(std::int32_t id) {
  const std::optional<std::int16_t> layerCount = BaseStateLayerCount(m_pDatabase, id);
  if (!layerCount) return NotFound(id);
  const std::vector<int> types = GetLayerTypes(m_pDatabase, id);
  if (OuterShadeNextToNonAir(m_pDatabase, id, *layerCount, types, {kShadingLayerTypeBsdfFile}))
    return "External XML shade adjacent to non-air gap.";
  return "";
}
