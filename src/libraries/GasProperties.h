#pragma once
// Gas properties of gap records through the gas-property library: the standard properties of
// a component list at a temperature and pressure, the DOE-2 form, and the conductance of a
// vacuum gap.
#include <cstdint>

// Status of the wrappers when no component has a fraction above 0.
inline constexpr int kGasNoValidComponent = 2011;

// The calculation standard setting (KELVORStandard): 2 EN 673 declared, 3 EN 673 design,
// anything else ISO 15099.
int GetCalcStandard();

// Conductivity (W/m-K), viscosity (kg/m-s), density (kg/m3), specific heat (J/kg-K) and
// Prandtl number of the components at temperatureC (degrees C) and pressure (Pa). The arrays
// hold 10 entries: fraction, conductivity A, B, C, viscosity A, B, C, specific heat A, B, C,
// molecular weight. Components with fraction 0 are left out. Returns the gas routine's status,
// or kGasNoValidComponent with every output 0 when no component is left.
int CalcGasProperties(float temperatureC, int count, float pressure, const float* fraction,
                      const float* conA, const float* conB, const float* conC, const float* visA,
                      const float* visB, const float* visC, const float* cpA, const float* cpB,
                      const float* cpC, const float* molWeight, float& conductivity,
                      float& viscosity, float& density, float& specificHeat, float& prandtl);

// The DOE-2 form at 101325 Pa: conductivity and its slope per kelvin, viscosity and slope,
// density and slope, Prandtl number and slope. Always returns kGasNoValidComponent (the
// DOE-2 routine reports no status); the outputs are 0 when no component is left.
int CalcGasPropertiesDoe2(int count, const float* fraction, const float* conA, const float* conB,
                          const float* conC, const float* visA, const float* visB,
                          const float* visC, const float* cpA, const float* cpB, const float* cpC,
                          const float* molWeight, float& con, float& dcon, float& visc,
                          float& dvisc, float& dens, float& ddens, float& pr, float& dpr);

// Free-molecule conductance (W/m2-K) of a vacuum gap at 273.15 K; 0 when the gas routine
// refuses the input.
double CalcVacuumConductance(double molecularWeight, double pressurePa, double specificHeatRatio);
