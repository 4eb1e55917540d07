/*
 * Picks a correlation row by number, steps through its gap-width ranges and evaluates a polynomial
 * in gap width and centre-of-glass U-factor; with no matching row the divider's stored value is
 * returned.
 */
#include "libraries/DividerEdgeCorrelation.h"

#include <cmath>

float EvaluateDividerEdgeCorrelation(const std::vector<F4DividerEdgeRecord>& table, const F4FrameRecord& divider,
                                     int which, const DividerEdgeGlazing& glazing, bool* outOfRange) {
  const float stored = which == 1 ? divider.U_edge : divider.Uval;
  if (divider.EdgeCorrelation <= 0) return stored;
  size_t row = 0;
  while (row < table.size() && table[row].EdgeCorrelation != divider.EdgeCorrelation) ++row;
  if (row == table.size()) return stored;

  double g = 0.0;  // mm
  if (glazing.layerCount >= 2) {
    if (table[row].Type == 2) {
      // A first gap of 12.7 mm gives g = (12.7 - 4.826) / 2 = 3.937.
      g = (static_cast<double>(glazing.firstGapWidth) - 4.826) / 2.0;
      if (g < 0.0) {
        // A shortfall under 1e-4 mm is clamped to 0 without setting the flag.
        if (std::fabs(g) >= 1e-4 && outOfRange) *outOfRange = true;
        g = 0.0;
      }
    } else {
      g = static_cast<double>(glazing.totalGapWidth) * 1000.0;
    }
  }
  // Rows of one correlation cover consecutive gap-width ranges up to their GapMax.
  while (g > table[row].GapMax) {
    // Needs a correlation's rows adjacent and ascending in GapMax, because a row with another
    // number ends the walk.
    if (row + 1 < table.size() && table[row + 1].EdgeCorrelation == divider.EdgeCorrelation) {
      ++row;
    } else {
      if (outOfRange) *outOfRange = true;
      break;
    }
  }
  const auto& c = table[row].Coefficient;
  const double uc = glazing.uc;
  if (which == 1) return static_cast<float>(c[0] + c[1] * g + c[2] * uc + c[3] * uc * uc);
  return static_cast<float>(c[4] + c[5] * g + c[6] * g * g + c[7] * uc + c[8] * uc * uc);
}
