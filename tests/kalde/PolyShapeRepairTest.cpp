// Repair of shapes and their boundary edges: coincident points within and across polygons,
// vertices inserted where another polygon touches an edge, edge registration, and the
// boundary elements written for a model's edges.
#include <sstream>

#include "KaldeTestSupport.h"
#include "base/MessageRoutines.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyMaterial.h"

namespace {

CPolyShape* AddPolygon(CKaldeDoc& doc, const std::vector<RPoint>& points, int id = 0) {
  auto p = std::make_unique<CPolyMaterial>(&doc, "Wood");
  for (const RPoint& q : points) p->AddPoint(q.x, q.y, false, false);
  p->SetID(id);
  return doc.AddShape(std::move(p));
}

std::vector<RPoint> Square(float x, float y, float side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// Runs a test body with model tolerances set, restoring the program's zeros afterwards.
struct Tolerances {
  Tolerances(float model, float match) {
    KaldeTolerance = model;
    KaldeMatchTolerance = match;
  }
  ~Tolerances() {
    KaldeTolerance = 0;
    KaldeMatchTolerance = 0;
  }
};

class PolyShapeRepair : public KaldeModelTest {
 protected:
  void SetUp() override {
    KaldeModelTest::SetUp();
    BeginCollectingMessages();
  }
  void TearDown() override {
    ClearCollectedMessages();
    ShowCollectedMessages();
    KaldeModelTest::TearDown();
  }
  CKaldeDoc doc;
};

}  // namespace

TEST_F(PolyShapeRepair, CoincidentPointsWithTheProgramsZeroTolerances) {
  // Vertices 0 and 3 are equal: reported once with the ID, vertex 0 marked once.
  CPolyShape* a = AddPolygon(doc, {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {0, 10}}, 42);
  CPolyShape* b = AddPolygon(doc, Square(10, 0, 10), 43);  // shares two points with a
  CRPArray collected, marked;
  int ask = 1, action = 1;
  EXPECT_EQ(a->CheckCoincidentPoints(collected, marked, ask, action), 0);
  EXPECT_NE(GetCollectedMessages().find("Points of the polygon (ID=42) overlap, which will be highlighted in red"),
            std::string::npos);
  EXPECT_EQ(ask, 0);
  EXPECT_EQ(action, 0);  // informed, so keep and mark from now on
  ASSERT_EQ(marked.GetSize(), 1);
  EXPECT_FLOAT_EQ(marked.GetAt(0).x, 0.0f);
  EXPECT_EQ(collected.GetSize(), 5);  // a lookup with tolerance 0 finds nothing: all are added
  // The shared points are never near (nothing is below a tolerance of 0): nothing moves.
  EXPECT_EQ(b->CheckCoincidentPoints(collected, marked, ask, action), 0);
  EXPECT_EQ(collected.GetSize(), 9);
  EXPECT_EQ(marked.GetSize(), 1);
  EXPECT_FLOAT_EQ(b->GetPoint(0).x, 10.0f);
}

TEST_F(PolyShapeRepair, NearPointsAreMovedTogetherUnlessTheMoveDegenerates) {
  const Tolerances tol(0.001f, 0.5f);
  CPolyShape* a = AddPolygon(doc, Square(0, 0, 10));
  CPolyShape* b = AddPolygon(doc, {{10.2f, 0}, {20, 0}, {20, 10}, {10.1f, 10}});
  CRPArray collected, marked;
  int ask = 1, action = 0;
  EXPECT_EQ(a->CheckCoincidentPoints(collected, marked, ask, action), 0);
  EXPECT_EQ(b->CheckCoincidentPoints(collected, marked, ask, action), 0);
  EXPECT_EQ(action, 1);  // no asking in this program: points are moved
  EXPECT_FLOAT_EQ(b->GetPoint(0).x, 10.0f);
  EXPECT_FLOAT_EQ(b->GetPoint(3).x, 10.0f);
  EXPECT_EQ(marked.GetSize(), 0);

  // A sliver whose vertices would all fall on one point keeps its place and is marked.
  CPolyShape* sliver = AddPolygon(doc, {{0.1f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.2f}});
  EXPECT_EQ(sliver->CheckCoincidentPoints(collected, marked, ask, action), -1);
  EXPECT_GE(marked.GetSize(), 1);
  EXPECT_FALSE(sliver->HasCoincidentVertices());

  // Stop: the check ends with 0.
  CPolyShape* c = AddPolygon(doc, {{20.1f, 0}, {30, 0}, {30, 10}});
  int stopAction = -1, noAsk = 0;
  EXPECT_EQ(c->CheckCoincidentPoints(collected, marked, noAsk, stopAction), 0);
  EXPECT_FLOAT_EQ(c->GetPoint(0).x, 20.1f);
}

TEST_F(PolyShapeRepair, TouchingVerticesAreInserted) {
  CPolyShape* big = AddPolygon(doc, Square(0, 0, 20));
  AddPolygon(doc, Square(5, 20, 5));  // its bottom corners touch big's top edge
  big->InsertTouchingVertices();
  EXPECT_EQ(big->GetPointCount(), 4);  // nothing is below a tolerance of 0

  const Tolerances tol(0.001f, 0);
  big->InsertTouchingVertices();
  ASSERT_EQ(big->GetPointCount(), 6);
  // The top edge runs from (20, 20) to (0, 20): (10, 20) comes first, then (5, 20).
  EXPECT_FLOAT_EQ(big->GetPoint(3).x, 10.0f);
  EXPECT_FLOAT_EQ(big->GetPoint(4).x, 5.0f);
  EXPECT_FLOAT_EQ(big->GetPoint(4).y, 20.0f);
  EXPECT_TRUE(doc.IsModified());
  double d = 0;
  EXPECT_EQ(big->FindVertexNearSegment(RPoint{20, 20}, RPoint{0, 20}, &d, false, false), 3);
  EXPECT_NEAR(d, 10.0, 1e-6);
  EXPECT_EQ(big->FindVertexNearSegment(RPoint{30, 30}, RPoint{40, 30}, &d, false, false), -1);
}

TEST_F(PolyShapeRepair, CoincidentVerticesAndRegisteredEdges) {
  CPolyMaterial empty(&doc, "Wood");
  EXPECT_TRUE(empty.HasCoincidentVertices());
  CPolyShape* a = AddPolygon(doc, Square(0, 0, 10));
  CPolyShape* b = AddPolygon(doc, Square(10, 0, 10));
  EXPECT_FALSE(a->HasCoincidentVertices());

  CEdgeList edges;
  EXPECT_EQ(a->RegisterEdges(edges), -1);
  EXPECT_EQ(edges.GetSize(), 4);
  // The shared edge runs the other way in b and is not added twice.
  EXPECT_EQ(b->RegisterEdges(edges), -1);
  EXPECT_EQ(edges.GetSize(), 7);
  EXPECT_EQ(edges.FindEdge(10, 0, 10, 10, true, nullptr), 1);
}

TEST_F(PolyShapeRepair, BoundaryElementsOfASquare) {
  CPolyShape* square = AddPolygon(doc, Square(100, 200, 10));
  doc.m_elementCode = 3;
  // The list already holds four edges, so the square's edges follow them.
  CPolyShape* other = AddPolygon(doc, Square(500, 500, 1));
  int counter = 0;
  std::ostringstream unused;
  other->WriteBoundaryEdges(doc, &unused, counter, RPoint{0, 0}, true, false);
  ASSERT_EQ(counter, 4);

  std::ostringstream out;
  out << 1.5;
  out.str("");
  EXPECT_FALSE(square->WriteBoundaryEdges(doc, &out, counter, RPoint{100, 200}, true, false));
  EXPECT_EQ(counter, 8);
  EXPECT_EQ(out.str(),
            "5 2 2 3 3 3 0\n0.0000000 0.0000000 0.0100000 0.0000000\n"
            "6 2 2 3 3 3 0\n0.0100000 0.0000000 0.0100000 0.0100000\n"
            "7 2 2 3 3 3 0\n0.0100000 0.0100000 0.0000000 0.0100000\n"
            "8 2 2 3 3 3 0\n0.0000000 0.0100000 0.0000000 0.0000000\n");
  out << 1.5;  // the stream's number format is restored
  EXPECT_NE(out.str().find("1.5"), std::string::npos);
  EXPECT_EQ(out.str().find("1.5000000"), std::string::npos);

  // Without writing: true, as the edges are known now.
  int again = 8;
  EXPECT_TRUE(square->WriteBoundaryEdges(doc, nullptr, again, RPoint{0, 0}, false, false));
  // Reversed while writing: every edge is held the other way, nothing is written.
  std::ostringstream reversed;
  int counter2 = 20;
  square->WriteBoundaryEdges(doc, &reversed, counter2, RPoint{0, 0}, true, true);
  EXPECT_EQ(reversed.str(), "");
  EXPECT_EQ(counter2, 20);
}
