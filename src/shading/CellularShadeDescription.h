#pragma once
// The description of a cellular or pleated shade read from its layer's XML file: device type,
// cell kind, cell geometry and the materials of the cell's walls. Held by the shading-layer
// view, the cellular-shade page and the KALDE model writer.
#include <memory>
#include <string>
#include <vector>

namespace fenrik::shading {

struct CellularShadeMaterial {
  std::string Name;
  float EmissivityFront = 0.0f;
  float EmissivityBack = 0.0f;
  float Tir = 0.0f;
  std::string Color;
  float Permeability = 0.0f;
  std::string Manufacturer;
};

struct CellularShadeDescription {
  int DeviceType = -1;  // 6 cellular, 7 pleated for a usable description
  int CellKind = -1;    // 0 single cell .. 4 cell in cell in cell
  float CellHeight = 0.0f;       // mm
  float InnerWallLength = 0.0f;  // mm
  std::vector<float> SideWallLengths;  // mm, in document order
  std::string ErrorText;
  std::string WarningText;  // lines joined by "\n"
  int WarningCount = 0;      // the lines of WarningText
  // In document order. A single material repeated to fill a cell is one shared object that
  // occurs more than once; a copy of the description shares its materials, which are not
  // changed after reading (DeepCopy gives separate ones).
  std::vector<std::shared_ptr<const CellularShadeMaterial>> Materials;

  CellularShadeDescription DeepCopy() const {
    CellularShadeDescription copy = *this;
    for (auto& material : copy.Materials) {
      material = std::make_shared<const CellularShadeMaterial>(*material);
    }
    return copy;
  }
};

}  // namespace fenrik::shading
