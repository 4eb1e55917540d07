#include "glzsys/engine/Psychrometrics.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Psychrometrics, SaturatedAirHasItsOwnTemperatureAsDewPoint) {
  for (float t : {-30.0f, -5.0f, 0.0f, 12.5f, 21.0f, 35.0f, 60.0f, 90.0f}) {
    EXPECT_NEAR(CalcDewPoint(t, 1.0f), t, 0.05f) << t;
  }
}

TEST(Psychrometrics, DewPointsOfRoomAir) {
  struct Case {
    float t, rh, dewPoint;
  };
  // Dew points from the Magnus form of the saturation curve over water.
  for (const Case& c : {Case{21.0f, 0.5f, 10.2f}, Case{20.0f, 0.6f, 12.0f}, Case{25.0f, 0.3f, 6.2f}}) {
    EXPECT_NEAR(CalcDewPoint(c.t, c.rh), c.dewPoint, 0.2f) << c.t << " " << c.rh;
  }
}

TEST(Psychrometrics, DewPointFallsWithHumidity) {
  float previous = CalcDewPoint(20.0f, 1.0f);
  for (int i = 9; i >= 1; --i) {
    const float d = CalcDewPoint(20.0f, 0.1f * static_cast<float>(i));
    EXPECT_LT(d, previous);
    previous = d;
  }
}

TEST(Psychrometrics, DryAirIsClampedToTheTableStart) {
  // -100 degrees F.
  EXPECT_NEAR(CalcDewPoint(20.0f, 0.0f), -73.333f, 0.01f);
}

TEST(Psychrometrics, TableEnds) {
  EXPECT_FLOAT_EQ(SaturationPressureIP(200.0f), 23.4806f);
  EXPECT_FLOAT_EQ(SaturationPressureIP(250.0f), 23.4806f);
  EXPECT_FLOAT_EQ(SaturationPressureIP(-100.0f), 4.6322e-05f);
  // Below the table's first temperature: its first value, never a read before the table.
  EXPECT_FLOAT_EQ(SaturationPressureIP(-101.0f), 4.6322e-05f);
  EXPECT_FLOAT_EQ(SaturationPressureIP(-400.0f), 4.6322e-05f);
  const float cold = CalcDewPoint(-90.0f, 0.5f);
  EXPECT_TRUE(std::isfinite(cold));
  EXPECT_NEAR(cold, -73.333f, 0.01f);
  EXPECT_NEAR(SaturationTemperatureIP(30.0f), 200.0f, 1e-4f);
}

TEST(Psychrometrics, InverseOfTheSaturationCurve) {
  // Every table point and every midpoint comes back through the inverse.
  for (float t = -100.0f; t < 200.0f; t += 2.0f) {
    EXPECT_NEAR(SaturationTemperatureIP(SaturationPressureIP(t)), t, 2e-3f) << t;
  }
}
