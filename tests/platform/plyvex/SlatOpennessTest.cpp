// Slat openness at normal incidence and the largest slat tilt, against hand-worked geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/plyvex/Plyvex.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TEST(SlatOpenness, FlatAndCurvedSlatsAgainstWorkedCases) {
  struct Case {
    const char* what;
    double tilt, spacing, thickness, curvature, width, expected;
  };
  const double r10w = 10.0 * std::sqrt(2.0);  // chord of a 90-degree arc of radius 10
  const Case cases[] = {
      {"flat, level, no thickness: fully open", 0, 20, 0, 0, 25, 1.0},
      {"flat, 30 degrees: half the spacing covered", 30, 20, 0, 0, 20, 0.5},
      {"flat, negative tilt covers the same", -30, 20, 0, 0, 20, 0.5},
      {"flat, level, 2 mm thick", 0, 20, 2, 0, 25, 0.9},
      {"flat, 90 degrees: width and spacing equal", 90, 20, 0, 0, 20, 0.0},
      {"flat, closed past the spacing never goes negative", 60, 10, 1, 0, 30, 0.0},
      {"flat, 60 degrees with thickness", 60, 40, 2, 0, 20, 1.0 - (20 * std::sin(kPi / 3) + 2 * 0.5) / 40},
      // A 90-degree arc of radius 10: its crown rises r (1 - cos 45) above the chord.
      {"curved, level", 0, 20, 0, 10, r10w, 1.0 - 10 * (1 - std::cos(kPi / 4)) / 20},
      // Upright, the arc spans its chord vertically.
      {"curved, upright", 90, 20, 0, 10, r10w, 1.0 - r10w / 20},
      // Tilted 45 degrees the arc runs from straight up (y = r) to level with the centre.
      {"curved, 45 degrees", 45, 20, 0, 10, r10w, 0.5},
      {"curved, level, 2 mm thick", 0, 20, 2, 10, r10w, 1.0 - (11 - 9 * std::cos(kPi / 4)) / 20},
      {"no spacing", 0, 0, 0, 0, 20, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(openness(c.tilt, c.spacing, c.thickness, c.curvature, c.width), c.expected, 1e-9);
  }
}

TEST(SlatOpenness, MaxTiltAgainstWorkedCases) {
  // Flat slats, and slats no wider than the spacing, only meet upright.
  EXPECT_FLOAT_EQ(calcMaxSlatTilt(25.4f, 20.0f, 0.0f), 90.0f);
  EXPECT_FLOAT_EQ(calcMaxSlatTilt(20.0f, 25.4f, 30.0f), 90.0f);
  // A 90-degree arc of radius 10 (chord 10 sqrt 2), spacing 10: the upright chord of length 10
  // spans 60 degrees of arc, so it fits once the tilt leaves 45 - 30 degrees to upright.
  EXPECT_NEAR(calcMaxSlatTilt(static_cast<float>(10 * std::sqrt(2.0)), 10.0f, 10.0f), 75.0, 1e-4);
  // A half circle of radius 10 (chord 20), spacing 10: 90 - (90 - 30) = 30 degrees.
  EXPECT_NEAR(calcMaxSlatTilt(20.0f, 10.0f, 10.0f), 30.0, 1e-4);
  // The sign of the curvature does not change the limit.
  EXPECT_FLOAT_EQ(calcMaxSlatTilt(20.0f, 10.0f, -10.0f), calcMaxSlatTilt(20.0f, 10.0f, 10.0f));
}

// At the limit the arc and its neighbour (moved up one spacing) meet; a few degrees below it
// they keep apart. Checked by sampling both arcs.
TEST(SlatOpenness, NeighboursMeetAtTheMaxTilt) {
  const double w = 25.4, s = 16.0, r = 20.0;
  const double limit = calcMaxSlatTilt(static_cast<float>(w), static_cast<float>(s), static_cast<float>(r));
  ASSERT_LT(limit, 90.0);
  const double alpha = std::asin(w / (2 * r));
  const auto gap = [&](double tiltDeg) {
    const double c = kPi / 2 + tiltDeg * kPi / 180;
    const int n = 1500;
    // The two arcs cross when some point of the lower one lies at the upper one's position
    // less (0, s); the smallest distance between samples stands for that.
    double best = 1e9;
    for (int i = 0; i <= n; ++i) {
      const double a = c - alpha + 2 * alpha * i / n;
      const double x1 = r * std::cos(a), y1 = r * std::sin(a);
      for (int j = 0; j <= n; j += 1) {
        const double b = c - alpha + 2 * alpha * j / n;
        const double dx = r * std::cos(b) - x1, dy = r * std::sin(b) + s - y1;
        best = std::min(best, std::hypot(dx, dy));
      }
    }
    return best;
  };
  EXPECT_LT(gap(limit), 0.05);
  EXPECT_GT(gap(limit - 5.0), 0.5);
}
