#include "glzsys/bsdf/BsdfPathOptics.h"

#include <algorithm>
#include <atomic>

#include "base/MessageRoutines.h"
#include "base/ParallelFor.h"
#include "base/ProgressDlg.h"
#include "glzsys/ShadingLayerSource.h"
#include "glzsys/bsdf/AngularDataCsv.h"
#include "glzsys/bsdf/LayerMatrices.h"
#include "glzsys/bsdf/MultiLayerBsdf.h"
#include "glzsys/optics/AngularLayerData.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/optics/OpticsCache.h"
#include "glzsys/optics/OpticsModel.h"
#include "platform/orvanta/Orvanta.h"

namespace {

// The engine's layers from the current block: kind, normal-incidence spectrum, and for
// file-described layers their file.
bool BuildLayers(const SpectralArrays& block, int count, std::vector<BsdfEngineLayer>& layers) {
  layers.assign(static_cast<std::size_t>(count), {});
  for (int i = 0; i < count; ++i) {
    BsdfEngineLayer& layer = layers[static_cast<std::size_t>(i)];
    const int l = i + 1;
    layer.kind = block.Specularity[i];
    layer.glassId = block.GlassID[i];
    const int points = std::clamp<int>(block.NumWavelengths[l], 0, kF4MaxWavelengths);
    for (int j = 1; j <= points; ++j) {
      layer.wavelengths.push_back(block.Wavelength[l][j]);
      layer.T.push_back(block.T[l][j]);
      layer.Rf.push_back(block.Rf[l][j]);
      layer.Rb.push_back(block.Rb[l][j]);
    }
    if (layer.kind == kBsdfLayerFile) {
      layer.shadingLayerId = block.GlassID[i];
      const auto info = FindShadingLayer(block.GlassID[i]);
      if (!info || info->OpticsBSDFPath.empty()) {
        ShowMessage("Error: the BSDF file of the shading layer " + std::to_string(block.GlassID[i]) + " (layer " +
                    std::to_string(l) + ") is not known.");
        return false;
      }
      layer.bsdfPath = info->OpticsBSDFPath;
      layer.openness = info->OpticalOpenness;
    }
  }
  return true;
}

// Weighted average over the grid of one value per wavelength.
float Average(const char* weighting, const std::vector<double>& oneBased, bool stopOnError) {
  float result = -1.0f;
  WeightedSpectralAverage(weighting, oneBased.data(), result, stopOnError);
  return result;
}

// The damage weightings by direction only where the system's own average succeeded (-1
// elsewhere, as for the system).
struct DamageWeightings {
  bool uv = false, tdw = false, tkr = false;
};

// The results by direction of incidence, averaged over the run's wavelengths on up to threads
// threads.
void DirectionResults(const MultiLayerBsdfResult& run, bool singleBand, int layers, DamageWeightings damage,
                      CBsdfIDFData* cache, const BsdfDirectionResults& out, int threads) {
  const auto& sets = run.sets;
  if (sets.empty() || sets.front()->FirstCount() != layers) return;
  const WavelengthMatrixSet& first = *sets.front();
  const int patches = std::min(first.GetFirstItemSize(0), kMaxBsdfDirections);
  const int resultLayers = std::min(layers, kMaxBsdfResultLayers);
  if (out.basisDirections) *out.basisDirections = patches;
  if (out.layers) *out.layers = resultLayers;
  const std::vector<double> phis = run.basis.GetPatchPhis();
  for (int k = 0; k < patches; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    if (out.directionTheta) out.directionTheta[ku] = static_cast<float>(run.basis.GetPatchTheta(k));
    if (out.directionPhi) out.directionPhi[ku] = ku < phis.size() ? static_cast<float>(phis[ku]) : 0.0f;
  }
  if (out.anglePatches)
    for (int m = 0; m < 10; ++m)
      out.anglePatches[m] = std::clamp(run.basis.FindPatch(10.0 * m, 0.0), 0, std::max(patches - 1, 0));
  // The entry holds one matrix per layer: every angle's run replaces the last one's, so
  // that the entry describes the system rather than growing with each angle.
  if (cache) {
    cache->FrontAbsorptance.assign(static_cast<std::size_t>(layers), DenseMatrix(1, patches));
    cache->BackAbsorptance.assign(static_cast<std::size_t>(layers), DenseMatrix(1, patches));
    cache->Layers = layers;
  }
  const std::size_t count = sets.size();
  const auto put = [](float* target, std::size_t at, float v) {
    if (target) target[at] = v;
  };
  // Patch k's results in their order: average(n, weighting, bandIndex, value) gives its nth
  // average of value(set) over the wavelengths; with write false only the averages are asked for.
  const auto patch = [&](int k, bool write, auto&& average) {
    const auto ku = static_cast<std::size_t>(k);
    int n = 0;
    for (int l = 0; l < resultLayers; ++l) {
      const std::size_t at = ku * kMaxBsdfResultLayers + static_cast<std::size_t>(l);
      const float front =
          average(n++, "Solar", 0, [&](const WavelengthMatrixSet& s) { return (*s.GetFirstItem(l))[0][k]; });
      const float back =
          average(n++, "Solar", 0, [&](const WavelengthMatrixSet& s) { return (*s.GetSecondItem(l))[0][k]; });
      if (!write) continue;
      put(out.layerFrontAbsorptance, at, front);
      put(out.layerBackAbsorptance, at, back);
      if (cache) {
        cache->FrontAbsorptance[static_cast<std::size_t>(l)][0][k] = front;
        cache->BackAbsorptance[static_cast<std::size_t>(l)][0][k] = back;
      }
    }
    const DenseMatrix* (WavelengthMatrixSet::*slots[4])() const = {
        &WavelengthMatrixSet::GetMatrix1, &WavelengthMatrixSet::GetMatrix2, &WavelengthMatrixSet::GetMatrix3,
        &WavelengthMatrixSet::GetMatrix4};
    const auto store = [&](float* target, float v) {
      if (write) put(target, ku, v);
    };
    for (std::size_t q = 0; q < 4; ++q) {
      const auto value = [&](const WavelengthMatrixSet& s) { return (*(s.*slots[q])())[0][k]; };
      store(out.solar[q], average(n++, "Solar", 0, value));
      store(out.visible[q], average(n++, "Photopic", 1, value));
      if (q == 0) {
        store(out.uv, damage.uv && !singleBand ? average(n++, "TUV", 0, value) : -1.0f);
        store(out.tdwIso, damage.tdw && !singleBand ? average(n++, "TDW", 0, value) : -1.0f);
        store(out.tdwKrochmann, damage.tkr && !singleBand ? average(n++, "TKR", 0, value) : -1.0f);
      }
    }
  };
  const auto gather = [&](std::vector<double>& values, auto&& value) {
    for (std::size_t w = 0; w < count; ++w) values[w + 1] = value(*sets[w]);
  };

  if (singleBand || threads <= 1 || patches < 2 || !TheOpticsContext().orvanta) {
    // value(set, k) of every wavelength, averaged with the weighting (or the solar / visible
    // wavelength of a single-band run).
    std::vector<double> values(count + 1);
    const auto average = [&](int, const char* weighting, int bandIndex, auto&& value) -> float {
      if (singleBand) {
        const auto b = static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(bandIndex), count - 1));
        return static_cast<float>(value(*sets[b]));
      }
      gather(values, value);
      return Average(weighting, values, true);
    };
    for (int k = 0; k < patches; ++k) patch(k, true, average);
    return;
  }

  // The averages of the patches are worked out on the run's threads, then taken, written and
  // reported in patch order on this one, as above: the first failure in that order stops the
  // calculation with its message, the results written before it. No patch after a failure is
  // worked out.
  const std::size_t perPatch = 2 * kMaxBsdfResultLayers + 11;
  std::vector<SpectralAverageOutcome> outcomes(static_cast<std::size_t>(patches) * perPatch);
  std::vector<std::vector<double>> buffers(static_cast<std::size_t>(ParallelThreads(patches, threads)),
                                           std::vector<double>(count + 1));
  std::atomic<int> firstFailure{patches};
  ParallelFor(patches, threads, [&](int k, int slot) {
    if (k > firstFailure.load()) return;
    std::vector<double>& values = buffers[static_cast<std::size_t>(slot)];
    bool failed = false;
    patch(k, false, [&](int n, const char* weighting, int, auto&& value) -> float {
      if (failed) return 0.0f;
      gather(values, value);
      SpectralAverageOutcome& outcome = outcomes[static_cast<std::size_t>(k) * perPatch + static_cast<std::size_t>(n)];
      outcome = ComputeWeightedSpectralAverage(weighting, values.data());
      failed = outcome.errorFlag != 0;
      return 0.0f;
    });
    if (!failed) return;
    for (int seen = firstFailure.load(); k < seen && !firstFailure.compare_exchange_weak(seen, k);) {
    }
  });
  for (int k = 0; k < patches; ++k)
    patch(k, true, [&](int n, const char* weighting, int, auto&&) -> float {
      float result = -1.0f;
      TakeWeightedSpectralAverage(outcomes[static_cast<std::size_t>(k) * perPatch + static_cast<std::size_t>(n)],
                                  weighting, result, true);
      return result;
    });
}

// The system matrices of one band: appended to the dump file under their block titles and copied
// into the cache entry's set.
void StoreBandMatrices(const BsdfMatrixSet& matrices, const char* band, bool singleBand, BsdfMatrixSet* cached) {
  const std::string& dump = TheF4Model().MatrixCsvFileName;
  if (!dump.empty()) AppendAngularDataCsvMatrices(dump, band, matrices, singleBand);
  if (cached) matrices.CopyTo(*cached);
}

// The solar and visible averages of a run's system matrices, summed as the run gives them.
struct StreamedAverages {
  BsdfMatrixAverage solar, visible;
  bool used = false;
};

// The solar and visible system matrices, when the dump file or the cache wants them: from the
// averages summed during the run, or from the run's matrices.
void SystemMatrices(const MultiLayerBsdfResult& run, bool singleBand, CBsdfIDFData* cache, bool progress,
                    const StreamedAverages& streamed) {
  if (streamed.used) {
    BsdfMatrixSet averaged;
    Progress(progress, "Matrix Solar Spectral Average");
    (void)streamed.solar.Finish(averaged);
    StoreBandMatrices(averaged, "Solar", false, cache ? &cache->Solar : nullptr);
    Progress(progress, "Matrix Visible Spectral Average");
    (void)streamed.visible.Finish(averaged);
    StoreBandMatrices(averaged, "Visible", false, cache ? &cache->Visible : nullptr);
    return;
  }
  if (run.systems.empty() || (!cache && TheF4Model().MatrixCsvFileName.empty())) return;
  if (singleBand) {
    StoreBandMatrices(run.systems.front().matrices, "Solar", true, cache ? &cache->Solar : nullptr);
    // The second band of a single-band run is the visible one: the cache holds it as the
    // visible matrices (the dump file keeps the solar band alone).
    if (cache && run.systems.size() > 1) run.systems[1].matrices.CopyTo(cache->Visible);
    return;
  }
  std::vector<const BsdfMatrixSet*> perWavelength;
  for (const SystemBsdfResult& system : run.systems) perWavelength.push_back(&system.matrices);
  BsdfMatrixSet averaged;
  Progress(progress, "Matrix Solar Spectral Average");
  AverageBsdfMatrices(perWavelength, "Solar", averaged);
  StoreBandMatrices(averaged, "Solar", false, cache ? &cache->Solar : nullptr);
  Progress(progress, "Matrix Visible Spectral Average");
  AverageBsdfMatrices(perWavelength, "Photopic", averaged);
  StoreBandMatrices(averaged, "Visible", false, cache ? &cache->Visible : nullptr);
}

// The system's back transmittance at normal incidence (its normal patch) in both bands, which
// the checks before the write-back weigh against the back reflectance: for layers that are not
// alike from both sides it is not the front one.
void BackTransmittance(const MultiLayerBsdfResult& run, bool singleBand, int count, F4GlzSysRecord& system) {
  if (count < 1 || run.sets.size() < static_cast<std::size_t>(count)) return;
  std::vector<double> back(static_cast<std::size_t>(count) + 1, 0.0);
  for (int j = 0; j < count; ++j) {
    const DenseMatrix* tb = run.sets[static_cast<std::size_t>(j)]->GetMatrix2();
    if (!tb || tb->Rows() < 1 || tb->Columns() < 1) return;
    back[static_cast<std::size_t>(j) + 1] = (*tb)[0][0];
  }
  if (singleBand) {
    system.Tbsol = static_cast<float>(back[1]);
    system.Tbvis = static_cast<float>(back[static_cast<std::size_t>(std::min(2, count))]);
    return;
  }
  system.Tbsol = Average("Solar", back, false);
  system.Tbvis = Average("Photopic", back, false);
}

void Calculate(bool normalIncidence, const BsdfDirectionResults& out, bool progress) {
  OpticsContext& context = TheOpticsContext();
  OpticsModel& model = TheOpticsModel();
  SpectralArrays* blockPointer = CurrentOpticsBlock();
  if (!model.System || !blockPointer) {
    ShowMessage("The optical calculation has no glazing system to calculate.");
    throw OpticsCalculationStop("no glazing system");
  }
  F4GlzSysRecord& system = *model.System;
  SpectralArrays& block = *blockPointer;
  const int layers = OpticsLayerCount();
  bool singleBand = false;
  const bool bandSpectraUsed = PrepareAngleLayers(layers, singleBand);

  Progress(progress, "Solar Band");
  std::vector<BsdfEngineLayer> engineLayers;
  if (!BuildLayers(block, layers, engineLayers)) throw OpticsCalculationStop("layer without data");
  BsdfEngineSettings settings = BsdfEngineSettings::FromPreferences();
  settings.singleBand = singleBand;
  settings.glazingSystemId = system.ID;
  MultiLayerBsdfResult run;
  GlassRecordScope glassRecords;
  // A glass layer of no library record (a chromogenic layer's switching state, interpolated
  // between its states) chooses its angular model by the thickness and solar values of its layer,
  // as the scalar path does.
  for (int i = 0; i < layers && i < static_cast<int>(engineLayers.size()) && i < kF4GlzSysMaxLayers; ++i) {
    const BsdfEngineLayer& layer = engineLayers[static_cast<std::size_t>(i)];
    if (layer.glassId >= 0 || (layer.kind != kBsdfLayerSpecular && layer.kind != kBsdfLayerDiffusing)) continue;
    const F4LayerRecord& own = system.Layer[static_cast<std::size_t>(i)];
    glassRecords.Keep({static_cast<int>(layer.glassId), true, own.Thickness, own.Tsol, own.Rsolf, own.Rsolb});
  }
  // The glazing system's cache entry takes this run's results (not those of a deflection run).
  CBsdfIDFData* cache = model.DeflectionCalculated ? nullptr : FindOpticsCacheEntry(system.ID);
  // The averaged system matrices are summed band by band, so the run keeps none of its own;
  // when a sum is not a finite number, a second run keeps them and their averaging reports it.
  StreamedAverages streamed;
  BsdfEngineServices services;
  if (!singleBand && (cache || !TheF4Model().MatrixCsvFileName.empty())) {
    const std::vector<double> wavelengths = BsdfRunWavelengths(engineLayers, settings);
    streamed.used = streamed.solar.Begin("Solar", wavelengths, settings.threads) &&
                    streamed.visible.Begin("Photopic", wavelengths, settings.threads);
    if (streamed.used) {
      services.systemSink = [&streamed](std::size_t index, double, const BsdfMatrixSet& matrices) {
        BsdfMatrixAverage::AddToBoth(index, matrices, streamed.solar, streamed.visible);
      };
      // On several threads the sums are split among them by elements, each element's summed in
      // wavelength order as above.
      services.systemSinkSize = [&streamed](int patches) {
        streamed.solar.Size(patches, patches);
        streamed.visible.Size(patches, patches);
      };
      services.systemSinkPart = [&streamed](std::size_t index, const BsdfMatrixSet& matrices, int part, int parts) {
        BsdfMatrixAverage::AddPartToBoth(index, matrices, streamed.solar, streamed.visible, part, parts);
      };
    }
  }
  if (CalcMultiLayerBsdf(engineLayers, settings, services, run) != 0)
    throw OpticsCalculationStop("matrix optics failed");
  if (streamed.used) {
    BsdfMatrixSet check;
    if (!streamed.solar.Finish(check) || !streamed.visible.Finish(check)) {
      streamed.used = false;
      if (CalcMultiLayerBsdf(engineLayers, settings, BsdfEngineServices{}, run) != 0)
        throw OpticsCalculationStop("matrix optics failed");
    }
  }
  if (cache) cache->Basis = run.basis;

  // The grid results take the place of the multi-pane component's.
  const int count = std::min<int>(static_cast<int>(run.wavelengths.size()), kF4MaxWavelengths);
  block.NumWavelengthsOut = static_cast<std::int16_t>(count);
  for (int j = 0; j < count; ++j) {
    const auto ju = static_cast<std::size_t>(j);
    block.WavelengthOut[j + 1] = run.wavelengths[ju];
    block.TOut[j + 1] = run.T[ju];
    block.RfOut[j + 1] = run.Rf[ju];
    block.RbOut[j + 1] = run.Rb[ju];
    for (int i = 0; i < layers; ++i) {
      const double a = run.absorptance[static_cast<std::size_t>(i)][ju];
      block.AbsorptanceOut[i + 1][j + 1] = a;
      context.absorptance[static_cast<std::size_t>(i)][static_cast<std::size_t>(j + 1)] = a;
    }
  }
  // The devices' infrared values are the layers' from here on. A BSDF-file layer's come with
  // its record (read from the file): its slot of the block holds no glass's values, so it takes
  // them too, rather than what the block held from an earlier system.
  for (int i = 0; i < layers && i < static_cast<int>(engineLayers.size()); ++i) {
    if (engineLayers[static_cast<std::size_t>(i)].kind != kBsdfLayerFile) continue;
    const F4LayerRecord& layer = system.Layer[static_cast<std::size_t>(i)];
    block.EmisFront[i + 1] = layer.EmisF;
    block.EmisBack[i + 1] = layer.EmisB;
  }
  for (int i = 0; i < layers && i < static_cast<int>(run.infrared.size()); ++i) {
    const BsdfLayerInfrared& ir = run.infrared[static_cast<std::size_t>(i)];
    if (!ir.fromDevice) continue;
    F4LayerRecord& layer = system.Layer[static_cast<std::size_t>(i)];
    layer.Tir = ir.transmittance;
    layer.EmisF = ir.emissivityFront;
    layer.EmisB = ir.emissivityBack;
    block.EmisFront[i + 1] = ir.emissivityFront;
    block.EmisBack[i + 1] = ir.emissivityBack;
  }

  AverageSystemSolar(system, block, layers, singleBand, progress);
  SystemMatrices(run, singleBand, cache, progress, streamed);

  Progress(progress, "Visible Band");
  AverageSystemVisible(system, block, singleBand, std::min(2, std::max(1, count)), progress);
  BackTransmittance(run, singleBand, count, system);

  system.Color.fill(-1.0f);
  system.Cielab.fill(-1.0f);
  system.Wldom1 = system.Wldom2 = system.Purity1 = system.Purity2 = -1.0f;
  if (bandSpectraUsed) {
    system.Emishout = system.Layer[0].EmisF;
    system.Emishin = system.Layer[static_cast<std::size_t>(layers - 1)].EmisB;
    system.Tuv = system.Tdw_ISO = system.Tdw_K = -1.0f;
    system.TristimX = system.TristimY = system.TristimZ = -1.0f;
    DirectionResults(run, singleBand, layers, {}, cache, out, settings.threads);
    return;
  }
  const bool x = WeightedSpectralAverage("Color_TristimX", block.TOut, system.TristimX, false);
  const bool y = WeightedSpectralAverage("Color_TristimY", block.TOut, system.TristimY, false);
  const bool z = WeightedSpectralAverage("Color_TristimZ", block.TOut, system.TristimZ, false);
  system.Emishout = static_cast<float>(block.EmisFront[1]);
  system.Emishin = static_cast<float>(block.EmisBack[layers]);
  DamageWeightings damage;
  damage.uv = WeightedSpectralAverage("TUV", block.TOut, system.Tuv, false);
  damage.tdw = WeightedSpectralAverage("TDW", block.TOut, system.Tdw_ISO, false);
  damage.tkr = WeightedSpectralAverage("TKR", block.TOut, system.Tdw_K, false);
  DirectionResults(run, singleBand, layers, damage, cache, out, settings.threads);
  if (normalIncidence && x && y && z) {
    CalcSystemColour(system, block);
  }
}

}  // namespace

int CalcBsdfPathOptics(bool normalIncidence, const BsdfDirectionResults& out, bool showProgress) {
  OpticsContext& context = TheOpticsContext();
  std::unique_ptr<orvanta::Orvanta> averaging = orvanta::CreateOrvanta();
  if (!averaging) {
    ShowMessageId(32813);
    return kOpticsComponentsUnavailable;
  }
  struct Release {
    OpticsContext& context;
    ~Release() { context.orvanta = nullptr; }
  } release{context};
  context.orvanta = averaging.get();
  Calculate(normalIncidence, out, showProgress);
  return kOpticsSucceeded;
}

void RegisterBsdfPathOpticalCalcs() {
  SetBsdfPathOpticalCalcs(&CalcBsdfPathOptics);
  // Glass layers' matrices take their angular values from the glass library's model.
  SetGlassAngularRoutine([](long glassId, double angle, double wavelength, double T0, double Rf0, double Rb0,
                            double lower, double upper, GlassAngularValues& out) {
    return CalcGlassAngularRT(static_cast<int>(glassId), angle, wavelength, T0, Rf0, Rb0, lower, upper, out.T,
                              out.Rf, out.Rb, out.k);
  });
}
