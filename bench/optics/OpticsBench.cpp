// The optics of one incidence angle of a triple glazing over spectra of 400 points: the
// angular model on every point of every layer, the multi-pane spectra, and the averages the
// optical calculation takes of them (solar, visible, UV, damage-weighted, tristimulus; the
// colour values at normal incidence). One iteration runs the ten angles 0 to 90 degrees.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "glzsys/optics/FresnelLayer.h"
#include "platform/orvanta/Orvanta.h"
#include "platform/orvanta/StandardsFile.h"
#include "platform/quillon/Quillon.h"

namespace {

// Times the optics of a triple glazing through the layer, multi-pane and averaging routines
// directly, without a database. Fill sets the normal-incidence tables T0, Rf0 and Rb0 once; for
// each angle the benchmark derives T, Rf and Rb from them, combines the layers into the output
// spectra, then averages those. The order matters, since every stage reads what the one before
// wrote into the same Block. Layers and points are counted from 1, leaving element 0 unused.
struct Block {
  quillon::PointCounts counts{};
  quillon::LayerTable wl{}, T{}, Rf{}, Rb{}, A{};
  quillon::LayerTable T0{}, Rf0{}, Rb0{};
  quillon::PointTable wlOut{}, Tout{}, RfOut{}, RbOut{};
};

// Clear 3 mm panes with a weak absorption band near 1 micrometre, and a low-e middle pane.
void Fill(Block& b) {
  for (int l = 1; l <= 3; ++l) {
    b.counts[l] = 400;
    for (int j = 1; j <= 400; ++j) {
      // The 400 points span 0.3 to 2.5 inclusive, hence the division by 399.
      const double w = 0.3 + 2.2 * (j - 1) / 399.0;
      // The band peaks at w = 1.0 with absorb = 0.10, giving T0 = 0.828 in the outer panes; far
      // from it absorb is 0.02 and T0 about 0.90.
      const double absorb = 0.02 + 0.08 * std::exp(-std::pow((w - 1.0) / 0.3, 2));
      b.wl[l][j] = w;
      if (l == 2) {
        b.T0[l][j] = w < 0.78 ? 0.8 : 0.2;
        b.Rf0[l][j] = w < 0.78 ? 0.05 : 0.7;
        b.Rb0[l][j] = w < 0.78 ? 0.06 : 0.6;
      } else {
        b.T0[l][j] = 0.92 * (1 - absorb);
        b.Rf0[l][j] = b.Rb0[l][j] = 0.08;
      }
    }
  }
}

void TripleGlazingTenAngles(benchmark::State& state) {
  auto b = std::make_unique<Block>();
  Fill(*b);
  const std::filesystem::path standards = orvanta::DefaultStandardsPath();
  // The averaging calls take folder and file name separately, and the folder needs its closing
  // slash because parent_path drops it.
  const std::string folder = standards.parent_path().string() + "/", name = standards.filename().string();
  // Row 0 is an empty placeholder so that the table can be indexed by the layer number, 1 to 3.
  const double solar[4][3] = {{}, {0.83, 0.075, 0.075}, {0.4, 0.3, 0.35}, {0.83, 0.075, 0.075}};
  for (auto _ : state) {
    for (int m = 0; m < 10; ++m) {
      // Both objects are created anew for each angle, so their construction is part of the
      // measured time.
      auto orv = orvanta::CreateOrvanta();
      auto q = quillon::CreateQuillon();
      for (int l = 1; l <= 3; ++l)
        for (int j = 1; j <= 400; ++j) {
          double k = 0;
          // Reads the untouched normal-incidence tables and writes to separate ones, so one
          // angle's result never feeds the next.
          CalcAngularLayerRT(3.0, b->wl[l][j], b->T0[l][j], b->Rf0[l][j], b->Rb0[l][j], solar[l][0], solar[l][1],
                             solar[l][2], 1e-8, 5e-4, 10.0 * m, b->T[l][j], b->Rf[l][j], b->Rb[l][j], k);
        }
      std::int16_t n = 0;
      std::int32_t flag = 0;
      std::string text;
      q->MultiPaneSpectra(3, b->counts, b->wl, b->T, b->Rf, b->Rb, 1, n, b->wlOut, b->Tout, b->RfOut, b->RbOut, b->A,
                          flag, text);
      // The spans start at element 1 and cover the full kMaxPoints capacity, not just the 400
      // points filled in.
      const std::span<const double> wl(b->wlOut + 1, quillon::kMaxPoints);
      const auto spectrum = [](const double* a) { return std::span<const double>(a + 1, quillon::kMaxPoints); };
      double v = 0;
      // Six averages here, three for the layers and six more of Tout make 15 per angle.
      for (const char* w : {"Solar", "Photopic"})
        for (const double* s : {b->Tout, b->RfOut, b->RbOut}) orv->WeightedAverage(folder, name, w, wl, spectrum(s), v, flag, text);
      for (int l = 1; l <= 3; ++l) orv->WeightedAverage(folder, name, "Solar", wl, spectrum(b->A[l]), v, flag, text);
      for (const char* w : {"Color_TristimX", "Color_TristimY", "Color_TristimZ", "TUV", "TDW", "TKR"})
        orv->WeightedAverage(folder, name, w, wl, spectrum(b->Tout), v, flag, text);
      // m = 0 is normal incidence, the one angle that also pays for the colour calls.
      if (m == 0) {
        double x = 0, y = 0, z = 0;
        const std::string X = "COLOR_TRISTIMX", Y = "COLOR_TRISTIMY", Z = "COLOR_TRISTIMZ";
        orv->CieTristimulus(folder, name, X, Y, Z, wl, spectrum(b->Tout), x, y, z, flag, text);
        for (const double* s : {b->Tout, b->RfOut}) {
          orv->CieLab(folder, name, X, Y, Z, wl, spectrum(s), x, y, z, flag, text);
          orv->DominantWavelength(folder, name, X, Y, Z, wl, spectrum(s), x, y, z, flag, text);
        }
      }
      // v is overwritten by each average, so the value kept alive here is that of the last one.
      benchmark::DoNotOptimize(v);
      if (flag != 0) state.SkipWithError(text.c_str());
    }
  }
  // Ten angles per iteration, reported as angles per CPU second.
  state.counters["angles"] = benchmark::Counter(10.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(TripleGlazingTenAngles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
