#pragma once
// The matrices of a shading layer described by a BSDF XML file, for the multi-layer BSDF
// optics: one set of four matrices (Tf, Tb, Rf, Rb) per wavelength, in ascending wavelength.
// Integral bands take two wavelengths each: "Visible" 0.38 and 0.78 micrometres, "Solar" 0.79
// and 2.5; spectral data (unit "Nanometer") one wavelength per block.

#include <string>
#include <vector>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"

struct BsdfLayerData {
    AngleBasis basis;
    std::vector<double> wavelengths; // micrometres, ascending
    std::vector<BsdfMatrixSet> sets; // one per wavelength
};

// Reads every WavelengthData of the file. openness is the layer's optical openness O: each
// element is scaled by (1 - O) and the transmission diagonals are raised by O / lambda_i (the
// open share passes straight through). Returns 0, or -1 after a message naming the file and
// what is wrong: a missing or unreadable file, a block with too few numbers (file and
// direction), a band other than Solar and Visible, a wavelength without all four directions.
// out is left unchanged on failure.
int LoadBsdfLayerFile(const std::string& path, double openness, BsdfLayerData& out);

// The value at grid wavelength g of data given at the ascending wavelengths w: w[0] or w[m-1]
// itself take their value; below w[0] the first value when g >= 0.38, else 0; above w[m-1] the
// last value when g <= 2.5, else 0; in between the value of the nearer wavelength of the
// enclosing pair, their mean at the midpoint. Expressed as a blend: the result is
// (1 - weight) * v[lower] + weight * v[upper]; lower is -1 when the value is 0.
struct BsdfGridPick {
    int lower = -1;
    int upper = -1;
    double weight = 0.0;
};
BsdfGridPick PickBsdfWavelength(const std::vector<double>& wavelengths, double g);
// One matrix element (or any value) at grid wavelength g from its values v at wavelengths, by
// the pick above.
double InterpolateBsdfElement(const std::vector<double>& wavelengths, const std::vector<double>& v, double g);
// The four matrices at grid wavelength g (zero matrices when the pick gives 0).
void InterpolateBsdfLayer(const BsdfLayerData& layer, double g, BsdfMatrixSet& out);
