#pragma once
// Points of the three-dimensional window: x to the right and y up in the face, z out of it.
#include "geometry/DPoint.h"

// A point or a free vector.
struct CDPoint3D {
  double x = 0, y = 0, z = 0;
  void Set(double nx, double ny, double nz) { x = nx, y = ny, z = nz; }
  void Offset(double dx, double dy, double dz) { x += dx, y += dy, z += dz; }
  void SetFrom2D(const CDPoint& p) { x = p.x, y = p.y, z = 0; }
  CDPoint3D Minus(const CDPoint3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
  CDPoint3D Plus(const CDPoint3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
  CDPoint3D Cross(const CDPoint3D& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double Dot(const CDPoint3D& o) const { return x * o.x + y * o.y + z * o.z; }
};

// A point of a temperature profile; edge is 1 on a glass edge, 0 on the frame. The temperature
// is kept in single precision (a model's results carry no more), so that a point takes 32
// bytes: the face of a dense model holds millions of them.
struct CDPoint3DWithTemp {
  double x = 0, y = 0, z = 0;
  float temperature = 0;
  int edge = 0;
  void Set(double nx, double ny, double nz, double t, int edgeFlag) {
    x = nx, y = ny, z = nz, temperature = static_cast<float>(t), edge = edgeFlag;
  }
  double GetTemperature() const { return temperature; }
  int GetEdgeFlag() const { return edge; }
  CDPoint3D GetPoint() const { return {x, y, z}; }
  CDPoint GetPoint2D() const { return {x, y}; }
};
