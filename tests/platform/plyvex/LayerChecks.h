#pragma once
// Checks every shading layer must pass, whatever its geometry: the energy balance of each
// incident patch and reciprocity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "KlemsTestBasis.h"

// For every incident patch on both sides: T, R >= 0 and A = 1 - T - R >= 0. Returns the
// smallest absorptance met.
inline double ExpectEnergyBalance(const Matrices& m, const TestBasis& b) {
  double smallest = 1.0;
  for (int i = 0; i < b.n; ++i) {
    const double tf = Hemispherical(m.Tf, b, i), rf = Hemispherical(m.Rf, b, i);
    const double tb = Hemispherical(m.Tb, b, i), rb = Hemispherical(m.Rb, b, i);
    EXPECT_GE(tf, -1e-12) << "patch " << i;
    EXPECT_GE(rf, -1e-12) << "patch " << i;
    EXPECT_GE(tb, -1e-12) << "patch " << i;
    EXPECT_GE(rb, -1e-12) << "patch " << i;
    EXPECT_GE(1.0 - tf - rf, -1e-9) << "front patch " << i;
    EXPECT_GE(1.0 - tb - rb, -1e-9) << "back patch " << i;
    smallest = std::min({smallest, 1.0 - tf - rf, 1.0 - tb - rb});
  }
  for (const auto* v : {&m.Tf, &m.Rf, &m.Tb, &m.Rb})
    for (double x : *v) EXPECT_GE(x, -1e-12);
  return smallest;
}

// Light run backwards: a beam in from the front along patch i leaving the back along patch
// j is the reverse of one in from the back along s(j) leaving the front along s(i), s the
// half turn of azimuth; likewise for reflection on one side.
inline void ExpectReciprocal(const Matrices& m, const TestBasis& b, double tolerance) {
  double worst = 0.0;
  for (int i = 0; i < b.n; ++i)
    for (int j = 0; j < b.n; ++j) {
      const int si = b.Turned(i, 2), sj = b.Turned(j, 2);
      const auto gap = [&](const std::vector<double>& x, const std::vector<double>& y) {
        const double a = Matrices::At(x, b.n, j, i), c = Matrices::At(y, b.n, si, sj);
        return std::fabs(a - c) / std::max(1.0, std::fabs(a));
      };
      worst = std::max({worst, gap(m.Tf, m.Tb), gap(m.Rf, m.Rf), gap(m.Rb, m.Rb)});
    }
  EXPECT_LT(worst, tolerance);
}

// A device's inputs spoilt one way, and the code the device must answer with.
template <class Device>
struct Refusal {
  const char* what;
  int code;
  void (*spoil)(Device&);
};

// Each spoilt device is refused with its code, and the matrices come back zeroed.
template <class Device, class Calc>
void ExpectRefusals(std::initializer_list<Refusal<Device>> cases, const TestBasis& b, Calc calc) {
  for (const Refusal<Device>& c : cases) {
    SCOPED_TRACE(c.what);
    Device d;
    c.spoil(d);
    Matrices m(b.n);
    EXPECT_EQ(calc(d, b, m), c.code);
    for (const auto* v : {&m.Tf, &m.Rf, &m.Tb, &m.Rb})
      for (double x : *v) EXPECT_EQ(x, 0.0);
  }
}
