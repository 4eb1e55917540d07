#include "glzsys/ShadingLayerSource.h"

namespace {
ShadingLayerLookup theLookup = nullptr;
}

ShadingLayerLookup SetShadingLayerLookup(ShadingLayerLookup lookup) {
  const ShadingLayerLookup previous = theLookup;
  theLookup = lookup;
  return previous;
}

std::optional<ShadingLayerInfo> FindShadingLayer(std::int32_t id) {
  if (!theLookup) return std::nullopt;
  return theLookup(id);
}

bool HasShadingLayerLookup() { return theLookup != nullptr; }
