/*
 * Holds the two hooks through which shading-layer data and preparation reach the glazing-system
 * code, each a process-wide function pointer that stays null until set.
 */
#include "glzsys/ShadingLayerSource.h"

namespace {
ShadingLayerLookup theLookup = nullptr;
ShadingLayerPreparer thePreparer = nullptr;
}  // namespace

// Returns the replaced preparer so a caller can put it back later.
ShadingLayerPreparer SetShadingLayerPreparer(ShadingLayerPreparer preparer) {
  const ShadingLayerPreparer previous = thePreparer;
  thePreparer = preparer;
  return previous;
}

// Null while none is registered, so test it before calling through it.
ShadingLayerPreparer GetShadingLayerPreparer() { return thePreparer; }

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
