// Shading-layer XML: the material name, maker and permeability, and the description of a
// cellular or pleated shade, read from any bytes.
#include <cstdint>

#include "FuzzSupport.h"
#include "FuzzUserInterface.h"
#include "shading/ShadingLayerXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenrik::fuzz::QuietUserInterface();
  const std::string path = fenrik::fuzz::WriteScratch("shade.xml", data, size);
  std::string name, manufacturer;
  float permeability = -1.0f;
  fenrik::shading::ReadXMLMaterialInfo(path, name, manufacturer, &permeability);
  // A description that is not refused holds the materials its cell kind needs.
  fenrik::shading::CellularShadeDescription description;
  const int result = fenrik::shading::ReadCellularShadeDescription(path, 0.05f, description);
  if (result != 0 && result != -1) __builtin_trap();
  if (result == 0 && description.DeviceType == fenrik::shading::kBsdfDeviceCellularShade) {
    const std::size_t n = description.Materials.size();
    const int kind = description.CellKind;
    if ((kind == 0 && n != 3) || (kind == 1 && n != 5) || (kind >= 2 && n != 7) || kind < 0) __builtin_trap();
  }
  if (result == 0 && description.DeviceType == fenrik::shading::kBsdfDevicePleatedShade &&
      description.Materials.size() != 1)
    __builtin_trap();
  if (result == -1 && description.ErrorText.empty()) __builtin_trap();
  fenrik::shading::ResolveBSDFPath(fenrik::fuzz::Text(data, size > 300 ? 300 : size), path);
  return 0;
}
