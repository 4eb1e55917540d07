#pragma once
// BSDF XML files of simple glazings for the lighting runs: a specular glazing on the full Klems
// basis whose visible transmittance falls with the incidence angle like a clear double glazing.
#include <cmath>
#include <string>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfXml.h"

namespace lumivex_fixture {

inline AngleBasis FullKlemsBasis() {
  const double thetas[] = {0, 10, 20, 30, 40, 50, 60, 70, 82.5};
  const int counts[] = {1, 8, 16, 20, 24, 24, 24, 16, 12};
  const double upper[] = {5, 15, 25, 35, 45, 55, 65, 75, 90};
  AngleBasis b;
  b.Build(AngleBasis::kFull, 9, thetas, counts, upper);
  return b;
}

// Normal-incidence transmittance t0, falling toward grazing incidence.
inline double ClearTransmittance(double t0, double theta) {
  return t0 * std::pow(std::cos(theta * 3.14159265358979323846 / 180.0), 0.35);
}

// Writes a specular glazing (diagonal matrices) with visible and solar blocks.
inline bool WriteSpecularGlazing(const std::string& path, double tvis0, double rvis = 0.12) {
  const AngleBasis b = FullKlemsBasis();
  BsdfMatrixSet vis, sol;
  for (BsdfMatrixSet* s : {&vis, &sol})
    for (DenseMatrix* m : {&s->Tf, &s->Tb, &s->Rf, &s->Rb}) {
      m->Resize(b.patchTotal, b.patchTotal);
      m->Zero();
    }
  for (int i = 0; i < b.patchTotal; ++i) {
    const double lambda = b.lambdas[static_cast<std::size_t>(i)];
    const double t = ClearTransmittance(tvis0, b.GetPatchTheta(i));
    vis.Tf.At(i, i) = vis.Tb.At(i, i) = t / lambda;
    vis.Rf.At(i, i) = vis.Rb.At(i, i) = rvis / lambda;
    sol.Tf.At(i, i) = sol.Tb.At(i, i) = 0.8 * t / lambda;
    sol.Rf.At(i, i) = sol.Rb.At(i, i) = rvis / lambda;
  }
  return WriteBsdfXmlFile(path, "Test double", "Test", 24.0, "Glazing System", b, &sol, &vis);
}

}  // namespace lumivex_fixture
