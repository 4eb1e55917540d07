#pragma once
// The colour scale of every temperature picture (blue, cyan, green, yellow, red between the
// minimum and the maximum) and the legend bar drawn with it.
#include <string>

#include "geometry/FacePainter.h"

struct ColourF {
  float r = 0, g = 0, b = 0;
};

class TemperatureLegend {
 public:
  // Black below the range, white above it.
  FaceColour TemperatureToColour(float t) const;
  // The same colour in 0..1; with clamp the temperature is first limited to the range.
  ColourF TemperatureToColourF(float t, bool clamp) const;
  // The bar with its ticks and nine labels.
  void Draw(FacePainter& painter) const;

  int x = 0, y = 0, width = 0, height = 0;
  float minimum = 0.0f, maximum = 37.0f;
  std::string caption = "Temperature (\u00b0C)";
  int captionX = 0, captionY = 0;
};
