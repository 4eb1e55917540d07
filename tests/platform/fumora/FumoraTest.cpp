/*
 * Checks the gas property functions FUMORA90, DOE2GAS90 and FUMORALOW against polynomials, numbers
 * worked by hand and each other's limits. Inputs collects gases column by column, Calc hands them
 * to FUMORA90 and returns a Result, and the tests compare it with Poly, with literals or with a
 * second call. The other two functions have different outputs and are called directly. Bad input
 * must give zeros, together with a status and a message where the function reports them. The tests
 * share only constant gases, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fumora/Fumora.h"

namespace {

// Gas coefficients A + B T + C T^2 with T in kelvin (ISO 15099 Annex B) and molecular weight.
struct Gas {
  const char* name;
  // Conductivity in W/(m K), viscosity in Pa s, specific heat in J/(kg K) and molecular weight in
  // kg/kmol; the last goes with the gas constant 8314.46 J/(kmol K) used below.
  double con[3], vis[3], cp[3], molWeight;
};

const Gas kAir{"air", {2.873e-3, 7.760e-5, 0}, {3.723e-6, 4.940e-8, 0}, {1002.7370, 1.2324e-2, 0}, 28.97};
// The specific heat of a monatomic gas does not change with temperature, hence B and C of zero
// here and for krypton and xenon.
const Gas kArgon{"argon", {2.285e-3, 5.149e-5, 0}, {3.379e-6, 6.451e-8, 0}, {521.9285, 0, 0}, 39.948};
const Gas kKrypton{"krypton", {9.443e-4, 2.826e-5, 0}, {2.213e-6, 7.777e-8, 0}, {248.0907, 0, 0}, 83.80};
const Gas kXenon{"xenon", {4.538e-4, 1.723e-5, 0}, {1.069e-6, 7.414e-8, 0}, {158.3397, 0, 0}, 131.30};
// A made-up gas with quadratic terms, to see the C coefficients used.
const Gas kQuadratic{"quadratic", {1e-3, 6e-5, 2e-8}, {2e-6, 5e-8, -1e-11}, {900.0, 0.1, 2e-4}, 30.0};

// Arguments of one call. In the coefficient arrays the first index is the coefficient A, B or C
// and the second the gas, so the second gas has its B in column 1 of row 1.
struct Inputs {
  std::int32_t iprop[10] = {};
  double frct[10] = {};
  double wght[10] = {};
  double gcon[3][10] = {}, gvis[3][10] = {}, gcp[3][10] = {};
  std::int32_t n = 0;

  // Appends a gas in column n. The arrays have ten columns, so at most ten gases may be added.
  void Add(const Gas& g, double fraction) {
    for (int k = 0; k < 3; ++k) {
      gcon[k][n] = g.con[k];
      gvis[k][n] = g.vis[k];
      gcp[k][n] = g.cp[k];
    }
    wght[n] = g.molWeight;
    frct[n] = fraction;
    // Component numbers count from 1 while columns count from 0: the first gas, in column 0, gets
    // number 1. This must come before n is raised.
    iprop[n] = n + 1;
    ++n;
  }
};

struct Result {
  // Starting at -1 tells an output that was never written from the zeros that a failed call must
  // give.
  double con = -1, visc = -1, dens = -1, cp = -1, pr = -1;
  std::int32_t status = -1;
  std::string message;
};

Result Calc(const Inputs& in, double temperature, double pressure = 101325.0, std::int32_t standard = 1) {
  Result r;
  char buffer[2000];
  // The fill leaves no zero byte in the buffer, so an empty message after success proves that the
  // call wrote the terminator itself.
  std::memset(buffer, 'x', sizeof buffer);
  FUMORA90(temperature, in.iprop, in.frct, pressure, in.n, in.wght, in.gcon, in.gvis, in.gcp,
           r.con, r.visc, r.dens, r.cp, r.pr, standard, r.status, buffer, 2000);
  r.message = buffer;  // always terminated
  return r;
}

// Air conductivity at 300 K, for example: 0.002873 + 7.76e-5 * 300 = 0.026153.
double Poly(const double c[3], double t) { return c[0] + c[1] * t + c[2] * t * t; }

TEST(Fumora, PureGasesReproduceTheirPolynomialsAndTheIdealGasLaw) {
  for (const Gas* g : {&kAir, &kArgon, &kKrypton, &kXenon, &kQuadratic}) {
    for (double t : {250.0, 273.15, 300.0, 350.0}) {
      // With a single gas both sets of mixing rules reduce to the gas itself, so the two standards
      // must agree.
      for (std::int32_t standard : {1, 2}) {
        SCOPED_TRACE(std::string(g->name) + " at " + std::to_string(t));
        Inputs in;
        in.Add(*g, 1.0);
        // A pressure other than the default shows that density really follows the argument.
        const Result r = Calc(in, t, 90000.0, standard);
        ASSERT_EQ(r.status, 0);
        // The tolerances follow the size of each property, about 1e-2 for conductivity, 1e-5 for
        // viscosity and 1e3 for specific heat.
        EXPECT_NEAR(r.con, Poly(g->con, t), 1e-12);
        EXPECT_NEAR(r.visc, Poly(g->vis, t), 1e-15);
        EXPECT_NEAR(r.cp, Poly(g->cp, t), 1e-9);
        // Ideal gas law, P M / (R T): air at 300 K gives 90000 * 28.97 / (8314.46 * 300), about
        // 1.045 kg/m3.
        EXPECT_NEAR(r.dens, 90000.0 * g->molWeight / (8314.462618 * t), 1e-9);
        EXPECT_NEAR(r.pr, r.visc * r.cp / r.con, 1e-12);
        EXPECT_TRUE(r.message.empty());
      }
    }
  }
}

// Literals are used instead of Poly, so an error shared by Poly and the tested code would still be
// seen.
TEST(Fumora, FillGasesAtZeroCelsiusHaveTheirTabulatedValues) {
  // Values of the ISO 15099 polynomials at 273.15 K, worked by hand.
  struct Row {
    const Gas* gas;
    double con, visc, cp, dens;
  };
  const Row rows[] = {
      {&kAir, 0.02406944, 1.721661e-05, 1006.103301, 1.292497518},
      {&kArgon, 0.0163494935, 2.09999065e-05, 521.9285, 1.782281355},
      {&kKrypton, 0.008663519, 2.34558755e-05, 248.0907, 3.738739799},
      {&kXenon, 0.0051601745, 2.1320341e-05, 158.3397, 5.857953886},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gas->name);
    Inputs in;
    in.Add(*row.gas, 1.0);
    const Result r = Calc(in, 273.15);
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.con, row.con, 1e-9);
    EXPECT_NEAR(r.visc, row.visc, 1e-13);
    EXPECT_NEAR(r.cp, row.cp, 1e-6);
    EXPECT_NEAR(r.dens, row.dens, 1e-6);
  }
  Inputs air;
  air.Add(kAir, 1.0);
  EXPECT_NEAR(Calc(air, 273.15).dens, 1.29, 0.005);
}

TEST(Fumora, ArgonAirMixtureFollowsTheKineticMixingRules) {
  // 90 % argon, 10 % air at 0 C and 101325 Pa, worked by hand: viscosity by the interaction
  // coefficients, conductivity as monatomic plus polyatomic parts, specific heat from the
  // mole-weighted molar heat capacity.
  Inputs in;
  in.Add(kArgon, 0.9);
  in.Add(kAir, 0.1);
  const Result r = Calc(in, 273.15);
  ASSERT_EQ(r.status, 0);
  EXPECT_NEAR(r.con, 0.01706276431, 1e-10);
  EXPECT_NEAR(r.visc, 2.066268949e-05, 1e-13);
  // The mean molecular weight is 0.9 * 39.948 + 0.1 * 28.97 = 38.8502, which the ideal gas law
  // turns into this density.
  EXPECT_NEAR(r.dens, 1.733302971, 1e-8);
  // Weighted by mass share: (35.9532 * 521.9285 + 2.897 * 1006.1033) / 38.8502 = 558.03.
  EXPECT_NEAR(r.cp, 558.0326744, 1e-6);
  EXPECT_NEAR(r.pr, 0.6757671656, 1e-9);

  // The order of the components does not matter.
  Inputs swapped;
  swapped.Add(kAir, 0.1);
  swapped.Add(kArgon, 0.9);
  const Result s = Calc(swapped, 273.15);
  EXPECT_NEAR(s.con, r.con, 1e-15);
  EXPECT_NEAR(s.visc, r.visc, 1e-18);

  // EN 673 weights every property by volume fraction.
  const Result en = Calc(in, 273.15, 101325.0, 2);
  ASSERT_EQ(en.status, 0);
  EXPECT_NEAR(en.con, 0.01712148815, 1e-10);
  EXPECT_NEAR(en.visc, 2.062157685e-05, 1e-13);
  // Weighted by volume fraction alone: 0.9 * 521.9285 + 0.1 * 1006.1033 = 570.346, well apart from
  // the 558.03 above.
  EXPECT_NEAR(en.cp, 570.3459801, 1e-6);
  EXPECT_NEAR(en.dens, r.dens, 1e-12);
}

TEST(Fumora, EveryStandardButTheTwoEn673OnesFollowsIso15099) {
  // -1 is what the preferences store when no standard is chosen.
  Inputs in;
  in.Add(kArgon, 0.9);
  in.Add(kAir, 0.1);
  const Result iso = Calc(in, 273.15, 101325.0, 1);
  ASSERT_EQ(iso.status, 0);
  for (std::int32_t standard : {4, -1, 0, 99}) {
    SCOPED_TRACE(standard);
    const Result r = Calc(in, 273.15, 101325.0, standard);
    EXPECT_EQ(r.status, 0);
    // Exact equality is meant: the same inputs must run through the same arithmetic, whatever the
    // standard number.
    EXPECT_EQ(r.con, iso.con);
    EXPECT_EQ(r.visc, iso.visc);
    EXPECT_EQ(r.dens, iso.dens);
    EXPECT_EQ(r.cp, iso.cp);
    EXPECT_EQ(r.pr, iso.pr);
  }
}

TEST(Fumora, MixtureOfOneGasEqualsThatGasAndFractionsAreRelative) {
  Inputs split;
  // The same gas in two columns still counts as two components, so the mixing rules are used and
  // must reduce to the pure gas.
  split.Add(kKrypton, 0.5);
  split.Add(kKrypton, 0.5);
  Inputs pure;
  pure.Add(kKrypton, 1.0);
  const Result a = Calc(split, 280.0), b = Calc(pure, 280.0);
  EXPECT_NEAR(a.con, b.con, 1e-12);
  EXPECT_NEAR(a.visc, b.visc, 1e-16);
  EXPECT_NEAR(a.cp, b.cp, 1e-9);
  EXPECT_NEAR(a.dens, b.dens, 1e-12);

  // A mixture whose fractions add up to 0.9 is taken relative to its total.
  Inputs scaled;
  // 0.81 / 0.9 = 0.9 and 0.09 / 0.9 = 0.1, the fractions of the full mixture.
  scaled.Add(kArgon, 0.81);
  scaled.Add(kAir, 0.09);
  Inputs full;
  full.Add(kArgon, 0.9);
  full.Add(kAir, 0.1);
  EXPECT_NEAR(Calc(scaled, 273.15).dens, Calc(full, 273.15).dens, 1e-12);
  EXPECT_NEAR(Calc(scaled, 273.15).con, Calc(full, 273.15).con, 1e-15);
}

TEST(Fumora, InvalidInputGivesStatusMessageAndZeroOutputs) {
  struct Case {
    const char* what;
    std::int32_t n, component;
    double fraction, temperature, pressure;
    std::int32_t standard;
    std::int32_t status;
  };
  // Each row spoils one value of a valid call. A zero fraction means that no gas is present, a
  // negative one that the data are bad, hence their different codes.
  const Case cases[] = {
      {"no components", 0, 1, 1.0, 273.15, 101325.0, 1, fumora::kGasBadCount},
      {"eleven components", 11, 1, 1.0, 273.15, 101325.0, 1, fumora::kGasBadCount},
      {"component number 0", 1, 0, 1.0, 273.15, 101325.0, 1, fumora::kGasBadComponent},
      {"component number 11", 1, 11, 1.0, 273.15, 101325.0, 1, fumora::kGasBadComponent},
      {"zero fraction", 1, 1, 0.0, 273.15, 101325.0, 1, fumora::kGasNoComponent},
      {"negative fraction", 1, 1, -0.5, 273.15, 101325.0, 1, fumora::kGasBadComponentData},
      {"zero temperature", 1, 1, 1.0, 0.0, 101325.0, 1, fumora::kGasBadState},
      {"zero pressure", 1, 1, 1.0, 273.15, 0.0, 1, fumora::kGasBadState},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inputs in;
    in.Add(kAir, c.fraction);
    // Set after Add, which would otherwise overwrite the component number and the count under
    // test.
    in.iprop[0] = c.component;
    in.n = c.n;
    const Result r = Calc(in, c.temperature, c.pressure, c.standard);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(r.con, 0.0);
    EXPECT_EQ(r.visc, 0.0);
    EXPECT_EQ(r.dens, 0.0);
    EXPECT_EQ(r.cp, 0.0);
    EXPECT_EQ(r.pr, 0.0);
  }
  // A gas whose polynomial turns negative at the temperature has no properties there.
  Inputs bad;
  Gas negative = kAir;
  // At 273.15 K this gives -0.1 + 0.0212 = -0.0788.
  negative.con[0] = -0.1;
  bad.Add(negative, 1.0);
  EXPECT_EQ(Calc(bad, 273.15).status, fumora::kGasBadComponentData);
}

TEST(Fumora, MessageFitsTheBufferLength) {
  Inputs in;
  in.Add(kAir, 0.0);
  char buffer[8];
  double con, visc, dens, cp, pr;
  std::int32_t status = 0;
  FUMORA90(273.15, in.iprop, in.frct, 101325.0, in.n, in.wght, in.gcon, in.gvis, in.gcp, con,
           visc, dens, cp, pr, 1, status, buffer, 8);
  EXPECT_EQ(status, fumora::kGasNoComponent);
  // Seven characters and the terminator fill the eight bytes: a long message is cut, not dropped
  // or written past the end.
  EXPECT_EQ(std::strlen(buffer), 7u);
}

TEST(Fumora, Doe2FormGivesValuesAndSlopesAt273K) {
  for (const Gas* g : {&kAir, &kQuadratic}) {
    SCOPED_TRACE(g->name);
    Inputs in;
    in.Add(*g, 1.0);
    double con, dcon, visc, dvisc, dens, ddens, pr, dpr;
    DOE2GAS90(1, in.iprop, in.frct, 101325.0, in.n, in.wght, in.gcon, in.gvis, in.gcp, con, dcon,
              visc, dvisc, dens, ddens, pr, dpr);
    const double t = 273.15;
    EXPECT_NEAR(con, Poly(g->con, t), 1e-12);
    // The derivative B + 2 C T. For air it is just B; the quadratic gas gives 6e-5 + 2 * 2e-8 *
    // 273.15 = 7.0926e-5, which needs the C term.
    EXPECT_NEAR(dcon, g->con[1] + 2 * g->con[2] * t, 1e-12);
    EXPECT_NEAR(visc, Poly(g->vis, t), 1e-15);
    EXPECT_NEAR(dvisc, g->vis[1] + 2 * g->vis[2] * t, 1e-15);
    EXPECT_NEAR(dens, 101325.0 * g->molWeight / (8314.462618 * t), 1e-9);
    // At fixed pressure density goes as 1 / T, so its slope is -dens / T.
    EXPECT_NEAR(ddens, -dens / t, 1e-12);
    // Prandtl slope against its own definition, differentiated by hand.
    const double k = Poly(g->con, t), mu = Poly(g->vis, t), c = Poly(g->cp, t);
    const double dk = g->con[1] + 2 * g->con[2] * t, dmu = g->vis[1] + 2 * g->vis[2] * t,
                 dc = g->cp[1] + 2 * g->cp[2] * t;
    EXPECT_NEAR(pr, mu * c / k, 1e-12);
    EXPECT_NEAR(dpr, (dmu * c + mu * dc) / k - mu * c * dk / (k * k), 1e-8);
  }
  // An invalid gas gives eight zeros.
  Inputs none;
  none.Add(kAir, 0.0);
  double v[8];
  // DOE2GAS90 has no status argument, so zeros are the sign of failure; starting from 1 shows that
  // all eight are written.
  for (double& x : v) x = 1.0;
  DOE2GAS90(1, none.iprop, none.frct, 101325.0, none.n, none.wght, none.gcon, none.gvis, none.gcp,
            v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  for (double x : v) EXPECT_EQ(x, 0.0);
}

TEST(Fumora, FreeMoleculeConductanceOfRarefiedGas) {
  // Air at 0.1333 Pa and 273.15 K with accommodation 0.8 on both glass surfaces (2/3 combined):
  // h = 2/3 * (1.4 + 1) / (1.4 - 1) * sqrt(R / (8 pi M T)) * P, worked by hand.
  double h = -1;
  std::int32_t status = -1;
  char buffer[2000];
  FUMORALOW(273.15, 28.97, 0.1333, 1.4, h, status, buffer, 2000);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(h, 0.1090215754, 1e-9);
  // Two surfaces of 0.8 combine as 1 / (1/0.8 + 1/0.8 - 1) = 1 / 1.5.
  EXPECT_NEAR(fumora::kEffectiveAccommodation, 2.0 / 3.0, 1e-15);

  // Proportional to pressure, inversely to the square root of molecular weight and temperature.
  double h2 = 0, h3 = 0;
  FUMORALOW(273.15, 28.97, 0.2666, 1.4, h2, status, buffer, 2000);
  EXPECT_NEAR(h2, 2 * h, 1e-12);
  // Four times the temperature halves the conductance, as sqrt(1/4) = 1/2.
  FUMORALOW(4 * 273.15, 28.97, 0.1333, 1.4, h3, status, buffer, 2000);
  EXPECT_NEAR(h3, h / 2, 1e-12);

  struct Bad {
    double t, m, p, gamma;
    std::int32_t status;
  };
  // A gamma of 1 would make the divisor gamma - 1 zero, so it has a code of its own.
  for (const Bad& b : {Bad{273.15, 28.97, 0.1, 1.0, fumora::kGasBadGamma},
                       Bad{273.15, 0.0, 0.1, 1.4, fumora::kGasBadComponentData},
                       Bad{0.0, 28.97, 0.1, 1.4, fumora::kGasBadState},
                       Bad{273.15, 28.97, -1.0, 1.4, fumora::kGasBadState}}) {
    double out = 5;
    FUMORALOW(b.t, b.m, b.p, b.gamma, out, status, buffer, 2000);
    EXPECT_EQ(status, b.status);
    EXPECT_EQ(out, 0.0);
    EXPECT_GT(std::strlen(buffer), 0u);
  }
}

}  // namespace
