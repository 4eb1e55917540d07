#pragma once
// The physical limits every correct result of a glazing-system calculation keeps, checked
// before anything of a run is written back.
#include <stdexcept>
#include <string>

struct F4GlzSysRecord;

// Tolerances of the checks: rounding in the single-precision results (absolute, on fractions
// of the incident energy).
inline constexpr double kGlzSysBalanceTolerance = 1e-4;

// "" when the results of record hold: 0 <= T, R <= 1 and, for each band, Tf + Rf <= 1 and Tb + Rb <= 1
// (Tb the back transmittance where the run gives one, else the front one);
// each layer's solar absorptance >= 0 and T + Rf + sum(A) = 1 within kGlzSysBalanceTolerance;
// Tsol <= SHGC <= Tsol + sum(A) (when the run gave an SHGC); the centre U-factors above 0 and
// finite. Otherwise one sentence starting with self (the record's name) that says which value
// broke which limit.
std::string CheckGlzSysResults(const F4GlzSysRecord& record, const std::string& self);

// Thrown by the write-back when the results of a run are refused: nothing of the run is stored.
class GlzSysResultsRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
