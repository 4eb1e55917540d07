// The adding method on the full basis (145 x 145): a triple glazing with an indoor scattering
// shade, one wavelength per run.
#include <benchmark/benchmark.h>

#include "base/RunningProgram.h"
#include "glzsys/bsdf/LayerMatrices.h"
#include "glzsys/bsdf/MultiLayerBsdf.h"

namespace {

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
                   CalcLayerAngularProperties(out.Tf, out.Tb, out.Rf, out.Rb, 0, in.T, in.T,
                                              in.Rf, in.Rb, basis, kLayerModeDiffusing,
                                              in.wavelength);
                   for (int c = 0; c < basis.patchTotal; ++c) {
                       out.Tf[c][c] += 0.1 / basis.lambdas[static_cast<std::size_t>(c)];
                       out.Tb[c][c] += 0.1 / basis.lambdas[static_cast<std::size_t>(c)];
                   }
                   return 0;
               }));
    const std::vector<BsdfEngineLayer> layers = {
        Layer(kBsdfLayerSpecular, 0.8, 0.08, 0.08), Layer(kBsdfLayerSpecular, 0.8, 0.08, 0.08),
        Layer(kBsdfLayerSpecular, 0.6, 0.2, 0.1), Layer(kBsdfLayerVenetian, 0.3, 0.4, 0.4)};
    BsdfEngineSettings settings;
    settings.matrixBasis = AngleBasis::kFull;
    const BsdfEngineServices services;
    MultiLayerBsdfResult result;
    for (auto _ : state) {
        if (CalcMultiLayerBsdf(layers, settings, services, result) != 0 || result.sets.size() != 1) {
            state.SkipWithError("the calculation failed");
            break;
        }
        benchmark::DoNotOptimize(result.T.data());
    }
    state.counters["patches"] = result.basis.patchTotal;
    TheShadeDeviceTable().Clear();
}

} // namespace

BENCHMARK(BM_AddingTripleGlazingWithShade)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
