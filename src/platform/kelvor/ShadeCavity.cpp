/*
 * Turns the openings around a shade into a stack-driven air speed and the decay terms of the air
 * temperature. Areas from EquivalentOpenings suit OpeningLoss, whose coefficients add up to the
 * losses StackSpeed reads; its speed then feeds CavityProfile. The functions share no state.
 */
#include "platform/kelvor/ShadeCavity.h"

#include <cmath>
#include <limits>

namespace kelvor::detail {

void EquivalentOpenings(const ShadeOpenings& o, double& inlet, double& outlet) {
  const double ends = o.top + o.bottom;
  // The negated test also catches NaN.
  if (!(ends > 0.0)) {
    inlet = outlet = 0.0;
    return;
  }
  const double rest = o.left + o.right + o.face;
  // The weights cross over: top 1, bottom 3 and rest 4 give inlet 3.5 and outlet 2.5.
  inlet = o.bottom + 0.5 * o.top / ends * rest;
  outlet = o.top + 0.5 * o.bottom / ends * rest;
}

double OpeningLoss(double channelArea, double opening) {
  if (!(opening > 0.0)) return std::numeric_limits<double>::infinity();
  const double z = channelArea / (0.6 * opening) - 1.0;
  return z > 0.0 ? z * z : 0.0;
}

double StackSpeed(const CavityChannel* channels, int count, double height, double drivingPressure) {
  if (!(drivingPressure > 0.0) || count < 1) return 0.0;
  double a = 0.0, b = 0.0;
  const double s0 = channels[0].width;
  for (int k = 0; k < count; ++k) {
    const CavityChannel& ch = channels[k];
    // The channels are in series, so one closed opening stops the whole flow.
    if (!std::isfinite(ch.losses)) return 0.0;
    // Speed in channel k per unit speed in channel 0 for the same mass flow.
    const double ratio = channels[0].density * s0 / (ch.density * ch.width);
    a += 0.5 * ch.density * (1.0 + ch.losses) * ratio * ratio;
    b += 12.0 * ch.viscosity * height * ratio / (ch.width * ch.width);
  }
  // a v^2 + b v = dP, the positive root written without cancellation.
  return 2.0 * drivingPressure / (b + std::sqrt(b * b + 4.0 * a * drivingPressure));
}

void CavityProfile(double rhoCp, double width, double speed, double hSum, double height,
                   double& beta, double& e) {
  beta = e = 0.0;
  if (!(speed > 0.0) || !(hSum > 0.0)) return;
  const double h0 = rhoCp * width * speed / hSum;
  const double x = height / h0;
  e = std::exp(-x);
  // expm1 keeps digits for small x; the series avoids 0/0 at zero height.
  beta = x > 1e-8 ? -std::expm1(-x) / x : 1.0 - 0.5 * x;
}

}  // namespace kelvor::detail
