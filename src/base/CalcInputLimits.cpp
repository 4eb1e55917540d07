// The table of limits of the stored values the calculations read, and the checks made with it.
#include "base/CalcInputLimits.h"

#include "base/Units.h"
#include "platform/dao/DaoDatabase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

constexpr double kInf = kNoCalcLimit;

// Lengths are stored in mm, temperatures in degrees Celsius, coefficients in SI units. The
// upper limits are far above any real product; they keep impossible values (1e30) out of the
// solver.
constexpr CalcInputLimit kLimits[] = {
    // Glass layers.
    {"Glass", "Thickness", 0, 1000, true, "Thickness", 6},
    {"Glass", "Conductivity", 0, 10000, true, "Conductivity", 12},
    {"Glass", "Tsol", 0, 1, false, "solar transmittance (Tsol)", 0},
    {"Glass", "Rsol1", 0, 1, false, "front solar reflectance (Rsol1)", 0},
    {"Glass", "Rsol2", 0, 1, false, "back solar reflectance (Rsol2)", 0},
    {"Glass", "Tvis", 0, 1, false, "visible transmittance (Tvis)", 0},
    {"Glass", "Rvis1", 0, 1, false, "front visible reflectance (Rvis1)", 0},
    {"Glass", "Rvis2", 0, 1, false, "back visible reflectance (Rvis2)", 0},
    {"Glass", "Tir", 0, 1, false, "IR transmittance (Tir)", 0},
    {"Glass", "emis1", 0, 1, false, "front emissivity (Emis1)", 0},
    {"Glass", "emis2", 0, 1, false, "back emissivity (Emis2)", 0},
    // Shade materials: read into the same layer values as a glass, with the glass's limits.
    {"ShadeMaterial", "Thickness", 0, 1000, true, "Thickness", 6},
    {"ShadeMaterial", "Conductivity", 0, 10000, true, "Conductivity", 12},
    {"ShadeMaterial", "Tsol1_d", 0, 1, false, "solar transmittance (Tsol)", 0},
    {"ShadeMaterial", "Rsol1_d", 0, 1, false, "front solar reflectance (Rsol1)", 0},
    {"ShadeMaterial", "Rsol2_d", 0, 1, false, "back solar reflectance (Rsol2)", 0},
    {"ShadeMaterial", "Tvis1_d", 0, 1, false, "visible transmittance (Tvis)", 0},
    {"ShadeMaterial", "Rvis1_d", 0, 1, false, "front visible reflectance (Rvis1)", 0},
    {"ShadeMaterial", "Rvis2_d", 0, 1, false, "back visible reflectance (Rvis2)", 0},
    {"ShadeMaterial", "Tir", 0, 1, false, "IR transmittance (Tir)", 0},
    {"ShadeMaterial", "emis1", 0, 1, false, "front emissivity (Emis1)", 0},
    {"ShadeMaterial", "emis2", 0, 1, false, "back emissivity (Emis2)", 0},
    // Measured spectra (wavelengths in micrometres).
    {"SpectralData", "Wavelength", 0, 1000, true, "wavelength (micrometres)", 0},
    {"SpectralData", "T", 0, 1, false, "transmittance", 0},
    {"SpectralData", "Rf", 0, 1, false, "front reflectance", 0},
    {"SpectralData", "Rb", 0, 1, false, "back reflectance", 0},
    {"SpectralData", "Tb", 0, 1, false, "back transmittance", 0},
    // Gases: the coefficients of a property's fit may be negative, they only need to be finite.
    {"Gap", "MolecularWeight", 0, 10000, true, "Molecular Weight", 0},
    {"Gap", "ConductivityA", -kInf, kInf, false, "Conductivity A", 0},
    {"Gap", "ConductivityB", -kInf, kInf, false, "Conductivity B", 0},
    {"Gap", "ConductivityC", -kInf, kInf, false, "Conductivity C", 0},
    {"Gap", "CpA", -kInf, kInf, false, "Specific Heat A", 0},
    {"Gap", "CpB", -kInf, kInf, false, "Specific Heat B", 0},
    {"Gap", "CpC", -kInf, kInf, false, "Specific Heat C", 0},
    {"Gap", "ViscosityA", -kInf, kInf, false, "Viscosity A", 0},
    {"Gap", "ViscosityB", -kInf, kInf, false, "Viscosity B", 0},
    {"Gap", "ViscosityC", -kInf, kInf, false, "Viscosity C", 0},
    {"Gap", "SpecificHeatRatio", 0, 100, true, "Specific Heat Ratio", 0},
    {"Gap", "Pressure", 0, 1e8, true, "gas pressure (Pa)", 0},
    {"GapMixtures", "Percentage", 0, 1, false, "share of a gas in the mixture (a fraction)", 0},
    // Environmental conditions.
    {"Conditions", "T", -800, 800, false, "air temperature", 1},
    {"Conditions", "Trad", -800, 800, false, "radiant temperature", 1},
    {"Conditions", "AirSpeed", 0, 1000, false, "air speed", 4},
    {"Conditions", "RadiationFlux", 0, 1e5, false, "direct solar radiation", 9},
    {"Conditions", "Erad", 0, 1, false, "radiant emissivity", 0},
    {"Conditions", "hc", 0, 1e5, false, "convective film coefficient (hc)", 3},
    {"Conditions", "hr", 0, 1e5, false, "radiative film coefficient (hr)", 3},
    // Glazing systems and their rows.
    {"GlzSys", "Tilt", 0, 180, false, "Tilt", 31},
    {"GlzSys", "Height", 0, 1e6, true, "IG Height", 6},
    {"GlzSys", "Width", 0, 1e6, true, "IG Width", 6},
    // Whether a layer is turned round: 0 or not (-1 or 1).
    {"GlassList", "Flip", -1, 1, false, "flip of a layer", 0},
    {"GapList", "Thickness", 0, 10000, true, "gap thickness", 6},
    {"GapList", "Vvent", 0, 1000, false, "ventilation air speed", 4},
    {"GapList", "Tvent", -800, 800, false, "ventilation air temperature", 1},
    // The openings around a shading layer (mm; the calculation takes at most the gap's width):
    // the layer editor takes none below 0, and neither does the calculation.
    {"ShadeList", "At", 0, 1e6, false, "top opening", 6},
    {"ShadeList", "Ab", 0, 1e6, false, "bottom opening", 6},
    {"ShadeList", "Al", 0, 1e6, false, "left opening", 6},
    {"ShadeList", "Ar", 0, 1e6, false, "right opening", 6},
    // Shading layers and their devices.
    {"ShadingLayer", "PermeabilityFactor", 0, 1, false, "Permeability Factor", 0},
    {"ShadingLayer", "OpticalOpenness", 0, 1, false, "Optical Openness", 0},
    {"VenetianBlinds", "SlatWidth", 0, 10000, true, "slat width", 6},
    {"VenetianBlinds", "SlatSpacing", 0, 10000, true, "slat spacing", 6},
    {"VenetianBlinds", "SlatTilt", -90, 90, false, "slat tilt", 31},
    {"VenetianBlinds", "SlatCurvature", 0, 1e6, false, "slat curvature", 6},
    {"VenetianBlinds", "Tir", 0, 1, false, "slat IR transmittance", 0},
    {"VenetianBlinds", "E1", 0, 1, false, "slat front emissivity", 0},
    {"VenetianBlinds", "E2", 0, 1, false, "slat back emissivity", 0},
    {"WovenShades", "ThreadDiameter", 0, 10000, true, "thread diameter", 6},
    {"WovenShades", "ThreadSpacing", 0, 10000, true, "thread spacing", 6},
    {"WovenShades", "ShadeThickness", 0, 10000, true, "shade thickness", 6},
    {"WovenShades", "Tir", 0, 1, false, "IR transmittance", 0},
    {"WovenShades", "E1", 0, 1, false, "front emissivity", 0},
    {"WovenShades", "E2", 0, 1, false, "back emissivity", 0},
    {"PerforatedScreens", "DimX", 0, 10000, true, "hole width", 6},
    {"PerforatedScreens", "DimY", 0, 10000, false, "hole height", 6},
    {"PerforatedScreens", "SpacingX", 0, 10000, true, "horizontal hole spacing", 6},
    {"PerforatedScreens", "SpacingY", 0, 10000, true, "vertical hole spacing", 6},
    {"PerforatedScreens", "Tir", 0, 1, false, "IR transmittance", 0},
    {"PerforatedScreens", "E1", 0, 1, false, "front emissivity", 0},
    {"PerforatedScreens", "E2", 0, 1, false, "back emissivity", 0},
    // Windows, their frames and dividers.
    {"Window", "Width", 0, 1e6, true, "Width", 6},
    {"Window", "Height", 0, 1e6, true, "Height", 6},
    {"Window", "Tilt", 0, 180, false, "Tilt", 31},
    {"Window", "NVisionAreas", 1, 100, false, "number of lites", 0},
    {"FrameList", "Width", 0, 1e5, false, "frame width", 6},
    {"DividerList", "Width", 0, 1e5, true, "divider width", 6},
    // A count of -1 asks for the default dividers of the lite's size (one per 305 mm).
    {"DividerList", "NHorizontal", -1, 1000, false, "number of horizontal dividers", 0},
    {"DividerList", "NVertical", -1, 1000, false, "number of vertical dividers", 0},
    {"frame", "Uval", 0, 1000, true, "Frame U-value", 3},
    // The edge U-factor is 0 until a correlation has worked it out.
    {"frame", "U_edge", 0, 1000, false, "edge-of-glass U-value", 3},
    // A member as wide as nothing has no area to weigh: its record's editor refuses 0 too.
    {"frame", "Pfd", 0, 1e5, true, "Projected Frame Dimension", 6},
    // The share of the sun on the frame it absorbs.
    {"frame", "Abs", 0, 1, false, "Material Abs", 0},
    {"divider", "Uval", 0, 1000, true, "Divider U-value", 3},
    {"divider", "U_edge", 0, 1000, false, "edge-of-glass U-value", 3},
    {"divider", "Pfd", 0, 1e5, true, "Projected Frame Dimension", 6},
    {"divider", "Abs", 0, 1, false, "Material Abs", 0},
};

std::string NumberText(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

// " inches", "°": the unit after a number in the current system; "" for none.
std::string UnitAfterNumber(int quantity) {
  std::string unit = GetUnitLabel(quantity);
  while (!unit.empty() && unit.back() == ' ') unit.pop_back();
  if (unit.empty()) return unit;
  return quantity == kQuantityDegrees ? unit : " " + unit;
}

}  // namespace

namespace {

// A limit's key: table and column in lower case, a tab between them.
std::string LimitKey(std::string_view table, std::string_view column) {
  std::string key;
  key.reserve(table.size() + column.size() + 1);
  for (char c : table) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  key += '\t';
  for (char c : column) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

namespace {

// A table and column looked up as their key without building it: hashed and compared as the
// characters of LimitKey(table, column).
struct LimitProbe {
  std::string_view table, column;
};
// The names of the table of limits are ASCII: a byte outside it matches none of their letters
// in any case.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct LimitKeyHash {
  using is_transparent = void;
  static std::size_t Add(std::size_t h, char c) { return (h ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull; }
  std::size_t operator()(std::string_view key) const {
    std::size_t h = 14695981039346656037ull;
    for (char c : key) h = Add(h, c);
    return h;
  }
  std::size_t operator()(const std::string& key) const { return (*this)(std::string_view(key)); }
  std::size_t operator()(const LimitProbe& probe) const {
    std::size_t h = 14695981039346656037ull;
    for (char c : probe.table) h = Add(h, c);
    h = Add(h, '\t');
    for (char c : probe.column) h = Add(h, c);
    return h;
  }
};

struct LimitKeyEqual {
  using is_transparent = void;
  bool operator()(const std::string& a, const std::string& b) const { return a == b; }
  bool operator()(const LimitProbe& probe, const std::string& key) const {
    if (key.size() != probe.table.size() + 1 + probe.column.size()) return false;
    std::size_t k = 0;
    for (char c : probe.table)
      if (Lower(c) != key[k++]) return false;
    if (key[k++] != '\t') return false;
    for (char c : probe.column)
      if (Lower(c) != key[k++]) return false;
    return true;
  }
  bool operator()(const std::string& key, const LimitProbe& probe) const { return (*this)(probe, key); }
};

}  // namespace

const CalcInputLimit* FindCalcInputLimit(std::string_view table, std::string_view column) {
  // Every value a calculation reads is checked: the table is looked up by key, not scanned, and
  // the key is not put together for the lookup. The first entry of a key wins, as in a scan.
  using Index = std::unordered_map<std::string, const CalcInputLimit*, LimitKeyHash, LimitKeyEqual>;
  static const Index index = [] {
    Index map;
    for (const CalcInputLimit& l : kLimits) map.emplace(LimitKey(l.table, l.column), &l);
    return map;
  }();
  const auto it = index.find(LimitProbe{table, column});
  return it == index.end() ? nullptr : it->second;
}

std::string CalcInputRangeText(const CalcInputLimit& l, double shownMin, double shownMax) {
  if (std::isinf(l.min) && std::isinf(l.max)) return "a finite number";
  if (std::isinf(l.max)) return (l.minExcluded ? "greater than " : "at least ") + NumberText(shownMin);
  if (std::isinf(l.min)) return "at most " + NumberText(shownMax);
  return (l.minExcluded ? "greater than " + NumberText(shownMin) + " and at most " : "between " + NumberText(shownMin) + " and ") +
         NumberText(shownMax);
}

double CalcInputShownLimit(double stored, int quantity, bool lower) {
  const double shown = ToDisplayUnitsForSystem(theUnitSystem, stored, quantity, -1);
  if (!std::isfinite(shown) || shown == 0) return shown;
  const double scale = std::pow(10.0, 5 - std::floor(std::log10(std::fabs(shown))));
  const double scaled = shown * scale;
  const double nearest = std::round(scaled);
  // Values that are already round stay as they are.
  if (std::fabs(scaled - nearest) < 1e-6) return nearest / scale;
  return (lower ? std::ceil(scaled) : std::floor(scaled)) / scale;
}

std::string CalcInputShownRangeText(const CalcInputLimit& l) {
  if (std::isinf(l.min) && std::isinf(l.max)) return "a finite number";
  return CalcInputRangeText(l, CalcInputShownLimit(l.min, l.quantity, true), CalcInputShownLimit(l.max, l.quantity, false)) +
         UnitAfterNumber(l.quantity);
}

namespace {
// Whether value passes the limits l (none: it only needs to be finite).
bool WithinLimit(const CalcInputLimit* l, double value) {
  if (!std::isfinite(value)) return false;
  if (!l) return true;
  if (value < l->min || (l->minExcluded && value == l->min)) return false;
  return value <= l->max;
}

// The columns the table of limits lists for each table (its name in lower case), in the table's
// order: every record a calculation reads is checked, so the table is not scanned for each.
const std::vector<std::string_view>* ColumnsOfTable(std::string_view table) {
  static const std::unordered_map<std::string, std::vector<std::string_view>> index = [] {
    std::unordered_map<std::string, std::vector<std::string_view>> map;
    for (const CalcInputLimit& l : kLimits) map[LimitKey(l.table, "")].push_back(l.column);
    return map;
  }();
  const auto it = index.find(LimitKey(table, ""));
  return it == index.end() ? nullptr : &it->second;
}
}  // namespace

bool WithinCalcInputLimit(std::string_view table, std::string_view column, double value) {
  if (!std::isfinite(value)) return false;
  return WithinLimit(FindCalcInputLimit(table, column), value);
}

std::string CheckCalcInputValue(const std::string& record, std::string_view table, std::string_view column,
                                const fenrik::dao::DaoVariant& value) {
  using Kind = fenrik::dao::DaoVariant::Kind;
  const Kind kind = value.GetKind();
  if (kind != Kind::Null && kind != Kind::Text && kind != Kind::Binary &&
      WithinCalcInputLimit(table, column, value.AsDouble()))
    return {};
  const std::string where =
      record + ": the column " + std::string(column) + " of the table " + std::string(table) + " holds ";
  switch (kind) {
    case Kind::Null: return where + "no value (Null); a number is needed.";
    case Kind::Text: return where + "the text \"" + value.RawText() + "\"; a number is needed.";
    case Kind::Binary: return where + "binary data; a number is needed.";
    default: break;
  }
  const double v = value.AsDouble();
  if (WithinCalcInputLimit(table, column, v)) return {};
  const CalcInputLimit* l = FindCalcInputLimit(table, column);
  if (l && l->field) {
    // A number outside the limits is named as the user knows the value, in the units shown.
    const std::string said = record + ": the " + l->field + " is ";
    const std::string range = "; it must be " + CalcInputShownRangeText(*l) + ".";
    if (!std::isfinite(v)) return said + "not a finite number (" + NumberText(v) + ")" + range;
    return said + NumberText(ToDisplayUnitsForSystem(theUnitSystem, v, l->quantity, -1)) + UnitAfterNumber(l->quantity) +
           range;
  }
  return where + NumberText(v) + "; it must be " + (l ? CalcInputRangeText(*l, l->min, l->max) : std::string("a finite number")) + ".";
}

bool PassesCalcInputLimit(const fenrik::dao::DaoVariant& value, const CalcInputLimit* limit) {
  using Kind = fenrik::dao::DaoVariant::Kind;
  const Kind kind = value.GetKind();
  return kind != Kind::Null && kind != Kind::Text && kind != Kind::Binary && WithinLimit(limit, value.AsDouble());
}

std::shared_ptr<const CalcInputRowCheck::Found> CalcInputRowCheck::FindColumns(
    const fenrik::dao::DaoRecordset& rs, std::string_view table, const std::vector<std::string_view>& columns) {
  const std::shared_ptr<const std::unordered_map<std::string, int>>& fields = rs.FieldIndexes();
  // Whether found answers for table and columns asked of a set of these fields.
  const auto answers = [&](const Found& found) {
    return found.fields == fields && found.table == table &&
           std::equal(found.names.begin(), found.names.end(), columns.begin(), columns.end());
  };
  // The checks a thread runs ask for a few lists of columns of a few sets' fields; the oldest
  // found goes when more are asked for.
  constexpr std::size_t kKept = 32;
  thread_local std::vector<std::shared_ptr<const Found>> kept;
  if (fields)
    for (const auto& found : kept)
      if (answers(*found)) return found;
  auto found = std::make_shared<Found>();
  found->fields = fields;
  found->table = table;
  found->names.assign(columns.begin(), columns.end());
  for (const std::string& column : found->names)
    if (const int field = rs.GetFieldIndex(column); field >= 0)
      found->columns.push_back({column, field, FindCalcInputLimit(table, column)});
  if (fields) {
    if (kept.size() >= kKept) kept.erase(kept.begin());
    kept.push_back(found);
  }
  return found;
}

CalcInputRowCheck::CalcInputRowCheck(const fenrik::dao::DaoRecordset& rs, std::string_view table,
                                     const std::vector<std::string_view>& columns)
    : found_(FindColumns(rs, table, columns)) {}

namespace {

// Whole-number columns whose Null the calculations would read as 0 (no spectral data, no
// shading layer, layout 0): they need a value.
constexpr std::pair<const char*, const char*> kWholeNumbersNeeded[] = {
    {"GlzSys", "EnvConditions"}, {"GlzSys", "NLayers"},   {"GlassList", "ID"},       {"GlassList", "ShadeFlag"},
    {"GlassList", "ChromicsIndex"}, {"GapList", "ID"},    {"ShadeList", "ID"},       {"Glass", "SpectralData"},
    {"Window", "WintypeID"},     {"Window", "EnvConditions"}, {"Wintypes", "LayoutID"}, {"GapMixtures", "GapID"},
};

bool NeedsWholeNumber(std::string_view table, std::string_view column) {
  const auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
  };
  for (const auto& [t, c] : kWholeNumbersNeeded)
    if (same(t, table) && same(c, column)) return true;
  return false;
}

}  // namespace

std::string CheckWholeNumberFields(const fenrik::dao::DaoRecordset& rs, const std::string& record,
                                   std::string_view table) {
  using fenrik::dao::DaoFieldType;
  using Kind = fenrik::dao::DaoVariant::Kind;
  for (int i = 0; i < rs.GetFieldCount(); ++i) {
    const fenrik::dao::DaoFieldInfo& field = rs.GetFieldInfo(i);
    double low = 0, high = 0;
    switch (field.type) {
      case DaoFieldType::Byte: low = 0, high = 255; break;
      case DaoFieldType::Integer: low = -32768, high = 32767; break;
      case DaoFieldType::Long: low = -2147483648.0, high = 2147483647.0; break;
      default: continue;
    }
    const fenrik::dao::DaoVariant value = rs.GetFieldValue(i);
    const Kind kind = value.GetKind();
    const std::string where = record + ": the column " + field.name + " of the table " + std::string(table) + " holds ";
    const std::string needed = "; a whole number from " + std::to_string(static_cast<long long>(low)) + " to " +
                               std::to_string(static_cast<long long>(high)) + " is needed.";
    if (kind == Kind::Null) {
      if (NeedsWholeNumber(table, field.name)) return where + "no value (Null)" + needed;
      continue;
    }
    if (kind == Kind::Text) return where + "the text \"" + value.RawText() + "\"" + needed;
    if (kind == Kind::Binary) return where + "binary data" + needed;
    const double v = value.AsDouble();
    if (!std::isfinite(v) || v != std::trunc(v) || v < low || v > high) return where + NumberText(v) + needed;
  }
  return {};
}

namespace {

// The tables that hold the rows of a record of each kind, with the column that names the record.
struct RecordRows {
  const char* kind;
  const char* table;
  const char* recordColumn;
  const char* rowName;  // the row within the record, by its Index ("layer row 2"); none for the record's own rows
};
constexpr RecordRows kRecordRows[] = {
    {"GlzSys", "GlzSys", "ID", nullptr},
    {"GlzSys", "GlassList", "ParentID", "layer row"},
    {"GlzSys", "GapList", "ParentID", "gap row"},
    {"GlzSys", "ShadeList", "ParentID", "shading layer row"},
    {"Window", "Window", "ID", nullptr},
    {"Window", "GlzSysList", "ParentID", "lite"},
    {"Window", "FrameList", "ParentID", "frame section"},
    {"Window", "DividerList", "ParentID", "divider row"},
    {"Chromogenics", "Chromogenics", "ParentID", "state row"},
};

// ", layer row 2" (", ... of state 3" for a row of a chromogenic state); "" for a record's own row.
std::string RowLocator(const fenrik::dao::DaoRecordset& rs, const RecordRows& rows) {
  if (!rows.rowName) return {};
  const auto text = [&](const char* column) -> std::string {
    for (int i = 0; i < rs.GetFieldCount(); ++i)
      if (rs.GetFieldInfo(i).name == column) {
        const fenrik::dao::DaoVariant v = rs.GetFieldValue(i);
        return v.IsNull() ? std::string("(empty)") : v.AsString();
      }
    return {};
  };
  std::string where = std::string(", ") + rows.rowName + " " + text("Index");
  const std::string state = text("ChromicsIndex");
  if (!state.empty() && state != "0") where += " of state " + state;
  return where;
}

}  // namespace

std::string CheckRecordKeyRows(fenrik::dao::DaoDatabase* db, std::string_view kind, long long id,
                               const std::string& record) {
  for (const RecordRows& rows : kRecordRows) {
    if (kind != rows.kind || !db->HasTable(rows.table)) continue;
    fenrik::dao::DaoRecordset rs(db);
    rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT * FROM [") + rows.table + "] WHERE [" + rows.recordColumn +
                                             "] = " + std::to_string(id));
    for (; !rs.IsEOF(); rs.MoveNext())
      if (std::string refused = CheckWholeNumberFields(rs, record + RowLocator(rs, rows), rows.table); !refused.empty())
        return refused;
  }
  return {};
}

std::string CheckCalcInputs(const fenrik::dao::DaoRecordset& rs, const std::string& record, std::string_view table,
                            const std::vector<std::string_view>& columns) {
  // A whole-number column holding text ("5x"), a fraction (30.5) or, where a value is needed,
  // Null would be read as another number: the record is refused, whatever columns are asked.
  if (std::string message = CheckWholeNumberFields(rs, record, table); !message.empty()) return message;
  // No columns given: every column the table of limits lists for the table.
  const std::vector<std::string_view>* listed = columns.empty() ? ColumnsOfTable(table) : &columns;
  if (!listed) return {};
  return CalcInputRowCheck(rs, table, *listed).Check(rs, [&record] { return record; });
}

std::string CheckFiniteResult(const std::string& what, double value) {
  if (std::isfinite(value)) return {};
  return what + " is not a finite number (" + NumberText(value) + ").";
}
