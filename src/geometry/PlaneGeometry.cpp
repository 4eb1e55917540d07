/*
 * Computes distances, angles, areas and crossings in the plane, mostly on single-precision points
 * with the arithmetic in double. Nearly all decisions rest on IsNegligible and IsCloseTo, whose
 * tolerance is about 0.001 plus a small relative part, so changing them shifts the results
 * throughout. The distance functions lead to SegmentDistanceAt, and the angle functions and
 * PointInPolygon to VectorTurnAngle. Segment crossings take two steps: SetFirstSegment stores one
 * segment in a file-wide variable, then IntersectWithFirstSegment tests others against it.
 */
#include "geometry/PlaneGeometry.h"

#include <algorithm>
#include <cmath>

using geometry::kPi;
using geometry::kTwoPi;

namespace {

// The prepared first segment of the intersection functions.
struct FirstSegment {
  // 0 limits both segments to their ends and 1 treats both as infinite lines; with another value
  // only the second segment is limited.
  int mode = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  double width = 0, height = 0;
  double dx = 0, dy = 0;
};
// Shared by all callers: each SetFirstSegment replaces it, and so does IntersectSegments, after
// which a caller testing against its own segment must set it again.
FirstSegment theFirst;

FloatPoint Minus(const FloatPoint& a, const FloatPoint& b) { return FloatPoint{a.x - b.x, a.y - b.y}; }

}  // namespace

// A quick rejection only: 1 means the segment is not wholly beyond one side. For a rectangle from
// 0 to 10 both ways, the segment (-5,8) to (2,15) gives 1 although it passes outside the corner.
int FloatRect::MayCrossSegment(float x1, float y1, float x2, float y2) const {
  if (x1 < left && x2 < left) return 0;
  if (x1 > right && x2 > right) return 0;
  if (y1 < bottom && y2 < bottom) return 0;
  if (y1 > top && y2 > top) return 0;
  return 1;
}

// Amounts to |d| up to about 0.00100005.
bool IsNegligible(double d) { return std::fabs(d) <= std::fabs(d) * 5e-5 + 0.001; }

// The tolerance grows with a, not b: 0.001 at a = 0 but 0.501 at a = 10000. Swapping the arguments
// can therefore change a borderline result.
bool IsCloseTo(double a, double b) { return std::fabs(a - b) <= std::fabs(a) * 5e-5 + 0.001; }

bool PointsCoincide(const FloatPoint& a, const FloatPoint& b) { return IsCloseTo(a.x, b.x) && IsCloseTo(a.y, b.y); }

bool IsVectorNegligible(const FloatPoint& v) { return IsNegligible(v.x) && IsNegligible(v.y); }

// The order of b and c does not matter. The comparisons are strict, so with tol = 0 the ends
// themselves do not count.
bool IsBetween(double a, double b, double c, double tol) {
  return a > std::min(b, c) - tol && a < std::max(b, c) + tol;
}

double Distance2D(float x1, float y1, float x2, float y2) {
  const double dx = static_cast<double>(x1) - x2;
  const double dy = static_cast<double>(y1) - y2;
  return std::sqrt(dx * dx + dy * dy);
}

double Distance2DInt(int x1, int y1, int x2, int y2) {
  const double dx = static_cast<double>(x1) - x2;
  const double dy = static_cast<double>(y1) - y2;
  return std::sqrt(dx * dx + dy * dy);
}

double DistanceBounded(float x1, float y1, float x2, float y2, double limit) {
  const double dx = static_cast<double>(x1 - x2);
  const double dy = static_cast<double>(y1 - y2);
  if (dx > limit) return dx;
  if (dy > limit) return dy;
  if (IsNegligible(dx)) return std::fabs(dy);
  if (IsNegligible(dy)) return std::fabs(dx);
  return std::sqrt(dx * dx + dy * dy);
}

double VectorLengthSquared(const FloatPoint& v) {
  const float s = v.x * v.x + v.y * v.y;
  // Lengths up to about 0.001 become exactly 0.
  return s <= 1e-6f ? 0.0 : static_cast<double>(s);
}

double VectorLength(const FloatPoint& v) { return std::sqrt(VectorLengthSquared(v)); }

double PointDistance(const FloatPoint& a, const FloatPoint& b) {
  const FloatPoint d = Minus(a, b);
  // The test goes by component, so an offset of (0.0009, 0.0009) gives 0 although its length is
  // about 0.0013.
  return IsVectorNegligible(d) ? 0.0 : VectorLength(d);
}

double SquaredDistance(const FloatPoint& a, const FloatPoint& b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return dx * dx + dy * dy;
}

double DotProduct2D(const FloatPoint& a, const FloatPoint& b) { return a.x * b.x + a.y * b.y; }

void AddPoints(const FloatPoint& a, const FloatPoint& b, FloatPoint& out) { out = FloatPoint{a.x + b.x, a.y + b.y}; }

// out is written even when 0 is returned for coinciding points.
int VectorBetween(const FloatPoint& a, const FloatPoint& b, FloatPoint& out) {
  out = Minus(b, a);
  return IsVectorNegligible(out) ? 0 : 1;
}

namespace {

// Length of the vector by the length rule, 0 when the vector is negligible.
double LengthOrZero(const FloatPoint& v) { return IsVectorNegligible(v) ? 0.0 : VectorLength(v); }

// t is not limited to 0 to 1, so when measuring to the infinite line the point may lie beyond a or
// b.
void SetNearest(FloatPoint* nearest, const FloatPoint& a, const FloatPoint& b, double t) {
  if (nearest == nullptr) return;
  nearest->x = static_cast<float>(a.x + t * (static_cast<double>(b.x) - a.x));
  nearest->y = static_cast<float>(a.y + t * (static_cast<double>(b.y) - a.y));
}

}  // namespace

namespace {

// Mode 0 measures to the segment, any other mode to the infinite line through it. For a = (0,0), b
// = (10,0), p = (3,4): lenAP is 5, cosA is 0.6, the projection is 3, and the distance is the root
// of 25 - 9, that is 4, with (3,0) as the nearest point.
double SegmentDistanceAt(const FloatPoint& a, const FloatPoint& b, const FloatPoint& p, FloatPoint* nearest, int mode,
                         int depth) {
  const FloatPoint ab = Minus(b, a);
  const FloatPoint ap = Minus(p, a);
  const double lenAB = LengthOrZero(ab);
  const double lenAP = LengthOrZero(ap);
  if (IsNegligible(lenAP)) {
    SetNearest(nearest, a, b, 0.0);
    return 0.0;
  }
  if (IsNegligible(lenAB)) {
    SetNearest(nearest, a, b, 0.0);
    return lenAP;
  }
  const double cosA = (static_cast<double>(ap.x) * ab.x + static_cast<double>(ap.y) * ab.y) / (lenAP * lenAB);
  // A right or obtuse angle at a means that p projects to a or behind it, so a is the nearest
  // point.
  if (cosA <= 0 && mode == 0) {
    SetNearest(nearest, a, b, 0.0);
    return lenAP;
  }
  const FloatPoint bp = Minus(p, b);
  const FloatPoint ba = Minus(a, b);
  const double lenBP = LengthOrZero(bp);
  if (IsNegligible(lenBP)) {
    SetNearest(nearest, a, b, 1.0);
    return 0.0;
  }
  const double cosB = (static_cast<double>(bp.x) * ba.x + static_cast<double>(bp.y) * ba.y) / (lenBP * lenAB);
  if (cosB <= 0 && mode == 0) {
    SetNearest(nearest, a, b, 1.0);
    return lenBP;
  }
  // The halves shrink until they are short, except where single precision cannot place a
  // midpoint between the ends: the depth ends that.
  if (lenAB > 100 && (cosA > 0.999 || cosB > 0.999) && depth < 64) {
    // A point almost in line with a long segment: halve the segment, so that the small
    // perpendicular distance is not lost in the subtraction below.
    const FloatPoint m{static_cast<float>((static_cast<double>(a.x) + b.x) * 0.5),
                       static_cast<float>((static_cast<double>(a.y) + b.y) * 0.5)};
    FloatPoint nearA{}, nearB{};
    const double d1 = SegmentDistanceAt(a, m, p, &nearA, mode, depth + 1);
    // This half runs from b to m; SetNearest interpolates between the ends it is given, so nearB
    // is correct despite the reversed direction.
    const double d2 = SegmentDistanceAt(b, m, p, &nearB, mode, depth + 1);
    // In mode 0 the half without the foot of the perpendicular measures to one of its ends, so the
    // smaller distance is the right one.
    if (d2 > d1) {
      if (nearest) *nearest = nearA;
      return d1;
    }
    if (nearest) *nearest = nearB;
    return d2;
  }
  const double proj = cosA * lenAP;
  SetNearest(nearest, a, b, proj / lenAB);
  const double h = lenAP * lenAP - proj * proj;
  // Rounding can push h slightly below zero when p lies on the line, which would make the root not
  // a number.
  return h <= 0 ? 0.0 : std::sqrt(h);
}

}  // namespace

double SegmentDistance(const FloatPoint& a, const FloatPoint& b, const FloatPoint& p, FloatPoint* nearest, int mode) {
  return SegmentDistanceAt(a, b, p, nearest, mode, 0);
}

double DistanceToSegmentNearest(FloatPoint p, FloatPoint a, FloatPoint b, FloatPoint* nearest, int mode) {
  return SegmentDistance(a, b, p, nearest, mode);
}

double DistanceToSegment(FloatPoint p, FloatPoint a, FloatPoint b, int mode) {
  return SegmentDistance(a, b, p, nullptr, mode);
}

double DistanceToSegmentInt(int px, int py, int ax, int ay, int bx, int by, int mode) {
  const FloatPoint p{static_cast<float>(px), static_cast<float>(py)};
  const FloatPoint a{static_cast<float>(ax), static_cast<float>(ay)};
  const FloatPoint b{static_cast<float>(bx), static_cast<float>(by)};
  return SegmentDistance(a, b, p, nullptr, mode);
}

// Outside the segment's box widened by tol, it returns a value greater than any non-negative tol
// without measuring, and nearest is left unwritten. Callers should therefore only compare the
// result with tol. Mode 1 skips the box because the line extends past it.
double DistanceToSegmentWithin(FloatPoint p, FloatPoint a, FloatPoint b, double tol, FloatPoint* nearest, int mode) {
  if (mode != 1) {
    const bool inX = p.x > std::min(a.x, b.x) - tol && p.x < std::max(a.x, b.x) + tol;
    const bool inY = p.y > std::min(a.y, b.y) - tol && p.y < std::max(a.y, b.y) + tol;
    if (!inX || !inY) return 2 * tol + 0.001;
  }
  return SegmentDistance(a, b, p, nearest, mode);
}

bool IsPointOnLine(float px, float py, float x1, float y1, float x2, float y2) {
  // A vertical line has no slope, so it is handled before the division. Both tests demand exact
  // equality, without tolerance.
  if (x1 == x2) return px == x1;
  const float m = (y1 - y2) / (x1 - x2);
  return ((py - m * px) - (y1 - m * x1)) == 0.0f;
}

// Mode 2 leaves out the offset test and asks only whether p projects between the ends: (4,50) then
// counts for the segment (0,0) to (10,0).
int IsPointOnSegment(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b, int mode) {
  const FloatPoint ab = Minus(b, a);
  const FloatPoint ap = Minus(p, a);
  const double len = VectorLength(ab);
  if (IsNegligible(len)) return PointsCoincide(a, p) ? 1 : 0;
  if (mode != 2) {
    // The perpendicular offset: the cross product of the direction and the point's offset,
    // scaled to a distance for segments longer than 1.
    double offset = static_cast<double>(ab.x) * ap.y - static_cast<double>(ab.y) * ap.x;
    if (len > 1) offset /= len;
    if (!IsNegligible(offset)) return 0;
  }
  const double m = (static_cast<double>(ab.x) * ap.x + static_cast<double>(ab.y) * ap.y) / len;
  // There is no tolerance along the segment, unlike across it.
  return m >= 0 && m <= len ? 1 : 0;
}

double TrapezoidArea(double a, double b, double h) { return std::fabs((a + b) * (h * 0.5)); }

// The angles are in radians. With an outer length of 1000, a width of 50 and angles of 45 and 135
// degrees, the cotangents are 1 and -1, giving 1000 - 2 * 50 = 900; two right angles leave the
// length unchanged. An angle of 0 has no finite cotangent and returns 0.
double MitredInnerLength(double outerLength, double width, double angle1, double angle2) {
  if (angle1 == 0 || angle2 == 0) return 0;
  const double cot1 = std::tan(geometry::kHalfPi - angle1);
  const double cot2 = std::tan(geometry::kHalfPi - angle2);
  return outerLength - (cot1 - cot2) * width;
}

// Returns 0 when a vector is too short, 2 when the directions are opposite and 1 otherwise; for 0
// the angle is set to pi. Bit 0 of flags selects the strict test, which checks each length
// separately and accepts only cosines below -0.999999 as opposite, where the loose one starts near
// -0.99895.
int VectorTurnAngle(const FloatPoint& u, const FloatPoint& w, double& angle, int flags) {
  const bool strict = (flags & 1) != 0;
  const double lu = VectorLength(u);
  const double lw = VectorLength(w);
  if (strict ? (lw < 0.001 || lu < 0.001) : (lu * lw < 0.001)) {
    angle = kPi;
    return 0;
  }
  const double c = static_cast<double>(static_cast<float>(u.x * w.x + u.y * w.y)) / (lu * lw);
  // Rounding can lift the cosine above 1, where acos is undefined.
  if (c >= 1) {
    angle = 0;
    return 1;
  }
  if (strict ? (c < -0.999999) : (c <= -1 || std::fabs(c + 1) <= std::fabs(c) * 5e-5 + 0.001)) {
    angle = kPi;
    return 2;
  }
  double a = std::acos(c);
  // With y up, a counterclockwise turn from u to w is negative: (1,0) to (0,1) gives -pi/2.
  if (u.x * w.y > u.y * w.x) a = -a;
  angle = a;
  const float magnitude = static_cast<float>(std::fabs(a));
  return IsCloseTo(magnitude, kPi) ? 2 : 1;
}

int SignedAngleBetweenVectors(const FloatPoint& u, const FloatPoint& w, double& angle) {
  return VectorTurnAngle(u, w, angle, 1);
}

int AngleBetweenVectors(const FloatPoint& u, const FloatPoint& w, double& angle) {
  const int code = VectorTurnAngle(u, w, angle, 1);
  // The range becomes 0 to two pi, measured clockwise with y up, so a counterclockwise quarter
  // turn comes out as 3 pi/2.
  if (angle < 0) angle += kTwoPi;
  return code;
}

int AngleAtVertex(const FloatPoint& p, const FloatPoint& vertex, const FloatPoint& q, double& angle) {
  return AngleBetweenVectors(Minus(p, vertex), Minus(q, vertex), angle);
}

// Adds up the angles under which p sees the edges. Returns 3 when p is at a vertex, 2 when it is
// on an edge, 1 inside and 0 outside or for an empty polygon. Seen from the centre of a square,
// four quarter turns add up to two pi in size, while from outside the turns cancel.
int PointInPolygon(const FloatPoint& p, const CRPArray& polygon, int flags) {
  const int n = polygon.GetSize();
  if (n == 0) return 0;
  FloatPoint v = Minus(polygon.GetAt(0), p);
  if (IsVectorNegligible(v)) return 3;
  double sum = 0;
  // The loop includes i = n to close the outline, which needs GetAt(n) to give the first point
  // again.
  for (int i = 1; i <= n; ++i) {
    const FloatPoint u = Minus(polygon.GetAt(i), p);
    if (IsVectorNegligible(u)) return 3;
    double angle = 0;
    const int code = VectorTurnAngle(v, u, angle, flags);
    if (code == 0) return 3;
    // Neighbouring vertices seen in opposite directions mean that p lies between them, on the
    // edge.
    if (code == 2) return 2;
    sum += angle;
    v = u;
  }
  const float s = static_cast<float>(std::fabs(sum));
  if (IsCloseTo(s, kTwoPi)) return 1;
  if (IsNegligible(std::fabs(sum))) return 0;
  return sum > 5.0 ? 1 : 0;
}

// The segment is stored even when -4 reports that it has no length.
int SetFirstSegment(const FloatPoint& start, const FloatPoint& end, int mode) {
  FirstSegment& f = theFirst;
  f.mode = mode;
  f.x1 = start.x;
  f.y1 = start.y;
  f.x2 = end.x;
  f.y2 = end.y;
  f.minX = std::min(f.x1, f.x2);
  f.maxX = std::max(f.x1, f.x2);
  f.minY = std::min(f.y1, f.y2);
  f.maxY = std::max(f.y1, f.y2);
  f.width = f.maxX - f.minX;
  f.height = f.maxY - f.minY;
  f.dx = f.x2 - f.x1;
  f.dy = f.y2 - f.y1;
  return IsNegligible(f.dx) && IsNegligible(f.dy) ? -4 : 0;
}

// Returns 0 for no contact, 1 when ends meet, 2 when an end of one touches the inside of the
// other, -2 for a crossing inside both, -3 for collinear segments and -4 when one has no length.
// Mode 1 gives -2 for any crossing of the lines. For (0,0) to (10,0) and (4,-5) to (4,5), den is
// -100, tA 0.4 and tB 0.5, so the result is -2.
int IntersectWithFirstSegment(const FloatPoint& b1, const FloatPoint& b2, double* tAOut, double* tBOut) {
  const FirstSegment& f = theFirst;
  double tAStore = 0, tBStore = 0;
  double& tA = tAOut ? *tAOut : tAStore;
  double& tB = tBOut ? *tBOut : tBStore;
  const double bx1 = b1.x, by1 = b1.y, bx2 = b2.x, by2 = b2.y;
  const double bMinX = std::min(bx1, bx2), bMaxX = std::max(bx1, bx2);
  const double bMinY = std::min(by1, by2), bMaxY = std::max(by1, by2);
  if (f.mode == 0) {
    if (f.minX > bMaxX + 0.001 || bMinX > f.maxX + 0.001) return 0;
    if (f.minY > bMaxY + 0.001 || bMinY > f.maxY + 0.001) return 0;
  }
  const double ex = bx1 - bx2, ey = by1 - by2;
  const double wB = bMaxX - bMinX, hB = bMaxY - bMinY;
  const double den = f.dx * ey - f.dy * ex;
  // den is the product of both lengths and the sine of the angle between them. Dividing by the
  // larger extent leaves roughly the sideways drift of the shorter segment, which can be judged as
  // a distance.
  if (IsNegligible(den / std::max(f.height + f.width, hB + wB))) {
    if ((f.width < 0.001 && f.height < 0.001) || (wB < 0.001 && hB < 0.001)) return -4;
    const bool alongY = hB > wB;
    // Collinear when both ends of the second segment lie within the tolerance of the first's
    // line: distances measured from the first segment's start, so that the test is as strict
    // far from the origin as near it (an intercept at the origin would grow with the distance).
    const bool longerA = f.width + f.height >= wB + hB;
    // The longer segment supplies the reference line and the shorter one's ends are measured from
    // it. The -4 return above ensures that length is not zero.
    const double ux = longerA ? f.dx : -ex, uy = longerA ? f.dy : -ey;
    const double ox = longerA ? f.x1 : bx1, oy = longerA ? f.y1 : by1;
    const double length = std::hypot(ux, uy);
    auto offLine = [&](double px, double py) { return ((px - ox) * uy - (py - oy) * ux) / length; };
    const double d1 = longerA ? offLine(bx1, by1) : offLine(f.x1, f.y1);
    const double d2 = longerA ? offLine(bx2, by2) : offLine(f.x2, f.y2);
    if (!IsNegligible(d1) || !IsNegligible(d2)) return 0;
    if (f.mode == 1) return -3;
    const double aMin = alongY ? f.minY : f.minX, aMax = alongY ? f.maxY : f.maxX;
    const double bMin = alongY ? bMinY : bMinX, bMax = alongY ? bMaxY : bMaxX;
    // Collinear segments touch end to end when their ranges meet within 0.001 mm, however far
    // from the origin; the parameters are those of the touching ends along each segment's own
    // direction, whichever way the segments run.
    const double a1 = alongY ? f.y1 : f.x1, b1d = alongY ? by1 : bx1;
    const double aLen = alongY ? f.dy : f.dx, bLen = alongY ? -ey : -ex;
    auto touch = [&](double at) {
      tA = aLen != 0 ? (at - a1) / aLen : 0;
      tB = bLen != 0 ? (at - b1d) / bLen : 0;
      // Snaps to exactly 0 or 1. With the first segment from x = 10 to 0 and the second from 10 to
      // 20, both parameters are 0.
      tA = std::fabs(tA) < 0.5 ? 0 : 1;
      tB = std::fabs(tB) < 0.5 ? 0 : 1;
      return 1;
    };
    if (std::fabs(aMax - bMin) <= 0.001) return touch(aMax);
    if (std::fabs(aMin - bMax) <= 0.001) return touch(aMin);
    tA = 0;
    tB = 0;
    return -3;
  }
  tA = ((bx1 - f.x1) * ey - (by1 - f.y1) * ex) / den;
  const double sA = std::max(f.height, f.width);
  // Multiplying by the extent turns the parameter into a distance: with sA = 1000, tA = 1.0000005
  // overshoots by 0.0005 and still counts as the end.
  const bool atEndA = IsNegligible((tA - 1) * sA);
  const bool atStartA = IsNegligible(tA * sA);
  if (f.mode == 0 && (tA < 0 || tA > 1) && !atEndA && !atStartA) return 0;
  tB = ((f.x1 - bx1) * f.dy - (f.y1 - by1) * f.dx) / den;
  if (f.mode == 1) return -2;
  const double sB = std::max(hB, wB);
  const bool atEndB = IsNegligible((tB - 1) * sB);
  const bool atStartB = IsNegligible(tB * sB);
  if ((tB < 0 || tB > 1) && !atEndB && !atStartB) return 0;
  const bool endA = atEndA || atStartA;
  const bool endB = atEndB || atStartB;
  if (endA) return endB ? 1 : 2;
  return endB ? 2 : -2;
}

int IntersectionCodeWithFirstSegment(const FloatPoint& b1, const FloatPoint& b2) {
  return IntersectWithFirstSegment(b1, b2, nullptr, nullptr);
}

int IntersectSegments(const FloatPoint& a1, const FloatPoint& a2, const FloatPoint& b1, const FloatPoint& b2,
                      FloatPoint* point, double* t, int mode) {
  if (SetFirstSegment(a1, a2, mode) == -4) return -4;
  double tA = 0, tB = 0;
  const int code = IntersectWithFirstSegment(b1, b2, &tA, &tB);
  // In mode 1 collinear lines have no parameters, so point stays unchanged. t is written only when
  // point is also given.
  if (code == 0 || point == nullptr || (mode == 1 && code == -3)) return code;
  point->x = static_cast<float>(a1.x + tA * (static_cast<double>(a2.x) - a1.x));
  point->y = static_cast<float>(a1.y + tA * (static_cast<double>(a2.y) - a1.y));
  if (t) *t = tA;
  return code;
}

// Positive for counterclockwise order with y up: (0,0), (2,0), (2,2), (0,2) sums to 8 and gives 4.
// An empty polygon gives 0.
double PolygonSignedArea(const CRPArray& polygon) {
  const int n = polygon.GetSize();
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const FloatPoint p = polygon.GetAt(i);
    const FloatPoint q = polygon.GetAt(i + 1 == n ? 0 : i + 1);
    // Each term in double: in single precision the products of coordinates a few metres from
    // the origin lose the area of a small polygon altogether.
    sum += static_cast<double>(p.x) * q.y - static_cast<double>(p.y) * q.x;
  }
  return sum * 0.5;
}

// The first point seeds out, so its earlier contents do not matter. For an empty polygon out stays
// unchanged and 0 is returned, which callers must check.
int PolygonBoundsMax(const CRPArray& polygon, FloatPoint& out) {
  const int n = polygon.GetSize();
  for (int i = 0; i < n; ++i) {
    const FloatPoint p = polygon.GetAt(i);
    if (i == 0 || p.x > out.x) out.x = p.x;
    if (i == 0 || p.y > out.y) out.y = p.y;
  }
  return n;
}

int PolygonBoundsMin(const CRPArray& polygon, FloatPoint& out) {
  const int n = polygon.GetSize();
  for (int i = 0; i < n; ++i) {
    const FloatPoint p = polygon.GetAt(i);
    if (i == 0 || p.x < out.x) out.x = p.x;
    if (i == 0 || p.y < out.y) out.y = p.y;
  }
  return n;
}

// Mode 2 ignores the z components and yields only the z of the product. The result is complete
// before it is assigned, so out may be the same object as a or b.
void CrossProduct3D(const DVector3& a, const DVector3& b, DVector3& out, int mode) {
  if (mode == 2) {
    out = DVector3{0, 0, a.x * b.y - a.y * b.x};
    return;
  }
  out = DVector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
