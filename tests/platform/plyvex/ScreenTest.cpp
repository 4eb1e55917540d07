// Woven shades and perforated screens against their geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "KlemsTestBasis.h"
#include "LayerChecks.h"
#include "platform/plyvex/Plyvex.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The defaults must stay a valid device: the refusal cases below each spoil a field or two and
// expect the code for that fault. With d / s = 0.25 a quarter of each spacing is covered at normal
// incidence.
struct Woven {
  double d = 0.001, s = 0.004, tSolar = 0.05, rFront = 0.6, rBack = 0.4, tIR = 0.0, eFront = 0.85, eBack = 0.8;
};

// The matrices must be sized from this same basis, because wovenshade gets bare pointers. Infrared
// results land in the scalar members of m.
int CalcWoven(const Woven& w, const TestBasis& b, Matrices& m) {
  return wovenshade(w.d, w.s, w.tSolar, w.rFront, w.rBack, w.tIR, w.eFront, w.eBack, b.Rings(), b.counts.data(),
                    b.thetas.data(), b.phis.data(), m.Tf.data(), m.Rf.data(), m.Tb.data(), m.Rb.data(),
                    &m.tirFront, &m.emisFront, &m.tirBack, &m.emisBack, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, "", "",
                    0, 0);
}

// For shape 0 dx is the hole's radius and dy does not enter the expected openness; for shape 1
// they are the full width and height of a rectangle.
struct Screen {
  int shape = 0;
  double sx = 0.010, sy = 0.010, thickness = 0.001, dx = 0.002, dy = 0.002;
  double rFront = 0.7, rBack = 0.3, tSolar = 0.02, eFront = 0.8, eBack = 0.6, tIR = 0.01;
};

// Here the reflectances come before tSolar, while wovenshade takes tSolar first. These are doubles
// in a row, so a swapped pair would still compile.
int CalcScreen(const Screen& p, const TestBasis& b, Matrices& m) {
  return Perforated(p.shape, p.sx, p.sy, p.thickness, p.dx, p.dy, p.rFront, p.rBack, p.tSolar, p.eFront, p.eBack,
                    p.tIR, b.Rings(), b.counts.data(), b.thetas.data(), b.phis.data(), m.Tf.data(), m.Rf.data(),
                    m.Tb.data(), m.Rb.data(), &m.tirFront, &m.emisFront, &m.tirBack, &m.emisBack, 0, 0, 0, 0, 0, 0,
                    0, 0, 1, 1, 0, 0, 0, "", "", 0, 0);
}

}  // namespace

TEST(WovenShade, OpennessAtNormalIncidenceAndThreadShadows) {
  const TestBasis& b = FullBasis();
  Woven w;
  w.rFront = w.rBack = w.tSolar = 0.0;  // black threads: only the gaps pass light
  Matrices m(b.n);
  ASSERT_EQ(CalcWoven(w, b, m), 0);
  // Patch 0 is the normal direction. An entry is per unit of projected solid angle, so multiplying
  // by lambda gives the share of light that passes.
  EXPECT_NEAR(Matrices::At(m.Tf, b.n, 0, 0) * b.lambdas[0], 0.5625, 1e-12);  // (1 - 1/4)^2
  for (int i = 0; i < b.n; ++i) {
    // Threads along x throw shadows d / cos p1 wide for the profile angle p1 across them.
    const double t = b.Theta(i), f = b.Phi(i);
    // Phi gives the unrounded azimuth, such as 22.5 where phis holds 22, and the 1e-12 tolerance
    // leaves no room for the rounded one. At theta 60, phi 90, p1 is 60 and p2 is 0, so the open
    // share is (1 - 0.5) * 0.75 = 0.375.
    const double p1 = std::atan(std::tan(t) * std::sin(f)), p2 = std::atan(std::tan(t) * std::cos(f));
    // At theta 82.5, phi 90 a shadow is about 1.9 spacings wide; the clamp turns that negative gap
    // into zero.
    const double open = std::max(0.0, 1 - 0.25 / std::cos(p1)) * std::max(0.0, 1 - 0.25 / std::cos(p2));
    EXPECT_NEAR(Hemispherical(m.Tf, b, i), open, 1e-12) << i;
    EXPECT_NEAR(Hemispherical(m.Rb, b, i), 0.0, 1e-15) << i;
  }
}

// The changes to w add up from call to call, and m is overwritten by each one.
TEST(WovenShade, BalancesRunsBackwardsTheSameAndScattersWhatItIntercepts) {
  const TestBasis& b = FullBasis();
  Woven w;
  Matrices m(b.n);
  ASSERT_EQ(CalcWoven(w, b, m), 0);
  ExpectEnergyBalance(m, b);
  ExpectReciprocal(m, b, 1e-6);
  // White threads that pass nothing lose nothing.
  w.rFront = w.rBack = 1.0, w.tSolar = 0.0;
  ASSERT_EQ(CalcWoven(w, b, m), 0);
  for (int i = 0; i < b.n; ++i)
    EXPECT_NEAR(Hemispherical(m.Tf, b, i) + Hemispherical(m.Rf, b, i), 1.0, 1e-12) << i;
  // Infrared: black threads absorb all they intercept, so the layer's emissivity is the
  // diffuse share the threads cover.
  w.eFront = w.eBack = 1.0;
  ASSERT_EQ(CalcWoven(w, b, m), 0);
  EXPECT_NEAR(m.emisFront, 1.0 - m.tirFront, 1e-12);
  EXPECT_NEAR(m.emisBack, m.emisFront, 1e-12);
  // 0.4375 is the share covered at normal incidence, where the shadows are narrowest, so the
  // diffuse average must lie above it.
  EXPECT_GT(m.emisFront, 1.0 - 0.5625);  // oblique light meets wider shadows
}

TEST(WovenShade, RefusesWhatTheCodesDescribe) {
  const TestBasis& b = QuarterBasis();
  // Device is named explicitly because it cannot be deduced from a nested braced list. Zero
  // spacing also leaves s below d, yet must give 302 and not 311, so the order of the checks
  // matters.
  ExpectRefusals<Woven>(
      {
      {"diameter", 301, [](Woven& w) { w.d = 0; }},
      {"no spacing", 302, [](Woven& w) { w.s = 0; }},
      {"reflectance", 303, [](Woven& w) { w.rBack = 1.5; }},
      {"emissivity", 304, [](Woven& w) { w.eFront = -0.1; }},
      {"transmittance", 305, [](Woven& w) { w.tSolar = 2; }},
      {"infrared transmittance", 306, [](Woven& w) { w.tIR = 0.1; }},
      {"threads touching", 311, [](Woven& w) { w.d = w.s; }},
      },
      b, CalcWoven);
  TestBasis asymmetric = QuarterBasis();
  // Patch 4 is the fourth of the eight in ring 1, normally at 135 degrees. Moved to 100, it has no
  // partner half a turn away at 280.
  asymmetric.phis[4] = 100;
  TestBasis badPhi = QuarterBasis();
  badPhi.phis[1] = -5;
  const struct {
    int code;
    TestBasis basis;
  } basisCases[] = {{321, badPhi},
                    {323, TestBasis({0, 90}, {1, 4}, {45, 90})},
                    {324, TestBasis({0, 18}, {1, 0}, {9, 90})},
                    {325, asymmetric},
                    {326, TestBasis({10, 20}, {1, 4}, {15, 90})}};
  for (const auto& c : basisCases) {
    // A ring without patches adds nothing to n, so the 324 basis still has its one normal patch.
    Matrices m(std::max(1, c.basis.n));
    EXPECT_EQ(CalcWoven(Woven{}, c.basis, m), c.code);
  }
}

TEST(PerforatedScreen, HoleOverlapPassesTheLightUntouched) {
  const TestBasis& b = FullBasis();
  Screen p;
  p.rFront = p.rBack = p.tSolar = 0.0;
  p.dx = 0.002;  // diameter 4 mm on a 10 x 10 mm grid
  Matrices m(b.n);
  ASSERT_EQ(CalcScreen(p, b, m), 0);
  EXPECT_NEAR(Hemispherical(m.Tf, b, 0), kPi * 4 / 100, 1e-12);  // 0.12566
  for (int i = 0; i < b.n; ++i) {
    // Two circles of radius r whose centres are t tan(theta) apart.
    const double r = 0.002, c = 0.001 * std::tan(b.Theta(i));
    // At c = 0 the formula gives the whole circle, pi r^2. Once c reaches 2 r the circles no
    // longer overlap, and beyond that acos would be given an argument above 1 and return NaN. At
    // theta 82.5, c is about 7.6 mm against a diameter of 4 mm.
    const double overlap = c >= 2 * r ? 0 : 2 * r * r * std::acos(c / (2 * r)) - c / 2 * std::sqrt(4 * r * r - c * c);
    // 1e-4 is the area of the 10 x 10 mm cell in square metres.
    EXPECT_NEAR(Hemispherical(m.Tf, b, i), overlap / 1e-4, 1e-12) << i;
    EXPECT_NEAR(Hemispherical(m.Tb, b, i), overlap / 1e-4, 1e-12) << i;
  }
  // Rectangular holes 4 x 2 mm: at theta 40, phi 0 the exit moves t tan(40) sideways.
  p.shape = 1, p.dx = 0.004, p.dy = 0.002;
  ASSERT_EQ(CalcScreen(p, b, m), 0);
  const int patch = 1 + 8 + 16 + 20;  // first patch of the 40-degree ring
  // The exit shifts by 0.839 mm along the width alone, leaving 3.161 x 2 mm of the 100 mm^2 cell,
  // about 0.0632.
  EXPECT_NEAR(Hemispherical(m.Tf, b, patch), (0.004 - 0.001 * std::tan(40 * kPi / 180)) * 0.002 / 1e-4, 1e-12);
  EXPECT_NEAR(Hemispherical(m.Tf, b, 0), 0.08, 1e-12);
}

TEST(PerforatedScreen, BalancesAndRunsBackwardsTheSame) {
  const TestBasis& b = FullBasis();
  for (int shape : {0, 1}) {
    Screen p;
    // dy matters for the rectangle, which becomes 2 x 3 mm; the circle keeps its 2 mm radius.
    p.shape = shape, p.dy = 0.003;
    Matrices m(b.n);
    ASSERT_EQ(CalcScreen(p, b, m), 0);
    ExpectEnergyBalance(m, b);
    ExpectReciprocal(m, b, 1e-6);
    // A sheet of zero thickness has no walls: the faces alone scatter, diffusely.
    p.thickness = 0;
    ASSERT_EQ(CalcScreen(p, b, m), 0);
    // About 0.1257 for the circle and 0.06 for the rectangle.
    const double open = shape == 0 ? kPi * 4e-6 / 1e-4 : 0.002 * 0.003 / 1e-4;
    for (int i = 0; i < b.n; ++i) {
      EXPECT_NEAR(Hemispherical(m.Rf, b, i), p.rFront * (1 - open), 1e-12);
      // Light through the holes plus what the sheet itself transmits: for the circle 0.1257 + 0.02
      // * 0.8743, about 0.143.
      EXPECT_NEAR(Hemispherical(m.Tf, b, i), open + p.tSolar * (1 - open), 1e-12);
    }
    EXPECT_NEAR(m.emisFront, p.eFront * (1 - open), 1e-12);
    EXPECT_NEAR(m.tirBack, open + p.tIR * (1 - open), 1e-12);
  }
}

TEST(PerforatedScreen, RefusesWhatTheCodesDescribe) {
  const TestBasis& b = QuarterBasis();
  // Rectangle cases must set shape as well, since dx is otherwise read as a radius. That is why 6
  // mm is too wide for a circle, 12 mm across in a 10 mm cell, while a rectangle needs 11 mm.
  ExpectRefusals<Screen>(
      {
      {"hole type", 401, [](Screen& p) { p.shape = 2; }},
      {"cell width", 402, [](Screen& p) { p.sx = 0; }},
      {"cell height", 403, [](Screen& p) { p.sy = -1; }},
      {"thickness", 404, [](Screen& p) { p.thickness = -0.001; }},
      {"radius", 405, [](Screen& p) { p.dx = 0; }},
      {"hole width", 406, [](Screen& p) { p.shape = 1, p.dx = 0; }},
      {"hole height", 407, [](Screen& p) { p.shape = 1, p.dy = 0; }},
      {"circle wider than the cell", 408, [](Screen& p) { p.dx = 0.006; }},
      {"rectangle wider", 409, [](Screen& p) { p.shape = 1, p.dx = 0.011; }},
      {"rectangle higher", 410, [](Screen& p) { p.shape = 1, p.dy = 0.011; }},
      {"transmittance", 411, [](Screen& p) { p.tSolar = 1.1; }},
      {"front reflectance", 412, [](Screen& p) { p.rFront = -1; }},
      {"back reflectance", 413, [](Screen& p) { p.rBack = 2; }},
      {"front emittance", 414, [](Screen& p) { p.eFront = 2; }},
      {"back emittance", 415, [](Screen& p) { p.eBack = 2; }},
      {"infrared transmittance", 416, [](Screen& p) { p.tIR = 2; }},
      },
      b, CalcScreen);
  TestBasis at360 = QuarterBasis();
  // 360 is the same direction as the 0 it replaces, but the accepted range stops short of it.
  at360.phis[1] = 360;
  const struct {
    int code;
    TestBasis basis;
  } basisCases[] = {{421, at360},
                    {420, TestBasis({0, 91}, {1, 4}, {45, 90})},
                    {419, TestBasis({0, 18}, {1, 1001}, {9, 90})},
                    {418, TestBasis({3, 18}, {1, 4}, {9, 90})}};
  for (const auto& c : basisCases) {
    // The matrices are allocated at full size even for a basis that is refused; 1001 patches in a
    // ring make n = 1002, about 32 MB for the four.
    Matrices m(c.basis.n);
    EXPECT_EQ(CalcScreen(Screen{}, c.basis, m), c.code);
  }
  Matrices m(1);
  Screen p;
  // Called directly because CalcScreen takes its ring data from a basis. With zero rings the null
  // arrays must not be read before 417 is returned; the 1 x 1 matrices supply real output
  // pointers.
  EXPECT_EQ(Perforated(0, p.sx, p.sy, p.thickness, p.dx, p.dy, 0.5, 0.5, 0, 0.9, 0.9, 0, 0, nullptr, nullptr,
                       nullptr, m.Tf.data(), m.Rf.data(), m.Tb.data(), m.Rb.data(), nullptr, nullptr, nullptr,
                       nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, "", "", 0, 0),
            417);
}
