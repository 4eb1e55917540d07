#pragma once
// An axis-aligned box; empty until it holds a point.
#include <algorithm>
#include <cmath>

#include "geometry/DPoint3D.h"

struct CBox {
  CDPoint3D min, max;
  bool empty = true;
  CBox() = default;
  CBox(const CDPoint3D& minimum, const CDPoint3D& maximum) : min(minimum), max(maximum), empty(false) {}
  void Extend(const CDPoint3D& p) {
    if (empty) {
      min = max = p;
      empty = false;
      return;
    }
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
  void Extend(const CBox& b) {
    if (b.empty) return;
    Extend(b.min);
    Extend(b.max);
  }
  // Grows this box to hold the other one.
  void Union(const CBox& b) { Extend(b); }
  CDPoint3D GetCentre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2}; }
  // Half the diagonal.
  double GetRadius() const {
    const CDPoint3D c = GetCentre();
    const CDPoint3D d = max.Minus(c);
    return std::sqrt(d.Dot(d));
  }
};
