#include "platform/plyvex/Plyvex.h"

#include <cmath>

float calcSlatThickness(float materialThickness, float slatWidth, float slatTilt) {
  // A flat slat is a rectangle of width w and thickness t in the section. Tilted by a from
  // the horizontal, its extent across the layer (normal to the glazing) is
  //   d = w |cos a| + t |sin a|,
  // so d = w at 0 degrees, t at 90 degrees and (w + t) / sqrt(2) at 45 degrees.
  const double a = static_cast<double>(slatTilt) * 3.14159265358979323846 / 180.0;
  const double d = std::fabs(static_cast<double>(slatWidth) * std::cos(a)) +
                   std::fabs(static_cast<double>(materialThickness) * std::sin(a));
  return static_cast<float>(d);
}
