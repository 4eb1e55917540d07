#include "glzsys/CellularShadeServices.h"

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
  CellularShadeServices previous = Current();
  const CellularShadeServices d = Defaults();
  if (!services.isCellularShade) services.isCellularShade = d.isCellularShade;
  if (!services.hasGeneratedBsdf) services.hasGeneratedBsdf = d.hasGeneratedBsdf;
  if (!services.readBsdfBasis) services.readBsdfBasis = d.readBsdfBasis;
  if (!services.readKaldeModel) services.readKaldeModel = d.readKaldeModel;
  if (!services.generateBsdf) services.generateBsdf = d.generateBsdf;
  if (!services.createKaldeModel) services.createKaldeModel = d.createKaldeModel;
  Current() = std::move(services);
  return previous;
}

const CellularShadeServices& GetCellularShadeServices() { return Current(); }
