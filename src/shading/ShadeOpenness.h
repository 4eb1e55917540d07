#pragma once
// Openness of woven shades and perforated screens from their geometry.

namespace fenrik::shading {

// Open fraction of a perforated screen. With a = spacingX * spacingY: type 0 (circular holes,
// dimX the radius) pi dimX^2 / a, type 1 (square) dimX^2 / a, type 2 (rectangular)
// dimX dimY / a; any other type 0.
double CalcPerforatedOpenness(int type, double spacingX, double spacingY, double dimX, double dimY);

// Open fraction of a woven shade: (s - d)^2 / s^2 for d < s, 0 for d >= s. A spacing of 0 gives 0 after
// the message "Spacing for woven shades cannot be equal to zero.".
double CalcWovenOpenness(double threadDiameter, double threadSpacing);

}  // namespace fenrik::shading
