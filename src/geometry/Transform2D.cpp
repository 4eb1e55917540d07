/*
 * Fills the matrices for a box fitted into a rectangle or a turned frame, and rounds mapped points
 * to pixels. Both setters write F and G together, so that each undoes the other.
 */
#include "geometry/Transform2D.h"

#include <algorithm>
#include <cmath>

std::pair<int, int> CAffine2D::ToPixel(const CDPoint& p) const {
  return {static_cast<int>(std::trunc(p.x * F[0][0] + F[2][0] + 0.5)),
          static_cast<int>(std::trunc(p.y * F[1][1] + F[2][1] + 0.5))};
}

int CAffine2D::LengthToPixelsX(double length) const {
  const auto p1 = ToPixel({0, 0}), p2 = ToPixel({length, 0});
  return static_cast<int>(std::trunc((p2.first - p1.first) + 0.5));
}

void CTransWorldToView::Fit(int left, int top, int right, int bottom, const CDPoint& a, const CDPoint& b) {
  const double w = right - left, h = bottom - top, dx = b.x - a.x, dy = b.y - a.y;
  const double s = std::min(w / dx, h / dy);
  F[0][0] = F[1][1] = s;
  // The spare room is halved between the two sides: a 10 by 10 box in a 100 by 50 rectangle, both
  // starting at 0, gives s = 5 and an x offset of 25.
  F[2][0] = (w - s * dx) * 0.5 + (left - a.x * s);
  F[2][1] = (h - s * dy) * 0.5 + (top - a.y * s);
  G[0][0] = G[1][1] = 1 / s;
  G[2][0] = -F[2][0] / s;
  G[2][1] = -F[2][1] / s;
}

CLocalCoorSys::CLocalCoorSys() {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) F[r][c] = G[r][c] = r == c ? 1.0 : 0.0;
}

void CLocalCoorSys::SetFromVector(const CDPoint& d, const CDPoint& o) {
  const double theta = std::atan2(d.y, d.x), s = std::sin(theta), c = std::cos(theta);
  F[0][0] = c, F[0][1] = s, F[1][0] = -s, F[1][1] = c, F[2][0] = o.x, F[2][1] = o.y;
  G[0][0] = c, G[0][1] = -s, G[1][0] = s, G[1][1] = c;
  G[2][0] = -(c * o.x + s * o.y);
  G[2][1] = s * o.x - c * o.y;
}
