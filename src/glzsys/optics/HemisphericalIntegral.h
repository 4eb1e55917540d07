#pragma once
// The hemispherical value of an angular property: twice the integral over the incidence angle
// x (radians) of value(x) sin x cos x, by the trapezoid rule over the ten angles 0, 10, ...,
// 90 degrees (angle k is k x 0.17453292522222222 rad). A constant 1 gives 0.98982 (the exact
// integral is 1).
#include <cmath>
#include <cstddef>

inline constexpr double kAngleStepRadians = 0.17453292522222222;

// values[k] at the angle 10 k degrees, k = 0..9.
template <typename T>
double HemisphericalIntegral(const T* values) {
  double sum = 0;
  for (std::size_t k = 0; k < 10; ++k) {
    const double x = static_cast<double>(k) * kAngleStepRadians;
    const double f = static_cast<double>(values[k]) * std::sin(x) * std::cos(x);
    sum += (k == 0 || k == 9) ? f / 2 : f;
  }
  return 2 * kAngleStepRadians * sum;
}
