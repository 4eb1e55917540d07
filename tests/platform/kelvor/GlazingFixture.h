#pragma once

// Builds solver calls for glazings of clear glass under standard conditions.

#include <vector>

#include "platform/kelvor/Kelvor.h"

namespace kelvor_test {

// Gas coefficients A + B T (ISO 15099 Annex B), molecular weight and specific heat ratio.
struct Gas {
  double con[3], vis[3], cp[3], molWeight, gamma;
};

inline const Gas kAir{{2.873e-3, 7.760e-5, 0}, {3.723e-6, 4.940e-8, 0}, {1002.7370, 1.2324e-2, 0}, 28.97, 1.4};
inline const Gas kArgon{{2.285e-3, 5.149e-5, 0}, {3.379e-6, 6.451e-8, 0}, {521.9285, 0, 0}, 39.948, 1.67};
inline const Gas kKrypton{{9.443e-4, 2.826e-5, 0}, {2.213e-6, 7.777e-8, 0}, {248.0907, 0, 0}, 83.80, 1.68};
inline const Gas kXenon{{4.538e-4, 1.723e-5, 0}, {1.069e-6, 7.414e-8, 0}, {158.3397, 0, 0}, 131.30, 1.66};

struct Pane {
  double thickness = 0.003;  // m
  double conductivity = 1.0;
  double emisOut = 0.84, emisIn = 0.84, tir = 0.0, absorbed = 0.0;
};

// NFRC 100 winter conditions: -18 C outdoors with 5.5 m/s wind, 21 C indoors, black sky and
// room at the air temperatures, vertical 1 m high glazing.
inline kelvor::KelvorCall WinterCall(const std::vector<Pane>& panes, double gapWidth = 0.0127,
                                      const Gas& fill = kAir) {
  kelvor::KelvorCall c;
  const int n = static_cast<int>(panes.size());
  c.numlay = n;
  c.wdir = 0;
  c.ot = 273.15 - 18.0;
  c.it = 273.15 + 21.0;
  c.trmin = c.it;
  c.eroom = 1.0;
  c.wspeed = 5.5;
  c.tsky = c.ot;
  c.esky = 1.0;
  c.tilt = 90.0;
  c.igheight = c.winheight = c.width = 1.0;
  for (int i = 0; i < n; ++i) {
    c.glassThickness[i] = panes[i].thickness;
    c.scon[i] = panes[i].conductivity;
    c.emis[2 * i] = panes[i].emisOut;
    c.emis[2 * i + 1] = panes[i].emisIn;
    c.tir[2 * i] = panes[i].tir;
    c.asol[i] = panes[i].absorbed;
  }
  const Gas* gases[2] = {&kAir, &fill};
  for (int g = 0; g < 2; ++g) {
    for (int k = 0; k < 3; ++k) {
      c.gcon[k][g] = gases[g]->con[k];
      c.gvis[k][g] = gases[g]->vis[k];
      c.gcp[k][g] = gases[g]->cp[k];
    }
    c.molWeight[g] = gases[g]->molWeight;
    c.gamma[g] = gases[g]->gamma;
  }
  for (int e = 0; e <= n; ++e) {
    c.pressure[e] = 101325.0;
    c.nMix[e] = 1;
    c.iprop[0][e] = (e == 0 || e == n) ? 1 : 2;
    c.gasFracs[0][e] = 1.0;
  }
  for (int j = 0; j + 1 < n; ++j) {
    c.gap[j] = gapWidth;
    c.pillarConductivity[j] = 999.0;
  }
  c.ibc = {0, 0};
  c.standard = 1;
  return c;
}

// NFRC 100 summer conditions: 32 C outdoors with 2.75 m/s wind, 24 C indoors, 783 W/m2.
inline kelvor::KelvorCall SummerCall(const std::vector<Pane>& panes, double gapWidth = 0.0127,
                                      const Gas& fill = kAir) {
  kelvor::KelvorCall c = WinterCall(panes, gapWidth, fill);
  c.ot = c.tsky = 273.15 + 32.0;
  c.it = c.trmin = 273.15 + 24.0;
  c.wspeed = 2.75;
  c.solar = 783.0;
  return c;
}

// One bad input of a table of cases: what it is, how it changes a call, the code it gives.
struct BadInput {
  const char* what;
  void (*change)(kelvor::KelvorCall&);
  std::int32_t code;
};

}  // namespace kelvor_test
