// The shape list's snapping to polygon points and axes, the removal notices, the edge lookup,
// the model checks (boundaries, outline, validation), the side segments of a glazing layer, the
// cavity data reset, the glazing-system queries and the background drawing turned into
// polygons. Geometry is checked against hand values, with counter-clockwise and clockwise
// outlines, shared and slanted edges.
#include <cmath>

#include "KaldeTestSupport.h"
#include "kalde/GlazingSystem.h"
#include "kalde/KaldeSettings.h"
#include "kalde/KaldeShapeView.h"
#include "kalde/Material.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"

namespace {

// A polygon through the points in the order given; fixOrientation false keeps a clockwise one
// clockwise.
CPolyShape* AddPolygon(CKaldeDoc& doc, const std::vector<RPoint>& points, int id = 0, bool fixOrientation = true,
                       const char* name = "Wood", int type = 1) {
  auto p = std::make_unique<CPolyMaterial>(&doc, name);
  for (const RPoint& q : points) p->AddPoint(q.x, q.y, false, false);
  p->Normalize(true, fixOrientation);
  p->SetType(type);
  p->SetID(id);
  return doc.AddShape(std::move(p));
}

CPolyBC* AddSegment(CKaldeDoc& doc, RPoint a, RPoint b, int id = 0, const char* name = "Interior") {
  auto s = std::make_unique<CPolyBC>(&doc, name);
  s->AddPoint(a.x, a.y, false, false);
  s->AddPoint(b.x, b.y, false, false);
  s->SetID(id);
  return static_cast<CPolyBC*>(doc.AddShape(std::move(s)));
}

struct PickToleranceScope {
  explicit PickToleranceScope(float t) : saved(KaldePickTolerance) { KaldePickTolerance = t; }
  ~PickToleranceScope() { KaldePickTolerance = saved; }
  float saved;
};

// Records which shapes a view was asked to erase, in order.
struct RecordingView : IKaldeShapeView {
  std::vector<const CPolyShape*> erased;
  void EraseShape(const CPolyShape& shape) override { erased.push_back(&shape); }
};

bool Same(const RPoint& p, const RPoint& q) { return std::fabs(p.x - q.x) < 1e-4f && std::fabs(p.y - q.y) < 1e-4f; }

}  // namespace

class ShapeChecks : public KaldeModelTest {};

TEST(ShapeGeometry, PointOnSegmentForRisingAndFallingSegments) {
  const struct {
    float px, py, x1, y1, x2, y2;
    bool on;
  } cases[] = {
      {2, 1, 0, 0, 4, 2, true},       // rising, middle
      {2, 1, 4, 2, 0, 0, true},       // rising, given from its upper end
      {2, 2, 0, 4, 4, 0, true},       // falling, middle
      {1, 3, 0, 4, 4, 0, true},       // falling, a quarter along
      {2, 2, 4, 0, 0, 4, true},       // falling, given from its lower end
      {3, 2, 0, 4, 4, 0, false},      // falling, off the line inside the box
      {5, -1, 0, 4, 4, 0, false},     // falling, on the line past the end
      {0, 4, 0, 4, 4, 0, true},       // at an end
      {0, 2, 0, 4, 0, 0, true},       // vertical, downwards
      {0.001f, 2, 0, 4, 0, 0, false}, // beside a vertical segment
      {2, 3, 4, 3, 0, 3, true},       // horizontal, right to left
  };
  for (const auto& c : cases)
    EXPECT_EQ(CPolyShape::IsPointOnSegmentWithin(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.on)
        << c.px << "," << c.py << " on " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
}

TEST_F(ShapeChecks, ChildrenAreToldOfTheRemovalWithTheViewAndRemovalTellsTheShapeLast) {
  CKaldeDoc doc;
  CPolyShape* parent = AddPolygon(doc, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5);
  CPolyShape* child = AddPolygon(doc, {{1, 1}, {4, 1}, {4, 4}}, 6);
  child->SetParentID(5);
  CPolyBC* segment = AddSegment(doc, {0, 0}, {10, 0}, 7);
  segment->SetParentID(5);
  CPolyShape* hidden = AddPolygon(doc, {{5, 5}, {8, 5}, {8, 8}}, 8);
  hidden->SetParentID(5);
  hidden->MarkDeleted();
  CPolyShape* stranger = AddPolygon(doc, {{20, 0}, {30, 0}, {30, 10}}, 9);

  RecordingView view;
  doc.NotifyChildren(*parent, &view);
  EXPECT_EQ(view.erased, (std::vector<const CPolyShape*>{child, segment}));
  EXPECT_EQ(doc.GetShapeCount(), 5);  // told, not removed
  doc.NotifyChildren(*parent, nullptr);  // without a view nothing is asked of one

  view.erased.clear();
  doc.RemoveShape(parent, &view);
  EXPECT_EQ(view.erased, (std::vector<const CPolyShape*>{child, segment, parent}));
  EXPECT_EQ(doc.FindShapeByID(9), stranger);
  EXPECT_EQ(doc.FindShapeByID(5), nullptr);
}

TEST_F(ShapeChecks, PointsSnapToTheNearestVertexOfAllPolygons) {
  CKaldeDoc doc;
  AddPolygon(doc, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});                        // counter-clockwise
  AddPolygon(doc, {{10.2f, 10.1f}, {20, 20}, {20, 10}}, 0, false);               // clockwise, kept so
  CPolyShape* hidden = AddPolygon(doc, {{10.05f, 10.05f}, {15, 30}, {5, 30}});
  hidden->MarkDeleted();
  {
    RPoint a{10.1f, 10.3f}, b{50, 50};
    EXPECT_FALSE(doc.SnapToPolygonPoints(a, b));  // the program's pick tolerance is 0
    EXPECT_TRUE(Same(a, {10.1f, 10.3f}));
  }
  PickToleranceScope pick(0.5f);
  RPoint a{10.1f, 10.3f}, b{50, 50};
  // (10, 10) lies 0.316 away, (10.2, 10.1) 0.224: the second polygon's vertex is nearer.
  EXPECT_TRUE(doc.SnapToPolygonPoints(a, b));
  EXPECT_TRUE(Same(a, {10.2f, 10.1f}));
  EXPECT_TRUE(Same(b, {50, 50}));
  RPoint c{-0.3f, 0.2f}, d{19.8f, 19.9f};
  EXPECT_TRUE(doc.SnapToPolygonPoints(c, d));
  EXPECT_TRUE(Same(c, {0, 0}));
  EXPECT_TRUE(Same(d, {20, 20}));
  RPoint far1{5, 5}, far2{-5, -5};
  EXPECT_FALSE(doc.SnapToPolygonPoints(far1, far2));
}

TEST_F(ShapeChecks, AxesSnapToTheVertexNearestTheReference) {
  const struct {
    int mode;
    RPoint expected;
    int result;
  } cases[] = {
      // Inside the box of (0,0) and (10,8) lie (3, 6) and (7, 2). Each polygon proposes its
      // leftmost vertex's x and its highest vertex's y; the smaller move wins.
      {1, {7, 8}, 1},   // 7 of (7, 2) against 3 of (3, 6)
      {2, {10, 6}, 2},  // 6 of (3, 6) against 2 of (7, 2)
      // y changes less (2 against 7) and goes first; then the box of (0,0) and (10,6) holds
      // only (7, 2) strictly inside, whose x follows.
      {0, {7, 6}, 2},
  };
  for (const auto& c : cases) {
    CKaldeDoc doc;
    AddPolygon(doc, {{3, 6}, {-5, 6}, {-5, -5}});
    AddPolygon(doc, {{7, 2}, {20, 2}, {20, -3}}, 0, false);
    CPolyShape* hidden = AddPolygon(doc, {{1, 1}, {-5, 1}, {-5, -5}});
    hidden->MarkDeleted();
    RPoint point{10, 8};
    EXPECT_EQ(doc.SnapAxes({0, 0}, point, c.mode), c.result) << c.mode;
    EXPECT_TRUE(Same(point, c.expected)) << c.mode << ": " << point.x << "," << point.y;
  }
  // A falling direction: the reference above and right of the point takes the rightmost and
  // lowest vertices inside the box.
  CKaldeDoc doc;
  AddPolygon(doc, {{4, 3}, {6, 7}, {2, 9}});
  RPoint point{0, 0};
  EXPECT_EQ(doc.SnapAxes({10, 10}, point, 1), 1);
  EXPECT_TRUE(Same(point, {6, 0}));
  point = {0, 0};
  EXPECT_EQ(doc.SnapAxes({10, 10}, point, 2), 2);
  EXPECT_TRUE(Same(point, {0, 3}));
  // Nothing inside the box: nothing changes.
  point = {1, 1};
  EXPECT_EQ(doc.SnapAxes({0, 0}, point, 0), 0);
  EXPECT_TRUE(Same(point, {1, 1}));
}

TEST_F(ShapeChecks, APolygonIsFoundByItsEdgeInEitherDirection) {
  CKaldeDoc doc;
  CPolyShape* left = AddPolygon(doc, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  CPolyShape* right = AddPolygon(doc, {{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  CPolyShape* clockwise = AddPolygon(doc, {{30, 0}, {30, 10}, {40, 10}, {40, 0}}, 0, false);
  CPolyShape* thin = AddPolygon(doc, {{50, 0}, {50.005f, 0}, {50.005f, 10}, {50, 10}});
  ASSERT_TRUE(thin->IsExcludedFromMeshing());
  CPolyShape* hidden = AddPolygon(doc, {{60, 0}, {70, 0}, {70, 10}});
  hidden->MarkDeleted();

  // The shared edge runs (10,0) to (10,10) in the left square and back in the right one.
  EXPECT_EQ(doc.FindPolygonWithEdge({10, 0}, {10, 10}, false, false), left);
  EXPECT_EQ(doc.FindPolygonWithEdge({10, 0}, {10, 10}, true, false), right);
  EXPECT_EQ(doc.FindPolygonWithEdge({10, 10}, {10, 0}, true, false), left);
  EXPECT_EQ(doc.FindPolygonWithEdge({10.00005f, 0}, {10, 9.99995f}, true, false), right);
  EXPECT_EQ(doc.FindPolygonWithEdge({10.001f, 0}, {10, 10}, false, false), nullptr);
  EXPECT_EQ(doc.FindPolygonWithEdge({0, 0}, {10, 10}, false, false), nullptr);  // a diagonal is no edge
  // The closing edge of a clockwise outline: (40,0) back to (30,0).
  EXPECT_EQ(doc.FindPolygonWithEdge({30, 0}, {40, 0}, true, false), clockwise);
  EXPECT_EQ(doc.FindPolygonWithEdge({40, 0}, {30, 0}, true, false), nullptr);
  EXPECT_EQ(doc.FindPolygonWithEdge({50, 0}, {50.005f, 0}, false, false), nullptr);
  EXPECT_EQ(doc.FindPolygonWithEdge({50, 0}, {50.005f, 0}, false, true), thin);
  EXPECT_EQ(doc.FindPolygonWithEdge({60, 0}, {70, 0}, false, true), nullptr);
}

TEST_F(ShapeChecks, EveryEdgeOfTheModelNeedsANeighbourOrABoundary) {
  CKaldeDoc doc;
  AddPolygon(doc, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1);
  AddPolygon(doc, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, 2);
  // The bottom as two segments that do not meet at the shared corner, the right side drawn
  // downwards, the top whole; the left side has no boundary yet.
  AddSegment(doc, {0, 0}, {12, 0}, 3);
  AddSegment(doc, {12, 0}, {20, 0}, 4);
  AddSegment(doc, {20, 10}, {20, 0}, 5);
  AddSegment(doc, {0, 10}, {20, 10}, 6);
  doc.m_resultsFlag = true;
  EXPECT_TRUE(doc.CheckBoundaries());
  EXPECT_EQ(doc.GetBoundaryProblemText(), " ID(s): 1");
  ASSERT_EQ(doc.GetMarkerPairs().GetSize(), 2);
  EXPECT_TRUE(Same(doc.GetMarkerPairs().GetAt(0), {0, 10}));
  EXPECT_TRUE(Same(doc.GetMarkerPairs().GetAt(1), {0, 0}));
  EXPECT_EQ(doc.ValidateModel(false), 2);
  EXPECT_FALSE(doc.GetResultsFlag());

  CPolyBC* left = AddSegment(doc, {0, 0}, {0, 10}, 7);
  doc.m_resultsFlag = true;
  EXPECT_FALSE(doc.CheckBoundaries());
  EXPECT_EQ(doc.GetBoundaryProblemText(), "");
  EXPECT_EQ(doc.ValidateModel(true), 0);
  EXPECT_EQ(doc.GetMarkerPairs().GetSize(), 0);
  EXPECT_TRUE(doc.GetResultsFlag());

  // A boundary short of the corner leaves 0.5 mm of the edge bare.
  left->SetPointAt(0, 0.5f, 0);
  EXPECT_TRUE(doc.CheckBoundaries());
  EXPECT_EQ(doc.GetBoundaryProblemText(), " ID(s): 1");
  left->SetPointAt(0, 0, 0);

  // A boundary that lies on no polygon, and a cavity boundary (type 6, not checked).
  new CBoundaryCondition("Cavity wall", 6, 0, 0, 0, 0);
  AddSegment(doc, {30, 30}, {40, 30}, 8, "Cavity wall");
  EXPECT_FALSE(doc.CheckBoundaries());
  AddSegment(doc, {30, 30}, {40, 35}, 9);
  EXPECT_TRUE(doc.CheckBoundaries());
  EXPECT_EQ(doc.GetBoundaryProblemText(), " ID(s): 9");
}

TEST_F(ShapeChecks, ASlantedSharedEdgeAndACrossingOutline) {
  // A rectangle cut along its slanted diagonal into two triangles, one stored clockwise.
  CKaldeDoc doc;
  AddPolygon(doc, {{0, 0}, {30, 0}, {30, 17.3f}}, 1);
  AddPolygon(doc, {{0, 0}, {0, 17.3f}, {30, 17.3f}}, 2, false);
  AddSegment(doc, {0, 0}, {30, 0}, 3);
  AddSegment(doc, {30, 0}, {30, 17.3f}, 4);
  AddSegment(doc, {30, 17.3f}, {0, 17.3f}, 5);
  AddSegment(doc, {0, 17.3f}, {0, 0}, 6);
  EXPECT_FALSE(doc.CheckBoundaries()) << doc.GetBoundaryProblemText();

  // A bow tie crosses itself: an edge problem, though its edges are bounded.
  CKaldeDoc bow;
  AddPolygon(bow, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 4, false);
  AddSegment(bow, {0, 0}, {10, 10}, 1);
  AddSegment(bow, {10, 10}, {10, 0}, 2);
  AddSegment(bow, {10, 0}, {0, 10}, 3);
  AddSegment(bow, {0, 10}, {0, 0}, 5);
  EXPECT_TRUE(bow.CheckBoundaries());
  EXPECT_EQ(bow.GetBoundaryProblemText(), " ID(s): 4");

  // A closing vertex that repeats the first one, as files often hold it, is no problem; an
  // outline that touches itself at a vertex is.
  const struct {
    std::vector<RPoint> points;
    bool problem;
  } outlines[] = {
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false},
      {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
      {{{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}}, true},
      {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, false},  // a vertex along an edge
      {{{0, 0}, {10, 0}, {5, 0}, {5, 5}}, true},              // folding back along itself
      {{{0, 0}, {10, 0}, {20, 0}}, true},                     // no area: collapsed to a line
  };
  for (const auto& o : outlines) {
    CKaldeDoc one;
    CPolyShape* p = AddPolygon(one, o.points, 1, false);
    EXPECT_EQ(p->HasEdgeProblem(), o.problem) << o.points.size();
  }
}

TEST_F(ShapeChecks, MaterialOutsideTheOutlineIsFound) {
  CKaldeDoc doc;
  // The outline: the first points of four shapes that are neither polygons of a material nor
  // boundary segments (type 2), given clockwise.
  for (RPoint p : {RPoint{0, 0}, RPoint{0, 10}, RPoint{20, 10}, RPoint{20, 0}}) {
    auto s = std::make_unique<CPolyBC>(&doc, "Outline");
    s->SetType(2);
    s->AddPoint(p.x, p.y, false, false);
    doc.AddShape(std::move(s));
  }
  AddPolygon(doc, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});  // on the outline counts as inside
  AddPolygon(doc, {{10, 2}, {19, 2}, {19, 8}});
  doc.m_resultsFlag = true;
  EXPECT_FALSE(doc.CheckOutline());
  CPolyShape* past = AddPolygon(doc, {{15, 2}, {25, 5}, {15, 8}});
  EXPECT_TRUE(doc.CheckOutline());
  ASSERT_EQ(doc.GetMarkerPoints().GetSize(), 1);
  EXPECT_TRUE(Same(doc.GetMarkerPoints().GetAt(0), {25, 5}));
  EXPECT_EQ(doc.ValidateModel(false) & 1, 1);
  EXPECT_FALSE(doc.GetResultsFlag());
  past->MarkDeleted();
  EXPECT_FALSE(doc.CheckOutline());

  CKaldeDoc two;  // fewer than three outline points make no outline
  for (RPoint p : {RPoint{0, 0}, RPoint{1, 0}}) {
    auto s = std::make_unique<CPolyBC>(&two, "Outline");
    s->SetType(2);
    s->AddPoint(p.x, p.y, false, false);
    two.AddShape(std::move(s));
  }
  AddPolygon(two, {{15, 2}, {25, 5}, {15, 8}});
  EXPECT_FALSE(two.CheckOutline());
}

TEST_F(ShapeChecks, TheSideSegmentsOfAGlazingLayerRunTheSameWay) {
  new CBoundaryCondition("Glass surface", 6, 0, 0, 0, 0);
  CKaldeDoc doc;
  CPolyShape* glass = AddPolygon(doc, {{0, 0}, {6, 0}, {6, 100}, {0, 100}}, 1, true, "Glass", 9);
  CPolyBC* side1 = AddSegment(doc, {6, 100}, {6, 0}, 2, "Glass surface");  // drawn against the outline
  side1->SetOwner(glass);
  side1->SetCavitySide(1, false);
  RPoint a1{-1, -1}, b1{-1, -1}, a2{-1, -1}, b2{-1, -1};
  EXPECT_FALSE(doc.GetGlazingSidePolylines(*glass, a1, b1, a2, b2));
  EXPECT_TRUE(Same(a1, {-1, -1}));
  CPolyBC* side2 = AddSegment(doc, {0, 100}, {0, 0}, 3, "Glass surface");
  side2->SetOwner(glass);
  side2->SetCavitySide(2, false);
  side2->SetMaterialSide(1);  // the material side is not the cavity side
  ASSERT_TRUE(doc.GetGlazingSidePolylines(*glass, a1, b1, a2, b2));
  // Side 1 follows the outline up the right face; side 2 runs the same way up the left face.
  EXPECT_TRUE(Same(a1, {6, 0}));
  EXPECT_TRUE(Same(b1, {6, 100}));
  EXPECT_TRUE(Same(a2, {0, 0}));
  EXPECT_TRUE(Same(b2, {0, 100}));
  EXPECT_EQ(doc.FindBoundaryOfSide(glass, 1), side1);
  EXPECT_EQ(doc.FindBoundaryOfSide(glass, 2), side2);
}

TEST_F(ShapeChecks, CavityPolygonsGetTheirMaterialsDefaultsSizedFromTheGeometry) {
  auto* air = new CMaterial("Air cavity", 0.025f, 0, true);
  air->SetCavityType(1);
  new CMaterial("Wood", 0.14f, 0, true);
  CKaldeDoc doc;
  auto* cavity = static_cast<CPolyMaterial*>(AddPolygon(doc, {{0, 0}, {40, 0}, {40, 10}, {0, 10}}, 1, true, "Air cavity"));
  auto* other = static_cast<CPolyMaterial*>(AddPolygon(doc, {{0, 20}, {40, 20}, {40, 30}}, 2, true, "Air cavity", 7));
  auto* hidden = static_cast<CPolyMaterial*>(AddPolygon(doc, {{0, 40}, {40, 40}, {40, 50}}, 3, true, "Air cavity"));
  auto* wood = static_cast<CPolyMaterial*>(AddPolygon(doc, {{0, 60}, {40, 60}, {40, 70}}, 4, true, "Wood"));
  hidden->MarkDeleted();
  for (CPolyMaterial* p : {cavity, other, hidden}) {
    ASSERT_NE(p->GetCavityData(true, air), nullptr);
    p->GetCavityData(false, air)->temperature1 = 30;
    p->GetCavityData(false, air)->width = 3;
  }
  doc.ResetCavityMaterials();
  const PolyCavityRecord* reset = cavity->GetCavityData();
  ASSERT_NE(reset, nullptr);
  EXPECT_FLOAT_EQ(reset->temperature1, 7.0f);
  EXPECT_FLOAT_EQ(reset->temperature2, -4.0f);
  EXPECT_FLOAT_EQ(reset->width, 40.0f);  // second code 0: the extents and the area
  EXPECT_FLOAT_EQ(reset->height, 10.0f);
  EXPECT_NEAR(reset->area, 400e-6, 1e-9);
  EXPECT_FLOAT_EQ(other->GetCavityData()->temperature1, 30.0f);   // type 7
  EXPECT_FLOAT_EQ(hidden->GetCavityData()->temperature1, 30.0f);  // hidden
  EXPECT_EQ(wood->GetCavityData(), nullptr);
}

TEST_F(ShapeChecks, GlazingSystemStatesSectionFlagsAndTheFirstSurfaceValue) {
  CKaldeDoc doc;
  for (int index : {1, 2, 4}) {
    auto g = std::make_unique<CGlazingSystem>();
    g->m_index = index;
    g->m_layerCount = 2;
    doc.GetGlazingSystems().Append(std::move(g));
  }
  EXPECT_FALSE(doc.AnyGlazingSystemHasState());
  EXPECT_FALSE(doc.AnyGlazingSystemQualifies());
  doc.FindGlazingSystemRecord(4)->m_sectionFlag[0] = true;
  EXPECT_FALSE(doc.AnyGlazingSystemQualifies());  // the walk ends at the missing index 3
  doc.FindGlazingSystemRecord(2)->m_edgeComponent[1] = true;
  EXPECT_TRUE(doc.AnyGlazingSystemQualifies());
  doc.FindGlazingSystemRecord(4)->Nested().Append(std::make_unique<CGlazingSystem>());
  EXPECT_TRUE(doc.AnyGlazingSystemHasState());

  EXPECT_FLOAT_EQ(doc.GetFirstGlazingValue(), 0.0f);  // no surface shape
  CGlazingSystem* g = doc.FindGlazingSystemRecord(2);
  const float values[5] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f};  // A to E
  for (int k = 0; k < 5; ++k) g->m_sectionValues[1][k] = values[k];
  CPolyShape* gap = AddPolygon(doc, {{6, 0}, {18, 0}, {18, 100}, {6, 100}}, 1, true, "Gap", 5);
  gap->SetGlazingSystemNumber(2);
  CPolyShape* glass = AddPolygon(doc, {{18, 0}, {24, 0}, {24, 100}, {18, 100}}, 2, true, "Glass", 9);
  glass->SetGlazingSystemNumber(2);
  glass->SetLayerNumber(1);
  doc.m_crossSectionType = "head";
  EXPECT_FLOAT_EQ(doc.GetFirstGlazingValue(), 2.5f);  // B for a head
  doc.m_crossSectionType = "Sill";
  EXPECT_FLOAT_EQ(doc.GetFirstGlazingValue(), 4.5f);  // D for a sill
  doc.m_crossSectionType = "jamb";
  EXPECT_FLOAT_EQ(doc.GetFirstGlazingValue(), 3.5f);  // C for a jamb
  doc.m_crossSectionType = "Horizontal Divider";
  EXPECT_FLOAT_EQ(doc.GetFirstGlazingValue(), 1.5f);  // A otherwise
  glass->SetGlazingSystemNumber(3);                   // no such system
  EXPECT_FLOAT_EQ(doc.GetFirstGlazingValue(), 0.0f);
}

TEST_F(ShapeChecks, TheBackgroundDrawingBecomesPolygonsThroughItsMapping) {
  CKaldeDoc doc;
  EXPECT_EQ(doc.ConvertBackgroundToPolygons(), 0);
  auto drawing = std::make_unique<CBackgroundDrawing>();
  drawing->origin = {10, 10};
  drawing->offset = {100, 200};
  drawing->scaleX = 2;
  drawing->scaleY = 0.5f;
  drawing->polylines = {
      {{0, 0}, {50, 50}},                    // two points: a line, not a polygon
      {{10, 10}, {10, 30}, {30, 10}},        // clockwise in the drawing
      {{0, 0}, {5, 5}, {10, 10}},            // collinear: no area
      {{10, 10}, {30, 10}, {30, 30}, {10, 30}},
  };
  doc.SetBackgroundDrawing(std::move(drawing), true);
  EXPECT_TRUE(doc.IsBackgroundShown());
  // The shown drawing widens the box: its points run from (0,0) to (50,50), mapped to (80,195)
  // and (180,220); without it there is no shape, so the origin +- 50.
  float box[4];
  doc.GetBoundingBox(box, true);
  EXPECT_FLOAT_EQ(box[0], 80);
  EXPECT_FLOAT_EQ(box[1], 220);
  EXPECT_FLOAT_EQ(box[2], 180);
  EXPECT_FLOAT_EQ(box[3], 195);
  doc.GetBoundingBox(box, false);
  EXPECT_FLOAT_EQ(box[2], 50);
  EXPECT_EQ(doc.ConvertBackgroundToPolygons(), 2);
  ASSERT_EQ(doc.GetShapeCount(), 2);
  CPolyShape* triangle = doc.Shapes()[0].get();
  // (10,10), (10,30), (30,10) map to (100,200), (100,210), (140,200): half of 40 x 10, turned
  // counter-clockwise.
  EXPECT_NEAR(triangle->GetArea(true), 200.0, 1e-3);
  EXPECT_TRUE(Same(triangle->GetPoint(0), {100, 200}));
  EXPECT_TRUE(Same(triangle->GetPoint(1), {140, 200}));
  EXPECT_TRUE(Same(triangle->GetPoint(2), {100, 210}));
  EXPECT_NEAR(doc.Shapes()[1]->GetArea(true), 40.0 * 10.0, 1e-3);
  EXPECT_NEAR(doc.GetMaterialArea(1), 600.0, 1e-3);
}
