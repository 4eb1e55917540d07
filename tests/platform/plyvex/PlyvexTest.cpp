#include "platform/plyvex/Plyvex.h"

#include <gtest/gtest.h>

#include <cmath>

// Hand-worked plane geometry of a flat slat, w |cos a| + t |sin a|.
TEST(Plyvex, SlatThicknessHandCases) {
  struct Case {
    float t, w, tilt, expected;
  } cases[] = {
      {0.2f, 25.4f, 0.f, 25.4f},                     // horizontal: the slat width
      {0.2f, 25.4f, 90.f, 0.2f},                     // closed: the material thickness
      {0.2f, 25.4f, -90.f, 0.2f},                    // closed the other way
      {0.2f, 25.4f, 45.f, 25.6f / std::sqrt(2.f)},   // 18.1019...
      {1.0f, 16.0f, 60.f, 8.0f + std::sqrt(3.f) / 2.f},
      {1.0f, 16.0f, -60.f, 8.0f + std::sqrt(3.f) / 2.f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(calcSlatThickness(c.t, c.w, c.tilt), c.expected, 1e-4f) << "tilt " << c.tilt;
}

// Tilt limits, and the arc through both chord ends and the crown.
TEST(Plyvex, SlatTiltCurvatureAndRise) {
  EXPECT_FLOAT_EQ(calcSlatTilt(25.4f, 20.0f, 0.0f, 45.0f), 45.0f);
  EXPECT_FLOAT_EQ(calcSlatTilt(25.4f, 20.0f, 0.0f, 120.0f), 90.0f);  // flat slats close upright
  EXPECT_NEAR(calcSlatTilt(20.0f, 10.0f, 10.0f, 45.0f), 30.0f, 1e-4);  // half circles touch at 30
  EXPECT_NEAR(calcSlatTilt(20.0f, 10.0f, 10.0f, -80.0f), -30.0f, 1e-4);
  EXPECT_FLOAT_EQ(calculateCurvature(0.0, 50.0), 0.0f);
  EXPECT_FLOAT_EQ(calculateCurvature(25.0, 50.0), 25.0f);   // a half circle
  EXPECT_FLOAT_EQ(calculateCurvature(5.0, 50.0), 65.0f);    // (625 + 25) / 10
  EXPECT_FLOAT_EQ(calculateCurvature(-5.0, 50.0), -65.0f);
  EXPECT_FLOAT_EQ(calculateRise(65.0, 50.0), 5.0f);
  EXPECT_FLOAT_EQ(calculateRise(-65.0, 50.0), -5.0f);
  EXPECT_FLOAT_EQ(calculateRise(0.0, 50.0), 0.0f);
  EXPECT_FLOAT_EQ(calculateRise(10.0, 50.0), 25.0f);  // tighter than a half circle
}
