#include "glzsys_editor/AnnualOpticalData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The full Klems basis (145 patches).
AngleBasis FullBasis() {
  const double thetas[] = {0, 10, 20, 30, 40, 50, 60, 70, 82.5};
  const int counts[] = {1, 8, 16, 20, 24, 24, 24, 16, 12};
  const double upper[] = {5, 15, 25, 35, 45, 55, 65, 75, 90};
  AngleBasis b;
  b.Build(AngleBasis::kFull, 9, thetas, counts, upper);
  return b;
}

// A clear double glazing as a specular matrix: transmittance falling with incidence angle,
// stored as BSDF values (transmittance / lambda on the diagonal).
double ClearDoubleT(double theta) { return 0.78 * std::pow(std::cos(theta * kPi / 180.0), 0.35); }
DenseMatrix SpecularMatrix(const AngleBasis& b, double (*t)(double)) {
  DenseMatrix m(b.patchTotal, b.patchTotal);
  m.Zero();
  for (int i = 0; i < b.patchTotal; ++i) m.At(i, i) = t(b.GetPatchTheta(i)) / b.lambdas[static_cast<std::size_t>(i)];
  return m;
}

}  // namespace

TEST(SunGeometry, MonthlyDeclinationsAgreeWithThePublishedValuesOfTheirMonths) {
  // Declination at the solstices and equinoxes (astronomical almanac): +-23.44 and 0.
  EXPECT_NEAR(MonthlyDeclination(6), 23.44, 0.5);
  EXPECT_NEAR(MonthlyDeclination(12), -23.44, 0.5);
  EXPECT_NEAR(MonthlyDeclination(3), 0.0, 0.5);
  EXPECT_NEAR(MonthlyDeclination(9), 0.0, 0.5);
}

TEST(SunGeometry, AltitudeAndAzimuthAgreeWithPublishedPositions) {
  struct Case {
    double hour;
    int month;
    double latitude, altitude, azimuth;
  };
  // Published positions: 40 N on 21 June (ASHRAE solar position table: noon 73.5, 9 am solar
  // time 48.8 at 80.2 east of south, 3 pm the mirror; south of the equator the June noon sun
  // stands to the north); at an equinox the sun stands 90 - latitude
  // at noon, rises due east at 6 am, and over the equator climbs 15 degrees an hour.
  const Case cases[] = {
      {12, 6, 40, 73.5, 0},   {9, 6, 40, 48.8, 80.2},  {15, 6, 40, 48.8, -80.2}, {12, 3, 52, 38, 0},
      {12, 9, 0, 90, 0},      {8, 3, 0, 30, 90},        {16, 9, 0, 30, -90},      {12, 12, 40, 26.6, 0},
      {12, 6, -33.9, 32.7, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hour " << c.hour << " month " << c.month << " lat " << c.latitude);
    EXPECT_NEAR(SolarAltitude(c.hour, c.month, c.latitude), c.altitude, 0.5);
    if (c.altitude < 89.0) {
      EXPECT_NEAR(SolarAzimuth(c.hour, c.month, c.latitude), c.azimuth, 0.5);
    }
  }
}

TEST(SunGeometry, NightPolarDayAndPolarNight) {
  // Latitude 40 in June: the sun sets about 7.4 hours after noon.
  EXPECT_EQ(SolarAltitude(22, 6, 40), 0.0);
  EXPECT_EQ(SolarAzimuth(22, 6, 40), kNoSun);
  EXPECT_GT(SolarAltitude(19, 6, 40), 0.0);
  // Latitude 80 in June: the sun does not set; at midnight it stands 90 - 80 - (90 - 23.45).
  EXPECT_NEAR(SolarAltitude(0, 6, 80), 23.45 - 10.0, 1e-6);
  for (int h = 0; h < 24; ++h) EXPECT_GT(SolarAltitude(h, 6, 80), 0.0);
  // Latitude 80 in December: the sun does not rise.
  for (int h = 0; h < 24; ++h) EXPECT_EQ(SolarAltitude(h, 12, 80), kNoSun);
  // Latitude 10 in June at noon: the sun stands to the north.
  EXPECT_EQ(SolarAzimuth(12, 6, 10), 180.0);
  EXPECT_EQ(RelativeSolarAzimuth(12, 6, 10, 0.0), 180.0);
  // Southern latitudes down to the pole are accepted.
  EXPECT_NEAR(SolarAltitude(12, 12, -90), 23.45, 1e-6);
  EXPECT_EQ(SolarAltitude(12, 6, -90), kNoSun);
}

TEST(KlemsInterpolation, NormalRingsAndWrap) {
  const std::vector<double> thetas = {0, 10, 20};
  const std::vector<int> nPhis = {1, 8, 8};
  std::vector<double> v(17, 0.0);
  v[0] = 0.9;
  for (int k = 0; k < 8; ++k) v[1 + k] = 0.1 * k;       // ring 1: 0 .. 0.7
  for (int k = 0; k < 8; ++k) v[9 + k] = 0.5;           // ring 2: constant
  // On the normal: the first patch.
  EXPECT_DOUBLE_EQ(InterpolateOnBasis(0, 0, thetas, nPhis, v), 0.9);
  // Behind the window.
  EXPECT_EQ(InterpolateOnBasis(95, 0, thetas, nPhis, v), 0.0);
  EXPECT_EQ(InterpolateOnBasis(0, 120, thetas, nPhis, v), 0.0);
  // Beyond the last ring centre: the last ring alone.
  EXPECT_DOUBLE_EQ(InterpolateOnBasis(0, 60, thetas, nPhis, v), 0.5);
  // Elevation 10 below the normal (a = -10, b = 0): theta 10, phi 90 -> between patches 2 and 3
  // of ring 1 exactly at patch 2 (k = 2): 0.2.
  EXPECT_NEAR(InterpolateOnBasis(-10, 0, thetas, nPhis, v), 0.2, 1e-9);
  // Sun above the normal (a = +10, b = 0): phi 270 -> patch 6: 0.6.
  EXPECT_NEAR(InterpolateOnBasis(10, 0, thetas, nPhis, v), 0.6, 1e-9);
  // a > 0 and b < 0 with tan a / sin b = tan(-10 deg) gives phi 350: k = 7, and the value runs
  // from the ring's last patch (0.7) toward its first (0.0): 0.7 * (1 - 35 / 45). Ring 2 repeats
  // ring 1 so that the theta interpolation leaves it unchanged.
  std::vector<double> w = v;
  for (int k = 0; k < 8; ++k) w[9 + k] = w[1 + k];
  const double b = -10.0;
  const double a = std::atan(std::tan(-10.0 * kPi / 180.0) * std::sin(b * kPi / 180.0)) * 180.0 / kPi;
  EXPECT_NEAR(InterpolateOnBasis(a, b, thetas, nPhis, w), 0.7 * 10.0 / 45.0, 1e-9);
}

TEST(AnnualGrid, ClearDoubleInASouthWallIsZeroAtNightAndHighestNearTheNormal) {
  const AngleBasis basis = FullBasis();
  ASSERT_EQ(basis.patchTotal, 145);
  const DenseMatrix tf = SpecularMatrix(basis, ClearDoubleT);
  // Weighted column sums give back the transmittance of every incident patch.
  const std::vector<double> v = WeightedColumnSums(tf, basis);
  EXPECT_NEAR(v[0], 0.78, 1e-12);
  AnnualGraphData data;
  data.latitude = 38;
  data.orientation = 180;  // south
  data.tilt = 90;
  const auto grid = data.ComputeGrid(tf, basis, 1, 12, 0, 23);
  ASSERT_EQ(grid.size(), 12u);
  ASSERT_EQ(grid[0].size(), 24u);
  double best = -1;
  int bestMonth = -1, bestHour = -1;
  for (int m = 0; m < 12; ++m) {
    for (int h = 0; h < 24; ++h) {
      const double value = grid[static_cast<std::size_t>(m)][static_cast<std::size_t>(h)];
      if (SolarAltitude(h, m + 1, 38) <= 0.0) {
        EXPECT_EQ(value, 0.0) << "month " << m + 1 << " hour " << h;
      }
      EXPECT_GE(value, 0.0);
      EXPECT_LE(value, 0.78 + 1e-9);
      if (value > best) best = value, bestMonth = m + 1, bestHour = h;
    }
  }
  // The sun is nearest a vertical south wall's normal at noon in December (altitude 28.55).
  EXPECT_EQ(bestMonth, 12);
  EXPECT_EQ(bestHour, 12);
  EXPECT_NEAR(best, ClearDoubleT(90 - 38 - 23.45), 0.02);
  // Noon is higher than the morning in every month, and winter higher than summer.
  for (int m = 0; m < 12; ++m) EXPECT_GT(grid[m][12], grid[m][8]);
  EXPECT_GT(grid[11][12], grid[5][12]);
}

TEST(AnnualGrid, WindowFacingNorthGetsNoDirectSunAtNoon) {
  const AngleBasis basis = FullBasis();
  const DenseMatrix tf = SpecularMatrix(basis, ClearDoubleT);
  AnnualGraphData data;
  data.latitude = 38;
  data.orientation = 0;
  const auto grid = data.ComputeGrid(tf, basis, 1, 12, 0, 23);
  for (int m = 0; m < 12; ++m) EXPECT_EQ(grid[m][12], 0.0) << m;
  // Summer mornings reach a north wall from the north-east.
  EXPECT_GT(grid[5][6], 0.0);
}

TEST(AnnualGrid, FooterVersionDropsTheLastNumber) {
  EXPECT_EQ(GraphFooterVersion("7. 8. 83. 0"), "7.8.83");
  EXPECT_EQ(GraphFooterVersion("7"), "7");
}
