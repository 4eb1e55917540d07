/*
 * Checks the geometry of unit normals, planes, bounding boxes and local coordinate systems in two
 * ways. Simple inputs are compared with values worked out by hand, while sets of skewed inputs are
 * tested by the properties that must hold for them, such as a point lying on its plane or two
 * matrices cancelling out. Results that pass through several roundings get an explicit tolerance.
 * The mitre test also compares two routes to the same edge, the plane projection and the band
 * builder.
 */
#include "geometry/Plane.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/TempBand3D.h"

namespace {

double Length(const CNormal& n) { return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z); }

// Keeps the lines and ignores the polygon calls, since the axes test reads nothing but lines.
struct LineSink : GLSink {
  struct L {
    CDPoint3D a, b;
    float r, g, bl;
  };
  std::vector<L> lines;
  void BeginPolygon() override {}
  void Colour(float, float, float) override {}
  void Vertex(double, double, double) override {}
  void EndPolygon() override {}
  void Line(const CDPoint3D& a, const CDPoint3D& b, float r, float g, float bl) override { lines.push_back({a, b, r, g, bl}); }
};

}  // namespace

TEST(NormalTest, UnitAndPerpendicular) {
  const CNormal n(3, 0, 4);
  EXPECT_DOUBLE_EQ(n.x, 0.6);
  EXPECT_DOUBLE_EQ(n.y, 0);
  EXPECT_DOUBLE_EQ(n.z, 0.8);
  const CDPoint3D vectors[] = {{1, 2, 3}, {-4, 0.5, 9}, {0, 0, -7}, {1e4, 1e-3, 2}, {0.1, 0.2, 0.3}};
  for (const CDPoint3D& a : vectors)
    for (const CDPoint3D& b : vectors) {
      const CNormal na(a), nb(b);
      EXPECT_NEAR(Length(na), 1, 1e-15);
      // A vector crossed with itself is zero and has no direction to normalise, so the pair is
      // skipped by address.
      if (&a == &b) continue;
      const CNormal c = na.Cross(nb);
      EXPECT_NEAR(Length(c), 1, 1e-14);
      // Perpendicular to both: the step from the origin along a or along b.
      EXPECT_TRUE(c.IsPerpendicular({0, 0, 0}, na.AsPoint()));
      EXPECT_TRUE(c.IsPerpendicular({5, 5, 5}, CDPoint3D{5, 5, 5}.Plus(nb.AsPoint())));
      // Right-handed: (a x b) . (a x b) > 0 along the raw cross product.
      EXPECT_GT(c.Dot(a.Cross(b)), 0);
    }
  // The step has a component of 1e-3 along the normal, so the tolerance must be tighter than that.
  EXPECT_FALSE(CNormal(1, 0, 0).IsPerpendicular({0, 0, 0}, {1e-3, 1, 0}));
  const CNormal m = n.Negated();
  EXPECT_DOUBLE_EQ(m.x, -0.6);
  EXPECT_DOUBLE_EQ(m.z, -0.8);
  // The sum is normalised again: (1, 1, 0) has length sqrt(2), which leaves sqrt(0.5) in x and y.
  const CNormal s = CNormal(1, 0, 0).Plus({0, 1, 0});
  EXPECT_DOUBLE_EQ(s.x, std::sqrt(0.5));
  EXPECT_DOUBLE_EQ(s.y, std::sqrt(0.5));
}

TEST(NormalTest, MatchesWithinCopiesOnlyANearNormal) {
  const CNormal n(1, 2, 2);
  CNormal same = n;
  EXPECT_TRUE(n.MatchesWithin(same));
  CNormal near = n;
  // A match overwrites its argument, so the test works on copies. The tolerance lies between the
  // 4e-7 accepted here and the 2e-6 refused below.
  near.x += 4e-7;
  EXPECT_TRUE(n.MatchesWithin(near));
  EXPECT_EQ(near.x, n.x);  // took this normal's components
  CNormal far = n;
  far.x += 2e-6;
  const double before = far.x;
  EXPECT_FALSE(n.MatchesWithin(far));
  EXPECT_EQ(far.x, before);
}

TEST(PlaneTest, LinesMeetThePlaneOnIt) {
  const CPlane ground(CNormal(0, 0, 1), {0, 0, -5});
  CDPoint3D q;
  // The two points give a direction and not a segment: the hit at z = -5 lies well beyond the
  // second point at z = -1.
  ground.IntersectLine({3, 4, 0}, {3, 4, -1}, q);
  EXPECT_DOUBLE_EQ(q.x, 3);
  EXPECT_DOUBLE_EQ(q.y, 4);
  EXPECT_DOUBLE_EQ(q.z, -5);
  // d is minus the normal times the plane's point, -(1 * -5) = 5, so points on the plane satisfy
  // ax + by + cz + d = 0.
  EXPECT_DOUBLE_EQ(ground.d, 5);

  const CPlane planes[] = {CPlane(CNormal(1, 1, 1), {10, 0, 0}), CPlane(CNormal(0, -3, 4), {2, 7, -1}),
                           CPlane(CNormal(-0.2, 0.9, 0.1), {-500, 300, 40})};
  // No line may run parallel to a plane, or there would be no single meeting point. The third
  // direction (6, 5, 4) against the normal (0, -3, 4) still gives -15 + 16 = 1 before normalising.
  const CDPoint3D lines[][2] = {{{0, 0, 0}, {1, 2, 3}}, {{100, -50, 2}, {99, -49, 0}}, {{-3, -3, -3}, {3, 2, 1}}};
  for (const CPlane& p : planes) {
    EXPECT_NEAR(std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c), 1, 1e-15);
    EXPECT_EQ(p.Side(p.GetPoint()), 0);
    for (const auto& l : lines) {
      p.IntersectLine(l[0], l[1], q);
      EXPECT_NEAR(p.Distance(q), 0, 1e-9);
      EXPECT_EQ(p.Side(q), 0);
      // The point lies on the line: q - l0 is parallel to l1 - l0.
      const CDPoint3D c = q.Minus(l[0]).Cross(l[1].Minus(l[0]));
      EXPECT_NEAR(c.Dot(c), 0, 1e-12);
      // Moving off along the normal changes the side.
      const CNormal& n = p.GetNormal();
      EXPECT_EQ(p.Side(q.Plus({n.x, n.y, n.z})), 1);
      EXPECT_EQ(p.Side(q.Minus({n.x, n.y, n.z})), -1);
      // Side treats a thin layer about the plane as on it. Without that, the rounding in a
      // computed meeting point would put it on one side or the other.
      EXPECT_EQ(p.Side(q.Plus({n.x * 1e-8, n.y * 1e-8, n.z * 1e-8})), 0);
    }
  }
}

TEST(PlaneTest, ProfilesProjectAlongDepthOntoMitrePlanes) {
  // A profile 25 across (y), with one point at depth -1 (a line to a fixed depth -1 would be
  // no line at all there).
  CDPolyLine3DWithTemp p;
  p.AddPoint(0, 0, 0, 10, 1);
  p.AddPoint(5, 10, -1, 12, 1);
  p.AddPoint(20, 25, 3, 14, 0);
  // The y values run from 0 to 25, so f equals the inset and the plane is 25y + 25z = 0, or z =
  // -y. The point at y = 10 lands at z = -10, whatever its own depth was.
  const double f = p.RangeY(), inset = 25;
  const CPlane mitre(CNormal(0, inset, f), {0, 0, 0});
  CDPolyLine3DWithTemp out;
  out.AddPoint(99, 99, 99, 0, 0);  // kept: out is not cleared
  ASSERT_EQ(p.ProjectOntoPlane(mitre, out), 1);
  ASSERT_EQ(out.GetSize(), 4);
  CDPolyLine3DWithTemp e[4];
  ASSERT_TRUE(p.BuildBandEdges(inset, 0, 1000, 0.3, 0.7, e[0], e[1], e[2], e[3]));
  for (int i = 0; i < 3; ++i) {
    // Index i + 1 steps over the point that was in out before the projection.
    const CDPoint3DWithTemp& q = out.points[static_cast<size_t>(i + 1)];
    EXPECT_DOUBLE_EQ(q.x, p.points[static_cast<size_t>(i)].x);
    EXPECT_DOUBLE_EQ(q.y, p.points[static_cast<size_t>(i)].y);
    EXPECT_NEAR(q.z, -inset * q.y / f, 1e-12);  // the 45-degree mitre
    EXPECT_NEAR(q.z, e[0].points[static_cast<size_t>(i)].z, 1e-12);
    EXPECT_EQ(q.temperature, p.points[static_cast<size_t>(i)].temperature);
    // The edge mark is not carried over: the first two source points have 1, yet their projections
    // have 0.
    EXPECT_EQ(q.edge, 0);
  }
  // A plane along the depth cannot be reached by moving along it.
  CDPolyLine3DWithTemp none;
  // This normal has no z component, so a move in depth never changes the distance to the plane.
  // The call reports 0.
  EXPECT_EQ(p.ProjectOntoPlane(CPlane(CNormal(1, 0, 0), {0, 0, 0}), none), 0);
}

TEST(BoxTest, UnionCentreAndRadius) {
  CBox box;
  box.Union(CBox({-1, -2, -3}, {1, 2, 3}));
  EXPECT_EQ(box.min.x, -1);
  EXPECT_EQ(box.max.z, 3);
  const CDPoint3D c = box.GetCentre();
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(c.z, 0);
  // The radius is half the box's diagonal, from the centre to a corner: sqrt(1 + 4 + 9).
  EXPECT_DOUBLE_EQ(box.GetRadius(), std::sqrt(14.0));
  box.Union(CBox({5, 0, 0}, {7, 1, 1}));
  EXPECT_EQ(box.max.x, 7);
  EXPECT_EQ(box.min.y, -2);
  // The box around a polygon set holds every point of every polygon.
  CDPolygon3DSet set;
  const CDPoint3DWithTemp a[3] = {{0, 0, 0, 1, 1}, {10, 0, -2, 2, 1}, {0, 5, 0, 3, 1}};
  const CDPoint3DWithTemp b[3] = {{-4, 1, 1, 4, 0}, {0, 9, 1, 5, 0}, {1, 1, 8, 6, 0}};
  ASSERT_EQ(set.AddPolygon(a, 3), 1);
  ASSERT_EQ(set.AddPolygon(b, 3), 1);
  // AddPolygon keeps the temperature but clears the edge mark, which was 1 on this point.
  EXPECT_EQ(set.At(0).points[1].edge, 0);
  EXPECT_EQ(set.At(1).points[2].temperature, 6);
  const CBox s = set.GetBoundingBox();
  // The limits come from both polygons: x = -4 from the second, z = -2 and x = 10 from the first.
  EXPECT_EQ(s.min.x, -4);
  EXPECT_EQ(s.min.z, -2);
  EXPECT_EQ(s.max.x, 10);
  EXPECT_EQ(s.max.y, 9);
  EXPECT_EQ(s.max.z, 8);
}

TEST(WorkCorSysTest, MatricesAgreeWithTheAxes) {
  CWorkCorSys sys;
  // The arguments are the origin, the local x axis and the local y axis. The z axis follows as x
  // cross y: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
  sys.Set({10, 20, 0}, CNormal(0, 0, 1), CNormal(0, 1, 0));
  EXPECT_EQ(sys.AxisZ().x, -1);
  const CDPoint3D w = sys.LocalToWorld({1, 2, 3});
  // The origin plus 1 along x, 2 along y and 3 along z: (10 - 3, 20 + 2, 0 + 1) = (7, 22, 1).
  EXPECT_DOUBLE_EQ(w.x, 7);
  EXPECT_DOUBLE_EQ(w.y, 22);
  EXPECT_DOUBLE_EQ(w.z, 1);
  // Turned by 0.3 radians about world z, so that the matrices hold entries other than 0 and 1 and
  // a swapped row and column would show.
  const CWorkCorSys turned({3, -4, 5}, CDPoint3D{std::cos(0.3), std::sin(0.3), 0}, CDPoint3D{-std::sin(0.3), std::cos(0.3), 0});
  for (const CWorkCorSys* s : {static_cast<const CWorkCorSys*>(&sys), &turned}) {
    const CMatrix4 p = s->WorldToLocalMatrix().Multiply(s->LocalToWorldMatrix());
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(p.Get(i, j), i == j ? 1 : 0, 1e-14);
    // The fourth component must be 1 for the matrix to apply the origin's shift as well as the
    // rotation.
    const double local[4] = {1.5, -2, 7, 1};
    double world[4];
    s->LocalToWorldMatrix().Transform(local, world);
    const CDPoint3D d = s->LocalToWorld({1.5, -2, 7});
    EXPECT_NEAR(world[0], d.x, 1e-12);
    EXPECT_NEAR(world[1], d.y, 1e-12);
    EXPECT_NEAR(world[2], d.z, 1e-12);
    double back[4];
    s->WorldToLocalMatrix().Transform(world, back);
    EXPECT_NEAR(back[0], 1.5, 1e-12);
    EXPECT_NEAR(back[2], 7, 1e-12);
  }
  LineSink sink;
  sys.DrawAxes(sink, 150);
  ASSERT_EQ(sink.lines.size(), 3u);
  EXPECT_EQ(sink.lines[0].r, 1);
  EXPECT_EQ(sink.lines[1].g, 1);
  EXPECT_EQ(sink.lines[2].bl, 1);
  EXPECT_DOUBLE_EQ(sink.lines[0].b.z, 150);   // local x is world z
  EXPECT_DOUBLE_EQ(sink.lines[2].b.x, -140);  // local z is world -x
  // Each axis is drawn outwards from the system's origin, at world x = 10.
  for (const auto& l : sink.lines) EXPECT_EQ(l.a.x, 10);
}
