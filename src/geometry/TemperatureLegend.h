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
  // The caption in white at (13, 20) and the bar beside it: x = 8n + 26 (n the caption's
  // characters), y = 20, 15 high, reaching 13 pixels short of right.
  void DrawWithCaption(FacePainter& painter, int left, int top, int right, int bottom);
  void DrawCaption(FacePainter& painter) const;
  // One line in the colour of the temperature.
  void DrawTemperatureLine(FacePainter& painter, float t, int x1, int y1, int x2, int y2) const;
  void GetRange(float& min, float& max) const { min = minimum, max = maximum; }
  void SetCaption(const std::string& text) { caption = text; }
  void SetCaptionPosition(int cx, int cy) { captionX = cx, captionY = cy; }

  int x = 0, y = 0, width = 0, height = 0;
  float minimum = 0.0f, maximum = 37.0f;
  std::string caption = "Temperature (\u00b0C)";
  int captionX = 0, captionY = 0;
};
