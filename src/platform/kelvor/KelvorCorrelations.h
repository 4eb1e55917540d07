#pragma once

// Convection correlations of the centre-of-glass solver.

#include <cstdint>

namespace kelvor::detail {

// Wind-driven convective coefficient (W/m2-K) for model 0 (4 + 4 v), -2 (Yazdanian-Klems, uses
// the surface-air temperature difference dT) and -3 (Kimura). Returns -1 for an unknown model.
double WindFilm(double windSpeed, std::int32_t windDirection, std::int32_t model, double dT);

// Nusselt number of natural convection at an indoor surface of height h, with the Rayleigh
// number ra = rho^2 h^3 g cp |Ts - Tair| / (Tm mu k) and the effective tilt in degrees (the
// surface tilt when the surface is colder than the room air, 180 - tilt otherwise).
double IndoorNusselt(double ra, double tiltDeg);

struct GapNusselt {
  double nu = 1.0;
  std::int32_t warning = 0;  // 1001..1005 when outside the correlations' range
};

// Nusselt number of a sealed gas gap (ISO 15099 correlations) for the Rayleigh number on the
// gap width, the aspect ratio height/width and the effective tilt in degrees (the glazing tilt
// when the heat flows outward across the gap, 180 - tilt when it flows inward).
GapNusselt GapNusseltIso(double ra, double aspect, double tiltDeg);

// Nusselt number of a gas gap after EN 673: A (Gr Pr)^n, at least 1, by effective tilt.
double GapNusseltEn673(double grPr, double tiltDeg);

}  // namespace kelvor::detail
