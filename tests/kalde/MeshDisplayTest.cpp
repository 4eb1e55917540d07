// The results mesh display: levels of the isotherms, crossings of a level through triangles,
// contour chaining, visibility, and what each display mode draws (on a recording surface).
#include <gtest/gtest.h>

#include <cmath>

#include "MeshTestSupport.h"
#include "kalde/ResultsMeshDisplay.h"

namespace {

// A surface that counts calls instead of drawing. Text is taken as 6 pixels a character and 10
// high, and one model unit as 10 pixels, so label placement has fixed sizes to work with and does
// not depend on fonts.
struct Recording : MeshSurface {
  int lines = 0, moves = 0, texts = 0, fills = 0;
  double magnitude = 1.0;
  std::vector<std::array<double, 3>> colours;
  std::vector<std::string> labels;
  void SetWorldWindow(double, double, double, double) override {}
  void ExpandWorldWindow(double) override {}
  void MoveTo(double, double) override { ++moves; }
  void LineTo(double, double) override { ++lines; }
  // Counted together with LineTo, so "lines" holds what was drawn by either way. The colour is
  // known just here, which is why the isotherm tests look at "colours".
  void DrawLine(double, double, double, double, double r, double g, double b) override {
    ++lines;
    colours.push_back({r, g, b});
  }
  void DrawText(double, double, const std::string& text, int) override {
    ++texts;
    labels.push_back(text);
  }
  void GetTextExtent(const std::string& text, int& w, int& h) override {
    w = static_cast<int>(6 * text.size());
    h = 10;
  }
  int PixelDistance(double x1, double y1, double x2, double y2) override {
    return static_cast<int>(std::hypot(x2 - x1, y2 - y1) * 10);
  }
  // The same brightness for any value: a test chooses a dark or a light background through
  // "magnitude".
  double GetColorMagnitude(double) override { return magnitude; }
  void FillByValue(const std::vector<MeshPoint>&, const std::vector<double>&) override { ++fills; }
};

// The isotherm settings are shared by the whole program. They are reset before a test, so it
// starts from the defaults, and after it, so its choices do not reach the next one.
class MeshDisplay : public ::testing::Test {
 protected:
  void SetUp() override { TheIsothermSettings() = IsothermSettings{}; }
  void TearDown() override { TheIsothermSettings() = IsothermSettings{}; }
};

TEST_F(MeshDisplay, IsothermLevels) {
  ResultsMesh mesh = GridMesh(4, 2, 40, 20, [](double x, double) { return 2.5 * x; });  // 0 to 100
  int decimals = -1;
  // The arguments come in pairs, an automatic flag and a value, for interval, maximum and minimum.
  // With an automatic interval the 3 levels span the given range: (20 - 10) / (3 - 1) = 5, hence
  // 10, 15, 20.
  ShowMeshIsotherms(mesh, true, 0, false, 20, false, 10);
  EXPECT_EQ(IsothermLevels(mesh, 0, 3, decimals), (std::vector<double>{10, 15, 20}));
  EXPECT_EQ(decimals, 0);
  ShowMeshIsotherms(mesh, true, 0, true, 0, false, 10);
  std::vector<double> levels = IsothermLevels(mesh, 0, 3, decimals);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_DOUBLE_EQ(levels.back(), 99.0) << "the data maximum less 1 % of the range";
  // A given interval takes precedence over the level count: 0 to 10 in steps of 2.5 makes 5 levels
  // although 15 were asked for. The labels need one decimal for 2.5 and none for whole numbers.
  ShowMeshIsotherms(mesh, false, 2.5f, false, 10, false, 0);
  EXPECT_EQ(IsothermLevels(mesh, 0, 15, decimals), (std::vector<double>{0, 2.5, 5, 7.5, 10}));
  EXPECT_EQ(decimals, 1);
  ShowMeshIsotherms(mesh, false, 0, false, 10, false, 0);
  EXPECT_TRUE(IsothermLevels(mesh, 0, 15, decimals).empty()) << "no interval";
  // The field runs from 20 to 20.005. A range this small gives no levels, even with an automatic
  // interval.
  ResultsMesh flat = GridMesh(2, 2, 10, 10, [](double x, double) { return 20 + 0.0005 * x; });  // range 0.005
  ShowMeshIsotherms(flat, true, 0, true, 0, true, 0);
  EXPECT_TRUE(IsothermLevels(flat, 0, 15, decimals).empty());
}

// Starts with single triangles, where a level may pass through a corner or along an edge, then
// takes a whole element through LevelSegments and ChainContours.
TEST_F(MeshDisplay, LevelCrossingsOfTriangles) {
  const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  const MeshPoint corners[3] = {{0, 0}, {10, 0}, {0, 10}};
  MeshPoint p, q;
  // Level 5 crosses edge 0-1 halfway, at (5, 0), and passes exactly through corner 2 at (0, 10).
  // The corner belongs to two edges but must give one end point.
  const double through[3] = {0, 10, 5};
  ASSERT_EQ(FindLevelCrossing(edges, 5, through, corners, p, q), 1);
  EXPECT_DOUBLE_EQ(p.x, 5);
  EXPECT_DOUBLE_EQ(q.x, 0);
  EXPECT_DOUBLE_EQ(q.y, 10);
  const double corner[3] = {5, 10, 10};  // the level only touches corner 0
  EXPECT_EQ(FindLevelCrossing(edges, 5, corner, corners, p, q), 0);
  // Edge 0-1 lies on the level along its whole length, so the edge itself is the segment, from (0,
  // 0) to (10, 0).
  const double onEdge[3] = {5, 5, 9};
  ASSERT_EQ(FindLevelCrossing(edges, 5, onEdge, corners, p, q), 1);
  EXPECT_DOUBLE_EQ(q.x, 10);

  // A quadrilateral 0, 10, 10, 0 at level 5: two segments from the middles of edges 0-1 and
  // 2-3 to the centre.
  ResultsMesh mesh = GridMesh(1, 1, 10, 10, [](double x, double) { return x; });
  const auto segments = LevelSegments(mesh, 0, 5);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_DOUBLE_EQ(segments[0].first.x, 5);
  EXPECT_DOUBLE_EQ(segments[0].first.y, 0);
  EXPECT_DOUBLE_EQ(segments[0].second.y, 5);
  EXPECT_DOUBLE_EQ(segments[1].first.y, 10);
  const auto contours = ChainContours(segments);
  ASSERT_EQ(contours.size(), 1u);
  // Both segments end in the centre, so they join into one contour of 3 points: (5, 0), (5, 5) and
  // (5, 10).
  EXPECT_EQ(contours[0].size(), 3u);
}

TEST_F(MeshDisplay, ContoursChainInAnyOrderAndDirection) {
  // Four of these segments form a line from x = 0 to x = 4, given out of order and partly
  // reversed. The one at (10, 10) touches none of them and becomes a contour of its own.
  std::vector<std::pair<MeshPoint, MeshPoint>> segments = {
      {{2, 0}, {3, 0}}, {{1, 0}, {0, 0}}, {{1, 0}, {2, 0}}, {{10, 10}, {11, 10}}, {{4, 0}, {3, 0}}};
  const auto contours = ChainContours(segments);
  ASSERT_EQ(contours.size(), 2u);
  ASSERT_EQ(contours[0].size(), 5u);
  // Which end a chain starts from is left open, so the two ends are compared as smaller and
  // larger. Four joined segments have 5 points.
  const double first = contours[0].front().x, last = contours[0].back().x;
  EXPECT_DOUBLE_EQ(std::min(first, last), 0);
  EXPECT_DOUBLE_EQ(std::max(first, last), 4);
  const double window[4] = {0, 10, 0, 10};
  // "right" begins exactly on the window's edge at x = 10 and does not count as visible; "inside"
  // begins at 9, and its second point outside does no harm.
  const MeshPoint right[2] = {{10, 1}, {12, 2}}, inside[2] = {{9, 1}, {12, 2}};
  EXPECT_EQ(IsElementVisible(window, right, 2), 0) << "touching the window's edge";
  EXPECT_EQ(IsElementVisible(window, inside, 2), 1);
}

TEST_F(MeshDisplay, ModesDrawWhatTheySay) {
  ResultsMesh mesh = GridMesh(4, 2, 40, 20, [](double x, double) { return x; });
  Recording surface;
  DrawResultsMesh(mesh);  // no surface: nothing, in any mode
  mesh.m_surface = &surface;
  DrawResultsMesh(mesh);
  EXPECT_EQ(surface.lines + surface.fills, 0) << "mode 999 without flood";
  SetMeshFlood(mesh, true, true, 0, true, 0);
  DrawResultsMesh(mesh);
  // One fill for each of the 4 x 2 elements.
  EXPECT_EQ(surface.fills, 8);
  ShowMeshOutline(mesh);
  mesh.m_showElementNumbers = true;
  // Assigning a new Recording clears the counts in the same object, so the pointer in m_surface
  // stays good.
  surface = Recording{};
  DrawResultsMesh(mesh);
  // Elements are outlined one by one, 4 edges each, so an edge shared by two elements is drawn
  // twice: 32 lines.
  EXPECT_EQ(surface.lines, 8 * 4);
  EXPECT_EQ(surface.texts, 8);
  // Isotherms over a dark flood are white, without the flood black.
  ShowMeshIsotherms(mesh, true, 0, true, 0, true, 0);
  mesh.m_isothermLevels = 3;
  surface = Recording{};
  // Reports a dark background. The isotherm colour depends on it while the flood is on; the second
  // run below keeps the same 0.2 without a flood and expects black.
  surface.magnitude = 0.2;
  DrawResultsMesh(mesh);
  ASSERT_FALSE(surface.colours.empty());
  EXPECT_EQ(surface.colours.front()[0], 1.0);
  EXPECT_EQ(surface.fills, 8);
  EXPECT_FALSE(surface.labels.empty());
  SetMeshFlood(mesh, false, true, 0, true, 0);
  surface = Recording{};
  surface.magnitude = 0.2;
  DrawResultsMesh(mesh);
  ASSERT_FALSE(surface.colours.empty());
  EXPECT_EQ(surface.colours.front()[0], 0.0);
  EXPECT_EQ(surface.fills, 0);
  // The flood range: a given maximum and minimum.
  SetMeshFlood(mesh, true, false, 30.0f, false, 10.0f);
  // With the range 10 to 30, 20 gives (20 - 10) / (30 - 10) = 0.5. Values outside are held at 0
  // and 1, so 5 and 35 do not leave the colour scale.
  EXPECT_DOUBLE_EQ(mesh.GetRangeFraction(20, 0), 0.5);
  EXPECT_DOUBLE_EQ(mesh.GetRangeFraction(5, 0), 0.0);
  EXPECT_DOUBLE_EQ(mesh.GetRangeFraction(35, 0), 1.0);
}

}  // namespace

TEST(MeshContourGeometry, SegmentsAgainstASlantedLine) {
  // The line x + y = 2 (through (1, 1), normal (1, 1) / sqrt 2): above it means x + y > 2.
  const double n = 1.0 / std::sqrt(2.0);
  // The results are 1 above, 2 crossing downwards, 3 crossing upwards, 4 on the line and 5 below.
  // Direction runs from p to q. For (4, 0) to (0, -2), x + y falls from 4 to -2 and reaches 2
  // after a third of the way, which gives (8/3, -2/3). An end on the line with the other below
  // counts as a crossing and sets kSegmentTouchesBelow.
  const struct {
    MeshPoint p, q;
    int result;
    unsigned flags;
    MeshPoint crossing;
  } cases[] = {
      {{0, 2}, {2, 0}, 4, 0, {}},                  // on the line
      {{2, 2}, {3, 1}, 1, kSegmentAbove, {}},      // above
      {{1, 1}, {3, 3}, 1, 0, {}},                  // one end on it, the other above
      {{0, 0}, {-1, 1}, 5, 0, {}},                 // below
      {{0, 0}, {2, 2}, 3, 0, {1, 1}},              // crossing upwards
      {{4, 0}, {0, -2}, 2, 0, {8.0 / 3, -2.0 / 3}},  // crossing downwards
      {{1, 1}, {0, 0}, 2, kSegmentTouchesBelow, {1, 1}},  // on the line, then below
      {{0, 0}, {2, 0}, 3, kSegmentTouchesBelow, {2, 0}},  // below, then on the line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p.x << "," << c.p.y << ")-(" << c.q.x << "," << c.q.y << ")");
    // The start value is far from the expected points, so a crossing that was not written shows
    // up. For the other results the crossing is not compared.
    MeshPoint crossing{-99, -99};
    unsigned flags = 0;
    EXPECT_EQ(ClassifySegmentAgainstLine(1, 1, n, n, c.p, c.q, crossing, flags), c.result);
    EXPECT_EQ(flags, c.flags);
    if (c.result == 2 || c.result == 3) {
      EXPECT_NEAR(crossing.x, c.crossing.x, 1e-12);
      EXPECT_NEAR(crossing.y, c.crossing.y, 1e-12);
      EXPECT_NEAR(crossing.x + crossing.y, 2.0, 1e-12);  // the crossing lies on the line
    }
  }
  // Ends within the snapping distances count as on the line.
  MeshPoint crossing;
  unsigned flags = 0;
  // The line is y = 0 with its normal upwards. A distance of 5e-9 passes as on the line for the
  // second end, but not for the first, which here has to be closer (5e-11 is enough). That is why
  // the next call gives 1 and not 4.
  EXPECT_EQ(ClassifySegmentAgainstLine(0, 0, 0, 1, {0, 5e-11}, {1, 5e-9}, crossing, flags), 4);
  EXPECT_EQ(ClassifySegmentAgainstLine(0, 0, 0, 1, {0, 5e-9}, {1, 5e-9}, crossing, flags), 1);
  EXPECT_TRUE(IsWithinTolerance(1.05, 1.0, 0.05));
  EXPECT_FALSE(IsPointWithinTolerance(1.0, 1.2, 1.0, 1.0, 0.1));
  MeshPoint mid;
  // A quarter of the way from (0, 0) to (4, -2).
  LerpPoint(mid, 0, 0, 4, -2, 0.25);
  EXPECT_DOUBLE_EQ(mid.x, 1.0);
  EXPECT_DOUBLE_EQ(mid.y, -0.5);
}
