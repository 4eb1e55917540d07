/*
 * Supplies the engine with the functions of its angle loop and returns each angle's results in the
 * engine's own layout. They work through the one optics model and depend on order: the system step
 * binds the record, its layers and the spectral block and saves the normal-incidence spectra, the
 * angle step restores those before deriving the next angle, and the run calculates on what both
 * left there. Bsdf results go straight into the request's arrays where it has them; just the layer
 * absorptances are repacked.
 */
#include "glzsys/optics/EngineOptics.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "glzsys/engine/CalcEngine.h"
#include "glzsys/optics/AngularLayerData.h"
#include "glzsys/optics/OpticalCalcs.h"
#include "glzsys/optics/OpticsCache.h"
#include "glzsys/optics/OpticsModel.h"

namespace {

// A slot outside 0 to kOpticsBlockSlots - 1 leaves the model's blocks as they were.
// SaveNormalSpectra takes no arguments, so the model must point at this system before it is
// called.
void PrepareSystem(F4GlzSysRecord& record, int slot, SpectralArrays* block) {
  OpticsModel& model = TheOpticsModel();
  model.System = &record;
  model.Layers = record.Layer.data();
  if (slot >= 0 && slot < kOpticsBlockSlots) model.Blocks[static_cast<std::size_t>(slot)] = block;
  model.HasScatteringLayers = record.HasShadingLayers != 0;
  model.DeflectionCalculated = record.DeflectionModel != 0;
  SaveNormalSpectra();
}

// Every angle starts from the normal-incidence data: the spectra saved before the loop and
// the band values of the layer records (the angle before overwrote both).
void PrepareAngle(int angleIndex) {
  RestoreNormalSpectra();
  for (int i = 0; i < OpticsLayerCount(); ++i)
    if (!LayerHasSpectralData(i)) ResetLayerBandValues(i);
  CalcAngularSpectralData(angleIndex);
}

int RunAngle(EngineOpticsRequest& request) {
  // The optics write layer absorptances by direction with a stride of kMaxBsdfResultLayers;
  // the engine keeps them with a stride of kF4GlzSysMaxLayers.
  // Only the matrix path writes and reads them, so only it pays for clearing them.
  thread_local std::vector<float> front(static_cast<std::size_t>(kMaxBsdfDirections * kMaxBsdfResultLayers));
  thread_local std::vector<float> back(front.size());
  const bool bsdfPath = IsBsdfPath();
  if (bsdfPath) {
    std::fill(front.begin(), front.end(), 0.0f);
    std::fill(back.begin(), back.end(), 0.0f);
  }
  // The calculation is handed pointers to result arrays in any case, so a request without bsdf
  // gets a set that is dropped on return.
  std::unique_ptr<EngineBsdfResults> scratch;
  if (!request.bsdf) scratch = std::make_unique<EngineBsdfResults>();
  EngineBsdfResults& b = request.bsdf ? *request.bsdf : *scratch;
  int directions = b.patches;
  int layers = b.layers;
  const int result = RunOpticalCalcs(request.normalIncidence ? 1 : 0, &directions, &layers, front.data(), back.data(),
                                     b.solarTf.data(), b.solarTb.data(), b.solarRf.data(), b.solarRb.data(),
                                     b.visibleTf.data(), b.visibleTb.data(), b.visibleRf.data(), b.visibleRb.data(),
                                     b.uv.data(), b.tdwIso.data(), b.tdwKrochmann.data(), bsdfPath ? 1 : 0,
                                     b.patchTheta.data(), b.patchPhi.data(), b.anglePatch.data());
  // The counts went into local variables, so a failed run leaves those of the request unchanged.
  if (result != kOpticsSucceeded) return result;
  if (bsdfPath) {
    b.patches = std::clamp(directions, 0, kMaxBsdfPatches);
    b.layers = std::clamp(layers, 0, kF4GlzSysMaxLayers);
    for (int k = 0; k < b.patches; ++k) {
      for (int l = 0; l < b.layers; ++l) {
        // For direction 2 and layer 1 this reads element 2 * kMaxBsdfResultLayers + 1 and writes
        // element 2 * kF4GlzSysMaxLayers + 1.
        const auto from = static_cast<std::size_t>(k * kMaxBsdfResultLayers + l);
        const auto to = static_cast<std::size_t>(k * kF4GlzSysMaxLayers + l);
        b.layerFrontAbs[to] = front[from];
        b.layerBackAbs[to] = back[from];
      }
    }
  }
  if (request.normalIncidence && TheOpticsModel().System) {
    // Elements 3 to 5 are the red, green and blue of the transmitted colour; the specular path
    // leaves -1 there when it has no colour.
    const auto& colour = TheOpticsModel().System->Color;
    request.colour = {colour[3], colour[4], colour[5]};
  }
  return 0;
}

void CreateCacheEntry(std::int32_t glazingSystemID) { CreateOpticsCacheRecord(glazingSystemID); }

}  // namespace

void RegisterEngineOptics() {
  EngineOptics optics;
  optics.prepareSystem = PrepareSystem;
  optics.resetLayerBandValues = ResetLayerBandValues;
  optics.prepareAngle = PrepareAngle;
  optics.run = RunAngle;
  SetEngineOptics(std::move(optics));
  SetOpticsCacheEntryCreator(CreateCacheEntry);
}
