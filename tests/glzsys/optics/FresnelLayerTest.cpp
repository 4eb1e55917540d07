#include "glzsys/optics/FresnelLayer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "glzsys/optics/HemisphericalIntegral.h"

namespace {

// A slab whose interfaces reflect rho and whose bulk passes x: its normal-incidence values.
void Slab(double rho, double x, double& T0, double& R0) {
  T0 = (1 - rho) * (1 - rho) * x / (1 - rho * rho * x * x);
  R0 = rho * (1 + x * T0);
}

class FresnelLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { TheFresnelModelState() = FresnelModelState{}; }
};

// No absorption, rho = 0.04 at each surface: n = 1.5, and the slab keeps T + R = 1 at every
// angle, down to nothing passing at grazing incidence.
TEST_F(FresnelLayerTest, NonAbsorbingSlabRecoversItsIndexAndConservesEnergy) {
  double T0 = 0, R0 = 0;
  Slab(0.04, 1.0, T0, R0);
  for (int angle = 5; angle <= 90; angle += 5) {
    double r0 = R0, t0 = T0, R = 0, T = 0, k = 0;
    int flag = 9;
    CalcAngularFresnelLayer(3.0, 0.55, r0, t0, angle, 1e-12, 5e-4, R, T, k, flag);
    EXPECT_EQ(flag, 0) << angle;
    EXPECT_NEAR(TheFresnelModelState().refractiveIndex, 1.5, 1e-12);
    EXPECT_NEAR(T + R, 1.0, 1e-6) << angle;
  }
  double r0 = R0, t0 = T0, R = 0, T = 0, k = 0;
  int flag = 0;
  CalcAngularFresnelLayer(3.0, 0.55, r0, t0, 90, 1e-12, 5e-4, R, T, k, flag);
  EXPECT_NEAR(T, 0.0, 1e-6);
}

// A slab of known index and absorption gives them back from its normal-incidence values.
TEST_F(FresnelLayerTest, AbsorbingSlabRecoversItsExtinctionCoefficient) {
  const double n = 1.526, k = 2.0e-7, d = 6.0, lambda = 0.8;
  const double rho = std::pow((n - 1) / (n + 1), 2);
  const double x = std::exp(-4 * M_PI * k / (lambda * 1e-6) * d * 1e-3);
  double T0 = 0, R0 = 0;
  Slab(rho, x, T0, R0);
  double R = 0, T = 0, kOut = 0;
  int flag = 0;
  CalcAngularFresnelLayer(d, lambda, R0, T0, 30, 1e-8, 5e-4, R, T, kOut, flag);
  EXPECT_NEAR(TheFresnelModelState().refractiveIndex, n, 1e-9);
  EXPECT_NEAR(kOut, k, 1e-12);
  EXPECT_EQ(flag, 0);
}

// Uncoated clear glass: T falls with the angle and R climbs to 1 at grazing incidence.
TEST_F(FresnelLayerTest, ClearGlassTransmitsLessAtSteeperAngles) {
  double previousT = 1.0, previousR = 0.0;
  for (int angle = 0; angle <= 90; angle += 10) {
    double T = 0, Rf = 0, Rb = 0, k = 0;
    EXPECT_TRUE(CalcAngularLayerRT(3.0, 0.55, 0.899, 0.081, 0.081, 0.834, 0.075, 0.075, 1e-8, 5e-4, angle, T, Rf,
                                   Rb, k))
        << angle;
    EXPECT_LT(T, previousT) << angle;
    EXPECT_GT(Rf, previousR - 1e-12) << angle;
    EXPECT_EQ(Rb, Rf);
    EXPECT_LE(T + Rf, 1.0);
    previousT = T;
    previousR = Rf;
  }
  EXPECT_NEAR(previousR, 1.0, 1e-6);
  EXPECT_NEAR(previousT, 1.0e-7, 1e-7);
}

TEST_F(FresnelLayerTest, OpaqueUncoatedLayerReflectsEverythingButAtNormalIncidence) {
  double R0 = 0.3, T0 = 0, R = 0, T = 0, k = 0;
  int flag = 0;
  CalcAngularFresnelLayer(3.0, 0.55, R0, T0, 40, 1e-8, 5e-4, R, T, k, flag);
  EXPECT_EQ(T, 0.0);
  EXPECT_EQ(R, 1.0);
  double Tc = 0, Rf = 0, Rb = 0;
  CalcAngularLayerRT(3.0, 0.55, 0, 0.3, 0.3, 0, 0.3, 0.3, 1e-8, 5e-4, 40, Tc, Rf, Rb, k);
  EXPECT_EQ(Tc, 1.0e-7);
  EXPECT_EQ(Rf, 0.9999999);
  CalcAngularFresnelLayer(3.0, 0.55, R0, T0, 0, 1e-8, 5e-4, R, T, k, flag);
  EXPECT_EQ(T, 0.0);
  EXPECT_EQ(R, 0.3);
}

TEST_F(FresnelLayerTest, OverfullPairIsCorrectedInPlace) {
  struct Case {
    double R0, T0, correctedR0, correctedT0;
  } cases[] = {{0.10, 0.95, 0.10, 0.90}, {0.95, 0.10, 0.90, 0.10}, {0.6, 0.6, 0.4, 0.6}};
  for (const Case& c : cases) {
    double R0 = c.R0, T0 = c.T0, R = 0, T = 0, k = 0;
    int flag = 0;
    CalcAngularFresnelLayer(3.0, 0.55, R0, T0, 20, 1e-8, 5e-4, R, T, k, flag);
    EXPECT_NEAR(R0, c.correctedR0, 1e-15);
    EXPECT_NEAR(T0, c.correctedT0, 1e-15);
  }
}

// A point that gives no derivation (a negative reflectance) reuses the last index; before any
// derivation the model starts from clear glass without absorption, and flags it.
TEST_F(FresnelLayerTest, PointWithoutDerivationReusesTheLastIndex) {
  double R0 = -0.01, T0 = 0.9, R = -1, T = -1, k = -5;
  int flag = 0;
  CalcAngularFresnelLayer(3.0, 0.55, R0, T0, 45, 1e-8, 5e-4, R, T, k, flag);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(k, 0.0);
  EXPECT_TRUE(std::isfinite(T) && std::isfinite(R));
  EXPECT_NEAR(T + R, 1.0, 1e-6);  // n = 1.52 and no absorption

  double t0 = 0, r0 = 0;
  Slab(0.04, 0.9, t0, r0);
  CalcAngularFresnelLayer(3.0, 0.55, r0, t0, 45, 1e-8, 5e-4, R, T, k, flag);
  const double derivedK = k;
  R0 = -0.01, T0 = 0.9;
  CalcAngularFresnelLayer(3.0, 0.55, R0, T0, 45, 1e-8, 5e-4, R, T, k, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(k, derivedK);
  EXPECT_NEAR(TheFresnelModelState().refractiveIndex, 1.5, 1e-12);
}

TEST_F(FresnelLayerTest, CoatedLayersAtTheEdgesOfThePolynomials) {
  double T = 0, Rf = 0, Rb = 0, k = -3;
  // Grazing: tau is -0.0015 or -0.002 there, clamped to 1e-7; the reflectances near 1.
  for (double solarT : {0.7, 0.645}) {
    EXPECT_TRUE(CalcAngularLayerRT(6.0, 0.55, 0.7, 0.05, 0.12, solarT, 0.2, 0.3, 1e-8, 5e-4, 90, T, Rf, Rb, k));
    EXPECT_EQ(T, 1.0e-7);
    EXPECT_GT(Rf, 0.999);
    EXPECT_GT(Rb, 0.999);
    EXPECT_LE(T + Rf, 1.0 + 1e-15);
  }
  EXPECT_EQ(k, -3);  // the slab model was not used
  // A solar T of exactly 0.645 takes the second set: at 60 degrees tau is 0.8495313 there
  // against 0.9003 for the first.
  CalcAngularLayerRT(6.0, 0.55, 0.5, 0.05, 0.12, 0.645, 0.2, 0.3, 1e-8, 5e-4, 60, T, Rf, Rb, k);
  EXPECT_NEAR(T, 0.5 * 0.8495313, 1e-6);
  CalcAngularLayerRT(6.0, 0.55, 0.5, 0.05, 0.12, 0.6451, 0.2, 0.3, 1e-8, 5e-4, 60, T, Rf, Rb, k);
  EXPECT_NEAR(T, 0.5 * 0.9003, 1e-6);
}

// At normal incidence a coated layer gives what was measured there, with either set of
// polynomials (which would give 1.0023 and 1.0118 times the transmittance at 0 degrees), and an
// uncoated one keeps its own back reflectance (the slab model gives both sides the front one):
// the matrix path's normal patch, calculated at 0 degrees, then agrees with the scalar path,
// which takes the normal values as they are.
TEST_F(FresnelLayerTest, LayersAtNormalIncidenceKeepTheirMeasuredValues) {
  {
    double T = 0, Rf = 0, Rb = 0, k = -3;
    EXPECT_TRUE(CalcAngularLayerRT(6.0, 0.575, 0.55, 0.05, 0.054, 0.45, 0.05, 0.053, 1e-8, 5e-4, 0, T, Rf, Rb, k));
    EXPECT_EQ(T, 0.55);
    EXPECT_EQ(Rf, 0.05);
    EXPECT_EQ(Rb, 0.054);
  }
  for (double solarT : {0.7, 0.55}) {
    SCOPED_TRACE(solarT);
    double T = 0, Rf = 0, Rb = 0, k = -3;
    EXPECT_TRUE(CalcAngularLayerRT(4.0, 0.575, 0.82, 0.05, 0.06, solarT, 0.3, 0.25, 1e-8, 5e-4, 0, T, Rf, Rb, k));
    EXPECT_EQ(T, 0.82);
    EXPECT_EQ(Rf, 0.05);
    EXPECT_EQ(Rb, 0.06);
    // Off normal incidence the polynomials apply as before.
    EXPECT_TRUE(CalcAngularLayerRT(4.0, 0.575, 0.82, 0.05, 0.06, solarT, 0.3, 0.25, 1e-8, 5e-4, 60, T, Rf, Rb, k));
    EXPECT_NEAR(T, 0.82 * (solarT > 0.645 ? 0.9003 : 0.8495313), 1e-4);
  }
}

TEST(HemisphericalIntegral, TrapezoidOverTenAngles) {
  const double one[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_NEAR(HemisphericalIntegral(one), 0.98982, 1e-5);
  const float half[10] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  EXPECT_NEAR(HemisphericalIntegral(half), 0.5 * 0.98982, 1e-5);
  // Only the angles between the ends count: a value at 0 or 90 degrees adds nothing.
  const double ends[10] = {7, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  EXPECT_NEAR(HemisphericalIntegral(ends), 0.0, 1e-8);
}

TEST(ClampFraction, KeepsValuesInsideTheOpenUnitRange) {
  EXPECT_EQ(ClampFraction(-1.0), 1.0e-7);
  EXPECT_EQ(ClampFraction(1.0e-7), 1.0e-7);
  EXPECT_EQ(ClampFraction(0.5), 0.5);
  EXPECT_EQ(ClampFraction(0.9999999), 0.9999999);
  EXPECT_EQ(ClampFraction(1.5), 0.9999999);
}

}  // namespace
