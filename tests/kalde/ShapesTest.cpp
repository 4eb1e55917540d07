// The shapes of a model: normalisation and orientation, mirroring, naming rules, and the
// geometric queries (overlap, containment, convexity, extreme vertices).
#include <cmath>

#include "KaldeTestSupport.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"
#include "kalde/Snap.h"

namespace {

// Builds small shapes from literal points and checks the model code against values that can be
// worked out by hand. Most geometric cases go through the helper here, which adds the points in
// order and then normalises, so the queries meet a counter-clockwise polygon. Purely geometric
// tests pass no document; tests of names, materials and cavity records need a real one.
// KaldeTolerance and theMaterialList are shared by all tests, so what one test changes there can
// reach beyond its own shapes.
std::unique_ptr<CPolyMaterial> Polygon(CKaldeDoc* doc, const std::vector<RPoint>& points, const char* name = "Wood") {
  auto p = std::make_unique<CPolyMaterial>(doc, name);
  for (const RPoint& q : points) p->AddPoint(q.x, q.y, false, false);
  // The result is dropped here: a point list that Normalize answers with -1 is still returned, so
  // tests of such shapes call Normalize themselves.
  p->Normalize(true, true);
  return p;
}

// Starts at the lower left and runs counter-clockwise, so Normalize has nothing to turn. The tests
// count on these indices: 1 is the lower right, 2 the upper right, 3 the upper left.
std::vector<RPoint> Square(float x, float y, float side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

}  // namespace

class Shapes : public KaldeModelTest {};

TEST_F(Shapes, NormalizeTurnsClockwisePolygonsAroundAndKeepsVertexZero) {
  CKaldeDoc doc;
  // Given clockwise. Vertex 0 stays and the rest reverse, which gives (0,0), (20,0), (20,10),
  // (0,10) and an area of 20 * 10 = 200.
  auto p = Polygon(&doc, {{0, 0}, {0, 10}, {20, 10}, {20, 0}});
  EXPECT_NEAR(p->GetArea(false), 200.0, 1e-4);
  EXPECT_EQ(p->GetPoint(0).x, 0);
  EXPECT_EQ(p->GetPoint(1).x, 20);
  EXPECT_EQ(p->GetPoint(1).y, 0);
  EXPECT_EQ(p->GetPoint(3).y, 10);
  EXPECT_NEAR(p->RecomputeArea(), 200.0, 1e-4);
  auto triangle = Polygon(&doc, {{0, 0}, {0, 5}, {5, 0}});
  EXPECT_EQ(triangle->GetPoint(1).x, 5);
  EXPECT_EQ(triangle->GetPoint(2).y, 5);
  // A closing vertex that repeats the first stays at a tolerance of 0.
  auto closed = Polygon(&doc, {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  EXPECT_EQ(closed->GetPointCount(), 4);
  // Cyclic reads wrap once.
  EXPECT_EQ(p->GetPoint(4).x, p->GetPoint(0).x);
  EXPECT_EQ(p->GetPoint(-1).y, p->GetPoint(3).y);
  EXPECT_EQ(p->GetPoint(5).x, p->GetPoint(1).x);
  // The extent is the height of a model without orientation.
  EXPECT_FLOAT_EQ(p->GetExtent(), 10.0f);
  p->SetSelectedPoint(5);
  // The index is not wrapped as in GetPoint, where 5 would mean vertex 1; with four vertices the
  // selection is 0.
  EXPECT_EQ(p->GetSelectedPoint(), 0);
}

TEST_F(Shapes, DegenerateAndEmptyShapes) {
  CKaldeDoc doc;
  CPolyBC horizontal(&doc, "Interior");
  horizontal.AddPoint(0, 0, false, false);
  horizontal.AddPoint(10, 0, false, false);
  // Two points enclose no area, hence the -1, but the bounds are still set. The empty shape below
  // gets the same -1 and has no bounds, so the result alone does not tell the two apart.
  EXPECT_EQ(horizontal.Normalize(true, true), -1);
  EXPECT_TRUE(horizontal.IsDegenerate());
  EXPECT_TRUE(horizontal.HasBounds());
  EXPECT_EQ(horizontal.GetArea(false), 0.0);
  CPolyMaterial empty(&doc, "Wood");
  EXPECT_EQ(empty.Normalize(true, true), -1);
  EXPECT_FALSE(empty.HasBounds());
  EXPECT_EQ(empty.FindLowestVertex(nullptr), -1);
  EXPECT_FALSE(empty.IsPointInside({0, 0}));
}

// Finalising a shape asks Normalize for what its flags name: dropping repeated vertices and
// turning a clockwise polygon around.
TEST_F(Shapes, FinaliseDoesWhatItsFlagsAsk) {
  CKaldeDoc doc;
  const float savedTolerance = KaldeTolerance;
  // Has to be positive: at a tolerance of 0 the repeated vertex (0,10) would stay and the expected
  // count of 4 would fail.
  KaldeTolerance = 0.01f;
  const struct {
    int flags;
    int result;  // a clockwise polygon left clockwise has a negative area: refused
    int points;
    double area;
  } cases[] = {
      {CPolyShape::kFinaliseAll, 0, 4, 200.0},
      {CPolyShape::kFinaliseDropCoincident, -1, 4, -200.0},
      {CPolyShape::kFinaliseFixOrientation, 0, 5, 200.0},
  };
  for (const auto& c : cases) {
    CPolyMaterial p(&doc, "Wood");
    for (const RPoint& q : std::vector<RPoint>{{0, 0}, {0, 10}, {0, 10}, {20, 10}, {20, 0}}) p.AddPoint(q.x, q.y, false, false);
    EXPECT_EQ(p.Finalise(c.flags), c.result) << c.flags;
    // The count is checked after a refusal too: with only the drop flag the result is -1, yet the
    // repeated vertex is already gone and 4 of the 5 points remain.
    EXPECT_EQ(p.GetPointCount(), c.points) << c.flags;
    EXPECT_NEAR(p.GetArea(false), c.area, 1e-4) << c.flags;
  }
  CPolyMaterial empty(&doc, "Wood");
  EXPECT_EQ(empty.Finalise(CPolyShape::kFinaliseAll), -1);
  // The tolerance is global, and later tests expect 0. The checks above are EXPECT and not ASSERT,
  // so a failed one still reaches this line.
  KaldeTolerance = savedTolerance;
}

TEST_F(Shapes, MirrorKeepsCounterClockwiseOrder) {
  auto p = Polygon(nullptr, Square(0, 0, 1));
  p->MirrorX();
  // Negating x alone would give (0,0), (-1,0), (-1,1), (0,1), which runs clockwise. The expected
  // order starts at the former vertex 1, so indices held from before the mirroring no longer fit.
  const std::vector<RPoint> expected = {{-1, 0}, {0, 0}, {0, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p->GetPoint(i).x, expected[static_cast<std::size_t>(i)].x) << i;
    EXPECT_EQ(p->GetPoint(i).y, expected[static_cast<std::size_t>(i)].y) << i;
  }
  EXPECT_GT(p->RecomputeArea(), 0);
}

TEST_F(Shapes, OverlapsOfSquares) {
  struct Case {
    const char* name;
    std::vector<RPoint> a, b;
    // The answer depends on the side asked: for the contained square the large one answers 2 and
    // the small one 3.
    int ab, ba;
  };
  const std::vector<Case> cases = {
      {"sharing an edge", Square(0, 0, 1), Square(1, 0, 1), 0, 0},
      {"shifted by half diagonally", Square(0, 0, 1), Square(0.5f, 0.5f, 1), 1, 1},
      {"shifted by half along x", Square(0, 0, 1), Square(0.5f, 0, 1), 0, 0},
      {"small inside large", Square(0, 0, 10), Square(2, 2, 1), 2, 3},
      {"apart", Square(0, 0, 1), Square(5, 5, 1), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = Polygon(nullptr, c.a), b = Polygon(nullptr, c.b);
    EXPECT_EQ(a->Overlaps(*b), c.ab);
    EXPECT_EQ(b->Overlaps(*a), c.ba);
  }
}

TEST_F(Shapes, ContainmentConvexityAndExtremes) {
  auto square = Polygon(nullptr, Square(0, 0, 10));
  EXPECT_TRUE(square->IsPointInside({5, 5}));
  // A point on the boundary does not count as inside.
  EXPECT_FALSE(square->IsPointInside({5, 0}));
  EXPECT_FALSE(square->IsPointInside({11, 5}));
  int widest = -1;
  EXPECT_TRUE(square->IsConvex(&widest));
  // All four corners are equal, and the tie goes to index 0.
  EXPECT_EQ(widest, 0);
  double sum = 0;
  for (int i = 0; i < 4; ++i) sum += square->GetInteriorAngle(i);
  // Angles are in radians: four corners of pi / 2 make 2 * pi.
  EXPECT_NEAR(sum, 2 * M_PI, 1e-4);
  // A corner of 179 degrees is not convex.
  const double a = 179.0 * M_PI / 180.0;
  // The tangent of half a degree lifts vertex 1 about 0.44 above the line between its neighbours,
  // so the two edges there differ in direction by 1 degree.
  auto flat = Polygon(nullptr, {{0, 0}, {50, static_cast<float>(50 * std::tan((M_PI - a) / 2))}, {100, 0}, {50, 80}});
  EXPECT_FALSE(flat->IsConvex(nullptr));
  auto pair = Polygon(nullptr, {{0, 5}, {0.005f, 1}, {3, 0}});
  RPoint found{};
  // Vertex 0 has the smaller x, but only by 0.005; vertex 1, the lower of the two, is returned.
  EXPECT_EQ(pair->FindLeftmostVertex(&found), 1);
  EXPECT_FLOAT_EQ(found.y, 1);
  EXPECT_EQ(square->FindHighestVertex(&found), 2);
  // Searches that need a point closer than the tolerance 0 find nothing.
  RPoint onVertex{10, 10};
  EXPECT_FALSE(square->FindNearestVertex(onVertex, KaldeTolerance, true, false, nullptr, false));
  EXPECT_FALSE(square->FindNearestEdgeSimple({5, 0}, nullptr));
  EXPECT_FALSE(square->AreConsecutiveVertices({0, 0}, {10, 0}, false));
  // With a positive tolerance they find the vertex and the edge.
  RPoint near{10.2f, 9.9f};
  double distance = 0;
  EXPECT_TRUE(square->FindNearestVertex(near, 1.0f, true, false, &distance, false));
  // The search writes the vertex it found into the point passed in, so a caller that still needs
  // the original must keep a copy.
  EXPECT_EQ(near.x, 10);
  int edge = -1;
  EXPECT_TRUE(square->FindNearestEdge({5, 0.3f}, 1.0f, &edge, &distance, nullptr, 0, nullptr, nullptr, false, false));
  // The bottom edge, from vertex 0 to vertex 1, is reported as 1, not 0.
  EXPECT_EQ(edge, 1);
  EXPECT_NEAR(distance, 0.3, 1e-5);
  RPoint label{};
  EXPECT_TRUE(square->GetLabelPoint(label));
  EXPECT_TRUE(square->IsPointInside(label));
  // The segment passes through both the left and the right side, so the 1 is not a count of
  // crossings.
  EXPECT_EQ(square->CrossesSegment({-5, 5}, {15, 5}, false, nullptr, nullptr, nullptr), 1);
}

TEST_F(Shapes, NamesBindMaterialsConditionsAndGlazingLabels) {
  CKaldeDoc doc;
  doc.m_path = "/models/sill.kld";
  // Must exist before the polygon below, which is given only the name and still comes out with
  // cavity data.
  auto* cavity = new CMaterial("Frame Cavity", 0.0f, 0, true);
  cavity->SetCavityType(1)->secondCode = 2;
  CPolyMaterial polygon(&doc, "Frame Cavity");
  ASSERT_NE(polygon.GetCavityData(), nullptr);
  EXPECT_EQ(polygon.CreateCavityData(cavity), polygon.GetCavityData()) << "made once";
  CPolyMaterial plain(&doc, "Wood");
  ASSERT_EQ(plain.GetCavityData(), nullptr);
  ASSERT_NE(plain.CreateCavityData(cavity), nullptr);
  EXPECT_FLOAT_EQ(plain.GetCavityData()->temperature1, 15.0f);
  EXPECT_TRUE(plain.GetFlags() & ShapeFlags::kCavityRecord);
  plain.RenameIfEqual("wood", "Oak");
  EXPECT_EQ(plain.GetName(), "Wood") << "only an exact match";
  plain.RenameIfEqual("Wood", "Oak");
  EXPECT_EQ(plain.GetName(), "Oak");
  plain.SetMaterialName(nullptr);
  EXPECT_EQ(plain.GetName(), "Oak");
  EXPECT_FLOAT_EQ(polygon.GetCavityData()->temperature1, 15.0f);
  EXPECT_TRUE(polygon.GetFlags() & ShapeFlags::kCavityRecord);
  EXPECT_FLOAT_EQ(polygon.GetCavityMeanTemperature(), 10.0f);

  new CBoundaryCondition("Interior", 0, 21.0f, 8.0f, 0, 0);
  CPolyBC segment(&doc, "");
  // The part up to the colon is dropped, and the temperature and property value then come from the
  // condition called "Interior".
  segment.SetName("other:Interior");
  EXPECT_EQ(segment.GetName(), "Interior");
  EXPECT_FLOAT_EQ(segment.GetTemperature(), 21.0f);
  EXPECT_FLOAT_EQ(segment.GetPropertyValue(), 8.0f);

  CPolyMaterial gap(&doc, nullptr);
  gap.SetType(5);
  gap.SetName("Air");
  gap.SetLayerNumber(0);
  // The prefix is the file name of m_path without folder and extension. Layer numbers start at 0
  // but are written from 1, so layer 0 becomes "Gap 1".
  EXPECT_EQ(gap.GetBCName(true, false), "sill:Air Gap 1");
  // The glass shape lives only inside the lambda. Asking for its name leaves a material in
  // theMaterialList, and the checks below show that it outlasts the shape.
  const std::string glassName = [&] {
    CPolyMaterial glass(&doc, nullptr);
    glass.SetType(3);
    glass.SetName("Clear");
    glass.SetLayerNumber(1);
    return glass.GetBCName(true, true);
  }();
  EXPECT_EQ(glassName, "sill:Clear Glass Surface 2");
  // Without a glazing system the generated material has the temperature -99 as conductivity.
  ASSERT_NE(theMaterialList.FindByName(glassName), nullptr);
  EXPECT_FLOAT_EQ(theMaterialList.FindByName(glassName)->GetConductivity(), -99.0f);
  EXPECT_TRUE(theMaterialList.FindByName(glassName)->IsDocumentLocal());
  // A glass shape with system 0 is written, and kept, with system 1.
  CPolyMaterial glass(&doc, nullptr);
  glass.SetType(3);
  glass.AddPoint(0, 0, false, false);
  Written(glass);
  EXPECT_EQ(glass.GetGlazingSystemNumber(), 1);
}

TEST(Snap, GridAndAngleSteps) {
  struct GridCase {
    float value, expected;
    int moved;
  };
  // The grid step is 5. A value halfway between two steps goes away from zero, so 12.5 becomes 15
  // and -12.5 becomes -15; a value already on the grid reports 0.
  for (const GridCase c : {GridCase{12.5f, 15.0f, 1}, GridCase{-12.5f, -15.0f, 1}, GridCase{10.0f, 10.0f, 0},
                           GridCase{11.0f, 10.0f, 1}, GridCase{13.0f, 15.0f, 1}}) {
    SCOPED_TRACE(c.value);
    float v = c.value;
    EXPECT_EQ(CSnap::SnapValueToGrid(v, 5, 0, 0), c.moved);
    EXPECT_FLOAT_EQ(v, c.expected);
  }
  CSnap snap;
  struct AngleCase {
    RPoint point, expected;
    int moved;
  };
  // Directions go to the nearest 10 degrees with x kept: (10, 0.5) lies at 2.9 degrees and drops
  // to 0, (10, 1) at 5.7 rises to 10, where y = 10 * tan(10 degrees) = 1.763. The almost vertical
  // third point is left alone.
  for (const AngleCase c : {AngleCase{{10, 0.5f}, {10, 0}, 1}, AngleCase{{10, 1}, {10, 1.7632698f}, 1},
                            AngleCase{{0.005f, 10}, {0.005f, 10}, 0}}) {
    RPoint p = c.point;
    EXPECT_EQ(snap.SnapAngle(p, {0, 0}), c.moved);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4);
  }
  // The locks need a pick tolerance, which is 0: they never move a point.
  RPoint p{10, 0.001f};
  EXPECT_EQ(snap.SnapHorizontal(p, {0, 0}, false), 0);
  // With true as the last argument the point moves regardless of the tolerance and takes the y of
  // the reference point.
  EXPECT_EQ(snap.SnapHorizontal(p, {0, 0}, true), 1);
  EXPECT_EQ(p.y, 0);
}
