/*
 * Turns the XML files that describe shading layers into paths, names, device types, thermal values
 * and cell geometry. Each reader parses the file afresh into its own document, walks from
 * WindowElement through Optical to Layer with a lookup that ignores namespace prefixes, and keeps
 * nothing between calls. Two ways of reading numbers exist side by side: a lenient one, where bad
 * text becomes 0, serves the thermal values, and a strict one, which throws, serves the cellular
 * and pleated descriptions. The strict helpers' exception is caught in
 * ReadCellularShadeDescription, which turns it into a result of -1 with a reason. Some readers
 * show a message when the file has a problem, while others just return a failure value.
 */
#include "shading/ShadingLayerXml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <system_error>

#include "base/CalcInputLimits.h"
#include "base/LibraryFileCheck.h"
#include "base/MessageRoutines.h"
#include "base/Utilities.h"

namespace fenrik::shading {

namespace {

// Element children are matched by name; the files write them with or without a namespace
// prefix, so the prefix is ignored.
pugi::xml_node Child(const pugi::xml_node& parent, const char* name) {
  // A null parent has no children and so gives a null node back. That is why lookups can be nested
  // several levels deep and only the last result tested. When several children share the name, the
  // first one wins.
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    std::string_view full = n.name();
    const auto colon = full.find(':');
    if (colon != std::string_view::npos) full.remove_prefix(colon + 1);
    if (full == name) return n;
  }
  return {};
}

// The result tells whether the element exists, not whether its text was a number. A missing
// element leaves out untouched, so a caller's default survives; an element with the text "abc"
// gives true and 0. Trailing text is ignored here: "0.5abc" reads as 0.5.
bool ReadNumber(const pugi::xml_node& node, float& out) {
  if (!node) return false;
  // The number at the start of the text, with a decimal point whatever the user's locale;
  // text that is not a number reads as 0.
  std::string_view text = node.child_value();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  // from_chars takes a minus sign but no plus sign, so "+0.3" would read as 0 if the sign stayed.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), v);
  out = parsed.ec == std::errc() ? static_cast<float>(v) : 0.0f;
  return true;
}

// The material that says what device a layer is: the first one numbered 1 (LayerNumber) in a
// shade description, else the layer's first material. Later materials numbered 1 again do not
// change it.
pugi::xml_node DeviceMaterial(const pugi::xml_node& layer) {
  // Holds the fallback while the search for number 1 goes on. With materials numbered 2, 1, 1 the
  // second is returned; with no number 1 at all it is the first. A layer without materials gives a
  // null node.
  pugi::xml_node first;
  for (pugi::xml_node n = layer.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    std::string_view full = n.name();
    if (const auto colon = full.find(':'); colon != std::string_view::npos) full.remove_prefix(colon + 1);
    if (full != "Material") continue;
    if (!first) first = n;
    // A missing attribute gives an empty text, which does not parse, so an unnumbered material can
    // be chosen only as the fallback.
    std::string_view number = n.attribute("LayerNumber").value();
    while (!number.empty() && std::isspace(static_cast<unsigned char>(number.front()))) number.remove_prefix(1);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double v = 0.0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), v);
    // The number is compared as a value and not as text, so "1", "+1" and "1.0" all match.
    if (parsed.ec == std::errc() && v == 1.0) return n;
  }
  return first;
}

}  // namespace

std::string ResolveBSDFPath(const std::string& storedPath, const std::string& databaseFile) {
  std::string p = storedPath;
  while (!p.empty() && (p.back() == ' ' || p.back() == '\t')) p.pop_back();
  // An empty path has to stay empty: joined with the database's folder it would name the folder
  // itself, and callers could no longer tell that no file is stored.
  if (p.empty()) return p;
  // Must come before the path is built, because outside Windows a backslash is an ordinary
  // character of a file name and would not split folders.
  for (char& c : p)
    if (c == '\\') c = '/';
  std::filesystem::path path(p);
  if (!path.is_absolute()) path = std::filesystem::path(databaseFile).parent_path() / path;
  // Works on the text alone, so the file need not exist. For example, "xml\old\..\a.xml" stored
  // beside /lib/main.mdb becomes /lib/xml/a.xml.
  return path.lexically_normal().string();
}

// Asks quietly: an unreadable file and one without the element both give false, and no message is
// shown.
bool HasXmlMaterial(const std::string& file) {
  pugi::xml_document doc;
  if (!IsReadableLibraryFile(file) || !doc.load_file(file.c_str())) return false;
  return static_cast<bool>(Child(Child(Child(Child(doc, "WindowElement"), "Optical"), "Layer"), "Material"));
}

int ReadXMLMaterialInfo(const std::string& file, std::string& name, std::string& manufacturer,
                        float* permeability) {
  name.clear();
  manufacturer.clear();
  // The file is checked before parsing so that a problem with the file itself is shown and gives
  // -1, while XML that does not parse gives 0 without a message.
  if (const std::string problem = LibraryFileProblem(file); !problem.empty()) {
    ShowMessage(problem);
    return -1;
  }
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return 0;
  const pugi::xml_node material = Child(Child(Child(Child(doc, "WindowElement"), "Optical"), "Layer"), "Material");
  if (!material) return 0;
  if (pugi::xml_node n = Child(material, "Name")) name = n.child_value();
  if (pugi::xml_node n = Child(material, "Manufacturer")) manufacturer = n.child_value();
  float value = 0.0f;
  // The fallback is tried only when PermeabilityFactor is missing. Reading into a local first
  // means the caller's value changes only if one of the two elements was found. A null pointer
  // skips the permeability altogether.
  if (permeability &&
      (ReadNumber(Child(material, "PermeabilityFactor"), value) ||
       ReadNumber(Child(material, "EffectiveOpennessFraction"), value)))
    *permeability = value;
  return 0;
}

}  // namespace fenrik::shading

namespace fenrik::shading {

namespace {

// The casts are needed because tolower is undefined for negative values, which plain char can hold
// for bytes above 127. Blanks are not trimmed, so "Meter " does not equal "Meter".
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// True means only that the file parsed; layer is null when the file has no such element, and
// callers that depend on it must test it. The node points into doc, so the caller owns the
// document and must keep it alive as long as it uses layer.
bool LoadLayer(const std::string& file, pugi::xml_document& doc, pugi::xml_node& layer) {
  if (!IsReadableLibraryFile(file) || !doc.load_file(file.c_str())) return false;
  layer = Child(Child(Child(doc, "WindowElement"), "Optical"), "Layer");
  return true;
}

// Three outcomes: a missing element leaves out as it was and gives false, a known unit gives
// millimetres, and another or missing unit gives -1 with true. For example, 0.0005 in Meter
// becomes 0.5.
bool ReadThickness(const pugi::xml_node& material, float& out) {
  const pugi::xml_node node = Child(material, "Thickness");
  float value = 0.0f;
  if (!ReadNumber(node, value)) return false;
  const std::string_view unit = node.attribute("unit").value();
  out = EqualNoCase(unit, "Millimeter") ? value : EqualNoCase(unit, "Meter") ? value * 1000.0f : -1.0f;
  return true;
}

// Device type of a DeviceType text, -1 for a text not known.
int DeviceTypeOf(std::string_view text) {
  // The position in this table is the device type returned, so the order must match the
  // BsdfDeviceType values: "Cellular Shade" at position 6 is BSDF_DEVICE_CELLULAR_SHADE. A new
  // type needs its entry in both places and a new loop bound.
  static const char* const kTypes[] = {"Venetian blind horizontal", "Venetian blind vertical", "Woven shade",
                                       "Diffusing glass",           "Specular glass",          "Fritted Glass",
                                       "Cellular Shade",            "Pleated Shade"};
  for (int t = 0; t < 8; ++t)
    if (EqualNoCase(text, kTypes[t])) return t;
  return -1;
}

// Cell kind of a cellular shade's DeviceTypeDetail: an empty detail is a single cell; -1 for a
// detail not known.
int CellKindOf(std::string_view detail) {
  if (detail.empty()) return 0;
  // The position is the cell kind, on which the names in BSDFDeviceTypeName and the material
  // counts in ReadDescription depend. Reordering the texts would silently change both.
  static const char* const kKinds[] = {"single cell", "Cell in Cell", "2 Stacked Cells", "3 Stacked Cells",
                                       "Cell in Cell in Cell"};
  for (int k = 0; k < 5; ++k)
    if (EqualNoCase(detail, kKinds[k])) return k;
  return -1;
}

// The greatest thickness of a pleat's fabric, mm: a shade material's.
double PleatedThicknessLimit() {
  // The limit is looked up on each call; 1000 mm stands in when the table has no entry for it.
  const CalcInputLimit* limit = FindCalcInputLimit("ShadeMaterial", "Thickness");
  return limit ? limit->max : 1000.0;
}

std::string ShortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

bool EndsWithNoCase(const std::string& text, std::string_view end) {
  // The size test has to come first: with a text shorter than the ending, the unsigned subtraction
  // would wrap and substr would throw.
  return text.size() >= end.size() && EqualNoCase(std::string_view(text).substr(text.size() - end.size()), end);
}

}  // namespace

std::string BSDFDeviceTypeName(int deviceType, int cellKind) {
  // cellKind matters only for a cellular shade and is ignored for the other device types.
  switch (deviceType) {
    case kBsdfDeviceVenetianHorizontal: return "BSDF Vential Horizontal Shade";
    case kBsdfDeviceVenetianVertical: return "BSDF Ventian Vertical Shade";
    case kBsdfDeviceWovenShade: return "BSDF Woven Shade";
    case kBsdfDeviceDiffusingGlass: return "BSDF Diffusing";
    case kBsdfDeviceSpecularGlass: return "BSDF Specular Glass";
    case kBsdfDeviceFrittedGlass: return "BSDF Fritted Glass";
    case kBsdfDeviceCellularShade:
      switch (cellKind) {
        case 0: return "Single Cell";
        case 1: return "Cell in Cell";
        case 2: return "2 Stacked Cells";
        case 3: return "3 Stacked Cells";
        case 4: return "Cell in Cell in Cell";
        default: return "Unknown Celluar Shade";
      }
    case kBsdfDevicePleatedShade: return "Pleated Shade";
    default: return "Unknown BSDF Device Type";
  }
}

int ReadBSDFDeviceInfo(const std::string& file, std::string& deviceTypeText, std::string& basisName,
                       std::string& detail, int& deviceType, int& cellKind) {
  // Everything is reset before the file is opened, so a failed read cannot leave values of an
  // earlier layer behind.
  deviceTypeText.clear();
  basisName.clear();
  detail.clear();
  deviceType = -1;
  cellKind = -1;
  pugi::xml_document doc;
  pugi::xml_node layer;
  // A file that parses but has no Layer does not fail here: the lookups below find nothing, and
  // the result is 0 with empty texts and -1 for both numbers.
  if (!LoadLayer(file, doc, layer)) return -1;
  const pugi::xml_node material = DeviceMaterial(layer);
  if (pugi::xml_node n = Child(material, "DeviceType")) deviceTypeText = n.child_value();
  if (pugi::xml_node n = Child(material, "DeviceTypeDetail")) detail = n.child_value();
  if (pugi::xml_node n = Child(Child(Child(layer, "DataDefinition"), "AngleBasis"), "AngleBasisName"))
    basisName = n.child_value();
  deviceType = DeviceTypeOf(deviceTypeText);
  // An unknown detail of a cellular shade is raised from -1 to 0 and so counts as a single cell.
  // ReadDescription is stricter and refuses such a file.
  if (deviceType == kBsdfDeviceCellularShade) cellKind = std::max(CellKindOf(detail), 0);
  return 0;
}

// Values whose element is missing keep what the caller passed in, so a freshly constructed
// XmlThermalValues is needed to get the defaults. The first Material is used whatever its
// LayerNumber, unlike in ReadBSDFDeviceInfo.
bool LoadXmlThermalValues(const std::string& file, XmlThermalValues& out) {
  if (!IsReadableLibraryFile(file)) return false;
  pugi::xml_document doc;
  pugi::xml_node layer;
  if (!LoadLayer(file, doc, layer)) return false;
  const pugi::xml_node material = Child(layer, "Material");
  if (!material) return false;
  ReadNumber(Child(material, "EmissivityFront"), out.emissivityFront);
  ReadNumber(Child(material, "EmissivityBack"), out.emissivityBack);
  ReadThickness(material, out.thickness);
  ReadNumber(Child(material, "ThermalConductivity"), out.conductivity);
  ReadNumber(Child(material, "TIR"), out.tir);
  // The first element present decides and ends the chain, even if its text is no number and reads
  // as 0. permeabilityRead lets the caller tell a 0 from the file from the default 0.
  out.permeabilityRead = ReadNumber(Child(material, "PermeabilityFactor"), out.permeability) ||
                         ReadNumber(Child(material, "EffectiveOpennessFraction"), out.permeability) ||
                         ReadNumber(Child(material, "HoleArea"), out.permeability);
  return true;
}

bool ReadPleatedMaterialThickness(const std::string& file, float& thickness) {
  // True reports only that a Material was found. If it has no Thickness the value stays -1, so the
  // caller must look at the thickness as well as the result.
  thickness = -1.0f;
  if (!IsReadableLibraryFile(file)) return false;
  pugi::xml_document doc;
  pugi::xml_node layer;
  if (!LoadLayer(file, doc, layer) || !layer) return false;
  const pugi::xml_node material = Child(layer, "Material");
  if (!material) return false;
  ReadThickness(material, thickness);
  return true;
}

// Returns a clause beginning with "it" or "its", to be placed after the mention of a file. The
// checks run from the file down to the size, so the first thing that stops the value from being
// used is the one reported.
std::string PleatedThicknessProblem(const std::string& file) {
  pugi::xml_document doc;
  pugi::xml_node layer;
  if (!LoadLayer(file, doc, layer) || !layer) return "it cannot be read";
  const pugi::xml_node material = Child(layer, "Material");
  if (!material) return "it holds no Material";
  const pugi::xml_node node = Child(material, "Thickness");
  if (!node) return "its Material has no Thickness";
  // The whole text is the number: "0.5abc" is no thickness of 0.5, and neither is "inf".
  const std::string value = node.child_value();
  std::string_view text = value;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double number = 0.0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
  // The end pointer shows whether the whole text was consumed. The finite test is separate because
  // from_chars accepts "inf" and "nan" as numbers.
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !std::isfinite(number))
    return "its Material's Thickness (\"" + value + "\") is not a number";
  const std::string unit = node.attribute("unit").value();
  if (!EqualNoCase(unit, "Millimeter") && !EqualNoCase(unit, "Meter"))
    return "the unit of its Material's Thickness (\"" + unit + "\") is neither Millimeter nor Meter";
  // The range is tested in millimetres, after conversion: 0.0004 in Meter is 0.4 mm and passes,
  // while 2 in Meter is 2000 mm and exceeds a limit of 1000.
  const double millimetres = EqualNoCase(unit, "Meter") ? number * 1000.0 : number;
  if (!(millimetres > 0.0)) return "its Material's Thickness (\"" + value + "\") is not a thickness above 0";
  // A pleat's fabric is a shade material: its thickness has the shade material's limit.
  if (millimetres > PleatedThicknessLimit())
    return "its Material's Thickness (\"" + value + "\" " + unit + ") is more than " +
           ShortNumber(PleatedThicknessLimit()) + " mm";
  return {};
}

std::string PleatedThicknessRangeText() { return "above 0 and at most " + ShortNumber(PleatedThicknessLimit()) + " mm"; }

bool CheckBSDFWavelengthData(const std::string& file) {
  if (const std::string problem = LibraryFileProblem(file); !problem.empty()) {
    ShowMessage(problem);
    return false;
  }
  pugi::xml_document doc;
  pugi::xml_node layer;
  // A layer that is missing or holds no WavelengthData passes too, since the loop then finds
  // nothing to object to.
  if (!LoadLayer(file, doc, layer)) return true;
  bool first = true, integral = false, ok = true;
  for (pugi::xml_node n = layer.first_child(); n && ok; n = n.next_sibling()) {
    std::string_view full = n.name();
    if (const auto colon = full.find(':'); colon != std::string_view::npos) full.remove_prefix(colon + 1);
    if (n.type() != pugi::node_element || full != "WavelengthData") continue;
    const pugi::xml_node wavelength = Child(n, "Wavelength");
    const pugi::xml_attribute unit = wavelength.attribute("unit");
    // A block without a Wavelength or without its unit fails the file, and ends in the same
    // message as a band that is not accepted.
    if (!wavelength || !unit) {
      ok = false;
      break;
    }
    // The unit of the first block settles the kind of the whole file. Nanometer passes it at once
    // without looking at later blocks; Integral has the band of every block checked, this one
    // included.
    if (first) {
      first = false;
      if (EqualNoCase(unit.value(), "Nanometer")) return true;
      if (!EqualNoCase(unit.value(), "Integral")) {
        ok = false;
        break;
      }
      integral = true;
    }
    if (integral) {
      const std::string_view band = wavelength.child_value();
      ok = EqualNoCase(band, "Visible") || EqualNoCase(band, "Solar");
    }
  }
  if (!ok)
    ShowMessage("The XML file (" + file +
                ") contains data in the NIR Wavelength, which FENRIK will not accept. Acceptable wavelengths are "
                "\"Solar\" and \"Visible\".");
  return ok;
}

std::string GeneratedBSDFName(const std::string& file, bool kaldeModel) {
  const std::string_view extension = kaldeModel ? ".kldx" : ".xml";
  if (!EndsWithNoCase(file, extension)) {
    ShowMessage((kaldeModel ? "Error: wrong KALDE file (" : "Error: wrong BSDF input file (") + file + ")");
    return {};
  }
  // The folder and the rest of the name are kept, and only the extension is replaced:
  // "a/shade.XML" becomes "a/shade_LvxScat.xml". The name is only built here; no file is looked
  // for or created.
  return file.substr(0, file.size() - extension.size()) + "_LvxScat.xml";
}

namespace {

// Elements of the description: a value must be a decimal number (blanks around it allowed).
// Anything else refuses the description with a message naming the element, instead of
// silently reading 0 into a geometry or a material value.
struct DescriptionValueError {
  // The complete message for the user, which becomes ErrorText unchanged.
  std::string text;
};

std::string FormatF(const char* format, double value) {
  // snprintf cuts a result longer than 127 characters. The longest format used in this code makes
  // 122 with a value such as 0.500000, so longer wording needs a larger buffer.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string FormatG(double value) { return FormatF("%g", value); }

float StrictNumber(std::string_view text, const char* name) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // The sign is dropped from a second view, so that the message still quotes the text as the file
  // has it.
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double v = 0.0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Empty text, trailing text such as "12 mm", and the "inf" and "nan" that from_chars accepts are
  // all refused.
  if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || !std::isfinite(v))
    throw DescriptionValueError{"XML error: the value of " + std::string(name) + " is not a number (" +
                                std::string(text) + ")."};
  // The values are kept as floats: a larger magnitude would become infinite.
  if (std::fabs(v) > std::numeric_limits<float>::max())
    throw DescriptionValueError{"XML error: the value of " + std::string(name) + " is too large (" +
                                std::string(text) + ")."};
  return static_cast<float>(v);
}

// A fraction of the radiation or of the area: 0 to 1.
float CheckFraction(float value, const char* name) {
  // Both ends are allowed. A NaN would slip through these comparisons, but StrictNumber has
  // already refused it.
  if (value < 0.0f || value > 1.0f)
    throw DescriptionValueError{"XML error: " + std::string(name) + " must be 0 to 1 (" + FormatG(value) + ")."};
  return value;
}

// The largest length of a cell wall or a cell, mm: a cell a metre across is no cell of a shade.
constexpr float kMaxCellLength = 1000.0f;

float StrictNumber(const pugi::xml_node& node, const char* name) { return StrictNumber(node.child_value(), name); }

// The value of an optional element into out; false when the element is missing.
bool ReadStrict(const pugi::xml_node& parent, const char* name, float& out) {
  // A missing element leaves out at its default, but an element that is present and empty is an
  // error, since StrictNumber refuses empty text.
  const pugi::xml_node node = Child(parent, name);
  if (!node) return false;
  out = StrictNumber(node, name);
  return true;
}

// An optional fraction (0 to 1) into out; false when the element is missing.
bool ReadFraction(const pugi::xml_node& parent, const char* name, float& out) {
  // out is written before the range check. This does no harm because the exception abandons the
  // whole description.
  if (!ReadStrict(parent, name, out)) return false;
  CheckFraction(out, name);
  return true;
}

// A length in mm: a unit of "Meter" multiplies by 1000, any other unit is taken as mm. A
// length below 0 or above kMaxCellLength is refused.
float ReadLength(const pugi::xml_node& node, const char* name) {
  // The limit applies after conversion: 0.02 in Meter gives 20 mm and 1 gives exactly 1000 mm,
  // both accepted, while 1.5 gives 1500 mm and is refused. Unlike in ReadThickness, a missing unit
  // means millimetres.
  const double value = StrictNumber(node, name);
  const double mm = EqualNoCase(node.attribute("unit").value(), "Meter") ? value * 1000.0 : value;
  if (mm < 0.0 || mm > kMaxCellLength)
    throw DescriptionValueError{"XML error: " + std::string(name) + " must be 0 to " + FormatG(kMaxCellLength) +
                                " mm (" + FormatG(mm) + " mm)."};
  return static_cast<float>(mm);
}

template <typename F>
void ForEachChild(const pugi::xml_node& parent, const char* name, F&& f) {
  // Visits all matching children in document order, where Child stops at the first. An exception
  // thrown by f ends the walk and reaches the caller.
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    std::string_view full = n.name();
    if (const auto colon = full.find(':'); colon != std::string_view::npos) full.remove_prefix(colon + 1);
    if (full == name) f(n);
  }
}


int Refuse(CellularShadeDescription& out, std::string text) {
  // Only the reason is set; whatever was read before stays in out, so callers must go by the
  // result of -1 before using the rest.
  out.ErrorText = std::move(text);
  return -1;
}

// Works in four stages: the materials, their count for the device, the geometry, then the
// warnings. It appends to the lists in out and so needs an empty description to start from. The
// count check must follow the material loop, which finds the device type and cell kind.
int ReadDescription(const pugi::xml_node& layer, float recordPermeability, CellularShadeDescription& out) {
  bool permeabilityMissing = false;
  std::vector<pugi::xml_node> materials;
  ForEachChild(layer, "Material", [&](const pugi::xml_node& n) { materials.push_back(n); });
  const pugi::xml_node deviceMaterial = DeviceMaterial(layer);
  for (const pugi::xml_node& node : materials) {
    const pugi::xml_attribute numberAttribute = node.attribute("LayerNumber");
    // A missing number counts as 0 and is refused on the next line. DeviceMaterial may therefore
    // fall back to an unnumbered material, but such a file does not get through here.
    const float layerNumber = numberAttribute ? StrictNumber(numberAttribute.value(), "LayerNumber") : 0.0f;
    if (layerNumber < 1) return Refuse(out, "Shade xml with less than one is not supported.");
    // The comparison is of the element itself, not its contents. A second material numbered 1 is
    // kept as a material but cannot change the device type.
    if (layerNumber == 1 && node == deviceMaterial) {
      const pugi::xml_node deviceType = Child(node, "DeviceType");
      if (!deviceType) return Refuse(out, "shade xml is missing DeviceType.");
      // A text not known gives -1 and is not refused: the count checks and the geometry are then
      // skipped.
      out.DeviceType = DeviceTypeOf(deviceType.child_value());
      if (out.DeviceType == kBsdfDeviceCellularShade) {
        const pugi::xml_node detailNode = Child(node, "DeviceTypeDetail");
        // A missing detail and an empty one both lead to cell kind 0; any other text must be one
        // of the known kinds.
        const std::string detail = detailNode ? detailNode.child_value() : "single cell";
        out.CellKind = CellKindOf(detail);
        if (out.CellKind < 0)
          return Refuse(out, "Cellular shade xml with DeviceTypeDetail = " + detail + " is not supported.");
      }
    }
    auto material = std::make_shared<CellularShadeMaterial>();
    if (const pugi::xml_node n = Child(node, "Name")) material->Name = n.child_value();
    ReadFraction(node, "EmissivityFront", material->EmissivityFront);
    ReadFraction(node, "EmissivityBack", material->EmissivityBack);
    ReadFraction(node, "TIR", material->Tir);
    if (const pugi::xml_node n = Child(node, "Color")) material->Color = n.child_value();
    if (const pugi::xml_node n = Child(node, "Manufacturer")) material->Manufacturer = n.child_value();
    // The second element is tried only when the first is missing. HoleArea, which
    // LoadXmlThermalValues also accepts, is not consulted here.
    if (!ReadFraction(node, "PermeabilityFactor", material->Permeability) &&
        !ReadFraction(node, "EffectiveOpennessFraction", material->Permeability)) {
      material->Permeability = recordPermeability;
      // A flag rather than a message at this point, so that several materials without a
      // permeability cause a single warning.
      permeabilityMissing = true;
    }
    out.Materials.push_back(std::move(material));
  }

  // Material counts; one material of a single cell or a cell in cell serves every wall.
  const std::size_t count = out.Materials.size();
  const auto fill = [&out](std::size_t n) { out.Materials.assign(n, out.Materials.front()); };
  if (out.DeviceType == kBsdfDevicePleatedShade) {
    if (count != 1) return Refuse(out, "Pleated shade only have 1 material.");
  } else if (out.DeviceType == kBsdfDeviceCellularShade) {
    // Cell kind 0 takes 1 or 3 materials and kind 1 takes 1 or 5. Kinds 2 to 4 need exactly 7, and
    // a single material is not repeated for them.
    if (out.CellKind == 0) {
      // The three entries are pointers to one and the same material, so a change made through one
      // wall shows in all of them.
      if (count == 1) fill(3);
      else if (count != 3) return Refuse(out, "single cell must have 3 materials.");
    } else if (out.CellKind == 1) {
      if (count == 1) fill(5);
      else if (count != 5) return Refuse(out, "cell in cell must have 5 materials.");
    } else if (count != 7) {
      return Refuse(out, "cell in cell in cell must have 7 materials.");
    }
  }

  // Without a Geometry element this node is null, the lookups find nothing, and the lengths keep
  // their defaults; that is not an error.
  const pugi::xml_node geometry = Child(layer, "Geometry");
  if (out.DeviceType == kBsdfDevicePleatedShade) {
    if (const pugi::xml_node n = Child(geometry, "PleatedShadeCellHeight"))
      out.CellHeight = ReadLength(n, "PleatedShadeCellHeight");
    // The height is taken from the first element of its name, but every side wall length is kept,
    // in document order.
    ForEachChild(geometry, "PleatedShadeCellSideWallLength", [&out](const pugi::xml_node& n) {
      out.SideWallLengths.push_back(ReadLength(n, "PleatedShadeCellSideWallLength"));
    });
  } else if (out.DeviceType == kBsdfDeviceCellularShade) {
    if (const pugi::xml_node n = Child(geometry, "CellularShadeCellHeight"))
      out.CellHeight = ReadLength(n, "CellularShadeCellHeight");
    if (const pugi::xml_node n = Child(geometry, "CellularShadeCellInnerWallLength"))
      out.InnerWallLength = ReadLength(n, "CellularShadeCellInnerWallLength");
    ForEachChild(geometry, "CellularShadeCellSideWallLength", [&out](const pugi::xml_node& n) {
      out.SideWallLengths.push_back(ReadLength(n, "CellularShadeCellSideWallLength"));
    });
  }

  std::vector<std::string> warnings;
  if (permeabilityMissing)
    warnings.push_back(FormatF("Shade xml is missing permeability.  A default permeability factor of %f is used.",
                               recordPermeability));
  // One warning per kind: the first material's value is used, the others that differ from it
  // are counted.
  if (!out.Materials.empty()) {
    // Permeabilities of 0.1, 0.2 and 0.1 give one warning saying that 1 of the 3 materials
    // differs. A material repeated to fill the cell equals itself and causes none.
    const CellularShadeMaterial& first = *out.Materials.front();
    std::size_t permeabilities = 0, makers = 0;
    for (const auto& m : out.Materials) {
      if (m->Permeability != first.Permeability) ++permeabilities;
      if (!EqualNoCase(m->Manufacturer, first.Manufacturer)) ++makers;
    }
    const std::string of = " of the " + std::to_string(out.Materials.size()) + " materials differ from it.";
    if (permeabilities > 0)
      warnings.push_back(FormatF("Shades with differing material permeability factors are not supported.  "
                                 "The first permeability factor (%f) is used; ",
                                 first.Permeability) +
                         std::to_string(permeabilities) + of);
    if (makers > 0)
      warnings.push_back("Shades with differing material manufacturers are not supported.  The first "
                         "manufacturer (" + PrintableName(first.Manufacturer) + ") is used; " + std::to_string(makers) + of);
  }
  for (const std::string& w : warnings) {
    // The separator goes only between warnings, so the text neither starts nor ends with a line
    // break.
    if (!out.WarningText.empty()) out.WarningText += "\n";
    out.WarningText += w;
  }
  out.WarningCount = static_cast<int>(warnings.size());
  return 0;
}

}  // namespace

int ReadCellularShadeDescription(const std::string& file, float recordPermeability, CellularShadeDescription& out) {
  pugi::xml_document doc;
  pugi::xml_node layer;
  if (!LoadLayer(file, doc, layer)) return 0;
  // Clears the result of an earlier call, since ReadDescription appends. It comes after loading so
  // that a file that does not parse leaves out as it was.
  out = CellularShadeDescription{};
  try {
    return ReadDescription(layer, recordPermeability, out);
  } catch (const DescriptionValueError& e) {
    // A value refused deep inside the helpers ends the same way as a refused count or type: -1
    // with the reason in ErrorText. out then holds the part read before the bad value.
    return Refuse(out, e.text);
  }
}

}  // namespace fenrik::shading
