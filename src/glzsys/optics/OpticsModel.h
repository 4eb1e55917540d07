#pragma once
// What the optical calculation reads and writes of the calculation model. The engine points it
// at the glazing system being calculated (its record, its layer records, the spectral blocks of
// the glazing-system slots) before the angle loop; SetLayerDataOffset picks the block in use.
#include <array>
#include <cstdint>

#include "glzsys/records/F4GlzSysRecord.h"
#include "glzsys/records/F4Records.h"

inline constexpr int kOpticsBlockSlots = 2;

struct OpticsModel {
  // The glazing system being calculated: ID and NLayers are read, the optical results written.
  F4GlzSysRecord* System = nullptr;
  // Its layer records (normal-incidence values), System->NLayers of them, outdoor layer first.
  const F4LayerRecord* Layers = nullptr;
  // The spectral block of each glazing-system slot.
  std::array<SpectralArrays*, kOpticsBlockSlots> Blocks{};
  // The system holds a scattering layer (shading layer or diffusing glass).
  bool HasScatteringLayers = false;
  // Glass deflection is calculated for the system (no optics-cache record is filled then).
  bool DeflectionCalculated = false;
};

// The one optics view of the process.
OpticsModel& TheOpticsModel();

// The block SetLayerDataOffset selected (null when it names no block).
SpectralArrays* CurrentOpticsBlock();
// The number of layers of the system, limited to 0..kF4MaxLayers (0 without a system).
int OpticsLayerCount();
// True when the layer record (0-based) has spectral data.
bool LayerHasSpectralData(int layerIndex);
// The solar absorptance result of a layer (0-based) of the record.
void SetLayerSolarAbsorptance(F4GlzSysRecord& record, int layerIndex, float value);
float LayerSolarAbsorptance(const F4GlzSysRecord& record, int layerIndex);
