/*
 * Holds one program-wide set of shading functions; a registration replaces it whole, also for
 * references handed out earlier.
 */
#include "database/ShadingLayerServices.h"

#include <stdexcept>

namespace {
ShadingLayerServices& Registered() {
  static ShadingLayerServices services;
  return services;
}
}  // namespace

void SetShadingLayerServices(ShadingLayerServices services) { Registered() = std::move(services); }

const ShadingLayerServices& GetShadingLayerServices() {
  const ShadingLayerServices& s = Registered();
  // Only these four are required; the deletion and derived-value functions may still be empty.
  if (!s.perforatedOpenness || !s.wovenOpenness || !s.resolveBSDFPath || !s.readXMLMaterialInfo)
    throw std::logic_error("The shading layer services are not registered.");
  return s;
}

const ShadingLayerServices& PeekShadingLayerServices() { return Registered(); }
