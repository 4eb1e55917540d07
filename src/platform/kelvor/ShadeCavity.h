#pragma once

// Air flow and air temperature of a ventilated cavity next to a shading layer (ISO 15099
// section 7): the stack-driven speed from the balance of the driving pressure against the
// inertial, friction and opening losses, and the exponential temperature profile of the air
// along the cavity height.

namespace kelvor::detail {

struct ShadeOpenings {
  double top = 0.0, bottom = 0.0, left = 0.0, right = 0.0, face = 0.0;  // m2
};

// Equivalent inlet and outlet areas: the top and bottom openings, each with the share of the
// side and face openings that lies nearer to it (by the ratio of the top and bottom areas).
// Both are 0 when the top and bottom are closed.
void EquivalentOpenings(const ShadeOpenings& o, double& inlet, double& outlet);

// Loss coefficient of the flow entering or leaving a channel of cross-section channelArea
// through an opening of area opening (contraction 0.6): (As / (0.6 Aeq) - 1)^2, 0 when the
// opening is at least as wide as the contracted stream; infinite for a closed opening.
double OpeningLoss(double channelArea, double opening);

// One channel of a cavity circuit.
struct CavityChannel {
  double width = 0.0;      // m
  double density = 0.0;    // kg/m3
  double viscosity = 0.0;  // kg/m-s
  double losses = 0.0;     // sum of the inlet and outlet loss coefficients
};

// Mean speed in the first channel of the flow driven by drivingPressure (Pa) through count
// channels in series (one cavity open to an environment, or two cavities on either side of a
// shade), each of the given height, with the same mass flow in each (rho x speed x width):
// dP = sum over channels of rho/2 (1 + losses) v^2 + 12 mu H v / s^2.
double StackSpeed(const CavityChannel* channels, int count, double height, double drivingPressure);

// Air temperature profile of a cavity of the given height whose air enters at Tin and meets
// the surfaces through the coefficients summing to hSum at the speed v: with the
// characteristic height H0 = rho cp s v / hSum, the outlet temperature is
// Tav - (Tav - Tin) e and the mean temperature (1 - beta) Tav + beta Tin, e = exp(-H/H0),
// beta = (H0/H)(1 - e); Tav is the hSum-weighted mean surface temperature. No flow gives
// beta = e = 0.
void CavityProfile(double rhoCp, double width, double speed, double hSum, double height,
                   double& beta, double& e);

}  // namespace kelvor::detail
