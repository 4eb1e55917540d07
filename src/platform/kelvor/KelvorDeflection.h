#pragma once

// Deflection of the glass layers of a sealed glazing, coupled with the heat balance.
//
// Each layer is a simply supported rectangular plate (the glazing width and height) of
// flexural rigidity D = E t^3 / (12 (1 - nu^2)) under the uniform load q of the pressure
// difference across it (outdoor-side pressure minus indoor-side pressure). Classical
// small-deflection theory (Levy's single series of the Navier problem), with a the shorter and
// b the longer side and alpha_m = m pi b / (2 a), m = 1, 3, 5, ...:
//   centre deflection w0 = 4 q a^4 / (pi^5 D) sum (-1)^((m-1)/2) / m^5
//                          * [1 - (alpha_m tanh alpha_m + 2) / (2 cosh alpha_m)]
//   mean deflection   wm = 8 q a^4 / (pi^6 D) sum 1 / m^6
//                          * [3/2 - tanh^2 alpha_m / 2 - 3 tanh alpha_m / (2 alpha_m)]
// (the mean is the area average of the deflected surface). Both are linear in q, and their
// ratio depends only on b / a. Deflections are positive towards the indoor side.
//
// A gap lies between layers j-1 and j. Its mean width d = g + wm_j - wm_{j-1} sets the volume
// of its gas and is the width the heat balance uses; its centre width g + w0_j - w0_{j-1} is
// the reported deflected gap width (the width a gauge measures at the middle of the glazing).
//
// Model 1 (sealed gaps filled at pressure Pini and temperature Tini, atmospheric pressure Pa
// outside): the gas of each gap keeps P d / T = Pini g / Tini, with T the mean of the two
// surface temperatures facing the gap. For fixed temperatures the plate loads and the gap
// pressures are in equilibrium at the minimum of the convex energy
//   sum_i wm_i^2 / (2 c_i) - sum_j (Pini g_j T_j / Tini) ln d_j - Pa wm_0 + Pa wm_{n-1}
// (c_i the layer's mean deflection per unit load), found by damped Newton steps. The heat
// balance is then solved again with the mean widths and the gap pressures, and the two are
// iterated until the gap temperatures change by less than 1e-5 K. A centre width at or below
// zero means the panes touch: result code 2001, the last heat balance is kept and the closed
// gap reported as 0. No convergence within the iteration limit gives code 41. A centre
// deflection larger than the layer's thickness, where small-deflection theory overstates the
// deflection, gives warning 1007 with its message.
//
// Model 2 (measured deflected gap widths): the given centre widths are used as they are; the
// mean widths follow from the plate ratio, and the layer deflections from the widths and the
// condition that the loads of all layers add up to zero (the same pressure outside both
// faces of the glazing). The gap pressures stay as given. A measured width at or below zero
// gives code 2001 with the panes touching.
//
// Glazings with shading layers give code 42; gaps with support pillars cannot deflect freely
// and are refused (code 43 with a message), as are other invalid deflection inputs.

#include <cstdint>

#include "platform/kelvor/Kelvor.h"

namespace kelvor {

// Deflection per unit load of a simply supported rectangular plate of flexural rigidity 1:
// multiply by q / D for metres. width and height in m, the result in m^4.
struct PlateCoefficients {
  double centre = 0.0;
  double mean = 0.0;
};
PlateCoefficients SimplySupportedPlate(double width, double height);

// E t^3 / (12 (1 - nu^2)), N m.
double FlexuralRigidity(double youngsModulus, double poissonsRatio, double thickness);

struct DeflectionLimits {
  int maxIterations = 50;           // heat-balance and deflection rounds
  double temperatureTolerance = 1e-5;  // K
};

// The solve with a deflection model (c.calcDeflection 1 or 2): fills the outputs of
// Kelvor90 for the deflected glazing, the deflected gap widths (gapWidth, m) and the centre
// deflection of each layer (layerDeflection, m). On a result code from 1 to 1000 only errcode
// and message change.
void SolveWithDeflection(KelvorCall& c, const DeflectionLimits& limits = {});

}  // namespace kelvor
