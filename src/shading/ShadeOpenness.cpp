#include "shading/ShadeOpenness.h"

#include <stdexcept>

namespace fenrik::shading {

double CalcPerforatedOpenness(int type, double spacingX, double spacingY, double dimX, double dimY) {
  const double a = spacingX * spacingY;
  switch (type) {
    case 0: return 3.141592653589793 * dimX * dimX / a;
    case 1: return dimX * dimX / a;
    case 2: return dimX * dimY / a;
    default: return 0.0;
  }
}

double CalcWovenOpenness(double threadDiameter, double threadSpacing) {
  if (threadSpacing == 0.0) throw std::runtime_error("Spacing for woven shades cannot be equal to zero.");
  const double open = (threadSpacing - threadDiameter) * (threadSpacing - threadDiameter) /
                      (threadSpacing * threadSpacing);
  return open > 0.0 ? open : 0.0;
}

}  // namespace fenrik::shading
