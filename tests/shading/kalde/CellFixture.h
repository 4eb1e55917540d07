#pragma once
// A cellular shade cell for the KALDE model tests: its geometry and materials, material k
// with the front and back emissivities the test gives it.
#include <functional>
#include <string>
#include <tuple>
#include <memory>
#include <utility>
#include <vector>

#include "shading/CellularShadeDescription.h"

namespace celltest {

using fenrik::shading::CellularShadeDescription;
using fenrik::shading::CellularShadeMaterial;

inline CellularShadeDescription Cell(int kind, float height, float inner, std::vector<float> sides, int materials,
                                     const std::function<std::pair<float, float>(int)>& emissivities) {
  CellularShadeDescription d;
  d.DeviceType = 6;
  d.CellKind = kind;
  d.CellHeight = height;
  d.InnerWallLength = inner;
  d.SideWallLengths = std::move(sides);
  for (int k = 0; k < materials; ++k) {
    auto m = std::make_shared<CellularShadeMaterial>();
    m->Name = "wall " + std::to_string(k);
    std::tie(m->EmissivityFront, m->EmissivityBack) = emissivities(k);
    d.Materials.push_back(m);
  }
  return d;
}

}  // namespace celltest
