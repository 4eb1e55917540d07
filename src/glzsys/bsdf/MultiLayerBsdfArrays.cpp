// The multi-layer optics called with the spectral block's arrays.
#include <algorithm>

#include "base/MessageRoutines.h"
#include "glzsys/ShadingLayerSource.h"
#include "glzsys/bsdf/MultiLayerBsdf.h"

namespace {

// Element i (lower bound 1) of row, 0 where the row is shorter.
double At(const BsdfLayerTable& table, std::size_t layer, std::size_t i) {
  // A missing row reads as 0 as well, so tables with fewer rows than layers need no check by the
  // caller.
  if (layer >= table.size() || i >= table[layer].size()) return 0.0;
  return table[layer][i];
}

// The layers of the run from the arrays; false (after a message) when one cannot be made.
bool LayersFromArrays(int layerCount, const std::vector<std::int16_t>& pointCounts, const BsdfLayerTable& wavelengths,
                      const BsdfLayerTable& T, const BsdfLayerTable& Rf, const BsdfLayerTable& Rb,
                      const std::vector<int>& kinds, const std::vector<long>& sources,
                      std::vector<BsdfEngineLayer>& layers) {
  // A negative layer count becomes an empty list, and the function then returns true without
  // reading the arrays.
  layers.assign(static_cast<std::size_t>(std::max(layerCount, 0)), {});
  for (std::size_t i = 0; i < layers.size(); ++i) {
    BsdfEngineLayer& layer = layers[i];
    // The parallel arrays may be shorter than the layer count: a layer without a kind is specular,
    // one without a source gets ID 0.
    layer.kind = i < kinds.size() ? kinds[i] : kBsdfLayerSpecular;
    const long source = i < sources.size() ? sources[i] : 0;
    // The 16-bit count can be negative or too large, so it is clamped before it sets the length of
    // the loop.
    const int points = std::clamp<int>(i < pointCounts.size() ? pointCounts[i] : 0, 0, kMaxBsdfWavelengths);
    // The arrays count from 1 and the engine's vectors from 0: with 3 points, elements 1 to 3
    // become entries 0 to 2.
    for (int j = 1; j <= points; ++j) {
      const auto ju = static_cast<std::size_t>(j);
      layer.wavelengths.push_back(At(wavelengths, i, ju));
      layer.T.push_back(At(T, i, ju));
      layer.Rf.push_back(At(Rf, i, ju));
      layer.Rb.push_back(At(Rb, i, ju));
    }
    if (layer.kind == kBsdfLayerFile) {
      layer.shadingLayerId = source;
      const auto info = FindShadingLayer(static_cast<std::int32_t>(source));
      // A layer of the file kind cannot be calculated without its path, so an unknown record and
      // an empty path both end the run.
      if (!info || info->OpticsBSDFPath.empty()) {
        ShowMessage("Error: the BSDF file of the shading layer " + std::to_string(source) + " (layer " +
                    std::to_string(i + 1) + ") is not known.");
        return false;
      }
      layer.bsdfPath = info->OpticsBSDFPath;
      layer.openness = info->OpticalOpenness;
    } else {
      layer.glassId = source;
    }
  }
  return true;
}

}  // namespace

int CalcMultiLayerBsdfArrays(int layerCount, const std::vector<std::int16_t>& pointCounts,
                             const BsdfLayerTable& wavelengths, const BsdfLayerTable& T, const BsdfLayerTable& Rf,
                             const BsdfLayerTable& Rb, const std::vector<int>& kinds,
                             const std::vector<long>& sources, const BsdfEngineSettings& settings, int& count,
                             std::vector<double>& wavelengthsOut, std::vector<double>& TOut,
                             std::vector<double>& RfOut, std::vector<double>& RbOut, BsdfLayerTable& absorptances,
                             std::vector<std::unique_ptr<WavelengthMatrixSet>>& results,
                             std::vector<SystemBsdfResult>& resultArray) {
  // One element more than the wavelength limit, because element 0 stays unused.
  const std::size_t full = static_cast<std::size_t>(kMaxBsdfWavelengths) + 1;
  count = 0;
  wavelengthsOut.assign(full, 0.0);
  TOut.assign(full, 0.0);
  RfOut.assign(full, 0.0);
  RbOut.assign(full, 0.0);
  // There is one row per layer, at most kMaxBsdfLayers; the copy loop below also stops at this row
  // count.
  absorptances.assign(static_cast<std::size_t>(std::clamp(layerCount, 0, kMaxBsdfLayers)), std::vector<double>(full, 0.0));
  results.clear();
  resultArray.clear();
  int result = -1;
  try {
    std::vector<BsdfEngineLayer> layers;
    if (!LayersFromArrays(layerCount, pointCounts, wavelengths, T, Rf, Rb, kinds, sources, layers)) {
      // With count at 0 the wavelength array shrinks to its unused element; the value arrays keep
      // their full length of zeros.
      wavelengthsOut.resize(1);
      return -1;
    }
    MultiLayerBsdfResult run;
    result = CalcMultiLayerBsdf(layers, settings, BsdfEngineServices{}, run);
    // The cap keeps the largest index written, count itself, within the arrays of
    // kMaxBsdfWavelengths + 1 elements.
    count = static_cast<int>(std::min<std::size_t>(run.wavelengths.size(), kMaxBsdfWavelengths));
    for (int j = 0; j < count; ++j) {
      const auto ju = static_cast<std::size_t>(j);
      wavelengthsOut[ju + 1] = run.wavelengths[ju];
      // A value vector shorter than the wavelengths leaves zeros for its missing points.
      TOut[ju + 1] = ju < run.T.size() ? run.T[ju] : 0.0;
      RfOut[ju + 1] = ju < run.Rf.size() ? run.Rf[ju] : 0.0;
      RbOut[ju + 1] = ju < run.Rb.size() ? run.Rb[ju] : 0.0;
      for (std::size_t i = 0; i < absorptances.size() && i < run.absorptance.size(); ++i)
        if (ju < run.absorptance[i].size()) absorptances[i][ju + 1] = run.absorptance[i][ju];
    }
    results = std::move(run.sets);
    resultArray = std::move(run.systems);
  } catch (...) {
    // An exception becomes the code -1 here; whatever was stored before it stays in the outputs.
    result = -1;
  }
  // The wavelength array keeps the count's points (and the unused element 0).
  wavelengthsOut.resize(static_cast<std::size_t>(count) + 1);
  return result;
}
