#pragma once
// What the shading subsystem offers lower code: the schema upgrade's openness formulas and BSDF
// XML reader, and the shading-layer source of the glazing-system calculation.
namespace fenrik::shading {
void RegisterShadingServices();
}
