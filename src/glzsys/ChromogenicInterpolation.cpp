/*
 * Estimates a chromogenic layer's properties at a switching value that lies between its measured
 * states. The integrated properties go through InterpolateChromogenicProperties, which sorts the
 * states and runs InterpolatePchip once for each property. The spectra go through
 * InterpolateSpectraBetweenStates, where ChooseSpectralStates picks one state to copy or three to
 * join by a parabola at each wavelength. Both paths build their result aside and hand it over as
 * the last step, so a failure leaves the caller's data as it was.
 */
#include "glzsys/ChromogenicInterpolation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <sstream>

#include "base/MessageRoutines.h"

const char* const kChromogenicPropertyNames[kChromogenicPropertyCount + 1] = {
    "Tsol", "Rsol1", "Rsol2", "Tvis", "Rvis1", "Rvis2", "Tir", "E1", "E2", "Conductivity", "Tvis2", "Tsol2", "Total"};

namespace {

constexpr const char* kEqualStatesMessage = "Error: At least 2 states are same in Chromogenics table.";

int Sign(double v) { return (v > 0) - (v < 0); }

// The three-point end slope, limited so that the curve keeps the data's shape.
double EndSlope(double h0, double h1, double d0, double d1) {
  // Extends the slopes of the two intervals nearest the end, d0 being the outermost. With h0 = h1
  // = 1, slopes 1 and 4 give -0.5, which points against the data and becomes 0; slopes 1 and -4
  // give 3.5, which is cut to 3.
  double s = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
  if (Sign(s) != Sign(d0)) {
    s = 0.0;
  } else if (Sign(d0) != Sign(d1) && std::fabs(s) > std::fabs(3.0 * d0)) {
    s = 3.0 * d0;
  }
  return s;
}

}  // namespace

bool InterpolatePchip(const std::vector<double>& x, const std::vector<double>& y, double v, double* out) {
  const std::size_t m = std::min(x.size(), y.size());
  if (m == 0) return false;
  for (std::size_t k = 1; k < m; ++k) {
    // Written as a negated comparison so that a NaN neighbour fails as well as an equal or
    // descending one; equal values would make h zero and the division below meaningless.
    if (!(x[k] > x[k - 1])) return false;
  }
  // A single point has no interval to work on, so it answers for every v here, before the interval
  // arrays are sized.
  if (v <= x[0] || m == 1) {
    *out = y[0];
    return true;
  }
  if (v >= x[m - 1]) {
    *out = y[m - 1];
    return true;
  }
  std::vector<double> h(m - 1), d(m - 1), s(m, 0.0);
  for (std::size_t k = 0; k + 1 < m; ++k) {
    h[k] = x[k + 1] - x[k];
    d[k] = (y[k + 1] - y[k]) / h[k];
  }
  if (m == 2) {
    s[0] = s[1] = d[0];
  } else {
    for (std::size_t k = 1; k + 1 < m; ++k) {
      // At a peak, a valley or a flat stretch the slope is 0, so the curve does not swing past the
      // measured point. This also keeps zero slopes out of the divisions below.
      if (d[k] == 0.0 || d[k - 1] == 0.0 || Sign(d[k]) != Sign(d[k - 1])) {
        s[k] = 0.0;
      } else if (h[k] == h[k - 1]) {
        // The harmonic mean leans towards the flatter side: slopes 1 and 3 give 1.5 instead of 2.
        s[k] = 1.0 / (0.5 / d[k] + 0.5 / d[k - 1]);
      } else {
        // The shorter interval gets the larger weight. With h[k - 1] = 1 and h[k] = 3 the weights
        // are 7 for d[k - 1] and 5 for d[k], so slopes 1 and 3 give about 1.38.
        const double w1 = 2.0 * h[k] + h[k - 1];
        const double w2 = h[k] + 2.0 * h[k - 1];
        s[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
      }
    }
    s[0] = EndSlope(h[0], h[1], d[0], d[1]);
    const std::size_t L = m - 2;
    // The right end is the mirror image of the left: the last interval goes in first, then the one
    // before it.
    s[m - 1] = EndSlope(h[L], h[L - 1], d[L], d[L - 1]);
  }
  // The search stops at interval m - 2, the last one, so k + 1 is a valid index. A v equal to an
  // inner point falls in the interval that starts there, with t = 0.
  std::size_t k = 0;
  while (k + 2 < m && v >= x[k + 1]) ++k;
  // The cubic has value y[k] and slope s[k] at t = 0, and y[k + 1] and s[k + 1] at t = hk, so
  // neighbouring pieces join without a kink.
  const double t = v - x[k];
  const double hk = h[k];
  const double h2 = hk * hk;
  const double h3 = h2 * hk;
  *out = (h3 - 3.0 * hk * t * t + 2.0 * t * t * t) / h3 * y[k] + (3.0 * hk * t * t - 2.0 * t * t * t) / h3 * y[k + 1] +
         t * t * (t - hk) / h2 * s[k + 1] + t * (t - hk) * (t - hk) / h2 * s[k];
  return true;
}

bool InterpolateQuadratic(double a, double ya, double b, double yb, double c, double yc, double g, double* out) {
  // Each equality would put a zero in a denominator below. The sum there is the Lagrange form:
  // each term is its own y at its own abscissa and 0 at the other two. Through (0, 0), (1, 1), (2,
  // 4) at 3 the terms are 0, -3 and 12, giving 9.
  if (a == b || a == c || b == c) {
    ShowMessage(kEqualStatesMessage);
    return false;
  }
  *out = (g - b) * (g - c) / ((a - b) * (a - c)) * ya + (g - a) * (g - c) / ((b - a) * (b - c)) * yb +
         (g - a) * (g - b) / ((c - a) * (c - b)) * yc;
  return true;
}

bool InterpolateChromogenicProperties(const std::vector<float>& values,
                                      const std::vector<ChromogenicProperties>& properties,
                                      double switchingValue, ChromogenicProperties* result, std::string* log) {
  const std::size_t n = std::min(values.size(), properties.size());
  if (n < kMinChromogenicStates) return false;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Sorting indices instead of values lets the properties follow the same order: values 0.8, 0.2,
  // 0.5 give the order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return values[l] < values[r]; });
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = values[order[i]];
  for (std::size_t i = 1; i < n; ++i) {
    if (x[i] == x[i - 1]) {
      ShowMessage(kEqualStatesMessage);
      return false;
    }
  }
  ChromogenicProperties interpolated{};
  std::ostringstream text;
  for (int p = 0; p < kChromogenicPropertyCount; ++p) {
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = properties[order[i]][p];
    double v = 0.0;
    // The return value can go unchecked because equal switching values were turned away above and
    // there are enough points.
    InterpolatePchip(x, y, switchingValue, &v);
    interpolated[p] = static_cast<float>(v);
    if (log) {
      text << kChromogenicPropertyNames[p] << '\n' << "Measured Values:" << '\n';
      for (std::size_t i = 0; i < n; ++i) text << x[i] << ",\t" << y[i] << '\n';
      text << "\nInterpolated Value:" << '\n' << switchingValue << ",\t" << v << '\n' << '\n';
    }
  }
  *result = interpolated;
  // Appended only here, so a refused call adds nothing to the log.
  if (log) *log += text.str();
  return true;
}

SpectralStateChoice ChooseSpectralStates(const std::vector<float>& values, double switchingValue) {
  SpectralStateChoice choice;
  const std::size_t n = values.size();
  std::size_t k = 0;
  for (std::size_t i = 1; i < n; ++i) {
    // The strict comparison keeps the earlier state when two are equally near.
    if (std::fabs(values[i] - switchingValue) < std::fabs(values[k] - switchingValue)) k = i;
  }
  const double e = values[k] - switchingValue;
  // The first and last entries are taken as the ends of the range, which holds for values in
  // ascending order. For 0, 0.25, 0.5, 0.75, 1, a switching value of 1.2 is nearest to the last
  // with e = -0.2, so that state is used directly.
  if ((k == 0 && e >= 0.0) || (k + 1 == n && e <= 0.0)) {
    choice.Direct = true;
    choice.States = {k, k, k};
  } else if (k == 0) {
    choice.States = {0, 1, 3};
  } else if (k + 1 == n) {
    // The nearest state is the last but the switching value lies below it, so there is no right
    // neighbour: 0.9 in the same list uses states 2, 3 and 4.
    choice.States = {k - 2, k - 1, k};
  } else {
    // The nearest state with one neighbour on each side: 0.3 in the same list uses states 0, 1 and
    // 2.
    choice.States = {k - 1, k, k + 1};
  }
  return choice;
}

void CopySpectralSlot(const SpectralArrays& from, int layer, SpectralArrays* to) {
  const int slot = layer + 1;
  to->NumWavelengths[slot] = from.NumWavelengths[slot];
  // The whole row is copied, not just the counted wavelengths, so nothing of a longer earlier
  // spectrum stays behind in the slot.
  std::copy(std::begin(from.Wavelength[slot]), std::end(from.Wavelength[slot]), std::begin(to->Wavelength[slot]));
  std::copy(std::begin(from.T[slot]), std::end(from.T[slot]), std::begin(to->T[slot]));
  std::copy(std::begin(from.Rf[slot]), std::end(from.Rf[slot]), std::begin(to->Rf[slot]));
  std::copy(std::begin(from.Rb[slot]), std::end(from.Rb[slot]), std::begin(to->Rb[slot]));
  to->EmisFront[slot] = from.EmisFront[slot];
  to->EmisBack[slot] = from.EmisBack[slot];
}

bool InterpolateSpectraBetweenStates(int layer, bool flipped, const ChromogenicStateList& states,
                                     double switchingValue, const StateSpectraLoader& load,
                                     SpectralArrays* target) {
  if (states.size() < kMinChromogenicStates || layer < 0 || layer >= kF4MaxLayers || !target) return false;
  std::vector<float> values;
  for (const ChromogenicState& s : states) values.push_back(s.PropertyValue);
  const SpectralStateChoice choice = ChooseSpectralStates(values, switchingValue);
  const int slot = layer + 1;
  auto result = std::make_unique<SpectralArrays>();
  if (choice.Direct) {
    if (!load(states[choice.States[0]], layer, flipped, result.get())) return false;
    CopySpectralSlot(*result, layer, target);
    return true;
  }
  std::array<std::unique_ptr<SpectralArrays>, 3> blocks;
  std::array<double, 3> x{};
  for (int i = 0; i < 3; ++i) {
    blocks[i] = std::make_unique<SpectralArrays>();
    const ChromogenicState& state = states[choice.States[i]];
    if (!load(state, layer, flipped, blocks[i].get())) return false;
    x[i] = state.PropertyValue;
  }
  // The counts must agree and fit the arrays before the loop below uses count as its last index,
  // as entries are numbered from 1.
  const int count = blocks[0]->NumWavelengths[slot];
  if (count != blocks[1]->NumWavelengths[slot] || count != blocks[2]->NumWavelengths[slot] || count < 0 ||
      count > kF4MaxWavelengths)
    return false;
  // The parabola through three states overshoots them where the states bend sharply (a clear
  // state beside two dark ones): below 0 it is a transmittance no glass has, and the run would be
  // refused. Each value stays between the least and the greatest of the three states' values.
  const auto quadratic = [&](double ya, double yb, double yc, double* out) {
    // With x at 0, 0.5 and 1, the values 0.8, 0.05 and 0.02 give -0.055 at 0.75, which the clamp
    // raises to 0.02.
    if (!InterpolateQuadratic(x[0], ya, x[1], yb, x[2], yc, switchingValue, out)) return false;
    *out = std::clamp(*out, std::min({ya, yb, yc}), std::max({ya, yb, yc}));
    return true;
  };
  result->NumWavelengths[slot] = static_cast<std::int16_t>(count);
  for (int j = 1; j <= count; ++j) {
    const double w = blocks[0]->Wavelength[slot][j];
    // The grids are compared exactly; there is no resampling, so one differing wavelength refuses
    // the whole interpolation.
    if (w != blocks[1]->Wavelength[slot][j] || w != blocks[2]->Wavelength[slot][j]) return false;
    result->Wavelength[slot][j] = w;
    if (!quadratic(blocks[0]->T[slot][j], blocks[1]->T[slot][j], blocks[2]->T[slot][j], &result->T[slot][j]) ||
        !quadratic(blocks[0]->Rb[slot][j], blocks[1]->Rb[slot][j], blocks[2]->Rb[slot][j], &result->Rb[slot][j]) ||
        !quadratic(blocks[0]->Rf[slot][j], blocks[1]->Rf[slot][j], blocks[2]->Rf[slot][j], &result->Rf[slot][j]))
      return false;
  }
  if (!quadratic(blocks[0]->EmisFront[slot], blocks[1]->EmisFront[slot], blocks[2]->EmisFront[slot],
                 &result->EmisFront[slot]) ||
      !quadratic(blocks[0]->EmisBack[slot], blocks[1]->EmisBack[slot], blocks[2]->EmisBack[slot],
                 &result->EmisBack[slot]))
    return false;
  CopySpectralSlot(*result, layer, target);
  return true;
}
