#include "window/WindowResultCheck.h"

#include <cmath>
#include <sstream>
#include <utility>

namespace {

constexpr double kAreaTolerance = 0.5;        // mm2
constexpr double kWeightingTolerance = 1e-6;  // relative
// The rows hold single-precision numbers, worked out in single precision: each stored area may
// be off by two units in its last place, which the tiling allows on top of its own tolerance.
constexpr double kSingleRounding = 1.0 / (1 << 22);

std::string Number(double value) {
  std::ostringstream s;
  s.precision(9);
  s << value;
  return s.str();
}

bool Close(double value, double expected) {
  return std::fabs(value - expected) <= kWeightingTolerance * std::max(std::fabs(expected), 1e-3);
}

}  // namespace

std::string CheckWindowResults(const std::string& record, const WindowResultTerms& terms,
                               const WindowResultValues& result) {
  const std::string refused = record + ": the calculated result is not stored, ";
  if (!std::isfinite(result.u) || result.u <= 0.0)
    return refused + "its U-factor " + Number(result.u) + " is not a positive number.";
  const double projected = terms.width * terms.height;
  double tiled = 0.0, rounding = 0.0, uSum = 0.0;
  for (const auto& zone : terms.zones) {
    if (!(zone.area >= 0.0))
      return refused + "the area of its " + zone.what + " is " + Number(zone.area) + " mm2.";
    if (!std::isfinite(zone.u))
      return refused + "the U-factor of its " + zone.what + " is " + Number(zone.u) + ".";
    tiled += zone.area;
    rounding += zone.area * kSingleRounding;
    uSum += zone.area * zone.u;
  }
  if (!(projected > 0.0) || std::fabs(tiled - projected) > kAreaTolerance + rounding)
    return refused + "the areas of its rows add up to " + Number(tiled) + " mm2, not to its " +
           Number(terms.width) + " x " + Number(terms.height) + " mm = " + Number(projected) + " mm2.";
  if (!Close(result.u, uSum / projected))
    return refused + "its U-factor " + Number(result.u) + " is not the area weighting " + Number(uSum / projected) +
           " of its frame, edge, divider and centre-of-glass rows.";
  double vtSum = 0.0, shgcSum = 0.0;
  for (const auto& v : terms.vision) {
    vtSum += v.area * v.tvis;
    shgcSum += v.area * v.shgc;
  }
  if (!(result.tvis >= 0.0 && result.tvis <= 1.0) || !Close(result.tvis, vtSum / projected))
    return refused + "its visible transmittance " + Number(result.tvis) + " is not the vision-area weighting " +
           Number(vtSum / projected) + " of its lites.";
  // Frames and dividers only add to the heat the sun brings in through the vision area (their
  // shares are not stored, so this is a bound only).
  if (!(result.shgc >= shgcSum / projected - kWeightingTolerance * std::fabs(shgcSum / projected)))
    return refused + "its SHGC " + Number(result.shgc) + " is below the vision-area weighting " +
           Number(shgcSum / projected) + " of its lites.";
  return {};
}

std::string CheckWindowResultRange(const std::string& record, double uWinter, double uSummer, double shgc,
                                   double tvis) {
  const std::string refused = record + ": the calculated result is not stored, ";
  const std::pair<const char*, double> values[] = {
      {"U-factor (winter)", uWinter}, {"U-factor (summer)", uSummer}, {"SHGC", shgc}, {"visible transmittance", tvis}};
  for (const auto& [name, value] : values)
    if (!std::isfinite(value)) return refused + "its " + name + " " + Number(value) + " is not a finite number.";
  // A negative SHGC is a result of its own (the window is marked for it); above 1 it is not.
  if (shgc > 1.0) return refused + "its SHGC " + Number(shgc) + " is above 1.";
  if (tvis < 0.0 || tvis > 1.0) return refused + "its visible transmittance " + Number(tvis) + " is not between 0 and 1.";
  return {};
}
