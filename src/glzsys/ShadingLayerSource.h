#pragma once
// What the glazing-system code needs of a shading layer before the shading-layer records
// exist in this program: the shading subsystem registers a lookup at start-up. Without one
// every shading layer counts as missing, so that its system is reported out of date and its
// calculation model cannot be built.
#include <cstdint>
#include <optional>
#include <string>

// Shading-layer type codes.
inline constexpr std::int32_t kShadingLayerTypeHorizontalVenetian = 0;
inline constexpr std::int32_t kShadingLayerTypeDiffusing = 1;
inline constexpr std::int32_t kShadingLayerTypeBsdfFile = 2;
inline constexpr std::int32_t kShadingLayerTypeWoven = 3;
inline constexpr std::int32_t kShadingLayerTypeFrittedGlass = 4;
inline constexpr std::int32_t kShadingLayerTypeVerticalVenetian = 5;
inline constexpr std::int32_t kShadingLayerTypePerforated = 6;
inline constexpr std::int32_t kShadingLayerTypeKaldeModel = 7;

struct ShadingLayerInfo {
  std::int32_t ID = 0;
  std::int32_t Type = 0;
  bool TypeIsNull = false;       // the record stores no type at all (Type reads 0 then)
  std::int32_t Status = 0;
  std::int32_t Timestamp = 0;
  std::string Name;
  std::string BSDFPath;          // as stored
  std::string AbsoluteBSDFPath;  // resolved; empty when none is stored
  std::string OpticsBSDFPath;    // the file the layer's matrices come from (generated for cellular layers)
  bool HasShadeMaterial = false; // the shade material exists
  std::int32_t ShadeMaterialTimestamp = 0;
  float LayerThickness = 0;      // overall thickness of the layer, mm
  float MaterialThickness = 0;   // thickness of its material, mm
  float Conductivity = 0;        // W/m-K
  float PermeabilityFactor = 0;
  float ConvectionFactor = 0;
  float OpticalOpenness = 0;     // open fraction passing light unscattered (BSDF-file layers)
};

struct F4GlzSysRecord;

// Prepares the calculation record of the shading layer at position (0-based) of a glazing
// system: its BSDF file check, its optical layer record and its shade-device entry. 0 on
// success, -1 on failure (after the preparer's own message).
using ShadingLayerPreparer = int (*)(const ShadingLayerInfo& layer, int position, bool flipped, int slot,
                                     F4GlzSysRecord* record);
ShadingLayerPreparer SetShadingLayerPreparer(ShadingLayerPreparer preparer);
ShadingLayerPreparer GetShadingLayerPreparer();

using ShadingLayerLookup = std::optional<ShadingLayerInfo> (*)(std::int32_t id);

// Registers the lookup (null removes it); returns the previous one.
ShadingLayerLookup SetShadingLayerLookup(ShadingLayerLookup lookup);
// The shading layer of the ID, or nothing when it is missing or no lookup is registered.
std::optional<ShadingLayerInfo> FindShadingLayer(std::int32_t id);
// Whether a lookup is registered (the shading-layer records are part of the program).
bool HasShadingLayerLookup();
