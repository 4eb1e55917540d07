#pragma once
// What the shading subsystem offers lower code: the schema upgrade's openness formulas and BSDF
// XML reader, and the shading-layer source of the glazing-system calculation.
#include <cstdint>

namespace fenrik::dao {
class DaoDatabase;
}

namespace fenrik::shading {
void RegisterShadingServices();
// Stores with shading layer id the permeability its geometry gives (a blind, a woven shade or a
// perforated screen), as its editor shows it; other layers are left as they are.
void StoreDerivedValues(fenrik::dao::DaoDatabase& db, std::int32_t id);
}
