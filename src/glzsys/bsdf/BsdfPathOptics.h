#pragma once
// The optical calculation of one incidence angle on the matrix (BSDF) path: the layers of the
// current spectral block through the multi-layer BSDF optics instead of the multi-pane
// component, then the same spectral averaging, plus the direction-resolved results per basis
// patch (system Tf, Tb, Rf, Rb and every layer's front and back absorptance).
#include "glzsys/optics/OpticalCalcs.h"

// The registered calculation (SetBsdfPathOpticalCalcs); returns kOpticsSucceeded,
// kOpticsComponentsUnavailable or kOpticsCalculationFailed.
int CalcBsdfPathOptics(bool normalIncidence, const BsdfDirectionResults& out, bool showProgress);

// Registers CalcBsdfPathOptics with the optical calculation, and the glass library's angular
// model with the layer matrices.
void RegisterBsdfPathOpticalCalcs();
