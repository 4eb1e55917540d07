// Venetian blinds against geometry and radiative exchange.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KlemsTestBasis.h"
#include "LayerChecks.h"
#include "platform/plyvex/Plyvex.h"
#include "platform/plyvex/VenetianCell.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Blind {
  double width = 25.4, spacing = 20.0, tilt = 0.0, rotation = 0.0, curvature = 0.0;
  int segments = 5;
  double rTop = 0.7, rBottom = 0.5, tSlat = 0.0, eTop = 0.9, eBottom = 0.9, tIR = 0.0;
  int solarMethod = 1, infraredMethod = 2;
};

struct Buffer {
  ViewFactorBufferHandle handle = createvfbuffer();
  ~Buffer() { freevfbuffer(handle); }
};

int Calc(const Blind& d, const TestBasis& b, Matrices& m, int mode = 1, ViewFactorBufferHandle buffer = nullptr) {
  static Buffer shared;
  return venetian(d.width, d.spacing, d.tilt, d.rotation, d.curvature, d.segments, d.rTop, d.rBottom, d.tSlat,
                  d.eTop, d.eBottom, d.tIR, b.Rings(), b.counts.data(), b.thetas.data(), b.phis.data(),
                  m.Tf.data(), m.Rf.data(), m.Tb.data(), m.Rb.data(), &m.tirFront, &m.emisFront, &m.tirBack,
                  &m.emisBack, 0, 0, 0, 0, 0, 0, 0, 0, mode, d.solarMethod, d.infraredMethod, 0, 0,
                  buffer ? buffer : shared.handle, 0, "", "", 0, 0);
}

// Source profile angle of a front patch centre: above the horizontal is positive.
double Profile(const TestBasis& b, int p, double rotation = 0.0) {
  const double t = b.Theta(p), f = b.Phi(p) - rotation * kPi / 180;
  return std::atan2(std::sin(t) * std::sin(f), std::cos(t));
}

struct Device {
  const char* what;
  Blind blind;
};

std::vector<Device> Devices() {
  std::vector<Device> d;
  Blind b;
  d.push_back({"flat, level", b});
  b.tilt = 45;
  d.push_back({"flat, 45 degrees", b});
  b.tilt = -60, b.tSlat = 0.1, b.rTop = 0.8, b.rBottom = 0.1;
  d.push_back({"flat, -60 degrees, translucent", b});
  b = Blind{};
  b.curvature = 40, b.tilt = 30, b.segments = 7;
  d.push_back({"curved crown up, 30 degrees", b});
  b.curvature = -40, b.tilt = -20;
  d.push_back({"curved crown down, -20 degrees", b});
  b = Blind{};
  b.rotation = 90, b.tilt = 30, b.curvature = 60;
  d.push_back({"vertical, curved", b});
  b = Blind{};
  b.curvature = 40, b.tilt = 80;
  d.push_back({"curved, tilted so far that the crown passes the front edge", b});
  b.tilt = calcSlatTilt(25.4f, 20.0f, 40.0f, 90.0f);
  d.push_back({"curved, closed until the slats touch", b});
  b = Blind{};
  b.tilt = 90;
  d.push_back({"flat, closed", b});
  return d;
}

}  // namespace

TEST(Venetian, EveryPatchBalancesAndRunsBackwardsTheSame) {
  const TestBasis& b = FullBasis();
  for (const Device& d : Devices()) {
    SCOPED_TRACE(d.what);
    Matrices m(b.n);
    ASSERT_EQ(Calc(d.blind, b, m), 0);
    ExpectEnergyBalance(m, b);
    ExpectReciprocal(m, b, 1e-6);
  }
}

// Slats that absorb and pass nothing send every bit of light out again.
TEST(Venetian, LosslessSlatsLoseNothing) {
  const TestBasis& b = FullBasis();
  for (Device d : Devices()) {
    SCOPED_TRACE(d.what);
    d.blind.rTop = d.blind.rBottom = 1.0;
    d.blind.tSlat = 0.0;
    Matrices m(b.n);
    ASSERT_EQ(Calc(d.blind, b, m), 0);
    for (int i = 0; i < b.n; ++i) {
      EXPECT_NEAR(Hemispherical(m.Tf, b, i) + Hemispherical(m.Rf, b, i), 1.0, 1e-9) << i;
      EXPECT_NEAR(Hemispherical(m.Tb, b, i) + Hemispherical(m.Rb, b, i), 1.0, 1e-9) << i;
    }
  }
}

// Black slats: what passes is the light the slats' shadows leave, straight through. A flat
// slat of width w at tilt t covers w |sin(t + p)| / cos p of each spacing s for light from
// profile angle p (positive tilt turns the front edge down).
TEST(Venetian, BlackFlatSlatsPassTheUnshadedShare) {
  const TestBasis& b = FullBasis();
  for (double tilt : {0.0, 30.0, -45.0, 70.0}) {
    SCOPED_TRACE(tilt);
    Blind d;
    d.tilt = tilt, d.rTop = d.rBottom = 0.0;
    Matrices m(b.n);
    ASSERT_EQ(Calc(d, b, m), 0);
    for (int i = 0; i < b.n; ++i) {
      const double p = Profile(b, i);
      const double open =
          std::max(0.0, 1.0 - d.width * std::fabs(std::sin(tilt * kPi / 180 + p)) / (d.spacing * std::cos(p)));
      EXPECT_NEAR(Matrices::At(m.Tf, b.n, i, i) * b.lambdas[i], open, 1e-12) << i;
      EXPECT_NEAR(Hemispherical(m.Tf, b, i), open, 1e-12) << i;
      EXPECT_NEAR(Hemispherical(m.Rf, b, i), 0.0, 1e-15) << i;
    }
  }
}

TEST(Venetian, LevelThinSlatsPassNormalLightUnchangedAndClosedOpaqueSlatsPassNone) {
  const TestBasis& b = FullBasis();
  Matrices open(b.n);
  ASSERT_EQ(Calc(Blind{}, b, open), 0);
  for (int j = 0; j < b.n; ++j) {
    EXPECT_NEAR(Matrices::At(open.Tf, b.n, j, 0) * b.lambdas[j], j == 0 ? 1.0 : 0.0, 1e-12) << j;
    EXPECT_NEAR(Matrices::At(open.Rf, b.n, j, 0), 0.0, 1e-15) << j;
  }
  for (double tilt : {90.0, -90.0}) {
    Blind closed;
    closed.tilt = tilt;
    Matrices m(b.n);
    ASSERT_EQ(Calc(closed, b, m), 0);
    for (double x : m.Tf) EXPECT_EQ(x, 0.0);
    for (double x : m.Tb) EXPECT_EQ(x, 0.0);
    // The face turned to the front reflects diffusely: the top one when the front edge is down.
    const double front = tilt > 0 ? closed.rTop : closed.rBottom;
    for (double x : m.Rf) EXPECT_NEAR(x, front / kPi, 1e-12);
    // Infrared: a closed opaque blind has the emissivity of the face turned to each side.
    EXPECT_NEAR(m.tirFront, 0.0, 1e-12);
    EXPECT_NEAR(m.emisFront, 0.9, 1e-9);
    // Translucent slats pass their transmittance through the closed blind, diffusely.
    closed.tSlat = 0.2, closed.tIR = 0.05;
    ASSERT_EQ(Calc(closed, b, m), 0);
    for (double x : m.Tf) EXPECT_NEAR(x, 0.2 / kPi, 1e-12);
    for (double x : m.Rf) EXPECT_NEAR(x, front / kPi, 1e-12);
    EXPECT_NEAR(m.tirBack, 0.05, 1e-12);
  }
}

TEST(Venetian, VerticalBlindIsTheHorizontalOneTurnedAQuarter) {
  const TestBasis& b = FullBasis();
  Blind horizontal;
  horizontal.tilt = 35, horizontal.curvature = 50, horizontal.tSlat = 0.05;
  Blind vertical = horizontal;
  vertical.rotation = 90;
  Matrices h(b.n), v(b.n);
  ASSERT_EQ(Calc(horizontal, b, h), 0);
  ASSERT_EQ(Calc(vertical, b, v), 0);
  double worst = 0;
  for (int i = 0; i < b.n; ++i)
    for (int j = 0; j < b.n; ++j) {
      // The vertical blind's patch at azimuth phi is the horizontal one's at phi - 90.
      const int hi = b.Turned(i, -1), hj = b.Turned(j, -1);
      for (auto [x, y] : {std::pair{&v.Tf, &h.Tf}, {&v.Rf, &h.Rf}, {&v.Tb, &h.Tb}, {&v.Rb, &h.Rb}})
        worst = std::max(worst, std::fabs(Matrices::At(*x, b.n, j, i) - Matrices::At(*y, b.n, hj, hi)));
    }
  EXPECT_LT(worst, 1e-9);
  EXPECT_NEAR(v.tirFront, h.tirFront, 1e-12);
  EXPECT_NEAR(v.emisBack, h.emisBack, 1e-12);
}

// Diffuse light between level black slats: the share reaching the back opening is the view
// factor between the two openings of the w by s rectangle, (sqrt(w^2 + s^2) - w) / s. The
// basis resolves it to within its patch size, and closer on a finer basis.
TEST(Venetian, DiffuseTransmittanceOfBlackSlatsIsTheOpeningsViewFactor) {
  Blind d;
  d.rTop = d.rBottom = 0.0, d.eTop = d.eBottom = 1.0;
  const double viewFactor = (std::hypot(d.width, d.spacing) - d.width) / d.spacing;
  std::vector<double> thetas, bounds;
  std::vector<int> counts;
  for (int r = 0; r < 15; ++r) {
    thetas.push_back(6.0 * r);
    bounds.push_back(r == 14 ? 90.0 : 6.0 * r + 3.0);
    counts.push_back(r == 0 ? 1 : 4 * r);
  }
  const TestBasis fine(thetas, counts, bounds);
  const struct {
    const TestBasis& basis;
    double tolerance;
  } cases[] = {{FullBasis(), 0.02}, {fine, 0.005}};
  for (const auto& c : cases) {
    const TestBasis& b = c.basis;
    Matrices m(b.n);
    ASSERT_EQ(Calc(d, b, m), 0);
    EXPECT_NEAR(m.tirFront, viewFactor, c.tolerance);
    EXPECT_NEAR(m.tirBack, viewFactor, c.tolerance);
    EXPECT_NEAR(m.emisFront, 1.0 - m.tirFront, 1e-12);  // black slats absorb all they get
    double diffuse = 0;
    for (int i = 0; i < b.n; ++i) diffuse += b.lambdas[i] * Hemispherical(m.Tf, b, i) / kPi;
    EXPECT_NEAR(diffuse, m.tirFront, 1e-12);  // the same cell for both
  }
}

TEST(Venetian, InfraredOfAWhiteOpaqueBlindIsAllReflectedOrPassed) {
  const TestBasis& b = QuarterBasis();
  Blind d;
  d.tilt = 20, d.eTop = d.eBottom = 0.0, d.infraredMethod = 1;
  Matrices m(b.n);
  ASSERT_EQ(Calc(d, b, m), 0);
  EXPECT_NEAR(m.emisFront, 0.0, 1e-9);
  EXPECT_NEAR(m.emisBack, 0.0, 1e-9);
  EXPECT_GT(m.tirFront, 0.3);
  d.infraredMethod = -1;  // no infrared values wanted
  ASSERT_EQ(Calc(d, b, m), 0);
  EXPECT_EQ(m.tirFront, 0.0);
}

TEST(Venetian, ViewFactorBufferIsOnlyACache) {
  const TestBasis& b = QuarterBasis();
  Buffer buffer;
  Blind first;
  first.tilt = 30;
  Blind second = first;
  second.tilt = -10;
  Matrices a(b.n), reused(b.n), fresh(b.n), changed(b.n);
  ASSERT_EQ(Calc(first, b, a, 1, buffer.handle), 0);
  first.rTop = 0.2;  // another band: the geometry is kept
  ASSERT_EQ(Calc(first, b, reused, 2, buffer.handle), 0);
  ASSERT_EQ(Calc(first, b, fresh, 1), 0);
  EXPECT_EQ(reused.Tf, fresh.Tf);
  EXPECT_NE(reused.Rf, a.Rf);
  // Asked to reuse a buffer made for other slats, the call computes the new geometry.
  ASSERT_EQ(Calc(second, b, changed, 2, buffer.handle), 0);
  ASSERT_EQ(Calc(second, b, fresh, 1), 0);
  EXPECT_EQ(changed.Rb, fresh.Rb);
}

TEST(Venetian, RefusesWhatTheCodesDescribe) {
  const TestBasis& b = QuarterBasis();
  ExpectRefusals<Blind>(
      {
      {"width", 201, [](Blind& d) { d.width = 0; }},
      {"spacing", 202, [](Blind& d) { d.spacing = -1; }},
      {"tilt", 203, [](Blind& d) { d.tilt = 91; }},
      {"curvature below half the width", 204, [](Blind& d) { d.curvature = 12; }},
      {"segments", 205, [](Blind& d) { d.segments = 0; }},
      {"solar method", 206, [](Blind& d) { d.solarMethod = 7; }},
      {"infrared method", 207, [](Blind& d) { d.infraredMethod = 3; }},
      {"reflectance", 211, [](Blind& d) { d.rTop = 1.2; }},
      {"transmittance", 211, [](Blind& d) { d.tSlat = -0.1; }},
      {"emissivity", 211, [](Blind& d) { d.eBottom = 2; }},
      // A half circle of radius 10 on 10 mm spacing touches its neighbour at 30 degrees.
      {"slats crossing", 212, [](Blind& d) { d.width = 20, d.spacing = 10, d.curvature = 10.0001, d.tilt = 50; }},
      },
      b, [](const Blind& d, const TestBasis& basis, Matrices& m) { return Calc(d, basis, m); });
  // The basis.
  struct BasisCase {
    const char* what;
    int code;
    TestBasis basis;
  };
  TestBasis symmetricless = QuarterBasis();
  symmetricless.phis[2] = 50;
  TestBasis phiRange = QuarterBasis();
  phiRange.phis[3] = 400;
  const BasisCase basisCases[] = {
      {"azimuth", 221, phiRange},
      {"theta", 223, TestBasis({0, 18, 95}, {1, 8, 8}, {9, 27, 90})},
      {"thetas out of order", 223, TestBasis({0, 36, 18}, {1, 8, 8}, {9, 27, 90})},
      {"patch count", 224, TestBasis({0, 18}, {1, 1000}, {9, 90})},
      {"asymmetric azimuths", 225, symmetricless},
      {"no normal ring", 226, TestBasis({5, 18}, {1, 8}, {9, 90})},
  };
  for (const BasisCase& c : basisCases) {
    SCOPED_TRACE(c.what);
    Matrices m(c.basis.n);
    EXPECT_EQ(Calc(Blind{}, c.basis, m), c.code);
  }
  Matrices m(b.n);
  EXPECT_EQ(venetian(25, 20, 0, 0, 0, 5, 0.5, 0.5, 0, 0.9, 0.9, 0, 0, b.counts.data(), b.thetas.data(),
                     b.phis.data(), m.Tf.data(), m.Rf.data(), m.Tb.data(), m.Rb.data(), nullptr, nullptr, nullptr,
                     nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, createvfbuffer(), 0, "", "", 0, 0),
            222);
  EXPECT_EQ(venetian(25, 20, 0, 0, 0, 5, 0.5, 0.5, 0, 0.9, 0.9, 0, b.Rings(), b.counts.data(), b.thetas.data(),
                     b.phis.data(), m.Tf.data(), m.Rf.data(), m.Tb.data(), m.Rb.data(), nullptr, nullptr, nullptr,
                     nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, nullptr, 0, "", "", 0, 0),
            231);
  Buffer buffer;
  Blind d;
  EXPECT_EQ(Calc(d, b, m, 0, buffer.handle), 233);
}

// L1 F12 of two faces by crossed strings, against the textbook cases.
TEST(Venetian, CrossedStringsOfWorkedCases) {
  using plyvex::detail::CrossedStrings;
  // Parallel plates of width 3 facing each other 4 apart: sqrt(9 + 16) - 4 = 1.
  EXPECT_NEAR(CrossedStrings(0, 0, 3, 0, 0, 1, 0, 4, 3, 4, 0, -1), 1.0, 1e-12);
  // Plates 3 and 4 at a right angle sharing an edge: (3 + 4 - 5) / 2 = 1.
  EXPECT_NEAR(CrossedStrings(0, 0, 3, 0, 0, 1, 0, 0, 0, 4, 1, 0), 1.0, 1e-12);
  // A plate reaching behind the other's plane counts only with the part in front of it.
  EXPECT_NEAR(CrossedStrings(0, 0, 3, 0, 0, 1, 0, -4, 0, 4, 1, 0), 1.0, 1e-12);
  // Back to back: nothing.
  EXPECT_EQ(CrossedStrings(0, 0, 3, 0, 0, -1, 0, 4, 3, 4, 0, -1), 0.0);
}
