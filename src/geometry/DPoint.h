#pragma once
// A point of the window face in its plane.

struct CDPoint {
  double x = 0;
  double y = 0;
  CDPoint operator+(const CDPoint& o) const { return {x + o.x, y + o.y}; }
  CDPoint operator-(const CDPoint& o) const { return {x - o.x, y - o.y}; }
  // Moves the point and returns the moved copy.
  CDPoint Offset(double dx, double dy) {
    x += dx, y += dy;
    return *this;
  }
};
