#pragma once
// Unit directions and planes of the three-dimensional window.
#include "geometry/DPoint3D.h"

// A unit direction. Built from components or from a vector, it is normalised at once; a zero
// vector gives non-finite components (callers never pass one). Default: (0, 0, 0), which is
// always assigned before it is read.
class CNormal {
 public:
  CNormal() = default;
  CNormal(double nx, double ny, double nz) : x(nx), y(ny), z(nz) { Normalize(); }
  explicit CNormal(const CDPoint3D& v) : CNormal(v.x, v.y, v.z) {}
  virtual ~CNormal() = default;
  CNormal(const CNormal&) = default;
  CNormal& operator=(const CNormal&) = default;

  void Normalize();
  CNormal Cross(const CNormal& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  CNormal Negated() const { return {-x, -y, -z}; }
  CNormal Plus(const CDPoint3D& v) const { return {x + v.x, y + v.y, z + v.z}; }
  double Dot(const CDPoint3D& v) const { return x * v.x + y * v.y + z * v.z; }
  CDPoint3D AsPoint() const { return {x, y, z}; }
  // Whether the segment p1-p2 is perpendicular to this direction (|(p2 - p1) . n| < 1e-7).
  bool IsPerpendicular(const CDPoint3D& p1, const CDPoint3D& p2) const;
  // True when equal; when only closer than 1e-6, other takes this normal's components.
  bool MatchesWithin(CNormal& other) const;

  double x = 0, y = 0, z = 0;
};

// The plane a x + b y + c z + d = 0 through a point, with a unit normal (a, b, c).
class CPlane {
 public:
  CPlane() = default;
  CPlane(const CNormal& n, const CDPoint3D& p);
  virtual ~CPlane() = default;
  CPlane(const CPlane&) = default;
  CPlane& operator=(const CPlane&) = default;

  // Where the line through p1 and p2 meets the plane (non-finite for a parallel line).
  void IntersectLine(const CDPoint3D& p1, const CDPoint3D& p2, CDPoint3D& out) const;
  // 1 in front of the plane (the normal's side), -1 behind, 0 within 1e-7 of it.
  int Side(const CDPoint3D& p) const;
  // The signed distance of p from the plane.
  double Distance(const CDPoint3D& p) const { return a * p.x + b * p.y + c * p.z + d; }
  const CDPoint3D& GetPoint() const { return point_; }
  const CNormal& GetNormal() const { return normal_; }

  double a = 0, b = 0, c = 1, d = 0;

 private:
  CDPoint3D point_;
  CNormal normal_{0, 0, 1};
};
