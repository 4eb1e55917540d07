#include <gtest/gtest.h>

#include <cmath>

#include "geometry/TempBand3D.h"

namespace {

struct RecordingSink : GLSink {
  struct Polygon {
    std::vector<CDPoint3D> vertices;
    std::vector<ColourF> colours;
  };
  std::vector<Polygon> polygons;
  bool open = false;
  void BeginPolygon() override {
    ASSERT_FALSE(open);
    open = true;
    polygons.emplace_back();
  }
  void Colour(float r, float g, float b) override { polygons.back().colours.push_back({r, g, b}); }
  void Vertex(double x, double y, double z) override { polygons.back().vertices.push_back({x, y, z}); }
  void EndPolygon() override { open = false; }
};

// A stepped frame profile across a section 25 wide, temperatures rising from the outside in.
CDPolyLine3DWithTemp Profile(int n, double t0, double t1) {
  CDPolyLine3DWithTemp p;
  for (int i = 0; i < n; ++i) p.AddPoint({5.0 * i, 25.0 * i / (n - 1), 0, t0 + (t1 - t0) * i / (n - 1), i > n - 3});
  return p;
}

}  // namespace

TEST(TempBand3DTest, BandEdgesLieOnTheMitreAndCutPlanes) {
  const CDPolyLine3DWithTemp p = Profile(6, 0, 10);
  CDPolyLine3DWithTemp e[4];
  ASSERT_TRUE(p.BuildBandEdges(0, 0, 1000, 0.3, 0.7, e[0], e[1], e[2], e[3]));
  const double z[4] = {0, -300, -700, -1000};
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(e[k].GetSize(), 6);
    for (int i = 0; i < 6; ++i) {
      EXPECT_DOUBLE_EQ(e[k].points[i].z, z[k]);
      EXPECT_DOUBLE_EQ(e[k].points[i].temperature, p.points[i].temperature);
      EXPECT_EQ(e[k].points[i].edge, 0);
    }
  }
  // Insets equal to the section width: 45-degree mitres at both ends.
  ASSERT_TRUE(p.BuildBandEdges(25, 25, 1000, 0.3, 0.7, e[0], e[1], e[2], e[3]));
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(e[0].points[i].z, -p.points[i].y);
    EXPECT_DOUBLE_EQ(e[3].points[i].z, -1000 + p.points[i].y);
  }
}

TEST(TempBand3DTest, StripsAndQuadCounts) {
  for (int n : {1, 2, 3, 13}) {
    SCOPED_TRACE(n);
    const CDPolyLine3DWithTemp p = n == 1 ? [] { CDPolyLine3DWithTemp q; q.AddPoint({0, 0, 0, 5, 0}); return q; }()
                                          : Profile(n, 20, 30);
    CDPolyLine3DWithTemp e[4];
    ASSERT_TRUE(p.BuildBandEdges(0, 0, 500, 0.3, 0.7, e[0], e[1], e[2], e[3]));
    CDNonuniformTempBand3D band;
    ASSERT_TRUE(band.BuildPatches(e[0], e[1], e[2], e[3]));
    EXPECT_EQ(band.QuadCount(), 3 * (n - 1));
    if (n > 1) {
      // Quadrilateral i joins point i and i + 1 of the two edges.
      const CDPolygon3D& q = band.middle.At(0);
      EXPECT_DOUBLE_EQ(q.points[0].z, -150);
      EXPECT_DOUBLE_EQ(q.points[1].z, -350);
      EXPECT_DOUBLE_EQ(q.points[2].y, p.points[1].y);
      EXPECT_DOUBLE_EQ(q.points[3].z, -150);
    }
  }
}

TEST(TempBand3DTest, FourBandsDrawWithAColourPerVertex) {
  TemperatureLegend scale;
  scale.minimum = 20, scale.maximum = 30;
  const int n = 7;
  RecordingSink sink;
  int expected = 0;
  const double range[4][2] = {{15, 25}, {20, 30}, {25, 35}, {22, 28}};  // two run past the scale
  for (const auto& r : range) {
    CDPolyLine3DWithTemp e[4];
    ASSERT_TRUE(Profile(n, r[0], r[1]).BuildBandEdges(25, 25, 800, 0.3, 0.7, e[0], e[1], e[2], e[3]));
    CDNonuniformTempBand3D band;
    ASSERT_TRUE(band.BuildPatches(e[0], e[1], e[2], e[3]));
    band.SetCoorSys(CWorkCorSys({100, 50, 0}, {0, 0, 1}, {0, 1, 0}));
    band.Draw(sink, scale, true);
    expected += 3 * (n - 1);
  }
  ASSERT_EQ(static_cast<int>(sink.polygons.size()), expected);
  EXPECT_EQ(expected, 4 * 3 * (n - 1));
  // Rebuild the temperatures from the drawing order: every vertex's colour is the clamped
  // scale colour of the profile point it stands on.
  for (size_t k = 0; k < sink.polygons.size(); ++k) {
    const auto& poly = sink.polygons[k];
    ASSERT_EQ(poly.vertices.size(), 4u);
    ASSERT_EQ(poly.colours.size(), 4u);
    const int band = static_cast<int>(k) / (3 * (n - 1));
    const int i = static_cast<int>(k) % (n - 1);
    const int pointOf[4] = {i, i, i + 1, i + 1};
    for (int v = 0; v < 4; ++v) {
      const double t = range[band][0] + (range[band][1] - range[band][0]) * pointOf[v] / (n - 1);
      const ColourF want = scale.TemperatureToColourF(static_cast<float>(t), true);
      EXPECT_EQ(std::make_tuple(poly.colours[v].r, poly.colours[v].g, poly.colours[v].b),
                std::make_tuple(want.r, want.g, want.b));
      // The system maps local (x, y, z) to world (100 - z, 50 + y, x).
      EXPECT_DOUBLE_EQ(poly.vertices[v].z, 5.0 * pointOf[v]);
    }
  }
  // Clamped: no vertex is black or white.
  for (const auto& poly : sink.polygons)
    for (const ColourF& c : poly.colours) EXPECT_FALSE((c.r == 0 && c.g == 0 && c.b == 0) || (c.r == 1 && c.g == 1 && c.b == 1));
}

TEST(TempBand3DTest, EndPointsAndPositionSystem) {
  CDPolyLine3DWithTemp e[4];
  ASSERT_TRUE(Profile(4, 0, 1).BuildBandEdges(0, 0, 500, 0.3, 0.7, e[0], e[1], e[2], e[3]));
  CDNonuniformTempBand3D band;
  ASSERT_TRUE(band.BuildPatches(e[0], e[1], e[2], e[3]));
  band.SetCoorSys(CWorkCorSys({100, 50, 0}, {0, 0, 1}, {0, 1, 0}));
  CDPoint3D first, last;
  band.GetEndPoints(first, last);
  EXPECT_EQ(std::make_tuple(first.x, first.y, first.z), std::make_tuple(100.0, 50.0, 0.0));
  EXPECT_EQ(std::make_tuple(last.x, last.y, last.z), std::make_tuple(600.0, 50.0, 0.0));
  const CWorkCorSys s = PositionSystem({1, 2, 0}, {10, 10, 10}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(std::make_tuple(s.Origin().x, s.Origin().y, s.Origin().z), std::make_tuple(9.0, 8.0, 10.0));
  EXPECT_THROW(CDPolygon3DSet().GetVertex(0), std::invalid_argument);
}

// A side profile set takes copies of another's four profiles: the same points and stated frame
// widths, and later changes to the source do not reach them.
TEST(TempBand3DTest, SideProfileSetAssignCopiesAllFourProfiles) {
  SideProfileSet source;
  for (int i = 0; i < 4; ++i) {
    source.profile[i].MakeTestProfile(-2 + i, 10 + i, 18, 60, 40 + 5 * i, 63.5);
    source.profile[i].SetFrameWidth(i == 2 ? 47.5 : 0);
  }
  SideProfileSet copy;
  copy.profile[0].MakeTestDividerProfile(1, 2, 3, 20, 20, 10);  // replaced, not appended to
  ASSERT_EQ(copy.Assign(source), 1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(copy.profile[i].GetSize(), source.profile[i].GetSize());
    for (int k = 0; k < source.profile[i].GetSize(); ++k) {
      EXPECT_EQ(copy.profile[i].points[k].x, source.profile[i].points[k].x);
      EXPECT_EQ(copy.profile[i].points[k].y, source.profile[i].points[k].y);
      EXPECT_EQ(copy.profile[i].points[k].temperature, source.profile[i].points[k].temperature);
    }
    EXPECT_DOUBLE_EQ(copy.profile[i].GetFrameWidth(), source.profile[i].GetFrameWidth());
  }
  source.profile[1].RemoveAllPoints();
  EXPECT_GT(copy.profile[1].GetSize(), 0);
}

// A side profile set built from four profiles holds copies of them in the order left, right,
// bottom, top: the widths it reports per side are those of the profile given for that side,
// and the copies outlive their sources.
TEST(TempBand3DTest, SideProfileSetFromFourProfilesCopiesEachInSideOrder) {
  double head[4], frame[4], tail[4];
  SideProfileSet set = [] {
    CDPolyLine3DWithTemp p[4];
    p[0].MakeTestProfile(-2, 12, 18, 60, 40, 63.5);
    p[1].MakeTestProfile(-2, 12, 18, 60, 55, 50);
    p[2].MakeTestDividerProfile(4, 14, 18, 70, 80, 63.5);
    p[3].MakeTestProfile(-2, 12, 18, 60, 45, 30);
    p[3].SetFrameWidth(47.5);
    p[1].EdgeOffset = 12.5;
    SideProfileSet s(p[0], p[1], p[2], p[3]);
    for (auto& q : p) q.RemoveAllPoints();  // the sources go; the set keeps its copies
    return s;
  }();
  CDPolyLine3DWithTemp want[4];
  want[0].MakeTestProfile(-2, 12, 18, 60, 40, 63.5);
  want[1].MakeTestProfile(-2, 12, 18, 60, 55, 50);
  want[2].MakeTestDividerProfile(4, 14, 18, 70, 80, 63.5);
  want[3].MakeTestProfile(-2, 12, 18, 60, 45, 30);
  want[3].SetFrameWidth(47.5);
  set.GetWidths(head, frame, tail);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(set.profile[i].GetSize(), want[i].GetSize());
    for (int k = 0; k < want[i].GetSize(); ++k) {
      EXPECT_EQ(set.profile[i].points[k].x, want[i].points[k].x);
      EXPECT_EQ(set.profile[i].points[k].temperature, want[i].points[k].temperature);
    }
    double h = 0, f = 0, t = 0;
    want[i].GetWidths(h, f, t);
    EXPECT_DOUBLE_EQ(head[i], h);
    EXPECT_DOUBLE_EQ(frame[i], f);
    EXPECT_DOUBLE_EQ(tail[i], t);
  }
  EXPECT_DOUBLE_EQ(frame[3], 47.5);
  EXPECT_DOUBLE_EQ(set.profile[1].GetEdgeOffset(), 12.5);
  EXPECT_DOUBLE_EQ(set.profile[0].GetEdgeOffset(), 0);
}

// The divider reader puts the depth of the second glass edge in EdgeOffset (minus the x of the
// tail edge's first point, after normalising), whichever way the divider runs; a frame read
// leaves it 0. CopyFrom takes the frame width override with it but not the edge offset.
TEST(TempBand3DTest, TheDividerReaderSetsTheEdgeOffsetAndCopiesKeepTheWidthOverride) {
  CDPolyLine3DWithTemp made;
  made.MakeTestDividerProfile(4, 14, 18, 70, 80, 63.5);
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reversed" : "as stored");
    CDPolyLine3DWithTemp read;
    ASSERT_EQ(read.ReadDividerProfile(made.ToTags(), reverse), 1);
    CDPolyLine3DWithTemp tail;
    read.GetTailEdge(tail);
    ASSERT_FALSE(tail.IsEmpty());
    EXPECT_DOUBLE_EQ(read.EdgeOffset, -tail.First().x);
    EXPECT_DOUBLE_EQ(read.GetEdgeOffset(), read.EdgeOffset);
    read.SetFrameWidth(31.5);
    EXPECT_DOUBLE_EQ(read.FrameWidthOverride, 31.5);
    CDPolyLine3DWithTemp copy;
    ASSERT_EQ(copy.CopyFrom(read), 1);
    EXPECT_DOUBLE_EQ(copy.FrameWidthOverride, 31.5);
    EXPECT_DOUBLE_EQ(copy.GetFrameWidth(), 31.5);
    EXPECT_EQ(copy.EdgeOffset, 0);
  }
  CDPolyLine3DWithTemp frame, read;
  frame.MakeTestProfile(-2, 12, 18, 60, 50, 63.5);
  ASSERT_EQ(read.ReadFrameProfile(frame.ToTags(), true), 1);
  EXPECT_EQ(read.EdgeOffset, 0);
  EXPECT_EQ(read.FrameWidthOverride, 0);
}

namespace {
// A recording sink that draws into a picture: x and y times scale pixels per unit.
struct PictureSink : RecordingSink {
  explicit PictureSink(double s) : scale(s) {}
  double scale;
  bool DrawsPicture() const override { return true; }
  bool ToPixels(double x, double y, double, double& px, double& py) const override {
    px = x * scale, py = y * scale;
    return true;
  }
};

double Area(const std::vector<CDPoint3D>& v) {
  double a = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const CDPoint3D& p = v[i];
    const CDPoint3D& q = v[(i + 1) % v.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}
}  // namespace

// A strip whose points lie closer on the picture than a pixel is drawn in as many quadrilaterals
// as the pixels along it can show (two a pixel), covering the strip's area exactly, with the colours of its
// ends; drawn larger, or into no picture, every quadrilateral is drawn.
TEST(TempBand3DTest, AStripDenserThanThePixelsIsDrawnInOneQuadrilateralPerPixel) {
  const int n = 10001;  // points along 10 units; the strip 1 unit wide
  CDPolyLine3DWithTemp a, b;
  for (int i = 0; i < n; ++i) {
    const double x = 10.0 * i / (n - 1);
    a.AddPoint({x, 0, 0, 10 + 10.0 * i / (n - 1), 0});
    b.AddPoint({x, 1, 0, 10 + 10.0 * i / (n - 1), 0});
  }
  CDPolygon3DSet strip;
  ASSERT_EQ(strip.AddStrip(a, b), 1);
  TemperatureLegend legend;
  legend.minimum = 10, legend.maximum = 20;
  // Quadrilaterals a pixel holds.
  const size_t per = static_cast<size_t>(std::lround(1 / GLSink::kStripPixels));
  const struct {
    const char* name;
    double scale;  // pixels per unit; 0: no picture
    size_t most, least;
  } cases[] = {
      {"10 pixels long", 1.0, 10 * per + 1, 10 * per},
      {"100 pixels long", 10.0, 100 * per + 1, 100 * per},
      {"100,000 pixels long", 1e4, 10000, 10000},
      {"no picture", 0.0, 10000, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureSink picture(c.scale);
    RecordingSink plain;
    RecordingSink& sink = c.scale > 0 ? picture : plain;
    strip.Draw(sink, legend, CWorkCorSys{}, false);
    EXPECT_LE(sink.polygons.size(), c.most);
    EXPECT_GE(sink.polygons.size(), c.least);
    double area = 0;
    for (const auto& p : sink.polygons) {
      ASSERT_EQ(p.vertices.size(), 4u);
      area += Area(p.vertices);
    }
    EXPECT_NEAR(area, 10.0, 1e-9);
    const ColourF cold = legend.TemperatureToColourF(10, false), hot = legend.TemperatureToColourF(20, false);
    EXPECT_FLOAT_EQ(sink.polygons.front().colours.front().b, cold.b);
    EXPECT_FLOAT_EQ(sink.polygons.back().colours[2].r, hot.r);
    EXPECT_DOUBLE_EQ(sink.polygons.back().vertices[2].x, 10.0);
  }
}
