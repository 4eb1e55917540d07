#pragma once
// What the schema upgrade needs of the shading layers: the openness of woven shades and
// perforated screens from their geometry, and the material data of a layer's BSDF XML file.
// The shading subsystem sits above the database layer, so the program registers its
// functions at start-up (RegisterShadingServices in the shading subsystem).
#include <cstdint>
#include <functional>
#include <string>

namespace fenrik::dao {
class DaoDatabase;
}

struct ShadingLayerServices {
  std::function<double(int type, double spacingX, double spacingY, double dimX, double dimY)> perforatedOpenness;
  std::function<double(double threadDiameter, double threadSpacing)> wovenOpenness;
  std::function<std::string(const std::string& storedPath, const std::string& databaseFile)> resolveBSDFPath;
  std::function<int(const std::string& file, std::string& name, std::string& manufacturer, float* permeability)>
      readXMLMaterialInfo;
  // The questions of the library list after a shading layer was deleted: its shade material,
  // and each component glass of a fritted layer, offered for deletion when nothing uses it.
  std::function<void(fenrik::dao::DaoDatabase& db, std::int32_t shadeMaterialID)> deleteAssociatedShadeMaterial;
  std::function<void(fenrik::dao::DaoDatabase& db, std::int32_t glassID)> offerDeleteUnusedFritComponent;
  // Stores with shading layer layerID the values its geometry gives (the permeability of a
  // blind, a woven shade or a perforated screen), as its editor shows them.
  std::function<void(fenrik::dao::DaoDatabase& db, std::int32_t layerID)> storeDerivedValues;
};

void SetShadingLayerServices(ShadingLayerServices services);
// The registered functions; throws std::logic_error when none are registered.
const ShadingLayerServices& GetShadingLayerServices();
// The registered functions as they stand (members empty when none), for callers with a fallback.
const ShadingLayerServices& PeekShadingLayerServices();
