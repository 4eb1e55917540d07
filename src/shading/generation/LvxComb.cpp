/*
 * Parses a shade's XML description and assembles cell models from it, in two steps joined by
 * LvxCombInput. The reading step gathers materials by layer number, wall lengths and wavelength
 * data, and rewrites a single-fabric pleat as three layers so that the building step can treat it
 * as an ordinary cell. The building step takes cell count and width from the program settings,
 * pairs front with back materials and reduces their data blocks to four optical values per band.
 * The pleated flag found while reading has to reach the building step, which needs it for the
 * depth check and the infrared walls.
 */
#include "shading/generation/LvxComb.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "base/IniFile.h"
#include "base/LibraryFileCheck.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/SettingRanges.h"
#include "base/xml/SecondRootElement.h"
#include "shading/ShadingLayerXml.h"

namespace {

// The noreturn attribute lets value-returning callers such as Required and the band lookup end a
// failing path here without a return statement, so this function must leave by the throw.
[[noreturn]] void Fail(const std::string& message) {
  ShowMessage(message);
  throw -1;
}

// The lambda takes an unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// Text made only of white space gives an empty string. Without the early return, npos would go to
// substr as a start position, and substr throws on that.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The text as a whole must be a number (white space around it aside); anything else is an
// error of the file that names the element.
template <typename T>
T Number(const std::string& text, const char* element) {
  const std::string t = Trimmed(text);
  T value{};
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  // from_chars does not accept a leading plus sign, so it is stepped over: "+0.5" reads as 0.5.
  if (!t.empty() && *begin == '+') ++begin;
  const auto [p, ec] = std::from_chars(begin, end, value);
  // from_chars stops at the first character it cannot use, so "12 mm" leaves p short of the end,
  // and so does "3.0" read as an int. For floating types it also accepts "inf" and "nan", which
  // the finiteness test refuses.
  if (t.empty() || ec != std::errc() || p != end || (std::is_floating_point_v<T> && !std::isfinite(double(value))))
    Fail(std::string("XML error: the value \"") + t + "\" of " + element + " is not a number.");
  return value;
}

// Only presence is tested. An element without text passes here, and where a number is expected
// Number then refuses the empty text. Of several children with the same name the first is
// returned.
pugi::xml_node Required(const pugi::xml_node& parent, const char* name, const std::string& message) {
  const pugi::xml_node n = parent.child(name);
  if (!n) Fail(message);
  return n;
}

// A missing unit is refused like a wrong one, and case is ignored, so "meter" passes for "Meter".
// Nothing is converted, which is why no other unit may get through.
void CheckUnit(const pugi::xml_node& node, const char* section, const char* expected) {
  const pugi::xml_attribute unit = node.attribute("unit");
  if (!unit || Upper(unit.value()) != Upper(expected))
    Fail(std::string("XML Error: Invalid unit in ") + section + ".  Only \"" + expected + "\" is currently supported.");
}

double Length(const pugi::xml_node& node, const char* element) {
  CheckUnit(node, "geometry", "Meter");
  return Number<double>(node.child_value(), element);
}

// Blocks of a band that is already known are appended behind the earlier ones. The order matters,
// because GetBandProperties assigns the blocks in sequence and a later block for the same value
// replaces an earlier one.
void AddData(LvxCombMaterial& material, const std::string& unit, const std::string& band,
             const std::vector<LvxCombDataBlock>& blocks) {
  for (LvxCombBand& b : material.bands)
    if (b.unit == unit && b.name == band) {
      b.blocks.insert(b.blocks.end(), blocks.begin(), blocks.end());
      return;
    }
  material.bands.push_back({unit, band, blocks});
}

// One parsed WavelengthData element, kept apart from the materials because the caller decides
// where it goes: by its layer number for a cellular shade, always to layer 3 for a pleat.
struct WavelengthRead {
  int layer = 0;
  std::string unit, band;
  std::vector<LvxCombDataBlock> blocks;
};

WavelengthRead ReadWavelengthData(const pugi::xml_node& data) {
  WavelengthRead r;
  const pugi::xml_node layer = Required(data, "LayerNumber", "XML Error: WavelengthData missing LayerNumber section.");
  r.layer = Number<int>(layer.child_value(), "LayerNumber");
  const pugi::xml_node wavelength =
      Required(data, "Wavelength", "XML Error: WavelengthData missing Wavelength section.");
  CheckUnit(wavelength, "Wavelength", "Integral");
  r.unit = wavelength.attribute("unit").value();
  r.band = wavelength.child_value();
  for (const pugi::xml_node block : data.children("WavelengthDataBlock")) {
    LvxCombDataBlock b;
    b.direction = Required(block, "WavelengthDataDirection",
                           "XML Error: WavelengthDataBlock missing WavelengthDataDirection section.")
                      .child_value();
    b.scatteringType =
        Required(block, "ScatteringDataType", "XML Error: WavelengthDataBlock missing ScatteringDataType section.")
            .child_value();
    b.value = Number<double>(
        Required(block, "ScatteringData", "XML Error: WavelengthDataBlock missing ScatteringData section.")
            .child_value(),
        "ScatteringData");
    r.blocks.push_back(std::move(b));
  }
  return r;
}

// ---- Optics ----------------------------------------------------------------------------------

bool Near(double a, double b) { return std::fabs(a) * 5e-5 + 1e-4 >= std::fabs(a - b); }
// All four values must agree within 1e-4 plus 5e-5 of the first operand's size. For 0.5 the margin
// is 0.000125, so 0.5001 still counts as equal and 0.5002 does not.
bool Near(const LvxCombWallProperties& a, const LvxCombWallProperties& b) {
  return Near(a.rd, b.rd) && Near(a.rs, b.rs) && Near(a.td, b.td) && Near(a.ts, b.ts);
}

// The space added to the text flushes the last word, which would otherwise be lost when no
// separator follows it. Runs of separators yield no empty words.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// Compares whole words without regard to case, so word order and extra words do not matter:
// "Transmission Front" and "front transmission" classify alike.
bool HasWord(const std::vector<std::string>& words, const char* w) {
  return std::any_of(words.begin(), words.end(), [&](const std::string& x) { return EqualNoCase(x, w); });
}

// The wall optics of every band of a material, by band name.
std::map<std::string, LvxCombWallProperties> GetBandProperties(const LvxCombMaterial& material) {
  std::map<std::string, LvxCombWallProperties> result;
  for (const LvxCombBand& band : material.bands) {
    // Index 0 is the front, index 1 the back. The -1 marks a value not given: if the front has a
    // diffuse transmittance of 0.3 and the back has none, 0.3 meets -1 in the comparison below and
    // the material is refused.
    LvxCombWallProperties side[2] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
    for (const LvxCombDataBlock& block : band.blocks) {
      const std::vector<std::string> direction = Words(block.direction);
      const std::vector<std::string> type = Words(block.scatteringType);
      // Each of the three choices below tests one word first and demands its counterpart only when
      // that is absent, so a block that names neither is refused instead of falling into a default
      // slot.
      const bool transmission = HasWord(direction, "Transmission");
      if (!transmission && !HasWord(direction, "Reflection"))
        Fail("LvxComb error: WavelengthDataDirection section that is neither transmission nor reflection.");
      const bool front = HasWord(direction, "Front");
      if (!front && !HasWord(direction, "Back"))
        Fail("LvxComb error: WavelengthDataDirection section that is neither front nor back.");
      const bool specular = HasWord(type, "Specular");
      if (!specular && !HasWord(type, "Diffuse"))
        Fail("LvxComb error: ScatteringDataType section that is neither specular nor diffuse.");
      LvxCombWallProperties& p = side[front ? 0 : 1];
      (transmission ? (specular ? p.ts : p.td) : (specular ? p.rs : p.rd)) = block.value;
    }
    // The front stands for the whole wall, as the comparison that follows accepts only materials
    // whose two sides agree. The key is the band name alone, without the unit.
    result[band.name] = side[0];
    if (!Near(side[0], side[1]))
      Fail("LvxComb error: materials with different front and back properties are not supported.");
  }
  return result;
}

LvxCombWallProperties GetInfraredProperties(const LvxCombMaterial& material, bool specularlyTransparent) {
  // Unlike differing band optics, differing emissivities do not stop the request: the message is
  // shown and the front value is used.
  if (!Near(material.emissivityFront, material.emissivityBack))
    ShowMessage(
        "LvxComb warning:  found material with different front and back emissivities.  This is not supported.  "
        "Front emissivity will be used for calculations.");
  // What is neither emitted nor transmitted is reflected diffusely: an emissivity of 0.85 and a
  // transmittance of 0.05 leave 0.10. The clear walls of a pleat carry emissivity 1 and
  // transmittance 0, so their reflectance comes out as 0 and the specular transmittance of 1 is
  // all that remains.
  const double e = material.emissivityFront, t = material.tir;
  return {1.0 - t - e, 0.0, t, specularlyTransparent ? 1.0 : 0.0};
}

// The fully transparent walls that stand for the missing inner and front walls of a pleat.
std::vector<LvxCombDataBlock> TransparentBlocks() {
  // All eight combinations are spelled out, with equal front and back, so that GetBandProperties
  // finds no value left at -1 and its comparison of the sides holds.
  return {{"Transmission Front", "Fractional Specular", 1}, {"Transmission Front", "Fractional Diffuse", 0},
          {"Transmission Back", "Fractional Specular", 1},  {"Transmission Back", "Fractional Diffuse", 0},
          {"Reflection Front", "Fractional Specular", 0},   {"Reflection Front", "Fractional Diffuse", 0},
          {"Reflection Back", "Fractional Specular", 0},    {"Reflection Back", "Fractional Diffuse", 0}};
}

std::string FormatLength(double mm) {
  std::ostringstream text;
  text << mm;
  return text.str();
}

// The whole of the text as a number of type T, white space around it aside.
template <typename T>
std::optional<T> WholeNumber(const std::string& text) {
  const std::string t = Trimmed(text);
  T value{};
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

}  // namespace

namespace {
// A cell setting by its range (base/SettingRanges.cpp): the default when it is not stored,
// the value when its range takes it, else the message naming it, what it is and its range.
std::optional<std::string> ReadCellSetting(const char* key, const char* what, double& value) {
  IniFile& ini = RunningProgram().m_IniFile;
  const SettingRange* range = FindSettingRange(kSettingsSection, key);
  // The default goes in before anything can fail, so the caller's variable holds a defined number
  // on every return, including the one that carries a message.
  value = range ? std::strtod(range->defaultText, nullptr) : 0.0;
  if (!range || !ini.HasKey(kSettingsSection, key)) return std::nullopt;
  const std::string text = ini.GetString(kSettingsSection, key, "");
  const std::optional<double> read = SettingValueInRange(*range, text);
  if (!read)
    return "The setting " + std::string(key) + " (" + Trimmed(text) + ") is not " + what + ": it must be " +
           DescribeSettingRange(*range) + ".";
  value = *read;
  return std::nullopt;
}
}  // namespace

std::optional<std::string> ReadHoneycombCellWidth(double& width) {
  return ReadCellSetting("HoneycombCellWidth", "a cell width the cellular shade model can use", width);
}

std::optional<std::string> ReadHoneycombRayCount(int& count) {
  double value = 0.0;
  std::optional<std::string> error =
      ReadCellSetting("HoneycombLvxScatRayCount", "a ray count the cellular shade generator can use", value);
  // Assigned before the error is looked at, so that a refused setting still leaves the default
  // count in the argument.
  count = static_cast<int>(value);
  if (error) return error;
  // The count the generator is run with is decided in one place; a count below the floor is
  // taken up to it and named once, in the batch run's messages or in a box of the program.
  bool raised = false;
  if (const std::optional<int> used = HoneycombRayCountSetting(&raised)) count = *used;
  if (raised)
    ReportSettingMessageToUser("HoneycombLvxScatRayCount",
                         HoneycombRayCountRaisedMessage(
                             RunningProgram().m_IniFile.GetString(kSettingsSection, "HoneycombLvxScatRayCount", "")));
  // A raised count is reported to the user above but is not an error, so the caller goes on with
  // the raised value.
  return std::nullopt;
}

// Goes through the shared reader as a double and is converted afterwards; when a message is
// returned, the count already holds the default.
std::optional<std::string> ReadHoneycombCellCount(int& count) {
  double value = 0.0;
  std::optional<std::string> error = ReadCellSetting(
      "NumberOfStackedHoneycombCells", "a number of stacked cells the cellular shade model can use", value);
  count = static_cast<int>(value);
  return error;
}

LvxCombInput ReadLvxCombInput(const std::string& path, bool& pleated) {
  // Cleared first, so the caller sees a defined flag even when one of the checks below throws.
  pleated = false;
  LvxCombInput input;
  pugi::xml_document doc;
  if (const std::string problem = LibraryFileProblem(path); !problem.empty()) Fail("XML error: " + problem);
  // A file that does not parse and one whose root has another name both end as an empty node, and
  // so share the message below.
  const pugi::xml_node root = doc.load_file(path.c_str(), kTopLevelCheckedParse) ? doc.child("WindowElement") : pugi::xml_node();
  if (!root) Fail("XML error: failed to open file " + path + ".");
  if (const std::string outside = OutsideRootProblem(doc); !outside.empty())
    Fail("XML error: " + path + " holds " + outside +
         "; a shade description holds one root element, its WindowElement, and nothing outside it.");
  const pugi::xml_node optical = Required(root, "Optical", "XML error: missing optical section.");
  const pugi::xml_node layer = Required(optical, "Layer", "XML error: missing layer section.");

  int materialCount = 0;
  LvxCombMaterial last;
  for (const pugi::xml_node node : layer.children("Material")) {
    // Counts elements, not map entries: two Material elements with the same LayerNumber count as
    // two, although the map keeps only the later one. The pleat test below relies on this count.
    ++materialCount;
    const pugi::xml_attribute number = node.attribute("LayerNumber");
    if (!number || Trimmed(number.value()).empty()) Fail("XML error: material missing LayerNumber attribute.");
    LvxCombMaterial m;
    m.layer = Number<int>(number.value(), "LayerNumber");
    m.name = Required(node, "Name", "XML error: material missing Name section.").child_value();
    m.manufacturer = Required(node, "Manufacturer", "XML error: material missing Manufacturer section.").child_value();
    m.deviceType = Required(node, "DeviceType", "XML error: material missing DeviceType section.").child_value();
    m.emissivityFront = Number<double>(
        Required(node, "EmissivityFront", "XML error: material missing EmissivityFront section.").child_value(),
        "EmissivityFront");
    m.emissivityBack = Number<double>(
        Required(node, "EmissivityBack", "XML error: material missing EmissivityBack section.").child_value(),
        "EmissivityBack");
    m.tir = Number<double>(Required(node, "TIR", "XML error: material missing TIR section.").child_value(), "TIR");
    const int layerNumber = m.layer;
    // Copied before m is moved into the map, because the pleat branch builds all three of its
    // layers from this material.
    last = m;
    input.materials[layerNumber] = std::move(m);
  }
  // A pleat is recognised by having exactly one Material and the matching device type, case
  // ignored. Its fabric's own layer number plays no further part.
  if (materialCount == 1 && EqualNoCase(last.deviceType, "Pleated Shade")) {
    pleated = true;
    input.materials.clear();
    // Layers 1 and 2 become the clear inner and front walls. Their copies hold no bands yet, since
    // wavelength data is read further down, so nothing of the fabric's optics gets into them.
    for (const int n : {1, 2}) {
      LvxCombMaterial clear = last;
      clear.layer = n;
      clear.emissivityFront = clear.emissivityBack = 1.0;
      clear.tir = 0.0;
      input.materials[n] = clear;
    }
    // Layer 3 is odd and above 1, which makes the fabric the back wall when BuildLvxCombModels
    // sorts the layers.
    last.layer = 3;
    input.materials[3] = last;
    // The pleat's thickness is its fabric's: optics generated without one could not be calculated.
    if (const std::string problem = fenrik::shading::PleatedThicknessProblem(path); !problem.empty())
      Fail("XML error: the pleated shade described in " + path + " has no thickness: " + problem +
           ". Give the fabric's Thickness (unit Millimeter or Meter) " + fenrik::shading::PleatedThicknessRangeText() + ".");
  }

  const pugi::xml_node geometry = Required(layer, "Geometry", "XML error: missing geometry section");
  if (pleated) {
    input.cellHeight = Length(Required(geometry, "PleatedShadeCellHeight",
                                       "XML error: geometry missing PleatedShadeCellHeight section."),
                              "PleatedShadeCellHeight");
    // Called only for its failure when no length is given; the loop then collects every length,
    // the first included.
    Required(geometry, "PleatedShadeCellSideWallLength",
             "XML error: geometry missing PleatedShadeCellSideWallLength section.");
    for (const pugi::xml_node n : geometry.children("PleatedShadeCellSideWallLength"))
      input.sideWallLengths.push_back(Length(n, "PleatedShadeCellSideWallLength"));
    input.innerWallLength = 0.01;
  } else {
    input.cellHeight = Length(Required(geometry, "CellularShadeCellHeight",
                                       "XML error: geometry missing CellularShadeCellHeight section."),
                              "CellularShadeCellHeight");
    input.innerWallLength = Length(Required(geometry, "CellularShadeCellInnerWallLength",
                                            "XML error: geometry missing CellularShadeCellInnerWallLength section."),
                                   "CellularShadeCellInnerWallLength");
    Required(geometry, "CellularShadeCellSideWallLength",
             "XML error: geometry missing CellularShadeCellSideWallLength section.");
    for (const pugi::xml_node n : geometry.children("CellularShadeCellSideWallLength"))
      input.sideWallLengths.push_back(Length(n, "CellularShadeCellSideWallLength"));
  }

  int dataRead = 0;
  for (const pugi::xml_node node : layer.children("WavelengthData")) {
    // A pleat uses at most two WavelengthData elements. The test comes before the read, so later
    // ones are not even checked. The LayerNumber of those read must still be a number, although
    // the data goes to fixed layers.
    if (pleated && dataRead == 2) break;
    ++dataRead;
    WavelengthRead data = ReadWavelengthData(node);
    if (pleated) {
      for (const int n : {1, 2}) AddData(input.materials[n], data.unit, data.band, TransparentBlocks());
      AddData(input.materials[3], data.unit, data.band, data.blocks);
    } else {
      // The index operator adds an entry if no Material had this number, so the layer is set here
      // as well.
      LvxCombMaterial& m = input.materials[data.layer];
      m.layer = data.layer;
      AddData(m, data.unit, data.band, data.blocks);
    }
  }
  return input;
}

// Checks that the walls form complete cells before any optics are evaluated, then fills one base
// model with the shared geometry and copies it for each band. Layer numbers decide the role of a
// wall, and position within fronts and backs decides its cell.
std::vector<LvxCombRecord> BuildLvxCombModels(const LvxCombInput& input, bool pleated) {
  int cellCount = 10;
  if (const std::optional<std::string> error = ReadHoneycombCellCount(cellCount)) Fail(*error);
  double cellWidth = 2.0;
  if (const std::optional<std::string> error = ReadHoneycombCellWidth(cellWidth)) Fail(*error);

  const auto innerIt = input.materials.find(1);
  if (innerIt == input.materials.end()) Fail("LvxComb error:  No inner material (Layer=1) found.");
  const LvxCombMaterial& inner = innerIt->second;
  std::vector<const LvxCombMaterial*> fronts, backs;
  // The map runs in ascending order, so layers 2, 3, 4, 5 give fronts 2, 4 and backs 3, 5: the
  // outer cell is made of 2 and 3, the next one of 4 and 5.
  for (const auto& [layer, material] : input.materials) {
    if (layer <= 1) continue;
    (layer % 2 == 0 ? fronts : backs).push_back(&material);
  }
  if (fronts.size() != backs.size())
    Fail("LvxComb error:  Mismatch in number of front and back materials.  There must be an equal number of each.  "
         "Found " +
         std::to_string(fronts.size()) + " front material definitions and " + std::to_string(backs.size()) +
         " back material definitions.");
  // A cell needs its front and back walls and one side-wall length per pair of them.
  if (fronts.empty())
    Fail("LvxComb error:  No front and back materials (Layer=2 and Layer=3) found.");
  // The lengths are reversed, so the last one in the document belongs to the outer cell. With 0.01
  // and 0.02 in the file, sides[0] is 0.02 and goes with layers 2 and 3, while 0.01 goes with
  // layers 4 and 5.
  std::vector<double> sides(input.sideWallLengths.rbegin(), input.sideWallLengths.rend());
  if (sides.size() < fronts.size())
    Fail("LvxComb error:  Found " + std::to_string(sides.size()) + " side wall lengths for " +
         std::to_string(fronts.size()) + " cells.  Each cell needs its own side wall length.");
  // More lengths than cells cannot be matched to the cells: the optics and the KALDE model
  // would each take another one.
  if (sides.size() > fronts.size())
    Fail("LvxComb error:  Found " + std::to_string(sides.size()) + " side wall lengths for " +
         std::to_string(fronts.size()) + (fronts.size() == 1 ? " cell" : " cells") +
         ".  Each cell has exactly one side wall length.");
  // A pleat whose side walls stand straight (half the height or less) has no depth: its walls
  // fold onto each other.
  if (pleated && !(sides[0] > input.cellHeight / 2.0))
    Fail("LvxComb error:  The pleated shade's side wall length (" + FormatLength(sides[0] * 1000.0) +
         " mm) must be more than half its cell height (" + FormatLength(input.cellHeight * 1000.0) + " mm).");

  // Evaluated once per material, ahead of the band loop, so unsupported optics in any wall end the
  // request before a record is made.
  const std::map<std::string, LvxCombWallProperties> innerBands = GetBandProperties(inner);
  std::vector<std::map<std::string, LvxCombWallProperties>> frontBands, backBands;
  for (std::size_t i = 0; i < fronts.size(); ++i) {
    frontBands.push_back(GetBandProperties(*fronts[i]));
    backBands.push_back(GetBandProperties(*backs[i]));
  }

  LvxCombModel base;
  base.N = cellCount;
  base.b = cellWidth;
  base.c = input.cellHeight;
  base.d = input.innerWallLength;
  base.e = sides[0];

  std::vector<LvxCombRecord> records;
  // The inner wall's bands decide which models exist. A band found only in a front or back
  // material is passed over, while one that any of them lacks ends the request. Names must match
  // exactly, case and spaces included.
  for (const auto& entry : innerBands) {  // ascending band names
    const std::string& band = entry.first;
    const auto find = [&](const std::map<std::string, LvxCombWallProperties>& bands) {
      const auto it = bands.find(band);
      if (it == bands.end()) Fail("LvxComb error: could not find a material with wavelength: " + band);
      return it->second;
    };
    LvxCombModel model = base;
    model.inner = entry.second;
    model.front = find(frontBands[0]);
    model.back = find(backBands[0]);
    // Starts at 1 because cell 0 is the outer one, held in e, front and back. The initialiser
    // follows the member order of LvxCombCell, back before front; both have the same type, so the
    // compiler would not notice a swap.
    for (std::size_t i = 1; i < fronts.size(); ++i) model.cells.push_back({sides[i], find(backBands[i]), find(frontBands[i])});
    records.push_back({band, std::move(model)});
  }
  // Copied from base, whose cell list is empty, so the infrared model consists of the outer cell
  // alone.
  LvxCombModel infrared = base;
  // For a pleat the inner and front walls let infrared straight through. The back wall is the real
  // fabric, so it is never given specular transmittance.
  infrared.inner = GetInfraredProperties(inner, pleated);
  infrared.front = GetInfraredProperties(*fronts[0], pleated);
  infrared.back = GetInfraredProperties(*backs[0], false);
  records.push_back({"TIR", std::move(infrared)});
  return records;
}

std::vector<LvxCombRecord> ReadAndBuildLvxCombModels(const std::string& path, bool& pleated) {
  // Kept as a statement of its own: inside the call below, C++ could copy pleated for the second
  // argument before the reading had set it.
  const LvxCombInput input = ReadLvxCombInput(path, pleated);
  return BuildLvxCombModels(input, pleated);
}
