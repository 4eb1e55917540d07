#pragma once
// Gas properties of gap records: the calculation's wrappers (standard properties and the DOE-2
// form) and the conductance of a vacuum gap, which the gap library alone uses.
#include "glzsys/records/GasProperties.h"

// Free-molecule conductance (W/m2-K) of a vacuum gap at 273.15 K; 0 when the gas routine
// refuses the input.
double CalcVacuumConductance(double molecularWeight, double pressurePa, double specificHeatRatio);
