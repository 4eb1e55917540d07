#pragma once
// An imported drawing shown behind a KALDE model: polylines in the drawing's own units. A
// drawing point p lies at (p - origin) x scale + offset in the model (mm).
#include <vector>

#include "base/RPArray.h"

struct CBackgroundDrawing {
  std::vector<std::vector<RPoint>> polylines;
  RPoint origin{};
  RPoint offset{};
  float scaleX = 1.0f;
  float scaleY = 1.0f;

  RPoint ToModel(const RPoint& p) const {
    return RPoint{(p.x - origin.x) * scaleX + offset.x, (p.y - origin.y) * scaleY + offset.y};
  }
};
