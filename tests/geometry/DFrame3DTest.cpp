/*
 * Checks how a section profile is placed in the world and swept into a temperature band. A profile
 * and two corresponding points fix the coordinate system, then the band is built as start, middle
 * and end patches of quads. Band sets are drawn into a sink that only counts, so the expected
 * numbers follow from the profile's point count.
 */
#include "geometry/DFrame3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Needs n of at least 2, since n - 1 divides. Profile(5) gives y = 0, 6.25, 12.5, 18.75, 25.
CDPolyLine3DWithTemp Profile(int n) {
  CDPolyLine3DWithTemp p;
  for (int i = 0; i < n; ++i) p.AddPoint(5.0 * i, 25.0 * i / (n - 1), 0, 10 + i, 0);
  return p;
}

struct CountingSink : GLSink {
  int polygons = 0, vertices = 0;
  void BeginPolygon() override { ++polygons; }
  void Colour(float, float, float) override {}
  void Vertex(double, double, double) override { ++vertices; }
  void EndPolygon() override {}
};

}  // namespace

TEST(DFrame3DTest, PositionPutsLocalPointAOnWorldPointB) {
  CDPositionPoint3D pos;
  pos.SetPosition({1, 2, 0}, {10, 10, 10}, CNormal(1, 0, 0), CNormal(0, 1, 0));
  // With unturned axes the origin is B - A: 10 - 1 = 9, 10 - 2 = 8, 10 - 0 = 10.
  EXPECT_DOUBLE_EQ(pos.GetCoorSys().Origin().x, 9);
  EXPECT_DOUBLE_EQ(pos.GetCoorSys().Origin().y, 8);
  EXPECT_DOUBLE_EQ(pos.GetCoorSys().Origin().z, 10);
  // Turned axes: still local A on world B.
  const CDPoint3D a{3, -7, 2}, b{-100, 40, 5};
  pos.SetPosition(a, b, CNormal(0, 0, 1), CNormal(0, 1, 0));
  const CDPoint3D w = pos.GetCoorSys().LocalToWorld(a);
  EXPECT_NEAR(w.x, b.x, 1e-12);
  EXPECT_NEAR(w.y, b.y, 1e-12);
  EXPECT_NEAR(w.z, b.z, 1e-12);
}

TEST(DFrame3DTest, BandOfAMemberIsAHundredLongWithItsMitres) {
  CDFrame3D frame;
  const CDPolyLine3DWithTemp src = Profile(5);
  ASSERT_EQ(frame.SetPosition(src, {0, 0, 0}, {100, 50, 0}, CNormal(0, 0, 1), CNormal(0, 1, 0)), 1);
  EXPECT_EQ(frame.profile.profile.GetSize(), 5);
  EXPECT_DOUBLE_EQ(frame.GetCoorSys().Origin().x, 100);
  ASSERT_EQ(frame.BuildBand(25, 25), 1);
  // Five points give four quads in each of the three patches, 12 in all.
  EXPECT_EQ(frame.band.QuadCount(), 3 * (5 - 1));
  // The end points below are expected in world coordinates, so the band needs the frame's system
  // first.
  frame.band.SetCoorSys(frame.GetCoorSys());
  CDPoint3D first, last;
  frame.band.GetEndPoints(first, last);
  // The outer corners at y = 0 are the full length apart along the member.
  EXPECT_DOUBLE_EQ(first.x, 100);
  EXPECT_DOUBLE_EQ(last.x, 200);
  EXPECT_DOUBLE_EQ(first.y, 50);
  // At y = 25 the start mitre cuts 25 off (45 degrees).
  const CDPoint3DWithTemp top = frame.band.start.At(3).points[3];
  // Patch points stay local: y is 25 here, not 75.
  EXPECT_DOUBLE_EQ(top.y, 25);
  EXPECT_DOUBLE_EQ(top.z, -25);
  // A profile with no extent across the section cannot be mitred.
  CDFrame3D flat;
  CDPolyLine3DWithTemp line;
  line.AddPoint(0, 0, 0, 1);
  line.AddPoint(5, 0, 0, 2);
  ASSERT_EQ(flat.SetPosition(line, {}, {}, CNormal(0, 0, 1), CNormal(0, 1, 0)), 1);
  EXPECT_EQ(flat.BuildBand(10, 0), 0);
}

TEST(DFrame3DTest, BandSetDrawsEveryBand) {
  CDNonuniformTempBand3DSet set;
  const CDPolyLine3DWithTemp p = Profile(4);
  for (int k = 0; k < 2; ++k) {
    CDPolyLine3DWithTemp e[4];
    ASSERT_TRUE(p.BuildBandEdges(0, 0, 500, 0.3, 0.7, e[0], e[1], e[2], e[3]));
    ASSERT_TRUE(set.Add().BuildPatches(e[0], e[1], e[2], e[3]));
  }
  EXPECT_EQ(set.GetSize(), 2);
  CountingSink sink;
  TemperatureLegend legend;
  set.Draw(sink, legend, true);
  // Two bands, three patches each, three quads between four points: 18 polygons and 72 vertices.
  EXPECT_EQ(sink.polygons, 2 * 3 * 3);
  EXPECT_EQ(sink.vertices, 4 * sink.polygons);
  set.RemoveAll();
  EXPECT_EQ(set.GetSize(), 0);
}
