#pragma once
// The calculation engine's glazing-system record: one glazing system as model building fills it
// from the database (layers, gaps and gases, sizes, deflection inputs) and as the engine leaves
// it (results per system, layer and gap). Plain values only, so that records copy as they are.
// Lengths in mm, temperatures in degrees C unless stated.
#include <array>
#include <cstdint>

#include "glzsys/records/F4Records.h"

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

inline constexpr int kF4NameLength = 255;

// Layer kinds of LayerType.
inline constexpr std::int16_t kF4LayerGlass = 0;
inline constexpr std::int16_t kF4LayerHorizontalVenetian = 1;
inline constexpr std::int16_t kF4LayerWoven = 2;
inline constexpr std::int16_t kF4LayerPerforated = 3;
inline constexpr std::int16_t kF4LayerDiffusing = 4;
inline constexpr std::int16_t kF4LayerBsdf = 5;
inline constexpr std::int16_t kF4LayerVerticalVenetian = 6;

// Bit of LayerStatus for a layer mounted reversed.
inline constexpr std::int16_t kF4LayerFlipped = 0x2;

struct F4GlzSysRecord {
  std::int16_t Status = 0;  // bit 0x400: no SHGC; 0x800..0x8FF the engine's own status values
  std::int32_t Timestamp = 0;
  std::int32_t EnvTimestamp = 0;
  std::int32_t ID = 0;
  std::int32_t NLayers = 0;
  std::int32_t ChromicsIndex = 0;
  char16_t Name[kF4NameLength + 1] = {};
  std::int32_t EnvConditions = 0;
  float Tilt = 0.0f;  // degrees

  // Layers (glass or shading) and gaps; gap k lies behind layer k.
  std::array<std::int32_t, kF4GlzSysMaxLayers> LayerID{};
  std::array<std::int32_t, kF4GlzSysMaxLayers> LayerTimestamp{};
  std::array<std::int16_t, kF4GlzSysMaxLayers> LayerStatus{};  // kF4LayerFlipped for a reversed layer
  std::array<float, kF4GlzSysMaxLayers> LayerThickness{};
  std::array<float, kF4GlzSysMaxLayers> LayerConductivity{};  // W/m-K
  std::array<std::int16_t, kF4GlzSysMaxLayers> LayerType{};
  std::array<std::int32_t, kF4GlzSysMaxGaps + 1> GapID{};
  std::array<std::int32_t, kF4GlzSysMaxGaps + 1> GapTimestamp{};
  std::array<float, kF4GlzSysMaxGaps> GapWidth{};
  std::array<float, kF4GlzSysMaxGaps> GapPressure{};  // Pa
  std::array<std::int16_t, kF4GlzSysMaxGaps> GapVentilated{};
  std::array<float, kF4GlzSysMaxGaps> Vvent{}, Tvent{};
  std::array<float, kF4GlzSysMaxGaps> GapKeff{}, GapKeffNoPillar{};
  std::array<F4LayerRecord, kF4GlzSysMaxLayers> Layer{};
  std::array<F4GasRecord, kF4GlzSysMaxGaps> GapGas{};
  // Entry 0 the system's name, 1..10 the layers' names; the gaps' names.
  char16_t Names[kF4GlzSysMaxLayers + 1][kF4NameLength] = {};
  char16_t GapNames[kF4GlzSysMaxGaps][kF4NameLength] = {};
  std::array<std::int32_t, kF4GlzSysMaxLayers> LayerRecalc{};

  // Shading layers: ID group, convection scalar and opening areas (m2).
  std::array<std::int32_t, kF4GlzSysMaxLayers> LayerIDGroup{};
  std::array<float, kF4GlzSysMaxLayers> ConvectionFactor{};
  std::array<float, kF4GlzSysMaxLayers> Ah{}, Atop{}, Abot{}, Al{}, Ar{};
  std::int32_t HasShadingLayers = 0;  // shading layers or BSDF results needed

  float IGHeight = 0.0f, IGWidth = 0.0f;  // glazing size, mm

  // Deflection: 0 none, 1 initial pressure and temperature, 2 measured deflected gap widths.
  std::int16_t DeflectionModel = 0;
  double Pa = 0.0, Pini = 0.0, Tini = 0.0;  // Pa, Pa, degrees C
  std::array<double, kF4GlzSysMaxGaps> MeasuredGapWidth{};
  std::array<double, kF4GlzSysMaxLayers> YoungsModulus{}, PoissonsRatio{};

  float Keff = 0.0f, Thickness = 0.0f;
  float UvalCenterWinter = 0.0f, UvalCenterSummer = 0.0f;
  float SHGC = 0.0f, SCWinter = 0.0f, SCSummer = 0.0f;
  float RHInsideWinter = 0.0f, RHInsideSummer = 0.0f, RHOutsideWinter = 0.0f, RHOutsideSummer = 0.0f;
  float RelHeatGain = 0.0f;
  float Tsol = 0.0f, Routsol = 0.0f, Rinsol = 0.0f, Tvis = 0.0f, Rinvis = 0.0f, Routvis = 0.0f;
  // The back transmittance at normal incidence, where the run tells it apart from the front one
  // (the matrix path); below 0 otherwise, where both sides of the specular layers transmit alike.
  float Tbsol = -1.0f, Tbvis = -1.0f;
  float Tdw_K = 0.0f, Tdw_ISO = 0.0f, Tuv = 0.0f, Tir = 0.0f;
  float Emishout = 0.0f, Emishin = 0.0f;
  float HoutWinter = 0.0f, HoutSummer = 0.0f, HinWinter = 0.0f, HinSummer = 0.0f;
  float HCinWinter = 0.0f, HRinWinter = 0.0f, HCinSummer = 0.0f, HRinSummer = 0.0f;
  float HCoutWinter = 0.0f, HRoutWinter = 0.0f, HCoutSummer = 0.0f, HRoutSummer = 0.0f;
  float ToutWinter = 0.0f, ToutSummer = 0.0f, TinWinter = 0.0f, TinSummer = 0.0f;
  float SolarWinter = 0.0f, SolarSummer = 0.0f;
  std::array<float, 6> Cielab{};
  float Wldom1 = 0.0f, Wldom2 = 0.0f, Purity1 = 0.0f, Purity2 = 0.0f;
  // Averages of the transmittance under the three colour weightings.
  float TristimX = 0.0f, TristimY = 0.0f, TristimZ = 0.0f;
  // Transmitted CIE X, Y, Z, then the red, green and blue components (0 to 255) of the
  // system's colour.
  std::array<float, 6> Color{};

  std::array<F4GlzSysLayerResults, kF4GlzSysMaxLayers> LayerResults{};
  // The effective conductivity of layer k (from 0) of the U-factor run, held with its other results.
  float& LayerKeff(std::size_t k) { return LayerResults.at(k).Keff; }
  float LayerKeff(std::size_t k) const { return LayerResults.at(k).Keff; }
  // Layer deflections (mm) and deflected gap widths (mm) of the U-factor run and the SHGC run.
  std::array<double, kF4GlzSysMaxLayers> LayerDeflection{}, LayerDeflectionSHGC{};
  std::array<double, kF4GlzSysMaxGaps> DeflectedGapWidth{}, DeflectedGapWidthSHGC{};

  // Thermal results kept per run (0 U-factor, 1 SHGC) as the solver gives them: surface
  // temperatures (K) and the second surface values, two per layer, which go back to the solver
  // as start values of the next solve of the run; the heat flux of the run (W/m2).
  std::array<std::array<float, 2 * kF4GlzSysMaxLayers>, 2> SurfaceTemp{}, SurfaceAux{};
  std::array<float, 2> HeatFlux{};
  // Solver outputs of the last solve: fluxes, coefficients per plane (0 outdoor, n indoor),
  // radiosities.
  std::array<float, 2 * kF4GlzSysMaxLayers + 1> SurfaceHeatFlux{};
  std::array<float, kF4GlzSysMaxLayers + 1> HCGap{}, HRGap{};
  std::array<float, 2 * kF4GlzSysMaxLayers + 2> Radiosity{};
  // Shade ratios of the U-factor run (1, 1, 0 without shades) and, per layer, the convective
  // effective conductivity of the gaps beside a shading layer.
  float ShadeEmisRatioOut = 1.0f, ShadeEmisRatioIn = 1.0f;
  float ShadeHcRatioOut = 1.0f, ShadeHcRatioIn = 1.0f;
  float HcWithoutShadeOut = 0.0f, HcWithoutShadeIn = 0.0f;
  std::array<float, kF4GlzSysMaxLayers> ShadeGapKeffConv{};
  // The two values the solver keeps from one solve to the next.
  float SolverKept70 = 0.0f, SolverKept71 = 0.0f;
};
