#include "platform/plyvex/Plyvex.h"

#include <algorithm>
#include <cmath>

float calcSlatThickness(float materialThickness, float slatWidth, float slatTilt) {
  // A flat slat is a rectangle of width w and thickness t in the section. Tilted by a from
  // the horizontal, its extent across the layer (normal to the glazing) is
  //   d = w |cos a| + t |sin a|,
  // so d = w at 0 degrees, t at 90 degrees and (w + t) / sqrt(2) at 45 degrees.
  const double a = static_cast<double>(slatTilt) * 3.14159265358979323846 / 180.0;
  const double d = std::fabs(static_cast<double>(slatWidth) * std::cos(a)) +
                   std::fabs(static_cast<double>(materialThickness) * std::sin(a));
  return static_cast<float>(d);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// Half the angle an arc of chord w and radius r subtends at its centre; r below w/2 is taken
// as the tightest arc there is, a half circle.
double HalfArcAngle(double w, double r) {
  const double ratio = w / (2.0 * r);
  return ratio >= 1.0 ? kPi / 2.0 : std::asin(ratio);
}

// Vertical extent (min, max) of an arc of radius r spanning [c - h, c + h] (angles measured
// from the +x axis) around the origin.
void ArcExtentY(double r, double c, double h, double& lo, double& hi) {
  lo = std::min(r * std::sin(c - h), r * std::sin(c + h));
  hi = std::max(r * std::sin(c - h), r * std::sin(c + h));
  // The arc passes straight up or down when pi/2 or -pi/2 (mod 2 pi) lies within the span.
  const auto contains = [&](double a) {
    double d = std::remainder(a - c, 2.0 * kPi);
    return std::fabs(d) <= h;
  };
  if (contains(kPi / 2.0)) hi = r;
  if (contains(-kPi / 2.0)) lo = -r;
}

}  // namespace

float calcMaxSlatTilt(float slatWidth, float slatSpacing, float slatCurvature) {
  const double w = slatWidth;
  const double s = slatSpacing;
  const double r = std::fabs(static_cast<double>(slatCurvature));
  // Every slat is the same arc moved by (0, s); two such copies touch once some chord of the
  // arc of length s points straight up. A chord between arc angles a1 < a2 has length
  // 2 r sin((a2 - a1) / 2) and is turned by the mean of a1 and a2 from the chord of the ends,
  // so at tilt t the upright chord of length s exists when 90 - t <= alpha - delta / 2
  // (alpha: half the arc angle, delta / 2 = asin(s / 2r)). Flat slats touch only upright.
  if (w <= 0.0 || s <= 0.0 || r == 0.0 || s >= w) return 90.0f;
  const double alpha = HalfArcAngle(w, r);
  const double halfDelta = std::asin(std::min(1.0, s / (2.0 * r)));
  const double margin = alpha - halfDelta;
  if (margin <= 0.0) return 90.0f;
  return static_cast<float>(90.0 - margin * 180.0 / kPi);
}

double openness(double slatTilt, double slatSpacing, double slatThickness, double slatCurvature,
                double slatWidth) {
  if (slatSpacing <= 0.0) return 0.0;
  const double t = slatTilt * kPi / 180.0;
  const double w = std::fabs(slatWidth);
  const double th = std::fabs(slatThickness);
  const double r = std::fabs(slatCurvature);
  double extent = 0.0;
  if (r == 0.0) {
    // A flat strip w by th, turned by the tilt.
    extent = w * std::fabs(std::sin(t)) + th * std::fabs(std::cos(t));
  } else {
    // The section lies between two concentric arcs, radius r -/+ th/2, whose middle points
    // up from the centre before tilting; its vertical extent is that of the two arcs (the
    // radial end faces join their end points).
    const double alpha = HalfArcAngle(w, r);
    const double c = kPi / 2.0 + t;
    double lo = 0.0, hi = 0.0;
    ArcExtentY(r + th / 2.0, c, alpha, lo, hi);
    double lo2 = 0.0, hi2 = 0.0;
    ArcExtentY(std::max(0.0, r - th / 2.0), c, alpha, lo2, hi2);
    extent = std::max(hi, hi2) - std::min(lo, lo2);
  }
  const double open = 1.0 - extent / slatSpacing;
  return open > 0.0 ? open : 0.0;
}

float calcSlatTilt(float slatWidth, float slatSpacing, float slatCurvature, float requestedTilt) {
  const float limit = std::min(90.0f, calcMaxSlatTilt(slatWidth, slatSpacing, slatCurvature));
  if (!(requestedTilt == requestedTilt)) return 0.0f;  // not a number
  return std::clamp(requestedTilt, -limit, limit);
}

float calculateCurvature(double rise, double slatWidth) {
  if (rise == 0.0 || !std::isfinite(rise)) return 0.0f;
  // The arc through both chord ends and the crown: r^2 = (w/2)^2 + (r - h)^2.
  return static_cast<float>((slatWidth * slatWidth / 4.0 + rise * rise) / (2.0 * rise));
}

float calculateRise(double curvature, double slatWidth) {
  if (curvature == 0.0 || !std::isfinite(curvature)) return 0.0f;
  const double r = std::fabs(curvature);
  const double half = std::fabs(slatWidth) / 2.0;
  const double h = r <= half ? half : r - std::sqrt(r * r - half * half);
  return static_cast<float>(curvature < 0.0 ? -h : h);
}
