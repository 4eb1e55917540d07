#pragma once
// What the three shade-device records share around one call of the shade-optics library: the
// basis as plain arrays, the four result arrays, and the matrices filled from them.
#include <cstdint>
#include <vector>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"

namespace fenrik::shading {

struct ShadeDeviceCall {
  int n = 0;
  std::vector<double> phis;
  std::vector<double> tf, rf, tb, rb;
  double tirFront = 0, emisFront = 0, tirBack = 0, emisBack = 0;

  explicit ShadeDeviceCall(const AngleBasis& basis)
      : n(basis.patchTotal), phis(basis.GetPatchPhis()), tf(Size()), rf(Size()), tb(Size()), rb(Size()) {}
  std::size_t Size() const { return static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }

  // Tf, Tb, Rf, Rb sized n x n when needed and filled row-major from the arrays.
  void Fill(DenseMatrix& Tf, DenseMatrix& Tb, DenseMatrix& Rf, DenseMatrix& Rb) const {
    const auto put = [this](DenseMatrix& m, const std::vector<double>& a) {
      if (!m.HasStorage() || m.Rows() != n || m.Columns() != n) m.Resize(n, n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m[i][j] = a[static_cast<std::size_t>(i) * n + j];
    };
    put(Tf, tf);
    put(Tb, tb);
    put(Rf, rf);
    put(Rb, rb);
  }
};

}  // namespace fenrik::shading
