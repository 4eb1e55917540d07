#pragma once
// What the schema upgrade needs of the shading layers: the openness of woven shades and
// perforated screens from their geometry, and the material data of a layer's BSDF XML file.
// The shading subsystem sits above the database layer, so the program registers its
// functions at start-up (RegisterShadingServices in the shading subsystem).
#include <functional>
#include <string>

struct ShadingLayerServices {
  std::function<double(int type, double spacingX, double spacingY, double dimX, double dimY)> perforatedOpenness;
  std::function<double(double threadDiameter, double threadSpacing)> wovenOpenness;
  std::function<std::string(const std::string& storedPath, const std::string& databaseFile)> resolveBSDFPath;
  std::function<int(const std::string& file, std::string& name, std::string& manufacturer, float* permeability)>
      readXMLMaterialInfo;
};

void SetShadingLayerServices(ShadingLayerServices services);
// The registered functions; throws std::logic_error when none are registered.
const ShadingLayerServices& GetShadingLayerServices();
