// The plain solver entry: copies its arguments into a KelvorCall, solves, copies back.

#include "platform/kelvor/Kelvor.h"

#include <algorithm>
#include <cstring>

#include "platform/fumora/GasMixture.h"

namespace {

// The element count comes from the destination array, so a non-null pointer must offer at least N
// values. A null pointer leaves the destination as it was, which after the reset in KELVOR90 means
// zeros.
template <std::size_t N, typename T>
void CopyIn(std::array<T, N>& to, const T* from) {
  if (from) std::copy(from, from + N, to.begin());
}

// The counterpart of CopyIn: a null pointer means the caller does not want this array, otherwise
// it needs room for N values.
template <std::size_t N, typename T>
void CopyOut(T* to, const std::array<T, N>& from) {
  if (to) std::copy(from.begin(), from.end(), to);
}

// Takes a character field that need not be terminated: reading stops at the first NUL or after
// length characters, whichever comes first. Trailing blanks are kept. A null pointer or a length
// of zero or less gives an empty string.
std::string FixedString(const char* text, std::int32_t length) {
  if (!text || length <= 0) return {};
  return std::string(text, strnlen(text, static_cast<std::size_t>(length)));
}

}  // namespace

// Works in three stages: load every input into one KelvorCall, run Kelvor90 on it, and store the
// results only if the code is not an error. Scalars that are both input and output are loaded as
// well as stored. A new argument therefore needs a line in the loading part, the storing part or
// both, and neighbours of the same type can be swapped without the compiler noticing.
void KELVOR90(const std::int32_t& numlay, const std::int32_t& wdir, const double& ot,
              const double& it, const double& trmin, const double& eroom, const double& wspeed,
              const double& insidespeed, const double& solar, const std::int32_t& skyFlag,
              const double& tsky, const double& esky, const double& clearSkyFraction,
              const double& vacuumMaxPressure, const double& vacuumMaxGapThickness,
              const std::int16_t& calcDeflection, const double& pa, const double& pini,
              const double& tini, const double gap[10], double gapWidth[9],
              const double glassThickness[10], const double scon[10],
              const double youngsModulus[10], const double poissonsRatio[10],
              const double tirArray[20], const double emisArray[20], double& totsol,
              const double& tilt, const double asol[10], const double& igheight,
              const double& winheight, const double& width, const double pressure[101],
              const std::int32_t iprop[10][101], const double gasFracs[10][101],
              const double gcon[3][10], const double gvis[3][10], const double gcp[3][10],
              const double molWeight[10], const double gamma[10], const std::int32_t nMix[101],
              const std::int32_t pillar[9], const double pillarSpacing[9],
              const double pillarRadius[9], const double pillarConductivity[9],
              double aveGlassCond[9], double condOfPillarArray[9], double thets[20],
              double surfaceAux[20], double layerDeflection[10], double q[21], double qv[21],
              double& uval, double& sc, double& hflux, double& hconIn, double& hconOut,
              double& hradIn, double& hradOut, double& hin, double& hout, double hcgap[11],
              double hrgap[11], double radiosity[22], double& shgf, std::int32_t& errcode,
              char* errorMessage, std::int32_t errorMessageLength, double& extra70,
              double& extra71, double& scratch, const std::int32_t ibc[2], const double atop[10],
              const double abot[10], const double al[10], const double ar[10],
              const double ah[10], const double slatThick[10], const double slatWidth[10],
              const double slatAngle[10], const double slatCond[10],
              const double slatSpacing[10], const double slatCurve[10], const double vvent[12],
              const double tvent[12], const std::int32_t layerType[10],
              const std::int32_t layerFlags[100], const double in89[10], const double in90[10],
              double out91[10], double out92[10], double out93[10], double out94[10],
              double& out95, double& out96, double out97[10], double out98[10],
              const std::int32_t& standard, const std::int32_t& thermalModel,
              const std::int32_t& debug, const char* debugFolder, std::int32_t debugFolderLength,
              const char* debugFileName, std::int32_t debugFileNameLength,
              const std::int32_t& windowId, const std::int32_t& glzSysId,
              double& shadeEmisRatioOut, double& shadeEmisRatioIn, double& shadeHcRatioOut,
              double& shadeHcRatioIn, double& hcWithoutShadeOut, double& hcWithoutShadeIn,
              double& keff, double layerKeff[10], double gapKeff[10], double gapKeffNoPillar[10],
              double shadeGapKeffConv[10], const double& thermalScalar) {
  (void)scratch;
  // One instance per thread, so solves on different threads do not share it. Within a thread it is
  // reused by each call, so this function must not be entered again while Kelvor90 is running.
  static thread_local kelvor::KelvorCall c;  // large: kept off the stack
  // Removes everything the previous case on this thread left behind. Arrays passed as null and
  // fields that are only outputs, such as q or keff, rely on this for their starting values.
  c = kelvor::KelvorCall{};
  c.numlay = numlay;
  c.wdir = wdir;
  c.ot = ot;
  c.it = it;
  c.trmin = trmin;
  c.eroom = eroom;
  c.wspeed = wspeed;
  c.insidespeed = insidespeed;
  c.solar = solar;
  c.skyFlag = skyFlag;
  c.tsky = tsky;
  c.esky = esky;
  c.clearSkyFraction = clearSkyFraction;
  c.vacuumMaxPressure = vacuumMaxPressure;
  c.vacuumMaxGapThickness = vacuumMaxGapThickness;
  c.calcDeflection = calcDeflection;
  c.pa = pa;
  c.pini = pini;
  c.tini = tini;
  CopyIn(c.gap, gap);
  CopyIn(c.gapWidth, gapWidth);
  CopyIn(c.glassThickness, glassThickness);
  CopyIn(c.scon, scon);
  CopyIn(c.youngsModulus, youngsModulus);
  CopyIn(c.poissonsRatio, poissonsRatio);
  CopyIn(c.tir, tirArray);
  CopyIn(c.emis, emisArray);
  // Read here and written back after the solve, so the caller's variable must hold a meaningful
  // value beforehand.
  c.totsol = totsol;
  c.tilt = tilt;
  CopyIn(c.asol, asol);
  c.igheight = igheight;
  c.winheight = winheight;
  c.width = width;
  CopyIn(c.pressure, pressure);
  // The tables are copied one row at a time, a row being one mixture entry across all 101
  // environments. The table pointers themselves must be valid, since the null test in CopyIn only
  // sees single rows.
  for (int k = 0; k < 10; ++k) {
    CopyIn(c.iprop[k], iprop[k]);
    CopyIn(c.gasFracs[k], gasFracs[k]);
  }
  // Here the first index is the coefficient A, B or C and the second the component, the same
  // layout the gas-property entries use.
  for (int k = 0; k < 3; ++k) {
    CopyIn(c.gcon[k], gcon[k]);
    CopyIn(c.gvis[k], gvis[k]);
    CopyIn(c.gcp[k], gcp[k]);
  }
  CopyIn(c.molWeight, molWeight);
  CopyIn(c.gamma, gamma);
  CopyIn(c.nMix, nMix);
  CopyIn(c.pillar, pillar);
  CopyIn(c.pillarSpacing, pillarSpacing);
  CopyIn(c.pillarRadius, pillarRadius);
  CopyIn(c.pillarConductivity, pillarConductivity);
  // Carries the caller's temperatures in as a possible start for the iteration; the solved ones
  // replace them in the same array.
  CopyIn(c.thets, thets);
  CopyIn(c.surfaceAux, surfaceAux);
  // From here to shgf the caller's current values are loaded although most are results. A field
  // that the solver leaves alone then returns unchanged instead of as zero.
  c.uval = uval;
  c.sc = sc;
  c.hflux = hflux;
  c.hcon_in = hconIn;
  c.hcon_out = hconOut;
  c.hrad_in = hradIn;
  c.hrad_out = hradOut;
  // hin and hout are true inputs when the boundary codes ask for fixed coefficients.
  c.hin = hin;
  c.hout = hout;
  CopyIn(c.hcgap, hcgap);
  CopyIn(c.hrgap, hrgap);
  CopyIn(c.radiosity, radiosity);
  c.shgf = shgf;
  // These two make the round trip through the structure so that they come back as they were given.
  c.extra70 = extra70;
  c.extra71 = extra71;
  CopyIn(c.ibc, ibc);
  CopyIn(c.atop, atop);
  CopyIn(c.abot, abot);
  CopyIn(c.al, al);
  CopyIn(c.ar, ar);
  CopyIn(c.ah, ah);
  CopyIn(c.slatThick, slatThick);
  CopyIn(c.slatWidth, slatWidth);
  CopyIn(c.slatAngle, slatAngle);
  CopyIn(c.slatCond, slatCond);
  CopyIn(c.slatSpacing, slatSpacing);
  CopyIn(c.slatCurve, slatCurve);
  CopyIn(c.vvent, vvent);
  CopyIn(c.tvent, tvent);
  CopyIn(c.layerType, layerType);
  CopyIn(c.layerFlags, layerFlags);
  CopyIn(c.in89, in89);
  CopyIn(c.in90, in90);
  c.standard = standard;
  c.thermalModel = thermalModel;
  c.debug = debug;
  c.debugFolder = FixedString(debugFolder, debugFolderLength);
  c.debugFileName = FixedString(debugFileName, debugFileNameLength);
  c.windowId = windowId;
  c.glzSysId = glzSysId;
  // The caller's values replace the structure's defaults of 1 for the ratios and 0 for the
  // coefficients, so these variables must be initialised before the call.
  c.shadeEmisRatioOut = shadeEmisRatioOut;
  c.shadeEmisRatioIn = shadeEmisRatioIn;
  c.shadeHcRatioOut = shadeHcRatioOut;
  c.shadeHcRatioIn = shadeHcRatioIn;
  c.hcWithoutShadeOut = hcWithoutShadeOut;
  c.hcWithoutShadeIn = hcWithoutShadeIn;
  c.thermalScalar = thermalScalar;

  kelvor::Kelvor90(c);

  // Code and message are stored ahead of the error test, so the caller receives them for errors,
  // warnings and success alike. The caller's own errcode is never read.
  errcode = c.errcode;
  fumora::CopyMessage(c.message, errorMessage, errorMessageLength);
  // Codes above 1000 are warnings and go on to the results: 1006 delivers a full solution with its
  // message, while 16 stops here and leaves every other output argument untouched.
  if (c.errcode >= 1 && c.errcode <= 1000) return;  // an error: no results

  // Overwrites the widths that were passed in, so a second call with the same array starts from
  // these values.
  CopyOut(gapWidth, c.gapWidth);
  totsol = c.totsol;
  CopyOut(aveGlassCond, c.aveGlassCond);
  CopyOut(condOfPillarArray, c.condOfPillarArray);
  CopyOut(thets, c.thets);
  CopyOut(surfaceAux, c.surfaceAux);
  CopyOut(layerDeflection, c.layerDeflection);
  CopyOut(q, c.q);
  CopyOut(qv, c.qv);
  uval = c.uval;
  sc = c.sc;
  hflux = c.hflux;
  hconIn = c.hcon_in;
  hconOut = c.hcon_out;
  hradIn = c.hrad_in;
  hradOut = c.hrad_out;
  // The combined coefficients replace any fixed ones the caller supplied. Set both again before
  // repeating a case with fixed boundary coefficients.
  hin = c.hin;
  hout = c.hout;
  CopyOut(hcgap, c.hcgap);
  CopyOut(hrgap, c.hrgap);
  CopyOut(radiosity, c.radiosity);
  shgf = c.shgf;
  extra70 = c.extra70;
  extra71 = c.extra71;
  // Arrays 91 to 94, 97 and 98 and the two scalars between them are pure outputs: whatever the
  // caller had in them is not read.
  CopyOut(out91, c.out91);
  CopyOut(out92, c.out92);
  CopyOut(out93, c.out93);
  CopyOut(out94, c.out94);
  out95 = c.out95;
  out96 = c.out96;
  CopyOut(out97, c.out97);
  CopyOut(out98, c.out98);
  shadeEmisRatioOut = c.shadeEmisRatioOut;
  shadeEmisRatioIn = c.shadeEmisRatioIn;
  shadeHcRatioOut = c.shadeHcRatioOut;
  shadeHcRatioIn = c.shadeHcRatioIn;
  hcWithoutShadeOut = c.hcWithoutShadeOut;
  hcWithoutShadeIn = c.hcWithoutShadeIn;
  // The conductivities from here on are not loaded before the solve either, so an entry the solver
  // does not set arrives as 0.
  keff = c.keff;
  CopyOut(layerKeff, c.layerKeff);
  CopyOut(gapKeff, c.gapKeff);
  CopyOut(gapKeffNoPillar, c.gapKeffNoPillar);
  CopyOut(shadeGapKeffConv, c.shadeGapKeffConv);
}
