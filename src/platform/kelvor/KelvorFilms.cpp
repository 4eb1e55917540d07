/*
 * Evaluates empirical convection correlations for the wind side and the indoor side of a glazing.
 * WindFilm signals unusable input with -1, which FILM, the by-reference entry point, turns into a
 * zero coefficient.
 */
#include <cmath>

#include "platform/kelvor/Kelvor.h"
#include "platform/kelvor/KelvorCorrelations.h"

namespace kelvor::detail {

double WindFilm(double windSpeed, std::int32_t windDirection, std::int32_t model, double dT) {
  // The negated test refuses NaN as well as negative speeds.
  if (!(windSpeed >= 0.0)) return -1.0;
  const bool leeward = windDirection == 1;
  switch (model) {
    case 0: return 4.0 + 4.0 * windSpeed;
    case -3: {
      // Kimura: speed near the surface from the free-stream speed.
      double vs;
      if (leeward)
        vs = 0.3 + 0.05 * windSpeed;
      else
        vs = windSpeed > 2.0 ? 0.25 * windSpeed : 0.5;
      // Windward at 4 m/s the near-surface speed is 1 m/s, giving 4.7 + 7.6 = 12.3.
      return 4.7 + 7.6 * vs;
    }
    case -2: {
      // Yazdanian-Klems: natural and forced parts combined in quadrature.
      const double natural = 0.84 * std::cbrt(std::fabs(dT));
      const double forced =
          leeward ? 3.55 * std::pow(windSpeed, 0.617) : 3.26 * std::pow(windSpeed, 0.89);
      return std::sqrt(natural * natural + forced * forced);
    }
    default: return -1.0;
  }
}

double IndoorNusselt(double ra, double tiltDeg) {
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  if (ra <= 0.0) return 0.0;
  if (tiltDeg < 15.0) return 0.13 * std::cbrt(ra);
  const double s = std::sin(tiltDeg * kDeg);
  if (tiltDeg <= 90.0) {
    // The tilt is at least 15 degrees here, so the sine is well above zero.
    const double raCritical = 2.5e5 * std::pow(std::exp(0.72 * tiltDeg) / s, 0.2);
    if (ra <= raCritical) return 0.56 * std::pow(ra * s, 0.25);
    // At the critical Rayleigh number the first difference vanishes, so this branch joins the
    // previous one without a jump.
    return 0.13 * (std::cbrt(ra) - std::cbrt(raCritical)) + 0.56 * std::pow(raCritical * s, 0.25);
  }
  if (tiltDeg <= 179.0) return 0.56 * std::pow(ra * s, 0.25);
  return 0.58 * std::pow(ra, 0.2);
}

}  // namespace kelvor::detail

void FILM(const double& surfaceTemperature, const double& airTemperature, const double& windSpeed,
          const std::int32_t& windDirection, double& hc, const std::int32_t& model) {
  const double h = kelvor::detail::WindFilm(windSpeed, windDirection, model,
                                            surfaceTemperature - airTemperature);
  hc = h < 0.0 ? 0.0 : h;
}
