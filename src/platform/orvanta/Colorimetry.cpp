#include "platform/orvanta/Colorimetry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace orvanta {

namespace {

// The CIE 1976 companding function with its linear part near black.
double LabF(double t) {
  constexpr double delta = 6.0 / 29.0;
  return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

std::int16_t SrgbChannel(double linear) {
  const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
  return static_cast<std::int16_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

// Parameter t > 0 of the ray origin + t * direction where it meets segment a-b, if it does.
std::optional<double> RayHitsSegment(const Chromaticity& origin, double dx, double dy,
                                     const Chromaticity& a, const Chromaticity& b, double& u) {
  const double ex = b.x - a.x, ey = b.y - a.y;
  const double denom = dx * ey - dy * ex;
  if (std::abs(denom) < 1e-300) return std::nullopt;
  const double wx = a.x - origin.x, wy = a.y - origin.y;
  const double t = (wx * ey - wy * ex) / denom;
  u = (wx * dy - wy * dx) / denom;
  constexpr double slack = 1e-12;
  if (t <= 0 || u < -slack || u > 1 + slack) return std::nullopt;
  u = std::clamp(u, 0.0, 1.0);
  return t;
}

// Nearest crossing of the ray with the locus polyline: its t and wavelength.
std::optional<double> HitLocus(const Chromaticity& origin, double dx, double dy,
                               const std::vector<LocusPoint>& locus, double& wavelength) {
  std::optional<double> best;
  for (std::size_t i = 0; i + 1 < locus.size(); ++i) {
    double u = 0;
    const auto t = RayHitsSegment(origin, dx, dy, locus[i].c, locus[i + 1].c, u);
    if (t && (!best || *t < *best)) {
      best = t;
      wavelength = locus[i].wavelengthNm + u * (locus[i + 1].wavelengthNm - locus[i].wavelengthNm);
    }
  }
  return best;
}

}  // namespace

Lab XyzToLab(const Xyz& colour, const Xyz& white) {
  const double fx = LabF(colour.X / white.X);
  const double fy = LabF(colour.Y / white.Y);
  const double fz = LabF(colour.Z / white.Z);
  return Lab{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

void XyzToSrgb(const Xyz& colour, std::int16_t& red, std::int16_t& green, std::int16_t& blue) {
  const double X = colour.X / 100.0, Y = colour.Y / 100.0, Z = colour.Z / 100.0;
  red = SrgbChannel(3.2406 * X - 1.5372 * Y - 0.4986 * Z);
  green = SrgbChannel(-0.9689 * X + 1.8758 * Y + 0.0415 * Z);
  blue = SrgbChannel(0.0557 * X - 0.2040 * Y + 1.0570 * Z);
}

Chromaticity ToChromaticity(const Xyz& colour) {
  const double sum = colour.X + colour.Y + colour.Z;
  return Chromaticity{colour.X / sum, colour.Y / sum};
}

DominantResult DominantWavelength(const Chromaticity& colour, const Chromaticity& white,
                                  const std::vector<LocusPoint>& locus) {
  DominantResult result;
  const double dx = colour.x - white.x, dy = colour.y - white.y;
  const double distance = std::hypot(dx, dy);
  // At the white point there is no hue.
  if (distance < 1e-9 || locus.size() < 2) return result;

  double wavelength = 0;
  if (const auto t = HitLocus(white, dx, dy, locus, wavelength)) {
    result.wavelengthNm = wavelength;
    result.purity = 1.0 / *t;  // the colour is at t = 1 along the ray
    return result;
  }
  // Towards the purple line: purity against that line, wavelength from the opposite ray.
  double u = 0;
  const auto tPurple = RayHitsSegment(white, dx, dy, locus.front().c, locus.back().c, u);
  result.complementary = true;
  result.purity = tPurple ? 1.0 / *tPurple : 1.0;
  if (HitLocus(white, -dx, -dy, locus, wavelength)) result.wavelengthNm = -wavelength;
  return result;
}

}  // namespace orvanta
