#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "GlazingFixture.h"
#include "platform/kelvor/Kelvor.h"
#include "platform/kelvor/KelvorDeflection.h"
#include "platform/kelvor/KelvorResult.h"

namespace {

using kelvor::KelvorCall;
using namespace kelvor_test;

constexpr double kGlassE = 72e9;
constexpr double kGlassNu = 0.22;

// A sealed glazing of soda-lime glass, filled at 25 C and 101325 Pa, at sea level.
KelvorCall Sealed(KelvorCall c) {
  c.calcDeflection = 1;
  c.pa = c.pini = 101325.0;
  c.tini = 298.15;
  for (int i = 0; i < c.numlay; ++i) {
    c.youngsModulus[i] = kGlassE;
    c.poissonsRatio[i] = kGlassNu;
  }
  for (int j = 1; j < c.numlay; ++j) c.pressure[j] = c.pini;
  return c;
}

KelvorCall Solved(KelvorCall c) {
  kelvor::Kelvor90(c);
  return c;
}

double Rigidity(const KelvorCall& c, int i) {
  return kelvor::FlexuralRigidity(c.youngsModulus[i], c.poissonsRatio[i], c.glassThickness[i]);
}

// The state of the deflected gaps read back from the outputs: each layer's load from its
// centre deflection through the plate equations, the gap pressures from the loads (starting
// from the atmosphere outdoors), the mean widths from the centre widths.
struct GapState {
  std::vector<double> pressure, meanWidth, temperature;
  double indoorLoadMismatch = 0.0;  // Pa: the last layer's load against its pressures
};

GapState ReadBack(const KelvorCall& c) {
  const kelvor::PlateCoefficients plate = kelvor::SimplySupportedPlate(c.width, c.igheight);
  const int n = c.numlay;
  GapState s;
  double p = c.pa;
  for (int i = 0; i < n; ++i) {
    const double load = c.layerDeflection[i] * Rigidity(c, i) / plate.centre;
    p -= load;
    if (i + 1 < n) {
      s.pressure.push_back(p);
      s.meanWidth.push_back(c.gap[i] + plate.mean / plate.centre * (c.gapWidth[i] - c.gap[i]));
      s.temperature.push_back(0.5 * (c.thets[2 * i + 1] + c.thets[2 * i + 2]));
    }
  }
  s.indoorLoadMismatch = p - c.pa;
  return s;
}

// Centre and mean deflection coefficients by the double (Navier) series, for comparison.
kelvor::PlateCoefficients Navier(double a, double b) {
  const double pi = std::numbers::pi;
  double centre = 0.0, mean = 0.0;
  for (int m = 1; m < 800; m += 2) {
    for (int n = 1; n < 800; n += 2) {
      const double k = m * m / (a * a) + n * n / (b * b);
      const double sign = ((m + n) / 2 - 1) % 2 == 0 ? 1.0 : -1.0;
      centre += sign / (m * n * k * k);
      mean += 1.0 / (double(m) * m * n * n * k * k);
    }
  }
  return {16.0 / std::pow(pi, 6) * centre, 64.0 / std::pow(pi, 8) * mean};
}

TEST(KelvorDeflection, PlateCoefficientsOfTheSimplySupportedPlate) {
  // Centre deflection w = alpha q a^4 / D by the ratio of the sides, as tabulated for
  // nu = 0.3 (the coefficient of q a^4 / D does not depend on nu).
  struct Row {
    double ratio, alpha;
  };
  for (const Row& r : {Row{1.0, 0.00406}, Row{1.2, 0.00565}, Row{1.5, 0.00772},
                       Row{2.0, 0.01013}, Row{3.0, 0.01223}, Row{5.0, 0.01297}}) {
    SCOPED_TRACE(r.ratio);
    const double a = 0.8;
    const kelvor::PlateCoefficients p = kelvor::SimplySupportedPlate(a, a * r.ratio);
    EXPECT_NEAR(p.centre / std::pow(a, 4), r.alpha, 0.5e-5);
    // The sides can be given either way round.
    const kelvor::PlateCoefficients q = kelvor::SimplySupportedPlate(a * r.ratio, a);
    EXPECT_DOUBLE_EQ(p.centre, q.centre);
    EXPECT_DOUBLE_EQ(p.mean, q.mean);
    // The double series agrees, for the mean as well.
    const kelvor::PlateCoefficients navier = Navier(a, a * r.ratio);
    EXPECT_NEAR(p.centre, navier.centre, 1e-6 * p.centre);
    EXPECT_NEAR(p.mean, navier.mean, 1e-6 * p.mean);
    EXPECT_LT(p.mean, p.centre);
  }
  // A long strip bends as a beam of the short span: 5/384 at the centre, 1/120 on average.
  // The mean still feels the short ends, by about 3 a / (pi b).
  const kelvor::PlateCoefficients strip = kelvor::SimplySupportedPlate(0.5, 5000.0);
  EXPECT_NEAR(strip.centre, 5.0 / 384.0 * std::pow(0.5, 4), 1e-12);
  EXPECT_NEAR(strip.mean, 1.0 / 120.0 * std::pow(0.5, 4) * (1.0 - 3e-4 / std::numbers::pi), 1e-6 * strip.mean);
}

TEST(KelvorDeflection, EqualInitialAndMeanConditionsLeaveTheGapsAsBuilt) {
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    KelvorCall c = Sealed(WinterCall(std::vector<Pane>(n), 0.0127, kArgon));
    c.ot = c.it = c.trmin = c.tsky = c.tini;
    KelvorCall plain = c;
    plain.calcDeflection = 0;
    kelvor::Kelvor90(plain);
    kelvor::Kelvor90(c);
    ASSERT_EQ(c.errcode, 0) << c.message;
    for (int j = 0; j + 1 < n; ++j) EXPECT_NEAR(c.gapWidth[j], 0.0127, 1e-10);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(c.layerDeflection[i], 0.0, 1e-10);
    for (int j = n - 1; j < kelvor::kMaxGaps; ++j) EXPECT_EQ(c.gapWidth[j], 0.0);
    // The inputs stay as given.
    EXPECT_EQ(c.gap[0], 0.0127);
    EXPECT_EQ(c.calcDeflection, 1);
    EXPECT_NEAR(c.uval, plain.uval, 1e-9);
  }
  // Under the same temperatures, a glazing sealed at sea level and carried up to where the
  // air pressure is 90 kPa bulges: the gaps widen, the outer pane bows out, the inner in.
  KelvorCall high = Sealed(WinterCall(std::vector<Pane>(2)));
  high.ot = high.it = high.trmin = high.tsky = high.tini;
  high.pa = 90000.0;
  kelvor::Kelvor90(high);
  ASSERT_EQ(high.errcode, 0) << high.message;
  EXPECT_GT(high.gapWidth[0], 0.0127);
  EXPECT_LT(high.layerDeflection[0], 0.0);
  EXPECT_GT(high.layerDeflection[1], 0.0);
}

TEST(KelvorDeflection, ColdOutdoorSideDrawsThePanesIn) {
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    const KelvorCall c = Solved(Sealed(WinterCall(std::vector<Pane>(n), 0.0127, kArgon)));
    ASSERT_EQ(c.errcode, 0) << c.message;
    // The gas cools below its fill temperature, its pressure falls below the atmosphere's and
    // the outer panes bow into the glazing: every gap narrows.
    for (int j = 0; j + 1 < n; ++j) EXPECT_LT(c.gapWidth[j], 0.0127 - 1e-4);
    EXPECT_GT(c.layerDeflection[0], 0.0);
    EXPECT_LT(c.layerDeflection[n - 1], 0.0);
    const GapState s = ReadBack(c);
    for (int j = 0; j + 1 < n; ++j) EXPECT_LT(s.pressure[j], c.pa);

    // The heat balance is that of the glazing with the narrowed gaps and their pressures.
    KelvorCall same = WinterCall(std::vector<Pane>(n), 0.0127, kArgon);
    for (int j = 0; j + 1 < n; ++j) {
      same.gap[j] = s.meanWidth[j];
      same.pressure[j + 1] = s.pressure[j];
    }
    kelvor::Kelvor90(same);
    ASSERT_EQ(same.errcode, 0);
    EXPECT_NEAR(c.uval, same.uval, 1e-6);
    for (int k = 0; k < 2 * n; ++k) EXPECT_NEAR(c.thets[k], same.thets[k], 1e-4);
    const KelvorCall undeflected = Solved(WinterCall(std::vector<Pane>(n), 0.0127, kArgon));
    EXPECT_GT(std::fabs(c.uval - undeflected.uval), 1e-4);
  }
}

TEST(KelvorDeflection, GasLawAndForceBalanceHoldAtTheSolution) {
  std::vector<Pane> triple(3);
  triple[0].thickness = 0.006;
  triple[1].thickness = 0.004;
  triple[1].absorbed = 0.2;
  triple[2].emisOut = 0.05;
  struct Case {
    const char* what;
    KelvorCall call;
  };
  KelvorCall tall = Sealed(WinterCall(std::vector<Pane>(2), 0.016));
  tall.igheight = tall.winheight = 1.8;
  tall.width = 0.6;
  tall.pini = 95000.0;
  KelvorCall summer = Sealed(SummerCall(triple, 0.012, kKrypton));
  summer.totsol = 0.4;
  const Case cases[] = {{"triple, winter", Sealed(WinterCall(triple, 0.012, kKrypton))},
                        {"triple, summer sun", summer},
                        {"tall double filled below the atmosphere", tall}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const KelvorCall c = Solved(k.call);
    // Krypton's narrow gaps make 3 mm panes deflect beyond their thickness (the warning).
    ASSERT_TRUE(c.errcode == 0 || c.errcode == kelvor::kWarnSolverMessage) << c.errcode;
    const GapState s = ReadBack(c);
    // The layer loads add up: the indoor face sees the atmosphere again.
    EXPECT_NEAR(s.indoorLoadMismatch, 0.0, 1e-6 * c.pa);
    for (int j = 0; j + 1 < c.numlay; ++j) {
      const double filled = c.pini * c.gap[j] / c.tini;
      EXPECT_NEAR(s.pressure[j] * s.meanWidth[j] / s.temperature[j], filled, 1e-6 * filled) << j;
    }
  }
  // In the sun the gas warms above its fill temperature and the gaps widen.
  const KelvorCall c = Solved(summer);
  EXPECT_GT(c.gapWidth[0], 0.012);
  EXPECT_GT(c.gapWidth[1], 0.012);
}

TEST(KelvorDeflection, RandomSealedGlazingsReachEquilibrium) {
  // Glazings of 2 to 6 layers, of any size, glass, gas, climate and fill: the rounds converge
  // (or the panes touch), and the gas law and the force balance hold where they converge.
  std::mt19937 rng(16122026);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const Gas* gases[] = {&kAir, &kArgon, &kKrypton};
  int collapsed = 0;
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 2 + static_cast<int>(rng() % 5);
    std::vector<Pane> panes(n);
    for (Pane& p : panes) {
      p.thickness = 0.002 + 0.010 * u(rng);
      p.emisOut = 0.03 + 0.9 * u(rng);
      p.absorbed = 0.2 * u(rng) / n;
    }
    const double gap = 0.006 + 0.02 * u(rng);
    KelvorCall c = Sealed(u(rng) < 0.5 ? WinterCall(panes, gap, *gases[rng() % 3])
                                       : SummerCall(panes, gap, *gases[rng() % 3]));
    c.ot = c.tsky = 243.0 + 70.0 * u(rng);
    c.igheight = c.winheight = 0.3 + 2.5 * u(rng);
    c.width = 0.3 + 2.5 * u(rng);
    c.tini = 273.15 + 40.0 * u(rng);
    c.pini = 85000.0 + 20000.0 * u(rng);
    c.pa = 80000.0 + 25000.0 * u(rng);
    for (int i = 0; i < n; ++i) c.youngsModulus[i] = kGlassE * (0.5 + u(rng));
    kelvor::Kelvor90(c);
    ASSERT_TRUE(c.errcode == 0 || c.errcode > 1000) << c.errcode << " " << c.message;
    if (c.errcode == kelvor::kPanesCollapsed) {
      ++collapsed;
      continue;
    }
    const GapState s = ReadBack(c);
    EXPECT_NEAR(s.indoorLoadMismatch, 0.0, 1e-6 * c.pa);
    for (int j = 0; j + 1 < n; ++j) {
      EXPECT_GT(c.gapWidth[j], 0.0);
      const double filled = c.pini * c.gap[j] / c.tini;
      EXPECT_NEAR(s.pressure[j] * s.meanWidth[j] / s.temperature[j], filled, 1e-6 * filled) << j;
    }
  }
  EXPECT_LT(collapsed, 100);
}

TEST(KelvorDeflection, StifferPanesDeflectLess) {
  // In a double glazing both panes carry the same load in opposite directions, so their
  // centre deflections go as 1 / D = 12 (1 - nu^2) / (E t^3).
  std::vector<Pane> panes(2);
  panes[0].thickness = 0.003;
  panes[1].thickness = 0.006;
  KelvorCall c = Solved(Sealed(WinterCall(panes)));
  ASSERT_EQ(c.errcode, 0) << c.message;
  EXPECT_NEAR(c.layerDeflection[0] / c.layerDeflection[1], -8.0, 1e-9);

  KelvorCall stiff = Sealed(WinterCall(std::vector<Pane>(2)));
  stiff.youngsModulus[1] = 3.0 * kGlassE;
  kelvor::Kelvor90(stiff);
  ASSERT_EQ(stiff.errcode, 0);
  EXPECT_NEAR(stiff.layerDeflection[0] / stiff.layerDeflection[1], -3.0, 1e-9);

  // One plate under a fixed load: the deflection of the plate equations, 1 / t^3.
  const kelvor::PlateCoefficients plate = kelvor::SimplySupportedPlate(1.0, 1.5);
  const double load = 250.0;
  const double w3 = load * plate.centre / kelvor::FlexuralRigidity(kGlassE, kGlassNu, 0.003);
  const double w6 = load * plate.centre / kelvor::FlexuralRigidity(kGlassE, kGlassNu, 0.006);
  EXPECT_NEAR(w3, 0.00772 * load / (kGlassE * 2.7e-8 / (12 * (1 - kGlassNu * kGlassNu))), 1e-3 * w3);
  EXPECT_NEAR(w3 / w6, 8.0, 1e-12);
}

TEST(KelvorDeflection, MeasuredWidthsAreUsedAsGiven) {
  std::vector<Pane> panes(3);
  panes[2].thickness = 0.005;
  KelvorCall c = Sealed(WinterCall(panes, 0.012, kArgon));
  c.calcDeflection = 2;
  c.pa = c.pini = c.tini = 0.0;  // not used by measured widths
  c.gapWidth[0] = 0.0105;
  c.gapWidth[1] = 0.0131;
  kelvor::Kelvor90(c);
  ASSERT_EQ(c.errcode, 0) << c.message;
  EXPECT_DOUBLE_EQ(c.gapWidth[0], 0.0105);
  EXPECT_DOUBLE_EQ(c.gapWidth[1], 0.0131);
  // The layer deflections make up the widths and their loads add up to zero.
  EXPECT_NEAR(c.layerDeflection[1] - c.layerDeflection[0], 0.0105 - 0.012, 1e-15);
  EXPECT_NEAR(c.layerDeflection[2] - c.layerDeflection[1], 0.0131 - 0.012, 1e-15);
  double net = 0.0, scale = 0.0;
  for (int i = 0; i < 3; ++i) {
    net += Rigidity(c, i) * c.layerDeflection[i];
    scale += std::fabs(Rigidity(c, i) * c.layerDeflection[i]);
  }
  EXPECT_NEAR(net, 0.0, 1e-12 * scale);
  // The heat balance is that of the mean widths.
  const kelvor::PlateCoefficients plate = kelvor::SimplySupportedPlate(1.0, 1.0);
  KelvorCall same = WinterCall(panes, 0.012, kArgon);
  same.gap[0] = 0.012 + plate.mean / plate.centre * (0.0105 - 0.012);
  same.gap[1] = 0.012 + plate.mean / plate.centre * (0.0131 - 0.012);
  kelvor::Kelvor90(same);
  EXPECT_NEAR(c.uval, same.uval, 1e-9);
}

TEST(KelvorDeflection, ResultCodes) {
  // Panes drawn together until they touch: filled far below the atmosphere's pressure.
  KelvorCall low = Sealed(WinterCall(std::vector<Pane>(2)));
  low.pini = 40000.0;
  low.pressure[1] = low.pini;
  kelvor::Kelvor90(low);
  EXPECT_EQ(low.errcode, kelvor::kPanesCollapsed);
  EXPECT_EQ(low.gapWidth[0], 0.0);
  EXPECT_GT(low.layerDeflection[0], 0.0);
  EXPECT_GT(low.uval, 0.0);
  EXPECT_EQ(kelvor::KelvorCodeText(low.errcode, 1, 0, ""), "Glazing system panes collapsed.");
  // A measured width of nothing: the panes touch.
  KelvorCall touching = Sealed(WinterCall(std::vector<Pane>(2)));
  touching.calcDeflection = 2;
  touching.gapWidth[0] = 0.0;
  kelvor::Kelvor90(touching);
  EXPECT_EQ(touching.errcode, kelvor::kPanesCollapsed);
  EXPECT_GT(touching.uval, 0.0);

  // Thin, large panes deflect beyond their thickness: a warning with its text, results kept.
  std::vector<Pane> thin(2);
  thin[0].thickness = thin[1].thickness = 0.002;
  KelvorCall big = Sealed(WinterCall(thin, 0.02));
  big.igheight = big.winheight = big.width = 2.0;
  big.pini = 90000.0;
  big.pressure[1] = big.pini;
  kelvor::Kelvor90(big);
  EXPECT_EQ(big.errcode, kelvor::kWarnSolverMessage);
  EXPECT_NE(big.message.find("Layer 1 deflects by"), std::string::npos) << big.message;
  EXPECT_EQ(kelvor::KelvorCodeText(big.errcode, 1, 0, big.message.c_str()), big.message);
  EXPECT_GT(std::fabs(big.layerDeflection[0]), 0.002);
  EXPECT_GT(big.gapWidth[0], 0.0);

  // Errors leave the results as they were.
  struct Case {
    const char* what;
    void (*change)(KelvorCall&);
    std::int32_t code;
  };
  const Case cases[] = {
      {"shading layer, model 1", [](KelvorCall& c) { c.layerType[0] = 2; }, kelvor::kDeflectionWithShading},
      {"shading layer, model 2", [](KelvorCall& c) { c.layerType[1] = 1; c.calcDeflection = 2; c.gapWidth[0] = 0.01; }, kelvor::kDeflectionWithShading},
      {"unknown model", [](KelvorCall& c) { c.calcDeflection = 3; }, kelvor::kInvalidInput},
      {"no Young's modulus", [](KelvorCall& c) { c.youngsModulus[1] = 0.0; }, kelvor::kInvalidInput},
      {"Poisson's ratio 0.5", [](KelvorCall& c) { c.poissonsRatio[0] = 0.5; }, kelvor::kInvalidInput},
      {"support pillars", [](KelvorCall& c) { c.pillar[0] = 1; }, kelvor::kInvalidInput},
      {"no width", [](KelvorCall& c) { c.width = 0.0; }, kelvor::kInvalidInput},
      {"no initial temperature", [](KelvorCall& c) { c.tini = 0.0; }, kelvor::kInvalidInput},
      {"no fill pressure", [](KelvorCall& c) { c.pini = 0.0; }, kelvor::kPressureNotPositive},
      {"no atmospheric pressure", [](KelvorCall& c) { c.pa = -1.0; }, kelvor::kPressureNotPositive},
      {"measured width not a number", [](KelvorCall& c) { c.calcDeflection = 2; c.gapWidth[0] = std::nan(""); }, kelvor::kInvalidInput},
      {"heat balance error", [](KelvorCall& c) { c.emis[1] = 2.0; }, kelvor::kEmissivityOutOfRange},
      {"no layers", [](KelvorCall& c) { c.numlay = 0; }, kelvor::kNoLayers},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    KelvorCall c = Sealed(WinterCall(std::vector<Pane>(2)));
    k.change(c);
    c.uval = -99.0;
    c.gapWidth[1] = -7.0;
    c.layerDeflection[0] = -7.0;
    kelvor::Kelvor90(c);
    EXPECT_EQ(c.errcode, k.code);
    EXPECT_EQ(c.message.empty(), k.code != kelvor::kInvalidInput) << c.message;
    EXPECT_EQ(c.uval, -99.0);
    EXPECT_EQ(c.gapWidth[1], -7.0);
    EXPECT_EQ(c.layerDeflection[0], -7.0);
  }

  // The rounds of heat balance and deflection stop at their limit: no convergence.
  KelvorCall c = Sealed(WinterCall(std::vector<Pane>(2)));
  c.uval = -99.0;
  kelvor::SolveWithDeflection(c, {1, 1e-5});
  EXPECT_EQ(c.errcode, kelvor::kDeflectionNoConvergence);
  EXPECT_EQ(c.uval, -99.0);
  EXPECT_EQ(kelvor::KelvorCodeText(c.errcode, 1, 0, ""), "Deflection calculations failed to converge.");
  kelvor::SolveWithDeflection(c);
  EXPECT_EQ(c.errcode, 0);
}

}  // namespace
