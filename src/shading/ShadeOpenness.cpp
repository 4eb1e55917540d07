#include "shading/ShadeOpenness.h"

#include "base/MessageRoutines.h"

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
  // A spacing of 0 is an entry still being typed: no openness, and the user is told why.
  if (threadSpacing == 0.0) {
    ShowMessage("Spacing for woven shades cannot be equal to zero.");
    return 0.0;
  }
  // Threads as wide as their spacing or wider close the fabric: the square of the gap must not
  // open it again.
  if (threadDiameter >= threadSpacing) return 0.0;
  return (threadSpacing - threadDiameter) * (threadSpacing - threadDiameter) / (threadSpacing * threadSpacing);
}

}  // namespace fenrik::shading
