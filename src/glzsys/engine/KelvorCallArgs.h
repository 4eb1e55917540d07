#pragma once
// The engine's side of the thermal solver: its working values in the calculation's single
// precision (temperatures in kelvin, lengths in m, as the solver takes them), the call that
// widens them to the solver's doubles and narrows every result back, the texts the engine
// shows for the solver's result codes. (The outdoor film routine's wrapper is the conditions
// library's CalcFilmCoefficient.)
#include <array>
#include <cstdint>
#include <string>

#include "platform/kelvor/Kelvor.h"

// The solver's arguments as the engine holds them. Scalars and arrays the solver takes as
// doubles copied in (and back for the in/out ones) are floats here; the arrays the engine
// passes through unchanged (gas tables, pressures, deflection inputs) are the solver's own.
struct KelvorArgs {
  std::int32_t numlay = 1, wdir = 0;
  float ot = 273.15f, it = 293.15f, trmin = 293.15f, eroom = 1.0f;
  float wspeed = 0.0f, insidespeed = 0.0f, solar = 0.0f;
  std::int32_t skyFlag = 0;
  float tsky = 273.15f, esky = 1.0f, clearSkyFraction = 1.0f;
  double vacuumMaxPressure = 13.3322, vacuumMaxGapThickness = 0.001;
  std::int16_t calcDeflection = 0;
  double pa = 101325.0, pini = 101325.0, tini = 293.15;
  std::array<float, 10> gap{};
  std::array<double, 9> gapWidth{};  // in: measured widths (m); out: deflected widths (m)
  std::array<float, 10> glassThickness{}, scon{};
  std::array<double, 10> youngsModulus{}, poissonsRatio{};
  std::array<float, 20> tir{}, emis{};
  float totsol = 0.0f, tilt = 90.0f;
  std::array<float, 10> asol{};
  float igheight = 1.0f, winheight = 1.0f, width = 1.0f;
  std::array<double, kelvor::kMaxEnvironments> pressure{};
  std::array<std::array<std::int32_t, kelvor::kMaxEnvironments>, 10> iprop{};
  std::array<std::array<double, kelvor::kMaxEnvironments>, 10> gasFracs{};
  std::array<std::array<double, 10>, 3> gcon{}, gvis{}, gcp{};
  std::array<double, 10> molWeight{}, gamma{};
  std::array<std::int32_t, kelvor::kMaxEnvironments> nMix{};
  std::array<std::int32_t, 9> pillar{};
  std::array<double, 9> pillarSpacing{}, pillarRadius{}, pillarConductivity{};
  std::array<double, 9> aveGlassCond{}, condOfPillarArray{};
  std::array<float, 20> thets{}, surfaceAux{};
  std::array<double, 10> layerDeflection{};  // out, m
  std::array<float, 21> q{}, qv{};
  float uval = 0.0f, sc = 0.0f, hflux = 0.0f;
  float hcon_in = 0.0f, hcon_out = 0.0f, hrad_in = 0.0f, hrad_out = 0.0f, hin = 0.0f, hout = 0.0f;
  std::array<float, 11> hcgap{}, hrgap{};
  std::array<float, 22> radiosity{};
  float shgf = 0.0f;
  std::int32_t errcode = 0;
  std::string message;  // the solver's message buffer (codes 1007, 1011, 1012)
  float extra70 = 0.0f, extra71 = 0.0f;
  std::array<std::int32_t, 2> ibc{};
  std::array<float, 10> atop{}, abot{}, al{}, ar{}, ah{};
  std::array<float, 10> slatThick{}, slatWidth{}, slatAngle{}, slatCond{}, slatSpacing{}, slatCurve{};
  std::array<float, 12> vvent{}, tvent{};
  std::array<std::int32_t, 10> layerType{};
  std::array<std::int32_t, 100> layerFlags{};
  std::array<float, 10> in89{}, in90{};
  std::array<float, 10> out91{}, out92{}, out93{}, out94{};
  float out95 = 0.0f, out96 = 0.0f;
  std::array<float, 10> out97{}, out98{};
  std::int32_t standard = 1, thermalModel = 0, debug = 0;
  std::u16string debugFolder, debugFileName;
  std::int32_t windowId = -1, glzSysId = 0;
  float shadeEmisRatioOut = 1.0f, shadeEmisRatioIn = 1.0f;
  float shadeHcRatioOut = 1.0f, shadeHcRatioIn = 1.0f;
  float hcWithoutShadeOut = 0.0f, hcWithoutShadeIn = 0.0f;
  float keff = 0.0f;
  std::array<float, 10> layerKeff{}, gapKeff{}, gapKeffNoPillar{}, shadeGapKeffConv{};
  float thermalScalar = 1.0f;
};

// One solve: widens the arguments, calls the solver, narrows every in/out and out value back
// into args. Returns the result code (also in args.errcode).
std::int32_t KelvorCallArgs(KelvorArgs& args);

// How the engine goes on after a result code.
enum class KelvorCodeRange {
  kSuccess,     // 0 (and negative codes): nothing to show
  kError,       // 1..1000: the run stops, the results are invalid
  kWarning,     // 1001..2000: the results stand
  kIncomplete,  // 2001 and above: the results stand; 2001 with deflection flags collapsed panes
};
KelvorCodeRange ClassifyKelvorCode(std::int32_t code);

// The message shown for a result code: the glazing-system prefix ("Glazing System %d. ", or
// "Window %d, Glazing System %d. " for a window), the range's heading and the code's text.
std::string KelvorResultMessage(const KelvorArgs& args, bool windowMode);

// An 8-bit copy of a UTF-16 text (UTF-8), for the solver's debug folder and file name.
std::string NarrowForSolver(const std::u16string& text);
