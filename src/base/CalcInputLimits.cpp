// The table of limits of the stored values the calculations read, and the checks made with it.
#include "base/CalcInputLimits.h"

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
    {"Glass", "Thickness", 0, 1000, true},
    {"Glass", "Conductivity", 0, 10000, true},
    {"Glass", "Tsol", 0, 1, false},
    {"Glass", "Rsol1", 0, 1, false},
    {"Glass", "Rsol2", 0, 1, false},
    {"Glass", "Tvis", 0, 1, false},
    {"Glass", "Rvis1", 0, 1, false},
    {"Glass", "Rvis2", 0, 1, false},
    {"Glass", "Tir", 0, 1, false},
    {"Glass", "emis1", 0, 1, false},
    {"Glass", "emis2", 0, 1, false},
    // Shade materials: read into the same layer values as a glass, with the glass's limits.
    {"ShadeMaterial", "Thickness", 0, 1000, true},
    {"ShadeMaterial", "Conductivity", 0, 10000, true},
    {"ShadeMaterial", "Tsol1_d", 0, 1, false},
    {"ShadeMaterial", "Rsol1_d", 0, 1, false},
    {"ShadeMaterial", "Rsol2_d", 0, 1, false},
    {"ShadeMaterial", "Tvis1_d", 0, 1, false},
    {"ShadeMaterial", "Rvis1_d", 0, 1, false},
    {"ShadeMaterial", "Rvis2_d", 0, 1, false},
    {"ShadeMaterial", "Tir", 0, 1, false},
    {"ShadeMaterial", "emis1", 0, 1, false},
    {"ShadeMaterial", "emis2", 0, 1, false},
    // Measured spectra (wavelengths in micrometres).
    {"SpectralData", "Wavelength", 0, 1000, true},
    {"SpectralData", "T", 0, 1, false},
    {"SpectralData", "Rf", 0, 1, false},
    {"SpectralData", "Rb", 0, 1, false},
    {"SpectralData", "Tb", 0, 1, false},
    // Gases: the coefficients of a property's fit may be negative, they only need to be finite.
    {"Gap", "MolecularWeight", 0, 10000, true},
    {"Gap", "ConductivityA", -kInf, kInf, false},
    {"Gap", "ConductivityB", -kInf, kInf, false},
    {"Gap", "ConductivityC", -kInf, kInf, false},
    {"Gap", "CpA", -kInf, kInf, false},
    {"Gap", "CpB", -kInf, kInf, false},
    {"Gap", "CpC", -kInf, kInf, false},
    {"Gap", "ViscosityA", -kInf, kInf, false},
    {"Gap", "ViscosityB", -kInf, kInf, false},
    {"Gap", "ViscosityC", -kInf, kInf, false},
    {"Gap", "SpecificHeatRatio", 0, 100, true},
    {"Gap", "Pressure", 0, 1e8, false},
    {"GapMixtures", "Percentage", 0, 1, false},
    // Environmental conditions.
    {"Conditions", "T", -800, 800, false},
    {"Conditions", "Trad", -800, 800, false},
    {"Conditions", "AirSpeed", 0, 1000, false},
    {"Conditions", "RadiationFlux", 0, 1e5, false},
    {"Conditions", "Erad", 0, 1, false},
    {"Conditions", "hc", 0, 1e5, false},
    {"Conditions", "hr", 0, 1e5, false},
    // Glazing systems and their rows.
    {"GlzSys", "Tilt", 0, 180, false},
    {"GlzSys", "Height", 0, 1e6, true},
    {"GlzSys", "Width", 0, 1e6, true},
    // Whether a layer is turned round: 0 or not (-1 or 1).
    {"GlassList", "Flip", -1, 1, false},
    {"GapList", "Thickness", 0, 10000, true},
    {"GapList", "Vvent", 0, 1000, false},
    {"GapList", "Tvent", -800, 800, false},
    // Negative openings are refused by the thermal model with its own code.
    {"ShadeList", "At", -1e6, 1e6, false},
    {"ShadeList", "Ab", -1e6, 1e6, false},
    {"ShadeList", "Al", -1e6, 1e6, false},
    {"ShadeList", "Ar", -1e6, 1e6, false},
    // Shading layers and their devices.
    {"ShadingLayer", "PermeabilityFactor", 0, 1, false},
    {"ShadingLayer", "OpticalOpenness", 0, 1, false},
    {"VenetianBlinds", "SlatWidth", 0, 10000, true},
    {"VenetianBlinds", "SlatSpacing", 0, 10000, true},
    {"VenetianBlinds", "SlatTilt", -90, 90, false},
    {"VenetianBlinds", "SlatCurvature", 0, 1e6, false},
    {"VenetianBlinds", "Tir", 0, 1, false},
    {"VenetianBlinds", "E1", 0, 1, false},
    {"VenetianBlinds", "E2", 0, 1, false},
    {"WovenShades", "ThreadDiameter", 0, 10000, true},
    {"WovenShades", "ThreadSpacing", 0, 10000, true},
    {"WovenShades", "ShadeThickness", 0, 10000, true},
    {"WovenShades", "Tir", 0, 1, false},
    {"WovenShades", "E1", 0, 1, false},
    {"WovenShades", "E2", 0, 1, false},
    {"PerforatedScreens", "DimX", 0, 10000, true},
    {"PerforatedScreens", "DimY", 0, 10000, false},
    {"PerforatedScreens", "SpacingX", 0, 10000, true},
    {"PerforatedScreens", "SpacingY", 0, 10000, true},
    {"PerforatedScreens", "Tir", 0, 1, false},
    {"PerforatedScreens", "E1", 0, 1, false},
    {"PerforatedScreens", "E2", 0, 1, false},
    // Windows, their frames and dividers.
    {"Window", "Width", 0, 1e6, true},
    {"Window", "Height", 0, 1e6, true},
    {"Window", "Tilt", 0, 180, false},
    {"Window", "NVisionAreas", 1, 100, false},
    {"FrameList", "Width", 0, 1e5, false},
    {"DividerList", "Width", 0, 1e5, true},
    // A count of -1 asks for the default dividers of the lite's size (one per 305 mm).
    {"DividerList", "NHorizontal", -1, 1000, false},
    {"DividerList", "NVertical", -1, 1000, false},
    {"frame", "Uval", 0, 1000, true},
    // The edge U-factor is 0 until a correlation has worked it out.
    {"frame", "U_edge", 0, 1000, false},
    {"frame", "Pfd", 0, 1e5, false},
    // The share of the sun on the frame it absorbs.
    {"frame", "Abs", 0, 1, false},
    {"divider", "Uval", 0, 1000, true},
    {"divider", "U_edge", 0, 1000, false},
    {"divider", "Pfd", 0, 1e5, false},
    {"divider", "Abs", 0, 1, false},
};

std::string NumberText(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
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
