/*
 * Turns polynomial gas data into transport properties at one temperature and pressure, and gives
 * the conductance of a gas so thin that its molecules cross the gap without meeting. The mixture
 * routine evaluates every component that has a share, scales the shares to a sum of 1, then takes
 * a single gas as it is, weights by volume for EN 673, or mixes through the two interaction
 * coefficients. Both routines clear their output first, so a failed call leaves zeros beside its
 * status. No state is kept between calls.
 */
#include "platform/fumora/GasMixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace fumora {

namespace {

double Poly(const double c[3], double t) { return c[0] + c[1] * t + c[2] * t * t; }

// Both values travel as doubles, so formats must use %f or %g even for counts, which is why
// callers print integers with %.0f. A format may use fewer than two values. Text beyond 255
// characters is cut.
void SetMessage(std::string* message, const char* format, double a = 0.0, double b = 0.0) {
  if (!message) return;
  char text[256];
  std::snprintf(text, sizeof text, format, a, b);
  *message = text;
}

struct Pure {
  double x, mw, k, mu, cp;
};

// Interaction coefficient of the viscosity mixing rule.
double PhiViscosity(const Pure& i, const Pure& j) {
  // The mass ratio is j over i here but i over j in the conductivity rule. For two identical gases
  // num is 2 and the result 4 / (2 * sqrt 2 * sqrt 2) = 1.
  const double num = 1.0 + std::sqrt(i.mu / j.mu) * std::pow(j.mw / i.mw, 0.25);
  return num * num / (2.0 * std::numbers::sqrt2 * std::sqrt(1.0 + i.mw / j.mw));
}

// Interaction coefficient of the conductivity mixing rule, on the monatomic conductivities.
double PhiConductivity(double ki, double kj, const Pure& i, const Pure& j) {
  const double num = 1.0 + std::sqrt(ki / kj) * std::pow(i.mw / j.mw, 0.25);
  return num * num / (2.0 * std::numbers::sqrt2 * std::sqrt(1.0 + i.mw / j.mw));
}

}  // namespace

bool IsEn673(std::int32_t standard) {
  return standard == kStandardEn673Declared || standard == kStandardEn673Design;
}

std::int32_t MixtureProperties(double temperature, double pressure, const GasComponent* components,
                               int count, std::int32_t standard, GasProperties& out,
                               std::string* message) {
  out = GasProperties{};
  if (count < 1 || count > kMaxComponents) {
    SetMessage(message, "Number of gas components must be 1 to 10 (%.0f given).", count);
    return kGasBadCount;
  }
  if (!(temperature > 0.0) || !(pressure > 0.0)) {
    SetMessage(message, "Gas temperature (%g K) and pressure (%g Pa) must be above zero.",
               temperature, pressure);
    return kGasBadState;
  }

  Pure pure[kMaxComponents];
  int n = 0;
  double total = 0.0;
  for (int c = 0; c < count; ++c) {
    const GasComponent& g = components[c];
    // Written as a negated comparison so that NaN is rejected too; the checks below follow the
    // same pattern.
    if (!(g.fraction >= 0.0)) {
      SetMessage(message, "Gas component %.0f has a negative fraction.", c + 1);
      return kGasBadComponentData;
    }
    // Skipped before its properties are looked at, so an unused entry may have blank coefficients.
    // It also keeps zero out of the divisor pure[i].x in the mixing loop.
    if (g.fraction == 0.0) continue;
    Pure p{g.fraction, g.molWeight, Poly(g.con, temperature), Poly(g.vis, temperature),
           Poly(g.cp, temperature)};
    if (!(p.mw > 0.0) || !(p.k > 0.0) || !(p.mu > 0.0) || !(p.cp > 0.0)) {
      SetMessage(message,
                 "Gas component %.0f has no physical properties at %.2f K (molecular weight, "
                 "conductivity, viscosity and specific heat must be above zero).",
                 c + 1, temperature);
      return kGasBadComponentData;
    }
    total += p.x;
    pure[n++] = p;
  }
  if (n == 0) {
    SetMessage(message, "The gas has no component with a fraction above zero.");
    return kGasNoComponent;
  }
  // Makes percentages and fractions equivalent: 90 and 10 become 0.9 and 0.1.
  for (int i = 0; i < n; ++i) pure[i].x /= total;

  double molWeight = 0.0;
  for (int i = 0; i < n; ++i) molWeight += pure[i].x * pure[i].mw;
  // Ideal-gas law with the mole-weighted molecular weight: 28.97 kg/kmol at 101325 Pa and 273.15 K
  // gives about 1.29 kg/m3.
  out.density = pressure * molWeight / (kGasConstant * temperature);

  // One remaining component needs no mixing, so the standard makes no difference to it.
  if (n == 1) {
    out.conductivity = pure[0].k;
    out.viscosity = pure[0].mu;
    out.specificHeat = pure[0].cp;
  } else if (IsEn673(standard)) {
    // EN 673: every property weighted by volume fraction.
    for (int i = 0; i < n; ++i) {
      out.conductivity += pure[i].x * pure[i].k;
      out.viscosity += pure[i].x * pure[i].mu;
      out.specificHeat += pure[i].x * pure[i].cp;
    }
  } else {
    double kMono[kMaxComponents], kPoly[kMaxComponents];
    for (int i = 0; i < n; ++i) {
      // The monatomic part follows from viscosity and molecular weight alone; the rest of the
      // conductivity is the polyatomic part. That rest may be negative for a component, and only
      // the final sum is tested.
      kMono[i] = 15.0 / 4.0 * kGasConstant / pure[i].mw * pure[i].mu;
      kPoly[i] = pure[i].k - kMono[i];
    }
    double mu = 0.0, kM = 0.0, kP = 0.0, molarCp = 0.0;
    for (int i = 0; i < n; ++i) {
      double sumMu = 0.0, sumMono = 0.0, sumPoly = 0.0;
      for (int j = 0; j < n; ++j) {
        // The term of a gas with itself would be 1 for all three sums; the 1.0 in the denominators
        // below stands for it.
        if (j == i) continue;
        const double ratio = pure[j].x / pure[i].x;
        sumMu += PhiViscosity(pure[i], pure[j]) * ratio;
        const double phiK = PhiConductivity(kMono[i], kMono[j], pure[i], pure[j]);
        const double dm = pure[i].mw - pure[j].mw;
        // The correction is 1 for equal masses and depends on the order of the pair: for 40
        // against 84 kg/kmol it is about 0.81, the other way round about 1.54.
        const double psi = phiK * (1.0 + 2.41 * dm * (pure[i].mw - 0.142 * pure[j].mw) /
                                             ((pure[i].mw + pure[j].mw) * (pure[i].mw + pure[j].mw)));
        sumMono += psi * ratio;
        sumPoly += phiK * ratio;
      }
      mu += pure[i].mu / (1.0 + sumMu);
      kM += kMono[i] / (1.0 + sumMono);
      kP += kPoly[i] / (1.0 + sumPoly);
      // Heat capacities add per kmol, not per kg. Equal shares of 40 kg/kmol at 500 J/kg-K and 20
      // kg/kmol at 1000 give 20000 J/kmol-K, over a mean weight of 30 that is 667 J/kg-K, not 750.
      molarCp += pure[i].x * pure[i].cp * pure[i].mw;
    }
    out.viscosity = mu;
    out.conductivity = kM + kP;
    out.specificHeat = molarCp / molWeight;
  }
  if (!(out.conductivity > 0.0) || !(out.viscosity > 0.0) || !(out.specificHeat > 0.0)) {
    SetMessage(message, "The gas mixture has no physical properties at %.2f K.", temperature);
    // Density was already stored above, so the whole result is cleared again.
    out = GasProperties{};
    return kGasBadComponentData;
  }
  out.prandtl = out.viscosity * out.specificHeat / out.conductivity;
  return kGasOk;
}

std::int32_t FreeMoleculeConductance(double temperature, double molWeight, double pressure,
                                     double gamma, double& conductance, std::string* message) {
  conductance = 0.0;
  // Zero pressure is valid here and gives zero conductance, unlike in MixtureProperties.
  if (!(temperature > 0.0) || !(pressure >= 0.0)) {
    SetMessage(message, "Gas temperature (%g K) must be above zero and pressure (%g Pa) not negative.",
               temperature, pressure);
    return kGasBadState;
  }
  if (!(molWeight > 0.0)) {
    SetMessage(message, "Molecular weight must be above zero (%g given).", molWeight);
    return kGasBadComponentData;
  }
  if (!(gamma > 1.0)) {
    SetMessage(message, "Specific heat ratio must be greater than 1 (%g given).", gamma);
    return kGasBadGamma;
  }
  // Linear in pressure. With gamma 1.4 the factors before the root come to 2/3 * 6 = 4.
  conductance = kEffectiveAccommodation * (gamma + 1.0) / (gamma - 1.0) *
                std::sqrt(kGasConstant / (8.0 * std::numbers::pi * molWeight * temperature)) * pressure;
  return kGasOk;
}

void CopyMessage(const std::string& text, char* buffer, std::int32_t length) {
  if (!buffer || length <= 0) return;
  // One place is reserved for the terminator: ten characters into a buffer of 8 leave seven, and a
  // length of 1 gives an empty string.
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(length - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace fumora
