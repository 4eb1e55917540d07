// XML batch input. The file is read whole first (so that a malformed file changes nothing),
// then each glazing system is stored and calculated in file order. Everything from the file
// reaches the database through the record classes or as bound field values.
#include "app/XmlBatchInput.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/CommandLine.h"
#include "app/F5App.h"
#include "base/LibraryFiles.h"
#include "base/WholeFile.h"
#include "base/CalcInputLimits.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/ChromogenicState.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/ShadeListRS.h"
#include "glzsys/writeback/BsdfOutputPath.h"
#include "libraries/GapRS.h"
#include "libraries/GlassRS.h"
#include "platform/archive/TextCodec.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoException.h"
#include "platform/paths/OutputFileCheck.h"
#include "platform/paths/Paths.h"
#include "reports/IdfExport.h"
#include "reports/writers/ReportCommands.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingMaterialRS.h"
#include "shading/VenetianBlindRS.h"
#include "shading/WovenShadeRS.h"

namespace xmlbatch {

namespace {

std::string Attr(const pugi::xml_node& node, const char* name) { return node.attribute(name).value(); }


// An ID: a whole number within 32 bits, blanks around it allowed; nothing else ("901 OR 1=1"
// is no ID, nor is 4294967297).
bool WholeId(const std::string& text, std::int32_t& id) {
  std::size_t b = text.find_first_not_of(" \t\r\n");
  const std::size_t e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  const std::string digits = text.substr(b, e - b + 1);
  std::size_t at = digits[0] == '+' || digits[0] == '-' ? 1 : 0;
  if (at == digits.size() || digits.size() - at > 10) return false;
  for (std::size_t i = at; i < digits.size(); ++i)
    if (digits[i] < '0' || digits[i] > '9') return false;
  const long long value = std::stoll(digits);
  if (value < INT32_MIN || value > INT32_MAX) return false;
  id = static_cast<std::int32_t>(value);
  return true;
}

std::string NotAnId(const std::string& what, const std::string& text) {
  return "XML " + what + " (" + text + ") is not a whole number between -2147483648 and 2147483647";
}

// A decimal number and nothing else, blanks around it allowed: no text, no NaN, no infinity.
bool StrictReal(const std::string& text, double& value) {
  std::size_t b = text.find_first_not_of(" \t\r\n");
  const std::size_t e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  if (text[b] == '+') ++b;
  if (b > e) return false;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  if (*first != '-' && *first != '.' && (*first < '0' || *first > '9')) return false;
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  return ec == std::errc() && end == last && std::isfinite(value);
}

// Reads the number attributes of one element by one rule: an absent attribute is 0, as ever;
// a given one must be a whole or decimal number (as its column holds) within the limits of the
// column it is stored in, and representable as that column's type. The first refusal goes into
// error, naming the element and the attribute.
class AttributeReader {
 public:
  // text: the file's text, for the line of a refusal (none: no line).
  AttributeReader(const pugi::xml_node& node, std::string element, std::string& error,
                  const std::string* text = nullptr)
      : node_(node), element_(std::move(element)), error_(error), text_(text) {}

  // A single-precision value stored in table.column (nullptr: no column limits, any finite
  // float).
  float Real(const char* name, const char* table = nullptr, const char* column = nullptr) {
    const std::string text = Attr(node_, name);
    if (text.empty()) return Empty(name, "a number"), 0.0f;
    double value = 0.0;
    if (!StrictReal(text, value)) return Refuse(name, text, "is not a number"), 0.0f;
    const float stored = static_cast<float>(value);
    // Beyond the float's range, or so small that it is no normal float (1e-45 stored as a
    // denormal), the stored value would not be the file's.
    if (!std::isfinite(stored) || (value != 0.0 && std::fabs(value) < std::numeric_limits<float>::min()))
      return Refuse(name, text, "is out of range for a single-precision number"), 0.0f;
    if (table && column) {
      if (const CalcInputLimit* limit = FindCalcInputLimit(table, column);
          limit && !WithinCalcInputLimit(table, column, value))
        return Refuse(name, text, "is out of range: it must be " + CalcInputRangeText(*limit, limit->min, limit->max)),
               0.0f;
    }
    return stored;
  }
  // A whole number within 32 bits.
  std::int32_t Whole(const char* name) {
    const std::string text = Attr(node_, name);
    std::int32_t value = 0;
    if (text.empty()) return Empty(name, "a whole number"), 0;
    if (!WholeId(text, value)) Refuse(name, text, "is not a whole number between -2147483648 and 2147483647");
    return value;
  }
  // A whole number within 32 bits, or none when the attribute is absent.
  std::optional<std::int32_t> OptionalWhole(const char* name) {
    if (!node_.attribute(name)) return std::nullopt;
    const std::int32_t value = Whole(name);
    return error_.empty() ? std::optional<std::int32_t>(value) : std::nullopt;
  }
  // A yes-or-no flag written as 0 or 1 (absent: 0); 2 would be stored as 1 without a word.
  bool Flag(const char* name) {
    const std::string text = Attr(node_, name);
    std::int32_t value = 0;
    if (text.empty()) return Empty(name, "0 or 1"), false;
    if (!WholeId(text, value)) {
      Refuse(name, text, "is not a whole number: it must be 0 or 1");
      return false;
    }
    if (value != 0 && value != 1) Refuse(name, text, "must be 0 or 1");
    return value == 1;
  }

 private:
  void Refuse(const char* name, const std::string& text, const std::string& why);
  // An attribute given with an empty value ("") is refused: it is not the absent attribute,
  // which is 0, but a value left out by mistake.
  void Empty(const char* name, const char* what) {
    if (node_.attribute(name)) Refuse(name, "", std::string("is empty: write ") + what + ", or leave the attribute out");
  }
  const pugi::xml_node& node_;
  std::string element_;
  std::string& error_;
  const std::string* text_;
};

// The ID attribute of node (0 when it is not given), or an error in error when it holds no
// whole 32-bit number.
std::int32_t IdAttr(const pugi::xml_node& node, const char* name, const std::string& what, std::string& error) {
  std::int32_t id = 0;
  const std::string text = Attr(node, name);
  // Given empty ("") it is no ID either: only an absent attribute is 0.
  if ((!text.empty() || node.attribute(name)) && !WholeId(text, id) && error.empty()) error = NotAnId(what, text);
  return id;
}

// Element children of parent with that name, in document order.
std::vector<pugi::xml_node> Children(const pugi::xml_node& parent, const char* name) {
  std::vector<pugi::xml_node> nodes;
  for (pugi::xml_node n = parent.child(name); n; n = n.next_sibling(name)) nodes.push_back(n);
  return nodes;
}

int LineOf(const std::string& text, std::ptrdiff_t offset) {
  const auto end = text.begin() + std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
  return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

// The encoding a file's XML declaration names, in lower case; empty when it names none.
std::string DeclaredEncoding(const std::string& text) {
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (text.compare(start, 5, "<?xml") != 0) return std::string();
  const std::size_t end = text.find("?>", start);
  const std::string declaration = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::size_t key = declaration.find("encoding");
  if (key == std::string::npos) return std::string();
  const std::size_t open = declaration.find_first_of("\"'", key);
  if (open == std::string::npos) return std::string();
  const std::size_t close = declaration.find(declaration[open], open + 1);
  std::string name = declaration.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Text that is not valid in the encoding its file declares is refused, with its line: UTF-8
// (the encoding of a file that declares none) must be well-formed; ISO-8859-1 is read by the
// parser and Windows-1252 converted first. Files of 16 or 32-bit units are left to the parser,
// which tells them by their first bytes.
bool DecodableText(std::string& text, pugi::xml_encoding& encoding, std::string& error) {
  const auto starts = [&](const char* bytes, std::size_t n) { return text.compare(0, n, bytes, n) == 0; };
  if (starts("\xFE\xFF", 2) || starts("\xFF\xFE", 2) || starts("\0\0", 2) || starts("<\0", 2) || starts("\0<", 2))
    return true;
  const std::string declared = DeclaredEncoding(text);
  if (declared == "iso-8859-1" || declared == "latin1" || declared == "iso_8859-1" || declared == "latin-1") {
    // Converted here rather than by the parser, so that its offsets (the lines of messages)
    // are those of the text read.
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        utf8 += c;
      } else {
        utf8 += static_cast<char>(0xC0 | (byte >> 6));
        utf8 += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    text = std::move(utf8);
    encoding = pugi::encoding_utf8;
    return true;
  }
  if (declared == "windows-1252" || declared == "cp1252") {
    text = fenrik::text::Windows1252ToUtf8(text);
    encoding = pugi::encoding_utf8;
    return true;
  }
  if (!declared.empty() && declared != "utf-8" && declared != "utf8" && declared != "us-ascii" && declared != "ascii") {
    error = "line 1: the encoding \"" + PrintableName(declared) +
            "\" is not one this program reads (UTF-8, ISO-8859-1 or Windows-1252)";
    return false;
  }
  const std::size_t bad = InvalidUtf8Offset(text);
  if (bad != std::string::npos) {
    error = "line " + std::to_string(LineOf(text, static_cast<std::ptrdiff_t>(bad))) +
            ": the text is not valid UTF-8, the encoding the file " +
            (declared.empty() ? std::string("uses, as it declares none") : std::string("declares")) +
            " (save it as UTF-8, or declare the encoding it is written in)";
    return false;
  }
  encoding = pugi::encoding_utf8;
  return true;
}

// The elements a batch file is made of, where each may stand and the attributes each takes: an
// element or attribute of another name (a misspelt Tlit="45", an attribute of another element)
// would be passed over, and the run go on without what the author meant.
struct ElementRule {
  const char* name;
  const char* parent;  // nullptr: the root
  std::vector<const char*> attributes;
};

const std::vector<ElementRule>& ElementRules() {
  static const std::vector<ElementRule> rules = {
      {"F6XMLInput", nullptr, {}},
      {"CalcOptions", "F6XMLInput", {"bsdfCalc", "SpecularMatrixCalc", "WriteEPlusBSDFIDF", "Basis", "AutoOverwrite"}},
      {"GlazingSystems", "F6XMLInput", {}},
      {"ShadingLayer", "GlazingSystems", {}},
      {"ShadeLayer", "ShadingLayer",
       {"Id", "Name", "Type", "ShadeMaterialId", "PermeabilityFactor", "BsdfPath", "ConvectionFactor"}},
      {"VenetianBlind", "ShadingLayer", {"Id", "SlatWidth", "SlatSpacing", "SlatTilt", "SlatCurvature"}},
      {"WovenShade", "ShadingLayer", {"Id", "ThreadDiameter", "ThreadSpacing", "ShadeThickness"}},
      {"FrittedGlass", "ShadingLayer", {"Id", "SubstrateId", "FritSpecularId", "FritDiffuseId", "FritCoverage"}},
      {"ShadeMaterial", "ShadingLayer",
       {"Id", "Name", "Source", "SpectralData", "AngularFunction", "Thickness", "Tsol", "Rsol1", "Rsol2", "Tvis",
        "Rvis1", "Rvis2", "Tir", "Emis1", "Emis2", "Conductivity", "Specularity", "Tvis2", "Tsol2"}},
      {"GlzSys", "GlazingSystems",
       {"ID", "Name", "Height", "Width", "EnvironmentalConditions", "Tilt", "NumberOfLayers", "Comment",
        "CsvOutputPath", "BsdfOutputPath", "ChromogenicStateIndex"}},
      {"GlassLayer", "GlzSys", {"Layer", "Id", "Name", "ShadeFlag", "Flipped"}},
      {"GapLayer", "GlzSys", {"Layer", "Id", "Name", "Thickness"}},
  };
  return rules;
}

const ElementRule* RuleOf(const std::string& name) {
  for (const ElementRule& rule : ElementRules())
    if (name == rule.name) return &rule;
  return nullptr;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// The attributes of the start tag whose name is at offset of text, each with its line, in the order written;
// empty when the tag cannot be read there (the text is not the parser's, as for a file of 16-bit
// units).
std::vector<std::pair<std::string, int>> TagAttributeLines(const std::string& text, std::ptrdiff_t offset) {
  std::vector<std::pair<std::string, int>> found;
  // The parser gives the offset of the element's name, just after its '<'.
  if (offset < 1 || static_cast<std::size_t>(offset) >= text.size() || text[static_cast<std::size_t>(offset) - 1] != '<')
    return found;
  int line = LineOf(text, offset);
  std::size_t i = static_cast<std::size_t>(offset);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < text.size() && !blank(text[i]) && text[i] != '>' && text[i] != '/') ++i;
  for (;;) {
    while (i < text.size() && blank(text[i])) line += text[i++] == '\n' ? 1 : 0;
    if (i >= text.size() || text[i] == '>' || text[i] == '/') return found;
    const std::size_t start = i;
    while (i < text.size() && !blank(text[i]) && text[i] != '=') ++i;
    found.emplace_back(text.substr(start, i - start), line);
    while (i < text.size() && blank(text[i])) line += text[i++] == '\n' ? 1 : 0;
    if (i >= text.size() || text[i] != '=') return {};
    ++i;
    while (i < text.size() && blank(text[i])) line += text[i++] == '\n' ? 1 : 0;
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return {};
    const char quote = text[i++];
    while (i < text.size() && text[i] != quote) line += text[i++] == '\n' ? 1 : 0;
    if (i >= text.size()) return {};
    ++i;
  }
}

// "line N: " of an element's attribute (of the element itself when the tag cannot be read).
std::string AttributeLine(const std::string& text, const pugi::xml_node& node, const std::string& name,
                          int occurrence = 1) {
  const std::ptrdiff_t at = node.offset_debug();
  int seen = 0;
  for (const auto& [attribute, line] : TagAttributeLines(text, at))
    if (attribute == name && ++seen == occurrence) return "line " + std::to_string(line) + ": ";
  return at >= 0 ? "line " + std::to_string(LineOf(text, at)) + ": " : std::string();
}

void AttributeReader::Refuse(const char* name, const std::string& text, const std::string& why) {
  if (!error_.empty()) return;
  error_ = "XML " + element_ + " attribute " + name + " (\"" + text + "\") " + why;
  // The line last: the message begins with the element, as it did before lines were given.
  if (const std::string line = text_ ? AttributeLine(*text_, node_, name) : std::string(); !line.empty())
    error_ += " (" + line.substr(0, line.size() - 2) + ")";
}

std::string ElementLine(const std::string& text, const pugi::xml_node& node) {
  const std::ptrdiff_t at = node.offset_debug();
  return at >= 0 ? "line " + std::to_string(LineOf(text, at)) + ": " : std::string();
}

// The version its XML declaration gives ("1.0" when it gives none).
std::string DeclaredVersion(const std::string& text) {
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (text.compare(start, 5, "<?xml") != 0) return "1.0";
  const std::size_t end = text.find("?>", start);
  const std::string declaration = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const std::size_t key = declaration.find("version");
  if (key == std::string::npos) return "1.0";
  const std::size_t open = declaration.find_first_of("\"'", key);
  if (open == std::string::npos) return "1.0";
  const std::size_t close = declaration.find(declaration[open], open + 1);
  return declaration.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// The first character reference of raw (a value as written, references not replaced) to a
// character no XML text may hold: &#0; (which would cut the value there), a surrogate or a
// non-character, and under XML 1.0 the control characters other than tab and line ends.
// Empty when there is none.
std::string ForbiddenReference(const std::string& raw, bool xml11) {
  for (std::size_t at = raw.find("&#"); at != std::string::npos; at = raw.find("&#", at + 2)) {
    const std::size_t end = raw.find(';', at);
    if (end == std::string::npos) return {};
    const bool hex = at + 2 < raw.size() && (raw[at + 2] == 'x' || raw[at + 2] == 'X');
    const std::string digits = raw.substr(at + (hex ? 3 : 2), end - at - (hex ? 3 : 2));
    unsigned long long code = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    const bool tooLarge = ec == std::errc::result_out_of_range;
    if (!tooLarge && (ec != std::errc() || ptr != digits.data() + digits.size())) continue;
    const bool control = code < 0x20 && code != 0x9 && code != 0xA && code != 0xD;
    if (tooLarge || code == 0 || (control && !xml11) || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF || code > 0x10FFFF)
      return raw.substr(at, end - at + 1);
  }
  return {};
}

// node in the place the rules give it, with only the attributes they give it, each once;
// flags given as "Yes" or "No", not empty; no reference to a character a file cannot hold; and
// so on for its elements in document order. The first fault, with its line, into error. raw
// holds the values as written, references not replaced.
bool CheckBatchElement(const std::string& text, bool xml11, const pugi::xml_node& node, std::string& error) {
  const std::string name = node.name();
  const pugi::xml_node parent = node.parent();
  const std::string parentName = parent.type() == pugi::node_element ? parent.name() : std::string();
  const ElementRule* rule = RuleOf(name);
  if (!rule || (rule->parent ? parentName != rule->parent : !parentName.empty())) {
    std::vector<std::string> allowed;
    for (const ElementRule& r : ElementRules())
      if (r.parent && parentName == r.parent) allowed.push_back(r.name);
    error = ElementLine(text, node) + "the element <" + PrintableName(name) + "> is not one the program reads " +
            (parentName.empty() ? std::string("as the root") : "in <" + PrintableName(parentName) + ">") +
            (allowed.empty() ? std::string(", which holds no elements") : ", which holds " + Listed(allowed)) +
            "; it is refused rather than passed over";
    return false;
  }
  std::vector<std::string> seen;
  for (const pugi::xml_attribute& a : node.attributes()) {
    const std::string attribute = a.name();
    const int occurrence = 1 + static_cast<int>(std::count(seen.begin(), seen.end(), attribute));
    seen.push_back(attribute);
    if (occurrence > 1) {
      error = AttributeLine(text, node, attribute, occurrence) + "the element <" + name + "> gives the attribute " +
              PrintableName(attribute) + " more than once; give it once";
      return false;
    }
    // Namespace declarations say nothing of the data.
    const bool nameSpace = attribute == "xmlns" || attribute.rfind("xmlns:", 0) == 0 ||
                           (!rule->parent && attribute.rfind("xsi:", 0) == 0);
    const bool known = std::any_of(rule->attributes.begin(), rule->attributes.end(),
                                   [&](const char* k) { return attribute == k; });
    if (!known && !nameSpace) {
      const std::vector<std::string> allowed(rule->attributes.begin(), rule->attributes.end());
      error = AttributeLine(text, node, attribute) + "the element <" + name + "> has no attribute " +
              PrintableName(attribute) +
              (allowed.empty() ? std::string(" (it takes none)") : " (it takes " + Listed(allowed) + ")") +
              "; it is refused rather than passed over";
      return false;
    }
    const std::string value = a.value();
    if (const std::string bad = ForbiddenReference(value, xml11); !bad.empty()) {
      error = AttributeLine(text, node, attribute) + "the attribute " + attribute + " of <" + name +
              "> holds the character reference " + bad + ", a character XML " + (xml11 ? "1.1" : "1.0") +
              " text cannot hold";
      return false;
    }
    if (name == "CalcOptions" && attribute != "Basis" && value.find_first_not_of(" \t\r\n") == std::string::npos) {
      error = AttributeLine(text, node, attribute) + "the attribute " + attribute +
              " of <CalcOptions> is empty; write \"Yes\" or \"No\" (or leave it out for No)";
      return false;
    }
  }
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata)
      if (const std::string bad = ForbiddenReference(child.value(), xml11); !bad.empty()) {
        error = ElementLine(text, child) + "the text of <" + name + "> holds the character reference " + bad +
                ", a character XML " + (xml11 ? "1.1" : "1.0") + " text cannot hold";
        return false;
      }
    if (child.type() == pugi::node_element && !CheckBatchElement(text, xml11, child, error)) return false;
  }
  return true;
}

bool CheckBatchElements(const std::string& text, pugi::xml_encoding encoding, std::string& error) {
  pugi::xml_document raw;
  raw.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_escapes, encoding);
  const bool xml11 = DeclaredVersion(text) == "1.1";
  for (pugi::xml_node n = raw.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element && !CheckBatchElement(text, xml11, n, error)) return false;
  return true;
}

GlzSysDef ReadGlzSys(const pugi::xml_node& node, const std::string& text) {
  GlzSysDef sys;
  const std::string id = Attr(node, "ID");
  if (id.empty()) {
    sys.error = "GlzSys Id is missed";
    return sys;
  }
  if (!WholeId(id, sys.id)) {
    sys.error = NotAnId("GlzSys ID", id);
    return sys;
  }
  // IDs of 0 and below are the library's default records, which a batch file must not replace.
  if (sys.id <= 0) {
    sys.error = "XML GlzSys ID (" + id + ") must be a positive number";
    return sys;
  }
  sys.name = Attr(node, "Name");
  const std::string self = "GlzSys (ID=" + std::to_string(sys.id) + ")";
  AttributeReader read(node, self, sys.error, &text);
  sys.height = read.Real("Height", "GlzSys", "Height");
  sys.width = read.Real("Width", "GlzSys", "Width");
  sys.environmentalConditions = read.Whole("EnvironmentalConditions");
  sys.tilt = read.Real("Tilt", "GlzSys", "Tilt");
  sys.numberOfLayers = read.Whole("NumberOfLayers");
  if (!sys.error.empty()) return sys;
  if (sys.numberOfLayers > kMaxGlazingSystemLayers) {
    sys.error = "XML number of glazing system layers (" + std::to_string(sys.numberOfLayers) +
                ") exceeds program limit of " + std::to_string(kMaxGlazingSystemLayers);
    return sys;
  }
  // A system without layers would be stored with a layer count the calculation cannot use.
  if (sys.numberOfLayers < 1) {
    sys.error = "XML number of glazing system layers (" + std::to_string(sys.numberOfLayers) +
                ") must be at least 1";
    return sys;
  }
  sys.comment = Attr(node, "Comment");
  sys.csvOutputPath = Attr(node, "CsvOutputPath");
  sys.bsdfOutputPath = Attr(node, "BsdfOutputPath");
  sys.chromogenicStateIndex = read.OptionalWhole("ChromogenicStateIndex");
  if (!sys.error.empty()) return sys;

  // Glass and gap layers alternate: n glass layers go with n - 1 gaps, and reading stops at the
  // first glass layer that no gap layer follows.
  sys.glass.resize(static_cast<std::size_t>(sys.numberOfLayers));
  sys.gaps.resize(static_cast<std::size_t>(sys.numberOfLayers - 1));
  const std::vector<pugi::xml_node> glass = Children(node, "GlassLayer");
  const std::vector<pugi::xml_node> gaps = Children(node, "GapLayer");
  for (std::size_t n = 0; n < glass.size(); ++n) {
    AttributeReader readGlass(glass[n], self + " GlassLayer", sys.error, &text);
    const int layer = readGlass.Whole("Layer");
    if (!sys.error.empty()) return sys;
    if (layer < 0 || layer >= sys.numberOfLayers) {
      sys.error = "XML glass layer (layer=" + std::to_string(layer) +
                  ") exceeds number of layers specified in Glazing System";
      return sys;
    }
    GlassLayerDef& g = sys.glass[static_cast<std::size_t>(layer)];
    g.id = IdAttr(glass[n], "Id", "GlassLayer Id", sys.error);
    g.name = Attr(glass[n], "Name");
    g.shadeFlag = readGlass.Flag("ShadeFlag");
    g.flipped = readGlass.Flag("Flipped");
    if (!sys.error.empty()) return sys;
    if (n >= gaps.size()) break;
    AttributeReader readGap(gaps[n], self + " GapLayer", sys.error, &text);
    const int gapIndex = readGap.Whole("Layer");
    if (!sys.error.empty()) return sys;
    if (gapIndex < 0 || gapIndex >= sys.numberOfLayers - 1) {
      sys.error = "XML gap layer (layer=" + std::to_string(gapIndex) +
                  ") exceeds number of gaps of the layers specified in Glazing System";
      return sys;
    }
    GapLayerDef& gap = sys.gaps[static_cast<std::size_t>(gapIndex)];
    gap.id = IdAttr(gaps[n], "Id", "GapLayer Id", sys.error);
    gap.name = Attr(gaps[n], "Name");
    gap.thickness = readGap.Real("Thickness", "GapList", "Thickness");
    if (!sys.error.empty()) return sys;
  }
  // A system without a tilt would be calculated horizontal.
  if (Attr(node, "Tilt").empty())
    sys.error = "XML " + self + " has no attribute Tilt; the tilt in degrees (90 for vertical) is needed";
  return sys;
}

// The definitions of a ShadingLayer group; the first refused ID or type in error.
void ReadDefinitions(const pugi::xml_node& group, BatchInput& in, std::string& error, const std::string& text) {
  const auto element = [](const char* name, const pugi::xml_node& n) {
    return std::string(name) + " (Id=" + Attr(n, "Id") + ")";
  };
  for (const pugi::xml_node& n : Children(group, "ShadeLayer")) {
    const std::string typeText = Attr(n, "Type");
    std::int32_t type = 0;
    // No Type is a venetian blind, as ever; a Type that names no kind of shade is refused.
    if (error.empty() && (!typeText.empty() || n.attribute("Type")) &&
        (!WholeId(typeText, type) || type < SHADETYPE_VENETIAN_HORIZONTAL || type > SHADETYPE_KALDE_FILE))
      error = "XML ShadeLayer (Id=" + Attr(n, "Id") + ") has the unknown Type \"" + typeText + "\"";
    AttributeReader read(n, element("ShadeLayer", n), error, &text);
    in.shadeLayers.push_back({IdAttr(n, "Id", "ShadeLayer Id", error), Attr(n, "Name"), type,
                              IdAttr(n, "ShadeMaterialId", "ShadeLayer ShadeMaterialId", error),
                              read.Real("PermeabilityFactor", "ShadingLayer", "PermeabilityFactor"), Attr(n, "BsdfPath"),
                              read.Whole("ConvectionFactor")});
  }
  for (const pugi::xml_node& n : Children(group, "VenetianBlind")) {
    AttributeReader read(n, element("VenetianBlind", n), error, &text);
    in.venetianBlinds.push_back({IdAttr(n, "Id", "VenetianBlind Id", error),
                                 read.Real("SlatWidth", "VenetianBlinds", "SlatWidth"),
                                 read.Real("SlatSpacing", "VenetianBlinds", "SlatSpacing"),
                                 read.Real("SlatTilt", "VenetianBlinds", "SlatTilt"),
                                 read.Real("SlatCurvature", "VenetianBlinds", "SlatCurvature")});
  }
  for (const pugi::xml_node& n : Children(group, "WovenShade")) {
    AttributeReader read(n, element("WovenShade", n), error, &text);
    in.wovenShades.push_back({IdAttr(n, "Id", "WovenShade Id", error),
                              read.Real("ThreadDiameter", "WovenShades", "ThreadDiameter"),
                              read.Real("ThreadSpacing", "WovenShades", "ThreadSpacing"),
                              read.Real("ShadeThickness", "WovenShades", "ShadeThickness")});
  }
  for (const pugi::xml_node& n : Children(group, "FrittedGlass")) {
    AttributeReader read(n, element("FrittedGlass", n), error, &text);
    in.frittedGlasses.push_back({IdAttr(n, "Id", "FrittedGlass Id", error), IdAttr(n, "SubstrateId", "FrittedGlass SubstrateId", error),
                                 IdAttr(n, "FritSpecularId", "FrittedGlass FritSpecularId", error),
                                 IdAttr(n, "FritDiffuseId", "FrittedGlass FritDiffuseId", error),
                                 read.Real("FritCoverage")});
  }
  for (const pugi::xml_node& n : Children(group, "ShadeMaterial")) {
    ShadeMaterialDef m;
    m.id = IdAttr(n, "Id", "ShadeMaterial Id", error);
    m.name = Attr(n, "Name");
    m.source = Attr(n, "Source");
    AttributeReader read(n, element("ShadeMaterial", n), error, &text);
    m.spectralData = read.Whole("SpectralData");
    m.angularFunction = read.Whole("AngularFunction");
    m.thickness = read.Real("Thickness", "ShadeMaterial", "Thickness");
    // The optical values are fractions of the incident energy, as a glass's are: each is held
    // to the limits of the glass column of the same meaning, in this order.
    static const struct {
      const char* attribute;
      const char* glassColumn;
      float ShadeMaterialDef::*field;
    } kOptical[] = {
        {"Tsol", "Tsol", &ShadeMaterialDef::tsol},     {"Tsol2", "Tsol", &ShadeMaterialDef::tsol2},
        {"Rsol1", "Rsol1", &ShadeMaterialDef::rsol1},  {"Rsol2", "Rsol2", &ShadeMaterialDef::rsol2},
        {"Tvis", "Tvis", &ShadeMaterialDef::tvis},     {"Tvis2", "Tvis", &ShadeMaterialDef::tvis2},
        {"Rvis1", "Rvis1", &ShadeMaterialDef::rvis1},  {"Rvis2", "Rvis2", &ShadeMaterialDef::rvis2},
        {"Tir", "Tir", &ShadeMaterialDef::tir},        {"Emis1", "emis1", &ShadeMaterialDef::emis1},
        {"Emis2", "emis2", &ShadeMaterialDef::emis2},
    };
    for (const auto& o : kOptical) m.*o.field = read.Real(o.attribute, "Glass", o.glassColumn);
    m.conductivity = read.Real("Conductivity", "ShadeMaterial", "Conductivity");
    m.specularity = read.Whole("Specularity");
    in.shadeMaterials.push_back(m);
  }
}

}  // namespace

bool IsYes(const std::string& text) {
  static const char kYes[] = "YES";
  if (text.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != kYes[i]) return false;
  return true;
}

int BasisFromText(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "f6 half-size") return 1;
  if (lower == "f6 quarter-size") return 2;
  return 0;
}

bool ParseBatchInput(const std::string& original, BatchInput& out, std::string& error) {
  out = BatchInput();
  std::string text = original;
  pugi::xml_encoding encoding = pugi::encoding_auto;
  if (!DecodableText(text, encoding, error)) return false;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default, encoding);
  if (!parsed) {
    error = "line " + std::to_string(LineOf(text, parsed.offset)) + ": " + parsed.description();
    return false;
  }
  // A document has one root element and no text outside it: a second root would be ignored
  // without a word. The parser drops text outside the root unless it reads a fragment.
  pugi::xml_document whole;
  whole.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, encoding);
  int roots = 0;
  for (const pugi::xml_node& node : whole.children()) {
    const std::size_t printed = std::string_view(node.value()).find_first_not_of(" \t\r\n");
    if (node.type() == pugi::node_pcdata && printed != std::string_view::npos) {
      const std::ptrdiff_t at = node.offset_debug() < 0 ? -1 : node.offset_debug() + static_cast<std::ptrdiff_t>(printed);
      error = (at >= 0 ? "line " + std::to_string(LineOf(text, at)) + ": " : std::string()) +
              "text outside the root element F6XMLInput";
      return false;
    }
    if (node.type() != pugi::node_element || ++roots < 2) continue;
    const std::ptrdiff_t at = node.offset_debug();
    error = (at >= 0 ? "line " + std::to_string(LineOf(text, at)) + ": " : std::string()) +
            "a second root element <" + PrintableName(node.name()) +
            "> follows the first; a batch file has one root element, F6XMLInput";
    return false;
  }
  const pugi::xml_node root = doc.child("F6XMLInput");
  if (!root) {
    error = "its root element is not F6XMLInput";
    return false;
  }
  if (!CheckBatchElements(text, encoding, error)) return false;
  if (const pugi::xml_node options = root.child("CalcOptions")) {
    out.options.bsdfCalc = Attr(options, "bsdfCalc");
    out.options.specularMatrixCalc = Attr(options, "SpecularMatrixCalc");
    out.options.basis = Attr(options, "Basis");
    out.options.writeEPlusBsdfIdf = IsYes(Attr(options, "WriteEPlusBSDFIDF"));
    out.options.autoOverwrite = IsYes(Attr(options, "AutoOverwrite"));
  }
  const pugi::xml_node systems = root.child("GlazingSystems");
  if (!systems) return true;
  out.hasGlazingSystems = true;
  for (const pugi::xml_node& group : Children(systems, "ShadingLayer")) ReadDefinitions(group, out, error, text);
  if (!error.empty()) return false;
  for (const pugi::xml_node& sys : Children(systems, "GlzSys")) out.systems.push_back(ReadGlzSys(sys, text));
  return true;
}

}  // namespace xmlbatch

namespace {

using namespace xmlbatch;
using fenrik::dao::DaoException;
using fenrik::dao::DaoVariant;
using fenrik::dao::dbOpenDynaset;

// An error that ends the run: its message is logged and collected first.
struct RunError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char kOverwriteHint[] = "\nSet XML AutoOverwrite = \"Yes\" and try again.";

template <class Def>
const Def* FindDefinition(const std::vector<Def>& list, std::int32_t id) {
  for (const Def& d : list)
    if (d.id == id) return &d;
  return nullptr;
}

// Assigns a bound member and marks it changed and stamped; an empty text is stored as Null.
template <class T, class V>
void Put(CF5DaoRecordset& rs, T& member, const V& value) {
  member = static_cast<T>(value);
  rs.MarkFieldDirty(&member, true);
}
void Put(CF5DaoRecordset& rs, std::string& member, const std::string& value) {
  member = value;
  rs.MarkFieldDirty(&member, true);
  if (value.empty()) rs.SetFieldNull(&member, true);
}

// Opens rs on the row of id (non-positive IDs included, for the default rows); true when found.
template <class Set>
bool OpenOnRow(Set& rs, std::int32_t id) {
  if (rs.IsOpen()) rs.Close();
  rs.Open(dbOpenDynaset, rs.GetDefaultSQL(false) + " where ID = " + std::to_string(id));
  return !rs.IsEOF();
}

// The five definition tables, with the wording of their messages.
struct DefinitionKind {
  const char* name;
  const char* missingVerb;
};
constexpr DefinitionKind kShadeLayerKind{"Shadelayer", "doesn't exist"};
constexpr DefinitionKind kVenetianBlindKind{"VenetianBlind", "doesn't exist"};
constexpr DefinitionKind kWovenShadeKind{"WovenShades", "doesn't exit"};
constexpr DefinitionKind kFrittedGlassKind{"FrittedGlass", "doesn't exit"};
constexpr DefinitionKind kShadeMaterialKind{"ShadeMaterial", "doesn't exit"};

// The definitions this run has written, by table and ID. A shade used by two layers or systems
// of the file is then used as stored: the run's own earlier write is no conflict.
using WrittenDefinitions = std::set<std::pair<std::string, std::int32_t>>;

// The rule shared by the definition tables: a row missing in both the database and the file is
// an error, a row in both needs AutoOverwrite, a row only in the database is used as it is.
// begin opens the set on id (true when the row exists); addNew starts a new row; write(existing)
// assigns the file's values and updates.

template <class Def, class Begin, class AddNew, class Write>
void StoreDefinition(const DefinitionKind& kind, std::int32_t id, const Def* def, bool autoOverwrite,
                     WrittenDefinitions& written, Begin begin, AddNew addNew, Write write) {
  const std::string idText = " record (ID=" + std::to_string(id) + ")";
  const bool exists = begin();
  if (exists && written.count({kind.name, id}) != 0) return;
  if (!exists && !def)
    throw RunError(std::string("Error: ") + kind.name + idText + " " + kind.missingVerb + " in either XML or database.");
  if (!def) return;
  if (id <= 0)
    throw RunError(std::string("Error: XML ") + kind.name + idText +
                   " cannot be written: IDs of 0 and below are the library's default records.");
  if (exists && !autoOverwrite)
    throw RunError(std::string("Error: XML ") + kind.name + idText + " alreay exits in database." + kOverwriteHint);
  if (!exists) addNew();
  write(exists);
  written.insert({kind.name, id});
}

class XmlBatchRun {
 public:
  XmlBatchRun(const BatchInput& in, fenrik::dao::DaoDatabase* db, std::string batchFile)
      : in_(in), db_(db), glzSys_(db), glassList_(db), gapList_(db), shadeList_(db), batchFile_(std::move(batchFile)) {}

  // Stores and calculates one glazing system; RunError ends the run. false when the run must
  // end without a further message (the CSV folder could not be made).
  bool Process(const GlzSysDef& sys, bool& ok);

 private:
  void StoreSystemRow(const GlzSysDef& sys);
  void StoreShadeLayer(const GlzSysDef& sys, int layer, std::int32_t shadeId);
  void StoreGlassLayer(const GlzSysDef& sys, int layer, bool& nameWarning, bool& missing);
  void StoreGap(const GlzSysDef& sys, int gap, bool& nameWarning, bool& missing);
  bool IsChromogenicLayer(int layer);
  void StoreVenetianBlind(std::int32_t id);
  void StoreWovenShade(std::int32_t id);
  void StoreFrittedGlass(std::int32_t id);
  void StoreShadeMaterial(std::int32_t id);
  void Calculate(const GlzSysDef& sys, bool missing, bool nameWarning, bool chromogenic, bool& ok);
  bool WriteCsv(const GlzSysDef& sys);
  // What the file at target is when the run reads it ("the batch file ..."), or "".
  std::string FileTheRunReads(const std::string& target) const;
  void PositionOnSystem(std::int32_t id);

  const BatchInput& in_;
  fenrik::dao::DaoDatabase* db_;
  CGlzSysRS glzSys_;
  CGlassListRS glassList_;
  CGapListRS gapList_;
  CShadeListRS shadeList_;
  WrittenDefinitions written_;
  std::string batchFile_;
};

void XmlBatchRun::PositionOnSystem(std::int32_t id) {
  if (!OpenOnID(glzSys_, id)) throw RunError("Error: glazing system " + std::to_string(id) + " could not be read back.");
}

void XmlBatchRun::StoreSystemRow(const GlzSysDef& sys) {
  const bool existed = glzSys_.FindIndex(sys.id, 0, false);
  if (existed) {
    if (!in_.options.autoOverwrite)
      throw RunError("Error: XML GlzSys layer (ID=" + std::to_string(sys.id) + ") already exists in database." +
                     kOverwriteHint);
    glzSys_.DeleteGlzSysChildren(sys.id);
  } else {
    // A new system takes the status of the default system.
    CGlzSysRS defaults(db_);
    std::int32_t status = 0;
    if (OpenOnRow(defaults, -1)) status = defaults.m_Status;
    defaults.Close();
    glzSys_.FindIndex(sys.id, 0, true);
    PositionOnSystem(sys.id);
    glzSys_.Edit();
    Put(glzSys_, glzSys_.m_Status, status);
    Put(glzSys_, glzSys_.m_ID, sys.id);
    glzSys_.Update();
  }
  // Every state row of the ID receives the file's values.
  CGlzSysRS states(db_);
  states.Open(dbOpenDynaset, "SELECT * FROM GlzSys WHERE ID=" + std::to_string(sys.id));
  for (; !states.IsEOF(); states.MoveNext()) {
    states.Edit();
    Put(states, states.m_Height, sys.height);
    Put(states, states.m_Width, sys.width);
    Put(states, states.m_NLayers, sys.numberOfLayers);
    Put(states, states.m_Tilt, sys.tilt);
    Put(states, states.m_EnvConditions, sys.environmentalConditions);
    Put(states, states.m_Name, sys.name);
    Put(states, states.m_Comment, sys.comment);
    Put(states, states.m_BSDFPath, sys.bsdfOutputPath);
    // Its results are not those of these inputs until the calculation writes them.
    Put(states, states.m_Status, states.m_Status | kStatusOutOfDate);
    states.Update();
  }
  states.Close();
}

void XmlBatchRun::StoreVenetianBlind(std::int32_t id) {
  CVenetianBlindRS rs(db_);
  const VenetianBlindDef* def = FindDefinition(in_.venetianBlinds, id);
  StoreDefinition(
      kVenetianBlindKind, id, def, in_.options.autoOverwrite, written_, [&] { return OpenOnRow(rs, id); },
      [&] {
        CVenetianBlindRS defaults(db_);
        const bool have = OpenOnRow(defaults, -1);
        rs.AddNew();
        Put(rs, rs.m_ID, id);
        if (have) {
          Put(rs, rs.m_SlatWidth, defaults.m_SlatWidth);
          Put(rs, rs.m_SlatSpacing, defaults.m_SlatSpacing);
          Put(rs, rs.m_SlatTilt, defaults.m_SlatTilt);
          Put(rs, rs.m_SlatCurvature, defaults.m_SlatCurvature);
          Put(rs, rs.m_Tir, defaults.m_Tir);
          Put(rs, rs.m_E1, defaults.m_E1);
          Put(rs, rs.m_E2, defaults.m_E2);
        }
      },
      [&](bool existing) {
        if (existing) rs.Edit();
        Put(rs, rs.m_SlatWidth, def->slatWidth);
        Put(rs, rs.m_SlatSpacing, def->slatSpacing);
        Put(rs, rs.m_SlatTilt, def->slatTilt);
        Put(rs, rs.m_SlatCurvature, def->slatCurvature);
        rs.Update();
      });
}

void XmlBatchRun::StoreWovenShade(std::int32_t id) {
  CWovenShadeRS rs(db_);
  const WovenShadeDef* def = FindDefinition(in_.wovenShades, id);
  StoreDefinition(
      kWovenShadeKind, id, def, in_.options.autoOverwrite, written_, [&] { return OpenOnRow(rs, id); },
      [&] {
        CWovenShadeRS defaults(db_);
        const bool have = OpenOnRow(defaults, -1);
        rs.AddNew();
        Put(rs, rs.m_ID, id);
        if (have) {
          Put(rs, rs.m_ThreadDiameter, defaults.m_ThreadDiameter);
          Put(rs, rs.m_ThreadSpacing, defaults.m_ThreadSpacing);
          Put(rs, rs.m_ShadeThickness, defaults.m_ShadeThickness);
          Put(rs, rs.m_Tir, defaults.m_Tir);
          Put(rs, rs.m_E1, defaults.m_E1);
          Put(rs, rs.m_E2, defaults.m_E2);
        }
      },
      [&](bool existing) {
        if (existing) rs.Edit();
        Put(rs, rs.m_ThreadDiameter, def->threadDiameter);
        Put(rs, rs.m_ThreadSpacing, def->threadSpacing);
        Put(rs, rs.m_ShadeThickness, def->shadeThickness);
        rs.Update();
      });
}

void XmlBatchRun::StoreFrittedGlass(std::int32_t id) {
  // No record class: a plain recordset on the table, values set by field.
  fenrik::dao::DaoRecordset rs(db_);
  const auto open = [&](fenrik::dao::DaoRecordset& set, std::int32_t row) {
    set.Open(dbOpenDynaset, "SELECT * FROM FrittedGlass WHERE ID = " + std::to_string(row));
    return !set.IsEOF();
  };
  const FrittedGlassDef* def = FindDefinition(in_.frittedGlasses, id);
  StoreDefinition(
      kFrittedGlassKind, id, def, in_.options.autoOverwrite, written_, [&] { return open(rs, id); },
      [&] {
        fenrik::dao::DaoRecordset defaults(db_);
        const bool have = open(defaults, -1);
        rs.AddNew();
        rs.SetFieldValue("ID", DaoVariant(id));
        if (have) {
          for (const char* column : {"SubstrateID", "FritSpecularID", "FritDiffuseID", "FritCoverage"})
            rs.SetFieldValue(column, defaults.GetFieldValue(column));
        }
      },
      [&](bool existing) {
        if (existing) rs.Edit();
        rs.SetFieldValue("SubstrateID", DaoVariant(def->substrateId));
        rs.SetFieldValue("FritSpecularID", DaoVariant(def->fritSpecularId));
        rs.SetFieldValue("FritDiffuseID", DaoVariant(def->fritDiffuseId));
        rs.SetFieldValue("FritCoverage", DaoVariant(def->fritCoverage));
        rs.Update();
      });
}

void XmlBatchRun::StoreShadeMaterial(std::int32_t id) {
  CShadingMaterialRS rs(db_);
  const ShadeMaterialDef* def = FindDefinition(in_.shadeMaterials, id);
  StoreDefinition(
      kShadeMaterialKind, id, def, in_.options.autoOverwrite, written_, [&] { return OpenOnRow(rs, id); },
      [&] {
        rs.AddNew();
        Put(rs, rs.m_ID, id);
      },
      [&](bool existing) {
        if (existing) rs.Edit();
        Put(rs, rs.m_Name, def->name);
        Put(rs, rs.m_Source, def->source);
        Put(rs, rs.m_SpectralData, def->spectralData);
        Put(rs, rs.m_AngularFunction, def->angularFunction);
        Put(rs, rs.m_Thickness, def->thickness);
        Put(rs, rs.m_Tsol, def->tsol);
        Put(rs, rs.m_Tsol2, def->tsol2);
        Put(rs, rs.m_Rsol1, def->rsol1);
        Put(rs, rs.m_Rsol2, def->rsol2);
        Put(rs, rs.m_Tvis, def->tvis);
        Put(rs, rs.m_Tvis2, def->tvis2);
        Put(rs, rs.m_Rvis1, def->rvis1);
        Put(rs, rs.m_Rvis2, def->rvis2);
        Put(rs, rs.m_Tir, def->tir);
        Put(rs, rs.m_emis1, def->emis1);
        Put(rs, rs.m_emis2, def->emis2);
        Put(rs, rs.m_Conductivity, def->conductivity);
        Put(rs, rs.m_Specularity, def->specularity);
        rs.Update();
      });
}

void XmlBatchRun::StoreShadeLayer(const GlzSysDef& sys, int layer, std::int32_t shadeId) {
  CShadingLayerRS rs(db_);
  const ShadeLayerDef* def = FindDefinition(in_.shadeLayers, shadeId);
  StoreDefinition(
      kShadeLayerKind, shadeId, def, in_.options.autoOverwrite, written_, [&] { return OpenOnRow(rs, shadeId); },
      [&] {
        rs.AddNew();
        Put(rs, rs.m_ID, shadeId);
      },
      [&](bool existing) {
        if (existing) rs.Edit();
        Put(rs, rs.m_Name, def->name);
        Put(rs, rs.m_Type, def->type);
        Put(rs, rs.m_ShadeMaterialID, def->shadeMaterialId);
        Put(rs, rs.m_PermeabilityFactor, def->permeabilityFactor);
        Put(rs, rs.m_BSDFPath, def->bsdfPath);
        Put(rs, rs.m_ConvectionFactor, def->convectionFactor);
        rs.Update();
      });
  // The geometry and the material follow the row as the database now holds it.
  if (!OpenOnRow(rs, shadeId))
    throw RunError("Error: Shadelayer record (ID=" + std::to_string(shadeId) + ") could not be read back.");
  const std::int32_t type = rs.m_Type;
  const std::int32_t materialId = rs.m_ShadeMaterialID;
  rs.Close();
  if (type == 0 || type == 5) {
    StoreVenetianBlind(shadeId);
  } else if (type == 3) {
    StoreWovenShade(shadeId);
  } else if (type == 4) {
    StoreFrittedGlass(shadeId);
  }
  StoreShadeMaterial(materialId);

  shadeList_.FindIndex(sys.id, layer, true);
  shadeList_.Edit();
  Put(shadeList_, shadeList_.m_ID, shadeId);
  shadeList_.Update();
}

void XmlBatchRun::StoreGlassLayer(const GlzSysDef& sys, int layer, bool& nameWarning, bool& missing) {
  const GlassLayerDef& g = sys.glass[static_cast<std::size_t>(layer)];
  if (!g.shadeFlag) {
    CGlassRS glass(db_);
    if (OpenOnRow(glass, g.id) && g.id > 0) {
      if (glass.m_Name != g.name) {
        LogAndCollectMessage("Warning: XML (" + g.name + ") and database (" + glass.m_Name +
                             ") name for Glass record " + std::to_string(g.id) + " do not match");
        nameWarning = true;
      }
    } else {
      LogAndCollectMessage("Warning: Glass record " + std::to_string(g.id) + " (" + g.name +
                           ") does not exist in database");
      missing = true;
    }
  }
  if (glassList_.FindLayer(sys.id, layer, 0) && !in_.options.autoOverwrite)
    throw RunError("Error: XML GlassList (ParentID=" + std::to_string(sys.id) + ") and (Index=" +
                   std::to_string(layer) + ") already exists in database." + kOverwriteHint);
  glassList_.FindOrAddLayer(sys.id, layer, 0, true);
  glassList_.Edit();
  Put(glassList_, glassList_.m_ID, g.id);
  Put(glassList_, glassList_.m_Flip, g.flipped ? 1 : 0);
  Put(glassList_, glassList_.m_ShadeFlag, g.shadeFlag ? 1 : 0);
  glassList_.Update();
}

void XmlBatchRun::StoreGap(const GlzSysDef& sys, int gap, bool& nameWarning, bool& missing) {
  const GapLayerDef& g = sys.gaps[static_cast<std::size_t>(gap)];
  CGapRS record(db_);
  if (OpenOnRow(record, g.id) && g.id > 0) {
    if (record.m_Name != g.name) {
      LogAndCollectMessage("Warning: XML (" + g.name + ") and database (" + record.m_Name +
                           ") name for gas record " + std::to_string(g.id) + " do not match");
      nameWarning = true;
    }
  } else {
    LogAndCollectMessage("Warning: gas record " + std::to_string(g.id) + " (" + g.name +
                         ") does not exist in database");
    missing = true;
  }
  if (gapList_.FindIndex(sys.id, gap, false) && !in_.options.autoOverwrite)
    throw RunError("Error: XML GasList (ParentID=" + std::to_string(sys.id) + ", index =" + std::to_string(gap) +
                   " ) already exists in database." + kOverwriteHint);
  gapList_.FindIndex(sys.id, gap, true);
  gapList_.Edit();
  Put(gapList_, gapList_.m_ID, g.id);
  Put(gapList_, gapList_.m_Thickness, g.thickness);
  Put(gapList_, gapList_.m_Ventilated, 0);
  Put(gapList_, gapList_.m_Vvent, 0);
  Put(gapList_, gapList_.m_Tvent, 0);
  gapList_.Update();
}

bool XmlBatchRun::IsChromogenicLayer(int layer) {
  // As the calculation finds the layer and its product's states.
  const ChromogenicSystemStates read = ReadChromogenicStates(glzSys_);
  if (read.layer.count != 1 || read.layer.position != layer) return false;
  return read.count() > 0 || read.switching.Valid;
}

void XmlBatchRun::Calculate(const GlzSysDef& sys, bool missing, bool nameWarning, bool chromogenic, bool& ok) {
  if (missing) {
    RaiseExitCode(2);
    PumpMessages();
    return;
  }
  PumpMessages();
  PositionOnSystem(sys.id);
  glzSys_.SetChromogenicOption(chromogenic);
  if (in_.options.writeEPlusBsdfIdf) {
    try {
      if (MakeGlzSysReport(glzSys_, kReportEnergyPlusBsdfIdf, false) < 0) {
        // The file is whole or absent: one refused system leaves none.
        MarkIdfRecordFailed();
        RaiseExitCode(2);
      }
    } catch (const std::exception& e) {
      MarkIdfRecordFailed();
      AddInfoToDefaultLog(std::string("BSDF IDF export of glazing system ") + std::to_string(sys.id) + ": " + e.what());
      LogAndCollectMessage("Exception occurred during Calc!");
      RaiseExitCode(2);
      ok = false;
    }
    PumpMessages();
    return;
  }
  try {
    const int result = glzSys_.Calc(true, false, nullptr);
    // A calculation that left its rows marked failed is an error, as in the calculation loop.
    if (result < 0 || HasFailedRows(*db_, sys.id, chromogenic)) {
      RaiseExitCode(2);
    } else if (nameWarning) {
      RaiseExitCode(1);
    }
  } catch (const std::exception& e) {
    AddInfoToDefaultLog(std::string("Calculation of glazing system ") + std::to_string(sys.id) + ": " + e.what());
    LogAndCollectMessage("Exception occurred during Calc!");
    RaiseExitCode(2);
    ok = false;
  }
  PumpMessages();
}

bool XmlBatchRun::WriteCsv(const GlzSysDef& sys) {
  const std::string& path = sys.csvOutputPath;
  std::size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) cut = path.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
  if (!folder.empty() && !CreateDirectoryPath(folder)) {
    LogAndCollectMessage("Error trying to create output directory " + folder + " for CsvOutputPath " + path +
                         " of XML GlzSys (ID=" + std::to_string(sys.id) + ")");
    return false;
  }
  // The file is written whole or not at all: its text is made in memory and goes to a temporary
  // file beside it, renamed onto it once complete (a run killed halfway leaves the old file).
  const std::string target = fenrik::paths::FromStoredPath(path).string();
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&bytes, &size);
  if (!file) {
    LogAndCollectMessage("The CsvOutputPath file of XML GlzSys (ID=" + std::to_string(sys.id) +
                         ") could not be made (out of memory); no CSV was written.");
    RaiseExitCode(2);
    return true;
  }
  PositionOnSystem(sys.id);
  glzSys_.WriteCsvHeader(file);
  glzSys_.WriteStatesCsv(file);
  std::fclose(file);
  const std::string text(bytes ? bytes : "", size);
  std::free(bytes);
  std::string why;
  // A path that cannot be written (a folder, say) leaves no CSV; the run goes on.
  // A CSV asked for and not written is an error; the run goes on.
  if (!WriteFileWhole(target, text, why)) {
    LogAndCollectMessage("The CsvOutputPath file of XML GlzSys (ID=" + std::to_string(sys.id) + ") could not be written (" +
                         why + "); no CSV was written.");
    RaiseExitCode(2);
  }
  return true;
}

std::string XmlBatchRun::FileTheRunReads(const std::string& target) const {
  if (IsSameFile(target, batchFile_)) return "the batch file being read";
  const std::string& database = RunningProgram().m_strMainDatabasePath;
  const std::filesystem::path libraryFolder =
      database.empty() ? std::filesystem::path() : fenrik::paths::FromStoredPath(database).parent_path();
  for (const ShadeLayerDef& layer : in_.shadeLayers) {
    if (layer.bsdfPath.empty()) continue;
    std::filesystem::path bsdf = fenrik::paths::FromStoredPath(layer.bsdfPath);
    if (bsdf.is_relative() && !libraryFolder.empty()) bsdf = libraryFolder / bsdf;
    if (IsSameFile(target, bsdf.string())) return "the BSDF file " + layer.bsdfPath + " of a shading layer of the batch";
  }
  if (IsSameFile(target, RunningProgram().m_IniFile.GetFileName())) return "the settings file of the run";
  if (const std::string log = GetLogFileDirectory() + GetLogFileName(); IsSameFile(target, log)) return "the log file of the run";
  return {};
}

bool XmlBatchRun::Process(const GlzSysDef& sys, bool& ok) {
  if (!sys.error.empty()) throw RunError(sys.error);
  // A system without a name would be stored without one and name its output files ".csv".
  if (sys.name.find_first_not_of(" \t\r\n") == std::string::npos)
    throw RunError("XML GlzSys (ID=" + std::to_string(sys.id) + ") has no Name: a glazing system needs one");
  if (sys.chromogenicStateIndex) thePreferences.ChromgenicStateIndex_OutputFile = *sys.chromogenicStateIndex;
  // The CSV output never replaces a library: refused before the system is stored.
  if (!sys.csvOutputPath.empty()) {
    const std::string target = fenrik::paths::FromStoredPath(sys.csvOutputPath).string();
    if (const std::string library = FileNoOutputReplaces(target); !library.empty())
      throw RunError("Error: XML GlzSys (ID=" + std::to_string(sys.id) + ") CsvOutputPath: " + sys.csvOutputPath + " is " +
                     library + ", which a CSV file never replaces; the system was not stored.");
    // Nor anything but a regular file (a device, a pipe, a link to one, a folder), nor a file the
    // run reads: the batch file, a BSDF file its shading layers name, the settings or the log.
    if (const std::string problem = OutputFileProblem(target); !problem.empty())
      throw RunError("Error: XML GlzSys (ID=" + std::to_string(sys.id) + ") CsvOutputPath: " + problem +
                     " A CSV file is written only as a regular file; the system was not stored.");
    if (const std::string read = FileTheRunReads(target); !read.empty())
      throw RunError("Error: XML GlzSys (ID=" + std::to_string(sys.id) + ") CsvOutputPath: " + sys.csvOutputPath + " is " +
                     read + ", which a CSV file never replaces; the system was not stored.");
    // The whole path is probed before the system is stored: a name ending in a slash, a file
    // where a folder should be, a name or a path too long, a folder that takes no new entry (a
    // read-only file system). Missing folders are made later, when the CSV is written.
    if (const std::string problem = OutputPathProblem(target); !problem.empty())
      throw RunError("Error: XML GlzSys (ID=" + std::to_string(sys.id) + ") CsvOutputPath: " + problem +
                     " The system was not stored.");
    const std::filesystem::path folder = std::filesystem::path(OutputFileTarget(target)).parent_path();
    std::error_code ec;
    if (std::filesystem::is_directory(folder.empty() ? std::filesystem::path(".") : folder, ec)) {
      const std::string probe = PartFileBeside(OutputFileTarget(target));
      std::string why;
      std::FILE* f = OutputFileProblem(probe).empty() ? OpenOutputFile(probe, "wb", &why) : nullptr;
      if (!f)
        throw RunError("Error: XML GlzSys (ID=" + std::to_string(sys.id) + ") CsvOutputPath: " + sys.csvOutputPath +
                       " cannot be written (" + (why.empty() ? probe + " is in the way" : why) +
                       "); the system was not stored.");
      std::fclose(f);
      std::filesystem::remove(probe, ec);
    }
  }
  if (!sys.bsdfOutputPath.empty()) {
    // The BSDF file of the calculation stays inside the BSDF folder.
    const BsdfOutputPath where =
        ResolveBsdfOutputPath(sys.name, sys.bsdfOutputPath, true, RunningProgram().GetBSDFFolder());
    if (!where.error.empty())
      throw RunError("Error: XML GlzSys (ID=" + std::to_string(sys.id) + ") BsdfOutputPath: " + where.error);
    // The system's two outputs are two files: the one written second would replace the first.
    if (!sys.csvOutputPath.empty() && IsSameFile(fenrik::paths::FromStoredPath(sys.csvOutputPath).string(), where.path))
      throw RunError("Error: XML GlzSys (ID=" + std::to_string(sys.id) + ") CsvOutputPath: " + sys.csvOutputPath +
                     " is the system's own BSDF file " + where.path + ", which a CSV file never replaces; the system was "
                     "not stored.");
  }

  // A system is stored whole or not at all: a refusal halfway takes back its rows, so that no
  // system is left with fewer layer rows than its layer count.
  bool nameWarning = false, missing = false;
  const fenrik::dao::LockLimitForRun wholeSystem(db_);
  db_->BeginTrans();
  try {
    // The sets read only the rows of this system; the child sets open after an overwrite has
    // deleted the old rows.
    glzSys_.Close();
    glzSys_.m_strFilter = "ID=" + std::to_string(sys.id);
    StoreSystemRow(sys);
    OpenOnParent(glassList_, sys.id);
    OpenOnParent(gapList_, sys.id);
    OpenOnParent(shadeList_, sys.id);
    for (int layer = 0; layer < sys.numberOfLayers; ++layer) {
      const GlassLayerDef& g = sys.glass[static_cast<std::size_t>(layer)];
      if (g.shadeFlag) StoreShadeLayer(sys, layer, g.id);
      StoreGlassLayer(sys, layer, nameWarning, missing);
      if (layer + 1 < sys.numberOfLayers) StoreGap(sys, layer, nameWarning, missing);
    }
    for (CF5DaoRecordset* rs : {static_cast<CF5DaoRecordset*>(&glassList_), static_cast<CF5DaoRecordset*>(&gapList_),
                                static_cast<CF5DaoRecordset*>(&shadeList_)})
      rs->Close();
    db_->CommitTrans();
  } catch (...) {
    db_->Rollback();
    throw;
  }
  PositionOnSystem(sys.id);
  bool chromogenic = false;
  for (int layer = 0; layer < sys.numberOfLayers && !chromogenic; ++layer)
    chromogenic = !sys.glass[static_cast<std::size_t>(layer)].shadeFlag && IsChromogenicLayer(layer);
  Calculate(sys, missing, nameWarning, chromogenic, ok);
  if (!sys.csvOutputPath.empty() && !WriteCsv(sys)) return false;
  return true;
}

}  // namespace

int ProcessXML(const std::string& path) {
  if (!theApp.m_F5Database.IsOpen()) {
    LogAndCollectMessage("The switch -xml needs a library database opened by an earlier -db switch; \"" + path +
                         "\" was not processed.");
    RaiseExitCode(2);
    return -1;
  }
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (!std::filesystem::is_regular_file(status)) {
    // The file and what is wrong with it.
    LogAndCollectMessage(!std::filesystem::exists(status)      ? path + " doesn't exist"
                         : std::filesystem::is_directory(status) ? path + " is a folder, not a batch file"
                                                                 : path + " is not a regular file (a device, a pipe or a socket)");
    RaiseExitCode(2);
    return -1;
  }
  AddInfoToDefaultLog("ProcessXML starts.");
  const auto finish = [](bool ok) {
    AddInfoToDefaultLog(ok ? "ProcessXML successed." : "ProcessXML failed.");
    if (!ok) RaiseExitCode(2);
    return ok ? 0 : -1;
  };

  BatchInput in;
  std::string why;
  std::ostringstream text;
  std::ifstream file(path, std::ios::binary);
  text << file.rdbuf();
  if (!file || !ParseBatchInput(text.str(), in, why)) {
    LogAndCollectMessage("Failed to open file " + path + (why.empty() ? std::string() : ": " + why));
    return finish(false);
  }

  if (!in.options.bsdfCalc.empty()) thePreferences.AutoBSDFXML = IsYes(in.options.bsdfCalc) ? 1 : 0;
  if (!in.options.specularMatrixCalc.empty()) thePreferences.SpecularMatrixOpticalCalc = IsYes(in.options.specularMatrixCalc);
  if (!in.options.basis.empty()) thePreferences.MatrixBasis = BasisFromText(in.options.basis);
  // With WriteEPlusBSDFIDF the systems go into <program folder>/output/f7_Bsdf.idf instead of
  // being calculated alone.
  struct IdfOutput {
    bool open = false;
    bool complete = false;  // every system was visited: a run that stopped early is not whole
    ~IdfOutput() {
      if (open && !complete) MarkIdfRecordFailed();
      if (open && !CloseIDFFiles()) {
        LogAndCollectMessage(IdfNotWrittenText("a glazing system"));
        RaiseExitCode(2);
      }
    }
  } idf;
  if (in.options.writeEPlusBsdfIdf) {
    const std::string base = (fenrik::paths::ProgramFile().parent_path() / "output" / "f7").string();
    // Nor is the batch file itself, a library or the settings ever that file.
    if (const std::string other = FileNoOutputReplaces(base + "_Bsdf.idf"); !other.empty()) {
      LogAndCollectMessage("The IDF file " + base + "_Bsdf.idf is " + other +
                           ", which an IDF export never writes over; no glazing system of " + path + " was processed.");
      return finish(false);
    }
    std::filesystem::create_directories(std::filesystem::path(base).parent_path(), ec);
    // An earlier file is replaced whole once every system is written, and kept when one is refused;
    // a device or a pipe of that name is refused when opened.
    if (OpenIDFFiles(base, true)) {
      CloseIDFFiles();
      LogAndCollectMessage("Failed to create IDF file (" + base + ")");
      return finish(false);
    }
    idf.open = true;
  }
  if (!in.hasGlazingSystems) {
    LogAndCollectMessage(path + " holds no GlazingSystems group: there is nothing to do.");
    RaiseExitCode(1);
    idf.complete = true;
    return finish(true);
  }

  if (in.systems.empty()) {
    LogAndCollectMessage(path + " holds a GlazingSystems group without a GlzSys element: there is nothing to do.");
    RaiseExitCode(1);
    return finish(true);
  }

  bool ok = true;
  XmlBatchRun run(in, &theApp.m_F5Database, path);
  for (const GlzSysDef& sys : in.systems) {
    try {
      if (!run.Process(sys, ok)) return finish(false);
    } catch (const RunError& e) {
      LogAndCollectMessage(e.what());
      LogAndCollectMessage("Exception occurred in ProcessXML!");
      return finish(false);
    } catch (const DaoException& e) {
      LogAndCollectMessage(std::string("Database error while storing glazing system ") + std::to_string(sys.id) +
                           ": " + e.what());
      LogAndCollectMessage("Exception occurred in ProcessXML!");
      return finish(false);
    }
  }
  idf.complete = true;
  return finish(ok);
}
