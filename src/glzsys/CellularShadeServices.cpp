/*
 * Keeps one set of replaceable functions for cellular shades, through which callers reach code
 * that other subsystems register. The set starts with the functions from Defaults,
 * SetCellularShadeServices merges new ones over it, and GetCellularShadeServices reads it.
 */
#include "glzsys/CellularShadeServices.h"

#include "base/RegisteredMembers.h"

namespace {

CellularShadeServices Defaults() {
  CellularShadeServices s;
  s.isCellularShade = [](const ShadingLayerInfo& l) { return l.Type == kShadingLayerTypeKaldeModel; };
  s.hasGeneratedBsdf = [](const ShadingLayerInfo& l) {
    return l.Type == kShadingLayerTypeKaldeModel && !l.BSDFPath.empty();
  };
  // Until a subsystem registers, nothing is read or generated: the basis is an empty optional, the
  // model calls return -1 and generation returns false.
  s.readBsdfBasis = [](const ShadingLayerInfo&) { return std::optional<std::string>(); };
  s.readKaldeModel = [](const std::string&, CellularShadeModel&) { return -1; };
  s.generateBsdf = [](const BsdfGenerationRequest&) { return false; };
  s.createKaldeModel = [](std::int32_t) { return -1; };
  return s;
}

CellularShadeServices& Current() {
  // Built on first use, so a registration made during static initialisation already finds the
  // defaults in place.
  static CellularShadeServices services = Defaults();
  return services;
}

}  // namespace

CellularShadeServices SetCellularShadeServices(CellularShadeServices services) {
  // Each subsystem registers its own members: an empty one keeps what is registered now.
  CellularShadeServices previous = Current();
  fenrik::MergeRegisteredMembers(Current(), services, &CellularShadeServices::isCellularShade,
                                 &CellularShadeServices::hasGeneratedBsdf, &CellularShadeServices::readBsdfBasis,
                                 &CellularShadeServices::readKaldeModel, &CellularShadeServices::generateBsdf,
                                 &CellularShadeServices::createKaldeModel);
  // Copied before the merge, so a caller can hand it back to reinstate the functions it replaced.
  return previous;
}

const CellularShadeServices& GetCellularShadeServices() { return Current(); }
