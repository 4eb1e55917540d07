#pragma once
// Two-dimensional affine maps as a forward matrix F and its inverse G (3 x 3, row vectors:
// (x, y) maps to (x F00 + y F10 + F20, x F01 + y F11 + F21)). CTransWorldToView fits a world
// box into a pixel rectangle with one scale, centred; CLocalCoorSys is a turned and moved frame.
#include <utility>

#include "geometry/DPoint.h"

class CAffine2D {
 public:
  CAffine2D() = default;
  CAffine2D(const CAffine2D&) = default;
  CAffine2D& operator=(const CAffine2D&) = default;
  virtual ~CAffine2D() = default;
  CDPoint MapForward(const CDPoint& p) const { return Apply(F, p); }
  CDPoint MapInverse(const CDPoint& p) const { return Apply(G, p); }
  // Only the diagonal and the offsets; 0.5 added before cutting towards zero.
  std::pair<int, int> ToPixel(const CDPoint& p) const;
  CDPoint FromPixel(int px, int py) const { return {px * G[0][0] + G[2][0], py * G[1][1] + G[2][1]}; }
  double PixelsToLengthX(int n) const { return (n * G[0][0] + G[2][0]) - G[2][0]; }
  double PixelsToLengthY(int n) const { return (n * G[1][1] + G[2][1]) - G[2][1]; }
  int LengthToPixelsX(double length) const;
  double F[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double G[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

 private:
  static CDPoint Apply(const double (&m)[3][3], const CDPoint& p) {
    return {p.x * m[0][0] + p.y * m[1][0] + m[2][0], p.x * m[0][1] + p.y * m[1][1] + m[2][1]};
  }
};

class CTransWorldToView : public CAffine2D {
 public:
  CTransWorldToView() = default;
  CTransWorldToView(int left, int top, int right, int bottom, const CDPoint& a, const CDPoint& b) {
    Fit(left, top, right, bottom, a, b);
  }
  // a the lower-left and b the upper-right corner of the world box.
  void Fit(int left, int top, int right, int bottom, const CDPoint& a, const CDPoint& b);
};

class CLocalCoorSys : public CAffine2D {
 public:
  // F and G the identity: local and world coordinates are the same until SetFromVector.
  CLocalCoorSys();
  // A copy holds both matrices of the source.
  CLocalCoorSys(const CLocalCoorSys&) = default;
  CLocalCoorSys& operator=(const CLocalCoorSys&) = default;
  // The local x axis along direction (need not be a unit vector), the origin at origin.
  void SetFromVector(const CDPoint& direction, const CDPoint& origin);
};
