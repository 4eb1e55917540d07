/*
 * Runs the optical and thermal calculation of a window or of a single glazing system. f4calc
 * checks the input, sends each system through OpticalPass, which stores values by angle or by
 * basis patch, and then lets ThermalPass solve the U-factor case before the SHGC case.
 * PrepareSolve, the solver call, HandleResultCode and StoreSolve make up one solve. They share
 * model.Current and the argument block in the engine state, so the right record must be current
 * first. In window mode records travel from the system table into Current and back. The Run
 * functions set up the model around f4calc.
 */
#include "glzsys/engine/CalcEngine.h"

#include "base/CalcStateSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "platform/kelvor/KelvorResult.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "glzsys/engine/CellularShadeIteration.h"
#include "glzsys/engine/EngineDebugFiles.h"
#include "glzsys/engine/WindowCombination.h"
#include "glzsys/optics/EngineServices.h"
#include "glzsys/optics/HemisphericalIntegral.h"

namespace {

// Registered from the application object's constructor, itself a static object: held in
// function statics so that their construction cannot come after (and wipe) the registration.
EngineOptics& TheOptics() {
  static EngineOptics optics;
  return optics;
}
VenetianSlatGeometryFunction& TheSlatGeometry() {
  static VenetianSlatGeometryFunction function;
  return function;
}

constexpr float kZeroC = 273.15f;

std::u16string WideOf(const std::string& text) {
  char16_t buffer[1024] = {};
  CopyToWideBuffer(buffer, 1024, text);
  return buffer;
}

std::size_t Layers(const F4GlzSysRecord& r) {
  // The clamp keeps loops over the layers inside the fixed arrays whatever count the record
  // carries.
  return static_cast<std::size_t>(std::clamp(r.NLayers, 0, kF4GlzSysMaxLayers));
}

bool WindowMode() { return !TheF4Model().GlazingSystemMode; }

int GlazingSystemCount() {
  const F4Model& model = TheF4Model();
  // Glazing-system mode always has one system; a window has at least one and no more than there
  // are slots.
  if (!WindowMode()) return 1;
  return std::clamp<int>(model.Window.NGlazingSystems, 1, kF4GlzSysSlots);
}

// Model building fills the table in window mode; in glazing-system mode the current record is
// the only entry.
F4GlzSysRecord& TableEntry(int z) { return TheF4Model().GlzSysTable[static_cast<std::size_t>(z)]; }

void ClearOpticalResults(F4GlzSysRecord& r) {
  r.Tsol = r.Routsol = r.Rinsol = r.Tvis = r.Routvis = r.Rinvis = 0.0f;
  r.Tbsol = r.Tbvis = -1.0f;
  r.Tdw_K = r.Tdw_ISO = r.Tuv = r.Tir = r.Emishout = r.Emishin = 0.0f;
  r.Cielab = {};
  r.Wldom1 = r.Wldom2 = r.Purity1 = r.Purity2 = 0.0f;
  // Goes over every layer entry of the record, not only those in use, since this runs for a system
  // without layers.
  for (auto& layer : r.LayerResults) layer.AbsSol = 0.0f;
}

void StoreAngle(EngineAngularTables& t, const F4GlzSysRecord& r, int m) {
  const auto put = [m](std::array<float, kAngularEntries>& table, float value) {
    // Small negative results are raised to 0 before they enter the table.
    table[static_cast<std::size_t>(m)] = std::max(value, 0.0f);
  };
  put(t.Tvis, r.Tvis);
  put(t.Routvis, r.Routvis);
  put(t.Rinvis, r.Rinvis);
  put(t.Tsol, r.Tsol);
  put(t.Routsol, r.Routsol);
  put(t.Rinsol, r.Rinsol);
  for (std::size_t k = 0; k < Layers(r); ++k) put(t.AbsSol[k], r.LayerResults[k].AbsSol);
}

void StoreHemispherical(EngineAngularTables& t, std::size_t layers) {
  const auto hemi = [](std::array<float, kAngularEntries>& table) {
    // Reads the whole angle table, so the rows of all angles must be stored before this runs.
    table[kAngularHemispherical] = static_cast<float>(HemisphericalIntegral(table.data()));
    // Entry 11 is solved like the others; it carries the hemispherical value as well.
    table[kAngularHemispherical + 1] = table[kAngularHemispherical];
  };
  hemi(t.Tvis);
  hemi(t.Routvis);
  hemi(t.Rinvis);
  hemi(t.Tsol);
  hemi(t.Routsol);
  hemi(t.Rinsol);
  for (std::size_t k = 0; k < layers; ++k) hemi(t.AbsSol[k]);
}

// The matrix path: the glazing system's matrices hold every incidence, so its angle rows are
// the directional-hemispherical values of the patch that holds 10 m degrees at azimuth 0 (no
// angular model of the layers' spectra, which would turn a scattering layer into a mirror).
// At 90 degrees the light grazes the outer surface: nothing enters, everything is reflected.
void StoreBsdfAngles(EngineAngularTables& t, const EngineBsdfResults& b, std::size_t layers) {
  constexpr auto grazing = static_cast<std::size_t>(9);
  for (std::size_t m = 0; m < grazing; ++m) {
    // The patch index is held between 0 and the last patch; without patches it becomes 0 rather
    // than -1.
    const auto k = static_cast<std::size_t>(std::clamp(b.anglePatch[m], 0, std::max(b.patches - 1, 0)));
    t.Tsol[m] = std::max(b.solarTf[k], 0.0f);
    t.Routsol[m] = std::max(b.solarRf[k], 0.0f);
    t.Rinsol[m] = std::max(b.solarRb[k], 0.0f);
    t.Tvis[m] = std::max(b.visibleTf[k], 0.0f);
    t.Routvis[m] = std::max(b.visibleRf[k], 0.0f);
    t.Rinvis[m] = std::max(b.visibleRb[k], 0.0f);
    // The absorptances lie patch by patch with room for the maximum number of layers: layer l of
    // patch k is at k times that maximum plus l.
    for (std::size_t l = 0; l < layers; ++l)
      t.AbsSol[l][m] = std::max(b.layerFrontAbs[k * kF4GlzSysMaxLayers + l], 0.0f);
  }
  t.Tsol[grazing] = t.Tvis[grazing] = 0.0f;
  t.Routsol[grazing] = t.Rinsol[grazing] = t.Routvis[grazing] = t.Rinvis[grazing] = 1.0f;
  for (std::size_t l = 0; l < layers; ++l) t.AbsSol[l][grazing] = 0.0f;
}

// The SHGC rows of the matrix path from the SHGC of each patch; none at grazing incidence.
// Without sun every row is -1, as the SHGC itself.
void StoreBsdfShgcAngles(std::array<float, kAngularEntries>& table, const EngineBsdfResults& b) {
  const auto patchOf = [&](std::size_t m) {
    return static_cast<std::size_t>(std::clamp(b.anglePatch[m], 0, std::max(b.patches - 1, 0)));
  };
  // StoreSolve writes -1 for a solve without sun, so a negative value at the patch of normal
  // incidence speaks for the whole table.
  const bool noSun = b.shgc[patchOf(0)] < 0.0f;
  for (std::size_t m = 0; m < 9; ++m) table[m] = noSun ? -1.0f : b.shgc[patchOf(m)];
  table[9] = noSun ? -1.0f : 0.0f;
  // Comes after rows 0 to 9, because the integral is formed from them.
  table[kAngularHemispherical] = noSun ? -1.0f : static_cast<float>(HemisphericalIntegral(table.data()));
  table[kAngularHemispherical + 1] = table[kAngularHemispherical];
}

bool BsdfMode(const F4GlzSysRecord& r) { return r.HasShadingLayers != 0 || TheF4Model().BsdfResultsNeeded; }

// Optical pass of glazing system z. Returns false on a failure.
bool OpticalPass(int z, int doThermal, int skipOptics, bool angular) {
  // Works on model.Current: in window mode record z is loaded there first and written back to the
  // table after each angle.
  F4Model& model = TheF4Model();
  EngineState& state = TheEngineState();
  F4GlzSysRecord& current = model.Current;
  if (WindowMode()) current = TableEntry(z);
  const int slot = std::clamp(z, 0, kF4GlzSysSlots - 1);
  // Layer data and shading devices are switched to this system before the optics callbacks run.
  SetLayerDataOffset(slot);
  UseShadeDeviceSlot(slot);
  SpectralArrays* block = model.Spectra[static_cast<std::size_t>(slot)].get();
  // In glazing-system mode a spectral block that is already current takes precedence over the one
  // of the slot.
  if (CurrentSpectralArrays() && !WindowMode()) block = CurrentSpectralArrays();
  const std::size_t layers = Layers(current);
  // A later system with the first one's ID is the same glazing: its results are copied from system
  // 0 instead of being calculated.
  const bool repeat = z > 0 && current.ID == TableEntry(0).ID;
  if (layers > 0 && !repeat && !skipOptics) {
    // Missing optics are an error only when they are needed; a run that skips the optics, or a
    // system without layers, goes on without them.
    if (!TheOptics().run) {
      ShowMessageText("The optical calculation is not available in this program.");
      return false;
    }
    if (TheOptics().prepareSystem) TheOptics().prepareSystem(current, slot, block);
  }
  for (std::size_t k = 0; k < layers; ++k) {
    current.LayerRecalc[k] = 1;
    // Done before the angle loop, so the values are reset once per system and not again at each
    // angle.
    if (current.Layer[k].SpectralDataKind == 0 && TheOptics().resetLayerBandValues && !repeat && !skipOptics)
      TheOptics().resetLayerBandValues(static_cast<int>(k));
  }
  EngineAngularTables& tables = state.Angular[static_cast<std::size_t>(slot)];
  // The matrix path calculates every incidence at once.
  const bool bsdf = BsdfMode(current);
  // Counts down from 9 so that normal incidence is solved last and its values are what stays in
  // the record. Without angular results, and on the matrix path, only index 0 runs.
  for (int m = angular && !bsdf ? 9 : 0; m >= 0; --m) {
    if (layers == 0) {
      ClearOpticalResults(current);
    } else if (repeat) {
      // Needs system 0 to be finished, which the ascending loop in f4calc guarantees. The angular
      // tables and the record are taken over as they are.
      current = TableEntry(0);
      tables = state.Angular[0];
      // The matrix results too: a shaded system is solved from them.
      state.Bsdf[static_cast<std::size_t>(slot)] = state.Bsdf[0];
    } else if (!skipOptics) {
      if (TheOptics().prepareAngle) TheOptics().prepareAngle(m);
      EngineOpticsRequest request;
      request.normalIncidence = m == 0;
      request.angleIndex = m;
      request.slot = slot;
      request.block = block;
      request.bsdf = &state.Bsdf[static_cast<std::size_t>(slot)];
      const int result = TheOptics().run(request);
      // Code 1 means usable results with a warning, which f4calc later turns into a status bit.
      // Any other code except 0 ends the run.
      if (result == 1) {
        state.OpticsWarning = true;
      } else if (result != 0) {
        return false;
      }
      // The colour is kept for normal incidence only, so oblique angles do not overwrite it.
      if (m == 0) {
        auto& engine = TheF4Engine();
        for (int i = 0; i < 3; ++i) engine.Results.Color[i] = request.colour[static_cast<std::size_t>(i)];
      }
    }
    if (WindowMode()) TableEntry(z) = current;
    if (doThermal && !repeat) StoreAngle(tables, current, m);
  }
  // On the matrix path the loop has stored row 0 alone; this fills rows 0 to 9 from the patches,
  // row 0 again included.
  if (bsdf && angular && doThermal && !repeat && layers > 0)
    StoreBsdfAngles(tables, state.Bsdf[static_cast<std::size_t>(slot)], layers);
  return true;
}

struct ThermalModelChoice {
  int model = 0;
  float scalar = 1.0f;
};

// Picks the convection model from the shading layers. The loop does not stop at the first one, so
// with blinds at the first and the last layer the last one decides. Without a venetian or woven
// layer the defaults, model 0 and scalar 1, remain.
ThermalModelChoice ChooseThermalModel(const F4GlzSysRecord& r) {
  ThermalModelChoice choice;
  const std::size_t n = Layers(r);
  const CPreferences& p = thePreferences;
  for (std::size_t k = 0; k < n; ++k) {
    const int type = r.LayerType[k];
    if (type != kF4LayerHorizontalVenetian && type != kF4LayerVerticalVenetian && type != kF4LayerWoven) continue;
    const bool venetian = type != kF4LayerWoven;
    // Position 3 for the first layer, 0 for the last, 1 otherwise.
    const int position = k == 0 ? 3 : (k + 1 == n ? 0 : 1);
    int model = 1;
    float scalar = 0.7f;
    if (position == 0) {
      model = venetian ? p.KELVORConvectionModel_Interior_Venetian : p.KELVORConvectionModel_Interior_Woven;
      scalar = venetian ? p.KELVORConvectionScalar_Interior_Venetian : p.KELVORConvectionScalar_Interior_Woven;
    } else if (position == 1) {
      model = venetian ? p.KELVORConvectionModel_Integral_Venetian : p.KELVORConvectionModel_Integral_Woven;
      scalar = venetian ? p.KELVORConvectionScalar_Integral_Venetian : p.KELVORConvectionScalar_Integral_Woven;
    } else {
      model = venetian ? p.KELVORConvectionModel_Exterior_Venetian : p.KELVORConvectionModel_Exterior_Woven;
      scalar = venetian ? p.KELVORConvectionScalar_Exterior_Venetian : p.KELVORConvectionScalar_Exterior_Woven;
    }
    choice.model = model;
    // The scalar from the preferences counts only with model 1; any other model takes the layer's
    // own convection factor.
    choice.scalar = model == 1 ? scalar : r.ConvectionFactor[k];
  }
  return choice;
}

// Layer thicknesses (a venetian layer with its projected slat thickness, the depth its tilted
// slats take up) plus the gap widths.
float TotalThickness(const F4GlzSysRecord& r) {
  const std::size_t n = Layers(r);
  double total = 0.0;
  // A venetian layer without known geometry, or with a projection that is not positive, falls back
  // to the plain thickness like any other layer. That is the system's value for the layer or, when
  // this is not positive, the layer record's own.
  for (std::size_t k = 0; k < n; ++k) {
    const int type = r.LayerType[k];
    VenetianSlatGeometry g;
    if ((type == kF4LayerHorizontalVenetian || type == kF4LayerVerticalVenetian) &&
        GetVenetianSlatGeometry(static_cast<int>(k), r.LayerThickness[k], g) && g.projectedThickness > 0.0f)
      total += static_cast<double>(g.projectedThickness);
    else
      total += r.LayerThickness[k] > 0.0f ? r.LayerThickness[k] : r.Layer[k].Thickness;
  }
  // n layers have n - 1 gaps: thicknesses 6 and 6 with a gap of 12 give 24. Written as k + 1 < n,
  // the test also holds for n = 0, where n - 1 would wrap around.
  for (std::size_t k = 0; k + 1 < n; ++k) total += r.GapWidth[k];
  return static_cast<float>(total);
}

// The conditions of one solver call. Temperatures are in degrees Celsius and are converted in
// PrepareSolve; the bsdf flag says whether the angle field is a patch or an angle index.
struct SolveCase {
  int w = 0;             // 0 U-factor, 1 SHGC
  float solar = 0.0f;
  float tout = 0.0f, tin = 0.0f;
  float tsky = 0.0f, esky = 1.0f, trm = 0.0f, eroom = 1.0f;
  float wind = 0.0f;
  int angle = 0;         // angle index or BSDF patch
  bool bsdf = false;
  int windDirection = 0;
  int slot = 0;
};

// Fills the solver arguments of glazing system z for one case.
void PrepareSolve(int z, const SolveCase& sc) {
  F4Model& model = TheF4Model();
  EngineState& state = TheEngineState();
  F4GlzSysRecord& r = model.Current;
  KelvorArgs& a = state.Solver;
  const int slot = std::clamp(z, 0, kF4GlzSysSlots - 1);
  const F4EnvCondBlock& block = model.EnvWork.Case[static_cast<std::size_t>(sc.w)];
  // Comes first because it fills every pressure with one value, which the gap loop further down
  // replaces for the gaps. It also loads the layers' conductivities, which the caller may change
  // after this function.
  PrepareKelvorGasArrays(slot);
  const std::size_t n = Layers(r);

  a.wdir = model.ExportMode ? 0 : sc.windDirection;
  // The solver works in kelvin: an outdoor temperature of -17.78 becomes 255.37.
  a.ot = sc.tout + kZeroC;
  a.it = sc.tin + kZeroC;
  a.trmin = sc.trm + kZeroC;
  a.eroom = sc.eroom;
  a.wspeed = sc.wind;
  a.insidespeed = 0.0f;
  a.solar = sc.solar;
  a.skyFlag = 0;
  a.tsky = sc.tsky + kZeroC;
  a.esky = sc.esky;
  a.clearSkyFraction = 1.0f;
  a.vacuumMaxPressure = model.VacuumMaxPressure;
  a.vacuumMaxGapThickness = model.VacuumMaxGapThickness;
  a.calcDeflection = r.DeflectionModel;
  a.pa = r.Pa;
  a.pini = r.Pini;
  a.tini = r.Tini + 273.15;
  a.youngsModulus = r.YoungsModulus;
  a.poissonsRatio = r.PoissonsRatio;
  a.tilt = r.Tilt;

  // Solar transmittance and absorptances of the case's incidence.
  const EngineAngularTables& t = state.Angular[static_cast<std::size_t>(slot)];
  const EngineBsdfResults& b = state.Bsdf[static_cast<std::size_t>(slot)];
  // The argument block is reused between solves, so absorptances of a system with more layers must
  // not remain.
  a.asol = {};
  if (sc.bsdf) {
    // The patch index is in range because ThermalPass starts each matrix system at its last patch.
    const auto k = static_cast<std::size_t>(sc.angle);
    a.totsol = b.solarTf[k];
    for (std::size_t l = 0; l < n; ++l) a.asol[l] = b.layerFrontAbs[k * kF4GlzSysMaxLayers + l];
  } else if (sc.angle == 0) {
    // The record holds the values of normal incidence, since the optical pass ends with that
    // angle; the other angles come from the tables.
    a.totsol = r.Tsol;
    for (std::size_t l = 0; l < n; ++l) a.asol[l] = r.LayerResults[l].AbsSol;
  } else {
    const auto m = static_cast<std::size_t>(sc.angle);
    a.totsol = t.Tsol[m];
    for (std::size_t l = 0; l < n; ++l) a.asol[l] = t.AbsSol[l][m];
  }

  // Heights and width.
  if (!WindowMode()) {
    // The record is in millimetres and the solver in metres: 1000 becomes 1.
    a.winheight = a.igheight = r.IGHeight * 0.001f;
    a.width = r.IGWidth * 0.001f;
  } else {
    const F4WindowRecord& win = model.Window;
    const auto& entry = win.GlazingSystem[static_cast<std::size_t>(slot)];
    // A window of fixed size uses its one height both for the window and for the glass. Otherwise
    // the window's height and the height of the system's entry are passed separately.
    if (win.FixedSize) {
      a.winheight = a.igheight = win.FixedHeight * 0.001f;
      a.width = win.FixedWidth * 0.001f;
    } else {
      a.winheight = win.Height * 0.001f;
      a.igheight = entry.Height * 0.001f;
      a.width = entry.Width * 0.001f;
    }
  }

  // Films and boundary codes.
  a.hin = block.HcIn;
  a.hout = block.HcOut;
  a.ibc = {block.ModelOut, block.ModelIn};

  // Shading-layer openings (scaled to the window's entry in window mode) and venetian data.
  const float sx = WindowMode() && r.IGWidth > 0.0f ? a.width * 1000.0f / r.IGWidth : 1.0f;
  const float sy = WindowMode() && r.IGHeight > 0.0f ? a.igheight * 1000.0f / r.IGHeight : 1.0f;
  a.atop = {};
  a.abot = {};
  a.al = {};
  a.ar = {};
  a.ah = {};
  a.slatThick = a.slatWidth = a.slatAngle = a.slatCond = a.slatSpacing = a.slatCurve = {};
  for (std::size_t k = 0; k < n; ++k) {
    // Atop and Abot follow the width, Al and Ar the height, and Ah both. For a record 1000 wide
    // whose window entry is 750 wide, sx is 0.75; at equal height Ah shrinks by 0.75 too.
    a.atop[k] = r.Atop[k] * sx;
    a.abot[k] = r.Abot[k] * sx;
    a.al[k] = r.Al[k] * sy;
    a.ar[k] = r.Ar[k] * sy;
    a.ah[k] = r.Ah[k] * sx * sy;
    const int type = r.LayerType[k];
    if (type == kF4LayerHorizontalVenetian || type == kF4LayerVerticalVenetian) {
      VenetianSlatGeometry g;
      const float thickness = r.LayerThickness[k];
      // Without a known geometry the slat's width, angle, spacing and curve stay at the zeros set
      // above, while its thickness and conductivity are still passed.
      if (GetVenetianSlatGeometry(static_cast<int>(k), thickness, g)) {
        a.slatWidth[k] = g.width * 0.001f;
        a.slatAngle[k] = g.angle;
        a.slatSpacing[k] = g.spacing * 0.001f;
        a.slatCurve[k] = g.curvature * 0.001f;
      }
      // The solver's slat thickness is that of one slat, the layer's material thickness; the
      // projected thickness counts only in the system's total thickness.
      a.slatThick[k] = thickness * 0.001f;
      a.slatCond[k] = r.LayerConductivity[k];
    }
  }
  const ThermalModelChoice choice = ChooseThermalModel(r);
  a.thermalModel = choice.model;
  a.thermalScalar = choice.scalar;

  // Ventilation: index 0 the outdoor environment, then the gaps.
  a.vvent = {};
  a.tvent.fill(kZeroC);
  // Gap g goes to index g + 1 because index 0 is the outdoor side.
  for (std::size_t g = 0; g + 1 < n && g < static_cast<std::size_t>(kF4GlzSysMaxGaps); ++g) {
    a.vvent[g + 1] = r.Vvent[g];
    a.tvent[g + 1] = r.Tvent[g] + kZeroC;
  }
  // Per-gap inputs.
  a.gapWidth = {};
  for (std::size_t g = 0; g + 1 < n; ++g) {
    // Set anew before every solve, since StoreSolve reads the same array back as the deflected gap
    // widths.
    a.gapWidth[g] = r.MeasuredGapWidth[g] * 0.001;
    // With deflection model 1 every gap starts from the record's Pini; otherwise each gap has its
    // own pressure. Index 0 keeps the value from PrepareKelvorGasArrays.
    a.pressure[g + 1] = r.DeflectionModel == 1 ? r.Pini : static_cast<double>(r.GapPressure[g]);
  }
  // Runs over all layer entries, so types left by a larger system are set to 0.
  for (std::size_t k = 0; k < static_cast<std::size_t>(kF4GlzSysMaxLayers); ++k)
    a.layerType[k] = k < n ? r.LayerType[k] : 0;
  a.layerFlags.fill(1);
  a.standard = thePreferences.KELVORStandard;
  a.debug = model.KelvorDebug;
  // The solver writes its trace files there only while it debugs: the folder is made then, not
  // looked at for every solver call of a run.
  a.debugFolder = WideOf(a.debug != 0 ? RunningProgram().GetDebugFolder() : RunningProgram().m_strDebugFolder);
  a.windowId = WindowMode() ? model.Window.ID : -1;
  a.glzSysId = r.ID;

  // Values kept per case.
  const auto w = static_cast<std::size_t>(sc.w);
  // The solve receives the surface temperatures that StoreSolve kept from the last solve of the
  // same case; the two cases do not mix.
  a.thets = r.SurfaceTemp[w];
  a.surfaceAux = r.SurfaceAux[w];
  a.extra70 = r.SolverKept70;
  a.extra71 = r.SolverKept71;
  // Reset to neutral values, so that a solve that sets none of them does not pass on those of the
  // previous one.
  a.shadeEmisRatioOut = a.shadeEmisRatioIn = a.shadeHcRatioOut = a.shadeHcRatioIn = 1.0f;
  a.hcWithoutShadeOut = a.hcWithoutShadeIn = 0.0f;
}

// Copies the solver's results into model.Current, the winter fields for the U-factor case and the
// summer fields for the SHGC case. Call it only after an accepted solve, because it also clears
// the invalid flag.
void StoreSolve(const SolveCase& sc) {
  F4Model& model = TheF4Model();
  EngineState& state = TheEngineState();
  F4GlzSysRecord& r = model.Current;
  KelvorArgs& a = state.Solver;
  const auto w = static_cast<std::size_t>(sc.w);
  const std::size_t n = Layers(r);
  (w == 0 ? r.UvalCenterWinter : r.UvalCenterSummer) = a.uval;
  (w == 0 ? r.SCWinter : r.SCSummer) = a.sc;
  r.HeatFlux[w] = a.hflux;
  if (w == 1) {
    float shgc = a.shgf;
    // Without sun there is no solar heat gain to relate to, so the SHGC and the shading
    // coefficient are marked -1 instead of carrying a quotient with no meaning.
    if (std::fabs(sc.solar) < 1e-4f) {
      shgc = -1.0f;
      r.SCSummer = -1.0f;
      a.extra70 = -1.0f;
    }
    r.SHGC = shgc;
    if (sc.bsdf) {
      // By patch; the angle rows are taken from them after the pass.
      auto& patches = state.Bsdf[static_cast<std::size_t>(sc.slot)].shgc;
      if (sc.angle >= 0 && sc.angle < kMaxBsdfPatches) patches[static_cast<std::size_t>(sc.angle)] = shgc;
    } else {
      auto& tables = state.Angular[static_cast<std::size_t>(sc.slot)];
      // A deflection run has its own table, so it leaves the SHGC values of the undeflected run as
      // they are.
      auto& table = state.DeflectionRun ? tables.SHGCDeflection : tables.SHGC;
      if (sc.angle >= 0 && sc.angle < kAngularEntries) table[static_cast<std::size_t>(sc.angle)] = shgc;
    }
  }
  (w == 0 ? r.HoutWinter : r.HoutSummer) = a.hcon_out + a.hrad_out;
  (w == 0 ? r.HinWinter : r.HinSummer) = a.hcon_in + a.hrad_in;
  (w == 0 ? r.HCinWinter : r.HCinSummer) = a.hcon_in;
  (w == 0 ? r.HRinWinter : r.HRinSummer) = a.hrad_in;
  (w == 0 ? r.HCoutWinter : r.HCoutSummer) = a.hcon_out;
  (w == 0 ? r.HRoutWinter : r.HRoutSummer) = a.hrad_out;
  (w == 0 ? r.ToutWinter : r.ToutSummer) = sc.tout;
  (w == 0 ? r.TinWinter : r.TinSummer) = sc.tin;
  (w == 0 ? r.SolarWinter : r.SolarSummer) = model.EnvWork.Case[w].Solar;
  r.SurfaceTemp[w] = a.thets;
  r.SurfaceAux[w] = a.surfaceAux;
  r.SurfaceHeatFlux = a.q;
  r.HCGap = a.hcgap;
  r.HRGap = a.hrgap;
  r.Radiosity = a.radiosity;
  r.SolverKept70 = a.extra70;
  r.SolverKept71 = a.extra71;
  // Each layer has two surfaces in the temperature array: layer index 1 uses entries 2 and 3.
  for (std::size_t k = 0; k < n; ++k) {
    auto& layer = r.LayerResults[k];
    (w == 0 ? layer.T1Uval : layer.T1SHGC) = a.thets[2 * k];
    (w == 0 ? layer.T2Uval : layer.T2SHGC) = a.thets[2 * k + 1];
  }
  if (r.DeflectionModel != 0) {
    auto& deflection = w == 0 ? r.LayerDeflection : r.LayerDeflectionSHGC;
    auto& widths = w == 0 ? r.DeflectedGapWidth : r.DeflectedGapWidthSHGC;
    // The solver's metres become the record's millimetres: 0.0005 is stored as 0.5.
    for (std::size_t k = 0; k < n; ++k) deflection[k] = a.layerDeflection[k] * 1000.0;
    for (std::size_t g = 0; g + 1 < n; ++g) widths[g] = a.gapWidth[g] * 1000.0;
  }
  // The shade ratios and the effective conductivities are taken from the U-factor solve only, so
  // the later SHGC solves do not replace them.
  if (w == 0) {
    r.ShadeEmisRatioOut = a.shadeEmisRatioOut;
    r.ShadeEmisRatioIn = a.shadeEmisRatioIn;
    r.ShadeHcRatioOut = a.shadeHcRatioOut;
    r.ShadeHcRatioIn = a.shadeHcRatioIn;
    r.HcWithoutShadeOut = a.hcWithoutShadeOut;
    r.HcWithoutShadeIn = a.hcWithoutShadeIn;
    for (std::size_t k = 0; k < n; ++k) {
      r.ShadeGapKeffConv[k] = a.shadeGapKeffConv[k];
      r.LayerKeff(k) = a.layerKeff[k];
    }
    for (std::size_t g = 0; g + 1 < n; ++g) {
      r.GapKeff[g] = a.gapKeff[g];
      r.GapKeffNoPillar[g] = a.gapKeffNoPillar[g];
    }
    r.Keff = a.keff;
  } else {
    // Uses the summer U-value and shading coefficient stored further up, so it has to follow them.
    r.RelHeatGain = RelativeHeatGain(r.UvalCenterSummer, r.SCSummer);
  }
  // A system without layers keeps its own thickness: it is the dummy layer's of the next solve.
  if (n > 0) r.Thickness = TotalThickness(r);
  // Clears the invalid bit alone; the other status bits stay.
  r.Status = static_cast<std::int16_t>(r.Status & ~kF4StatusInvalid);
}

// Handles a result code; false when the engine must stop. An optics warning does not hide
// the solver's code: an error still means there are no results.
bool HandleResultCode(const SolveCase& sc) {
  EngineState& state = TheEngineState();
  const KelvorArgs& a = state.Solver;
  // Codes below 1 carry no message and let the run go on.
  if (a.errcode < 1) return true;
  const KelvorCodeRange range = ClassifyKelvorCode(a.errcode);
  // A warning once per system; an incomplete run once per case, whose bits it sets.
  const int key = range == KelvorCodeRange::kIncomplete ? a.errcode * 2 + sc.w : a.errcode * 2;
  // For an incomplete run with code 20 the keys are 40 in the U-factor case and 41 in the SHGC
  // case, so each case reports once. A plain warning has the key 40 in both. An error is never
  // entered in the set, so its message always appears.
  const bool repeated = range != KelvorCodeRange::kError && !state.WarningsShown.insert({sc.slot, key}).second;
  if (!repeated) ShowMessageText(KelvorResultMessage(a, WindowMode()));
  switch (range) {
    case KelvorCodeRange::kError: return false;
    case KelvorCodeRange::kIncomplete:
      // The flag is set even when the message was shown before; f4calc turns it into the status
      // bit of the case.
      if (a.errcode == kelvor::kPanesCollapsed && TheF4Model().Current.DeflectionModel != 0)
        state.Collapsed[static_cast<std::size_t>(sc.w)] = true;
      return true;
    default: return true;
  }
}

// The KALDE iteration of a glazing system with a cellular shade (maximum above 1).
struct CellularSetup {
  // These defaults stand for a system without a cellular shade: Active is then false and the solve
  // runs once.
  int maxIterations = 1;
  int layerIndex = -1;
  std::int32_t shadeID = -1;
  float tolerance = 0.01f;
  bool Active(std::size_t layers) const {
    // The index is checked against the layers of the record, since it is used to write into the
    // solver's conductivities.
    return maxIterations > 1 && layerIndex >= 0 && static_cast<std::size_t>(layerIndex) < layers;
  }
};

CellularSetup ReadCellularSetup(const F4GlzSysRecord& r) {
  const CellularShadeIteration& iteration = GetCellularShadeIteration();
  CellularSetup setup;
  setup.tolerance = iteration.convergenceTolerance();
  // A system of glass layers alone has no cellular shade: one pass, and no look into the
  // library, which a bulk run's calculating threads must not touch.
  const int n = std::clamp(r.NLayers, 0, kF4GlzSysMaxLayers);
  const bool anyShade = std::any_of(r.LayerType.begin(), r.LayerType.begin() + n,
                                    [](std::int16_t type) { return type != kF4LayerGlass; });
  if (!anyShade) {
    setup.maxIterations = 1;
    return setup;
  }
  setup.maxIterations = iteration.numberOfIterations(r.ID, &setup.layerIndex, &setup.shadeID);
  return setup;
}

// kDone lets the solve be stored, kRepeat asks for another solve with the new conductivity, and
// kFailed ends the calculation without storing.
enum class CellularStep { kDone, kRepeat, kFailed };

// One KALDE step after a U-factor solve: the shade's new conductivity into *conductivity when
// the solve must repeat. A model that cannot be updated, a KALDE run that fails, results that
// cannot be read, a shade conductance KALDE gives as zero or negative and an iteration that
// does not settle within its maximum fail the calculation: the solve's results would rest on a
// conductivity that KALDE did not confirm, and must not be stored as current.
CellularStep CellularShadeStep(const CellularSetup& cell, F4GlzSysRecord& r, int w, float solar, int& iteration,
                               float* conductivity) {
  const CellularShadeIteration& services = GetCellularShadeIteration();
  const KelvorArgs& a = TheEngineState().Solver;
  std::FILE* const trace = EngineTraceFile();
  // The three services depend on each other: the model file is updated from the last solve, KALDE
  // runs on it, and only then are there results to read. The first failure ends the step.
  if (services.updateModel(r.ID, w) != 0) {
    EngineShowMessage("Failed to update KLDX file");
    return CellularStep::kFailed;
  }
  if (services.runKalde(w, iteration) != 0) {
    EngineShowMessage("Failed to call KALDE");
    return CellularStep::kFailed;
  }
  float rSystem = 0.0f, rOut = 0.0f, rIn = 0.0f;
  int direction = -1;
  if (services.readResults(&rSystem, &rOut, &rIn, &direction) != 0) {
    EngineShowMessage("Failed to get Kalde Results");
    return CellularStep::kFailed;
  }
  if (trace) {
    std::fprintf(trace, "\n\nReturning from KALDE\nRValue_System: %f\nRValue_ShadeOut: %f\nRValue_ShadeIn: %f"
                        "\nheatFlowDirection: %f",
                 rSystem, rOut, rIn, static_cast<double>(direction));
    std::fflush(trace);
  }
  // The shade's own resistance is what remains of the system's without the parts outside and
  // inside of it: 0.50 - 0.10 - 0.15 gives 0.25.
  const float rShade = rSystem - rOut - rIn;
  // Written as a negation so that a value that is not a number is refused too.
  if (!(rShade > 0.0f)) {
    if (trace) {
      std::fprintf(trace, "\n\nError: The conductance for this cellular shade is zero or negative %f %f %f", rSystem,
                   rOut, rIn);
      std::fflush(trace);
    }
    EngineShowMessage(
        "Error: The conductance for this cellular shade is zero or negative. Please contact VARN for support");
    return CellularStep::kFailed;
  }
  const auto i = static_cast<std::size_t>(cell.layerIndex);
  const float k = a.scon[i];
  // Conductivity is thickness over resistance: 0.02 m with a resistance of 0.25 gives 0.08.
  const float kNew = a.glassThickness[i] / rShade;
  // The first solve runs on the starting conductivity, a guess that is no value of this cell:
  // it is never taken as settled, however near KALDE's value it lies, or the stored results
  // would jump between cells whose conductivity happens to lie within the tolerance of the
  // guess and cells whose does not.
  if (iteration >= 1 && std::fabs(kNew - k) < cell.tolerance) {
    // Stores k, the conductivity this solve used, and not the slightly different kNew, so that the
    // record and the library agree with the results that are about to be stored.
    if (std::fabs(solar) < 1e-4f) {
      services.storeConductivity(cell.shadeID, k);
      r.Layer[i].Conductivity = k;
      r.LayerConductivity[i] = k;
    }
    return CellularStep::kDone;
  }
  *conductivity = kNew;
  // With a maximum of 5 up to five solves run, at iterations 0 to 4; if the fifth does not settle,
  // the step fails. With a maximum of 2 the second solve must already settle.
  ++iteration;
  if (iteration < cell.maxIterations) return CellularStep::kRepeat;
  EngineShowMessage("Error: non-convergence within maximum iteration");
  return CellularStep::kFailed;
}

// Outdoor and indoor temperatures are paired by index and not crossed: -17.78 goes with 21.11.
// With two solar and two wind values this makes 4 x 2 x 2 = 16 solves per glazing system.
constexpr std::array<float, 4> kExportTout = {-17.78f, 15.56f, 26.67f, 37.78f};
constexpr std::array<float, 4> kExportTin = {21.11f, 21.11f, 23.89f, 23.89f};
constexpr std::array<float, 2> kExportSolar = {0.0f, 783.0f};
constexpr std::array<float, 2> kExportWind = {0.0f, 6.71f};

// Thermal pass over both cases; false on a failure.
bool ThermalPass(bool angular) {
  F4Model& model = TheF4Model();
  EngineState& state = TheEngineState();
  model.EnvWork = model.Env;
  // The run name gets a suffix for each case, so the plain name is kept here and put back at the
  // end.
  const std::string savedName = model.RunName;
  const int systems = GlazingSystemCount();
  // Remembered separately because the export mode is switched off before the SHGC case.
  const bool exportRun = model.ExportMode;
  if (exportRun) state.Doe2 = EngineDoe2Table{};
  bool ok = true;
  for (int w = 0; w < 2 && ok; ++w) {
    const bool exportCase = model.ExportMode && w == 0;
    // The export conditions apply to the U-factor case only; the SHGC case runs on the
    // environment's own values.
    if (model.ExportMode && w == 1) model.ExportMode = false;
    const F4EnvCondBlock& block = model.EnvWork.Case[static_cast<std::size_t>(w)];
    std::vector<float> solars, touts, tins, winds;
    if (exportCase) {
      solars.assign(kExportSolar.begin(), kExportSolar.end());
      touts.assign(kExportTout.begin(), kExportTout.end());
      tins.assign(kExportTin.begin(), kExportTin.end());
      winds.assign(kExportWind.begin(), kExportWind.end());
    } else {
      float solar = block.Solar;
      // The U-factor is defined without sun, so radiation in this case is dropped after a message
      // and the run continues.
      if (w == 0 && solar > 0.0f) {
        ShowMessageText("Incorrect Environmental Condition: Solar radiation for U-factor calculation will be set to zero");
        solar = 0.0f;
      }
      solars = {solar};
      touts = {block.Tout};
      tins = {block.Tin};
      winds = {block.WindSpeed};
    }
    // Each glazing system of a window is solved in its own mode: with the matrix results of
    // its basis patches when it has shading layers, else with its angular values. The angles
    // run from the highest any system needs; a system is solved at the angles it has.
    std::vector<bool> bsdfMode(static_cast<std::size_t>(systems));
    std::vector<int> lastAngle(static_cast<std::size_t>(systems), 0);
    for (int z = 0; z < systems; ++z) {
      const auto zi = static_cast<std::size_t>(z);
      const F4GlzSysRecord& r = WindowMode() ? TableEntry(z) : model.Current;
      bsdfMode[zi] = WindowMode() ? r.HasShadingLayers != 0 || thePreferences.SpecularMatrixOpticalCalc
                                  : BsdfMode(r);
      if (bsdfMode[zi]) {
        // A matrix system needs every patch in the SHGC case, whether or not angular results were
        // requested.
        lastAngle[zi] = std::max(state.Bsdf[std::min<std::size_t>(zi, kF4GlzSysSlots - 1)].patches - 1, 0);
      } else if (w == 1 && (angular)) {
        // Entries 10 and 11 hold the hemispherical values, and the SHGC is solved for them like
        // for the angles.
        lastAngle[zi] = 11;
      }
      // The U-factor case has no sun and needs only normal incidence.
      if (w == 0) lastAngle[zi] = 0;
    }
    // The KALDE iteration runs in the U-factor case only.
    std::vector<CellularSetup> cellular(static_cast<std::size_t>(systems));
    // In the other cases the setups keep their defaults, so no system iterates.
    if (w == 0 && !exportCase)
      for (int z = 0; z < systems; ++z)
        cellular[static_cast<std::size_t>(z)] = ReadCellularSetup(WindowMode() ? TableEntry(z) : model.Current);
    const int firstAngle = *std::max_element(lastAngle.begin(), lastAngle.end());
    for (std::size_t s = 0; s < solars.size(); ++s) {
      const float solar = solars[s];
      for (std::size_t p = 0; p < touts.size() && ok; ++p) {
        for (std::size_t v = 0; v < winds.size(); ++v) {
          const float wind = winds[v];
          // The export table's case: solar outer, wind inner.
          const std::size_t doe2Case = s * winds.size() + v;
          // Runs downwards so that index 0, normal incidence, comes last and its results stay in
          // the records and the window.
          for (int x = firstAngle; x >= 0 && ok; --x) {
            for (int z = 0; z < systems && ok; ++z) {
              // In a window with one system of 145 patches and one with angle values, the angles
              // start at 144 and the second system joins at 11.
              if (x > lastAngle[static_cast<std::size_t>(z)]) continue;
              // Loads the system before r is used: r refers to model.Current, which is shared by
              // all systems.
              if (WindowMode()) model.Current = TableEntry(z);
              UseShadeDeviceSlot(z);
              F4GlzSysRecord& r = model.Current;
              r.EnvTimestamp = exportCase ? -1 : model.EnvWork.Timestamp;
              SolveCase sc;
              sc.w = w;
              sc.solar = solar;
              sc.tout = touts[p];
              sc.tin = tins[p];
              // The export conditions give air temperatures only, so the sky takes the outdoor and
              // the room the indoor temperature, both with an emissivity of 1.
              sc.tsky = exportCase ? touts[p] : block.Tsky;
              sc.esky = exportCase ? 1.0f : block.Esky;
              sc.trm = exportCase ? tins[p] : block.Trm;
              sc.eroom = exportCase ? 1.0f : block.Eroom;
              sc.wind = wind;
              sc.angle = x;
              sc.bsdf = bsdfMode[static_cast<std::size_t>(z)];
              sc.windDirection = block.WindDirection;
              sc.slot = std::clamp(z, 0, kF4GlzSysSlots - 1);
              const CellularSetup& cell = cellular[static_cast<std::size_t>(z)];
              const bool iterate = cell.Active(Layers(r));
              float conductivity = -1.0f;  // the shade's conductivity of the next solve, once KALDE gave one
              int iteration = 0;
              bool solved = true;
              // One turn is one solve; only a system with an active cellular shade goes round
              // again.
              for (;;) {
                PrepareSolve(z, sc);
                // Must follow PrepareSolve, which loads the record's conductivity again on every
                // turn and would undo KALDE's value. The -1 at the start means that there is none
                // yet.
                if (conductivity >= 0.0f) state.Solver.scon[static_cast<std::size_t>(cell.layerIndex)] = conductivity;
                state.Solver.debugFileName = WideOf(savedName + (w == 0 ? "U" : "SHGC"));
                model.RunName = savedName + (w == 0 ? "U" : "SHGC");
                std::FILE* const trace = EngineTraceFile();
                TraceSolveInputs(trace, state.Solver, r, model.Window.ID);
                KelvorCallArgs(state.Solver);
                ++state.SolveCount;
                TraceSolveResults(trace, state.Solver, r, w, iteration + 1);
                // An error leaves the record as it was, since StoreSolve is then not reached.
                if (!HandleResultCode(sc)) {
                  solved = false;
                  break;
                }
                if (!iterate) break;
                const CellularStep step = CellularShadeStep(cell, r, w, solar, iteration, &conductivity);
                if (step == CellularStep::kFailed) solved = false;
                if (step != CellularStep::kRepeat) break;
              }
              if (!solved) {
                ok = false;
                break;
              }
              // Reached once per angle, after the iteration has settled, so results of
              // intermediate conductivities are never stored.
              StoreSolve(sc);
              // The export table describes the first system only. Its case index puts the sun
              // first: solar index 1 with wind index 0 is case 2.
              if (exportCase && z == 0 && doe2Case < 4 && p < 4) {
                EngineDoe2Table& table = state.Doe2;
                // The film values have no temperature index, so those of the last temperature pair
                // remain; uCenter keeps one value per pair.
                table.hcout[doe2Case] = state.Solver.hcon_out;
                table.hrout[doe2Case] = state.Solver.hrad_out;
                table.hin[doe2Case] = state.Solver.hcon_in + state.Solver.hrad_in;
                table.uCenter[doe2Case][p] = r.UvalCenterWinter;
              }
              if (WindowMode()) {
                const bool sameTilt = std::fabs(r.Tilt - model.Window.Tilt) < 1e-4f;
                // The timestamp ties the results to the environment; results under export
                // conditions, or at a tilt other than the window's, get -1 instead.
                r.EnvTimestamp = (!model.ExportMode && sameTilt) ? model.EnvWork.Timestamp : -1;
                TableEntry(z) = r;
              }
            }
            // The window is combined after all systems have been handled at this angle, because
            // CombineWindow needs their results in the table.
            if (ok && WindowMode()) {
              model.Window.Status = static_cast<std::int16_t>(model.Window.Status & ~kF4StatusInvalid);
              CombineWindow(w);
              // An invalid window ends the run, unless the optics have already given a warning.
              if ((model.Window.Status & kF4StatusInvalid) && !state.OpticsWarning) ok = false;
              if (exportCase && doe2Case < 4 && p < 4) state.Doe2.uWindow[doe2Case][p] = model.Window.Uvalue[0];
            }
          }
        }
      }
    }
  }
  model.RunName = savedName;
  // Set only when every case went through, so a table that is partly filled is not marked as
  // complete.
  if (ok && exportRun) state.Doe2.filled = true;
  if (ok && angular) {
    for (int z = 0; z < systems; ++z) {
      const F4GlzSysRecord& r = WindowMode() ? TableEntry(z) : model.Current;
      if (!BsdfMode(r) || (z > 0 && r.ID == TableEntry(0).ID)) continue;
      auto& tables = state.Angular[static_cast<std::size_t>(z)];
      // Waits until all patches are solved, since the angle rows are picked from the SHGC of the
      // patches.
      StoreBsdfShgcAngles(state.DeflectionRun ? tables.SHGCDeflection : tables.SHGC,
                          state.Bsdf[static_cast<std::size_t>(z)]);
    }
  }
  return ok;
}

}  // namespace

EngineOptics SetEngineOptics(EngineOptics optics) {
  // The previous callbacks are handed back so that the caller can put them in place again.
  EngineOptics previous = std::move(TheOptics());
  TheOptics() = std::move(optics);
  return previous;
}

void SetVenetianSlatGeometry(VenetianSlatGeometryFunction function) { TheSlatGeometry() = std::move(function); }

bool GetVenetianSlatGeometry(int position, float thickness, VenetianSlatGeometry& out) {
  // Without a registered function the answer is false, which callers treat like a layer of unknown
  // geometry.
  return TheSlatGeometry() && TheSlatGeometry()(position, thickness, out);
}

EngineState& TheEngineState() { return CurrentCalcState<EngineState>(); }

void PrepareKelvorGasArrays(int slot) {
  // Works on model.Current and fills the gas, gap, pillar and layer inputs of the shared argument
  // block, which must be done before each solve.
  F4Model& model = TheF4Model();
  const F4GlzSysRecord& r = model.Current;
  KelvorArgs& a = TheEngineState().Solver;
  const F4GasSet& set = model.GasSet[static_cast<std::size_t>(std::clamp(slot, 0, kF4GlzSysSlots - 1))];
  for (std::size_t i = 0; i < static_cast<std::size_t>(kF4MaxGasComponents); ++i) {
    const F4GasRecord& g = set.Component[i];
    a.molWeight[i] = g.MolecularWeight;
    a.gamma[i] = g.SpecificHeatRatio;
    a.gcon[0][i] = g.ConductivityA;
    a.gcon[1][i] = g.ConductivityB;
    a.gcon[2][i] = g.ConductivityC;
    a.gvis[0][i] = g.ViscosityA;
    a.gvis[1][i] = g.ViscosityB;
    a.gvis[2][i] = g.ViscosityC;
    a.gcp[0][i] = g.CpA;
    a.gcp[1][i] = g.CpB;
    a.gcp[2][i] = g.CpC;
  }
  const int layers = std::clamp(r.NLayers, 0, kF4GlzSysMaxLayers);
  // A system without layers is passed as one dummy layer, whose values are set further down.
  const int n = std::max(layers, 1);
  a.numlay = n;
  // The tables are reused between solves, so mixtures of a system with more gaps are wiped first.
  for (auto& row : a.iprop) row.fill(0);
  for (auto& row : a.gasFracs) row.fill(0.0);
  a.nMix.fill(0);
  // The outdoor and indoor environments: component slot 0, the air.
  for (const int env : {0, n}) {
    a.iprop[0][static_cast<std::size_t>(env)] = 1;
    a.gasFracs[0][static_cast<std::size_t>(env)] = 1.0;
    a.nMix[static_cast<std::size_t>(env)] = 1;
  }
  a.gap = {};
  a.pillar = {};
  a.pillarSpacing = {};
  a.pillarRadius = {};
  a.pillarConductivity = {};
  for (int i = 0; i + 1 < layers; ++i) {
    const auto gi = static_cast<std::size_t>(i);
    const auto env = gi + 1;
    // Gap i lies between layers i and i + 1 and is environment i + 1: two layers have environments
    // 0 outdoors, 1 for the gap and 2 indoors.
    a.gap[gi] = r.GapWidth[gi] * 0.001f;
    int entries = 0;
    for (std::size_t j = 0; j < static_cast<std::size_t>(kF4MaxGasComponents); ++j) {
      const std::int32_t component = set.ComponentIndex[gi][j];
      // A negative index ends the list of the gap's gases, and the entries counted so far become
      // its number of components.
      if (component < 0) break;
      // The solver numbers the gases from 1, so component 0 is passed as 1, as for the air above.
      a.iprop[j][env] = component + 1;
      a.gasFracs[j][env] = set.ComponentFraction[gi][j];
      ++entries;
    }
    a.nMix[env] = entries;
    const auto& pillar = set.Pillar[gi];
    a.pillar[gi] = pillar.Flag;
    if (pillar.Flag) {
      a.pillarSpacing[gi] = pillar.Spacing;
      a.pillarRadius[gi] = pillar.Radius;
      a.pillarConductivity[gi] = pillar.Conductivity;
    } else {
      a.pillarSpacing[gi] = 0.0;
      a.pillarRadius[gi] = 0.0;
      a.pillarConductivity[gi] = 999.0;
    }
  }
  // One pressure for all environments, the two outer ones included; PrepareSolve then sets those
  // of the gaps.
  a.pressure.fill(r.DeflectionModel == 1 ? r.Pa : 101325.0);
  a.scon = {};
  a.glassThickness = {};
  a.tir = {};
  a.emis = {};
  if (layers == 0) {
    // The dummy layer takes the system's effective conductivity and its total thickness, which
    // StoreSolve leaves unchanged for this reason.
    a.scon[0] = r.Keff;
    a.glassThickness[0] = r.Thickness * 0.001f;
    a.emis[0] = a.emis[1] = 0.9f;
    return;
  }
  for (std::size_t j = 0; j < static_cast<std::size_t>(layers); ++j) {
    const F4LayerRecord& layer = r.Layer[j];
    a.scon[j] = layer.Conductivity;
    a.glassThickness[j] = layer.Thickness * 0.001f;
    // Entries 2j and 2j + 1 are the two surfaces of layer j. The infrared transmittance is given
    // once, at the first, and the second is 0.
    a.tir[2 * j] = layer.Tir;
    a.tir[2 * j + 1] = 0.0f;
    a.emis[2 * j] = layer.EmisF;
    a.emis[2 * j + 1] = layer.EmisB;
  }
}

int f4calc(int doThermal, int, int skipOptics) {
  F4Model& model = TheF4Model();
  EngineState& state = TheEngineState();
  // Warnings and collapse flags belong to one run, so those of the run before are removed first.
  state.OpticsWarning = false;
  state.Collapsed = {};
  state.WarningsShown.clear();
  model.DividerEdgeWarningShown = false;
  ResetWindowCombinationWarnings();
  // The export needs the angle tables as well, even when no angular SHGC was requested.
  const bool angular = state.AngularShgcRequested || model.ExportMode;
  const bool exportRun = model.ExportMode;
  const std::int16_t savedEnv = model.Window.EnvConditions;
  // An export always runs with environment 1; the window's own choice is put back after the
  // passes.
  if (exportRun) model.Window.EnvConditions = 1;
  // Each glazing system's passes put its slot's shading devices in use; the caller's slot is
  // in use again afterwards.
  struct RestoreDeviceSlot {
    int slot;
    // As a destructor this runs on every way out of the function, the early return included.
    ~RestoreDeviceSlot() { UseShadeDeviceSlot(slot); }
  } restoreDeviceSlot{UseShadeDeviceSlot(0)};

  bool ok = true;
  if (!WindowMode()) {
    F4GlzSysRecord& r = model.Current;
    for (std::size_t k = 0; k < Layers(r); ++k) {
      // One layer with this status bit stops the run before anything is calculated; the message
      // names the first such layer by its ID.
      if (r.Layer[k].Status & 0x80) {
        CalcMessageParameters().Integer = r.Layer[k].ID;
        ShowCalcMessage(163);
        ok = false;
        break;
      }
    }
  } else if (!WindowPreCheck()) {
    ok = false;
  }
  if (ok && model.Window.Type == 9) {
    // Not calculated: nothing changes.
    model.Window.EnvConditions = savedEnv;
    return 1;
  }

  // The systems run in ascending order because a repeated system copies the results of system 0.
  // The first failure ends the loop.
  for (int z = 0; ok && z < GlazingSystemCount(); ++z) ok = OpticalPass(z, doThermal, skipOptics, angular);
  // Must come before the thermal pass, which solves the SHGC also for the hemispherical entries
  // and reads their transmittance and absorptances.
  if (ok && doThermal && angular) {
    for (int z = 0; z < GlazingSystemCount(); ++z)
      StoreHemispherical(state.Angular[static_cast<std::size_t>(z)], Layers(WindowMode() ? TableEntry(z) : model.Current));
  }
  if (ok && doThermal) ok = ThermalPass(angular);
  if (ok && WindowMode()) UpdateWindowVersions();
  if (ok && doThermal && thePreferences.DebugMode) {
    bool anyBsdf = false;
    for (int z = 0; z < GlazingSystemCount(); ++z)
      anyBsdf = anyBsdf || BsdfMode(WindowMode() ? TableEntry(z) : model.Current);
    // A file that cannot be written is only logged; the calculated results stay valid.
    if (anyBsdf && !WriteAngularDataFile()) AddInfoToDefaultLog("The angular-data file could not be written.");
  }

  if (exportRun) {
    model.Window.EnvConditions = savedEnv;
    if (savedEnv != 1) model.EnvWork = model.Env;
  }
  model.ExportMode = false;

  F4GlzSysRecord& r = model.Current;
  // Cleared on every run, so marks of an earlier collapse do not outlive a run without one.
  r.Status = static_cast<std::int16_t>(r.Status & ~(kF4StatusCollapsedWinter | kF4StatusCollapsedSummer));
  if (ok) {
    if (r.DeflectionModel != 0) {
      if (state.Collapsed[0]) r.Status = static_cast<std::int16_t>(r.Status | kF4StatusCollapsedWinter);
      if (state.Collapsed[1]) r.Status = static_cast<std::int16_t>(r.Status | kF4StatusCollapsedSummer);
    }
    if (state.OpticsWarning)
      r.Status = static_cast<std::int16_t>(r.Status | kF4StatusOpticsWarning);
    else
      r.Status = static_cast<std::int16_t>(r.Status & ~kF4StatusOpticsWarning);
    return 1;
  }
  // A failure marks the window's results as invalid; RunF4CalcForGlzSysEngine carries this over to
  // the record.
  model.Window.Status = static_cast<std::int16_t>((model.Window.Status | kF4StatusInvalid) & ~kF4StatusOpticsWarning);
  return 0;
}

// Calculates the current glazing system alone. The engine also reads a window record, so a window
// with this one system is built for the call, and the caller's window and mode are put back
// afterwards. Returns 1 on success and 0 on failure, like f4calc.
int RunF4CalcForGlzSysEngine(int doThermal, int skipOptics) {
  F4Model& model = TheF4Model();
  F4GlzSysRecord& r = model.Current;
  // A negative size means that none was given and becomes 1000 mm.
  if (r.IGHeight < 0.0f) r.IGHeight = 1000.0f;
  if (r.IGWidth < 0.0f) r.IGWidth = 1000.0f;
  const F4WindowRecord savedWindow = model.Window;
  const bool savedMode = model.GlazingSystemMode;
  F4WindowRecord& w = model.Window;
  w = F4WindowRecord{};
  w.Type = 1;
  w.NGlazingSystems = 1;
  w.Tilt = r.Tilt;
  w.EnvConditions = static_cast<std::int16_t>(r.EnvConditions);
  w.GlazingSystem[0].GlazingSystemID = r.ID;
  w.Width = w.GlazingSystem[0].Width = r.IGWidth;
  w.Height = w.GlazingSystem[0].Height = r.IGHeight;
  w.GlazingSystem[0].Area = r.IGWidth * r.IGHeight;
  // Square millimetres become square metres: 1000 by 1000 gives 1.
  w.Area = r.IGWidth * r.IGHeight * 1e-6f;
  w.NFrames = 0;
  w.Status = 0;
  model.GlazingSystemMode = true;
  const int result = f4calc(doThermal, 0, skipOptics);
  // Read before the saved window is put back, as the flag sits in the temporary one.
  if (model.Window.Status & kF4StatusInvalid) r.Status = static_cast<std::int16_t>(r.Status | kF4StatusInvalid);
  model.GlazingSystemMode = savedMode;
  model.Window = savedWindow;
  return result;
}

int RunF4CalcForExport() {
  F4Model& model = TheF4Model();
  model.ExportMode = true;
  const int result = f4calc(1, 0, 0);
  // Clears the mode once more, which also covers the early return of f4calc that leaves it set.
  model.ExportMode = false;
  return result;
}

int RunGlassLayerOptics(int doThermal, int skipOptics) {
  F4Model& model = TheF4Model();
  F4GlzSysRecord& r = model.Current;
  // The current record is borrowed for this call: it is saved whole, replaced by one made from the
  // engine inputs and put back at the end.
  const F4GlzSysRecord saved = r;
  F4EngineInputs& in = TheF4Engine();
  r = F4GlzSysRecord{};
  r.ID = -1;
  r.NLayers = std::clamp(in.LayerCount, 0, kF4GlzSysMaxLayers);
  for (std::size_t k = 0; k < Layers(r); ++k) {
    r.Layer[k] = in.Layers[k];
    r.LayerThickness[k] = in.Layers[k].Thickness;
    r.LayerConductivity[k] = in.Layers[k].Conductivity;
  }
  r.IGHeight = in.GlazingHeight;
  r.IGWidth = in.GlazingWidth;
  // Diffusing layers are sent down the matrix path, because BsdfMode looks at this flag.
  r.HasShadingLayers = in.Diffusing ? 1 : 0;
  const int result = RunF4CalcForGlzSysEngine(doThermal, skipOptics);
  F4GlzSysResults& out = in.Results;
  // The values are copied before the saved record returns to r, and also after a failed run. The
  // colour is not copied here, since the optical pass writes it into the same results.
  out.Tsol = r.Tsol;
  out.Rsol1 = r.Routsol;
  out.Rsol2 = r.Rinsol;
  out.Tvis = r.Tvis;
  out.Rvis1 = r.Routvis;
  out.Rvis2 = r.Rinvis;
  out.Emis1 = r.Emishout;
  out.Emis2 = r.Emishin;
  r = saved;
  // Success is 0 and failure -1 here, unlike the 1 and 0 of f4calc.
  return result == 1 ? 0 : -1;
}
