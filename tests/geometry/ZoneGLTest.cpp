// What the zones emit when drawn as GL faces and masks, and the answers of a plain polygon's and
// a plain side's slots.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "FaceTestWindow.h"
#include "geometry/RenderPolygon.h"
#include "geometry/SingleSurfaceWindow.h"

using facetest::FaceCase;
using facetest::Layout;

namespace {

// Keeps what is drawn as data, so the tests can measure it. Colours and vertices go to the last
// polygon opened, so BeginPolygon has to come before either: back() has no valid result on an
// empty list.
struct PolygonSink : GLSink {
  struct Polygon {
    std::vector<CDPoint3D> v;
    std::vector<ColourF> c;
  };
  std::vector<Polygon> polygons;
  void BeginPolygon() override { polygons.emplace_back(); }
  void Colour(float r, float g, float b) override { polygons.back().c.push_back({r, g, b}); }
  void Vertex(double x, double y, double z) override { polygons.back().v.push_back({x, y, z}); }
  void EndPolygon() override {}
  // Half the sum of the cross products of successive corners (the shoelace rule), with z ignored.
  // The sign is kept on purpose: corners running counter-clockwise, y up, give a positive area and
  // clockwise ones a negative area. For (10, 20), (40, 20), (40, 60), (10, 60) the terms are -600,
  // 1600, 1800 and -400, and half their sum is 1200.
  static double Area(const Polygon& p) {
    double a = 0;
    for (size_t i = 0; i < p.v.size(); ++i) {
      const CDPoint3D& s = p.v[i];
      // The remainder pairs the last corner with the first, which closes the outline; without it
      // the last side would be missing from the sum.
      const CDPoint3D& e = p.v[(i + 1) % p.v.size()];
      a += s.x * e.y - e.x * s.y;
    }
    return a / 2;
  }
  // Whether the point lies inside (or on) the convex polygon.
  static bool Holds(const Polygon& p, double x, double y) {
    // The cross product tells on which side of each edge the point lies: negative means to the
    // right, which is outside when the corners run counter-clockwise. A clockwise polygon would
    // therefore reject its own interior. The small negative bound lets points on an edge pass
    // despite rounding.
    for (size_t i = 0; i < p.v.size(); ++i) {
      const CDPoint3D& s = p.v[i];
      const CDPoint3D& e = p.v[(i + 1) % p.v.size()];
      if ((e.x - s.x) * (y - s.y) - (e.y - s.y) * (x - s.x) < -1e-9) return false;
    }
    return true;
  }
};

// No two of the four frame widths in a row are equal, so mixing up a horizontal with a vertical
// side can show in the expected areas. The rows cover one lite and two lites in both directions,
// with and without a grid.
const FaceCase kCases[] = {
    {"one lite", Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 0, 0, 0, 63.5},
    {"grid", Layout::kSingle, 1500, 1200, {50, 45, 65, 55}, 0, 2, 1, 22, 40},
    {"side by side with bars", Layout::kSideBySide, 1600, 1200, {45, 52, 61, 80}, 70, 2, 1, 22, 30},
    {"stacked with bars", Layout::kStacked, 1000, 1800, {45, 52, 61, 80}, 70, 1, 2, 20, 30},
};

}  // namespace

// Two checks work together here: the areas must add up to the face, and sampled points must be
// covered. A gap balanced by an overlap elsewhere would keep the sum right, and only the sampling
// could notice it.
TEST(ZoneGLTest, MasksTileTheFaceInWhite) {
  for (const FaceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CSingleSurfaceWindow w;
    ASSERT_TRUE(facetest::BuildFace(w, c));
    PolygonSink sink;
    EXPECT_EQ(w.Zones().DrawMasksGL(sink), w.Zones().GetSize());
    double sum = 0;
    for (const auto& p : sink.polygons) {
      ASSERT_EQ(p.v.size(), 4u);
      const double a = PolygonSink::Area(p);
      // The sign is checked before adding, because a mask with reversed corners would subtract its
      // area and could hide an overlap of the same size in the sum.
      EXPECT_GE(a, 0) << "a mask turned inside out";
      sum += a;
      for (const ColourF& col : p.c) EXPECT_TRUE(col.r == 1 && col.g == 1 && col.b == 1);
      for (const CDPoint3D& v : p.v) EXPECT_EQ(v.z, 0);
    }
    // The tolerance is an absolute area of 1, small against a face of 1000 x 1200 = 1,200,000.
    EXPECT_NEAR(sum, c.width * c.height, 1.0);
    // Sampled points lie in at least one mask: no gaps.
    for (double fx = 0.013; fx < 1; fx += 0.0517)
      for (double fy = 0.011; fy < 1; fy += 0.0493) {
        // The odd starts and steps give 20 x 21 = 420 points that do not follow round dimensions.
        // A point on an edge shared by two masks counts for both, hence at least one and not
        // exactly one.
        int in = 0;
        for (const auto& p : sink.polygons) in += PolygonSink::Holds(p, fx * c.width, fy * c.height);
        EXPECT_GE(in, 1) << "at (" << fx * c.width << ", " << fy * c.height << ")";
      }
  }
}

// The expected count and areas come from the zones themselves, and the recorded polygons are then
// walked in the same order as the zones.
TEST(ZoneGLTest, FacesAreEveryZoneOutlineInBlack) {
  for (const FaceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CSingleSurfaceWindow w;
    ASSERT_TRUE(facetest::BuildFace(w, c));
    PolygonSink sink;
    w.Zones().DrawFacesGL(sink);
    // Each lite, then every division zone of its glass.
    size_t expected = 0;
    double lites = 0, panes = 0;
    for (int i = 0; i < w.Zones().GetSize(); ++i) {
      auto* lite = dynamic_cast<CFrameZone*>(w.Zones().At(i));
      ASSERT_NE(lite, nullptr);
      // One outline for the lite and one for each zone of its glass: a lite with four panes adds
      // 5.
      expected += 1 + static_cast<size_t>(lite->GetGlassZone().GetSize());
      // The qualified call picks CDPolygon's own Area, without virtual dispatch, so the figure is
      // that of the plain outline even if a derived zone overrides it.
      lites += lite->CDPolygon::Area();
      for (int k = 0; k < lite->GetGlassZone().GetSize(); ++k) panes += lite->GetGlassZone().At(k)->CDPolygon::Area();
    }
    // This has to stop the test on a mismatch, since the loop below indexes the polygons with k
    // and does not check its range.
    ASSERT_EQ(sink.polygons.size(), expected);
    double litesDrawn = 0, panesDrawn = 0;
    // One running index over the whole drawing: each lite is taken first, then its panes. If the
    // drawing order changed, lite and pane areas would land in the wrong sums although the count
    // still matched.
    size_t k = 0;
    for (int i = 0; i < w.Zones().GetSize(); ++i) {
      litesDrawn += PolygonSink::Area(sink.polygons[k++]);
      auto* lite = dynamic_cast<CFrameZone*>(w.Zones().At(i));
      for (int m = 0; m < lite->GetGlassZone().GetSize(); ++m) panesDrawn += PolygonSink::Area(sink.polygons[k++]);
    }
    // The lites' outlines run along the middles of the outer frame sections.
    const double inner = (c.width - (c.frame.left + c.frame.right) / 2) * (c.height - (c.frame.bottom + c.frame.top) / 2);
    // Half of each outer section is lost, so a left of 40 and a right of 60 take 50 off the width.
    // The same figure holds for two lites because their outlines meet without a gap between them.
    EXPECT_NEAR(litesDrawn, inner, 1e-6);
    EXPECT_NEAR(litesDrawn, lites, 1e-6);
    EXPECT_NEAR(panesDrawn, panes, 1e-6);
    EXPECT_LT(panesDrawn, litesDrawn);
    for (const auto& p : sink.polygons)
      for (const ColourF& col : p.c) EXPECT_TRUE(col.r == 0 && col.g == 0 && col.b == 0);
  }
}

TEST(ZoneGLTest, PlainPolygonAnswersItsDefaults) {
  // Declared before the polygon so that it is destroyed after it, and the pointer handed to
  // SetOwners stays valid for the polygon's whole life.
  CDPointUseList store;
  CDPolygon p;
  p.SetOwners(nullptr, &store, nullptr);
  ASSERT_TRUE(p.BuildRectangle(ZoneRecord{"", {10, 20}, 30, 40}));
  PolygonSink sink;
  // The face is drawn first into the still empty sink; the single polygon found after the mask
  // call can then only be the mask.
  p.DrawFaceGL(sink);
  EXPECT_TRUE(sink.polygons.empty());
  p.DrawMaskGL(sink);
  ASSERT_EQ(sink.polygons.size(), 1u);
  // 30 x 40 = 1200, and the positive sign shows that the corners run counter-clockwise. Corner 0
  // is the origin (10, 20) and corner 2 lies opposite, at y = 20 + 40 = 60.
  EXPECT_DOUBLE_EQ(PolygonSink::Area(sink.polygons[0]), 1200);
  EXPECT_EQ(sink.polygons[0].v[0].x, 10);
  EXPECT_EQ(sink.polygons[0].v[2].y, 60);
  // Starting at -1 shows that the calls really write zeros and do not just leave their arguments
  // alone.
  double f1 = -1, f2 = -1, l = -1, r = -1, b = -1, t = -1;
  p.GetSideWidthFractions(0, f1, f2);
  EXPECT_EQ(f1, 0);
  EXPECT_EQ(f2, 0);
  p.GetEdgeOfGlassWidths(l, r, b, t);
  EXPECT_EQ(l + r + b + t, 0);
  p.GetSideWidths(l, r, b, t);
  EXPECT_EQ(l + r + b + t, 0);
  CTempString strings[4];
  EXPECT_EQ(p.GetSideTempStrings(strings), 0);
  EXPECT_FALSE(p.PrepareTempRendering(1, 2));
  EXPECT_EQ(p.UnusedSlotNoArguments(), 0);
  EXPECT_EQ(p.UnusedSlotOneArgument(3), 0);
  EXPECT_EQ(p.UnusedSlotTwoArguments(3, 4), 0);
  // A plain polygon's local system maps a point onto itself.
  const CDPoint q = p.GetLocalCoordinateSystem().MapForward({5, 7});
  EXPECT_EQ(q.x, 5);
  EXPECT_EQ(q.y, 7);
}

TEST(ZoneGLTest, DivisionZoneSlotsReachItsSides) {
  CSingleSurfaceWindow w;
  ASSERT_TRUE(w.AddFrame("Frame", 1000, 800, {40, 50, 60, 70}));
  // The object AddFrame makes answers to CDivisionZone here and to CFrameZone in other tests, so
  // the slots are reached through the more general type.
  auto* zone = dynamic_cast<CDivisionZone*>(w.Zones().FindZoneByName("Frame"));
  ASSERT_NE(zone, nullptr);
  double l, r, b, t;
  // The widths come back as left, right, bottom, top, the order in which AddFrame took them. Four
  // different values make any swap visible.
  zone->GetSideWidths(l, r, b, t);
  EXPECT_EQ(l, 40);
  EXPECT_EQ(r, 50);
  EXPECT_EQ(b, 60);
  EXPECT_EQ(t, 70);
  zone->SetEdgeOfGlassWidthsRecord({1, 2, 3, 4});
  zone->GetEdgeOfGlassWidths(l, r, b, t);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(t, 4);
  zone->SetSideWidthFractions(1, 0.1, 0.6);
  double f1, f2;
  zone->GetSideWidthFractions(1, f1, f2);
  EXPECT_EQ(f1, 0.1);
  EXPECT_EQ(f2, 0.6);
  // Reads the fraction from the side object itself, which shows that the zone passes the value on
  // to its side 1.
  EXPECT_EQ(zone->WidthSide(1)->GetSectionFraction1(), 0.1);
  // The strings come back in the order left, right, bottom, top.
  CTempString s[4];
  // String i ends at 10i + 5, that is 5, 15, 25 and 35, so its last temperature identifies it
  // after the round trip.
  for (int i = 0; i < 4; ++i) s[i].FillLinear(1.0, 3, 10.0 * i, 10.0 * i + 5);
  ASSERT_TRUE(zone->SetSideTempStrings(s[0], s[1], s[2], s[3]));
  CTempString out[4];
  ASSERT_EQ(zone->GetSideTempStrings(out), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i].LastTemperature(), 10.0 * i + 5) << i;
}

TEST(ZoneGLTest, SidesKeepTheirSectionGeometry) {
  CWidthPolyEdge w;
  EXPECT_EQ(w.GetSectionWidth(), 0);
  EXPECT_EQ(w.GetSectionFraction1(), 0.2);
  EXPECT_EQ(w.GetSectionFraction2(), 0.8);
  EXPECT_EQ(w.GetEdgeOfGlassWidth(), 0);
  EXPECT_EQ(w.GetEdgeOfGlassFraction1(), 0.2);
  EXPECT_EQ(w.GetEdgeOfGlassFraction2(), 0.8);
  EXPECT_EQ(w.GetWidthShare(), 0.5);
  // The split fraction is a field of its own that nothing can change; the share reads it.
  EXPECT_EQ(w.SplitFraction, 0.5);
  // The double parentheses matter: they make decltype yield a reference to the member. With single
  // ones the trait would test assignment to a temporary double, which is refused even for a member
  // that is not const, and the check would prove nothing.
  static_assert(!std::is_assignable_v<decltype((w.SplitFraction)), double>);
  w.SetSectionWidth(45);
  w.SetEdgeOfGlassWidth(63.5);
  w.SetEdgeOfGlassFraction2(0.7);
  EXPECT_EQ(w.GetSectionWidth(), 45);
  EXPECT_EQ(w.GetEdgeOfGlassWidth(), 63.5);
  EXPECT_EQ(w.GetEdgeOfGlassFraction2(), 0.7);
  CDPolyLine3DWithTemp line;
  line.AddPoint(0, 0, 0, 5);
  EXPECT_EQ(w.SetPolyLine(line), 1);
  CDPolyLine3DWithTemp back;
  EXPECT_EQ(w.GetPolyLine(back), 1);
  EXPECT_EQ(back.GetSize(), 1);

  // The base side accepts the same setters but keeps nothing: a width of 45 reads back as 0, and
  // the string and line slots answer 0 for not handled.
  CPolyEdge plain;
  plain.SetSectionWidth(45);
  EXPECT_EQ(plain.GetSectionWidth(), 0);
  EXPECT_EQ(plain.GetWidthShare(), 0);
  CTempString s;
  EXPECT_EQ(plain.SetTempString(s), 0);
  EXPECT_EQ(plain.GetTempString(s), 0);
  EXPECT_EQ(plain.GetPolyLine(back), 0);
  EXPECT_EQ(plain.GetPointUseList(), nullptr);
  // A side without edges has no end points: refused, not read past its end.
  EXPECT_THROW(plain.GetStartPoint(), std::invalid_argument);
  EXPECT_THROW(plain.GetEndPoint(), std::invalid_argument);
}

// Runs the same cuts twice, once from plain widths and once from divider profiles, and expects the
// same division of the glass from both.
TEST(ZoneGLTest, NamedGridCutsInsideALite) {
  for (bool profiles : {false, true}) {
    SCOPED_TRACE(profiles ? "with profiles" : "by values");
    CSingleSurfaceWindow w;
    ASSERT_TRUE(w.AddFrame("Frame", 1200, 1000, {50, 50, 50, 50}));
    auto* lite = dynamic_cast<CFrameZone*>(w.Zones().FindZoneByName("Frame"));
    ASSERT_TRUE(lite->CarveGlassZone("Pane", {30, 30, 30, 30}));
    const double before = lite->GetGlassZone().At(0)->CDPolygon::Area();
    bool ok;
    if (!profiles) {
      // Two columns and two rows need one cut position each, 500 and 400, and leave four panes.
      ok = w.Zones().DivideZoneIntoGridAtInZone("Frame", "Pane", "Pane", 2, 2, {500}, {400}, {20}, {20}, {30}, {30},
                                                {30}, {30});
    } else {
      CDPolyLine3DWithTemp d;
      d.MakeTestDividerProfile(20, 25, 30, 30, 20, 30);
      ok = w.Zones().DivideZoneIntoGridAtWithProfilesInZone("Frame", "Pane", "Pane", 2, 2, {500}, {400}, {d}, {d});
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(lite->GetGlassZone().GetSize(), 4);
    double sum = 0;
    for (int i = 0; i < 4; ++i) sum += lite->GetGlassZone().At(i)->CDPolygon::Area();
    // The glass zone keeps its area: the cuts only divide it.
    EXPECT_NEAR(sum, before, 1e-6);
    // The frame leaves an opening of 1200 - 2 x 50 = 1100 by 1000 - 2 x 50 = 900. The pane's
    // outline is larger than that, so it reaches in under the frame sections.
    EXPECT_GT(before, 1100.0 * 900);
    EXPECT_FALSE(w.Zones().DivideZoneIntoGridAtInZone("NoSuchLite", "Pane", "Pane", 2, 2, {500}, {400}, {20}, {20},
                                                      {30}, {30}, {30}, {30}));
  }
}

TEST(ZoneGLTest, GlassMembersTakeTheAreaStoreAndRenderPolygonsTheirView) {
  CSingleSurfaceWindow w;
  ASSERT_TRUE(w.AddFrame("Frame", 1200, 1000, {50, 50, 50, 50}));
  auto* lite = dynamic_cast<CFrameZone*>(w.Zones().FindZoneByName("Frame"));
  ASSERT_TRUE(lite->CarveGlassZone("Pane", {30, 30, 30, 30}));
  ASSERT_TRUE(lite->GetGlassZone().DivideZoneAcrossWidthByValues("Pane", "Pane", 2, 20, 30, 30));
  ASSERT_TRUE(w.BuildRings());
  CDPointUseList store;
  // The store must be handed over before the areas are built, because the build puts its points
  // there.
  lite->GetGlassZone().SetMembersAreaPointStore(&store);
  for (int i = 0; i < lite->GetGlassZone().GetSize(); ++i) ASSERT_TRUE(lite->GetGlassZone().At(i)->BuildUValueAreas());
  EXPECT_GT(store.GetSize(), 0);

  // 1000 mm over 400 pixels: one pixel is 2.5 mm both ways.
  const CTransWorldToView view(0, 0, 400, 400, {0, 0}, {1000, 500});
  const TemperatureLegend scale;
  CRenderPolygon r;
  r.SetViewLinks(&view, &scale);
  // Addresses are compared: the polygon refers to the caller's view and scale, which therefore
  // have to outlive its use of them.
  EXPECT_EQ(r.ViewLink(), &view);
  EXPECT_EQ(r.ScaleLink(), &scale);
  EXPECT_DOUBLE_EQ(r.PixelWidth(), 2.5);
  // The height alone would need only 500 / 400 = 1.25 per pixel; the larger scale of the width is
  // used for both, so the picture is not distorted.
  EXPECT_DOUBLE_EQ(r.PixelHeight(), 2.5);
}

namespace {
// Records lines and pens under the same index and ignores the other kinds of drawing.
struct LinePainter : FacePainter {
  std::vector<std::pair<DevicePoint, DevicePoint>> lines;
  std::vector<FaceColour> pens;
  void DrawLine(DevicePoint a, DevicePoint b, FaceColour pen, int) override {
    lines.emplace_back(a, b);
    pens.push_back(pen);
  }
  void FillPolygon(const std::vector<DevicePoint>&, FaceColour, FaceColour) override {}
  void DrawRectangle(int, int, int, int, FaceColour) override {}
  void DrawTextBottomCentre(int, int, const std::string&, int, FaceColour) override {}
  void DrawTextBottomLeft(int, int, const std::string&, int, FaceColour) override {}
  void DrawTextAt(int, int, const std::string&, const FaceFont&, FaceColour, TextAnchor) override {}
};
}  // namespace

// A side draws each of its edges once, end to end through the transform, and the side's lines
// add up to its length; the passes over a built zone's rings and centre find nothing more to
// divide; a trapezoid's pieces are prepared only once it is split in three; a glass zone builds
// the areas of its members with the store they hold.
TEST(ZoneGLTest, SidesDrawTheirEdgesAndTheZonePassesAgreeWithTheBuild) {
  for (const FaceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CSingleSurfaceWindow w;
    ASSERT_TRUE(facetest::BuildFace(w, c));
    auto* lite = dynamic_cast<CFrameZone*>(w.Zones().At(0));
    ASSERT_NE(lite, nullptr);
    const ViewTransform t(0.5, 0, 0, 10, 700);
    for (int side = 0; side < 4; ++side) {
      const CPolyEdge* s = lite->Side(side);
      LinePainter painter;
      s->Draw(painter, t, {255, 0, 0});
      // Guards the loop below, which uses one index for both the drawn lines and the side's edges.
      ASSERT_EQ(painter.lines.size(), s->edges.size());
      double length = 0;
      for (size_t k = 0; k < painter.lines.size(); ++k) {
        const CDPoint a = s->edges[k]->GetStartPoint();
        const DevicePoint expected = t.WorldToView(a.x, a.y);
        EXPECT_DOUBLE_EQ(painter.lines[k].first.x, expected.x);
        EXPECT_DOUBLE_EQ(painter.lines[k].first.y, expected.y);
        EXPECT_EQ(painter.pens[k].r, 255);
        length += std::hypot(painter.lines[k].second.x - painter.lines[k].first.x,
                             painter.lines[k].second.y - painter.lines[k].first.y);
      }
      // The transform scales by 0.5, so the device lengths add up to half the side's length;
      // moving or flipping the axes does not change them.
      EXPECT_NEAR(length, 0.5 * s->Length(), 1e-9);
    }
    // Every pane: the passes leave the built rings as they are.
    CGlassZone& glass = const_cast<CGlassZone&>(lite->GetGlassZone());
    for (int i = 0; i < glass.GetSize(); ++i) {
      auto* zone = dynamic_cast<CDivisionZone*>(glass.At(i));
      ASSERT_NE(zone, nullptr);
      std::vector<size_t> before;
      for (int r = 0; r < 4; ++r)
        for (int p = 0; p < zone->FrameRing().Trapezoid(r).GetSize(); ++p)
          for (int k = 0; k < 4; ++k) before.push_back(zone->FrameRing().Trapezoid(r).At(p)->Side(k)->edges.size());
      // Runs on rings that are already built. An edge divided again would raise its side's edge
      // count, and a new piece would lengthen the list, so comparing both lists catches either.
      ASSERT_TRUE(zone->InsertInnerVertices());
      std::vector<size_t> after;
      for (int r = 0; r < 4; ++r)
        for (int p = 0; p < zone->FrameRing().Trapezoid(r).GetSize(); ++p)
          for (int k = 0; k < 4; ++k) after.push_back(zone->FrameRing().Trapezoid(r).At(p)->Side(k)->edges.size());
      EXPECT_EQ(before, after);
      // The built ring's trapezoids are in three pieces, each prepared.
      for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(const_cast<CFeatureTrapezoid&>(zone->FrameRing().Trapezoid(r)).PrepareRendering(0, 0));
    }
    // The glass zone's own build over the stores its members hold: their corners go there.
    CDPointUseList store;
    glass.SetMembersAreaPointStore(&store);
    ASSERT_TRUE(glass.BuildUValueAreas());
    EXPECT_GT(store.GetSize(), 0);
  }
  // An unsplit trapezoid has no three pieces to prepare.
  CFeatureTrapezoid bare;
  EXPECT_THROW(bare.PrepareRendering(0, 0), std::invalid_argument);
  // A ring's owners reach every trapezoid.
  CDPolygon4TempZone ring;
  CDPointUseList store;
  ring.SetOwners(&store, nullptr);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(ring.Trapezoid(r).GetPointStore(), &store);
  // A point use keeps the vertices given to it, in order.
  CDPointUse use({1, 2});
  // Both vertices are default-made, so only their addresses tell them apart.
  CVertex a, b;
  use.AddVertex(&a);
  use.AddVertex(&b);
  ASSERT_EQ(use.vertices.size(), 2u);
  EXPECT_EQ(use.vertices[0], &a);
  EXPECT_EQ(use.vertices[1], &b);
}
