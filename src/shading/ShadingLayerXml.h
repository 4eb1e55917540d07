#pragma once
// What the shading layers read from their BSDF XML files (root WindowElement).
#include <string>
#include <vector>

#include "shading/CellularShadeDescription.h"

namespace fenrik::shading {

// The absolute path of a layer's BSDF file: a stored path without a root is taken relative to
// the folder of the main library database. '\' counts as a separator, trailing blanks are
// dropped, and "." and ".." parts are resolved.
std::string ResolveBSDFPath(const std::string& storedPath, const std::string& databaseFile);

// Material name, manufacturer and permeability of a layer's BSDF XML file, from the Material
// element under Optical/Layer: its Name and Manufacturer texts, and PermeabilityFactor (else
// EffectiveOpennessFraction) into *permeability when present. Both texts are emptied first.
// A missing file shows "<path> doesn't exist." and gives -1; a file that does not parse gives
// 0 with nothing read; otherwise 0.
int ReadXMLMaterialInfo(const std::string& file, std::string& name, std::string& manufacturer,
                        float* permeability);

// Whether the file parses and holds a Material element under Optical/Layer; reads only.
bool HasXmlMaterial(const std::string& file);

// BSDF device types a layer's file declares (DeviceType of its Material) and cell kinds of a
// cellular shade (DeviceTypeDetail).
enum BsdfDeviceType {
  BSDF_DEVICE_VENETIAN_HORIZONTAL = 0,
  BSDF_DEVICE_VENETIAN_VERTICAL = 1,
  BSDF_DEVICE_WOVEN_SHADE = 2,
  BSDF_DEVICE_DIFFUSING_GLASS = 3,
  BSDF_DEVICE_SPECULAR_GLASS = 4,
  BSDF_DEVICE_FRITTED_GLASS = 5,
  BSDF_DEVICE_CELLULAR_SHADE = 6,
  BSDF_DEVICE_PLEATED_SHADE = 7,
};
inline constexpr int kBsdfDeviceVenetianHorizontal = BSDF_DEVICE_VENETIAN_HORIZONTAL;
inline constexpr int kBsdfDeviceVenetianVertical = BSDF_DEVICE_VENETIAN_VERTICAL;
inline constexpr int kBsdfDeviceWovenShade = BSDF_DEVICE_WOVEN_SHADE;
inline constexpr int kBsdfDeviceDiffusingGlass = BSDF_DEVICE_DIFFUSING_GLASS;
inline constexpr int kBsdfDeviceSpecularGlass = BSDF_DEVICE_SPECULAR_GLASS;
inline constexpr int kBsdfDeviceFrittedGlass = BSDF_DEVICE_FRITTED_GLASS;
inline constexpr int kBsdfDeviceCellularShade = BSDF_DEVICE_CELLULAR_SHADE;
inline constexpr int kBsdfDevicePleatedShade = BSDF_DEVICE_PLEATED_SHADE;

// Display name of a device type (for a cellular shade, of its cell kind).
std::string BSDFDeviceTypeName(int deviceType, int cellKind);

// Device type text, basis name and detail of a layer's file (all emptied first), with the
// device type and cell kind they map to (-1 for a text not known). -1 when the file does not
// parse, else 0.
int ReadBSDFDeviceInfo(const std::string& file, std::string& deviceTypeText, std::string& basisName,
                       std::string& detail, int& deviceType, int& cellKind);

// Thermal values of a layer's file (Material under Optical/Layer).
struct XmlThermalValues {
  float thickness = -1.0f;  // mm; -1 when missing or of another unit
  float conductivity = 0.45f;
  float tir = 0.0f;
  float emissivityFront = 0.0f;
  float emissivityBack = 0.0f;
  float permeability = 0.0f;
  bool permeabilityRead = false;
};
// False (values as far as read) when the file is missing, does not parse or has no Material.
bool LoadXmlThermalValues(const std::string& file, XmlThermalValues& out);
// Thickness of the file's Material (mm, -1 for another unit); false without a Material.
bool ReadPleatedMaterialThickness(const std::string& file, float& thickness);
// Why the file gives its pleated shade no thickness the calculation can use (its Material has
// no Thickness, one whose whole text is not a finite number, one not above 0 or above
// PleatedThicknessLimit, or one in a unit other than Millimeter and Meter), naming the element;
// "" when it gives one.
std::string PleatedThicknessProblem(const std::string& file);
// The thicknesses a pleat's fabric may have, for the messages: "above 0 and at most 1000 mm"
// (the limits of a shade material's thickness).
std::string PleatedThicknessRangeText();

// Integral data must name only the "Solar" and "Visible" bands; spectral data pass. A
// missing file shows "<path> doesn't exist."; a file that does not parse passes.
bool CheckBSDFWavelengthData(const std::string& file);

// Name of the BSDF file generated for a cellular layer's file: the name less ".kldx" (Kalde
// model, kaldeModel true) or ".xml" followed by "_LvxScat.xml"; empty, after a message, when
// the file has another extension (case is ignored).
std::string GeneratedBSDFName(const std::string& file, bool kaldeModel);

// The description of a cellular or pleated shade in a layer's file: device type and cell kind
// from the Material with LayerNumber 1, the materials of every Material under Optical/Layer in
// document order, and the cell geometry (mm) of Optical/Layer/Geometry. A material without a
// permeability takes recordPermeability (with a warning). A single material of a single cell or
// a cell in cell is repeated to fill it. A file that does not parse gives 0 with out unchanged;
// a refused file gives -1 with the reason in out.ErrorText (a value that is not a number is
// refused as an XML error); otherwise 0, with any warnings in out.WarningText.
int ReadCellularShadeDescription(const std::string& file, float recordPermeability, CellularShadeDescription& out);

}  // namespace fenrik::shading
