#pragma once
// Optical properties of a layer at an incidence angle from its normal-incidence values.
//
// An uncoated layer (equal front and back solar reflectance) is modelled as a homogeneous
// slab: its normal-incidence T0 and R0 give the reflectance of one interface rho and so the
// refractive index n, and the internal transmittance and so the extinction coefficient k;
// the Fresnel equations then give each polarisation's interface reflectance at the angle,
// and the slab's multiple reflections its T and R. A coated layer scales its values with
// empirical polynomials in the cosine of the angle.

// The index and extinction coefficient last derived, reused when a point gives no
// derivation. Before the first one: n = 1.52 (clear glass), k = 0.
struct FresnelModelState {
  double refractiveIndex = 1.52;
  double extinctionCoefficient = 0.0;
};
// The one state of the process.
FresnelModelState& TheFresnelModelState();

// 1.0e-7 at or below 1.0e-7, 0.9999999 at or above 0.9999999, else x.
double ClampFraction(double x);

// The slab model at one point: thickness in mm, wavelength in micrometres, R0 and T0 at normal
// incidence (a pair summing to more than 1 is corrected in place: the larger, or R0 when they
// are equal, is lowered to 1 minus the other), angle in degrees, the smallest extinction
// coefficient (lowerTolerance; upperTolerance has no effect). Out: R and T at the angle, the
// extinction coefficient, and errorFlag -1 when it is not positive (else 0). At 0 degrees,
// and for an opaque slab (T0 <= 0: T = 0, R = 1), the extinction coefficient is not touched.
void CalcAngularFresnelLayer(double thicknessMm, double wavelengthUm, double& R0, double& T0,
                             double angleDeg, double lowerTolerance, double upperTolerance,
                             double& R, double& T, double& extinctionCoefficient, int& errorFlag);

// One point of a layer: T0, Rf0, Rb0 at normal incidence and the layer's solar T, Rf, Rb
// (which choose the model: uncoated when the solar reflectances differ by less than 0.005,
// then Rb = Rf). Results are clamped to [1e-7, 0.9999999] with T + R below 1 on each side.
// False only when the slab model failed below 89 degrees. The extinction coefficient is set
// only by the slab model.
bool CalcAngularLayerRT(double thicknessMm, double wavelengthUm, double T0, double Rf0, double Rb0,
                        double solarT, double solarRf, double solarRb, double lowerTolerance,
                        double upperTolerance, double angleDeg, double& T, double& Rf, double& Rb,
                        double& extinctionCoefficient);
