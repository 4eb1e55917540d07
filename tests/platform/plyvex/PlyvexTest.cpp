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
