#pragma once
// The generated BSDF of cellular and pleated shades as the glazing-system checks and the
// cellular-shade page reach it: whether a layer's BSDF is generated, the basis of its file and
// the generation itself.
#include <optional>
#include <string>

#include "glzsys/CellularShadeServices.h"

namespace fenrik::shading {

// Type 7 (KALDE model file), or type 2 whose file declares a cellular or pleated shade, with a
// file named.
bool HasGeneratedCellularBsdf(const ShadingLayerInfo& layer);
// The angle basis name of the layer's BSDF file (the generated one for a cellular layer).
std::optional<std::string> ReadLayerBsdfBasis(const ShadingLayerInfo& layer);
// Generates the BSDF of the request through the one front end of the program.
bool GenerateCellularShadeBsdf(const BsdfGenerationRequest& request);

// Registers the three above, keeping what others registered.
void RegisterCellularShadeGeneration();

}  // namespace fenrik::shading
