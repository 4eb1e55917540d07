/*
 * Writes formatted text about a calculation to two places: a running trace and a separate CSV file
 * with one row per direction. The trace functions take an already open stream, usually the one
 * EngineTraceFile picks, do nothing when it is null, and flush before they return. Around a solve
 * the inputs are traced first and the results afterwards from the same argument block, which the
 * solver has updated in between. The combination trace prints one block per glazing system and
 * then a total. The CSV writer opens and closes its own file and reads the model and the engine
 * state, so the calculation must have filled both first.
 */
#include "glzsys/engine/EngineDebugFiles.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "base/RunningProgram.h"
#include "glzsys/optics/EngineServices.h"
#include "platform/archive/TextCodec.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

// Borrowed pointer that is never closed here. Whoever sets it must set it back to null before
// closing the file, or later traces would write to a closed stream.
std::FILE* theTraceOverride = nullptr;

// The text must end with a zero character, because the string constructor scans for it to find the
// length.
std::string Utf8(const char16_t* text) { return fenrik::text::Utf16ToUtf8(std::u16string(text)); }

// The local date and time in the 24-character form ("Thu Dec 17 06:38:01 2026").
std::string LocalTime() {
  // localtime_r fills the caller's own struct rather than a shared static one. The result takes 24
  // characters plus the terminator, which fits the 32-byte buffer.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
  return text;
}

// Prints at most count values and stops early at the end of the array, so callers may ask for n +
// 1 or 2n + 2 entries without knowing its size. Each value is passed as a double, so a replacement
// format must consume exactly one floating-point argument.
template <typename Array>
void List(std::FILE* f, const char* title, const Array& values, std::size_t count, const char* format = "%f, ") {
  std::fputs(title, f);
  for (std::size_t i = 0; i < count && i < values.size(); ++i) std::fprintf(f, format, static_cast<double>(values[i]));
}

// As List, with the same cap at the array size, but for integer arrays; the values are cast to int
// to match %d.
template <typename Array>
void IntList(std::FILE* f, const char* title, const Array& values, std::size_t count) {
  std::fputs(title, f);
  for (std::size_t i = 0; i < count && i < values.size(); ++i) std::fprintf(f, "%d, ", static_cast<int>(values[i]));
}

bool IsVenetian(int type) { return type == kF4LayerHorizontalVenetian || type == kF4LayerVerticalVenetian; }

// The lower limit of 1 matters because callers compute n - 1 in an unsigned type: a layer count of
// 0 would wrap to a huge gap count. The upper limit keeps the direct per-layer indexing within the
// tables.
std::size_t LayersOf(const KelvorArgs& a) {
  return static_cast<std::size_t>(std::clamp(a.numlay, 1, kF4GlzSysMaxLayers));
}

}  // namespace

// The override wins even when the model's debug switch is off. A null result is a normal answer
// and makes the trace functions return at once.
std::FILE* EngineTraceFile() {
  if (theTraceOverride) return theTraceOverride;
  return TheF4Model().KelvorDebug != 0 ? theDebugOutputFile : nullptr;
}

void SetEngineTraceFile(std::FILE* file) { theTraceOverride = file; }

// The array lengths follow from the layer count n: n - 1 gaps, n + 1 environments (the gaps plus
// the two outer sides) and 2n surfaces. Three layers give 2 gaps, 4 environments and 6 surface
// values.
void TraceSolveInputs(std::FILE* f, const KelvorArgs& a, const F4GlzSysRecord& r, int windowID) {
  if (!f) return;
  const std::size_t n = LayersOf(a);
  const std::size_t gaps = n - 1;
  const std::size_t environments = n + 1;
  std::fprintf(f, "\n\nWindow ID=%d   IG ID=%d   %s", windowID, static_cast<int>(r.ID), LocalTime().c_str());
  std::fprintf(f, "\nCalling KELVOR:\nnumlay=%d\nwdir=%d\not=%f\nit=%f\nwspeed=%f\ninsidespeed=%f", a.numlay, a.wdir,
               a.ot, a.it, a.wspeed, a.insidespeed);
  std::fprintf(f, "\ntrmin=%f", a.trmin);
  std::fprintf(f, "\nsolar=%f\nskyFlag=%d\ntsky=%f\neroom=%f\nesky=%f\nclearSkyFraction=%f", a.solar, a.skyFlag, a.tsky,
               a.eroom, a.esky, a.clearSkyFraction);
  List(f, "\ngap: ", a.gap, gaps);
  List(f, "\nglassThickness: ", a.glassThickness, n);
  List(f, "\nscon: ", a.scon, n);
  // Two values per layer, one for each of its surfaces, hence 2n entries here and in the next
  // list.
  List(f, "\nTir_array: ", a.tir, 2 * n);
  List(f, "\nEmis_array: ", a.emis, 2 * n);
  std::fprintf(f, "\nTotsol=%f", a.totsol);
  std::fprintf(f, "\nWindow tilt=%f", a.tilt);
  List(f, "\nasol: ", a.asol, n);
  std::fprintf(f, "\nigheight=%f", a.igheight);
  std::fprintf(f, "\nwinheight=%f", a.winheight);
  List(f, "\npressure: ", a.pressure, environments);
  // Both tables are indexed by component first and environment second, so the inner loop walks the
  // first index to put one environment on a line. It prints every component slot, not just the
  // number given by nMix.
  for (std::size_t e = 0; e < environments; ++e) {
    std::fprintf(f, "\niprop[%d]: ", static_cast<int>(e));
    for (std::size_t j = 0; j < a.iprop.size(); ++j) std::fprintf(f, "%d, ", a.iprop[j][e]);
    std::fprintf(f, "\ngasFracs[%d]: ", static_cast<int>(e));
    for (std::size_t j = 0; j < a.gasFracs.size(); ++j) std::fprintf(f, "%f, ", a.gasFracs[j][e]);
  }
  // The coefficient number is the first index and the gas the second; one line collects the three
  // coefficients of a single gas. The length of molWeight sets how many gases are listed.
  for (std::size_t i = 0; i < a.molWeight.size(); ++i) {
    std::fprintf(f, "\ngcon[%d]: %f, %f, %f, ", static_cast<int>(i), a.gcon[0][i], a.gcon[1][i], a.gcon[2][i]);
    std::fprintf(f, "\ngvis[%d]: %f, %f, %f, ", static_cast<int>(i), a.gvis[0][i], a.gvis[1][i], a.gvis[2][i]);
    std::fprintf(f, "\ngcp[%d]: %f, %f, %f, ", static_cast<int>(i), a.gcp[0][i], a.gcp[1][i], a.gcp[2][i]);
  }
  List(f, "\nMolWeight: ", a.molWeight, a.molWeight.size());
  List(f, "\ngamma: ", a.gamma, a.gamma.size());
  IntList(f, "\nPillarID: ", a.pillar, gaps);
  IntList(f, "\nnMix: ", a.nMix, environments);
  std::fprintf(f, "\nhin=%f", a.hin);
  std::fprintf(f, "\nhout=%f", a.hout);
  std::fprintf(f, "\nmgas=%d", 0);
  std::fprintf(f, "\ndebug=%d", a.debug);
  std::fprintf(f, "\nwidth=%f", a.width);
  std::fprintf(f, "\nibc[0]=%d, ibc[1]=%d", a.ibc[0], a.ibc[1]);
  for (std::size_t k = 0; k < n; ++k)
    std::fprintf(f, "\nLayer %d Atop=%f, Abot=%f, Al=%f, Ar=%f, Ah=%f", static_cast<int>(k + 1), a.atop[k], a.abot[k],
                 a.al[k], a.ar[k], a.ah[k]);
  // These entries belong to environments and are numbered from 0, while the layer lines above
  // count from 1. The second condition keeps the index inside the ventilation arrays.
  for (std::size_t e = 0; e < environments && e < a.vvent.size(); ++e)
    std::fprintf(f, "\nLayer %d Vvent=%f, Tvent=%f", static_cast<int>(e), a.vvent[e], a.tvent[e]);
  // Slat data is printed only for the two venetian layer types; other layers leave no line, so the
  // printed layer numbers may have gaps.
  for (std::size_t k = 0; k < n; ++k)
    if (IsVenetian(a.layerType[k]))
      std::fprintf(f, "\nLayer %d SlatThick=%f, SlatWidth=%f, SlatAngle=%f, SlatCond=%f, SlatSpacing=%f, SlatCurve=%f",
                   static_cast<int>(k + 1), a.slatThick[k], a.slatWidth[k], a.slatAngle[k], a.slatCond[k],
                   a.slatSpacing[k], a.slatCurve[k]);
  for (std::size_t g = 0; g < gaps; ++g)
    if (a.pillar[g])
      std::fprintf(f, "\nPillar =%d, PillarSpacing=%f, PillarRadius=%f, PillarConductivity=%f", static_cast<int>(g + 1),
                   a.pillarSpacing[g], a.pillarRadius[g], a.pillarConductivity[g]);
  // The gap widths listed here are those going into the solve. TraceSolveResults prints the same
  // array afterwards, when it holds the calculated widths.
  if (a.calcDeflection != 0) {
    std::fprintf(f, "\nDeflection Model: CalcDeflection =%d", a.calcDeflection);
    std::fprintf(f, "\nPa = %f, Pini = %f, Tini = %f", a.pa, a.pini, a.tini);
    for (std::size_t k = 0; k < n; ++k)
      std::fprintf(f, "\nLayer = %d, YoungsModulus = %f, PoissonsRatio = %f", static_cast<int>(k + 1),
                   a.youngsModulus[k], a.poissonsRatio[k]);
    for (std::size_t g = 0; g < gaps; ++g)
      std::fprintf(f, "\nGap =%d, GapWidth =%f", static_cast<int>(g + 1), a.gapWidth[g]);
  }
  std::fprintf(f, "\nStandard=%d", a.standard);
  std::fprintf(f, "\nThermalModel=%d", a.thermalModel);
  std::fprintf(f, "\ndThermal Scalar=%f", a.thermalScalar);
  // Flushing before the solver is called keeps the inputs in the file even if the solve never
  // returns.
  std::fflush(f);
}

// Call this after the solve with the same argument block. whichCase only selects which relative
// humidities of the record are printed, 0 for winter and anything else for summer; iteration is
// just a label.
void TraceSolveResults(std::FILE* f, const KelvorArgs& a, const F4GlzSysRecord& r, int whichCase, int iteration) {
  if (!f) return;
  const std::size_t n = LayersOf(a);
  const std::size_t gaps = n - 1;
  const bool winter = whichCase == 0;
  std::fprintf(f, "\n\nReturning from KELVOR: iterator number=%d", iteration);
  std::fprintf(f, "\nuval_cen=%f\nsc=%f\nhflux=%f\nrhumid=%f\nrhumid_out=%f", a.uval, a.sc, a.hflux,
               winter ? r.RHInsideWinter : r.RHInsideSummer, winter ? r.RHOutsideWinter : r.RHOutsideSummer);
  std::fprintf(f, "\nhcon_in=%f\nhcon_out=%f\nhrad_in=%f\nhrad_out=%f\nhin=%f\nhout=%f", a.hcon_in, a.hcon_out,
               a.hrad_in, a.hrad_out, a.hin, a.hout);
  List(f, "\nhcgap: ", a.hcgap, gaps);
  List(f, "\nhrgap: ", a.hrgap, gaps);
  std::fprintf(f, "\nshgf=%f \nerrcode=%d", a.shgf, a.errcode);
  List(f, "\nthets: ", a.thets, 2 * n);
  std::fprintf(f, "\nshadeEmisRatioOut=%f", a.shadeEmisRatioOut);
  std::fprintf(f, "\nshadeEmisRatioIn=%f", a.shadeEmisRatioIn);
  std::fprintf(f, "\nshadeHcRatioOut=%f", a.shadeHcRatioOut);
  std::fprintf(f, "\nshadeHcRatioIn=%f", a.shadeHcRatioIn);
  std::fprintf(f, "\nhcWithoutShadeOut=%f", a.hcWithoutShadeOut);
  std::fprintf(f, "\nhcWithoutShadeIn=%f", a.hcWithoutShadeIn);
  List(f, "\nlayerKeff: ", a.layerKeff, n);
  List(f, "\ngapKeff: ", a.gapKeff, gaps);
  List(f, "\ngapKeffNoPillar: ", a.gapKeffNoPillar, gaps);
  List(f, "\nshadeGapKeffConv: ", a.shadeGapKeffConv, n);
  // One entry more than there are surfaces: two layers print 5 values here, and 6 for the
  // radiosities below.
  List(f, "\nq: ", a.q, 2 * n + 1);
  std::fputs("\nqprim: ", f);
  List(f, "\nqv: ", a.qv, n + 1);
  // The solver call writes gapWidth and layerDeflection back into the arguments, so these are
  // results and no longer the widths that went in.
  if (a.calcDeflection != 0) {
    List(f, "\nCalculated GapWidth: ", a.gapWidth, gaps);
    List(f, "\nCalculated LayerDeflection: ", a.layerDeflection, n);
  }
  // The same two arrays as above, now over n + 1 entries instead of n - 1. With two layers the
  // earlier lists show one value each and these show three.
  List(f, "\nhcgap: ", a.hcgap, n + 1);
  List(f, "\nhrgap: ", a.hrgap, n + 1);
  List(f, "\nRadiosity: ", a.radiosity, 2 * n + 2);
  for (std::size_t g = 0; g < gaps; ++g)
    if (a.pillar[g])
      std::fprintf(f, "\nPillar =%d, AveGlassCond=%f, CondOfPillarArray=%f", static_cast<int>(g + 1),
                   a.aveGlassCond[g], a.condOfPillarArray[g]);
  std::fflush(f);
}

// Prints one glazing system's block for one case. The film coefficients come from the record,
// chosen by case, while the zone U-factors and areas come from the caller's CombinationTrace.
void TraceCombination(std::FILE* f, int whichCase, const F4GlzSysRecord& r, const CombinationTrace& z) {
  if (!f) return;
  // The counter lasts for the life of the process and is not reset when the trace goes to another
  // file.
  static int runs = 0;
  const F4WindowRecord& win = TheF4Model().Window;
  // A new run is recognised by the U-factor case of the first glazing system, so that block has to
  // be traced before the others of its run. Blank lines separate runs from the second one on.
  if (whichCase == 0 && z.position == 0) {
    ++runs;
    std::fprintf(f, "%sRun %d   %s", runs > 1 ? "\n\n" : "", runs, LocalTime().c_str());
  }
  // A record with no layers would give -1; the clamp turns that into no gaps, and the gap lists
  // stay empty.
  const std::size_t gaps = static_cast<std::size_t>(std::clamp(r.NLayers - 1, 0, kF4GlzSysMaxGaps));
  std::fprintf(f, "\nEnvcond:%s     Window: %d %s  IG unit %d: %s", whichCase == 0 ? "Uvalue" : "Solar ",
               static_cast<int>(win.ID), Utf8(win.Name).c_str(), z.position + 1, Utf8(r.Name).c_str());
  const bool winter = whichCase == 0;
  std::fprintf(f, "\nhcout=  %5.3f", winter ? r.HCoutWinter : r.HCoutSummer);
  std::fprintf(f, "\nhcin =  %5.3f", winter ? r.HCinWinter : r.HCinSummer);
  std::fputs("\nhcgap=  ", f);
  // The gap values start at index 1 of HCGap, and likewise of HRGap below, so gap g is read at g +
  // 1.
  for (std::size_t g = 0; g < gaps; ++g) std::fprintf(f, "%5.3f  ", r.HCGap[g + 1]);
  std::fprintf(f, "\nhrout=  %5.3f", winter ? r.HRoutWinter : r.HRoutSummer);
  std::fprintf(f, "\nhrin =  %5.3f", winter ? r.HRinWinter : r.HRinSummer);
  std::fputs("\nhrgap=  ", f);
  for (std::size_t g = 0; g < gaps; ++g) std::fprintf(f, "%5.3f  ", r.HRGap[g + 1]);
  // The Nusselt number of the first gap: its effective conductivity over that of its gas at
  // rest at the gap's mean temperature; a mixture's own record holds no coefficients.
  std::fputs("\nNu   =  ", f);
  // Surfaces 1 and 2 are the two that face the first gap, counted from 0. For example,
  // temperatures of 280 and 290 give t = 285; with A = 0.002, B = 0.00008 and C = 0 the gas
  // conducts 0.0248, and an effective conductivity of 0.0372 prints as 1.500. With a single layer
  // nothing follows the label.
  if (gaps > 0) {
    const F4GasRecord& gas = r.GapGas[0];
    const double t = (r.SurfaceTemp[winter ? 0 : 1][1] + r.SurfaceTemp[winter ? 0 : 1][2]) / 2.0;
    const double k = gas.ConductivityA + gas.ConductivityB * t + gas.ConductivityC * t * t;
    // A gas without coefficients gives k = 0; testing it first avoids a division by zero and
    // prints n/a instead.
    if (k > 0.0 && r.GapKeff[0] > 0.0f)
      std::fprintf(f, "%5.3f", r.GapKeff[0] / k);
    else
      std::fputs("n/a", f);
  }
  // All four frame sections are printed, including those a window does not use, which keep the
  // zero defaults of CombinationTrace unless the caller fills them.
  for (int h = 0; h < 4; ++h) {
    std::fprintf(f, "\nUfr%d =  %5.3f   Area= %5.3f", h + 1, z.uFrame[h], z.areaFrame[h]);
    std::fprintf(f, "\nUed%d =  %5.3f   Area= %5.3f", h + 1, z.uEdge[h], z.areaEdge[h]);
  }
  std::fprintf(f, "\nUdiv =  %5.3f   Area= %5.3f", z.uDivider, z.areaDivider);
  std::fprintf(f, "\nUdedg=  %5.3f   Area= %5.3f", z.uDividerEdge, z.areaDividerEdge);
  std::fprintf(f, "\nUcen =  %5.3f   Area= %5.3f", z.uCentre, z.areaCentre);
  std::fflush(f);
}

// Meant to follow the TraceCombination blocks of a case; the closing line break ends the group.
void TraceCombinationTotal(std::FILE* f, float u, float area) {
  if (!f) return;
  std::fprintf(f, "\nUtot =  %5.3f   Area= %5.3f\n", u, area);
  std::fflush(f);
}

// The folder is joined as it stands, so it must already end with a separator, and only the name is
// cleaned. The name "A/B: 1" with state 2 becomes "A_B_ 1_2_AngularData.csv" after the folder.
std::string AngularDataFileName(const std::string& folder, const std::string& name, long state) {
  std::string safe = name;
  for (char& c : safe)
    if (std::string("\\/?*><|\":").find(c) != std::string::npos) c = '_';
  return folder + safe + "_" + std::to_string(state) + "_AngularData.csv";
}

// Works in two modes: a window with one or two glazing systems taken from the model's table, or
// the single current system. Returns false, with nothing written, when the output file cannot be
// opened.
bool WriteAngularDataFile() {
  const F4Model& model = TheF4Model();
  const EngineState& state = TheEngineState();
  const bool window = !model.GlazingSystemMode;
  const F4WindowRecord& win = model.Window;
  const int systems = window ? std::clamp<int>(win.NGlazingSystems, 1, kF4GlzSysSlots) : 1;
  // The explicit reference return type stops the lambda from copying a whole glazing-system record
  // on each call.
  const auto systemRecord = [&](int g) -> const F4GlzSysRecord& {
    return window ? model.GlzSysTable[static_cast<std::size_t>(g)] : model.Current;
  };
  char folder[kEngineBufferSize] = {}, database[kEngineBufferSize] = {}, title[kEngineBufferSize] = {};
  GetBsdfFolder(folder);
  GetDatabasePath(database);
  GetProgramTitle(title);
  const F4GlzSysRecord& first = systemRecord(0);
  const std::string name = window ? Utf8(win.Name) : Utf8(first.Name);
  // In window mode the file carries the window's name but the state number of its first glazing
  // system.
  const std::string path = AngularDataFileName(folder, name, first.ChromicsIndex);
  std::FILE* f = OpenOutputFile(path, "w");
  if (!f) return false;
  std::fprintf(f, "%s\n", title);
  std::fprintf(f, "Date: %s\n\n", LocalTime().c_str());
  std::fprintf(f, "DB: %s%s\n", folder, database);
  if (!window) {
    std::fprintf(f, "Library: Glazing System\n");
    std::fprintf(f, "ID: %d\n", static_cast<int>(first.ID));
    std::fprintf(f, "Name: %s\n", name.c_str());
    char comment[kEngineBufferSize] = {};
    // The comment line is left out when the lookup reports no success.
    if (GetGlzSysComment(first.ID, comment)) std::fprintf(f, "Comment: %s\n", comment);
  } else {
    std::fprintf(f, "Library: Window\n");
    std::fprintf(f, "ID: %d\n", static_cast<int>(win.ID));
    std::fprintf(f, "Name: %s\n", name.c_str());
    std::fprintf(f, "U-value-summer: %.3f [W/m2-K]\n", win.Uvalue[1]);
    std::fprintf(f, "U-value-window: %.3f [W/m2-K]\n", win.Uvalue[0]);
  }
  std::fprintf(f, "\nGlazingSystemLayers: %d\n", static_cast<int>(first.NLayers));
  if (window) {
    std::fprintf(f, "Width: %.1f [mm]\n", win.Width);
    std::fprintf(f, "Height: %.1f [mm]\n", win.Height);
    std::fprintf(f, "Area: %.2f [m2]\n", win.Area);
  }
  std::fputs("\n", f);

  // The headings must keep the same order as the values in the row loop below. A system takes 5
  // columns, then 2 per layer, then 7, so a two-layer system has 16. Its headings end in a comma
  // so that the next group can follow directly, whereas the rows write the comma in front of the
  // next group.
  std::fputs("n,Theta,Phi,", f);
  for (int g = 1; g <= systems; ++g) {
    std::fprintf(f, "g%d-SHGC, g%d-Tfsol, g%d-Tbsol, g%d-Rfsol, g%d-Rbsol,", g, g, g, g, g);
    for (int k = 1; k <= std::clamp(systemRecord(g - 1).NLayers, 0, kF4GlzSysMaxLayers); ++k)
      std::fprintf(f, "g%d-fAbs%d, g%d-bAbs%d,", g, k, g, k);
    std::fprintf(f, "g%d-Tfvis, g%d-Tbvis, g%d-Rfvis, g%d-Rbvis, g%d-Tdw-K, g%d-Tdw-ISO, g%d-Tuv,", g, g, g, g, g, g,
                 g);
  }
  if (window) std::fputs("w-SHGC,w-Tvis", f);
  std::fputs("\n", f);

  // The number of patches and their angles come from slot 0 alone; a second system is read with
  // the same patch numbers, so both must have been calculated for the same set of directions.
  const EngineBsdfResults& normal = state.Bsdf[0];
  // The window area is in m2 and the zone areas are in mm2, so 1.5 m2 becomes 1,500,000 before the
  // division.
  const double windowArea = static_cast<double>(win.Area) * 1e6;
  for (int p = 0; p < normal.patches; ++p) {
    const auto pu = static_cast<std::size_t>(p);
    std::fprintf(f, "%d,%f,%f,", p + 1, normal.patchTheta[pu], normal.patchPhi[pu]);
    double windowShgc = 0.0, windowTvis = 0.0;
    for (int g = 0; g < systems; ++g) {
      const EngineBsdfResults& b = state.Bsdf[static_cast<std::size_t>(g)];
      const std::size_t layers = static_cast<std::size_t>(std::clamp(systemRecord(g).NLayers, 0, kF4GlzSysMaxLayers));
      if (g > 0) std::fputs(",", f);
      std::fprintf(f, "%f,%f,%f,%f,%f,", b.shgc[pu], b.solarTf[pu], b.solarTb[pu], b.solarRf[pu], b.solarRb[pu]);
      // The absorptances lie in one flat array with a fixed stride of kF4GlzSysMaxLayers per
      // patch, whatever the actual number of layers.
      for (std::size_t l = 0; l < layers; ++l)
        std::fprintf(f, "%f,%f,", b.layerFrontAbs[pu * kF4GlzSysMaxLayers + l],
                     b.layerBackAbs[pu * kF4GlzSysMaxLayers + l]);
      std::fprintf(f, "%f,%f,%f,%f,%f,%f,%f", b.visibleTf[pu], b.visibleTb[pu], b.visibleRf[pu], b.visibleRb[pu],
                   b.tdwKrochmann[pu], b.tdwIso[pu], b.uv[pu]);
      if (window) {
        // The glazing system's part: its vision area (centre and edge zones), mm2.
        const auto& entry = win.GlazingSystem[static_cast<std::size_t>(g)];
        // Frame and divider areas are left out of this sum; their solar gain enters once per row
        // through FrameSHGC.
        double vision = entry.Area + entry.DividerEdgeArea;
        for (const float a : entry.FrameEdgeArea) vision += a;
        windowShgc += b.shgc[pu] * vision;
        windowTvis += b.visibleTf[pu] * vision;
      }
    }
    // Area-weighted over the whole window: an SHGC of 0.5 over 800,000 mm2 of a 1 m2 window gives
    // 0.4, and a FrameSHGC of 0.05 brings it to 0.45. The visible value has no frame term, so
    // frames count as opaque. With a zero window area both columns are omitted rather than divided
    // by zero.
    if (window && windowArea > 0.0)
      std::fprintf(f, ",%f,%f", win.FrameSHGC + windowShgc / windowArea, windowTvis / windowArea);
    std::fputs("\n", f);
  }
  std::fclose(f);
  return true;
}
