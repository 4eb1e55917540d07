#pragma once
// Plane geometry on single-precision points (RPoint): distances, the distance of a point from
// a segment with its nearest point, point-on-line and point-on-segment tests, a winding-angle
// point-in-polygon test, segment intersection with result codes, signed areas and bounds of
// point polygons, angles between vectors, and two closed formulas for frame sections.
//
// Every decision that two nearby values are equal goes through one rule:
//   IsNegligible(d):  |d| <= |d| * 5e-5 + 0.001
//   IsCloseTo(a, b):  |a - b| <= |a| * 5e-5 + 0.001 (a is the reference: not symmetric)
// Two points coincide when IsCloseTo holds for x and for y; a vector is negligible when both
// components are. Lengths of vectors square in single precision, count a sum of squares at or
// below 1e-6 as 0 and take the root in double precision. The angle constants are those of ten
// significant digits (pi 3.141592654).
//
// The intersection functions keep the prepared first segment in module state, so one segment
// can be tested against many after one SetFirstSegment; use them from one thread at a time.
#include "base/RPArray.h"

using FloatPoint = RPoint;

struct DVector3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Rectangle with y upwards: top is the larger y.
struct FloatRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  // 0 when both ends lie on the same outer side of the rectangle (strictly), else 1.
  int MayCrossSegment(float x1, float y1, float x2, float y2) const;
};

namespace geometry {
constexpr double kPi = 3.141592654;
constexpr double kTwoPi = 6.283185308;
constexpr double kHalfPi = 1.570796327;
}  // namespace geometry

bool IsNegligible(double d);
bool IsCloseTo(double a, double b);
bool PointsCoincide(const FloatPoint& a, const FloatPoint& b);
bool IsVectorNegligible(const FloatPoint& v);

// a > min(b, c) - tol and a < max(b, c) + tol.
bool IsBetween(double a, double b, double c, double tol);

double Distance2D(float x1, float y1, float x2, float y2);
double Distance2DInt(int x1, int y1, int x2, int y2);
// The distance when it does not exceed limit; a positive difference above limit returns early.
double DistanceBounded(float x1, float y1, float x2, float y2, double limit);
double PointDistance(const FloatPoint& a, const FloatPoint& b);
double SquaredDistance(const FloatPoint& a, const FloatPoint& b);
double VectorLength(const FloatPoint& v);
double VectorLengthSquared(const FloatPoint& v);
double DotProduct2D(const FloatPoint& a, const FloatPoint& b);
void AddPoints(const FloatPoint& a, const FloatPoint& b, FloatPoint& out);
// out = b - a; 0 when out is negligible, else 1.
int VectorBetween(const FloatPoint& a, const FloatPoint& b, FloatPoint& out);

// Distance of p from the segment a-b (mode 0) or from its line (any other mode); nearest (may
// be null) receives the nearest point.
double SegmentDistance(const FloatPoint& a, const FloatPoint& b, const FloatPoint& p, FloatPoint* nearest, int mode);
double DistanceToSegmentNearest(FloatPoint p, FloatPoint a, FloatPoint b, FloatPoint* nearest, int mode);
double DistanceToSegment(FloatPoint p, FloatPoint a, FloatPoint b, int mode);
double DistanceToSegmentInt(int px, int py, int ax, int ay, int bx, int by, int mode);
// Unless mode is 1, a point outside the segment's box widened by tol returns 2 tol + 0.001
// without touching nearest.
double DistanceToSegmentWithin(FloatPoint p, FloatPoint a, FloatPoint b, double tol, FloatPoint* nearest, int mode);

// Exact test without tolerance.
bool IsPointOnLine(float px, float py, float x1, float y1, float x2, float y2);
// 1 when p lies on the segment a-b (mode 2 skips the perpendicular test), else 0.
int IsPointOnSegment(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b, int mode);

double TrapezoidArea(double a, double b, double h);
// Inner length of a mitred frame section: outer - (cot(angle1) - cot(angle2)) * width; 0 when
// either angle is exactly 0.
double MitredInnerLength(double outerLength, double width, double angle1, double angle2);

// 0 outside, 1 inside, 2 on an edge, 3 on a vertex or undecidable.
int PointInPolygon(const FloatPoint& p, const CRPArray& polygon, int flags);

// Intersection codes: 0 none; 1 end to end; 2 at an end of exactly one segment (T);
// -2 a proper crossing; -3 collinear overlap; -4 a degenerate segment.
// Modes: 0 two bounded segments; 1 two infinite lines; other: first infinite, second bounded.
int SetFirstSegment(const FloatPoint& start, const FloatPoint& end, int mode);
int IntersectWithFirstSegment(const FloatPoint& b1, const FloatPoint& b2, double* tA, double* tB);
int IntersectionCodeWithFirstSegment(const FloatPoint& b1, const FloatPoint& b2);
int IntersectSegments(const FloatPoint& a1, const FloatPoint& a2, const FloatPoint& b1, const FloatPoint& b2,
                      FloatPoint* point, double* t, int mode);

// Positive for counter-clockwise order; 0 for an empty polygon.
double PolygonSignedArea(const CRPArray& polygon);
int PolygonBoundsMax(const CRPArray& polygon, FloatPoint& out);
int PolygonBoundsMin(const CRPArray& polygon, FloatPoint& out);

// Angle codes: 0 a vector too short (angle pi); 2 opposite directions or an angle within
// tolerance of pi; 1 otherwise.
// Angle in [0, 2 pi), measured clockwise from u to w.
int AngleBetweenVectors(const FloatPoint& u, const FloatPoint& w, double& angle);
// Angle in (-pi, pi], positive for a clockwise turn from u to w.
int SignedAngleBetweenVectors(const FloatPoint& u, const FloatPoint& w, double& angle);
int AngleAtVertex(const FloatPoint& p, const FloatPoint& vertex, const FloatPoint& q, double& angle);
// The angle step of PointInPolygon; flags bit 0 selects the stricter length and direction tests.
int VectorTurnAngle(const FloatPoint& u, const FloatPoint& w, double& angle, int flags);

// out = a x b; mode 2 forms only out.z (out.x and out.y 0).
void CrossProduct3D(const DVector3& a, const DVector3& b, DVector3& out, int mode);
