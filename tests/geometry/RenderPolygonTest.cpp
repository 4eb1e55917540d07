// The render polygon of a temperature zone: its local frame along the first side, the height of
// its right side, the lines of its two sides, its copied profiles and the pixel lengths it reads
// from the view it is linked to.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/RenderPolygon.h"

namespace {

CTempString Ramp(double length, double from, double to) {
  CTempString s;
  s.AddNode(length, from);
  s.AddNode(0, to);
  return s;
}

// a*x + b*y = c holds at p.
double Residual(const CStrLine& line, const CDPoint& p) { return line.a * p.x + line.b * p.y - line.c; }

}  // namespace

// A trapezoid laid flat and the same trapezoid turned by 30 degrees about (500, 200) and moved:
// in its local frame both have the same corners, the right side's height and lines through the
// corners of each side, and the local frame maps the corners back onto the window's.
TEST(RenderPolygonTest, LocalFrameLinesAndHeightFollowTheCorners) {
  const CDPoint flat[4] = {{0, 0}, {200, 0}, {160, 80}, {30, 100}};
  const struct {
    const char* name;
    double angle;
    CDPoint origin;
  } cases[] = {{"flat", 0, {0, 0}}, {"turned", M_PI / 6, {500, 200}}, {"upside down", M_PI, {-40, 900}},
               {"steep", 1.3, {3000, 2000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDPoint corners[4];
    for (int i = 0; i < 4; ++i) {
      const double x = flat[i].x, y = flat[i].y;
      corners[i] = {c.origin.x + x * std::cos(c.angle) - y * std::sin(c.angle),
                    c.origin.y + x * std::sin(c.angle) + y * std::cos(c.angle)};
    }
    CRenderPolygon r;
    ASSERT_TRUE(r.SetUp(corners, Ramp(100, 10, 20), Ramp(80, 12, 30)));
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(r.LocalCorner(i).x, flat[i].x, 1e-9) << i;
      EXPECT_NEAR(r.LocalCorner(i).y, flat[i].y, 1e-9) << i;
      const CDPoint back = r.LocalSystem().MapForward(r.LocalCorner(i));
      EXPECT_NEAR(back.x, corners[i].x, 1e-9) << i;
      EXPECT_NEAR(back.y, corners[i].y, 1e-9) << i;
    }
    EXPECT_NEAR(r.RightHeight(), 80, 1e-9);
    for (int i : {0, 3}) EXPECT_NEAR(Residual(r.LeftLine(), r.LocalCorner(i)), 0, 1e-9) << i;
    for (int i : {1, 2}) EXPECT_NEAR(Residual(r.RightLine(), r.LocalCorner(i)), 0, 1e-9) << i;
    // The lines are the sides', not another's: corner 1 is off the left line.
    EXPECT_GT(std::fabs(Residual(r.LeftLine(), r.LocalCorner(1))), 0.1);
  }
}

// The profiles are the polygon's own copies: the strings handed in may go at once.
TEST(RenderPolygonTest, ProfilesAreKeptAfterTheCallersStringsGo) {
  const CDPoint corners[4] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  CRenderPolygon r;
  {
    CTempString left = Ramp(50, 5, 15), right = Ramp(50, 25, 35);
    ASSERT_TRUE(r.SetUp(corners, left, right));
    left.Copy(Ramp(1, -99, -99));
  }
  EXPECT_DOUBLE_EQ(r.LeftProfile().TotalLength(), 50);
  EXPECT_DOUBLE_EQ(r.LeftProfile().Node(0).temperature, 5);
  EXPECT_DOUBLE_EQ(r.RightProfile().Node(1).temperature, 35);
  // A first side of no length gives no frame.
  const CDPoint point[4] = {{1, 1}, {1, 1}, {2, 2}, {0, 2}};
  CRenderPolygon none;
  EXPECT_FALSE(none.SetUp(point, Ramp(1, 0, 0), Ramp(1, 0, 0)));
  EXPECT_FALSE(none.IsSetUp());
}

// The pixel lengths are read from the linked view at set-up: 1000 x 500 mm over 400 x 100
// pixels is 2.5 mm per pixel (one scale both ways, the box centred); without a view they stay 0.
TEST(RenderPolygonTest, PixelLengthsComeFromTheLinkedViewAtSetUp) {
  const CDPoint corners[4] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  CRenderPolygon alone;
  ASSERT_TRUE(alone.SetUp(corners, Ramp(50, 5, 15), Ramp(50, 25, 35)));
  EXPECT_EQ(alone.PixelWidth(), 0);
  EXPECT_EQ(alone.ViewLink(), nullptr);
  CTransWorldToView view(0, 0, 400, 100, {0, 0}, {1000, 500});
  const TemperatureLegend scale;
  CRenderPolygon r;
  r.SetViewLinks(&view, &scale);
  view.Fit(0, 0, 400, 400, {0, 0}, {1000, 500});
  ASSERT_TRUE(r.SetUp(corners, Ramp(50, 5, 15), Ramp(50, 25, 35)));
  EXPECT_DOUBLE_EQ(r.PixelWidth(), 2.5);
  EXPECT_DOUBLE_EQ(r.PixelHeight(), 2.5);
}
