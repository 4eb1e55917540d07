/*
 * Works with unit normals, so that a dot product with an offset is a distance; Side depends on
 * this for its 1e-7 band.
 */
#include "geometry/Plane.h"

#include <cmath>

void CNormal::Normalize() {
  const double n = std::sqrt(x * x + y * y + z * z);
  x /= n, y /= n, z /= n;
}

bool CNormal::IsPerpendicular(const CDPoint3D& p1, const CDPoint3D& p2) const {
  return std::fabs(Dot(p2.Minus(p1))) < 1e-7;
}

// The near case overwrites other, so directions that differ by rounding become exactly equal
// afterwards.
bool CNormal::MatchesWithin(CNormal& other) const {
  if (x == other.x && y == other.y && z == other.z) return true;
  const double dx = x - other.x, dy = y - other.y, dz = z - other.z;
  if (std::sqrt(dx * dx + dy * dy + dz * dz) >= 1e-6) return false;
  other.x = x, other.y = y, other.z = z;
  return true;
}

CPlane::CPlane(const CNormal& n, const CDPoint3D& p)
    : a(n.x), b(n.y), c(n.z), d(-(n.x * p.x + n.y * p.y + n.z * p.z)), point_(p), normal_(n) {}

void CPlane::IntersectLine(const CDPoint3D& p1, const CDPoint3D& p2, CDPoint3D& out) const {
  const CDPoint3D v = p2.Minus(p1);
  // t is 0 at p1 and 1 at p2 and is not limited to that range.
  const double t = -(a * p1.x + b * p1.y + c * p1.z + d) / (a * v.x + b * v.y + c * v.z);
  out = {p1.x + t * v.x, p1.y + t * v.y, p1.z + t * v.z};
}

int CPlane::Side(const CDPoint3D& p) const {
  const double s = normal_.Dot(p.Minus(point_));
  if (std::fabs(s) < 1e-7) return 0;
  return s > 0 ? 1 : -1;
}
