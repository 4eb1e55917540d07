/*
 * Frees the matrices of one wavelength; the wavelength itself stays.
 */
#include "glzsys/bsdf/WavelengthMatrixSet.h"

void WavelengthMatrixSet::Clear()
{
    first_.clear();
    second_.clear();
    for (auto& slot : slots_)
        slot.reset();
}
