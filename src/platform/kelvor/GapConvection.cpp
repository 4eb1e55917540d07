/*
 * Computes the Nusselt number of a gas gap, the factor by which convection raises its heat
 * transfer above pure conduction. Two independent entries serve the two calculation standards: one
 * picks or blends correlations by tilt and attaches range warnings, the other interpolates between
 * three power laws. Tilt is in degrees, with 0 for heat flowing upward, 90 for a vertical gap and
 * 180 for heat flowing downward.
 */
#include <algorithm>
#include <cmath>

#include "platform/kelvor/KelvorCorrelations.h"
#include "platform/kelvor/KelvorResult.h"

namespace kelvor::detail {

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

double Plus(double x) { return x > 0.0 ? x : 0.0; }

// Inclined gaps heated from below, 0 <= tilt < 60 (Hollands et al.).
double NusseltBelow60(double ra, double tiltDeg) {
  const double raCos = ra * std::cos(tiltDeg * kDeg);
  // Without motion only conduction is left; returning here also avoids dividing by zero below.
  if (raCos <= 1e-12) return 1.0;
  const double s = std::pow(std::sin(1.8 * tiltDeg * kDeg), 1.6);
  // Each Plus term switches on at its own threshold. At tilt 0, Nu stays 1 up to 1708 and reaches
  // about 2.02 at 5830, where the cube-root term starts.
  return 1.0 + 1.44 * Plus(1.0 - 1708.0 / raCos) * (1.0 - 1708.0 * s / raCos) +
         Plus(std::cbrt(raCos / 5830.0) - 1.0);
}

double Nusselt60(double ra, double aspect) {
  const double g = 0.5 / std::pow(1.0 + std::pow(ra / 3160.0, 20.6), 0.1);
  const double nu1 = std::pow(1.0 + std::pow(0.0936 * std::pow(ra, 0.314) / (1.0 + g), 7.0), 1.0 / 7.0);
  const double nu2 = (0.104 + 0.175 / aspect) * std::pow(ra, 0.283);
  return std::max(nu1, nu2);
}

// Vertical gaps (Wright).
double Nusselt90(double ra, double aspect) {
  double nu1;
  if (ra > 5e4)
    nu1 = 0.0673838 * std::cbrt(ra);
  else if (ra > 1e4)
    nu1 = 0.028154 * std::pow(ra, 0.4134);
  else
    nu1 = 1.0 + 1.7596678e-10 * std::pow(ra, 2.2984755);
  const double nu2 = 0.242 * std::pow(ra / aspect, 0.272);
  return std::max(nu1, nu2);
}

}  // namespace

GapNusselt GapNusseltIso(double ra, double aspect, double tiltDeg) {
  GapNusselt r;
  // A negative base with a fractional exponent would give NaN in the correlations.
  ra = std::max(ra, 0.0);
  if (tiltDeg < 60.0) {
    r.nu = NusseltBelow60(ra, tiltDeg);
    // Warnings do not stop the calculation, and the Rayleigh warning takes precedence when the
    // aspect ratio is out of range as well.
    if (ra > 1e5) r.warning = kWarnRayleigh0To60;
    else if (aspect < 20.0) r.warning = kWarnAspect0To60;
  } else if (tiltDeg == 60.0) {
    r.nu = Nusselt60(ra, aspect);
  } else if (tiltDeg < 90.0) {
    const double nu60 = Nusselt60(ra, aspect);
    const double nu90 = Nusselt90(ra, aspect);
    // Linear between the two correlations, so 75 degrees gives their mean.
    r.nu = nu60 + (nu90 - nu60) * (tiltDeg - 60.0) / 30.0;
    if (ra < 100.0) r.warning = kWarnRayleighLow60To90;
    else if (ra > 2e7) r.warning = kWarnRayleighHigh60To90;
    else if (aspect < 5.0 || aspect > 100.0) r.warning = kWarnAspect60To90;
  } else if (tiltDeg == 90.0) {
    r.nu = Nusselt90(ra, aspect);
  } else {
    // Heat flowing downward: convection fades out towards the horizontal.
    r.nu = 1.0 + (Nusselt90(ra, aspect) - 1.0) * std::sin(tiltDeg * kDeg);
  }
  r.nu = std::max(r.nu, 1.0);
  return r;
}

double GapNusseltEn673(double grPr, double tiltDeg) {
  auto nu = [grPr](double a, double n) { return std::max(1.0, a * std::pow(std::max(grPr, 0.0), n)); };
  const double nu0 = nu(0.16, 0.28);   // horizontal, heat flow upward
  const double nu45 = nu(0.10, 0.31);  // 45 degrees
  const double nu90 = nu(0.035, 0.38); // vertical
  // The branches meet at 45 and 90 degrees. A tilt of 30 takes one third of nu0 and two thirds of
  // nu45; 135 keeps half of the vertical gap's excess over 1.
  if (tiltDeg <= 45.0) return nu0 + (nu45 - nu0) * tiltDeg / 45.0;
  if (tiltDeg <= 90.0) return nu45 + (nu90 - nu45) * (tiltDeg - 45.0) / 45.0;
  // Heat flowing downward: no convection at the horizontal.
  return 1.0 + (nu90 - 1.0) * (180.0 - tiltDeg) / 90.0;
}

}  // namespace kelvor::detail
