#pragma once
// The calculation engine: on the calculation model filled by model building it runs the
// optical calculation of every glazing system of the current window (at normal incidence, or
// at every 10 degrees for the angular results), then the thermal solver for the U-factor
// (winter) and SHGC (summer) conditions, stores the results in the records and, for a window,
// combines frames, edges, dividers and centres of glass.
//
// The optical calculation lives above the engine's own code; it registers its entry points
// here (SetEngineOptics). Until it does, a run that needs optics fails with a message.
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

#include "glzsys/engine/F4Model.h"
#include "glzsys/engine/KelvorCallArgs.h"

inline constexpr int kAngularEntries = 201;
inline constexpr int kAngularHemispherical = 10;
inline constexpr int kMaxBsdfPatches = 200;

// Glazing-system and window status bits set by the engine.
inline constexpr std::int16_t kF4StatusInvalid = 0x10;
inline constexpr std::int16_t kF4StatusOpticsWarning = 0x800;
inline constexpr std::int16_t kF4StatusCollapsedWinter = 0x1000;
inline constexpr std::int16_t kF4StatusCollapsedSummer = 0x2000;

// Results of the matrix (BSDF) optics per basis patch of one glazing-system slot; the thermal
// pass solves one case per patch from them.
struct EngineBsdfResults {
  int patches = 0;
  int layers = 0;
  std::array<float, kMaxBsdfPatches> solarTf{}, solarTb{}, solarRf{}, solarRb{};
  std::array<float, kMaxBsdfPatches> visibleTf{}, visibleTb{}, visibleRf{}, visibleRb{};
  std::array<float, kMaxBsdfPatches> uv{}, tdwIso{}, tdwKrochmann{};
  // Element (patch k, layer l) at k x kF4GlzSysMaxLayers + l.
  std::array<float, kMaxBsdfPatches * kF4GlzSysMaxLayers> layerFrontAbs{}, layerBackAbs{};
  // The centre of each patch (degrees), and the patch that holds the incidence 10 m degrees at
  // azimuth 0, m = 0..9.
  std::array<float, kMaxBsdfPatches> patchTheta{}, patchPhi{};
  std::array<int, 10> anglePatch{};
  // The SHGC of the thermal pass for each incident patch.
  std::array<float, kMaxBsdfPatches> shgc{};
};

// One optical calculation: the current record of the model at one incidence angle.
struct EngineOpticsRequest {
  bool normalIncidence = true;
  int angleIndex = 0;  // 10 x angleIndex degrees
  int slot = 0;        // the glazing system's slot (spectral block, BSDF results)
  SpectralArrays* block = nullptr;
  EngineBsdfResults* bsdf = nullptr;  // written on the matrix path
  // The red, green and blue components (0..255) of the system's colour at normal incidence.
  std::array<float, 3> colour{};
};

// The optical calculation's entry points. run returns 0 on success, 1 for a warning (the
// results stand, status bit 0x800), anything else for a failure already reported.
struct EngineOptics {
  // Points the optics at the current record and the slot's block before the angle loop.
  std::function<void(F4GlzSysRecord& record, int slot, SpectralArrays* block)> prepareSystem;
  // Band values of a layer (0-based) without spectral data, from its normal-incidence values.
  std::function<void(int layer)> resetLayerBandValues;
  // The layers' data at angle index m.
  std::function<void(int angleIndex)> prepareAngle;
  std::function<int(EngineOpticsRequest& request)> run;
};
// Returns the previous registration.
EngineOptics SetEngineOptics(EngineOptics optics);

// Slat geometry of the venetian device of a layer (position 0-based, thickness mm): slat width,
// spacing and curvature radius in mm, angle in degrees, projected slat thickness in mm. The
// shading layers register it; without it a venetian layer gets no slat data.
struct VenetianSlatGeometry {
  float width = 0.0f, angle = 0.0f, spacing = 0.0f, curvature = 0.0f, projectedThickness = 0.0f;
};
using VenetianSlatGeometryFunction = std::function<bool(int position, float thickness, VenetianSlatGeometry& out)>;
void SetVenetianSlatGeometry(VenetianSlatGeometryFunction function);
// The registered function's answer; false without one.
bool GetVenetianSlatGeometry(int position, float thickness, VenetianSlatGeometry& out);

// The engine's per-slot result tables (entry m the angle index m, entry 10 the hemispherical
// value; in BSDF mode the SHGC by patch).
struct EngineAngularTables {
  std::array<float, kAngularEntries> Tvis{}, Routvis{}, Rinvis{}, Tsol{}, Routsol{}, Rinsol{};
  std::array<std::array<float, kAngularEntries>, kF4GlzSysMaxLayers> AbsSol{};
  std::array<float, kAngularEntries> SHGC{}, SHGCDeflection{};
};

// The table of the data files' export run (RunF4CalcForExport), from its U-factor case: per
// solar and wind case (solar 0 and 783 W/m2 outer, wind 0 and 6.71 m/s inner) the outside
// convective and radiative and the inside film coefficients of the first lite (of the last
// outdoor temperature solved), and per case and outdoor temperature (-17.78, 15.56, 26.67 and
// 37.78 degrees C) the window's U-factor and the first lite's centre-of-glass U-factor, W/m2-K.
struct EngineDoe2Table {
  bool filled = false;  // set when the export run's U-factor case finished
  std::array<float, 4> hcout{}, hrout{}, hin{};
  std::array<std::array<float, 4>, 4> uWindow{}, uCenter{};
};

// The engine's working state beside the model's records.
struct EngineState {
  std::array<EngineAngularTables, kF4GlzSysSlots> Angular{};
  std::array<EngineBsdfResults, kF4GlzSysSlots> Bsdf{};
  KelvorArgs Solver;     // the working arrays of the last solve
  EngineDoe2Table Doe2;  // of the last export run
  bool AngularShgcRequested = false;  // set by the reports
  bool DeflectionRun = false;         // SHGC by angle goes to the deflection table
  bool OpticsWarning = false;
  std::array<bool, 2> Collapsed{};    // panes collapsed, per case
  int SolveCount = 0;
  // The solver warnings shown in this run, as (glazing-system slot, code x 2 + case for an
  // incomplete run, code x 2 for a warning): a warning that every patch of a matrix-path
  // system repeats is shown once for the system.
  std::set<std::pair<int, std::int32_t>> WarningsShown;
};
EngineState& TheEngineState();

// The engine: 1 on success, 0 on failure (window status bit 0x10). doThermal 0 runs the optics
// only; skipOptics 1 reuses the optical results in the records.
int f4calc(int doThermal, int ignored, int skipOptics);

// The glazing-system entry: runs the model's current record as a window of one glazing system;
// sets its status bit 0x10 on failure. Returns f4calc's result.
int RunF4CalcForGlzSysEngine(int doThermal, int skipOptics);

// The data-file writers' entry: the fixed export conditions.
int RunF4CalcForExport();

// The one-layer optical run of a glass record (the seam of the glass library): 0 on success.
int RunGlassLayerOptics(int doThermal, int skipOptics);

// Fills the solver's gas and layer arrays of the current record from the gas set of a slot.
void PrepareKelvorGasArrays(int slot);

// The relative heat gain (W/m2) from the SHGC-run U-factor and shading coefficient.
inline float RelativeHeatGain(float uvalSummer, float scSummer) { return uvalSummer * 7.78f + scSummer * 630.9f; }
