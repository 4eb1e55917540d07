/*
 * Checks areas, point and segment tests, distances, angles and tolerances in the plane against
 * hand-worked values. Points are stored in single precision, so several cases lie far from the
 * origin, where neighbouring floats are far apart. Most routines answer with a small integer code
 * and write points or parameters through optional pointers. The tests therefore check the code
 * first, then the outputs, which are often preset to values that cannot be a right answer. Many
 * cases are repeated with the vertices reversed or the two segments exchanged, which must not
 * alter the outcome beyond the sign of an area.
 */
#include "geometry/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

CRPArray Polygon(const std::vector<RPoint>& points) {
  CRPArray a;
  for (const RPoint& p : points) a.AddPoint(p.x, p.y);
  return a;
}

// Same corners walked the other way round, so a counter-clockwise list becomes clockwise.
CRPArray Reversed(const std::vector<RPoint>& points) { return Polygon(std::vector<RPoint>(points.rbegin(), points.rend())); }

CRPArray Shifted(const std::vector<RPoint>& points, float dx, float dy) {
  CRPArray a;
  // The sums are rounded to single precision, so a shifted shape can differ slightly from its
  // source.
  for (const RPoint& p : points) a.AddPoint(p.x + dx, p.y + dy);
  return a;
}

// Corners run counter-clockwise from (radius, 0). A hexagon of radius 1 also has sides of length
// 1.
std::vector<RPoint> RegularPolygon(int n, double radius) {
  std::vector<RPoint> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    points.push_back(RPoint{static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
  }
  return points;
}

}  // namespace

TEST(PlaneGeometry, SignedAreasFollowTheShoelaceFormula) {
  struct Case {
    const char* name;
    std::vector<RPoint> points;  // counter-clockwise
    double area;
  };
  // The far shapes test the precision of the sum. In single precision a product such as 3000 *
  // 2000 = 6e6 is only known in steps of 0.5, far too coarse for an area of 2.25.
  const std::vector<Case> cases = {
      {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0},
      {"3-4 right triangle", {{0, 0}, {3, 0}, {0, 4}}, 6.0},
      {"L-shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3.0},
      {"regular hexagon of side 1", RegularPolygon(6, 1.0), 3.0 * std::sqrt(3.0) / 2.0},
      // A small shape far from the origin, as a KALDE model of a section places it.
      {"1.5 square at (3000, 2000)", {{3000, 2000}, {3001.5f, 2000}, {3001.5f, 2001.5f}, {3000, 2001.5f}}, 2.25},
      {"thin strip at (-8000, 12000)", {{-8000, 12000}, {-7000, 12000}, {-7000, 12000.25f}, {-8000, 12000.25f}}, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(PolygonSignedArea(Polygon(c.points)), c.area, 1e-5);
    // Clockwise order flips the sign; a translation changes nothing.
    EXPECT_NEAR(PolygonSignedArea(Reversed(c.points)), -c.area, 1e-5);
    // Looser than above: near 250 a float moves in steps of about 1.5e-5, so the corners of the
    // shifted hexagon are rounded.
    EXPECT_NEAR(PolygonSignedArea(Shifted(c.points, 250.0f, -125.0f)), c.area, 1e-3);
  }
  EXPECT_EQ(PolygonSignedArea(CRPArray()), 0.0);
}

TEST(PlaneGeometry, PointInPolygonCodes) {
  const std::vector<RPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    const char* name;
    RPoint point;
    int code;
  };
  // Code 1 is inside, 0 outside, 2 on an edge and 3 at a corner. A corner wins over the two edges
  // that meet there, and it has a tolerance: 0.0005 away still counts.
  const std::vector<Case> cases = {
      {"centre", {5, 5}, 1},
      {"outside", {15, 5}, 0},
      {"far outside", {-40, 70}, 0},
      {"mid-edge", {5, 0}, 2},
      {"mid left edge", {0, 5}, 2},
      {"corner", {10, 10}, 3},
      {"0.0005 from a corner", {10.0005f, 10}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PointInPolygon(c.point, Polygon(square), 1), c.code);
    // The order of the vertices does not change the answer.
    EXPECT_EQ(PointInPolygon(c.point, Reversed(square), 1), c.code);
  }
}

TEST(PlaneGeometry, SegmentIntersectionCodesDoNotDependOnTheOrder) {
  struct Case {
    const char* name;
    RPoint a1, a2, b1, b2;
    int code;
  };
  // Code -2 is a crossing inside both segments, 1 a shared end, 2 an end of one segment inside the
  // other, -3 an overlap along one line and 0 no contact. Every code is the same when the two
  // segments are exchanged.
  const std::vector<Case> cases = {
      {"crossing", {0, 0}, {10, 0}, {5, -5}, {5, 5}, -2},
      {"crossing diagonals", {0, 0}, {10, 10}, {0, 10}, {10, 0}, -2},
      {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, 0},
      {"apart", {0, 0}, {10, 0}, {20, -5}, {20, 5}, 0},
      {"collinear overlap", {0, 0}, {10, 0}, {5, 0}, {15, 0}, -3},
      {"T-junction", {0, 0}, {10, 0}, {5, 0}, {5, 5}, 2},
      {"end to end at a corner", {0, 0}, {10, 0}, {10, 0}, {10, 5}, 1},
      {"end to end collinear", {0, 0}, {10, 0}, {10, 0}, {20, 0}, 1},
      {"vertical collinear overlap", {0, 0}, {0, 10}, {0, 5}, {0, 15}, -3},
      // 4 mm of overlap stays an overlap a hundred metres from the origin.
      {"collinear overlap far out", {100000, 0}, {100010, 0}, {100006, 0}, {100020, 0}, -3},
      {"vertical overlap far out", {0, -100000}, {0, -100010}, {0, -100006}, {0, -100020}, -3},
      {"end to end far out", {100000, 0}, {100010, 0}, {100010, 0}, {100020, 0}, 1},
      // Parallel diagonals 0.07 mm apart are parallel, not an overlap, ten metres out as at the
      // origin; on one line there they still overlap.
      {"parallel diagonals 0.07 mm apart", {0, 0}, {10, 10}, {5.05f, 4.95f}, {15.05f, 14.95f}, 0},
      {"parallel diagonals far out", {0, 1e4f}, {10, 1e4f + 10}, {5.05f, 1e4f + 4.95f}, {15.05f, 1e4f + 14.95f}, 0},
      {"parallel verticals far out", {1e4f, 0}, {1e4f, 10}, {1e4f + 0.05f, 5}, {1e4f + 0.05f, 15}, 0},
      {"diagonal overlap far out", {0, 1e4f}, {10, 1e4f + 10}, {5, 1e4f + 5}, {15, 1e4f + 15}, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IntersectSegments(c.a1, c.a2, c.b1, c.b2, nullptr, nullptr, 0), c.code);
    EXPECT_EQ(IntersectSegments(c.b1, c.b2, c.a1, c.a2, nullptr, nullptr, 0), c.code);
  }
  RPoint point{};
  double t = -1;
  EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {5, -5}, {5, 5}, &point, &t, 0), -2);
  EXPECT_FLOAT_EQ(point.x, 5);
  EXPECT_FLOAT_EQ(point.y, 0);
  // The crossing (5, 0) lies halfway along the first segment.
  EXPECT_DOUBLE_EQ(t, 0.5);
  double tA = -1, tB = -1;
  // SetFirstSegment keeps a segment for the IntersectWithFirstSegment calls that follow and
  // returns 0 when it accepts it. It has to come first, hence the ASSERT.
  ASSERT_EQ(SetFirstSegment({0, 0}, {10, 0}, 0), 0);
  EXPECT_EQ(IntersectWithFirstSegment({10, 0}, {20, 0}, &tA, &tB), 1);
  // The parameters run from 0 at a segment's start to 1 at its end: the touch at (10, 0) ends the
  // first segment and starts the second.
  EXPECT_EQ(tA, 1);
  EXPECT_EQ(tB, 0);
  // Collinear segments meeting end to end, each running either way: the touch point is the
  // shared end, and each parameter names that end of its own segment.
  struct Touch {
    RPoint a1, a2, b1, b2, at;
    double tA, tB;
  } touches[] = {
      {{0, 0}, {10, 0}, {10, 0}, {20, 0}, {10, 0}, 1, 0},
      {{10, 0}, {0, 0}, {10, 0}, {20, 0}, {10, 0}, 0, 0},
      {{0, 0}, {10, 0}, {20, 0}, {10, 0}, {10, 0}, 1, 1},
      {{10, 0}, {0, 0}, {20, 0}, {10, 0}, {10, 0}, 0, 1},
      {{10, 0}, {20, 0}, {0, 0}, {10, 0}, {10, 0}, 0, 1},
      {{20, 0}, {10, 0}, {0, 0}, {10, 0}, {10, 0}, 1, 1},
      {{0, 5}, {0, -5}, {0, 5}, {0, 25}, {0, 5}, 0, 0},
      {{3, 3}, {0, 0}, {3, 3}, {6, 6}, {3, 3}, 0, 0},
  };
  for (const Touch& c : touches) {
    SCOPED_TRACE(testing::Message() << c.a1.x << "," << c.a1.y << " -> " << c.a2.x << "," << c.a2.y << " with "
                                    << c.b1.x << "," << c.b1.y << " -> " << c.b2.x << "," << c.b2.y);
    // No expected coordinate or parameter is negative, so -1 reveals an output that was not
    // written.
    RPoint at{-1, -1};
    double ta = -1;
    ASSERT_EQ(IntersectSegments(c.a1, c.a2, c.b1, c.b2, &at, &ta, 0), 1);
    EXPECT_FLOAT_EQ(at.x, c.at.x);
    EXPECT_FLOAT_EQ(at.y, c.at.y);
    EXPECT_EQ(ta, c.tA);
    double pa = -1, pb = -1;
    ASSERT_EQ(SetFirstSegment(c.a1, c.a2, 0), 0);
    ASSERT_EQ(IntersectWithFirstSegment(c.b1, c.b2, &pa, &pb), 1);
    EXPECT_EQ(pa, c.tA);
    EXPECT_EQ(pb, c.tB);
  }
  // A first segment shorter than the tolerance is degenerate before any test.
  EXPECT_EQ(IntersectSegments({0, 0}, {0.0005f, 0}, {5, -5}, {5, 5}, nullptr, nullptr, 0), -4);
  // As infinite lines, segments far apart still cross.
  EXPECT_EQ(IntersectSegments({0, 0}, {1, 0}, {5, 3}, {5, 4}, nullptr, nullptr, 1), -2);
}

TEST(PlaneGeometry, PointSegmentDistancesOfThreeFourFiveTriangles) {
  struct Case {
    const char* name;
    RPoint a, b, p;
    int mode;
    double distance;
    RPoint nearest;
  };
  // Mode 0 measures to the segment, so the nearest point stops at an end: (11, 4) is (3, 4) away
  // from (8, 0), which gives 5. Mode 1 measures to the endless line, where (-3, -4) is only 4 from
  // (-3, 0). In the slanted case 3 * 4 + 4 * (-3) = 0 puts the foot exactly on the start.
  const std::vector<Case> cases = {
      {"beside the middle", {0, 0}, {8, 0}, {4, 3}, 0, 3.0, {4, 0}},
      {"behind the start", {0, 0}, {8, 0}, {-3, -4}, 0, 5.0, {0, 0}},
      {"behind the far end", {0, 0}, {8, 0}, {11, 4}, 0, 5.0, {8, 0}},
      {"behind the start, to the line", {0, 0}, {8, 0}, {-3, -4}, 1, 4.0, {-3, 0}},
      {"slanted segment", {0, 0}, {3, 4}, {4, -3}, 0, 5.0, {0, 0}},
      {"on a slanted segment's perpendicular", {0, 0}, {6, 8}, {3 - 4, 4 + 3}, 0, 5.0, {3, 4}},
      {"long segment, nearly in line", {0, 0}, {1000, 0}, {600, 3}, 0, 3.0, {600, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RPoint nearest{-99, -99};
    EXPECT_NEAR(SegmentDistance(c.a, c.b, c.p, &nearest, c.mode), c.distance, 1e-4);
    EXPECT_NEAR(nearest.x, c.nearest.x, 1e-3);
    EXPECT_NEAR(nearest.y, c.nearest.y, 1e-3);
    // The returned distance and the returned point have to agree with each other.
    EXPECT_NEAR(Distance2D(c.p.x, c.p.y, nearest.x, nearest.y), c.distance, 1e-3);
  }
  // Outside the segment's widened box the answer is 2 tol + 0.001, nearest untouched.
  RPoint untouched{7, 7};
  // The segment ends at y = 3 and the box at 3.1, so (1, 5) is outside. The result 2 * 0.1 + 0.001
  // is not the true distance of about 2.24, just a value above the tolerance.
  EXPECT_DOUBLE_EQ(DistanceToSegmentWithin({1, 5}, {0, 0}, {0, 3}, 0.1, &untouched, 0), 0.201);
  EXPECT_EQ(untouched.x, 7);
  // Far from the origin single precision cannot place a midpoint between the ends of a long
  // segment: the halving still ends, with a distance near the true 0.1.
  const double far = SegmentDistance({1e10f, 0}, {1e10f + 1024, 1}, {1e10f + 1024, 0.9f}, nullptr, 0);
  EXPECT_TRUE(std::isfinite(far));
  EXPECT_LT(far, 1.0);
  EXPECT_DOUBLE_EQ(Distance2D(0, 0, 3, 4), 5.0);
  EXPECT_DOUBLE_EQ(DistanceBounded(0, 0, -3, -4, 10), 5.0);
}

TEST(PlaneGeometry, FrameSectionFormulas) {
  // (1000 + 900) / 2 * 50 = 47500; lengths with a negative sign give the same area.
  EXPECT_DOUBLE_EQ(TrapezoidArea(1000, 900, 50), 47500.0);
  EXPECT_DOUBLE_EQ(TrapezoidArea(-1000, -900, 50), 47500.0);
  const double quarter = M_PI / 4;
  // Both ends mitred at 45 degrees inwards: the inner edge is shorter by a width at each end.
  EXPECT_NEAR(MitredInnerLength(1000, 50, quarter, 3 * quarter), 900.0, 1e-6);
  // Equal angles make the two cuts parallel: what the inner edge loses at one end it gains at the
  // other, 1000 - 50 + 50.
  EXPECT_NEAR(MitredInnerLength(1000, 50, quarter, quarter), 1000.0, 1e-6);
  // A cut at angle 0 runs along the edge and never reaches the inner one, so the result is 0.
  EXPECT_EQ(MitredInnerLength(1000, 50, 0, quarter), 0.0);
}

TEST(PlaneGeometry, InteriorAnglesOfConvexPolygonsSumToNMinusTwoPi) {
  for (int n = 3; n <= 12; ++n) {
    SCOPED_TRACE(n);
    const std::vector<RPoint> points = RegularPolygon(n, 100.0);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      double angle = 0;
      // Adding n - 1 instead of subtracting 1 keeps the index from going negative at i = 0. In a
      // hexagon each angle is 4 pi / 6, or 120 degrees.
      EXPECT_EQ(AngleAtVertex(points[(i + n - 1) % n], points[i], points[(i + 1) % n], angle), 1);
      EXPECT_NEAR(angle, (n - 2) * M_PI / n, 1e-4);
      sum += angle;
    }
    EXPECT_NEAR(sum, (n - 2) * M_PI, 1e-3);
  }
  double angle = 0;
  // Opposite vectors have their own code 2 with the angle pi; a zero vector has no direction and
  // gives code 0.
  EXPECT_EQ(AngleBetweenVectors({1, 0}, {-1, 0}, angle), 2);
  EXPECT_NEAR(angle, geometry::kPi, 1e-9);
  EXPECT_EQ(AngleBetweenVectors({0, 0}, {1, 0}, angle), 0);
  // Clockwise from u to w is positive.
  EXPECT_EQ(SignedAngleBetweenVectors({0, 1}, {1, 0}, angle), 1);
  EXPECT_NEAR(angle, M_PI / 2, 1e-6);
  EXPECT_EQ(SignedAngleBetweenVectors({1, 0}, {0, 1}, angle), 1);
  EXPECT_NEAR(angle, -M_PI / 2, 1e-6);
}

TEST(PlaneGeometry, TolerancesAndExactTests) {
  // The limit 0.001 itself still counts as negligible.
  EXPECT_TRUE(IsNegligible(0.001));
  EXPECT_FALSE(IsNegligible(0.0011));
  // The allowance grows with the reference value only.
  EXPECT_TRUE(IsCloseTo(1000.0, 1000.05));
  EXPECT_FALSE(IsCloseTo(0.0, 0.05));
  EXPECT_TRUE(IsPointOnLine(5, 5, 0, 0, 10, 10));
  // This test has no tolerance: an offset of about 1e-6 is already off the line.
  EXPECT_FALSE(IsPointOnLine(5, 5.000001f, 0, 0, 10, 10));
  EXPECT_EQ(IsPointOnSegment({5, 0}, {0, 0}, {10, 0}, 0), 1);
  // (11, 0) is on the line but past the end of the segment, while (5, 1) is beside it.
  EXPECT_EQ(IsPointOnSegment({11, 0}, {0, 0}, {10, 0}, 0), 0);
  EXPECT_EQ(IsPointOnSegment({5, 1}, {0, 0}, {10, 0}, 0), 0);
  DVector3 out{};
  // (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4) = (-3, 6, -3).
  CrossProduct3D({1, 2, 3}, {4, 5, 6}, out, 0);
  EXPECT_EQ(out.x, -3);
  EXPECT_EQ(out.y, 6);
  EXPECT_EQ(out.z, -3);
  CrossProduct3D({1, 2, 3}, {4, 5, 6}, out, 2);
  // With mode 2 the z component stays -3 and x is set to 0, replacing the -3 left in out by the
  // call before.
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.z, -3);
  FloatRect box{0, 10, 10, 0};
  // Both ends are left of x = 0, so the segment cannot reach the box. The next one enters at (0,
  // 5).
  EXPECT_EQ(box.MayCrossSegment(-5, 2, -1, 8), 0);
  EXPECT_EQ(box.MayCrossSegment(-5, 2, 5, 8), 1);
}
