// U-factor tags: U = |q| * 1000 / L / deltaT from the flux, length and temperature difference
// of a tag, the projected lengths of a tag's edges as unions of intervals, and the rebuild of
// a results case from an edge list.
#include <cmath>

#include "KaldeTestSupport.h"
#include "kalde/PolyBC.h"
#include "kalde/UValueList.h"

class UValueTags : public KaldeModelTest {};

TEST_F(UValueTags, UFactorOfKnownFluxLengthAndTemperatureDifference) {
  struct Case {
    const char* name;
    float flux;    // W/m
    float length;  // mm
    float deltaT;  // K
    float u;       // W/m2-K
  };
  const std::vector<Case> cases = {
      {"frame", -12.5f, 500.0f, 40.0f, 0.625f},
      {"positive flux", 12.5f, 500.0f, 40.0f, 0.625f},
      {"edge of glass", -20.0f, 63.5f, 39.0f, 20.0f * 1000.0f / 63.5f / 39.0f},
      {"zero length", -12.5f, 0.0f, 40.0f, -1.0f},
      {"zero temperature difference", -12.5f, 500.0f, 0.0f, -1.0f},
      {"negative temperature difference", -12.5f, 500.0f, -2e20f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUValueEntry e;
    e.flux = c.flux;
    e.totalLength = c.length;
    e.deltaT = c.deltaT;
    EXPECT_FLOAT_EQ(e.GetUFactor(0), c.u);
    // U times length times deltaT gives back the flux.
    if (c.u > 0) {
      EXPECT_NEAR(c.u * c.length / 1000.0f * c.deltaT, std::fabs(c.flux), 1e-4);
    }
  }
}

TEST_F(UValueTags, ProjectedLengthsAreUnionsOfIntervals) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> intervals;
    float length;
  };
  const std::vector<Case> cases = {
      {"none", {}, 0.0f},
      {"overlapping", {{0, 10}, {5, 20}}, 20.0f},
      {"overlapping and a neighbour", {{0, 10}, {5, 20}, {20, 30}}, 30.0f},
      {"contained", {{0, 30}, {5, 20}}, 30.0f},
      {"apart", {{0, 10}, {20, 25}}, 15.0f},
      {"in any order", {{20, 25}, {5, 20}, {0, 10}}, 25.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(UnionLength(c.intervals), c.length);
    // The same through the edge list, edges along y and along x.
    CEdgeList edges;
    int i = 0;
    for (auto [a, b] : c.intervals) {
      RPoint p1{3, a}, p2{3, b};
      ASSERT_EQ(edges.AddEdge(i, p1, p2), 1);
      edges.SetNameAt(i++, "Frame");
      RPoint q1{b, 7}, q2{a, 7};
      ASSERT_EQ(edges.AddEdge(i, q1, q2), 1);
      edges.SetNameAt(i++, "Sill");
    }
    EXPECT_FLOAT_EQ(edges.GetProjectedYLength("Frame"), c.length);
    EXPECT_FLOAT_EQ(edges.GetProjectedXLength("Frame"), 0.0f);
    EXPECT_FLOAT_EQ(edges.GetProjectedXLength("Sill"), c.length);
    EXPECT_FLOAT_EQ(edges.GetProjectedLengthAtAngle("Frame", 0.3f), c.length);
  }
}

TEST_F(UValueTags, ResultsCaseRebuiltFromTheEdgeList) {
  CKaldeDoc doc;
  new CBoundaryCondition("Interior", 0, 21.0f, 8.0f, 0, 0);
  new CBoundaryCondition("Exterior", 0, -18.0f, 26.0f, 0, 0);
  new CBoundaryCondition("Adiabatic", 0, 0.0f, 0.0f, 0, 0);
  struct Edge {
    RPoint a, b;
    const char* condition;
    const char* tag;
    float flux;
  };
  const std::vector<Edge> edgesIn = {
      {{0, 0}, {0, 30}, "Interior", "Frame", -5.0f},
      {{0, 30}, {0, 80}, "Interior", "Frame", -7.5f},
      {{0, 80}, {0, 140}, "Interior", "Edge", -3.0f},
      {{50, 0}, {50, 140}, "Exterior", "", 15.0f},
      {{0, 0}, {50, 0}, "Adiabatic", "Gone", 0.0f},
  };
  CEdgeList& edges = doc.m_edgeList;
  for (std::size_t i = 0; i < edgesIn.size(); ++i) {
    CPolyBC segment(&doc, edgesIn[i].condition);
    segment.AddPoint(edgesIn[i].a.x, edgesIn[i].a.y, false, false);
    segment.AddPoint(edgesIn[i].b.x, edgesIn[i].b.y, false, false);
    segment.SetUFactorTag(edgesIn[i].tag, false);
    RPoint a = edgesIn[i].a, b = edgesIn[i].b;
    ASSERT_EQ(edges.AddEdge(static_cast<int>(i), a, b), 1);
    edges.AssignFromSegment(static_cast<int>(i), segment);
  }
  CUValueList& list = doc.m_uvalueLists[0];
  for (int i = 0; i < edges.GetSize(); ++i) list.AddTagFlux(*edges.GetAt(i), edgesIn[static_cast<std::size_t>(i)].flux);
  ASSERT_EQ(list.GetCount(), 3);  // the untagged edge makes no tag
  list.SetDefaultLengthType(2);
  list.RecomputeLengths(edges);
  // "Gone" keeps its entry: an edge carries it, though not a heat-transfer one.
  EXPECT_FLOAT_EQ(edges.GetValueRange(), 39.0f);
  EXPECT_FLOAT_EQ(doc.GetTagLength("frame", -1), 80.0f);
  EXPECT_FLOAT_EQ(doc.GetTagUFactor("FRAME", -1), 12.5f * 1000.0f / 80.0f / 39.0f);
  EXPECT_FLOAT_EQ(doc.GetTagUFactor("Edge", 0), 3.0f * 1000.0f / 60.0f / 39.0f);
  EXPECT_FLOAT_EQ(doc.GetTagUFactor("Missing", -1), -1.0f);
  bool valid = true;
  EXPECT_FLOAT_EQ(list.GetAngle("Frame", valid, 4), 0.7853982f);
  EXPECT_TRUE(valid);
  list.GetAngle("Frame", valid, 2);
  EXPECT_FALSE(valid);
  EXPECT_THROW(list.GetFluxAt(7), std::invalid_argument);
  EXPECT_FLOAT_EQ(list.GetUFactorAt(-1, 0), -1.0f);

  // Tags that lose their edges go, two in a row included.
  CEdgeList onlyEdge;
  RPoint a{0, 0}, b{0, 10};
  onlyEdge.AddEdge(0, a, b);
  onlyEdge.SetNameAt(0, "Edge");
  list.RecomputeLengths(onlyEdge);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetTagNameAt(0), "Edge");
  // Without assigned heat-transfer edges there is no temperature difference: no U-factor.
  EXPECT_FLOAT_EQ(list.GetDeltaTAt(0), -2e20f);
  EXPECT_FLOAT_EQ(list.GetUFactor("Edge", 2), -1.0f);
}

TEST_F(UValueTags, EdgeLookupsMatchExactlyAtZeroTolerance) {
  CEdgeList edges;
  RPoint a{0, 0}, b{10, 0}, c{5, 5}, d{5, 5};
  ASSERT_EQ(edges.AddEdge(0, a, b), 1);
  ASSERT_EQ(edges.AddEdge(1, c, d), 1);  // a zero-length edge is stored
  int reversed = -1;
  EXPECT_EQ(edges.FindEdge(0, 0, 10, 0, false, &reversed), 0);
  EXPECT_EQ(reversed, 0);
  EXPECT_EQ(edges.FindEdge(10, 0, 0, 0, false, &reversed), -1);
  EXPECT_EQ(edges.FindEdge(10, 0, 0, 0, true, &reversed), 0);
  EXPECT_EQ(reversed, 1);
  EXPECT_EQ(edges.FindEdge(0, 0, 10.0001f, 0, true, nullptr), -1);
  EXPECT_DOUBLE_EQ(edges.GetTotalLengthNamed(""), 0.0);
  EXPECT_THROW(edges.GetNameAt(2), std::invalid_argument);
}
