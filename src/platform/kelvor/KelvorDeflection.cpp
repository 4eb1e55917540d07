/*
 * Bends the glass layers of a sealed glazing and couples the result with the heat balance. The
 * solve validates the inputs, reduces the glazing to one pair of plate coefficients and a rigidity
 * per layer, and then takes one of two paths. Measured centre widths are split into layer
 * deflections directly; otherwise heat balance and pressure equilibrium alternate until the gap
 * temperatures settle. Both paths run on a working copy with the deflection model switched off, so
 * the caller's structure receives either a code and message or, at the very end, the complete
 * result.
 */
#include "platform/kelvor/KelvorDeflection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "platform/kelvor/KelvorResult.h"

namespace kelvor {

namespace {

constexpr int kMaxNewton = 100;
constexpr int kMaxHalvings = 60;
// Compared with the largest layer movement of the step actually taken, after halving, not with the
// full Newton step.
constexpr double kStepTolerance = 1e-13;  // m

using LayerArray = std::array<double, kMaxLayers>;
using GapArray = std::array<double, kMaxGaps>;

// The sealed gaps of model 1 at fixed gas temperatures.
struct Cavities {
  int n = 1;              // layers
  GapArray g{};           // nominal widths, m
  GapArray gasConstant{}; // Pini g / Tini times the gap temperature: P d for the current T
  LayerArray compliance{};  // mean deflection per unit load, m/Pa
  double pa = 101325.0;
};

// Mean width of gap j (between layers j and j + 1 here, 0-based) for the mean deflections w.
double Width(const Cavities& k, const LayerArray& w, int j) { return k.g[j] + w[j + 1] - w[j]; }

// The logarithm makes the energy grow without bound as a gap closes, which keeps the minimum at
// open gaps. Each width must therefore be above zero before the call. With a single layer the two
// outside pressure terms cancel.
double Energy(const Cavities& k, const LayerArray& w) {
  double e = 0.0;
  for (int i = 0; i < k.n; ++i) e += w[i] * w[i] / (2.0 * k.compliance[i]);
  for (int j = 0; j + 1 < k.n; ++j) e -= k.gasConstant[j] * std::log(Width(k, w, j));
  return e - k.pa * w[0] + k.pa * w[k.n - 1];
}

// Gradient of the energy: each layer's deflection over its compliance minus its load.
void Gradient(const Cavities& k, const LayerArray& w, LayerArray& grad) {
  for (int i = 0; i < k.n; ++i) {
    // Gas pressure is the gas constant over the width. A gap of 0.016 m filled to 101325 Pa holds
    // 1621.2 Pa m; narrowed to 0.015 m it presses with 108080 Pa, so the outer layer gets a load
    // of 101325 - 108080 = -6755 Pa, towards outdoors.
    const double front = i == 0 ? k.pa : k.gasConstant[i - 1] / Width(k, w, i - 1);
    const double back = i == k.n - 1 ? k.pa : k.gasConstant[i] / Width(k, w, i);
    grad[i] = w[i] / k.compliance[i] - (front - back);
  }
}

double MaxAbs(const LayerArray& v, int n) {
  double m = 0.0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

// Equilibrium of the plates and the gap gases: Newton steps on the convex energy with the
// tridiagonal Hessian, halved until every gap stays open and the energy (or, next to the
// minimum where rounding hides its change, the gradient) decreases. w holds the start values.
bool SolveCavities(const Cavities& k, LayerArray& w) {
  const int n = k.n;
  LayerArray grad{};
  Gradient(k, w, grad);
  for (int iter = 0; iter < kMaxNewton; ++iter) {
    // Hessian: 1/c_i plus P/d of the adjacent gaps; -P/d off the diagonal.
    LayerArray diag{}, off{}, step{};
    for (int i = 0; i < n; ++i) diag[i] = 1.0 / k.compliance[i];
    for (int j = 0; j + 1 < n; ++j) {
      const double d = Width(k, w, j);
      const double s = k.gasConstant[j] / (d * d);
      diag[j] += s;
      diag[j + 1] += s;
      off[j] = -s;
    }
    // Thomas algorithm; the matrix is symmetric positive definite.
    LayerArray c{}, r{};
    for (int i = 0; i < n; ++i) {
      const double lower = i > 0 ? off[i - 1] : 0.0;
      const double den = diag[i] - (i > 0 ? lower * c[i - 1] : 0.0);
      // Written as a negated comparison so that NaN fails as well as a zero or negative pivot.
      if (!(den > 0.0) || !std::isfinite(den)) return false;
      c[i] = i + 1 < n ? off[i] / den : 0.0;
      r[i] = (-grad[i] - (i > 0 ? lower * r[i - 1] : 0.0)) / den;
    }
    // Back substitution, from the last layer to the first, since each step needs the one after it.
    for (int i = n - 1; i >= 0; --i) step[i] = r[i] - (i + 1 < n ? c[i] * step[i + 1] : 0.0);

    const double e0 = Energy(k, w);
    const double g0 = MaxAbs(grad, n);
    double slope = 0.0;
    // Rate of change of the energy along the step; negative away from the minimum because the
    // Hessian is positive definite.
    for (int i = 0; i < n; ++i) slope += grad[i] * step[i];
    double t = 1.0;
    LayerArray trial{}, trialGrad{};
    bool accepted = false;
    for (int h = 0; h < kMaxHalvings; ++h) {
      bool open = true;
      for (int i = 0; i < n; ++i) trial[i] = w[i] + t * step[i];
      // The widths are tested before the energy is evaluated, because its logarithm needs them
      // positive.
      for (int j = 0; j + 1 < n && open; ++j) open = Width(k, trial, j) > 0.0;
      if (open) {
        const double e1 = Energy(k, trial);
        Gradient(k, trial, trialGrad);
        // The energy must fall by at least a small fraction of what the slope predicts. At the
        // exact minimum step and slope are zero, the energies are equal, and the trial is still
        // accepted.
        accepted = std::isfinite(e1) && (e1 <= e0 + 1e-4 * t * slope || MaxAbs(trialGrad, n) < g0);
        if (accepted) break;
      }
      t *= 0.5;
    }
    if (!accepted) return false;
    const double moved = t * MaxAbs(step, n);
    w = trial;
    grad = trialGrad;
    if (moved < kStepTolerance) return true;
  }
  return false;
}

std::string Format(const char* format, double a, double b = 0.0, double c = 0.0) {
  char text[512];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// Mean temperature of the gas of gap j: the two surfaces facing it.
double GapTemperature(const KelvorCall& c, int j) {
  // Surface temperatures are stored two per layer, so gap 0 reads entries 1 and 2: the inner face
  // of layer 0 and the facing side of layer 1.
  return 0.5 * (c.thets[2 * j + 1] + c.thets[2 * j + 2]);
}

// Warnings from 1001 upwards are not errors here, so a heat balance that returns one still counts
// as solved.
bool IsError(std::int32_t code) { return code >= 1 && code <= 1000; }

}  // namespace

PlateCoefficients SimplySupportedPlate(double width, double height) {
  const double a = std::min(width, height), b = std::max(width, height);
  const double pi = std::numbers::pi;
  double centre = 0.0, mean = 0.0;
  // Terms fall as 1/m^5 (alternating) and 1/m^6: 100 terms leave less than 1e-11.
  for (int m = 1; m < 200; m += 2) {
    const double alpha = m * pi * b / (2.0 * a);
    const double th = std::tanh(alpha);
    const double e = std::exp(-alpha);
    // 1 / cosh(alpha) written with the decaying exponential, which fades to zero for long plates
    // where cosh itself would overflow.
    const double sech = 2.0 * e / (1.0 + e * e);
    const double m5 = std::pow(static_cast<double>(m), 5);
    const double sign = ((m - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
    centre += sign / m5 * (1.0 - 0.5 * (alpha * th + 2.0) * sech);
    mean += 1.0 / (m5 * m) * (1.5 - 0.5 * th * th - 1.5 * th / alpha);
  }
  const double a4 = a * a * a * a;
  return {centre * 4.0 * a4 / std::pow(pi, 5), mean * 8.0 * a4 / std::pow(pi, 6)};
}

// Thickness enters as a cube, so doubling it makes a layer eight times as stiff. For 7.2e10 Pa, a
// ratio of 0.22 and 4 mm the result is about 404 N m.
double FlexuralRigidity(double youngsModulus, double poissonsRatio, double thickness) {
  return youngsModulus * thickness * thickness * thickness /
         (12.0 * (1.0 - poissonsRatio * poissonsRatio));
}

void SolveWithDeflection(KelvorCall& c, const DeflectionLimits& limits) {
  KelvorCall work = c;
  work.calcDeflection = 0;
  auto fail = [&](std::int32_t code, std::string message = {}) {
    c.errcode = code;
    c.message = std::move(message);
  };
  // Runs the heat balance on the working copy. On an error it has already stored code and message
  // in c, so callers only need to return.
  auto balance = [&]() {
    Kelvor90(work);
    if (IsError(work.errcode)) fail(work.errcode, work.message);
    return !IsError(work.errcode);
  };
  // Must precede the loops below, which index arrays of fixed size by the layer count.
  if (c.numlay < 1 || c.numlay > kMaxLayers) {
    balance();  // reports the layer count
    return;
  }
  const int n = c.numlay;
  for (int i = 0; i < n; ++i)
    if (c.layerType[i] != 0) return fail(kDeflectionWithShading);
  if (c.calcDeflection != 1 && c.calcDeflection != 2)
    return fail(kInvalidInput, Format("Unknown deflection model %g (1 or 2 expected).", c.calcDeflection));
  if (!(c.igheight > 0.0)) return fail(kCavityHeightNotPositive);
  if (!(c.width > 0.0) || !std::isfinite(c.width) || !std::isfinite(c.igheight))
    return fail(kInvalidInput, Format("The glazing width (%g m) must be above zero to calculate deflection.", c.width));
  LayerArray rigidity{};
  for (int i = 0; i < n; ++i) {
    if (!(c.glassThickness[i] > 0.0)) return fail(kLayerThicknessNotPositive);
    const double e = c.youngsModulus[i], nu = c.poissonsRatio[i];
    // The negated comparisons also refuse NaN. The upper bound on the ratio keeps the divisor of
    // the rigidity positive.
    if (!(e > 0.0) || !std::isfinite(e) || !(nu >= 0.0 && nu < 0.5))
      return fail(kInvalidInput,
                  Format("Layer %g needs a Young's modulus above zero (%g Pa given) and a Poisson's "
                         "ratio from 0 to below 0.5 (%g given) to calculate deflection.",
                         i + 1, e, nu));
    rigidity[i] = FlexuralRigidity(e, nu, c.glassThickness[i]);
  }
  for (int j = 0; j + 1 < n; ++j) {
    // The Newton solve starts from flat layers, so the nominal widths are its first widths and
    // have to be open.
    if (!(c.gap[j] > 0.0)) return fail(kGapWidthNotPositive);
    if (c.pillar[j] != 0)
      return fail(kInvalidInput, Format("Gap %g has support pillars: its deflection cannot be calculated.", j + 1));
  }
  const PlateCoefficients plate = SimplySupportedPlate(c.width, c.igheight);
  // Depends only on the shape of the glazing, so one value converts between mean and centre for
  // every layer; about 0.42 for a square.
  const double ratio = plate.mean / plate.centre;  // mean over centre deflection

  GapArray centreWidth{};
  LayerArray centreDeflection{};
  bool collapsed = false;
  std::int32_t warning = kOk;
  std::string warningText;

  if (c.calcDeflection == 2) {
    // Centre widths as measured; the layer deflections split them with zero net load:
    // w_i = w_0 + s_i, sum D_i w_i = 0.
    LayerArray offset{};
    double sumD = rigidity[0], sumDs = 0.0;
    for (int j = 0; j + 1 < n; ++j) {
      const double measured = c.gapWidth[j];
      if (!std::isfinite(measured))
        return fail(kInvalidInput, Format("The deflected width of gap %g is not a number.", j + 1));
      // A closed gap does not end the solve: the balance still runs, and the mean width stays
      // above zero because the ratio is below 1. For a square with a 16 mm gap measured as 0, it
      // is 16 * (1 - 0.42), about 9.3 mm.
      if (measured <= 0.0) collapsed = true;
      centreWidth[j] = std::max(0.0, measured);
      offset[j + 1] = offset[j] + centreWidth[j] - c.gap[j];
      sumD += rigidity[j + 1];
      sumDs += rigidity[j + 1] * offset[j + 1];
    }
    // Subtracting the rigidity-weighted mean makes the loads sum to zero. Two equal layers with a
    // 16 mm gap measured at 14 mm have offsets 0 and -2 mm, a weighted mean of -1 mm, and so
    // deflections of +1 and -1 mm, both into the gap.
    for (int i = 0; i < n; ++i) centreDeflection[i] = offset[i] - sumDs / sumD;
    for (int j = 0; j + 1 < n; ++j) work.gap[j] = c.gap[j] + ratio * (centreWidth[j] - c.gap[j]);
    if (!balance()) return;
  } else {
    if (!(c.pa > 0.0) || !(c.pini > 0.0) || !std::isfinite(c.pa) || !std::isfinite(c.pini))
      return fail(kPressureNotPositive);
    if (!(c.tini > 0.0) || !std::isfinite(c.tini))
      return fail(kInvalidInput, Format("The initial temperature (%g K) must be above 0 K.", c.tini));
    Cavities k;
    k.n = n;
    k.pa = c.pa;
    for (int i = 0; i < n; ++i) k.compliance[i] = plate.mean / rigidity[i];
    for (int j = 0; j + 1 < n; ++j) k.g[j] = c.gap[j];
    if (!balance()) return;  // the undeflected glazing gives the first gap temperatures
    // Kept across the rounds, so each Newton solve starts from the previous equilibrium.
    LayerArray w{};
    bool converged = false;
    for (int iter = 0; iter < limits.maxIterations && !converged; ++iter) {
      GapArray t{};
      for (int j = 0; j + 1 < n; ++j) {
        t[j] = GapTemperature(work, j);
        // Gas filled at 101325 Pa and 293.15 K and now at 273.15 K would have about 94412 Pa at
        // the nominal width, so the panes are drawn together.
        k.gasConstant[j] = c.pini * c.gap[j] / c.tini * t[j];
      }
      if (!SolveCavities(k, w)) break;
      for (int i = 0; i < n; ++i) centreDeflection[i] = w[i] / ratio;
      for (int j = 0; j + 1 < n; ++j) {
        centreWidth[j] = c.gap[j] + centreDeflection[j + 1] - centreDeflection[j];
        // The centre moves further than the mean, so panes can touch in the middle while the mean
        // widths of the Newton solve are still open.
        if (centreWidth[j] <= 0.0) collapsed = true;
      }
      // Leaves before the working gaps and pressures are changed, so the results of the last
      // balance remain.
      if (collapsed) break;
      for (int j = 0; j + 1 < n; ++j) {
        const double d = Width(k, w, j);
        work.gap[j] = d;
        work.pressure[j + 1] = k.gasConstant[j] / d;
      }
      if (!balance()) return;
      double change = 0.0;
      // Compares the new temperatures with those the deflection was computed from; with one layer
      // there is no gap and the first round converges.
      for (int j = 0; j + 1 < n; ++j) change = std::max(change, std::fabs(GapTemperature(work, j) - t[j]));
      converged = change < limits.temperatureTolerance;
    }
    if (!converged && !collapsed) return fail(kDeflectionNoConvergence);
    if (!collapsed) {
      // Stops at the first layer that exceeds its thickness, so the message names one layer only.
      for (int i = 0; i < n && warning == kOk; ++i) {
        if (std::fabs(centreDeflection[i]) > c.glassThickness[i]) {
          warning = kWarnSolverMessage;
          warningText = Format("Layer %g deflects by %.3g mm, more than its thickness of %.3g mm: "
                               "the small-deflection plate equations overstate the deflection.",
                               i + 1, 1000.0 * std::fabs(centreDeflection[i]), 1000.0 * c.glassThickness[i]);
        }
      }
    }
  }

  // The results of the last balance, with the caller's inputs.
  work.calcDeflection = c.calcDeflection;
  // The rounds overwrote the widths and pressures; restoring them lets the same structure be
  // solved again from its nominal state.
  work.gap = c.gap;
  work.pressure = c.pressure;
  work.gapWidth.fill(0.0);
  for (int j = 0; j + 1 < n; ++j) work.gapWidth[j] = std::max(0.0, centreWidth[j]);
  work.layerDeflection.fill(0.0);
  for (int i = 0; i < n; ++i) work.layerDeflection[i] = centreDeflection[i];
  // Touching panes take precedence over any warning, and the deflection warning replaces one left
  // by the heat balance.
  if (collapsed) {
    work.errcode = kPanesCollapsed;
    work.message.clear();
  } else if (warning != kOk) {
    work.errcode = warning;
    work.message = warningText;
  }
  c = std::move(work);
}

}  // namespace kelvor
