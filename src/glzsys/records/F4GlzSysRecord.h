#pragma once
// The calculation engine's glazing-system record: the values a deflection run leaves in it that
// the deflection result tables store. The glazing-system calculation owns the record and adds
// the rest of its fields.
#include <array>
#include <cstdint>

inline constexpr int kF4GlzSysMaxLayers = 10;
inline constexpr int kF4GlzSysMaxGaps = 9;

// Per-layer results.
struct F4GlzSysLayerResults {
  float T1Uval = 0.0f;  // front (outdoor-facing) surface temperature, U-factor run
  float T2Uval = 0.0f;  // back surface temperature, U-factor run
  float T1SHGC = 0.0f;  // the same of the SHGC run
  float T2SHGC = 0.0f;
  float AbsSol = 0.0f;  // solar absorptance
  float Keff = 0.0f;    // effective conductivity, W/m-K
  std::int32_t GlassTimestamp = 0;
};

struct F4GlzSysRecord {
  std::int16_t Status = 0;  // bit 0x400: no SHGC; 0x800..0x8FF the engine's own status values
  std::int32_t Timestamp = 0;
  std::int32_t EnvTimestamp = 0;
  std::int32_t ID = 0;
  std::int32_t NLayers = 0;

  float Keff = 0.0f, Thickness = 0.0f;
  float UvalCenterWinter = 0.0f, UvalCenterSummer = 0.0f;
  float SHGC = 0.0f, SCWinter = 0.0f, SCSummer = 0.0f;
  float RHInsideWinter = 0.0f, RHInsideSummer = 0.0f, RHOutsideWinter = 0.0f, RHOutsideSummer = 0.0f;
  float RelHeatGain = 0.0f;
  float Tsol = 0.0f, Routsol = 0.0f, Rinsol = 0.0f, Tvis = 0.0f, Rinvis = 0.0f, Routvis = 0.0f;
  float Tdw_K = 0.0f, Tdw_ISO = 0.0f, Tuv = 0.0f, Tir = 0.0f;
  float Emishout = 0.0f, Emishin = 0.0f;
  float HoutWinter = 0.0f, HoutSummer = 0.0f, HinWinter = 0.0f, HinSummer = 0.0f;
  float HCinWinter = 0.0f, HRinWinter = 0.0f, HCinSummer = 0.0f, HRinSummer = 0.0f;
  float HCoutWinter = 0.0f, HRoutWinter = 0.0f, HCoutSummer = 0.0f, HRoutSummer = 0.0f;
  float ToutWinter = 0.0f, ToutSummer = 0.0f, TinWinter = 0.0f, TinSummer = 0.0f;
  float SolarWinter = 0.0f, SolarSummer = 0.0f;
  std::array<float, 6> Cielab{};
  float Wldom1 = 0.0f, Wldom2 = 0.0f, Purity1 = 0.0f, Purity2 = 0.0f;

  std::array<F4GlzSysLayerResults, kF4GlzSysMaxLayers> Layer{};
  // Layer deflections (mm) and deflected gap widths (mm) of the U-factor run and the SHGC run.
  std::array<double, kF4GlzSysMaxLayers> LayerDeflection{}, LayerDeflectionSHGC{};
  std::array<double, kF4GlzSysMaxGaps> GapWidth{}, GapWidthSHGC{};
};
