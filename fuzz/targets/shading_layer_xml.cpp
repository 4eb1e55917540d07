// Shading-layer XML: the material name, maker and permeability, and the description of a
// cellular or pleated shade, read from any bytes: an accepted description holds what its cell
// kind needs, lengths a cell can have, one warning per kind, and the device type that the
// device information of the same file gives.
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
  if (result == 0) {
    // An accepted cell has lengths of a cell: finite, 0 to a metre.
    auto length = [](float v) { return v >= 0.0f && v <= 1000.0f; };
    if (!length(description.CellHeight) || !length(description.InnerWallLength)) __builtin_trap();
    for (float s : description.SideWallLengths)
      if (!length(s)) __builtin_trap();
    // One warning at most of each kind (permeability missing, permeabilities and makers differ).
    // Names quoted in them are of one line, so each warning is one line of the text.
    if (description.WarningCount > 3) __builtin_trap();
    int lines = description.WarningText.empty() ? 0 : 1;
    for (char c : description.WarningText) lines += c == '\n';
    if (lines != description.WarningCount) __builtin_trap();
    // The description and the device information take the device from the same material.
    if (description.DeviceType >= 0) {
      std::string text, basis, detail;
      int type = -1, kind = -1;
      if (fenrik::shading::ReadBSDFDeviceInfo(path, text, basis, detail, type, kind) == 0 &&
          type != description.DeviceType)
        __builtin_trap();
    }
  }
  fenrik::shading::ResolveBSDFPath(fenrik::fuzz::Text(data, size > 300 ? 300 : size), path);
  return 0;
}
