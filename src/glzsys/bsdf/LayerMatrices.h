#pragma once
// BSDF matrices of a single glass layer on an angle basis, and the vectors every multi-layer
// step derives from a matrix: its directional-hemispherical values and a layer's absorptance.

#include <functional>
#include <vector>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"

// How a glass layer's matrices are built.
inline constexpr int kLayerModeSpecular = 0;
inline constexpr int kLayerModeDiffusing = 1;

// A glass record's transmittance and reflectances at an incidence angle (degrees) from its
// normal-incidence values at one wavelength; false when the angular model failed. The glass
// library registers its routine at start-up; k receives the fitted extinction coefficient.
struct GlassAngularValues {
    double T = 0.0;
    double Rf = 0.0;
    double Rb = 0.0;
    double k = 0.0;
};
using GlassAngularRoutine =
    std::function<bool(long glassId, double angle, double wavelength, double T0, double Rf0,
                       double Rb0, double lowerTolerance, double upperTolerance,
                       GlassAngularValues& out)>;
void SetGlassAngularRoutine(GlassAngularRoutine routine);
const GlassAngularRoutine& GetGlassAngularRoutine();

// The two tolerances of the angular model (settings AngularCalcLowerTolerance and
// AngularCalcUpperTolerance, texts converted to numbers).
void ReadAngularTolerances(double& lower, double& upper);

// The four N x N matrices of a glass layer from its normal-incidence values at a wavelength.
// Specular mode: on the diagonal the value at the patch's theta divided by the patch's lambda,
// 0 elsewhere (a mirror direction per patch). Diffusing mode: a perfect Lambertian layer, the
// normal value divided by the basis's total lambda (pi) in every element, so each column
// integrates to the value and the matrices are symmetric. Returns 0, or -1 after a message.
// offDiagonalZero: the matrices have the basis's size and nothing but 0 off their diagonal (they
// hold the specular matrices of an earlier call), so the specular mode writes only the diagonal.
int CalcLayerAngularProperties(DenseMatrix& Tf, DenseMatrix& Tb, DenseMatrix& Rf, DenseMatrix& Rb,
                               long glassId, double Tfront, double Tback, double Rfront,
                               double Rback, const AngleBasis& basis, int mode, double wavelength,
                               bool offDiagonalZero = false);

// h[c] = sum over k of M[k][c] lambda[k]; in the specular form h[c] = M[c][c] lambda[c].
void CalcHemispherical(const DenseMatrix& m, const AngleBasis& basis, bool specular,
                       std::vector<double>& h);
// a[c] = 1 - T[c] - R[c]; where that is negative (or not a number) T[c] and R[c] are scaled
// to sum to 1 and a[c] = 0.
void CalcLayerAbsorptance(std::vector<double>& T, std::vector<double>& R, std::vector<double>& a);
