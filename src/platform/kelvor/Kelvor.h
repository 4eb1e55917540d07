#pragma once

// Centre-of-glass heat balance of a glazing system (ISO 15099 sections 4 to 8, EN 673 for the
// standards 2 and 3) and the outdoor film-coefficient routine.
//
// Layers are numbered from outdoors (0) to indoors (n - 1); surface 2i faces outdoors and
// surface 2i + 1 indoors. Environment/gap arrays use index 0 for the outdoor environment,
// j = 1..n-1 for the gap behind layer j - 1 and n for the indoor environment.
//
// Sign convention: every heat flux is positive when it flows from the indoor side towards the
// outdoor side (a heat loss of the room). Outputs:
//   q[2j]       flux across plane j (0 the outdoor film, j the gap behind layer j-1, 2n the
//               indoor film), convection plus net radiation, at the plane's outdoor side (the
//               flux reaching the indoor face of layer j-1);
//   qv[2j]      heat taken up by the air of cavity j (W/m2): the flux leaving the outdoor face
//               of layer j is q[2j] + qv[2j]; 0 for sealed gaps and the films;
//   q[2i+1]     mean conducted flux inside layer i;
//   hflux       the heat leaving the room under the case's solar flux: q[2n] less the heat
//               the air returning from the cavity behind an indoor shade brings back;
//   uval_cen    U-factor from a solve without solar flux: hflux over the difference of the
//               indoor and outdoor environmental temperatures (air and radiant temperature
//               weighted by the convective and radiative film coefficients);
//   shgf        solar transmittance plus the inward-flowing share of the absorbed solar flux;
//   sc          shgf / 0.87;
//   Radiosity   [0] the outdoor environment, [2i+1] and [2i+2] the outdoor- and indoor-facing
//               surfaces of layer i, [2n+1] the room (W/m2);
//   thets       surface temperatures (K), 2 per layer; also the start values of the iteration
//               when they are plausible;
//   surface aux e sigma T^4 of each surface (W/m2);
//   hcgap/hrgap convective and radiative coefficient per plane (0 outdoor, n indoor); the
//               radiative one is the net radiative flux over the surface temperature
//               difference (against the radiant temperature of the environment at 0 and n);
//               the convective one of a cavity is the mean convective flux of its two sides
//               over that difference;
//   gapKeff     effective conductivity of each gap (total flux, for a cavity the mean of its
//               two sides, x width / temperature difference), gapKeffNoPillar the same
//               without the pillar conductance;
//   layerKeff   the layer conductivities; the system keff is the total thickness over the sum
//               of the layer and gap resistances.
// Boundary codes (ibc, outdoor then indoor): 0 the ISO models (outdoor 4 + 4 v, indoor
// natural convection, or 4 + 4 v with an indoor air speed), 1 a fixed combined coefficient
// (hout/hin, no separate radiation), 2 a fixed convective coefficient (hout/hin) with
// radiation, -2 the Yazdanian-Klems correlation, -3 the Kimura correlation.
// Outdoor radiant environment: the sky, seen by (1 + cos tilt) / 2, radiating
// clearSkyFraction x esky x sigma Tsky^4 plus the cloudy rest at the air temperature; the
// ground at the air temperature. The room is a grey plane of emissivity eroom at trmin.
// Gaps with a pressure at most the vacuum maximum pressure and a width at most the vacuum
// maximum thickness conduct by free-molecule gas conduction, radiation and support pillars
// (per pillar two constriction resistances 1/(4 k a) in the adjacent glasses and the pillar
// itself, h/(kp pi a^2), one pillar per spacing squared).
// EN 673 (standards 2 and 3): outdoor film hout (code 1), indoor film hin (code 1) or hin plus
// 4.4 e/0.837 (code 2); gaps Nu = A (Gr Pr)^n at least 1 plus 4 sigma Tm^3 / (1/e1 + 1/e2 - 1),
// declared values at Tm = 283 K with 15 K shared by the gas gaps, design values at the solved
// temperatures. Emissivities below 1e-6 count as 1e-6.
// Result codes: KelvorResult.h.
// Deflection models (calcDeflection 1 and 2): KelvorDeflection.h.
//
// Shading layers (LayerType 1 and 6 venetian, 2 woven, 3 perforated, 4 diffusing, 5 BSDF) are
// layers of their thickness and conductivity with the effective infrared emissivities and
// transmittance of Emis_array and Tir_array (one transmittance for both directions). Their
// openings (Atop, Abot, Al, Ar, Ah, m2) turn the gaps beside them into cavities whose air moves
// (ISO 15099 section 7): an outdoor shade (the first layer) opens the gap behind it to the
// outdoor air, an indoor shade (the last) the gap before it to the room air, an integral shade
// joins its two gaps into one circulation. A cavity's air meets each of its surfaces through
// 2 hc + 4 v, hc the coefficient of the same gap sealed; the stack pressure
// rho T g H sin(tilt) |Tgap - T| / (Tgap T) against the other cavity's or the environment's
// air drives the speed v through the losses rho/2 (1 + Zin + Zout) v^2 + 12 mu H v / s^2 of
// each cavity with the same mass flow in both of a circulation; Zin/Zout from the equivalent
// openings Abot (Atop) plus the share Abot/(2 (Atop + Abot)) (resp. Atop/...) of Al + Ar + Ah
// as (s w / (0.6 Aeq) - 1)^2; the air warms or cools along the height exponentially towards
// the mean of its surfaces (characteristic height rho cp s v / sum of the coefficients), and
// carries its enthalpy out of the cavity. Top and bottom both closed with other openings
// given is code 16. The open fraction f = Ah / (igheight width) of an outdoor or indoor
// shade's face lets the surfaces of its cavity meet the environment air directly: their
// convection is (1 - f) to the cavity air and f to the outdoor or room air by the film of
// that side, so a fully open face leaves the panes with their bare films. That of an integral
// shade (at most 0.99, so the shade stays tied to the panes) lets the two panes meet directly
// as across one sealed gap of both widths and the shade's thickness.
// Forced ventilation (Vvent/Tvent of gap j, index 0 the outdoor environment) blows air of
// Tvent at the speed Vvent through gap j in place of any thermal flow; that air leaves the
// system and its enthalpy is not returned to the room. Next to an integral shade it is not
// modelled: warning 1006 and the thermal flow. A gap joined to a shade on one side is not
// joined again by a shade on its other side (that shade's openings then have no effect on it).
// ThermalModel: 0 ISO 15099 as above; 1 the venetian model: the convection between the
// surfaces of venetian and woven layers and their cavity air is multiplied by ThermalScalar,
// and venetian layers outside the model's range give warnings 1008 (slat width outside 10 to
// 100 mm), 1009 (rise over slat width above 0.15, rise = r - sqrt(r^2 - w^2/4) for the
// curvature radius r, 0 flat), 1010 (a gap beside the blind wider than 100 mm); 2 the
// material scalar: the same multiplication at every shading layer; 3 the shade width scalar:
// ThermalScalar x the layer's thickness is solid and the rest goes, half each side, to the
// gaps beside it. A scalar of 1 is model 0 in every model. Slat data (arguments 79 to 84) of
// venetian layers are checked (codes 31 to 36) in every model; two venetian layers next to
// each other are code 37. EN 673 has no ventilated cavities: shading layers are solid layers
// in sealed gaps, with warning 1007 when openings, ventilation or a scalar would have acted.
// Outputs of shaded glazings:
//   out91..94[j] speed (m/s), mean, outlet and inlet air temperature (K) of cavity j (0 for
//               sealed gaps);
//   shadeEmisRatioOut/In  emissivity of the outdoor (first layer) or indoor (last layer) shade
//               and the pane behind it, both at one temperature, seen from the environment,
//               1 - rho_s - tau_s^2 rho_g / (1 - rho_s' rho_g) - tau_s tau_g / (1 - rho_s' rho_g),
//               over the emissivity of that pane's surface; 1 without such a shade;
//   hcWithoutShadeOut/In  the film coefficient the environment side's convection model gives
//               that pane's surface at its solved temperature (the convective film of the
//               glazing without such a shade);
//   shadeHcRatioOut/In    convective heat the environment air receives from the window (the
//               shade's film plus the heat of the cavity air it exchanges) over
//               hcWithoutShade x (that pane's surface temperature - air temperature); 1
//               without such a shade;
//   shadeGapKeffConv[i]  for shading layer i: width x convective coefficient (hcgap less
//               pillars) of the gap beside it towards the panes; for an integral shade its two
//               gaps in series, (s1 + s2) / (1/hc1 + 1/hc2); 0 for other layers.

#include <array>
#include <cstdint>
#include <string>

namespace kelvor {

constexpr int kMaxLayers = 10;
constexpr int kMaxGaps = 9;
constexpr int kMaxEnvironments = 101;
constexpr int kMessageLength = 2000;

// All arguments of one solve, in the solver's order (argument numbers in comments).
struct KelvorCall {
  std::int32_t numlay = 1;                    // 1
  std::int32_t wdir = 0;                      // 2  0 windward, 1 leeward
  double ot = 273.15, it = 293.15;            // 3, 4  K
  double trmin = 293.15, eroom = 1.0;         // 5, 6
  double wspeed = 0.0, insidespeed = 0.0;     // 7, 8  m/s
  double solar = 0.0;                         // 9  W/m2
  std::int32_t skyFlag = 0;                   // 10
  double tsky = 273.15, esky = 1.0;           // 11, 12
  double clearSkyFraction = 1.0;              // 13
  double vacuumMaxPressure = 13.3322;         // 14  Pa
  double vacuumMaxGapThickness = 0.001;       // 15  m
  std::int16_t calcDeflection = 0;            // 16
  double pa = 101325.0, pini = 101325.0;      // 17, 18
  double tini = 293.15;                       // 19
  std::array<double, 10> gap{};               // 20  m
  std::array<double, 9> gapWidth{};           // 21  io
  std::array<double, 10> glassThickness{};    // 22  m
  std::array<double, 10> scon{};              // 23  W/m-K
  std::array<double, 10> youngsModulus{};     // 24
  std::array<double, 10> poissonsRatio{};     // 25
  std::array<double, 20> tir{};               // 26  [2i] IR transmittance of layer i
  std::array<double, 20> emis{};              // 27  [2i] outdoor-, [2i+1] indoor-facing
  double totsol = 0.0;                        // 28  io
  double tilt = 90.0;                         // 29  degrees
  std::array<double, 10> asol{};              // 30  absorbed solar fractions
  double igheight = 1.0, winheight = 1.0;     // 31, 32  m
  double width = 1.0;                         // 33  m
  std::array<double, kMaxEnvironments> pressure{};                            // 34  Pa
  std::array<std::array<std::int32_t, kMaxEnvironments>, 10> iprop{};         // 35  [entry][env]
  std::array<std::array<double, kMaxEnvironments>, 10> gasFracs{};            // 36
  std::array<std::array<double, 10>, 3> gcon{}, gvis{}, gcp{};                // 37..39 [A/B/C][comp]
  std::array<double, 10> molWeight{}, gamma{};                                // 40, 41
  std::array<std::int32_t, kMaxEnvironments> nMix{};                          // 42
  std::array<std::int32_t, 9> pillar{};                                       // 43
  std::array<double, 9> pillarSpacing{}, pillarRadius{}, pillarConductivity{}; // 44..46 m, m, W/m-K
  std::array<double, 9> aveGlassCond{}, condOfPillarArray{};                  // 47, 48 out
  std::array<double, 20> thets{};             // 49  io K
  std::array<double, 20> surfaceAux{};        // 50  io
  std::array<double, 10> layerDeflection{};   // 51  out
  std::array<double, 21> q{};                 // 52  out
  std::array<double, 21> qv{};                // 53  out
  double uval = 0.0, sc = 0.0, hflux = 0.0;   // 54..56 io
  double hcon_in = 0.0, hcon_out = 0.0;       // 57, 58
  double hrad_in = 0.0, hrad_out = 0.0;       // 59, 60
  double hin = 0.0, hout = 0.0;               // 61, 62 in: fixed coefficients; out: combined
  std::array<double, 11> hcgap{}, hrgap{};    // 63, 64
  std::array<double, 22> radiosity{};         // 65
  double shgf = 0.0;                          // 66
  std::int32_t errcode = 0;                   // 67
  std::string message;                        // 68, 69
  double extra70 = 0.0, extra71 = 0.0;        // 70, 71 kept unchanged
  std::array<std::int32_t, 2> ibc{};          // 73
  std::array<double, 10> atop{}, abot{}, al{}, ar{}, ah{};                      // 74..78
  std::array<double, 10> slatThick{}, slatWidth{}, slatAngle{}, slatCond{},
      slatSpacing{}, slatCurve{};                                               // 79..84
  std::array<double, 12> vvent{}, tvent{};                                      // 85, 86
  std::array<std::int32_t, 10> layerType{};                                     // 87
  std::array<std::int32_t, 100> layerFlags{};                                   // 88
  std::array<double, 10> in89{}, in90{};                                        // 89, 90
  std::array<double, 10> out91{}, out92{}, out93{}, out94{};                    // 91..94
  double out95 = 0.0, out96 = 0.0;                                              // 95, 96
  std::array<double, 10> out97{}, out98{};                                      // 97, 98
  std::int32_t standard = 1;                  // 99
  std::int32_t thermalModel = 0;              // 100
  std::int32_t debug = 0;                     // 101
  std::string debugFolder, debugFileName;     // 102..105
  std::int32_t windowId = -1, glzSysId = 0;   // 106, 107
  double shadeEmisRatioOut = 1.0, shadeEmisRatioIn = 1.0;   // 108, 109
  double shadeHcRatioOut = 1.0, shadeHcRatioIn = 1.0;       // 110, 111
  double hcWithoutShadeOut = 0.0, hcWithoutShadeIn = 0.0;   // 112, 113
  double keff = 0.0;                                        // 114
  std::array<double, 10> layerKeff{}, gapKeff{}, gapKeffNoPillar{}, shadeGapKeffConv{};  // 115..118
  double thermalScalar = 1.0;                               // 119
};

// Solves one case. On an error code (1..1000) only errcode and message change.
void Kelvor90(KelvorCall& call);

}  // namespace kelvor

// The plain entry with the 119 arguments of the solver; forwards to Kelvor90.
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
              double shadeGapKeffConv[10], const double& thermalScalar);

// Convective film coefficient (W/m2-K) of a wind-driven model: code 0 gives 4 + 4 v, -3 the
// Kimura correlation (4.7 + 7.6 vs with vs = 0.25 v above 2 m/s windward, else 0.5 m/s, and
// vs = 0.3 + 0.05 v leeward), -2 the Yazdanian-Klems correlation, which also uses the surface and
// air temperatures (K; their difference only). Unknown codes and negative speeds give 0.
void FILM(const double& surfaceTemperature, const double& airTemperature, const double& windSpeed,
          const std::int32_t& windDirection, double& hc, const std::int32_t& model);
