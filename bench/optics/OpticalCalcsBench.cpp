// The optical calculation of a triple glazing over spectra of 400 points as the engine runs
// it: for each of the ten angles (90 down to 0 degrees) the normal-incidence data restored,
// the angle applied to every point, and RunOpticalCalcs (multi-pane spectra, the solar,
// visible, UV and damage-weighted averages, the colour at normal incidence).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "glzsys/optics/AngularLayerData.h"
#include "glzsys/optics/OpticalCalcs.h"
#include "glzsys/optics/OpticsModel.h"

namespace {

struct TripleGlazing {
  F4GlzSysRecord record;
  F4LayerRecord layers[kF4MaxLayers];
  std::unique_ptr<SpectralArrays> block = std::make_unique<SpectralArrays>();

  TripleGlazing() {
    record.ID = 1;
    record.NLayers = 3;
    for (int i = 0; i < 3; ++i) {
      const int l = i + 1;
      const bool lowE = i == 1;
      F4LayerRecord& layer = layers[i];
      layer.ID = 10 + i;
      layer.SpectralDataKind = 1;
      layer.Thickness = 3.0f;
      layer.Tsol = lowE ? 0.4f : 0.83f;
      layer.Rsolf = lowE ? 0.3f : 0.075f;
      layer.Rsolb = lowE ? 0.35f : 0.075f;
      block->NumWavelengths[l] = 400;
      block->EmisFront[l] = 0.84;
      block->EmisBack[l] = lowE ? 0.04 : 0.84;
      for (int j = 1; j <= 400; ++j) {
        const double w = 0.3 + 2.2 * (j - 1) / 399.0;
        const double absorb = 0.02 + 0.08 * std::exp(-std::pow((w - 1.0) / 0.3, 2));
        block->Wavelength[l][j] = w;
        block->T[l][j] = lowE ? (w < 0.78 ? 0.8 : 0.2) : 0.92 * (1 - absorb);
        block->Rf[l][j] = lowE ? (w < 0.78 ? 0.05 : 0.7) : 0.08;
        block->Rb[l][j] = lowE ? (w < 0.78 ? 0.06 : 0.6) : 0.08;
      }
    }
    OpticsModel& model = TheOpticsModel();
    model.System = &record;
    model.Layers = layers;
    model.Blocks = {block.get(), nullptr};
    TheF4Engine().LayerDataOffset = 0;
    SaveNormalSpectra();
  }
};

void RunOpticalCalcsTenAngles(benchmark::State& state) {
  TripleGlazing glazing;
  int directions = 0, layers = 0;
  for (auto _ : state) {
    for (int m = 9; m >= 0; --m) {
      RestoreNormalSpectra();
      CalcAngularSpectralData(m);
      const int result = RunOpticalCalcs(m == 0, &directions, &layers, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
      if (result != kOpticsSucceeded) state.SkipWithError("optical calculation failed");
    }
    benchmark::DoNotOptimize(glazing.record.Tsol);
  }
  // Seconds of CPU per angle.
  state.counters["per_angle"] = benchmark::Counter(10.0 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RunOpticalCalcsTenAngles)->Unit(benchmark::kMillisecond);

}  // namespace
