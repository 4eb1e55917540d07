/*
 * Checks the geometry of a window face from the bottom up: temperature strings, then points, edges
 * and polygons, then named zones and their cuts, then the rings and U-value areas built on the
 * zones. Most tests make a small input, run one operation and compare lengths, corners or areas
 * with numbers worked out by hand. Zone tests give a CDPolygonList its point store before the
 * first zone goes in, because zones that meet find each other through the points they share.
 * Window tests carve the glass, build the rings and then the areas. Polygon sides count 0 bottom,
 * 1 right, 2 top, 3 left, while records and tag arrays run left, right, bottom, top.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "FaceTestWindow.h"
#include "RecordingPainter.h"
#include "geometry/SingleSurfaceWindow.h"

using facetest::FaceCase;
using facetest::Layout;

namespace {

// Nodes are added in the order written. A node's length is the piece that starts at it, so a
// closing pair of length 0 gives the temperature at the very end of the string.
CTempString Str(std::initializer_list<std::pair<double, double>> nodes) {
  CTempString s;
  for (auto [l, t] : nodes) s.AddNode(l, t);
  return s;
}

// Turns a string back into plain pairs so that a test can compare it whole. The comparison is
// exact, so the expected lengths and temperatures must be ones the arithmetic reaches without
// rounding error.
std::vector<std::pair<double, double>> Nodes(const CTempString& s) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < s.GetSize(); ++i) out.emplace_back(s.Node(i).length, s.Node(i).temperature);
  return out;
}

using NodeList = std::vector<std::pair<double, double>>;

}  // namespace

// The three nodes lie at 0, 2 and 4. TemperatureAt blends between neighbouring nodes: x = 1 is
// half way from 10 to 20 and gives 15, x = 3 gives 25. Past the end the closing node's 30 holds.
// StepTemperatureAt does not blend, so at 3 it still answers 20, and PieceTemperatureAt has no
// piece at 4 and answers kMissing.
TEST(TempStringTest, LookupsAlongTheString) {
  const CTempString s = Str({{2, 10}, {2, 20}, {0, 30}});
  const std::pair<double, double> table[] = {{0, 10}, {1, 15}, {2, 20}, {3, 25}, {4, 30}, {5, 30}};
  for (auto [x, t] : table) EXPECT_DOUBLE_EQ(s.TemperatureAt(x), t) << x;
  EXPECT_DOUBLE_EQ(s.StepTemperatureAt(3), 20);
  EXPECT_DOUBLE_EQ(s.PieceTemperatureAt(4), CTempString::kMissing);
  // A position inside a last piece of non-zero length has no node to blend towards.
  EXPECT_THROW(Str({{2, 10}, {2, 20}}).TemperatureAt(3), std::invalid_argument);
}

// The two unblended lookups agree inside the string and part at its end: from position 4 on, the
// step lookup keeps the last temperature, 30, while the piece lookup reports kMissing. A position
// exactly on a node belongs to the piece that starts there, so 2 gives 20 and not 10.
TEST(TempStringTest, StepLookupsAtAndPastTheEndAndPrefixLengths) {
  // (2, 10), (2, 20), (0, 30): positions 0, 2, 4. Position, step temperature, piece temperature.
  const CTempString s = Str({{2, 10}, {2, 20}, {0, 30}});
  const double m = CTempString::kMissing;
  const double table[][3] = {{0, 10, 10}, {1.5, 10, 10}, {2, 20, 20}, {3.9, 20, 20}, {4, 30, m}, {7, 30, m}};
  for (const auto& row : table) {
    EXPECT_DOUBLE_EQ(s.StepTemperatureAt(row[0]), row[1]) << row[0];
    EXPECT_DOUBLE_EQ(s.PieceTemperatureAt(row[0]), row[2]) << row[0];
  }
  // A string whose last piece has a length ends at its end too.
  EXPECT_DOUBLE_EQ(Str({{2, 10}, {3, 20}}).StepTemperatureAt(5), 20);
  // With no nodes there is no last temperature to hold, so the step lookup also answers kMissing,
  // whereas LastTemperature throws.
  EXPECT_DOUBLE_EQ(CTempString().StepTemperatureAt(0), m);
  // Entry n is the sum of the first n lengths: 0, 2, 2 + 2, 2 + 2 + 0. The count may equal the
  // number of nodes, 3; one more is an invalid argument.
  const double prefix[] = {0, 2, 4, 4};
  for (int n = 0; n <= 3; ++n) EXPECT_DOUBLE_EQ(s.LengthOfFirst(n), prefix[n]) << n;
  EXPECT_THROW(s.LengthOfFirst(4), std::invalid_argument);
  EXPECT_DOUBLE_EQ(s.LastTemperature(), 30);
  EXPECT_THROW(CTempString().LastTemperature(), std::invalid_argument);
}

// The length grows from 4 to 10, a factor of 2.5, so 1 becomes 2.5, 3 becomes 7.5 and the closing
// 0 stays 0. The target starts with a node of its own, 99, to show that a copy replaces the old
// content and does not add to it.
TEST(TempStringTest, ScaledCopyKeepsTemperaturesAndProportions) {
  const CTempString s = Str({{1, 5}, {3, 7}, {0, 9}});
  CTempString out = Str({{99, 99}});
  ASSERT_EQ(s.ScaledCopyTo(10, out), 1);
  EXPECT_EQ(Nodes(out), (NodeList{{2.5, 5}, {7.5, 7}, {0, 9}}));
  EXPECT_DOUBLE_EQ(out.TotalLength(), 10);
  // Lookups move with the lengths: what stood at x stands at x * 10 / 4.
  for (double x : {0.5, 1.0, 2.2, 3.9}) EXPECT_NEAR(out.TemperatureAt(x * 2.5), s.TemperatureAt(x), 1e-12) << x;
  // A string of no length cannot be stretched: refused, out empty.
  EXPECT_EQ(Str({{0, 1}, {0, 2}}).ScaledCopyTo(5, out), 0);
  // The target still held the three nodes of the copy above. A refused copy must clear them, or a
  // caller who ignores the result would go on with the profile of another string.
  EXPECT_EQ(out.GetSize(), 0);
}

TEST(TempStringTest, AngleDifferencesAndIndexTexts) {
  // The expected angle is the direction of the second vector minus that of the first,
  // counter-clockwise positive, and the vectors' lengths do not matter. In the unwrapped case the
  // directions are about -(pi - 0.001) and pi - 0.001, which differ by 2 pi - 0.002 although the
  // vectors lie only 0.002 apart.
  const double pi = std::acos(-1.0);
  const struct {
    CDPoint from, to;
    double angle;
  } cases[] = {{{1, 0}, {0, 1}, pi / 2}, {{0, 1}, {1, 0}, -pi / 2}, {{2, 0}, {-3, 0}, pi}, {{1, 1}, {5, 5}, 0}};
  for (const auto& c : cases) EXPECT_NEAR(VectorAngleDifference(c.from, c.to), c.angle, 1e-12);
  // Not wrapped: a small turn across the negative x axis reads as almost a full turn.
  EXPECT_NEAR(VectorAngleDifference({-1, -0.001}, {-1, 0.001}), 2 * pi - 0.002, 1e-6);
  EXPECT_EQ(FormatIntPair(3, -12), "(3,-12)");
  EXPECT_EQ(FormatIntPair(0, 0), "(0,0)");
  // Characters as 16-bit units: ASCII, the degree sign, a character beyond 16 bits (two units)
  // and a stray continuation byte.
  const struct {
    // UTF-8 input. The four-byte character is U+1F525: less 0x10000 it is 0xF525, whose upper ten
    // bits 0x3D go into 0xD83D and lower ten bits 0x125 into 0xDD25. A byte that cannot start a
    // character becomes one replacement unit, 0xFFFD, and reading goes on with the next byte.
    std::string text;
    std::vector<std::uint16_t> units;
  } texts[] = {{"Pane", {'P', 'a', 'n', 'e'}},
               {"T (\xC2\xB0" "C)", {'T', ' ', '(', 0xB0, 'C', ')'}},
               {"\xF0\x9F\x94\xA5", {0xD83D, 0xDD25}},
               {"a\x80" "b", {'a', 0xFFFD, 'b'}},
               {"", {}}};
  for (const auto& t : texts) {
    // One unit more than the text has bytes is enough room for each of these texts, as a character
    // takes at least as many bytes in UTF-8 as it takes 16-bit units: the four-byte one gives two
    // units, a stray byte gives one.
    std::vector<std::uint16_t> out(t.text.size() + 1, 0);
    const int n = CopyStringChars(t.text, out.data());
    ASSERT_EQ(n, static_cast<int>(t.units.size())) << t.text;
    EXPECT_EQ(std::vector<std::uint16_t>(out.begin(), out.begin() + n), t.units) << t.text;
  }
}

// CVec scales its arguments to length one: (3, 4) has length 5 and becomes (0.6, 0.8). The zero
// vector has no direction and must stay (0, 0), since dividing by its length would give NaN. A
// default zone index starts at row 0, column 0.
TEST(TempStringTest, DirectionsAndZoneIndexes) {
  const struct {
    double x, y, ux, uy;
  } dirs[] = {{3, 4, 0.6, 0.8}, {0, -2, 0, -1}, {-5, 0, -1, 0}, {0, 0, 0, 0}};
  for (const auto& d : dirs) {
    const CVec v(d.x, d.y);
    EXPECT_NEAR(v.x, d.ux, 1e-15);
    EXPECT_NEAR(v.y, d.uy, 1e-15);
  }
  EXPECT_EQ(CVec().x, 0);
  const CDivisionZoneIndex i(2, 5), j = i, k;
  EXPECT_EQ(j.row, 2);
  EXPECT_EQ(j.column, 5);
  EXPECT_EQ(k.row + k.column, 0);
}

// The fraction is of the total length, 30. At 0.5 the cut lies at 15: the first node goes over
// whole and the second is shared out as 5 and 5, both with its temperature 25. At one third the
// cut falls on a node border, and neither part may get an empty node there. The ends differ:
// fraction 0 leaves the first part one node of length 0 with the starting temperature, fraction 1
// leaves the second part without nodes.
TEST(TempStringTest, SplitAtFractionKeepsLengthsAndCutsNoEmptyNode) {
  const CTempString s = Str({{10, 20}, {10, 25}, {10, 30}});
  struct Case {
    double f;
    NodeList first, second;
  } cases[] = {
      {0.5, {{10, 20}, {5, 25}}, {{5, 25}, {10, 30}}},
      {1.0 / 3, {{10, 20}}, {{10, 25}, {10, 30}}},
      {0, {{0, 20}}, {{10, 20}, {10, 25}, {10, 30}}},
      {1, {{10, 20}, {10, 25}, {10, 30}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    CTempString a, b;
    ASSERT_TRUE(s.SplitAtFraction(c.f, a, b));
    EXPECT_EQ(Nodes(a), c.first);
    EXPECT_EQ(Nodes(b), c.second);
    EXPECT_NEAR(a.TotalLength() + b.TotalLength(), s.TotalLength(), 1e-12);
  }
}

TEST(TempStringTest, ScaleFillAndReverse) {
  // The lengths add up to 30.00001, so the wanted 30 differs by a share of about 3.3e-7 and the
  // string is left alone. The second string goes from 20 to 30, where each length is multiplied by
  // 1.5.
  CTempString s = Str({{10, 1}, {10.00001, 2}, {10, 3}});
  s.ScaleToLength(30);
  EXPECT_DOUBLE_EQ(s.Node(1).length, 10.00001);  // relative difference below 1e-6
  CTempString t = Str({{5, 1}, {15, 2}});
  t.ScaleToLength(30);
  EXPECT_EQ(Nodes(t), (NodeList{{7.5, 1}, {22.5, 2}}));

  CTempString f;
  // Twenty nodes share the length 1, so each is 0.05 long. The temperatures fall from 35 at the
  // first node to 27 at the last in 19 steps, hence the division by 19 and not by 20.
  ASSERT_TRUE(f.FillLinear(1, 20, 35, 27));
  ASSERT_EQ(f.GetSize(), 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_DOUBLE_EQ(f.Node(i).length, 0.05);
    EXPECT_NEAR(f.Node(i).temperature, 35 - 8.0 * i / 19, 1e-12);
  }

  // Reversing the list of nodes would be wrong, because a length belongs to the piece after its
  // node. The pieces run 3, 2 and the temperatures 30, 20, 10, so 30 now pairs with 3 and the zero
  // length moves to the new last node, 10. At x = 2.5 the old string reads 20 + 10 * 0.5 / 3 =
  // 21.67, and so does the new one at 5 - 2.5.
  CTempString r = Str({{2, 10}, {3, 20}, {0, 30}});
  r.Reverse();
  EXPECT_EQ(Nodes(r), (NodeList{{3, 30}, {2, 20}, {0, 10}}));
  EXPECT_DOUBLE_EQ(r.TotalLength(), 5);
  // The profile read backwards: what lay at x lies at total - x.
  const CTempString o = Str({{2, 10}, {3, 20}, {0, 30}});
  for (double x : {0.0, 1.0, 2.5, 4.0, 5.0}) EXPECT_NEAR(r.TemperatureAt(5 - x), o.TemperatureAt(x), 1e-12) << x;
}

// The codes follow a point along the edge's line: 1 before the start, 2 on the start, 3 strictly
// between the ends, 4 on the end, 5 beyond the end, and 6 off the line. Code 3 is the one that
// tells a side it has to be split. The vertical edge is tried too, as its x coordinates cannot
// tell the positions apart.
TEST(TopologyTest, ClassifyPointAndLines) {
  CDPointUseList store;
  CVertex a, b;
  a.pointUse = store.FindOrAdd({0, 0});
  b.pointUse = store.FindOrAdd({10, 0});
  CEdge e(&a, &b, "E");
  const std::pair<CDPoint, int> table[] = {{{5, 0}, 3}, {{-1, 0}, 1}, {{11, 0}, 5},
                                           {{0, 0}, 2}, {{10, 0}, 4}, {{5, 1}, 6}};
  for (auto [p, code] : table) EXPECT_EQ(e.ClassifyPoint(p), code) << p.x << "," << p.y;
  CVertex c;
  c.pointUse = store.FindOrAdd({0, 10});
  EXPECT_EQ(CEdge(&a, &c, "V").ClassifyPoint({0, 5}), 3);

  // A line is held as a*x + b*y = c, so the vertical through x = 2 reads (1, 0, 2). Two equal
  // points define no line and give three zeros.
  const CStrLine v({2, 0}, {2, 5});
  EXPECT_EQ(std::make_tuple(v.a, v.b, v.c), std::make_tuple(1.0, 0.0, 2.0));
  const CStrLine zero({3, 3}, {3, 3});
  EXPECT_EQ(std::make_tuple(zero.a, zero.b, zero.c), std::make_tuple(0.0, 0.0, 0.0));
  // CrossLineThrough gives the perpendicular through a point. From the horizontal y = 5 and the
  // point (3, 7) it is x = 3; from the vertical x = 2 it is y = 7, which meets that vertical at
  // (2, 7).
  const CStrLine h = CStrLine({0, 5}, {9, 5}).CrossLineThrough({3, 7});
  EXPECT_EQ(std::make_tuple(h.a, h.b, h.c), std::make_tuple(1.0, 0.0, 3.0));
  const CStrLine across = CStrLine({2, 0}, {2, 5}).CrossLineThrough({3, 7});
  CDPoint x;
  ASSERT_TRUE(across.Intersect(v, x));
  EXPECT_NEAR(x.x, 2, 1e-12);
  EXPECT_NEAR(x.y, 7, 1e-12);
  // The query is 1e-7 away from the stored (0, 0) in both coordinates, within the store's
  // tolerance, so it counts as the same point.
  EXPECT_NE(store.FindPointUse({1e-7, -1e-7}), nullptr);
}

TEST(TopologyTest, InnerVerticesSplitSidesAndUnregister) {
  CDPointUseList store;
  {
    // The square lives in an inner scope and the store outside it, so that the square's vertices
    // are gone when the last loop looks at the store. A store must outlive the polygons whose
    // vertices are registered in it.
    CDPolygon square;
    square.SetOwners(nullptr, &store, nullptr);
    ASSERT_TRUE(square.BuildTopology({CDPoint{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1));
    // The point at 5 is registered before the one at 2.5, against their order along the side. The
    // pieces must still come out as 0 to 2.5, 2.5 to 5 and 5 to 10, so the split has to go by
    // position and not by registration. Two new vertices on top of the four corners make six.
    CDPointUse* mid = store.FindOrAdd({5, 0});
    CDPointUse* quarter = store.FindOrAdd({2.5, 0});
    ASSERT_TRUE(square.InsertInnerVertices());
    EXPECT_EQ(square.Vertices().size(), 6u);
    const CPolyEdge* bottom = square.Side(0);
    ASSERT_EQ(bottom->edges.size(), 3u);
    EXPECT_EQ(bottom->edges[1]->GetTag(), "Inner Edge");
    // Each piece runs on from where the last ended, along the side.
    const double xs[] = {0, 2.5, 5, 10};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(bottom->edges[i]->GetStartPoint().x, xs[i]);
      EXPECT_DOUBLE_EQ(bottom->edges[i]->GetEndPoint().x, xs[i + 1]);
      EXPECT_TRUE(bottom->edges[i]->IsLinked());
    }
    ASSERT_EQ(mid->vertices.size(), 1u);
    EXPECT_EQ(mid->vertices[0]->GetTag(), "Inner Vertex");
    EXPECT_EQ(quarter->vertices.size(), 1u);
    EXPECT_EQ(store.FindOrAdd({0, 0})->vertices.size(), 1u);
  }
  // Point uses hold plain pointers to vertices. Each vertex, inner ones included, has to take
  // itself off its point when the polygon is destroyed, or the store would keep pointers to freed
  // objects.
  for (int i = 0; i < store.GetSize(); ++i) EXPECT_TRUE(store.At(i)->vertices.empty());
}

// Two different halvings are checked. GetSectionAndEdgeOfGlassWidth gives a frame section in full
// and a divider by half: 40 at the bottom, 15 of the 30 mm divider. GetCountedSectionWidth halves
// both, so the bottom counts 20 and the divider 15.
TEST(TopologyTest, SideWidthsStringsAndChordAreas) {
  CDPointUseList store;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"Pane", {0, 0}, 1000, 800, 20, 30, 40, 50}, {5, 6, 7, 8}));
  ASSERT_TRUE(list.SplitZoneAcrossWidth("Pane", "A", "B", 400, 30, 5, 6));
  CDPolygon* a = list.FindZoneByName("A");
  ASSERT_NE(a, nullptr);
  // Side 1 of A is the 30 mm divider: half of it counts for A.
  const struct {
    int side;
    double width, edge, counted;
  } table[] = {{0, 40, 7, 20}, {1, 15, 5, 15}, {2, 50, 8, 25}, {3, 20, 5, 10}};
  for (const auto& row : table) {
    double w = -1, e = -1;
    a->GetSectionAndEdgeOfGlassWidth(row.side, w, e);
    EXPECT_DOUBLE_EQ(w, row.width) << row.side;
    EXPECT_DOUBLE_EQ(e, row.edge) << row.side;
    EXPECT_DOUBLE_EQ(a->GetCountedSectionWidth(row.side), row.counted) << row.side;
  }
  // The first member with a frame section on the side answers for the list.
  EXPECT_DOUBLE_EQ(list.CountedFrameSideWidth(3), 10);
  // Side 1 of A is the divider and does not count as a frame section, so B answers with half of
  // its 30 mm right section.
  EXPECT_DOUBLE_EQ(list.CountedFrameSideWidth(1), 15);
  CDPolygonList none;
  // A list without a member that has a frame section on the side answers -1, which no real width
  // can be.
  EXPECT_DOUBLE_EQ(none.CountedFrameSideWidth(0), -1);
  // Strings in, left, right, bottom, top; out in side order.
  CTempString l = Str({{1, 1}}), r = Str({{1, 2}}), b = Str({{1, 3}}), t = Str({{1, 4}});
  ASSERT_TRUE(a->SetSideTempStrings(l, r, b, t));
  CTempString s[4];
  ASSERT_TRUE(a->GetTempStringsBySide(s[0], s[1], s[2], s[3]));
  // The strings went in as left 1, right 2, bottom 3, top 4. Read by side number, 0 to 3, they
  // come out as bottom 3, right 2, top 4, left 1.
  const double expected[4] = {3, 2, 4, 1};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(s[k].Node(0).temperature, expected[k]) << k;
  // Chord areas: the rectangle of A (centre lines of its sections) and a 3 by 4 rectangle.
  EXPECT_NEAR(a->QuadArea(), a->Area(), 1e-6);
  // A plain polygon has sides without section widths or temperature strings. Its geometry still
  // works, 3 by 4 giving area 12 and side 1 the length 4, but setting strings on it is refused and
  // its counted width is 0.
  CDPointUseList own;
  CDPolygon plain;
  plain.SetOwners(nullptr, &own, nullptr);
  ASSERT_TRUE(plain.BuildTopology({CDPoint{0, 0}, {3, 0}, {3, 4}, {0, 4}}, 1));
  EXPECT_DOUBLE_EQ(plain.QuadArea(), 12);
  EXPECT_DOUBLE_EQ(plain.SideChordLength(1), 4);
  EXPECT_FALSE(plain.SetSideTempStrings(l, r, b, t));
  EXPECT_DOUBLE_EQ(plain.GetCountedSectionWidth(0), 0);
}

TEST(TopologyTest, NeighbouringZonesAcrossADividerAreTwins) {
  CDPointUseList store;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"Pane", {0, 0}, 1000, 800, 20, 20, 20, 20}, {}));
  ASSERT_TRUE(list.SplitZoneAcrossWidth("Pane", "A", "B", 400, 30, 5, 6));
  auto* a = list.FindZoneByName("A");
  auto* b = list.FindZoneByName("B");
  ASSERT_TRUE(a && b);
  // Both panes end on the divider's middle line, A with its right side and B with its left. The
  // edge on one side therefore has a twin on the other, which is how a zone reaches its neighbour.
  // The bottom side lies on the outline and has none.
  CEdge* twin = a->Side(1)->edges.front()->FindTwin();
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->polyEdge, b->Side(3));
  EXPECT_EQ(a->Side(0)->edges.front()->FindTwin(), nullptr);
  ASSERT_EQ(a->Side(1)->GetAdjacentPolyEdges().size(), 1u);
  std::string tagsA[4], tagsB[4];
  a->GetSideTags(tagsA);
  b->GetSideTags(tagsB);
  // The tag arrays run left, right, bottom, top, so A's divider is at index 1 and B's at index 0,
  // whereas the side numbers used below for the same two sides are 1 and 3.
  EXPECT_EQ(tagsA[1], "DividerSection");
  EXPECT_EQ(tagsB[0], "DividerSection");
  EXPECT_EQ(tagsA[0], "FrameSection");
  EXPECT_EQ(tagsB[1], "FrameSection");
  // The last two arguments of the split are the edge-of-glass widths beside the divider: 5 goes to
  // the first piece, 6 to the second.
  EXPECT_DOUBLE_EQ(a->GetEdgeOfGlassWidth(1), 5);
  EXPECT_DOUBLE_EQ(b->GetEdgeOfGlassWidth(3), 6);
  EXPECT_DOUBLE_EQ(a->GetSideWidth(1), 30);
}

TEST(ZoneNameTest, SectionTypesOfTheSidesFollowTheCuts) {
  using T = SectionType;
  constexpr T F = T::Frame, D = T::Divider;
  // Per zone, (left, right, bottom, top).
  using Types = std::array<T, 4>;
  struct Case {
    const char* what;
    std::function<bool(CDPolygonList&)> cut;
    // Types run left, right, bottom, top. A cut turns the facing sides of the two pieces into
    // dividers, and the other sides keep what they had. In the last case B already has a divider
    // on its left, so both C and E inherit it, and the second cut adds one on C's top and one on
    // E's bottom.
    std::vector<std::pair<std::string, Types>> zones;
  } cases[] = {
      {"across the width", [](CDPolygonList& l) { return l.SplitZoneAcrossWidth("Pane", "A", "B", 400, 30, 5, 6); },
       {{"A", {F, D, F, F}}, {"B", {D, F, F, F}}}},
      {"across the height", [](CDPolygonList& l) { return l.SplitZoneAcrossHeight("Pane", "A", "B", 300, 30, 5, 6); },
       {{"A", {F, F, F, D}}, {"B", {F, F, D, F}}}},
      {"with members across the width",
       [](CDPolygonList& l) { return l.SplitZoneAcrossWidthWithMembers("Pane", "A", "B", 400, 30, 5, 6, 40, 7, 60, 8); },
       {{"A", {F, D, F, F}}, {"B", {D, F, F, F}}}},
      {"twice, then across a divider side",
       [](CDPolygonList& l) {
         return l.SplitZoneAcrossWidth("Pane", "A", "B", 400, 30, 5, 6) &&
                l.SplitZoneAcrossHeight("B", "C", "E", 300, 20, 4, 4);
       },
       {{"A", {F, D, F, F}}, {"C", {D, F, F, D}}, {"E", {D, F, D, F}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDPointUseList store;
    CDPolygonList list("FrameZone");
    list.SetPointStore(&store);
    ASSERT_TRUE(list.AddZone({"Pane", {0, 0}, 1000, 800, 20, 20, 20, 20}, {}));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(list.FindZoneByName("Pane")->Side(k)->GetSectionType(), F);
    ASSERT_TRUE(c.cut(list));
    for (const auto& [name, types] : c.zones) {
      SCOPED_TRACE(name);
      const CDPolygon* z = list.FindZoneByName(name);
      ASSERT_NE(z, nullptr);
      std::string tags[4];
      z->GetSideTags(tags);
      // Translates the record order into side numbers. The expected types and the tags are read
      // with i, the polygon's sides with side[i]; mixing the two would compare the left side with
      // the bottom one.
      const int side[4] = {3, 1, 0, 2};  // left, right, bottom, top
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(z->Side(side[i])->GetSectionType(), types[i]) << i;
        EXPECT_EQ(tags[i], SectionTypeName(types[i])) << i;  // the tag text the type is held as
        EXPECT_EQ(z->IsFrameSection(side[i]), types[i] == F) << i;
        // A divider side counts with half its section width in the rings.
        double width = 0, eog = 0;
        z->GetSectionAndEdgeOfGlassWidth(side[i], width, eog);
        EXPECT_DOUBLE_EQ(width, z->GetSideWidth(side[i]) / (types[i] == D ? 2 : 1)) << i;
      }
    }
  }
  // The names, and sides of no section type.
  EXPECT_STREQ(SectionTypeName(F), "FrameSection");
  EXPECT_STREQ(SectionTypeName(D), "DividerSection");
  EXPECT_EQ(SectionTypeOfTag("FrameSection"), F);
  EXPECT_EQ(SectionTypeOfTag("DividerSection"), D);
  // The match is exact: another case or a trailing space is enough to make a tag mean no section
  // type.
  for (const char* tag : {"CWidthPolyEdge", "CPolyEdge", "", "dividersection", "FrameSection "})
    EXPECT_EQ(SectionTypeOfTag(tag), T::None) << tag;
  CWidthPolyEdge side;
  CPolyEdge plain;
  EXPECT_EQ(side.GetSectionType(), T::None);
  EXPECT_EQ(plain.GetSectionType(), T::None);
  side.SetSectionType(D);
  EXPECT_EQ(side.GetTag(), "DividerSection");
  // The type is held in the tag, so taking the type away must bring back the tag the object's own
  // class starts with, which differs between CWidthPolyEdge and CPolyEdge.
  side.SetSectionType(T::None);
  EXPECT_EQ(side.GetTag(), "CWidthPolyEdge");
  plain.SetSectionType(F);
  plain.SetSectionType(T::None);
  EXPECT_EQ(plain.GetTag(), "CPolyEdge");
}

// Pieces are named with the row first, counted from the bottom, and the column second, counted
// from the left. The case of eleven makes sure that an index of two digits is written out in full,
// as in [0][10].
TEST(ZoneNameTest, CutsNameTheirPieces) {
  struct Case {
    const char* what;
    int columns, rows;
    std::vector<std::string> names;
  } cases[] = {
      {"three across", 3, 1, {"Pane0[0][0]", "Pane0[0][1]", "Pane0[0][2]"}},
      {"two up", 1, 2, {"Pane0[0][0]", "Pane0[1][0]"}},
      {"grid", 3, 2, {"Pane0[0][0]", "Pane0[1][0]", "Pane0[0][1]", "Pane0[1][1]", "Pane0[0][2]", "Pane0[1][2]"}},
      {"eleven across", 11, 1, {"Pane0[0][0]", "Pane0[0][10]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDPointUseList store;
    CDPolygonList list("GlassZone");
    list.SetPointStore(&store);
    ASSERT_TRUE(list.AddZone({"Pane0", {0, 0}, 2400, 1200, 40, 40, 40, 40}, {}));
    bool ok;
    if (c.columns > 1 && c.rows > 1)
      ok = list.DivideZoneIntoGridByValues("Pane0", "Pane0", c.columns, c.rows, 20, 0, 0);
    else if (c.columns > 1)
      ok = list.DivideZoneAcrossWidthByValues("Pane0", "Pane0", c.columns, 20, 0, 0);
    else
      ok = list.DivideZoneAcrossHeightByValues("Pane0", "Pane0", c.rows, 20, 0, 0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(list.GetSize(), c.columns * c.rows);
    for (const std::string& n : c.names) EXPECT_NE(list.FindZoneByName(n), nullptr) << n;
    EXPECT_EQ(list.FindZoneByName("pane0[0][0]"), nullptr);
    // rfind with position 0 looks for the prefix at the start of the name only. Names with this
    // prefix may exist while a zone is being cut but must not remain on a finished piece, where no
    // caller would look for them.
    for (int i = 0; i < list.GetSize(); ++i) EXPECT_EQ(list.At(i)->GetZoneName().rfind("_temp_name_", 0), std::string::npos);
    // Left to right (bottom to top) the pieces follow one another.
    if (c.rows == 1) {
      // Starts below any corner the zone can have: the first piece begins at 20, the middle of the
      // 40 mm left section. The pieces are fetched by name, so the check does not depend on their
      // order in the list.
      double x = -1;
      for (int i = 0; i < c.columns; ++i) {
        const double xi = list.FindZoneByName("Pane0[0][" + std::to_string(i) + "]")->Corner(0).x;
        EXPECT_GT(xi, x);
        x = xi;
      }
    }
  }
}

// Equal division means equal glass between the sections, not equal pieces. From the 1000 between
// the middle lines go half sections of 30 and 40 and the 20 mm divider, which leaves 910, or 455
// for each piece. With its half sections the first piece is 30 + 455 + 10 = 495 long and the
// second 10 + 455 + 40 = 505.
TEST(ZoneNameTest, EqualClearSections) {
  CDPointUseList store;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"Z", {-30, 0}, 1070, 500, 60, 80, 10, 10}, {}));
  // The zone itself runs from 0, 1000 wide, with side widths 60 and 80.
  ASSERT_TRUE(list.DivideZoneAcrossWidthByValues("Z", "Z", 2, 20, 0, 0));
  const CDPolygon* a = list.FindZoneByName("Z[0][0]");
  const CDPolygon* b = list.FindZoneByName("Z[0][1]");
  EXPECT_NEAR(a->Side(0)->Length(), 495, 1e-9);
  EXPECT_NEAR(b->Side(0)->Length(), 505, 1e-9);
  EXPECT_NEAR(a->Side(0)->Length() - 30 - 10, 455, 1e-9);
  EXPECT_NEAR(b->Side(0)->Length() - 10 - 40, 455, 1e-9);
}

// A 100 mm frame section is shared: the frame zone's ring takes the outer 50 mm and the glass
// zone's ring the inner 50. The frame zone's own corners lie on the section's middle, at 50. The
// glass zone's lie in the middle of its half, at 50 + 25 = 75, so its sides are 1000 - 150 = 850
// and 800 - 150 = 650 long. The glass has to be carved before the rings are built.
TEST(ZoneRingTest, FrameAndGlassZoneRingCorners) {
  CSingleSurfaceWindow w;
  ASSERT_TRUE(w.AddFrame("Frame", 1000, 800, {100, 100, 100, 100}));
  auto* f = dynamic_cast<CFrameZone*>(w.Zones().FindZoneByName("Frame"));
  ASSERT_NE(f, nullptr);
  EXPECT_DOUBLE_EQ(f->Corner(0).x, 50);
  EXPECT_DOUBLE_EQ(f->Corner(0).y, 50);
  EXPECT_DOUBLE_EQ(f->Side(0)->Length(), 900);
  EXPECT_DOUBLE_EQ(f->Side(3)->Length(), 700);
  ASSERT_TRUE(f->CarveGlassZone("Pane", {0, 0, 0, 0}));
  ASSERT_TRUE(w.BuildRings());
  const auto corners = [](const CDPolygon4TempZone& ring, bool outer) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < 4; ++i) {
      // After the split the first piece starts at the outer corner and ends at the inner one.
      const CDPolygon* p = ring.Trapezoid(i).At(0);
      // Corners of a trapezoid run along the outer side first and back along the inner one, so 0
      // is the outer start and 3 the inner start. Going round the four trapezoids gives one corner
      // of each rectangle per side.
      const CDPoint c = outer ? p->Corner(0) : p->Corner(3);
      out.emplace_back(c.x, c.y);
    }
    return out;
  };
  using PL = std::vector<std::pair<double, double>>;
  EXPECT_EQ(corners(f->FrameRing(), true), (PL{{0, 0}, {1000, 0}, {1000, 800}, {0, 800}}));
  EXPECT_EQ(corners(f->FrameRing(), false), (PL{{50, 50}, {950, 50}, {950, 750}, {50, 750}}));
  auto* d = dynamic_cast<CDivisionZone*>(f->GetGlassZone().FindZoneByName("Pane"));
  ASSERT_NE(d, nullptr);
  EXPECT_DOUBLE_EQ(d->Corner(0).x, 75);
  EXPECT_DOUBLE_EQ(d->Side(0)->Length(), 850);
  EXPECT_DOUBLE_EQ(d->Side(3)->Length(), 650);
  EXPECT_EQ(corners(d->FrameRing(), true), (PL{{50, 50}, {950, 50}, {950, 750}, {50, 750}}));
  // The rings keep the corners they were built on.
  const auto kept = [](const CDPolygon4TempZone& ring, bool outer) {
    CDPoint c[4];
    // Reads the corners stored in the ring, while the lambda above reads them from the split
    // trapezoids. Both must agree, or a later step that uses the stored ones would work on another
    // outline than the one drawn.
    outer ? ring.GetOuterCorners(c) : ring.GetInnerCorners(c);
    PL out;
    for (const CDPoint& p : c) out.emplace_back(p.x, p.y);
    return out;
  };
  EXPECT_EQ(kept(f->FrameRing(), true), corners(f->FrameRing(), true));
  EXPECT_EQ(kept(f->FrameRing(), false), corners(f->FrameRing(), false));
  EXPECT_EQ(kept(d->EdgeOfGlassRing(), true), corners(d->EdgeOfGlassRing(), true));
  EXPECT_EQ(kept(d->EdgeOfGlassRing(), false), corners(d->EdgeOfGlassRing(), false));
  // Zero edge-of-glass widths: the edge ring's corners share the points of the sight line.
  CDPoint outer[4], middle[4], inner[4];
  d->ComputeRingCorners(outer, middle, inner);
  EXPECT_EQ(w.RingPointStore().FindPointUse(middle[0]), w.RingPointStore().FindPointUse(inner[0]));
  EXPECT_EQ(d->CentrePolygon()->GetTag(), "UniformTempZone");
}

// The left section is 20 wide, so the zone starts on its middle at x = 10, and the cut at 400 puts
// the divider's middle at 410. Half the 40 mm divider back from there is the sight line, 390. On
// the frame side the outer corner goes out by half the section instead, from 10 to 0.
TEST(ZoneRingTest, DividerSideKeepsOuterCornersOnTheMidLine) {
  CDPointUseList store, rings;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"Pane", {0, 0}, 1000, 800, 20, 20, 20, 20}, {}));
  ASSERT_TRUE(list.SplitZoneAcrossWidth("Pane", "A", "B", 400, 40, 0, 0));
  auto* a = dynamic_cast<CDivisionZone*>(list.FindZoneByName("A"));
  CDPoint outer[4], middle[4], inner[4];
  a->ComputeRingCorners(outer, middle, inner);
  EXPECT_DOUBLE_EQ(outer[1].x, 410);  // the divider's mid-line
  EXPECT_DOUBLE_EQ(middle[1].x, 390);
  EXPECT_DOUBLE_EQ(outer[0].x, 0);  // frame side: half its width outside
}

TEST(SplitInThreeTest, BottomAndLeftTrapezoids) {
  // The fractions are taken along the shorter inner side, from corner 3 to corner 2: 100 + 0.2 *
  // 800 = 260. The cut then runs square to it, so the outer side is also cut at 260 and not at its
  // own fifth, 80 + 0.2 * 840 = 248. That makes the middle piece a rectangle and leaves the
  // slanted mitres to the two end pieces.
  struct Case {
    const char* what;
    CDPoint p[4];
    CDPoint r1, r2, q1, q2;
  } cases[] = {
      {"bottom", {{80, 80}, {920, 80}, {900, 100}, {100, 100}}, {260, 80}, {740, 80}, {260, 100}, {740, 100}},
      {"left", {{80, 920}, {80, 80}, {100, 100}, {100, 900}}, {80, 740}, {80, 260}, {100, 740}, {100, 260}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDPointUseList store;
    CFeatureTrapezoid t;
    ASSERT_TRUE(t.Build(c.p, &store, nullptr));
    ASSERT_TRUE(t.SplitInThree(0.2, 0.8));
    ASSERT_EQ(t.GetSize(), 3);
    const CDPoint want[3][4] = {{c.p[0], c.r1, c.q1, c.p[3]}, {c.r1, c.r2, c.q2, c.q1}, {c.r2, c.p[1], c.p[2], c.q2}};
    // Zone indexes do not follow list order: the end pieces carry 1 and 2, and the middle piece,
    // second in the list, carries 3.
    const int index[3] = {1, 3, 2};
    double area = 0;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(t.At(k)->GetZoneIndex(), index[k]);
      for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(t.At(k)->Corner(i).x, want[k][i].x, 1e-9) << k << " " << i;
        EXPECT_NEAR(t.At(k)->Corner(i).y, want[k][i].y, 1e-9) << k << " " << i;
      }
      area += t.At(k)->Area();
    }
    EXPECT_NEAR(area, (840 + 800) / 2.0 * 20, 1e-6);
  }
}

TEST(SplitInThreeTest, ListOfPlainPolygonsRefusesTheSplit) {
  CDPointUseList store;
  CDPolygonList list;
  auto p = std::make_unique<CDPolygon>();
  p->SetOwners(&list, &store, nullptr);
  ASSERT_TRUE(p->BuildTopology({CDPoint{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1));
  list.Append(std::move(p));
  // Only trapezoids can be split in three, so a plain polygon makes the call fail. An empty list
  // has nothing to refuse and succeeds.
  EXPECT_FALSE(list.SplitRingTrapezoids());
  EXPECT_TRUE(CDPolygonList().SplitRingTrapezoids());
}

namespace {

double Sum(const std::vector<const CUArea*>& areas) {
  double s = 0;
  for (const CUArea* a : areas) s += a->Area();
  return s;
}

// Fields in order: name, layout, width, height, frame widths left, right, bottom, top, mullion
// width, numbers of vertical and horizontal dividers, divider width, edge-of-glass width. Tests
// below pick rows 0, 3 and 5 by index, so a new row belongs at the end.
const FaceCase kFaces[] = {
    {"one lite", Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 0, 0, 0, 63.5},
    {"one vertical divider", Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 1, 0, 18, 63.5},
    {"one horizontal divider", Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 0, 1, 18, 63.5},
    {"one by one grid", Layout::kSingle, 1000, 1200, {40, 55, 70, 90}, 0, 1, 1, 18, 63.5},
    {"two by three grid", Layout::kSingle, 1500, 1200, {50, 50, 50, 50}, 0, 2, 1, 22, 40},
    {"side by side", Layout::kSideBySide, 1600, 1200, {45, 52, 61, 80}, 70, 0, 0, 0, 63.5},
    {"stacked", Layout::kStacked, 1000, 1800, {45, 52, 61, 80}, 70, 0, 0, 0, 63.5},
    {"side by side with dividers", Layout::kSideBySide, 1600, 1200, {45, 52, 61, 80}, 70, 1, 1, 22, 30},
    {"no edge band", Layout::kSingle, 900, 700, {60, 60, 60, 60}, 0, 0, 0, 0, 0},
};

}  // namespace

// The sum alone could hide a gap that an overlap of the same size makes up for, so a grid of 53 by
// 47 points is tested as well: a count of 0 means a gap and 2 an overlap. The tolerance of the sum
// grows with the window, as the rounding error does.
TEST(UValueAreaTest, AreasTileTheWindowFace) {
  for (const FaceCase& c : kFaces) {
    SCOPED_TRACE(c.name);
    CSingleSurfaceWindow w;
    ASSERT_TRUE(facetest::BuildFace(w, c));
    const auto areas = w.UValueAreas();
    EXPECT_NEAR(Sum(areas), c.width * c.height, 1e-9 * c.width * c.height);
    for (const CUArea* a : areas) EXPECT_GE(a->Area(), -1e-9);
    // Sampled points off every boundary lie in exactly one area.
    for (int i = 0; i < 53; ++i)
      for (int j = 0; j < 47; ++j) {
        // The odd shifts keep the sample points off the section edges, where a point could belong
        // to two areas or to none. For a width of 1000 the first column lies at x = 6.01 and the
        // next ones 18.87 apart.
        const CDPoint p{(i + 0.3183) * c.width / 53, (j + 0.2718) * c.height / 47};
        int inside = 0;
        for (const CUArea* a : areas) inside += a->ContainsPoint(p) ? 1 : 0;
        ASSERT_EQ(inside, 1) << p.x << ", " << p.y;
      }
  }
}

// For the first face the opening is 905 by 1040, so the frame takes 1200000 - 941200 = 258800, and
// with 63.5 of edge on each side the centre is 778 by 913. The frame zone owns these sections. The
// glass zone must return null for them, or the frame would be counted twice.
TEST(UValueAreaTest, OneLiteFrameAndCentreOfGlass) {
  for (const FaceCase& c : kFaces) {
    if (c.layout != Layout::kSingle || c.vertical || c.horizontal) continue;
    SCOPED_TRACE(c.name);
    CSingleSurfaceWindow w;
    ASSERT_TRUE(facetest::BuildFace(w, c));
    const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(0));
    const auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(0));
    const double W = c.width, H = c.height, L = c.frame.left, R = c.frame.right, B = c.frame.bottom,
                 T = c.frame.top, e = c.edge;
    double frame = 0;
    for (auto s : {CDivisionZone::kLeftSection, CDivisionZone::kRightSection, CDivisionZone::kTopSection,
                   CDivisionZone::kBottomSection}) {
      ASSERT_NE(f->Area(s), nullptr);
      frame += f->Area(s)->Area();
      EXPECT_EQ(d->Area(s), nullptr);
    }
    EXPECT_NEAR(frame, W * H - (W - L - R) * (H - B - T), 1e-6);
    EXPECT_NEAR(d->Area(CDivisionZone::kCentre)->Area(), (W - L - R - 2 * e) * (H - B - T - 2 * e), 1e-6);
    // The four mitred trapezoids: outer corners on the outline, inner on the sight line.
    EXPECT_NEAR(f->Area(CDivisionZone::kBottomSection)->Area(), (W + (W - L - R)) / 2 * B, 1e-6);
  }
}

TEST(UValueAreaTest, DividersOnceAndTheMullionInTwoMitredHalves) {
  {
    // Each lite builds the half of the 70 mm mullion beside it, mitred to its sill and head:
    // 1200 long on the middle line, 1200 - 61 - 80 on the glass side.
    CSingleSurfaceWindow w;
    ASSERT_TRUE(facetest::BuildFace(w, kFaces[5]));  // side by side
    const auto* left = dynamic_cast<const CFrameZone*>(w.Zones().FindZoneByName("Lite0"));
    const auto* right = dynamic_cast<const CFrameZone*>(w.Zones().FindZoneByName("Lite1"));
    const CUArea* a = left->Area(CDivisionZone::kRightSection);
    const CUArea* b = right->Area(CDivisionZone::kLeftSection);
    ASSERT_TRUE(a && b);
    // The mean length is (1200 + 1059) / 2 = 1129.5, which times 35 gives 39532.5 for each half.
    const double half = 35 * (1200 + (1200 - 61 - 80)) / 2.0;
    EXPECT_NEAR(a->Area(), half, 1e-6);
    EXPECT_NEAR(b->Area(), half, 1e-6);
    // The halves meet on the mullion's middle line.
    double ax = -1e9, bx = 1e9;
    // Takes the rightmost corner of the left lite's half and the leftmost corner of the right
    // lite's half. Equal values mean the two halves touch without a gap or an overlap.
    for (int i = 0; i < 4; ++i) ax = std::max(ax, a->Corner(i).x), bx = std::min(bx, b->Corner(i).x);
    EXPECT_NEAR(ax, bx, 1e-9);
  }
  {
    // The horizontal divider runs across the crossing; the vertical pieces stop at its edges.
    CSingleSurfaceWindow w;
    const FaceCase& c = kFaces[3];
    ASSERT_TRUE(facetest::BuildFace(w, c));
    const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(0));
    // Adding up just the top and left sections must already give the whole dividers, so each
    // stretch is built by one pane: the one below a horizontal divider, the one to the right of a
    // vertical one. Here that is 905 * 18 = 16290 across, and (1040 - 18) * 18 = 18396 upwards,
    // with the crossing left to the horizontal member.
    double horizontal = 0, vertical = 0;
    for (int i = 0; i < f->GetGlassZone().GetSize(); ++i) {
      const auto* d = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(i));
      if (auto* a = d->Area(CDivisionZone::kTopSection)) horizontal += a->Area();
      if (auto* a = d->Area(CDivisionZone::kLeftSection)) vertical += a->Area();
    }
    const double clearW = c.width - c.frame.left - c.frame.right, clearH = c.height - c.frame.bottom - c.frame.top;
    EXPECT_NEAR(horizontal, clearW * c.divider, 1e-6);
    EXPECT_NEAR(vertical, (clearH - c.divider) * c.divider, 1e-6);
  }
}

TEST(UValueAreaTest, MirrorSymmetricWindowGivesSymmetricAreas) {
  for (const FaceCase& c : {FaceCase{"side by side", Layout::kSideBySide, 1600, 1200, {50, 50, 61, 80}, 70, 1, 0, 20, 63.5},
                            FaceCase{"grid", Layout::kSingle, 1000, 900, {45, 45, 60, 70}, 0, 2, 1, 20, 40}}) {
    SCOPED_TRACE(c.name);
    CSingleSurfaceWindow w;
    ASSERT_TRUE(facetest::BuildFace(w, c));
    // Each area has a twin of the same size whose centroid mirrors its own about x = W/2.
    std::vector<std::tuple<double, double, double>> all;
    for (const CUArea* a : w.UValueAreas()) {
      double cx = 0, cy = 0;
      // The mean of the four corners is not the true centroid of a trapezoid, but it mirrors in
      // the same way, which is what the comparison needs. An area centred on x = W/2 finds itself
      // as its twin.
      for (int i = 0; i < 4; ++i) cx += a->Corner(i).x / 4, cy += a->Corner(i).y / 4;
      all.emplace_back(a->Area(), cx, cy);
    }
    for (auto [area, cx, cy] : all) {
      const bool found = std::any_of(all.begin(), all.end(), [&](const auto& o) {
        return std::fabs(std::get<0>(o) - area) < 1e-6 && std::fabs(std::get<1>(o) - (c.width - cx)) < 1e-6 &&
               std::fabs(std::get<2>(o) - cy) < 1e-6;
      });
      EXPECT_TRUE(found) << area << " at " << cx << ", " << cy;
    }
  }
}

using facetest::RecordingPainter;

TEST(UValueAreaTest, DrawingFillsEveryAreaThroughTheView) {
  CSingleSurfaceWindow w;
  ASSERT_TRUE(facetest::BuildFace(w, kFaces[0]));
  RecordingPainter painter;
  // The view halves lengths, puts the model's origin at device (10, 700) and turns y over. The
  // window's top right corner, (1000, 1200), therefore lands on (10 + 500, 700 - 600), and areas
  // shrink by 0.5 * 0.5 = 0.25.
  const ViewTransform view(0.5, 0, 0, 10, 700);
  w.Zones().DrawUValueAreas(painter, view);
  ASSERT_EQ(painter.fills.size(), w.UValueAreas().size());
  double device = 0;
  for (const auto& f : painter.fills) {
    EXPECT_EQ(f.pen, (FaceColour{255, 255, 255}));
    EXPECT_EQ(f.brush, (FaceColour{64, 128, 128}));
    double s = 0;
    for (size_t i = 0; i < f.points.size(); ++i) {
      const DevicePoint a = f.points[i], b = f.points[(i + 1) % f.points.size()];
      // Shoelace sum over the polygon, with the modulo closing it from the last point to the
      // first. The corners run counter-clockwise in the model, so with y turned over the sum comes
      // out negative and is negated below.
      s += a.x * b.y - a.y * b.x;
    }
    device += -s / 2;  // device y grows downwards
  }
  EXPECT_NEAR(device, 1000 * 1200 * 0.25, 1e-6);
  // The first corner of the first frame section is the window's top right, at the device top.
  EXPECT_NEAR(painter.fills[0].points[0].x, 10 + 500, 1e-9);
  EXPECT_NEAR(painter.fills[0].points[0].y, 700 - 600, 1e-9);
}

TEST(PointStoreTest, LookupsFindTheFirstRegisteredPointWithinTheTolerance) {
  // Pairs registered in the order given, then a query; the answer is the first registered
  // point within 1e-6 per coordinate, wherever the store keeps its index cells.
  struct Case {
    const char* name;
    // In the two cases with near points, each lies 7e-7 from 16 but 1.4e-6 from the other. They
    // are thus stored as two points although the query matches both, and registration order
    // decides the answer. The border cases put the stored point and the query on either side of 0,
    // 16 or -32, so a lookup that searched a single index cell would miss them.
    std::vector<CDPoint> stored;
    CDPoint query;
    int expected;  // index into stored, -1 for none
  } cases[] = {
      {"just inside", {{1, 2}}, {1.0000005, 2}, 0},
      {"just outside", {{1, 2}}, {1.00001, 2}, -1},
      {"across zero", {{-4e-7, 5}}, {4e-7, 5}, 0},
      {"across a cell border at 16", {{16 + 4e-7, 30}}, {16 - 4e-7, 30}, 0},
      {"across a cell border in y", {{300, -32 - 4e-7}}, {300, -32 + 4e-7}, 0},
      {"two near, first wins", {{16 + 7e-7, 0}, {16 - 7e-7, 0}}, {16, 0}, 0},
      {"two near, other order", {{16 - 7e-7, 0}, {16 + 7e-7, 0}}, {16, 0}, 0},
      {"far points only", {{0, 0}, {1000, 1000}, {16, 16}}, {16, 16.5}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDPointUseList store;
    std::vector<CDPointUse*> uses;
    for (const CDPoint& p : c.stored) uses.push_back(store.FindOrAdd(p));
    ASSERT_EQ(store.GetSize(), static_cast<int>(c.stored.size()));
    EXPECT_EQ(store.FindPointUse(c.query), c.expected < 0 ? nullptr : uses[static_cast<size_t>(c.expected)]);
    // FindOrAdd gives the same use, or a new one at the end of the store.
    CDPointUse* u = store.FindOrAdd(c.query);
    EXPECT_EQ(u, c.expected < 0 ? store.At(store.GetSize() - 1) : uses[static_cast<size_t>(c.expected)]);
  }
}

// Removing the zone takes the last vertex off each of its points, and a point without users leaves
// the store. The lookup index has to drop it too, or the query would return a freed point.
// Registering the same place again starts afresh.
TEST(PointStoreTest, ReleasedPointsAreFoundNoMore) {
  CDPointUseList store;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"Pane", {0, 0}, 1000, 800, 20, 20, 20, 20}, {}));
  const CDPoint corner{10, 10};  // the middle of the left and bottom sections
  ASSERT_NE(store.FindPointUse(corner), nullptr);
  ASSERT_TRUE(list.RemovePolygon(list.FindZoneByName("Pane")));
  EXPECT_EQ(store.GetSize(), 0);
  EXPECT_EQ(store.FindPointUse(corner), nullptr);
  CDPointUse* again = store.FindOrAdd(corner);
  EXPECT_EQ(store.GetSize(), 1);
  EXPECT_EQ(store.FindPointUse(corner), again);
}

TEST(TopologyTest, DividedGridLeavesNoPointInsideAnySide) {
  // A glass zone cut by 7 x 5 dividers, with sections of four widths: after the cuts every
  // registered point lies at the ends of the edges it touches, and every side between two
  // panes is matched edge by edge by its neighbour.
  CDPointUseList store;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"Pane", {0, 0}, 1700, 1300, 30, 42, 55, 61}, {}));
  ASSERT_TRUE(list.DivideZoneIntoGridByValues("Pane", "P", 8, 6, 24, 10, 12));
  ASSERT_EQ(list.GetSize(), 48);
  int dividerEdges = 0;
  for (int i = 0; i < list.GetSize(); ++i) {
    const CDPolygon* z = list.At(i);
    for (int k = 0; k < 4; ++k)
      for (const auto& e : z->Side(k)->edges) {
        ASSERT_TRUE(e->IsLinked());
        // Code 3 means strictly inside the edge. A later cut can put a point on the side of a pane
        // made earlier; if that side were not split there, its edge would no longer match its
        // neighbour's and the twin would not be found.
        for (int u = 0; u < store.GetSize(); ++u) ASSERT_NE(e->ClassifyPoint(store.At(u)->point), 3);
        if (z->Side(k)->GetTag() == "DividerSection") {
          ++dividerEdges;
          EXPECT_NE(e->FindTwin(), nullptr) << z->GetZoneName() << " side " << k;
        }
      }
  }
  // Seven upright dividers pass 6 rows and five level ones pass 8 columns, 82 stretches in all,
  // each seen from both of its sides: at least 164 edges. There may be more, because a side can
  // consist of several edges.
  EXPECT_GE(dividerEdges, 2 * (7 * 6 + 5 * 8));
}

TEST(ZoneNameTest, MoreDividersThanFitAreRefused) {
  // 380 mm between the middles of 20 mm sections, 5 mm of edge of glass at every side: nine
  // members of 45 mm leave nothing between them, nine of 33 mm leave 8.3 mm of glass, too
  // little for two 5 mm bands, so the centre of glass would turn inside out.
  struct Case {
    bool acrossWidth;
    int pieces;
    double member;
    // A division fits when every piece keeps more glass than its two 5 mm bands. Nine members of
    // 30 mm leave 110 of the 380 mm, 11 for each of ten pieces. Eight of 35 mm leave 100, or 11.1
    // for each of nine.
    bool fits;
  } cases[] = {{true, 10, 45, false}, {false, 10, 45, false}, {true, 10, 33, false},
               {true, 10, 30, true}, {false, 9, 35, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.acrossWidth << " " << c.pieces << " x " << c.member);
    CDPointUseList store;
    CDPolygonList list("GlassZone");
    list.SetPointStore(&store);
    ASSERT_TRUE(list.AddZone({"Pane", {0, 0}, 420, 420, 20, 20, 20, 20}, {}));
    const bool ok = c.acrossWidth ? list.DivideZoneAcrossWidthByValues("Pane", "P", c.pieces, c.member, 5, 5)
                                  : list.DivideZoneAcrossHeightByValues("Pane", "P", c.pieces, c.member, 5, 5);
    EXPECT_EQ(ok, c.fits);
    if (!c.fits) {
      // Nothing was cut and no piece turned inside out.
      EXPECT_EQ(list.GetSize(), 1);
      EXPECT_NE(list.FindZoneByName("Pane"), nullptr);
    }
    for (int i = 0; i < list.GetSize(); ++i) EXPECT_GT(list.At(i)->Area(), 0);
  }
}

namespace {
// Lists the corners piece by piece in list order, so two lists compare equal only if their cuts
// also left the pieces in the same order.
std::vector<std::pair<double, double>> CornersOf(const CDPolygonList& list) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < list.GetSize(); ++i)
    for (int k = 0; k < 4; ++k) out.emplace_back(list.At(i)->Corner(k).x, list.At(i)->Corner(k).y);
  return out;
}
}  // namespace

TEST(ZoneNameTest, CutsAtGivenOffsetsMatchTheEqualSections) {
  // 1000 wide with sections 60 and 80, three pieces and 20 mm dividers: s = (1000 - 30 - 40 -
  // 40) / 3 = 296.67; the equal division cuts at 30 + s + 10, then s + 20 from each divider.
  const double s = (1000.0 - 30 - 40 - 40) / 3;
  // The first offset counts from the middle of the start section to the middle of the first
  // divider, 336.67; each later one counts from the divider before it, 316.67. The second divider
  // is then at 653.33, which leaves 346.67 = 10 + 296.67 + 40 for the last piece.
  const std::vector<double> offsets = {30 + s + 10, s + 20}, widths = {20, 20}, a = {5, 5}, b = {6, 6};
  for (bool acrossWidth : {true, false}) {
    SCOPED_TRACE(acrossWidth);
    CDPointUseList s1, s2;
    CDPolygonList equal("GlassZone"), given("GlassZone");
    equal.SetPointStore(&s1), given.SetPointStore(&s2);
    const ZoneRecord r = acrossWidth ? ZoneRecord{"Z", {0, 0}, 1070, 700, 60, 80, 40, 40}
                                     : ZoneRecord{"Z", {0, 0}, 700, 1070, 40, 40, 60, 80};
    ASSERT_TRUE(equal.AddZone(r, {}) && given.AddZone(r, {}));
    ASSERT_TRUE(acrossWidth ? equal.DivideZoneAcrossWidthByValues("Z", "P", 3, 20, 5, 6)
                            : equal.DivideZoneAcrossHeightByValues("Z", "P", 3, 20, 5, 6));
    ASSERT_TRUE(acrossWidth ? given.DivideZoneAcrossWidthAt("Z", "P", 3, offsets, widths, a, b)
                            : given.DivideZoneAcrossHeightAt("Z", "P", 3, offsets, widths, a, b));
    const auto ce = CornersOf(equal), cg = CornersOf(given);
    ASSERT_EQ(ce.size(), cg.size());
    for (size_t i = 0; i < ce.size(); ++i) {
      EXPECT_NEAR(ce[i].first, cg[i].first, 1e-9);
      EXPECT_NEAR(ce[i].second, cg[i].second, 1e-9);
    }
    for (int i = 0; i < 3; ++i)
      EXPECT_NE(given.FindZoneByName(acrossWidth ? "P[0][" + std::to_string(i) + "]" : "P[" + std::to_string(i) + "][0]"),
                nullptr);
    // Too few offsets for the pieces asked: nothing is cut.
    CDPointUseList s3;
    CDPolygonList few("GlassZone");
    few.SetPointStore(&s3);
    ASSERT_TRUE(few.AddZone(r, {}));
    // Four pieces need three cuts and only two offsets are given. This has to be noticed before
    // the first cut, as the zone must remain in one piece.
    EXPECT_FALSE(few.DivideZoneAcrossWidthAt("Z", "P", 4, offsets, widths, a, b));
    EXPECT_EQ(few.GetSize(), 1);
  }
}

TEST(ZoneNameTest, GridAtGivenOffsetsAndCutsInsideAFrameZone) {
  CSingleSurfaceWindow w;
  ASSERT_TRUE(w.AddFrame("Frame", 1200, 900, {50, 50, 50, 50}));
  auto* f = dynamic_cast<CFrameZone*>(w.Zones().FindZoneByName("Frame"));
  ASSERT_TRUE(f && f->CarveGlassZone("Pane", {10, 10, 10, 10}));
  // Two columns and three rows through the frame zone's name.
  ASSERT_TRUE(w.Zones().InZone("Frame", [](CDPolygonList& g) {
    // The frame's name picks the glass list the function is run on. Two columns need one cut, at
    // 400, and three rows need two, at 250 and then 300 further up. Each list of widths or glass
    // edges must have one entry per cut in its direction.
    return g.DivideZoneIntoGridAt("Pane", "G", 2, 3, {400}, {250, 300}, {20}, {24, 24}, {5}, {5}, {6, 6}, {6, 6});
  }));
  EXPECT_EQ(f->GetGlassZone().GetSize(), 6);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c)
      EXPECT_NE(f->GetGlassZone().FindZoneByName("G[" + std::to_string(r) + "][" + std::to_string(c) + "]"), nullptr);
  // The same route by name, for a single split of one grid cell. A frame name that does not exist
  // gives false.
  EXPECT_TRUE(w.Zones().SplitZoneAcrossWidthInZone("Frame", "G[0][0]", "L", "R", 100, 10, 3, 3));
  EXPECT_NE(f->GetGlassZone().FindZoneByName("R"), nullptr);
  EXPECT_FALSE(w.Zones().SplitZoneAcrossWidthInZone("NoSuchFrame", "G[0][1]", "L", "R", 100, 10, 3, 3));
  // Rings and areas are built after the last cut, since they follow the zones as they stand then.
  // Splitting one cell unevenly leaves the total at 1200 * 900, because the areas still tile the
  // face.
  ASSERT_TRUE(w.BuildRings() && w.BuildUValueAreas());
  double sum = 0;
  for (const CUArea* a : w.UValueAreas()) sum += a->Area();
  EXPECT_NEAR(sum, 1200.0 * 900, 1e-6);
}

TEST(ZoneNameTest, ZonesFromSectionRecordsWithAndWithoutGlassEdges) {
  CDPointUseList store;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"A", {0, 0}, 500, 400, 20, 30, 40, 50}));
  // The four glass-edge widths run left, right, bottom, top, like the section widths in the
  // record. The plain AddZone above leaves them at zero.
  ASSERT_TRUE(list.AddZoneWithEdgeOfGlass({"B", {500, 0}, 500, 400, 20, 30, 40, 50}, {1, 2, 3, 4}));
  const CDPolygon* a = list.FindZoneByName("A");
  const CDPolygon* b = list.FindZoneByName("B");
  ASSERT_TRUE(a && b);
  const SideValues ea = a->GetEdgeOfGlassWidthsRecord(), eb = b->GetEdgeOfGlassWidthsRecord();
  EXPECT_EQ(ea.left + ea.right + ea.bottom + ea.top, 0);
  EXPECT_EQ(std::vector<double>({eb.left, eb.right, eb.bottom, eb.top}), std::vector<double>({1, 2, 3, 4}));
  // The outline read as the middles of the sections: 500 - 10 - 15 across.
  EXPECT_DOUBLE_EQ(b->Side(0)->Length(), 475);
  // The outline starts at 500 and the left section is 20 wide, so its middle is at 510.
  EXPECT_DOUBLE_EQ(b->Corner(0).x, 510);
}

TEST(ZoneNameTest, SecondLiteByValuesSitsOnItsOwnMembers) {
  // A 65 mm sill under the outline, the second lite's own 75 mm sill and 55 mm head.
  CDPointUseList store;
  CDPolygonList list("FrameZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"Z", {0, 0}, 1600, 1200, 50, 60, 65, 45}, {}));
  ASSERT_TRUE(list.SplitZoneAcrossWidthWithMembers("Z", "A", "B", 775, 90, 20, 21, 75, 30, 55, 31));
  const CDPolygon* b = list.FindZoneByName("B");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(dynamic_cast<const CFrameZone*>(b), nullptr);
  // The second lite's sill replaces the 65 mm one but stands on the same outline, so its middle
  // lies at 37.5 and not at 32.5. The head hangs from the top edge in the same way: 1200 - 27.5 =
  // 1172.5. Sides 2 and 3 show that 31 belongs to the glass below the head and 21 to the glass
  // beside the mullion.
  EXPECT_DOUBLE_EQ(b->Corner(0).y, 75 / 2.0);
  EXPECT_DOUBLE_EQ(b->Corner(3).y, 1200 - 55 / 2.0);
  EXPECT_DOUBLE_EQ(b->GetSideWidth(0), 75);
  EXPECT_DOUBLE_EQ(b->GetEdgeOfGlassWidth(2), 31);
  EXPECT_DOUBLE_EQ(b->GetEdgeOfGlassWidth(3), 21);
}

TEST(ZoneNameTest, LookupByNameFollowsRenamesRemovalsAndListOrder) {
  // The lookup answers the first member in list order with that exact name, after renames,
  // removals and for names that several members share; a member that cannot tell its renames
  // (a plain polygon) is found by a search, with the same answers.
  for (bool withPlainPolygon : {false, true}) {
    SCOPED_TRACE(withPlainPolygon ? "with a plain polygon" : "zones only");
    CDPointUseList store;
    CDPolygonList list("GlassZone");
    list.SetPointStore(&store);
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(list.AddZone({"Z" + std::to_string(i), {100.0 * i, 0}, 90, 80, 10, 10, 10, 10}, {}));
    if (withPlainPolygon) list.Append(std::make_unique<CDPolygon>());
    // Plain pointers to members the list owns. They stay usable while other members are removed,
    // but z[0] and z[3] must not be touched after their own removal.
    CDPolygon* z[4];
    for (int i = 0; i < 4; ++i) z[i] = list.At(i);
    EXPECT_EQ(list.FindZoneByName("Z2"), z[2]);
    EXPECT_EQ(list.FindZoneByName("z2"), nullptr);  // case matters
    z[1]->SetZoneName("A");
    z[3]->SetZoneName("A");
    EXPECT_EQ(list.FindZoneByName("Z1"), nullptr);
    EXPECT_EQ(list.FindZoneByName("A"), z[1]);
    // Renaming an earlier member to a name already found must change the answer from z[1] to z[0].
    // A lookup that merely remembered the first match it had made would be wrong from here on.
    z[0]->SetZoneName("A");  // the first in the list now carries the name too
    EXPECT_EQ(list.FindZoneByName("A"), z[0]);
    ASSERT_TRUE(list.RemovePolygon(z[0]));
    EXPECT_EQ(list.FindZoneByName("A"), z[1]);
    z[1]->SetZoneName("B");
    EXPECT_EQ(list.FindZoneByName("A"), z[3]);
    EXPECT_EQ(list.FindZoneByName("B"), z[1]);
    ASSERT_TRUE(list.RemovePolygon(z[3]));
    EXPECT_EQ(list.FindZoneByName("A"), nullptr);
    EXPECT_EQ(list.FindZoneByName("Z2"), z[2]);
    // Carries the name of a member but is another object: removal goes by identity, not by name.
    CDivisionZone stranger;
    stranger.SetZoneName("Z2");
    EXPECT_FALSE(list.RemovePolygon(&stranger));  // not a member: nothing changes
    EXPECT_EQ(list.FindZoneByName("Z2"), z[2]);
    // After two removals z[1] and z[2] are left at positions 0 and 1, so the plain polygon, which
    // was never named, is at 2. Without it nobody has an empty name and the lookup gives null.
    EXPECT_EQ(list.FindZoneByName(""), withPlainPolygon ? list.At(2) : nullptr);
  }
}

TEST(TempStringTest, ACopyChangesApartFromItsSource) {
  // Copies share their nodes until one changes: every change of a copy leaves the source (and
  // every other copy) as it was, and a change of the source leaves the copies.
  CTempString source;
  source.FillLinear(30, 4, 10, 40);  // 7.5 each, 10 20 30 40
  // The last change passes the same string as source and as first output, so the split must have
  // read its nodes before it overwrites them.
  const std::vector<std::pair<const char*, std::function<void(CTempString&)>>> changes = {
      {"add a node", [](CTempString& s) { s.AddNode(5, 99); }},
      {"scale", [](CTempString& s) { s.ScaleToLength(60); }},
      {"reverse", [](CTempString& s) { s.Reverse(); }},
      {"empty", [](CTempString& s) { s.RemoveAllNodes(); }},
      {"fill", [](CTempString& s) { s.FillLinear(3, 3, 0, 1); }},
      {"split into itself", [](CTempString& s) { CTempString other; s.SplitAtFraction(0.5, s, other); }},
  };
  auto same = [](const CTempString& s, const std::vector<std::pair<double, double>>& nodes) {
    if (s.GetSize() != static_cast<int>(nodes.size())) return false;
    for (int i = 0; i < s.GetSize(); ++i)
      if (s.Node(i).length != nodes[i].first || s.Node(i).temperature != nodes[i].second) return false;
    return true;
  };
  const std::vector<std::pair<double, double>> original = {{7.5, 10}, {7.5, 20}, {7.5, 30}, {7.5, 40}};
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    CTempString a, b;
    a.Copy(source);
    // Three strings now share the same nodes. Changing one of them must give it nodes of its own
    // and leave the other two on the old ones.
    b = a;
    change(a);
    EXPECT_TRUE(same(source, original));
    EXPECT_TRUE(same(b, original));
    CTempString c;
    c.Copy(b);
    // The roles are turned round: b is the string c was copied from, and now b changes. Together
    // with the step above this covers a change on either side of a copy.
    change(b);  // now the one copied from changes
    EXPECT_TRUE(same(c, original));
  }
}

// The long text does not fit the space a std::string keeps inside itself, so it covers text on the
// heap as well. After b takes over a's tag, emptying a must not empty b.
TEST(TopologyTest, TagsChangeOnlyTheirOwnObject) {
  // Objects with the same tag share its text; setting one object's tag leaves the others.
  CVertex a, b;
  EXPECT_EQ(a.GetTag(), "CVertex");
  a.SetTag("A tag longer than a short string holds");
  EXPECT_EQ(a.GetTag(), "A tag longer than a short string holds");
  EXPECT_EQ(b.GetTag(), "CVertex");
  b.SetTag(a.GetTag());
  a.SetTag("");
  EXPECT_EQ(a.GetTag(), "");
  EXPECT_EQ(b.GetTag(), "A tag longer than a short string holds");
  CObjectTag plain;
  EXPECT_EQ(plain.GetTag(), "");
}
