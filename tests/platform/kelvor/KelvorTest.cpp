#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "GlazingFixture.h"
#include "platform/fumora/Fumora.h"
#include "platform/kelvor/Kelvor.h"
#include "platform/kelvor/KelvorResult.h"

namespace {

using kelvor::KelvorCall;
using namespace kelvor_test;

constexpr double kSigma = 5.670374419e-8;

KelvorCall Solved(KelvorCall c) {
  kelvor::Kelvor90(c);
  return c;
}

double U(const std::vector<Pane>& panes, double gap = 0.0127, const Gas& fill = kAir) {
  KelvorCall c = Solved(WinterCall(panes, gap, fill));
  EXPECT_EQ(c.errcode, 0) << c.message;
  return c.uval;
}

// Flux across every plane and through every layer: q[2i] = q[2i+2] + S_i and the conducted
// flux inside a layer is the mean of its two faces.
void ExpectEnergyBalance(const KelvorCall& c) {
  const int n = c.numlay;
  for (int i = 0; i < n; ++i) {
    const double s = c.asol[i] * c.solar;
    EXPECT_NEAR(c.q[2 * i], c.q[2 * i + 2] + s, 1e-6) << "layer " << i;
    EXPECT_NEAR(c.q[2 * i + 1], c.q[2 * i + 2] + 0.5 * s, 1e-6) << "layer " << i;
    // Conduction through the layer agrees with its surface temperatures.
    EXPECT_NEAR(c.q[2 * i + 1], c.scon[i] / c.glassThickness[i] * (c.thets[2 * i + 1] - c.thets[2 * i]), 1e-6);
  }
  EXPECT_DOUBLE_EQ(c.hflux, c.q[2 * n]);
}

TEST(Kelvor, NfrcWinterUFactorsOfClearGlazings) {
  // Single 3 mm clear glass and a double glazing with a 12.7 mm air gap.
  EXPECT_NEAR(U({Pane{}}), 5.9, 0.03 * 5.9);
  EXPECT_NEAR(U({Pane{}, Pane{}}), 2.7, 0.03 * 2.7);
}

TEST(Kelvor, EnergyBalanceHoldsThroughEveryLayerAndGap) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    KelvorCall winter = Solved(WinterCall(std::vector<Pane>(n)));
    ASSERT_EQ(winter.errcode, 0);
    ExpectEnergyBalance(winter);
    for (int j = 0; j <= 2 * n; ++j) EXPECT_NEAR(winter.q[j], winter.hflux, 1e-6);
    EXPECT_NEAR(winter.uval * (winter.it - winter.ot), winter.hflux, 1e-6);

    std::vector<Pane> absorbing(n);
    for (int i = 0; i < n; ++i) absorbing[i].absorbed = 0.05 + 0.03 * i;
    KelvorCall summer = Solved(SummerCall(absorbing));
    ASSERT_EQ(summer.errcode, 0);
    ExpectEnergyBalance(summer);
  }
}

TEST(Kelvor, FillGasesAndGapWidth) {
  const std::vector<Pane> two(2);
  const double air = U(two, 0.0127, kAir), argon = U(two, 0.0127, kArgon);
  EXPECT_LT(argon, air);
  // A 90 % argon, 10 % air fill (components 2 and 1 of the gas tables) lies in between,
  // near argon.
  KelvorCall mix = WinterCall(two, 0.0127, kArgon);
  mix.nMix[1] = 2;
  mix.iprop[0][1] = 2;
  mix.gasFracs[0][1] = 0.9;
  mix.iprop[1][1] = 1;
  mix.gasFracs[1][1] = 0.1;
  kelvor::Kelvor90(mix);
  ASSERT_EQ(mix.errcode, 0);
  EXPECT_GT(mix.uval, argon);
  EXPECT_LT(mix.uval, argon + 0.25 * (air - argon));
  // Optimal widths: conduction falls with width until convection sets in.
  auto best = [&](const Gas& gas, double& width) {
    double u = 1e9;
    for (double w = 0.004; w <= 0.0251; w += 0.0005) {
      const double v = U(two, w, gas);
      if (v < u) u = v, width = w;
    }
    return u;
  };
  double wAir = 0, wArgon = 0, wKrypton = 0;
  const double bestAir = best(kAir, wAir), bestArgon = best(kArgon, wArgon), bestKrypton = best(kKrypton, wKrypton);
  EXPECT_LT(bestArgon, bestAir);
  EXPECT_LT(bestKrypton, bestArgon);
  // Heavier gases reach their optimum in narrower gaps.
  EXPECT_LT(wKrypton, wArgon);
  EXPECT_GE(wKrypton, 0.007);
  EXPECT_LE(wKrypton, 0.012);
  EXPECT_GT(wAir, 0.011);
}

TEST(Kelvor, LowEmissivityCoatingActsThroughTheGapRadiation) {
  std::vector<Pane> clear(2), lowE(2);
  lowE[1].emisOut = 0.04;  // coating on the third surface, facing the gap
  const KelvorCall a = Solved(WinterCall(clear)), b = Solved(WinterCall(lowE));
  ASSERT_EQ(a.errcode, 0);
  ASSERT_EQ(b.errcode, 0);
  for (const KelvorCall* c : {&a, &b}) {
    // Grey opaque parallel plates: q = sigma (T1^4 - T2^4) / (1/e1 + 1/e2 - 1).
    const double t1 = c->thets[1], t2 = c->thets[2];
    const double e1 = c->emis[1], e2 = c->emis[2];
    const double hr = kSigma * (std::pow(t2, 4) - std::pow(t1, 4)) / ((t2 - t1) * (1 / e1 + 1 / e2 - 1));
    EXPECT_NEAR(c->hrgap[1], hr, 1e-9 * hr);
    // With the sky and the room at the air temperatures the resistances add up in series.
    const double r = 1 / c->hout + 0.006 + 1 / (c->hcgap[1] + c->hrgap[1]) + 1 / c->hin;
    EXPECT_NEAR(c->uval, 1 / r, 1e-7);
  }
  EXPECT_LT(b.hrgap[1], 0.06 * a.hrgap[1]);
  EXPECT_LT(b.uval, a.uval - 0.9);
  EXPECT_GT(b.uval, 1.5);
  // The same coating gains less in a narrow gap where conduction dominates.
  std::vector<Pane> lowE6 = lowE, clear6 = clear;
  const double gainNarrow = U(clear6, 0.006) - U(lowE6, 0.006);
  const double gainWide = U(clear, 0.0127) - U(lowE, 0.0127);
  EXPECT_LT(gainNarrow, gainWide);
}

TEST(Kelvor, InfraredTransparentLayerPassesRadiationThrough) {
  // A middle layer of IR transmittance 1 neither absorbs nor emits: the outer layers exchange
  // radiation as if it were not there.
  std::vector<Pane> panes(3);
  panes[1].emisOut = panes[1].emisIn = 0.0;
  panes[1].tir = 1.0;
  const KelvorCall c = Solved(WinterCall(panes, 0.0127));
  ASSERT_EQ(c.errcode, 0);
  ExpectEnergyBalance(c);
  const double radiative1 = c.hrgap[1] * (c.thets[2] - c.thets[1]);
  const double radiative2 = c.hrgap[2] * (c.thets[4] - c.thets[3]);
  EXPECT_NEAR(radiative1, radiative2, 1e-3);
  const double t1 = c.thets[1], t3 = c.thets[4];
  const double exchange = kSigma * (std::pow(t3, 4) - std::pow(t1, 4)) / (1 / 0.84 + 1 / 0.84 - 1);
  EXPECT_NEAR(radiative1, exchange, 1e-3);
}

TEST(Kelvor, ShgcOfOneLayerMatchesHandCalculation) {
  // Fixed combined film coefficients make the balance linear: the absorbed flux flows inward
  // by the share (1/hout + d/2k) / (1/hout + d/k + 1/hin).
  Pane pane;
  pane.thickness = 0.006;
  pane.absorbed = 0.12;
  KelvorCall c = SummerCall({pane});
  c.ibc = {1, 1};
  c.hout = 25.0;
  c.hin = 8.0;
  c.totsol = 0.8;
  kelvor::Kelvor90(c);
  ASSERT_EQ(c.errcode, 0);
  const double inward = (1 / 25.0 + 0.003) / (1 / 25.0 + 0.006 + 1 / 8.0);
  EXPECT_NEAR(c.shgf, 0.8 + 0.12 * inward, 1e-9);
  EXPECT_NEAR(c.uval, 1 / (1 / 25.0 + 0.006 + 1 / 8.0), 1e-9);
  EXPECT_NEAR(c.sc, c.shgf / 0.87, 1e-12);
  EXPECT_DOUBLE_EQ(c.hout, 25.0);
  EXPECT_DOUBLE_EQ(c.hin, 8.0);

  // Under NFRC summer conditions the same holds with the solved film coefficients.
  KelvorCall n = SummerCall({pane});
  n.totsol = 0.8;
  kelvor::Kelvor90(n);
  ASSERT_EQ(n.errcode, 0);
  const double share = (1 / n.hout + 0.003) / (1 / n.hout + 0.006 + 1 / n.hin);
  EXPECT_NEAR(n.shgf, 0.8 + 0.12 * share, 0.01);
  // Without solar flux the SHGC is the linear response of the same balance.
  KelvorCall dark = n;
  dark.solar = 0.0;
  kelvor::Kelvor90(dark);
  EXPECT_NEAR(dark.shgf, n.shgf, 0.01);
  // The U-factor comes from the balance without solar flux.
  EXPECT_NEAR(dark.uval, n.uval, 1e-9);
  // Nothing absorbed: the SHGC is the transmittance.
  KelvorCall clear = SummerCall({Pane{}});
  clear.totsol = 0.83;
  kelvor::Kelvor90(clear);
  EXPECT_NEAR(clear.shgf, 0.83, 1e-9);
}

TEST(Kelvor, TiltChangesGapAndIndoorConvection) {
  const std::vector<Pane> two(2);
  auto u = [&](double tilt) {
    KelvorCall c = WinterCall(two);
    c.tilt = tilt;
    kelvor::Kelvor90(c);
    EXPECT_TRUE(c.errcode == 0 || c.errcode > 1000) << tilt;
    return c.uval;
  };
  // Heat flowing up through a skylight convects most; flowing down, least.
  const double up = u(0), sloped = u(45), vertical = u(90), down = u(180);
  EXPECT_GT(up, sloped);
  EXPECT_GT(sloped, vertical);
  EXPECT_GT(vertical, down);
}

TEST(Kelvor, VacuumGapConductsByRadiationResidualGasAndPillars) {
  Pane glass;
  glass.thickness = 0.004;
  std::vector<Pane> panes{glass, glass};
  panes[1].emisOut = 0.04;
  KelvorCall c = WinterCall(panes, 0.0002);
  c.pressure[1] = 0.1;
  c.pillar[0] = 1;
  c.pillarSpacing[0] = 0.020;
  c.pillarRadius[0] = 0.00025;
  c.pillarConductivity[0] = 999.0;
  kelvor::Kelvor90(c);
  ASSERT_EQ(c.errcode, 0) << c.message;
  ExpectEnergyBalance(c);

  // Pillars: two constriction resistances 1/(4 k a) in the glass and the pillar itself.
  const double pillars = 1.2493630676822804;
  EXPECT_NEAR(c.condOfPillarArray[0], pillars, 1e-9);
  EXPECT_NEAR(c.aveGlassCond[0], 1.0, 1e-12);
  // Residual air by free-molecule conduction at the gap's mean temperature.
  const double tm = 0.5 * (c.thets[1] + c.thets[2]);
  double gas = 0;
  std::int32_t status = 0;
  char buffer[2000];
  FUMORALOW(tm, 28.97, 0.1, 1.4, gas, status, buffer, 2000);
  EXPECT_NEAR(c.hcgap[1], gas + pillars, 1e-9);
  const double hr = kSigma * (std::pow(c.thets[2], 4) - std::pow(c.thets[1], 4)) /
                    ((c.thets[2] - c.thets[1]) * (1 / 0.84 + 1 / 0.04 - 1));
  EXPECT_NEAR(c.hrgap[1], hr, 1e-9);
  EXPECT_NEAR(c.gapKeff[0], 0.0002 * (gas + pillars + hr), 1e-12);
  EXPECT_NEAR(c.gapKeffNoPillar[0], 0.0002 * (gas + hr), 1e-12);
  EXPECT_GT(c.uval, 0.5);
  EXPECT_LT(c.uval, 1.6);

  // Without pillars the glazing insulates better.
  KelvorCall bare = c;
  bare.pillar[0] = 0;
  kelvor::Kelvor90(bare);
  EXPECT_LT(bare.uval, c.uval - 0.3);
  // The same pressure in a gap wider than the vacuum limit is treated as a gas.
  KelvorCall wide = WinterCall(panes, 0.002);
  wide.pressure[1] = 0.1;
  kelvor::Kelvor90(wide);
  EXPECT_EQ(wide.errcode, 0);
  EXPECT_GT(wide.hcgap[1], 10.0);
  // A vacuum gas needs a specific heat ratio above 1.
  KelvorCall badGamma = bare;
  badGamma.gamma[1] = 1.0;
  kelvor::Kelvor90(badGamma);
  EXPECT_EQ(badGamma.errcode, kelvor::kBadGamma);
}

TEST(Kelvor, En673FilmsAndGapCorrelation) {
  // 4-16-4 double glazing, uncoated (0.837), declared values: he = 25, hi = 7.7, gap at
  // Tm = 283 K and dT = 15 K, worked by hand.
  Pane glass;
  glass.thickness = 0.004;
  glass.emisOut = glass.emisIn = 0.837;
  struct Row {
    const Gas* gas;
    double width, u;
  };
  for (const Row& row : {Row{&kAir, 0.012, 2.8473620848}, Row{&kAir, 0.016, 2.7332100112},
                         Row{&kArgon, 0.012, 2.6754040328}, Row{&kArgon, 0.016, 2.6106048680}}) {
    KelvorCall c = WinterCall({glass, glass}, row.width, *row.gas);
    c.standard = 2;
    c.ibc = {1, 1};
    c.hout = 25.0;
    c.hin = 7.7;
    kelvor::Kelvor90(c);
    ASSERT_EQ(c.errcode, 0) << c.message;
    EXPECT_NEAR(c.uval, row.u, 1e-8);
    EXPECT_NEAR(c.hrgap[1], 3.69978747, 1e-7);
    ExpectEnergyBalance(c);
  }
  // Indoor convective coefficient given: radiation added as 4.4 e / 0.837, here to 7.7.
  KelvorCall c = WinterCall({glass, glass}, 0.016);
  c.standard = 2;
  c.ibc = {1, 2};
  c.hout = 25.0;
  c.hin = 3.3;
  kelvor::Kelvor90(c);
  ASSERT_EQ(c.errcode, 0);
  EXPECT_NEAR(c.uval, 2.7332100112, 1e-8);
  EXPECT_NEAR(c.hrad_in, 4.4, 1e-12);
  // Design values use the actual temperatures: a colder case gives another gap coefficient.
  c.standard = 3;
  kelvor::Kelvor90(c);
  ASSERT_EQ(c.errcode, 0);
  EXPECT_GT(std::fabs(c.hrgap[1] - 3.69978747), 0.05);
}

TEST(Kelvor, EveryStandardButTheTwoEn673OnesIsSolvedByIso15099) {
  std::vector<Pane> panes(2);
  KelvorCall iso = WinterCall(panes, 0.0127, kArgon);
  kelvor::Kelvor90(iso);
  ASSERT_EQ(iso.errcode, 0) << iso.message;
  for (std::int32_t standard : {4, -1}) {
    SCOPED_TRACE(standard);
    KelvorCall c = WinterCall(panes, 0.0127, kArgon);
    c.standard = standard;
    kelvor::Kelvor90(c);
    ASSERT_EQ(c.errcode, 0) << c.message;
    EXPECT_EQ(c.uval, iso.uval);
    EXPECT_EQ(c.hcgap[1], iso.hcgap[1]);
  }
}

TEST(Kelvor, OutOfRangeConvectionGivesWarningAndResults) {
  // A tilted gap of small aspect ratio is outside the correlations' range.
  KelvorCall c = WinterCall(std::vector<Pane>(2), 0.0127);
  c.tilt = 75.0;
  c.igheight = 0.05;
  kelvor::Kelvor90(c);
  EXPECT_EQ(c.errcode, kelvor::kWarnAspect60To90);
  EXPECT_GT(c.uval, 2.0);
}

TEST(Kelvor, EqualIndoorAndOutdoorTemperaturesStillGiveAUFactor) {
  KelvorCall c = WinterCall(std::vector<Pane>(2));
  c.ot = c.it = c.tsky = c.trmin = 293.15;
  kelvor::Kelvor90(c);
  ASSERT_EQ(c.errcode, 0);
  EXPECT_TRUE(std::isfinite(c.uval));
  EXPECT_GT(c.uval, 2.3);
  EXPECT_LT(c.uval, 3.2);
  EXPECT_NEAR(c.hflux, 0.0, 1e-6);
}

TEST(Kelvor, BadInputGivesItsResultCodeAndNoResults) {
  using Case = BadInput;
  const Case cases[] = {
      {"no layers", [](KelvorCall& c) { c.numlay = 0; }, kelvor::kNoLayers},
      {"zero gap", [](KelvorCall& c) { c.gap[0] = 0.0; }, kelvor::kGapWidthNotPositive},
      {"negative conductivity", [](KelvorCall& c) { c.scon[1] = -1.0; }, kelvor::kConductivityNotPositive},
      {"zero thickness", [](KelvorCall& c) { c.glassThickness[0] = 0.0; }, kelvor::kLayerThicknessNotPositive},
      {"emissivity above 1", [](KelvorCall& c) { c.emis[1] = 1.2; }, kelvor::kEmissivityOutOfRange},
      {"negative emissivity", [](KelvorCall& c) { c.emis[2] = -0.1; }, kelvor::kEmissivityOutOfRange},
      {"transmittance above 1", [](KelvorCall& c) { c.tir[0] = 1.5; }, kelvor::kIrTransmissivityOutOfRange},
      {"emissivity + transmittance above 1", [](KelvorCall& c) { c.tir[2] = 0.3; }, kelvor::kIrReflectivityOutOfRange},
      {"tilt below 0", [](KelvorCall& c) { c.tilt = -1.0; }, kelvor::kTiltOutOfRange},
      {"tilt above 180", [](KelvorCall& c) { c.tilt = 181.0; }, kelvor::kTiltOutOfRange},
      {"wind direction", [](KelvorCall& c) { c.wdir = 2; }, kelvor::kInvalidWindDirection},
      {"sky model", [](KelvorCall& c) { c.skyFlag = 3; }, kelvor::kUnknownSkyModel},
      {"clear sky fraction", [](KelvorCall& c) { c.clearSkyFraction = 1.5; }, kelvor::kClearSkyFractionOutOfRange},
      {"cavity height", [](KelvorCall& c) { c.igheight = 0.0; }, kelvor::kCavityHeightNotPositive},
      {"window height", [](KelvorCall& c) { c.winheight = -1.0; }, kelvor::kWindowHeightNotPositive},
      {"gap pressure", [](KelvorCall& c) { c.pressure[1] = 0.0; }, kelvor::kPressureNotPositive},
      {"indoor pressure", [](KelvorCall& c) { c.pressure[2] = -5.0; }, kelvor::kPressureNotPositive},
      {"thermal model", [](KelvorCall& c) { c.thermalModel = 9; }, kelvor::kUnknownThermalModel},
      {"convection scalar", [](KelvorCall& c) { c.thermalScalar = 1.5; }, kelvor::kConvectionScalarOutOfRange},
      {"layer type 7", [](KelvorCall& c) { c.layerType[1] = 7; }, kelvor::kUnknownShadingLayerType},
      {"negative layer type", [](KelvorCall& c) { c.layerType[0] = -1; }, kelvor::kUnknownShadingLayerType},
      {"negative ventilation speed", [](KelvorCall& c) { c.vvent[1] = -0.5; }, kelvor::kInvalidInput},
      {"deflection with a shade", [](KelvorCall& c) { c.layerType[1] = 2; c.calcDeflection = 1; }, kelvor::kDeflectionWithShading},
      {"EN 673 outdoor code", [](KelvorCall& c) { c.standard = 2; c.ibc = {0, 1}; c.hin = 7.7; }, kelvor::kEn673OutdoorBoundary},
      {"EN 673 indoor code", [](KelvorCall& c) { c.standard = 3; c.ibc = {1, 0}; c.hout = 25; }, kelvor::kEn673IndoorBoundary},
      {"unknown indoor code", [](KelvorCall& c) { c.ibc = {0, 5}; }, kelvor::kIndoorFilmNotPhysical},
      {"fixed outdoor coefficient 0", [](KelvorCall& c) { c.ibc = {2, 0}; c.hout = 0.0; }, kelvor::kOutdoorFilmNotPhysical},
      {"zero indoor temperature", [](KelvorCall& c) { c.it = 0.0; }, kelvor::kInvalidInput},
      {"negative solar flux", [](KelvorCall& c) { c.solar = -10.0; }, kelvor::kInvalidInput},
      {"gas component 0", [](KelvorCall& c) { c.iprop[0][1] = 0; }, kelvor::kInvalidInput},
      {"pillar without radius", [](KelvorCall& c) { c.pillar[0] = 1; c.pillarSpacing[0] = 0.02; }, kelvor::kInvalidInput},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    KelvorCall c = WinterCall(std::vector<Pane>(2));
    c.uval = -99.0;
    c.thets.fill(-5.0);
    k.change(c);
    kelvor::Kelvor90(c);
    EXPECT_EQ(c.errcode, k.code);
    EXPECT_EQ(c.uval, -99.0);
    EXPECT_EQ(c.thets[0], -5.0);
    EXPECT_EQ(c.message.empty(), k.code != kelvor::kInvalidInput);
  }
}

TEST(Kelvor, UnsolvableBalanceEndsWithItsCodeAndNoResults) {
  KelvorCall c = SummerCall(std::vector<Pane>(2));
  c.solar = 1e12;
  c.asol[0] = 0.5;
  c.uval = -99.0;
  kelvor::Kelvor90(c);
  EXPECT_TRUE(c.errcode == kelvor::kNonConvergence || c.errcode == kelvor::kEmissivePowerNegative ||
              c.errcode == kelvor::kRadiosityNegative || c.errcode == kelvor::kSingularMatrix)
      << c.errcode;
  EXPECT_EQ(c.uval, -99.0);
}

TEST(Kelvor, PerfectMirrorsLeaveOnlyConvectionAndConduction) {
  // Every surface of emissivity 0 and fixed combined films: no radiation anywhere, and the
  // U-factor is the series sum of films, glass and gap conduction-convection.
  KelvorCall c = WinterCall(std::vector<Pane>(2));
  c.emis.fill(0.0);
  c.ibc = {1, 1};
  c.hout = 25.0;
  c.hin = 8.0;
  kelvor::Kelvor90(c);
  ASSERT_EQ(c.errcode, 0);
  EXPECT_LT(c.hrgap[1], 1e-4);
  EXPECT_NEAR(c.uval, 1 / (1 / 25.0 + 0.006 + 1 / c.hcgap[1] + 1 / 8.0), 1e-4);
  ExpectEnergyBalance(c);
}

TEST(Kelvor, ResultTextsAndCategories) {
  using kelvor::KelvorCategoryText;
  using kelvor::KelvorCodeText;
  EXPECT_EQ(KelvorCodeText(20, 1, 0, ""), "Gap encountered with a width less than or equal to zero");
  EXPECT_EQ(KelvorCodeText(2, 1, 0, ""), "Non Convergence (see reference manual)");
  EXPECT_EQ(KelvorCodeText(28, 7, 0, ""), "Unknown Standard: 7");
  EXPECT_EQ(KelvorCodeText(29, 1, 9, ""), "Unknown thermal model: 9");
  EXPECT_EQ(KelvorCodeText(30, 1, 0, ""), "Convection scaling factor is out of range (< 0.0 or > 1.0): 1");
  EXPECT_EQ(KelvorCodeText(39, 1, 0, ""), KelvorCodeText(38, 1, 0, ""));
  EXPECT_EQ(KelvorCodeText(9, 1, 0, "").rfind("Outdoor film coefficient does not seem", 0), 0u);
  EXPECT_NE(KelvorCodeText(1005, 1, 0, "").find("(angle between 60 and 90 degrees)"), std::string::npos);
  EXPECT_EQ(KelvorCodeText(1011, 1, 0, "own text"), "own text");
  EXPECT_EQ(KelvorCodeText(555, 1, 0, ""), "Unknown error (555) in kelvor");
  EXPECT_EQ(KelvorCategoryText(0), "");
  EXPECT_EQ(KelvorCategoryText(20), "Calculation Error: ");
  EXPECT_EQ(KelvorCategoryText(1003).rfind("Calculation Warning: Calculation is complete", 0), 0u);
  EXPECT_EQ(KelvorCategoryText(2001), "Calculation Incomplete: ");
}

TEST(Kelvor, FilmCoefficientsOfTheWindModels) {
  struct Row {
    double wind;
    std::int32_t direction, model;
    double hc;
  };
  // 4 + 4 v, either direction; Kimura 4.7 + 7.6 vs, windward vs = 0.25 v above 2 m/s else
  // 0.5 m/s, leeward vs = 0.3 + 0.05 v.
  const Row rows[] = {
      {0.0, 0, 0, 4.0},    {2.0, 0, 0, 12.0},   {5.5, 0, 0, 26.0},  {5.5, 1, 0, 26.0},
      {1.0, 0, -3, 8.5},   {2.0, 0, -3, 8.5},   {5.5, 0, -3, 15.15}, {10.0, 0, -3, 23.7},
      {1.0, 1, -3, 7.36},  {5.5, 1, -3, 9.07},  {10.0, 1, -3, 10.78},
  };
  for (const Row& r : rows) {
    double zero = 0.0, hc = -1.0;
    FILM(zero, zero, r.wind, r.direction, hc, r.model);
    EXPECT_NEAR(hc, r.hc, 1e-12) << r.wind << " m/s, direction " << r.direction << ", model " << r.model;
  }
  double zero = 0.0, hc = -1.0;
  FILM(zero, zero, 3.0, 0, hc, 4);
  EXPECT_EQ(hc, 0.0);
}

}  // namespace

namespace {

TEST(Kelvor, RandomGlazingsConvergeAndBalance) {
  // Glazings of 1 to 10 layers with all kinds of coatings, gases, gaps, tilts, films and
  // climates: each solves, its energy balance holds, an opaque glazing has a positive
  // U-factor, and the SHGC lies between the transmittance and transmittance plus absorptance.
  std::mt19937 rng(20261216);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const Gas* gases[] = {&kAir, &kArgon, &kKrypton, &kXenon};
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 1 + static_cast<int>(rng() % 10);
    std::vector<Pane> panes(n);
    bool opaque = true;
    double absorbed = 0.0;
    for (Pane& p : panes) {
      p.thickness = 0.002 + 0.01 * u(rng);
      p.conductivity = 0.2 + 1.5 * u(rng);
      p.emisOut = 0.02 + 0.96 * u(rng);
      p.emisIn = 0.02 + 0.96 * u(rng);
      if (u(rng) < 0.2) {
        p.tir = u(rng) * (1.0 - std::max(p.emisOut, p.emisIn));
        opaque = false;
      }
      p.absorbed = 0.3 * u(rng) / n;
      absorbed += p.absorbed;
    }
    const double gap = 0.002 + 0.05 * u(rng);
    const Gas& gas = *gases[rng() % 4];
    KelvorCall c = u(rng) < 0.5 ? WinterCall(panes, gap, gas) : SummerCall(panes, gap, gas);
    c.totsol = 0.5 * u(rng);
    c.tilt = u(rng) < 0.3 ? 45.0 * static_cast<int>(rng() % 5) : 180.0 * u(rng);
    c.ot = 233.0 + 80.0 * u(rng);
    c.it = c.trmin = 283.0 + 20.0 * u(rng);
    c.tsky = c.ot - 20.0 * u(rng);
    c.wspeed = 10.0 * u(rng);
    c.wdir = static_cast<std::int32_t>(rng() % 2);
    c.igheight = c.winheight = 0.3 + 2.0 * u(rng);
    const std::int32_t outdoor[] = {0, -3, -2, 2};
    c.ibc[0] = outdoor[rng() % 4];
    c.hout = 5.0 + 20.0 * u(rng);
    if (u(rng) < 0.2) {
      c.ibc[1] = 2;
      c.hin = 1.0 + 5.0 * u(rng);
    }
    kelvor::Kelvor90(c);
    ASSERT_TRUE(c.errcode == 0 || c.errcode > 1000) << c.errcode;
    ExpectEnergyBalance(c);
    if (opaque) {
      EXPECT_GT(c.uval, 0.0);
    }
    EXPECT_GE(c.shgf, c.totsol - 1e-9);
    EXPECT_LE(c.shgf, c.totsol + absorbed + 1e-9);
  }
}

}  // namespace
