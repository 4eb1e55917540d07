#pragma once
// A calculation model filled by hand: clear 3 mm glass (flat spectrum T 0.837, R 0.075, hemispherical
// emissivity 0.84, k 1.0), air gaps, NFRC 100 winter and NFRC 200 summer conditions, and fixed
// optics computed from the flat layer values by the two-surface interreflection sums.
#include <gtest/gtest.h>

#include "base/ScriptedUserInterface.h"
#include "glzsys/engine/CalcEngine.h"

namespace enginetest {

inline constexpr float kT = 0.837f, kR = 0.075f, kA = 1.0f - 0.837f - 0.075f;

inline F4GasRecord Air() {
  F4GasRecord g;
  g.ID = 1;
  g.ConductivityA = 2.873e-3f;
  g.ConductivityB = 7.760e-5f;
  g.ViscosityA = 3.723e-6f;
  g.ViscosityB = 4.940e-8f;
  g.CpA = 1002.737f;
  g.CpB = 1.2324e-2f;
  g.MolecularWeight = 28.97f;
  g.SpecificHeatRatio = 1.4f;
  return g;
}

inline F4LayerRecord ClearGlass() {
  F4LayerRecord l;
  l.ID = 103;
  l.Thickness = 3.0f;
  l.Tsol = kT;
  l.Rsolf = l.Rsolb = kR;
  l.Tvis = 0.9f;
  l.Rvisf = l.Rvisb = 0.08f;
  l.Tir = 0.0f;
  l.EmisF = l.EmisB = 0.84f;
  l.Conductivity = 1.0f;
  l.SpectralDataKind = 1;
  return l;
}

// NFRC 100 (winter, no sun) and NFRC 200 (summer, 783 W/m2).
inline F4EnvCondRecord Nfrc() {
  F4EnvCondRecord e;
  e.ID = 1;
  e.Timestamp = 77;
  auto& w = e.Case[0];
  w.Tout = -18.0f;
  w.Tin = 21.0f;
  w.WindSpeed = 5.5f;
  w.Tsky = -18.0f;
  w.Esky = 1.0f;
  w.Trm = 21.0f;
  w.Eroom = 1.0f;
  auto& s = e.Case[1];
  s.Tout = 32.0f;
  s.Tin = 24.0f;
  s.WindSpeed = 2.75f;
  s.Solar = 783.0f;
  s.Tsky = 32.0f;
  s.Esky = 1.0f;
  s.Trm = 24.0f;
  s.Eroom = 1.0f;
  return e;
}

// n clear layers with air gaps of gapMm.
inline void FillClearSystem(int n, float gapMm) {
  F4Model& model = TheF4Model();
  model.GlazingSystemMode = true;
  model.ExportMode = false;
  model.BsdfResultsNeeded = false;
  F4GlzSysRecord& r = model.Current;
  r = F4GlzSysRecord{};
  r.ID = 7;
  r.NLayers = n;
  r.Tilt = 90.0f;
  r.IGHeight = r.IGWidth = 1000.0f;
  for (int k = 0; k < n; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    r.Layer[ku] = ClearGlass();
    r.LayerThickness[ku] = 3.0f;
    r.LayerConductivity[ku] = 1.0f;
    if (k + 1 < n) {
      r.GapWidth[ku] = gapMm;
      r.GapPressure[ku] = 101325.0f;
    }
  }
  F4GasSet& set = model.GasSet[0];
  set = F4GasSet{};
  set.Component[0] = Air();
  set.ComponentCount = 1;
  for (auto& row : set.ComponentIndex) row.fill(-1);
  for (int g = 0; g + 1 < n; ++g) {
    set.ComponentIndex[static_cast<std::size_t>(g)][0] = 0;
    set.ComponentFraction[static_cast<std::size_t>(g)][0] = 1.0f;
  }
  model.Env = Nfrc();
  model.RunName = "7_clear";
  TheEngineState().AngularShgcRequested = false;
}

// Optics of n flat specular layers by the net-radiation sums (front incidence).
inline void FlatOptics(F4GlzSysRecord& r) {
  const int n = r.NLayers;
  // Forward adding of identical layers: system T, R and absorptance per layer.
  double T = kT, Rf = kR, Rb = kR;
  std::vector<double> absorb = {kA};
  std::vector<double> absorbBack = {kA};
  for (int k = 1; k < n; ++k) {
    const double denom = 1.0 - Rb * kR;
    // Flux reaching the new layer, and what it sends back through the stack.
    const double reach = T / denom;
    std::vector<double> next(static_cast<std::size_t>(k + 1));
    for (int i = 0; i < k; ++i) next[static_cast<std::size_t>(i)] = absorb[static_cast<std::size_t>(i)] + reach * kR * absorbBack[static_cast<std::size_t>(i)];
    next[static_cast<std::size_t>(k)] = reach * kA;
    // Back absorptance of the stack's layers for light arriving from inside (approximation
    // not needed beyond two layers in these tests: layers are symmetric).
    std::vector<double> back(static_cast<std::size_t>(k + 1));
    for (int i = 0; i < k; ++i) back[static_cast<std::size_t>(i)] = absorbBack[static_cast<std::size_t>(i)] * kT / denom;
    back[static_cast<std::size_t>(k)] = kA + kT * Rb * kA / denom;
    absorb = next;
    absorbBack = back;
    Rf = Rf + T * T * kR / denom;
    Rb = kR + kT * kT * Rb / denom;
    T = T * kT / denom;
  }
  r.Tsol = static_cast<float>(T);
  r.Routsol = static_cast<float>(Rf);
  r.Rinsol = static_cast<float>(Rb);
  r.Tvis = static_cast<float>(T);
  r.Emishout = r.Emishin = 0.84f;
  for (int k = 0; k < n; ++k) r.LayerResults[static_cast<std::size_t>(k)].AbsSol = static_cast<float>(absorb[static_cast<std::size_t>(k)]);
}

// Registers FlatOptics as the optical calculation for the scope of a test.
struct FixedOptics {
  int calls = 0;
  int result = 0;
  EngineOptics previous;
  FixedOptics() {
    EngineOptics o;
    o.run = [this](EngineOpticsRequest&) {
      ++calls;
      FlatOptics(TheF4Model().Current);
      return result;
    };
    previous = SetEngineOptics(o);
  }
  ~FixedOptics() { SetEngineOptics(previous); }
};

}  // namespace enginetest
