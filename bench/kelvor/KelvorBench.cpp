// Solves per second of the centre-of-glass solver: 10,000 solves of double and triple
// glazings under winter (U-factor) and summer (SHGC, with solar flux) conditions, without and
// with the deflection of sealed panes, and of a double glazing with an indoor venetian blind
// (25 mm slats at 45 degrees, open edges).

#include <benchmark/benchmark.h>

#include <vector>

#include "GlazingFixture.h"
#include "ShadeFixture.h"
#include "platform/kelvor/Kelvor.h"

namespace {

using namespace kelvor_test;

std::vector<Pane> Panes(int n) {
  std::vector<Pane> panes(n);
  for (int i = 0; i < n; ++i) panes[i].absorbed = 0.05;
  panes[n - 1].emisOut = 0.04;  // a low-e coating facing the last gap
  return panes;
}

void Solve(benchmark::State& state, kelvor::KelvorCall base, bool warm) {
  kelvor::KelvorCall c = base;
  for (auto _ : state) {
    if (!warm) c.thets = base.thets;  // start from nothing every time
    kelvor::Kelvor90(c);
    benchmark::DoNotOptimize(c.uval);
    if (c.errcode != 0) state.SkipWithError("solver failed");
  }
}

void BM_DoubleWinter(benchmark::State& s) { Solve(s, WinterCall(Panes(2), 0.0127, kArgon), false); }
void BM_TripleWinter(benchmark::State& s) { Solve(s, WinterCall(Panes(3), 0.0127, kArgon), false); }
void BM_DoubleSummer(benchmark::State& s) { Solve(s, SummerCall(Panes(2), 0.0127, kArgon), false); }
void BM_TripleSummer(benchmark::State& s) { Solve(s, SummerCall(Panes(3), 0.0127, kArgon), false); }
// As the engine calls it: the surface temperatures of the last solve of the case come back in.
void BM_DoubleWinterWarm(benchmark::State& s) { Solve(s, WinterCall(Panes(2), 0.0127, kArgon), true); }

// Sealed glass panes that deflect with the gas of their gaps (filled at 25 C, sea level).
kelvor::KelvorCall Deflecting(kelvor::KelvorCall c) {
  c.calcDeflection = 1;
  c.pa = c.pini = 101325.0;
  c.tini = 298.15;
  for (int i = 0; i < c.numlay; ++i) {
    c.youngsModulus[i] = 72e9;
    c.poissonsRatio[i] = 0.22;
  }
  return c;
}
void BM_DoubleWinterDeflection(benchmark::State& s) { Solve(s, Deflecting(WinterCall(Panes(2), 0.0127, kArgon)), false); }
void BM_TripleSummerDeflection(benchmark::State& s) { Solve(s, Deflecting(SummerCall(Panes(3), 0.0127, kArgon)), false); }

kelvor::KelvorCall IndoorVenetian(bool summer) {
  Shade blind = Venetian();
  blind.top = blind.bottom = 0.01;
  blind.absorbed = 0.35;
  kelvor::KelvorCall c = Shaded(Place::kIndoor, blind, summer);
  c.totsol = 0.1;
  c.thermalModel = 1;
  c.thermalScalar = 0.7;
  return c;
}

void BM_IndoorVenetianWinter(benchmark::State& s) { Solve(s, IndoorVenetian(false), false); }
void BM_IndoorVenetianSummer(benchmark::State& s) { Solve(s, IndoorVenetian(true), false); }
void BM_IndoorVenetianWinterWarm(benchmark::State& s) { Solve(s, IndoorVenetian(false), true); }

}  // namespace

BENCHMARK(BM_DoubleWinter)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TripleWinter)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoubleSummer)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TripleSummer)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoubleWinterWarm)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoubleWinterDeflection)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TripleSummerDeflection)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndoorVenetianWinter)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndoorVenetianSummer)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndoorVenetianWinterWarm)->Iterations(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
