#pragma once
// The two-dimensional KALDE model of one cell of a cellular shade: the single cell (one air
// cavity, a hexagon) and the cell in cell (seven cavities and the fabric walls around them),
// with the three boundary conditions the KALDE runs rewrite between iterations, and the writer
// of the model's XML text (the template file "template.kldx").
#include <string>
#include <utility>
#include <vector>

#include "shading/CellularShadeDescription.h"

namespace fenrik::shading {

struct KaldeModelMaterial {
  std::string Name;
  int Type = 0;  // 1 for the cavity materials, 0 for the fabric
  double Conductivity = 0.45;
  double Absorptivity = 0.5;
  double EmissivityFront = 0.9;
  double EmissivityBack = 0.9;
  std::string RGBColor;
  bool Cavity = false;
  int CavityModel = 4;
  bool operator==(const KaldeModelMaterial&) const = default;
};

struct KaldeModelBoundaryCondition {
  std::string Name = "Adiabatic";
  int Type = 0;
  double H = 0.0;
  double HeatFLux = 0.0;
  double Temperature = 0.0;
  std::string RGBColor = "0x000000";
  double Tr = 0.0;
  double Hr = 0.0;
  double Ei = 1.0;
  double Viewfactor = 1.0;
  int RadiationModel = 0;
  bool ConvectionFlag = false;
  bool FluxFlag = true;
  bool RadiationFlag = false;
  bool ConstantTemperatureFlag = false;
  double EmisModifier = 1.0;
  // Every field equal; the name with case, the colour without.
  bool SameAs(const KaldeModelBoundaryCondition& o) const;
};

struct KaldeModelPoint {
  double x = 0.0, y = 0.0;  // mm
};

struct KaldeBoundarySegment {
  KaldeModelBoundaryCondition Condition;
  KaldeModelPoint From, To;
  std::string UFactorTag;  // empty or "Frame"
  double Emissivity = 0.9;
};

struct KaldeModelPolygon {
  int ID = -1;
  KaldeModelMaterial Material;
  std::vector<KaldeModelPoint> Points;
  int Enclosure = 0;
  std::vector<KaldeBoundarySegment> Segments;
};

using KaldeModel = std::vector<KaldeModelPolygon>;

// The boundary conditions of a generated model: the cavity surfaces, the outdoor and the indoor
// side of the shade (radiation flag set in the cell-in-cell model only), and the adiabatic top
// and bottom of the cell.
KaldeModelBoundaryCondition FrameCavitySurfaceCondition();
KaldeModelBoundaryCondition ShadeOutsideCondition(bool radiation);
KaldeModelBoundaryCondition ShadeInsideCondition(bool radiation);

// The models of a description. The description must hold the materials and side walls its
// cell kind uses (three materials and one side wall for a single cell, five and two for a cell
// in cell); false with an empty model otherwise.
// The thickness of the model's walls (mm), and the width of the cavity between the two cells
// of a cell in cell at mid-height (mm): how much further out the outer side wall runs than the
// inner one. A cell in cell needs a cavity at least as wide as a wall.
inline constexpr double kCellWallThickness = 0.11;
double CellInCellCavityWidth(const CellularShadeDescription& cell);

bool BuildSingleCellModel(const CellularShadeDescription& cell, KaldeModel& model);
bool BuildCellInCellModel(const CellularShadeDescription& cell, KaldeModel& model);

// The XML text of the template (lines end in CR LF); saveDate is the 24-character local time.
std::string KLDXTemplateText(const KaldeModel& model, const std::string& saveDate);
// Writes the template over path with the current local time: 0, or -1 when it cannot be
// written. Takes the model, as the list is consumed by the write.
int writeKLDXTemplate(KaldeModel model, const std::string& path);

}  // namespace fenrik::shading
