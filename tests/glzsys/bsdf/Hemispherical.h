#pragma once
// Directional-hemispherical value of a BSDF matrix for incidence on patch c.
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"

inline double Hemispherical(const DenseMatrix& m, const AngleBasis& basis, int c)
{
    double sum = 0.0;
    for (int k = 0; k < basis.patchTotal; ++k)
        sum += m[k][c] * basis.lambdas[static_cast<std::size_t>(k)];
    return sum;
}
