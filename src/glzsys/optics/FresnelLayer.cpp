#include "glzsys/optics/FresnelLayer.h"

#include "base/CalcStateSet.h"

#include <algorithm>
#include <cmath>

namespace {

// The slab model works with pi in single precision, also for the angle.
constexpr double kSlabPi = 3.1415927f;
// The polynomials of coated layers take the angle with this pi.
constexpr double kCoatedPi = 3.141592654;

}  // namespace

FresnelModelState& TheFresnelModelState() { return CurrentCalcState<FresnelModelState>(); }

double ClampFraction(double x) {
  if (x <= 1.0e-7) return 1.0e-7;
  if (x >= 0.9999999) return 0.9999999;
  return x;
}

void CalcAngularFresnelLayer(double thicknessMm, double wavelengthUm, double& R0, double& T0,
                             double angleDeg, double lowerTolerance, double upperTolerance,
                             double& R, double& T, double& extinctionCoefficient, int& errorFlag) {
  errorFlag = 0;
  if (T0 <= 0 && angleDeg != 0) {
    T = 0;
    R = 1.0;
    return;
  }
  if (angleDeg == 0) {
    T = T0;
    R = R0;
    return;
  }
  if (T0 + R0 > 1) {
    if (T0 > R0)
      T0 = 1 - R0;
    else
      R0 = 1 - T0;
  }

  // Reflectance of one interface from the slab's T0 and R0: the smaller root of
  // (2 - R0) rho^2 - a rho + R0 = 0, in the form that loses no digits when R0 is small (the
  // difference form comes out a rounding error below 0 for R0 = 0, and the model would then go on
  // with the values an earlier layer left).
  const double a = (2 - R0) * R0 + T0 * T0 + 1;
  const double rho = 2 * R0 / (a + std::sqrt(a * a - 4 * (2 - R0) * R0));
  const double lambda = wavelengthUm / 1e6;  // m
  const double d = thicknessMm / 1000;       // m
  FresnelModelState& state = TheFresnelModelState();
  if (rho >= 0 && rho <= R0) {
    const double root = std::sqrt(rho);
    state.refractiveIndex = (1 + root) / (1 - root);
    double k = 0;
    if (T0 == 0 || rho == 0) {
      k = 1.0e-10;
    } else {
      const double x = (R0 - rho) / (rho * T0);  // internal transmittance
      k = x == 0 ? -1 : std::max(lowerTolerance, -std::log(x) * lambda / (4 * kSlabPi * d));
    }
    if (T0 <= 0) k = -1;
    state.extinctionCoefficient = k;
  }
  const double n = state.refractiveIndex;
  double k = state.extinctionCoefficient;
  // A slab whose measured reflectance is its front surface's alone passes nothing at this
  // wavelength (internal transmittance 0, as thick clear glass in the ultraviolet): it stays opaque
  // at every angle and reflects what its surface reflects there. No extinction coefficient can be
  // fitted to it; the largest the model allows is reported.
  const bool opaque = k == -1 && T0 > 0 && rho >= 0 && rho <= R0 && R0 - rho <= 0;
  if (opaque) {
    k = upperTolerance > 0 ? upperTolerance : 5.0e-4;
    state.extinctionCoefficient = k;
  }
  extinctionCoefficient = k;
  if (k <= 0) errorFlag = -1;

  const double theta = angleDeg * kSlabPi / 180;
  const double cosTheta = std::cos(theta);
  const float cosRefracted = std::cos(std::asin(static_cast<float>(std::sin(theta) / n)));
  const double rs = std::pow((cosTheta - n * cosRefracted) / (cosTheta + n * cosRefracted), 2);
  const double rp = std::pow((n * cosTheta - cosRefracted) / (n * cosTheta + cosRefracted), 2);
  if (opaque) {
    T = 0;
    R = (rs + rp) / 2;
    return;
  }
  const float attenuation = static_cast<float>(4 * kSlabPi * k / lambda);
  const float x = std::exp(-attenuation * static_cast<float>(d) / cosRefracted);
  // The slab's multiple reflections, per polarisation.
  const auto slab = [x](double r, double& slabT, double& slabR) {
    const double t = 1 - r;
    slabT = std::max(0.0, t * t * x / (1 - r * r * x * x));
    slabR = r * (1 + x * slabT);
  };
  double ts = 0, rsSlab = 0, tp = 0, rpSlab = 0;
  slab(rs, ts, rsSlab);
  slab(rp, tp, rpSlab);
  T = (ts + tp) / 2;
  R = (rsSlab + rpSlab) / 2;
}

bool CalcAngularLayerRT(double thicknessMm, double wavelengthUm, double T0, double Rf0, double Rb0,
                        double solarT, double solarRf, double solarRb, double lowerTolerance,
                        double upperTolerance, double angleDeg, double& T, double& Rf, double& Rb,
                        double& extinctionCoefficient) {
  bool ok = true;
  if (angleDeg == 0.0) {
    // At normal incidence a layer is what was measured there, on each side. The models below
    // describe how that changes with the angle: the coated polynomials give 1.0023 or 1.0118
    // times the transmittance at 0 degrees and move the reflectances, and the uncoated model
    // gives both sides the front reflectance. Either would make a layer's normal-incidence
    // values depend on whether the matrix path (whose normal patch is calculated at 0 degrees)
    // or the scalar path (which takes the normal values as they are) calculates it.
    T = T0;
    Rf = Rf0;
    Rb = Rb0;
  } else if (std::abs(solarRf - solarRb) < 0.005) {
    int errorFlag = 0;
    CalcAngularFresnelLayer(thicknessMm, wavelengthUm, Rf0, T0, angleDeg, lowerTolerance, upperTolerance,
                            Rf, T, extinctionCoefficient, errorFlag);
    Rb = Rf;
    ok = !(errorFlag != 0 && angleDeg < 89);
  } else {
    const double c = std::cos(angleDeg * kCoatedPi / 180);
    const double c2 = c * c, c3 = c2 * c, c4 = c3 * c;
    double tau = 0, rho = 0;
    if (solarT > 0.645) {
      tau = 3.355 * c - 0.0015 - 3.84 * c2 + 1.46 * c3 + 0.0288 * c4;
      rho = 0.999 - 0.563 * c + 2.043 * c2 - 2.532 * c3 + 1.054 * c4 - tau;
    } else {
      tau = 2.813 * c - 0.002 - 2.341 * c2 - 0.05725 * c3 + 0.599 * c4;
      rho = 0.997 - 1.868 * c + 6.513 * c2 - 7.862 * c3 + 3.225 * c4 - tau;
    }
    T = tau * T0;
    Rf = (1 - rho) * Rf0 + rho;
    Rb = (1 - rho) * Rb0 + rho;
  }
  T = ClampFraction(T);
  Rf = ClampFraction(Rf);
  Rb = ClampFraction(Rb);
  // Keep T + R below 1 on each side, the reflectance first.
  for (double* r : {&Rf, &Rb}) {
    if (T + *r >= 1) {
      *r = std::min(*r, 0.9999999);
      T = std::max(1 - *r, 1.0e-7);
    }
  }
  return ok;
}
