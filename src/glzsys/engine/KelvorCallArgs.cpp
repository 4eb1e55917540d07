/*
 * Carries a solve from the engine's argument block to the solver and back, and turns the resulting
 * code into a range or a message. KelvorCallArgs copies the single-precision arguments into a call
 * record that is largely double precision, runs the solver and narrows the results into the same
 * block. Several fields are therefore both input and output. The message function reads the code
 * and text that the solve left in the block, so it belongs after the call.
 */
#include "glzsys/engine/KelvorCallArgs.h"

#include <cstdio>

#include "platform/archive/TextCodec.h"
#include "platform/kelvor/KelvorResult.h"

namespace {

// The solver's array may be longer than the engine's, never shorter, which the assertion checks at
// compile time. Elements past M keep the value the call record was created with.
template <std::size_t N, std::size_t M>
void Widen(std::array<double, N>& to, const std::array<float, M>& from) {
  static_assert(M <= N);
  for (std::size_t i = 0; i < M; ++i) to[i] = from[i];
}

// The reverse of Widen: only the first M elements come back, and any further ones of the solver's
// array are dropped.
template <std::size_t N, std::size_t M>
void Narrow(std::array<float, M>& to, const std::array<double, N>& from) {
  static_assert(M <= N);
  for (std::size_t i = 0; i < M; ++i) to[i] = static_cast<float>(from[i]);
}

float Narrow(double value) { return static_cast<float>(value); }

}  // namespace

std::string NarrowForSolver(const std::u16string& text) { return fenrik::text::Utf16ToUtf8(text); }

// Runs one solve on the block and returns the solver's code, which is also stored in errcode. A
// field added to the interface needs a line before the call if it is an input, one after it if it
// is a result, and both if the solver updates it.
std::int32_t KelvorCallArgs(KelvorArgs& a) {
  kelvor::KelvorCall c;
  c.numlay = a.numlay;
  c.wdir = a.wdir;
  c.ot = a.ot;
  c.it = a.it;
  c.trmin = a.trmin;
  c.eroom = a.eroom;
  c.wspeed = a.wspeed;
  c.insidespeed = a.insidespeed;
  c.solar = a.solar;
  c.skyFlag = a.skyFlag;
  c.tsky = a.tsky;
  c.esky = a.esky;
  c.clearSkyFraction = a.clearSkyFraction;
  c.vacuumMaxPressure = a.vacuumMaxPressure;
  c.vacuumMaxGapThickness = a.vacuumMaxGapThickness;
  c.calcDeflection = a.calcDeflection;
  c.pa = a.pa;
  c.pini = a.pini;
  c.tini = a.tini;
  Widen(c.gap, a.gap);
  // Arrays assigned directly, like this one, have the same type on both sides; those that differ
  // in precision or length go through Widen.
  c.gapWidth = a.gapWidth;
  Widen(c.glassThickness, a.glassThickness);
  Widen(c.scon, a.scon);
  c.youngsModulus = a.youngsModulus;
  c.poissonsRatio = a.poissonsRatio;
  Widen(c.tir, a.tir);
  Widen(c.emis, a.emis);
  c.totsol = a.totsol;
  c.tilt = a.tilt;
  Widen(c.asol, a.asol);
  c.igheight = a.igheight;
  c.winheight = a.winheight;
  c.width = a.width;
  c.pressure = a.pressure;
  c.iprop = a.iprop;
  c.gasFracs = a.gasFracs;
  c.gcon = a.gcon;
  c.gvis = a.gvis;
  c.gcp = a.gcp;
  c.molWeight = a.molWeight;
  c.gamma = a.gamma;
  c.nMix = a.nMix;
  c.pillar = a.pillar;
  c.pillarSpacing = a.pillarSpacing;
  c.pillarRadius = a.pillarRadius;
  c.pillarConductivity = a.pillarConductivity;
  c.aveGlassCond = a.aveGlassCond;
  c.condOfPillarArray = a.condOfPillarArray;
  // Temperatures, fluxes and film coefficients already in the block are handed in as well, so what
  // an earlier solve left there reaches the solver unless the caller resets it.
  Widen(c.thets, a.thets);
  Widen(c.surfaceAux, a.surfaceAux);
  c.layerDeflection = a.layerDeflection;
  Widen(c.q, a.q);
  Widen(c.qv, a.qv);
  c.uval = a.uval;
  c.sc = a.sc;
  c.hflux = a.hflux;
  c.hcon_in = a.hcon_in;
  c.hcon_out = a.hcon_out;
  c.hrad_in = a.hrad_in;
  c.hrad_out = a.hrad_out;
  c.hin = a.hin;
  c.hout = a.hout;
  Widen(c.hcgap, a.hcgap);
  Widen(c.hrgap, a.hrgap);
  Widen(c.radiosity, a.radiosity);
  c.shgf = a.shgf;
  // Cleared instead of copied, so that a code left by an earlier solve is not passed in.
  c.errcode = 0;
  c.extra70 = a.extra70;
  c.extra71 = a.extra71;
  c.ibc = a.ibc;
  Widen(c.atop, a.atop);
  Widen(c.abot, a.abot);
  Widen(c.al, a.al);
  Widen(c.ar, a.ar);
  Widen(c.ah, a.ah);
  Widen(c.slatThick, a.slatThick);
  Widen(c.slatWidth, a.slatWidth);
  Widen(c.slatAngle, a.slatAngle);
  Widen(c.slatCond, a.slatCond);
  Widen(c.slatSpacing, a.slatSpacing);
  Widen(c.slatCurve, a.slatCurve);
  Widen(c.vvent, a.vvent);
  Widen(c.tvent, a.tvent);
  c.layerType = a.layerType;
  c.layerFlags = a.layerFlags;
  Widen(c.in89, a.in89);
  Widen(c.in90, a.in90);
  c.standard = a.standard;
  c.thermalModel = a.thermalModel;
  c.debug = a.debug;
  c.debugFolder = NarrowForSolver(a.debugFolder);
  c.debugFileName = NarrowForSolver(a.debugFileName);
  c.windowId = a.windowId;
  c.glzSysId = a.glzSysId;
  c.shadeEmisRatioOut = a.shadeEmisRatioOut;
  c.shadeEmisRatioIn = a.shadeEmisRatioIn;
  c.shadeHcRatioOut = a.shadeHcRatioOut;
  c.shadeHcRatioIn = a.shadeHcRatioIn;
  c.hcWithoutShadeOut = a.hcWithoutShadeOut;
  c.hcWithoutShadeIn = a.hcWithoutShadeIn;
  c.thermalScalar = a.thermalScalar;

  kelvor::Kelvor90(c);

  // Overwrites the widths that went in. A caller that repeats the solve with the same block starts
  // from the calculated widths unless it fills them again.
  a.gapWidth = c.gapWidth;
  a.layerDeflection = c.layerDeflection;
  a.totsol = Narrow(c.totsol);
  Narrow(a.thets, c.thets);
  Narrow(a.surfaceAux, c.surfaceAux);
  Narrow(a.q, c.q);
  Narrow(a.qv, c.qv);
  a.uval = Narrow(c.uval);
  a.sc = Narrow(c.sc);
  a.hflux = Narrow(c.hflux);
  a.hcon_in = Narrow(c.hcon_in);
  a.hcon_out = Narrow(c.hcon_out);
  a.hrad_in = Narrow(c.hrad_in);
  a.hrad_out = Narrow(c.hrad_out);
  a.hin = Narrow(c.hin);
  a.hout = Narrow(c.hout);
  Narrow(a.hcgap, c.hcgap);
  Narrow(a.hrgap, c.hrgap);
  Narrow(a.radiosity, c.radiosity);
  a.shgf = Narrow(c.shgf);
  a.errcode = c.errcode;
  // Keeps at most kMessageLength - 1 characters; a shorter message is taken whole.
  a.message = c.message.substr(0, kelvor::kMessageLength - 1);
  a.extra70 = Narrow(c.extra70);
  a.extra71 = Narrow(c.extra71);
  a.aveGlassCond = c.aveGlassCond;
  a.condOfPillarArray = c.condOfPillarArray;
  // The fields out91 to out98 are results only: nothing is passed in for them before the call.
  Narrow(a.out91, c.out91);
  Narrow(a.out92, c.out92);
  Narrow(a.out93, c.out93);
  Narrow(a.out94, c.out94);
  a.out95 = Narrow(c.out95);
  a.out96 = Narrow(c.out96);
  Narrow(a.out97, c.out97);
  Narrow(a.out98, c.out98);
  a.shadeEmisRatioOut = Narrow(c.shadeEmisRatioOut);
  a.shadeEmisRatioIn = Narrow(c.shadeEmisRatioIn);
  a.shadeHcRatioOut = Narrow(c.shadeHcRatioOut);
  a.shadeHcRatioIn = Narrow(c.shadeHcRatioIn);
  a.hcWithoutShadeOut = Narrow(c.hcWithoutShadeOut);
  a.hcWithoutShadeIn = Narrow(c.hcWithoutShadeIn);
  a.keff = Narrow(c.keff);
  Narrow(a.layerKeff, c.layerKeff);
  Narrow(a.gapKeff, c.gapKeff);
  Narrow(a.gapKeffNoPillar, c.gapKeffNoPillar);
  Narrow(a.shadeGapKeffConv, c.shadeGapKeffConv);
  return a.errcode;
}

// The limits are inclusive: 0 and negative codes are success, 1 to 1000 errors, 1001 to 2000
// warnings, and 2001 upwards incomplete.
KelvorCodeRange ClassifyKelvorCode(std::int32_t code) {
  if (code < 1) return KelvorCodeRange::kSuccess;
  if (code <= 1000) return KelvorCodeRange::kError;
  if (code <= 2000) return KelvorCodeRange::kWarning;
  return KelvorCodeRange::kIncomplete;
}

// Builds the text from the identifiers in the block, followed by the category and the code's own
// text. In window mode, window 12 and system 3 start it with "Window 12, Glazing System 3. ";
// otherwise only the system is named. The 96-byte prefix has room for two integers of any size.
std::string KelvorResultMessage(const KelvorArgs& args, bool windowMode) {
  char prefix[96];
  if (windowMode) {
    std::snprintf(prefix, sizeof prefix, "Window %d, Glazing System %d. ", static_cast<int>(args.windowId),
                  static_cast<int>(args.glzSysId));
  } else {
    std::snprintf(prefix, sizeof prefix, "Glazing System %d. ", static_cast<int>(args.glzSysId));
  }
  return prefix + kelvor::KelvorCategoryText(args.errcode) +
         kelvor::KelvorCodeText(args.errcode, args.standard, args.thermalModel, args.message.c_str());
}
