#pragma once
// The shading layers as the glazing-system model building sees them: the lookup of a layer's
// facts and the preparation of its calculation record, registered at start-up.
#include <cstdint>
#include <optional>

#include "glzsys/ShadingLayerSource.h"

namespace fenrik::shading {

std::optional<ShadingLayerInfo> LookUpShadingLayer(std::int32_t id);
int PrepareShadingLayer(const ShadingLayerInfo& layer, int position, bool flipped, int slot, F4GlzSysRecord* record);

// Registers both with the glazing-system code.
void RegisterShadingLayerSource();

}  // namespace fenrik::shading
