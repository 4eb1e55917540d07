// The adding method on the full basis (145 x 145): a triple glazing with an indoor scattering
// shade, one wavelength per run; and the same system with 441-point glass spectra on 1 and 8
// threads, the structured adding (the specular layers' diagonal matrices, solves in place of
// inverses) against the plain adding on full matrices, each printed with its ratio to the
// one-thread plain run measured first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "base/RunningProgram.h"
#include "glzsys/bsdf/DenseKernels.h"
#include "glzsys/bsdf/LayerMatrices.h"
#include "glzsys/bsdf/MultiLayerBsdf.h"

namespace {

// Makes a layer with a single spectral point at 0.9, so T, Rf and Rb hold one value each, matching
// the one entry in wavelengths.
BsdfEngineLayer Layer(int kind, double t, double rf, double rb)
{
    BsdfEngineLayer layer;
    layer.kind = kind;
    layer.wavelengths = {0.9};
    layer.T = {t};
    layer.Rf = {rf};
    layer.Rb = {rb};
    return layer;
}

void BM_AddingTripleGlazingWithShade(benchmark::State& state)
{
    RunningProgram().m_IniFile.SetString("FENRIK7", GetBasisSettingKey(AngleBasis::kFull),
                               FENRIK_BENCH_DATA_DIR "/f6_full_basis.xml");
    SetGlassAngularRoutine([](long, double angle, double, double T0, double Rf0, double Rb0,
                              double, double, GlassAngularValues& out) {
        // The glass gets darker and more reflective towards grazing angles. With T0 = 0.8 and Rf0
        // = 0.08, 45 degrees gives s = 0.5, T = 0.8 * 0.75 = 0.6 and Rf = 0.08 + 0.32 * 0.125 =
        // 0.12. Reflectance takes at most half of what T and Rf0 leave over, so T + Rf stays
        // within 1 as long as T0 + Rf0 does.
        const double s = angle / 90.0;
        out.T = T0 * (1.0 - s * s);
        out.Rf = Rf0 + (1.0 - Rf0 - out.T) * s * s * 0.5;
        out.Rb = Rb0 + (1.0 - Rb0 - out.T) * s * s * 0.5;
        return true;
    });
    // A Lambertian screen with a straight-through share, standing for a shade device.
    TheShadeDeviceTable().SetDevice(
        3, std::make_unique<FunctionShadeDevice>(
               1, [](const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out,
                     ShadeInfrared&) {
                   // Fills all four matrices first; the loop below then adds to their diagonals,
                   // so the two steps can't change places.
                   CalcLayerAngularProperties(out.Tf, out.Tb, out.Rf, out.Rb, 0, in.T, in.T,
                                              in.Rf, in.Rb, basis, kLayerModeDiffusing,
                                              in.wavelength);
                   // The diagonal pairs each patch with itself, the straight-through direction.
                   // Dividing by the patch's lambda makes the added term times that lambda equal
                   // 0.1 for every patch, whatever its size.
                   for (int c = 0; c < basis.patchTotal; ++c) {
                       out.Tf[c][c] += 0.1 / basis.lambdas[static_cast<std::size_t>(c)];
                       out.Tb[c][c] += 0.1 / basis.lambdas[static_cast<std::size_t>(c)];
                   }
                   return 0;
               }));
    // The shade is the last of the four layers, at zero-based position 3, the same number its
    // device was set under.
    const std::vector<BsdfEngineLayer> layers = {
        Layer(kBsdfLayerSpecular, 0.8, 0.08, 0.08), Layer(kBsdfLayerSpecular, 0.8, 0.08, 0.08),
        Layer(kBsdfLayerSpecular, 0.6, 0.2, 0.1), Layer(kBsdfLayerVenetian, 0.3, 0.4, 0.4)};
    BsdfEngineSettings settings;
    settings.matrixBasis = AngleBasis::kFull;
    const BsdfEngineServices services;
    MultiLayerBsdfResult result;
    for (auto _ : state) {
        // One wavelength must give exactly one matrix set, so another count is treated as a
        // failure like a nonzero return. SkipWithError does not leave the loop by itself, hence
        // the break.
        if (CalcMultiLayerBsdf(layers, settings, services, result) != 0 || result.sets.size() != 1) {
            state.SkipWithError("the calculation failed");
            break;
        }
        benchmark::DoNotOptimize(result.T.data());
    }
    state.counters["patches"] = result.basis.patchTotal;
    // The device table outlives this function, so it is emptied for the next benchmark; a failed
    // run gets here too, since the break leaves only the loop.
    TheShadeDeviceTable().Clear();
}

// Seconds of the first spectral run (one thread, full products): the baseline of the others.
double baselineSeconds = 0.0;

// Runs the four-layer system over the whole spectrum, with the thread count in the first argument
// and the kind of adding in the second: 1 for plain full matrices, 0 for the structured way. The
// clock is read by hand around each calculation so that the ratio to the first run can be
// reported.
void BM_SpectralTripleWithShade(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const bool full = state.range(1) != 0;
    RunningProgram().m_IniFile.SetString("FENRIK7", GetBasisSettingKey(AngleBasis::kFull),
                               FENRIK_BENCH_DATA_DIR "/f6_full_basis.xml");
    SetGlassAngularRoutine([](long, double angle, double, double T0, double Rf0, double Rb0,
                              double, double, GlassAngularValues& out) {
        const double s = angle / 90.0;
        out.T = T0 * (1.0 - s * s);
        out.Rf = Rf0 + (1.0 - Rf0 - out.T) * s * s * 0.5;
        out.Rb = Rb0 + (1.0 - Rb0 - out.T) * s * s * 0.5;
        return true;
    });
    // A scattering screen whose matrices depend on its inputs only, as a venetian blind's.
    class Screen : public ShadeDevice {
    public:
        long DeviceId() const override { return 1; }
        int CalcBand(const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out) override
        {
            CalcLayerAngularProperties(out.Tf, out.Tb, out.Rf, out.Rb, 0, in.T, in.T, in.Rf, in.Rb,
                                       basis, kLayerModeDiffusing, in.wavelength);
            for (int c = 0; c < basis.patchTotal; ++c) {
                out.Tf[c][c] += 0.1 / basis.lambdas[static_cast<std::size_t>(c)];
                out.Tb[c][c] += 0.1 / basis.lambdas[static_cast<std::size_t>(c)];
            }
            return 0;
        }
        float InfraredTransmittance() const override { return 0.0f; }
        float EmissivityFront() const override { return 0.9f; }
        float EmissivityBack() const override { return 0.9f; }
        // True because CalcBand reads nothing but basis and in. A member that changed its result
        // from call to call would make this answer wrong.
        bool DependsOnInputsOnly() const override { return true; }
    };
    TheShadeDeviceTable().SetDevice(3, std::make_unique<Screen>());
    // 441 points from 0.30 to 2.50 micrometres, every glass value changing with the wavelength.
    auto spectral = [](double t, double rf, double rb, double slope) {
        BsdfEngineLayer layer;
        layer.kind = kBsdfLayerSpecular;
        for (int k = 0; k < 441; ++k) {
            const double w = 0.3 + 0.005 * k;
            layer.wavelengths.push_back(w);
            // T falls in a straight line by the share slope over the 2.2 micrometre span, while Rf
            // rises by half that share and Rb stays flat. For t = 0.8, rf = 0.08 and slope 0.2,
            // the last point has T = 0.64 and Rf = 0.088.
            layer.T.push_back(t * (1.0 - slope * (w - 0.3) / 2.2));
            layer.Rf.push_back(rf * (1.0 + slope * (w - 0.3) / 4.4));
            layer.Rb.push_back(rb);
        }
        return layer;
    };
    // The three glasses have different slopes, so no two share a spectrum; the shade keeps its
    // single point at 0.9.
    const std::vector<BsdfEngineLayer> layers = {
        spectral(0.8, 0.08, 0.08, 0.2), spectral(0.8, 0.08, 0.08, 0.3), spectral(0.6, 0.2, 0.1, 0.5),
        Layer(kBsdfLayerVenetian, 0.3, 0.4, 0.4)};
    BsdfEngineSettings settings;
    settings.matrixBasis = AngleBasis::kFull;
    settings.threads = threads;
    settings.fullProducts = full;
    const BsdfEngineServices services;
    MultiLayerBsdfResult result;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // 441 points enclose 440 intervals, so fewer than 440 sets means that part of the spectrum
        // was not calculated.
        if (CalcMultiLayerBsdf(layers, settings, services, result) != 0 || result.sets.size() < 440) {
            state.SkipWithError("the calculation failed");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(result.T.data());
    }
    // Mean time per pass; the max keeps the divisor at 1 or more.
    seconds /= static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    // The first run to finish sets the baseline and reports a ratio of 1. The registration order
    // makes that the one-thread plain run; if a filter leaves it out, the ratios refer to
    // whichever run comes first instead.
    if (baselineSeconds == 0.0)
        baselineSeconds = seconds;
    state.counters["seconds"] = seconds;
    state.counters["ratio_to_baseline"] = seconds / baselineSeconds;
    state.counters["bands"] = static_cast<double>(result.sets.size());
    // Names the dense kernels in use, since times taken with different kernels don't compare
    // directly.
    state.SetLabel(std::string("kernels: ") + ActiveDenseKernels().name);
    result = MultiLayerBsdfResult();
    TheShadeDeviceTable().Clear();
}

} // namespace

BENCHMARK(BM_AddingTripleGlazingWithShade)->Unit(benchmark::kMillisecond);
// Baseline first: one thread, plain adding; then the structured adding; then 8 threads.
BENCHMARK(BM_SpectralTripleWithShade)
    ->ArgNames({"threads", "full"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
