/*
 * Gives the optical calculation checked access to its current model: the selected spectral block,
 * the layer count and the per-layer solar absorptance. The block is picked by the offset held in
 * the engine inputs, not in the model itself.
 */
#include "glzsys/optics/OpticsModel.h"

#include "base/CalcStateSet.h"

#include <algorithm>

OpticsModel& TheOpticsModel() { return CurrentCalcState<OpticsModel>(); }

SpectralArrays* CurrentOpticsBlock() {
  const int offset = TheF4Engine().LayerDataOffset;
  // Only offsets 0 and 1 name a slot; a slot whose pointer was not set also yields null.
  if (offset < 0 || offset >= kOpticsBlockSlots) return nullptr;
  return TheOpticsModel().Blocks[static_cast<std::size_t>(offset)];
}

int OpticsLayerCount() {
  const F4GlzSysRecord* system = TheOpticsModel().System;
  return system ? std::clamp<int>(system->NLayers, 0, kF4MaxLayers) : 0;
}

bool LayerHasSpectralData(int layerIndex) {
  const OpticsModel& model = TheOpticsModel();
  if (!model.Layers || layerIndex < 0 || layerIndex >= OpticsLayerCount()) return false;
  return model.Layers[layerIndex].SpectralDataKind != 0;
}

// An index outside 0..9 is ignored here, and the matching read returns 0.
void SetLayerSolarAbsorptance(F4GlzSysRecord& record, int layerIndex, float value) {
  if (layerIndex >= 0 && layerIndex < kF4GlzSysMaxLayers)
    record.LayerResults[static_cast<std::size_t>(layerIndex)].AbsSol = value;
}

float LayerSolarAbsorptance(const F4GlzSysRecord& record, int layerIndex) {
  if (layerIndex < 0 || layerIndex >= kF4GlzSysMaxLayers) return 0.0f;
  return record.LayerResults[static_cast<std::size_t>(layerIndex)].AbsSol;
}
