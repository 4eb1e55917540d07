// Shading-layer XML: the material name, maker and permeability read from any bytes.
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
  fenrik::shading::ResolveBSDFPath(fenrik::fuzz::Text(data, size > 300 ? 300 : size), path);
  return 0;
}
