#include "shading/ShadingLayerXml.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <system_error>

#include "app/base/MessageRoutines.h"

namespace fenrik::shading {

namespace {

// Element children are matched by name; the files write them with or without a namespace
// prefix, so the prefix is ignored.
pugi::xml_node Child(const pugi::xml_node& parent, const char* name) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    std::string_view full = n.name();
    const auto colon = full.find(':');
    if (colon != std::string_view::npos) full.remove_prefix(colon + 1);
    if (full == name) return n;
  }
  return {};
}

bool ReadNumber(const pugi::xml_node& node, float& out) {
  if (!node) return false;
  // The number at the start of the text, with a decimal point whatever the user's locale;
  // text that is not a number reads as 0.
  std::string_view text = node.child_value();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), v);
  out = parsed.ec == std::errc() ? static_cast<float>(v) : 0.0f;
  return true;
}

}  // namespace

std::string ResolveBSDFPath(const std::string& storedPath, const std::string& databaseFile) {
  std::string p = storedPath;
  while (!p.empty() && (p.back() == ' ' || p.back() == '\t')) p.pop_back();
  if (p.empty()) return p;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::filesystem::path path(p);
  if (!path.is_absolute()) path = std::filesystem::path(databaseFile).parent_path() / path;
  return path.lexically_normal().string();
}

int ReadXMLMaterialInfo(const std::string& file, std::string& name, std::string& manufacturer,
                        float* permeability) {
  name.clear();
  manufacturer.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    ShowMessage(file + " doesn't exist.");
    return -1;
  }
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) return 0;
  const pugi::xml_node material = Child(Child(Child(Child(doc, "WindowElement"), "Optical"), "Layer"), "Material");
  if (!material) return 0;
  if (pugi::xml_node n = Child(material, "Name")) name = n.child_value();
  if (pugi::xml_node n = Child(material, "Manufacturer")) manufacturer = n.child_value();
  float value = 0.0f;
  if (permeability &&
      (ReadNumber(Child(material, "PermeabilityFactor"), value) ||
       ReadNumber(Child(material, "EffectiveOpennessFraction"), value)))
    *permeability = value;
  return 0;
}

}  // namespace fenrik::shading
