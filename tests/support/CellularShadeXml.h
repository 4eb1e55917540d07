/*
 * Builds cellular shade descriptions as XML strings by plain concatenation, without an XML
 * library, and can write such text to a file. The fractions of a CellWall pass through CellBlocks
 * into the wavelength data of each CellMaterial, while CellGeometry supplies the geometry as
 * finished text for CellularShadeXml to embed. Strings go in unescaped, so a caller's text must
 * already be valid inside XML.
 */
#pragma once
// Shade XML descriptions of cellular and pleated shades written by the tests: materials with
// the same optics on both sides, one block per direction and scattering kind, and the cell
// geometry in metres.
#include <fstream>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

namespace testing_support {

// Fractions of the incident light: reflected (r) or transmitted (t), diffuse (d) or specular (s).
// The defaults add up to 0.7, which leaves 0.3 absorbed; nothing checks that a sum stays within 1.
struct CellWall {
  double rd = 0.5, rs = 0.0, td = 0.2, ts = 0.0;
};

// The layer number is written both on the Material element and in its wavelength data and is the
// only link between them, so it must differ between the materials of one shade.
struct CellMaterial {
  int layer = 1;
  double emissivityFront = 0.9, emissivityBack = 0.9, tir = 0.0;
  CellWall solar, visible;
};

inline std::string CellBlocks(const CellWall& w) {
  std::string text;
  // Two sides by four kinds give eight blocks. The first tuple spells out its type so that the
  // braced list has one to deduce; the others convert to it.
  for (const char* side : {"Front", "Back"})
    for (const auto& [kind, type, value] :
         {std::tuple<const char*, const char*, double>{"Transmission", "Fractional Specular", w.ts},
          {"Transmission", "Fractional Diffuse", w.td},
          {"Reflection", "Fractional Specular", w.rs},
          {"Reflection", "Fractional Diffuse", w.rd}})
      text += std::string("<WavelengthDataBlock><WavelengthDataDirection>") + kind + " " + side +
              "</WavelengthDataDirection><ScatteringDataType>" + type + "</ScatteringDataType><ScatteringData>" +
              std::to_string(value) + "</ScatteringData></WavelengthDataBlock>\n";
  return text;
}

// deviceType "Cellular Shade" or "Pleated Shade"; geometry is the Geometry element's content.
inline std::string CellularShadeXml(const std::string& deviceType, const std::string& detail,
                                    const std::vector<CellMaterial>& materials, const std::string& geometry) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WindowElement xmlns=\"urn:fenrik:bsdf-schema\">\n"
                     "<WindowElementType>Layer</WindowElementType>\n<Optical>\n<Layer>\n";
  for (const CellMaterial& m : materials)
    text += "<Material LayerNumber=\"" + std::to_string(m.layer) + "\"><Name>Cell fabric " +
            std::to_string(m.layer) + "</Name><Manufacturer>Maker</Manufacturer><DeviceType>" + deviceType +
            "</DeviceType>" + (detail.empty() ? "" : "<DeviceTypeDetail>" + detail + "</DeviceTypeDetail>") +
            "<EmissivityFront>" + std::to_string(m.emissivityFront) + "</EmissivityFront><EmissivityBack>" +
            std::to_string(m.emissivityBack) + "</EmissivityBack><TIR>" + std::to_string(m.tir) +
            "</TIR><PermeabilityFactor>0.01</PermeabilityFactor></Material>\n";
  text += "<Geometry>\n" + geometry + "</Geometry>\n";
  // Each material gets a Solar and a Visible element, so three materials give six elements with 48
  // blocks.
  for (const CellMaterial& m : materials)
    for (const auto& [band, wall] : {std::pair<const char*, CellWall>{"Solar", m.solar}, {"Visible", m.visible}})
      text += "<WavelengthData><LayerNumber>" + std::to_string(m.layer) +
              "</LayerNumber><Wavelength unit=\"Integral\">" + band + "</Wavelength>\n" + CellBlocks(wall) +
              "</WavelengthData>\n";
  text += "</Layer>\n</Optical>\n</WindowElement>\n";
  return text;
}

// A cell 20 mm high with an inner wall of 5 mm and the side walls given (m).
inline std::string CellGeometry(const std::vector<double>& sideWalls, double height = 0.02, double inner = 0.005) {
  // std::to_string keeps six decimals, so lengths in metres are rounded to a micrometre: 0.0125
  // becomes 0.012500.
  std::string text = "<CellularShadeCellHeight unit=\"Meter\">" + std::to_string(height) +
                     "</CellularShadeCellHeight>\n<CellularShadeCellInnerWallLength unit=\"Meter\">" +
                     std::to_string(inner) + "</CellularShadeCellInnerWallLength>\n";
  // Walls keep the order given and all belong to cavity 1; an empty list writes none.
  for (const double s : sideWalls)
    text += "<CellularShadeCellSideWallLength cavity=\"1\" unit=\"Meter\">" + std::to_string(s) +
            "</CellularShadeCellSideWallLength>\n";
  return text;
}

// A single cell of three materials of one fabric.
inline std::string SingleCellXml(const CellWall& wall = {}) {
  std::vector<CellMaterial> materials;
  for (int layer = 1; layer <= 3; ++layer) materials.push_back({layer, 0.9, 0.9, 0.0, wall, wall});
  return CellularShadeXml("Cellular Shade", "single cell", materials, CellGeometry({0.0125}));
}

// Replaces an existing file and reports no failure, for example when the folder is absent. The
// temporary stream closes within the statement, so the text can be read back on return.
inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace testing_support
