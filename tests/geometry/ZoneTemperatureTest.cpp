/*
 * Checks how temperature strings, lists of pieces with a length and a temperature, are blended at
 * corners and cut up between neighbouring zones. The zone tests first give each side its string,
 * then build the rings, split their trapezoids and assign the temperatures, in that order, and
 * read the results from the frame and edge-of-glass rings. Most strings are rulers whose
 * temperature is also the position, so the expected values show directly which stretch a zone
 * received and in which direction. The last test cuts one divider string between two lites and
 * their panes.
 */
#include <gtest/gtest.h>

#include "geometry/SingleSurfaceWindow.h"

namespace {

// Each pair is a piece's length and its temperature, in that order.
CTempString Str(std::initializer_list<std::pair<double, double>> nodes) {
  CTempString s;
  for (auto [l, t] : nodes) s.AddNode(l, t);
  return s;
}

// A string of unit pieces whose temperature equals its position: 0, 1, ..., n - 1.
CTempString Ruler(int n, int from = 0) {
  // A total length of n in n pieces makes each piece 1 long, and the n temperatures from from to
  // from + n - 1 rise by 1 a piece.
  CTempString s;
  s.FillLinear(n, n, from, from + n - 1);
  return s;
}

// Drops the lengths, so tests that care about them check TotalLength as well.
std::vector<double> Temps(const CTempString& s) {
  std::vector<double> out;
  for (int i = 0; i < s.GetSize(); ++i) out.push_back(s.Node(i).temperature);
  return out;
}

std::vector<double> Range(int first, int last) {
  std::vector<double> out;
  // Both ends are included and the direction follows from their order: Range(24, 10) counts down
  // over 15 values. Descending ranges stand for strings read backwards.
  for (int i = first; first <= last ? i <= last : i >= last; i += first <= last ? 1 : -1) out.push_back(i);
  return out;
}

}  // namespace

TEST(ZoneTemperatureTest, CornerBlendingAveragesAtEqualRelativePositions) {
  struct Case {
    CTempString side, neighbour;
    std::vector<std::pair<double, double>> want;
  } cases[] = {
      {Str({{2, 10}, {2, 20}, {0, 30}}), Str({{1, 30}, {1, 40}, {0, 50}}), {{2, 20}, {2, 30}, {0, 40}}},
      {Str({{10, 20}, {10, 30}}), Str({{5, 40}}), {{10, 30}, {10, 35}}},
  };
  for (const Case& c : cases) {
    CTempString out;
    // The result keeps the side's own lengths and only averages the temperatures. In the second
    // case the neighbour is 40 along its whole length, so 20 and 30 become (20 + 40) / 2 = 30 and
    // (30 + 40) / 2 = 35.
    ASSERT_TRUE(c.side.CornerBlending(c.neighbour, out));
    std::vector<std::pair<double, double>> got;
    for (int i = 0; i < out.GetSize(); ++i) got.emplace_back(out.Node(i).length, out.Node(i).temperature);
    EXPECT_EQ(got, c.want);
  }
  CTempString out;
  // An empty neighbour has nothing to average with, and the call reports failure.
  EXPECT_FALSE(Str({{1, 1}}).CornerBlending(CTempString(), out));
}

TEST(ZoneTemperatureTest, FrameSidesShareTheirStringsBetweenTheRings) {
  CDPointUseList store, rings;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"Pane", {0, 0}, 1000, 800, 50, 50, 50, 50}, {63.5, 63.5, 63.5, 63.5}));
  auto* z = dynamic_cast<CDivisionZone*>(list.At(0));
  // Distinct linear strings per side, 113.5 long, in ten pieces.
  const double from[4] = {10, 20, 30, 40};
  for (int side = 0; side < 4; ++side) {
    CTempString s;
    // 113.5 is the section of 50 plus the edge band of 63.5, so the string spans both rings
    // exactly.
    s.FillLinear(113.5, 10, from[side], from[side] + 9);
    z->SetSideTempString(side, s);
  }
  // The rings get a point store of their own, apart from the one that holds the list's outlines.
  z->SetPointStore(&rings);
  ASSERT_TRUE(z->BuildZoneRings());
  ASSERT_TRUE(z->SplitRingTrapezoids());
  ASSERT_TRUE(z->AssignTemperatures());
  for (int side = 0; side < 4; ++side) {
    SCOPED_TRACE(side);
    const CTempString& f = z->FrameRing().Trapezoid(side).sideString;
    const CTempString& g = z->EdgeOfGlassRing().Trapezoid(side).sideString;
    EXPECT_NEAR(f.TotalLength(), 50, 1e-9);
    EXPECT_NEAR(g.TotalLength(), 63.5, 1e-9);
    // 50 / 11.35 = 4.4 pieces over the section: nodes 0..4, the fifth cut.
    EXPECT_EQ(Temps(f), (std::vector<double>{from[side], from[side] + 1, from[side] + 2, from[side] + 3, from[side] + 4}));
    // The fifth piece runs from 45.4 to 56.75 and is cut at 50. Both parts keep its temperature,
    // so the frame ring ends and the edge ring begins with the same value.
    EXPECT_DOUBLE_EQ(g.Node(0).temperature, from[side] + 4);
    EXPECT_DOUBLE_EQ(g.Node(g.GetSize() - 1).temperature, from[side] + 9);
    // The middle piece carries the side string on both ends.
    const auto* mid = dynamic_cast<const CDPolygonTempZone*>(z->FrameRing().Trapezoid(side).At(1));
    EXPECT_EQ(Temps(mid->first), Temps(f));
    EXPECT_EQ(Temps(mid->second), Temps(f));
  }
  // The start corner of the bottom trapezoid blends with the left side.
  const CTempString& corner = z->FrameRing().Trapezoid(0).startCorner;
  EXPECT_DOUBLE_EQ(corner.Node(0).temperature, (10 + 40) / 2.0);
  // The centre of glass: the mean of the four glass ends, (19 + 29 + 39 + 49) / 4.
  EXPECT_DOUBLE_EQ(z->CentrePolygon()->first.Node(0).temperature, 34);
  EXPECT_EQ(z->CentrePolygon()->first.GetSize(), 1);
}

TEST(ZoneTemperatureTest, DividerStringRunsFromTheMidLineIntoEachZone) {
  CDPointUseList store, rings;
  CDPolygonList list("GlassZone");
  list.SetPointStore(&store);
  ASSERT_TRUE(list.AddZone({"Pane", {0, 0}, 1000, 800, 40, 40, 40, 40}, {10, 10, 10, 10}));
  ASSERT_TRUE(list.SplitZoneAcrossWidth("Pane", "A", "B", 400, 30, 10, 12));
  auto* a = dynamic_cast<CDivisionZone*>(list.FindZoneByName("A"));
  auto* b = dynamic_cast<CDivisionZone*>(list.FindZoneByName("B"));
  // Across the divider: A's band 10, the divider 30, B's band 12.
  const CTempString D = Ruler(52);
  // Sides that are not dividers get a ruler of 50, the section of 40 plus the band of 10.
  for (CDivisionZone* z : {a, b})
    for (int side = 0; side < 4; ++side) z->SetSideTempString(side, z->Side(side)->GetTag() == "DividerSection" ? D : Ruler(50));
  for (CDivisionZone* z : {a, b}) {
    z->SetPointStore(&rings);
    ASSERT_TRUE(z->BuildZoneRings());
    ASSERT_TRUE(z->SplitRingTrapezoids());
    ASSERT_TRUE(z->AssignTemperatures());
  }
  // A (divider on its right): the mid-line at 25 back to A's glass at 0.
  EXPECT_EQ(Temps(a->FrameRing().Trapezoid(1).sideString), Range(24, 10));
  EXPECT_EQ(Temps(a->EdgeOfGlassRing().Trapezoid(1).sideString), Range(9, 0));
  // B (divider on its left): from the mid-line on to B's glass.
  EXPECT_EQ(Temps(b->FrameRing().Trapezoid(3).sideString), Range(25, 39));
  EXPECT_EQ(Temps(b->EdgeOfGlassRing().Trapezoid(3).sideString), Range(40, 51));
}

TEST(ZoneTemperatureTest, VerticalDividerStringSharedBetweenTwoLites) {
  CSingleSurfaceWindow w;
  ASSERT_TRUE(w.AddFrame("Frame", 1200, 800, {50, 50, 50, 50}));
  ASSERT_TRUE(w.Zones().SplitZoneAcrossWidth("Frame", "Lite0", "Lite1", 575, 20, 0, 0));
  auto* left = dynamic_cast<CFrameZone*>(w.Zones().FindZoneByName("Lite0"));
  auto* right = dynamic_cast<CFrameZone*>(w.Zones().FindZoneByName("Lite1"));
  ASSERT_TRUE(left->CarveGlassZone("Pane0", {65, 65, 65, 65}));
  ASSERT_TRUE(right->CarveGlassZone("Pane1", {65, 65, 65, 65}));
  // This width decides where the string is cut: of the 75 pieces on each side of the middle, 70 go
  // to the pane and the 5 next to the mid-line stay with the lite.
  EXPECT_DOUBLE_EQ(right->GetGlassZone().FrameSideWidth(3), 70);
  const CTempString D = Ruler(150);
  ASSERT_TRUE(w.SetVerticalDividerTempStrings(D));
  EXPECT_EQ(Temps(right->GetSideTempString(3)), Range(75, 79));
  EXPECT_NEAR(right->GetSideTempString(3).TotalLength(), 5, 1e-9);
  const auto* pane1 = dynamic_cast<CDivisionZone*>(right->GetGlassZone().At(0));
  EXPECT_EQ(Temps(pane1->GetSideTempString(3)), Range(80, 149));
  // The left lite reads the same string backwards from the middle, 74 down to 70, and its pane
  // continues from 69 to 0.
  EXPECT_EQ(Temps(left->GetSideTempString(1)), Range(74, 70));
  const auto* pane0 = dynamic_cast<CDivisionZone*>(left->GetGlassZone().At(0));
  EXPECT_EQ(Temps(pane0->GetSideTempString(1)), Range(69, 0));
  EXPECT_EQ(D.GetSize(), 150);  // the divider string itself is kept
  // Frame sides are left alone.
  EXPECT_EQ(left->GetSideTempString(3).GetSize(), 0);

  CSingleSurfaceWindow plain;
  ASSERT_TRUE(plain.AddFrame("Frame", 1200, 800, {50, 50, 50, 50}));
  ASSERT_TRUE(dynamic_cast<CFrameZone*>(plain.Zones().At(0))->CarveGlassZone("Pane", {65, 65, 65, 65}));
  // Without a vertical divider the call still succeeds and leaves the pane's sides without
  // strings.
  EXPECT_TRUE(plain.SetVerticalDividerTempStrings(D));
  for (int side = 0; side < 4; ++side)
    EXPECT_EQ(dynamic_cast<CDivisionZone*>(plain.Zones().At(0))->GetSideTempString(side).GetSize(), 0);
}
