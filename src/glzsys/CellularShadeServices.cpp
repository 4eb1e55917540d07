#include "glzsys/CellularShadeServices.h"

#include <utility>

namespace {

CellularShadeServices Defaults() {
  CellularShadeServices s;
  s.isCellularShade = [](const ShadingLayerInfo& l) { return l.Type == kShadingLayerTypeKaldeModel; };
  s.hasGeneratedBsdf = [](const ShadingLayerInfo& l) {
    return l.Type == kShadingLayerTypeKaldeModel && !l.BSDFPath.empty();
  };
  s.readBsdfBasis = [](const ShadingLayerInfo&) { return std::optional<std::string>(); };
  s.readKaldeModel = [](const std::string&, CellularShadeModel&) { return -1; };
  s.generateBsdf = [](const BsdfGenerationRequest&) { return false; };
  s.createKaldeModel = [](std::int32_t) { return -1; };
  return s;
}

CellularShadeServices& Current() {
  static CellularShadeServices services = Defaults();
  return services;
}

}  // namespace

CellularShadeServices SetCellularShadeServices(CellularShadeServices services) {
  // Each subsystem registers its own members: an empty one keeps what is registered now.
  CellularShadeServices previous = Current();
  CellularShadeServices& now = Current();
  if (services.isCellularShade) now.isCellularShade = std::move(services.isCellularShade);
  if (services.hasGeneratedBsdf) now.hasGeneratedBsdf = std::move(services.hasGeneratedBsdf);
  if (services.readBsdfBasis) now.readBsdfBasis = std::move(services.readBsdfBasis);
  if (services.readKaldeModel) now.readKaldeModel = std::move(services.readKaldeModel);
  if (services.generateBsdf) now.generateBsdf = std::move(services.generateBsdf);
  if (services.createKaldeModel) now.createKaldeModel = std::move(services.createKaldeModel);
  return previous;
}

const CellularShadeServices& GetCellularShadeServices() { return Current(); }
