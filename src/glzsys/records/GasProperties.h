#pragma once
// The calculation's gas-property wrappers over the gas library: the standard properties of a
// component list at a temperature and pressure, and the DOE-2 form. The gap library calls them
// for its records; the engine fills the solver's gas arrays from the same coefficients.
#include <cstdint>

// Status of the wrappers when no component has a fraction above 0.
inline constexpr int kGasNoValidComponent = 2011;

// The calculation standard setting (KELVORStandard): 2 EN 673 declared, 3 EN 673 design,
// anything else ISO 15099.
int GetCalcStandard();

// Conductivity (W/m-K), viscosity (kg/m-s), density (kg/m3), specific heat (J/kg-K) and
// Prandtl number of the components at temperatureC (degrees C) and pressure (Pa). The arrays
// hold 10 entries: fraction, conductivity A, B, C, viscosity A, B, C, specific heat A, B, C,
// molecular weight. Components with fraction 0 are left out and the rest numbered from 1 in
// their order. Returns the gas routine's status, or kGasNoValidComponent with every output 0
// (and no library call) when no component is left.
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

// The gas routine the wrappers call (the library's own by default); tests put a recorder in
// its place. Returns the previous one; null restores the library's.
using GasPropertyRoutine = void (*)(const double& temperature, const std::int32_t iprop[10],
                                    const double frct[10], const double& pressure,
                                    const std::int32_t& nmix, const double wght[10],
                                    const double gcon[3][10], const double gvis[3][10],
                                    const double gcp[3][10], double& con, double& visc,
                                    double& dens, double& cp, double& pr,
                                    const std::int32_t& standard, std::int32_t& nperr,
                                    char* errMsg, std::int32_t errLen);
GasPropertyRoutine SetGasPropertyRoutine(GasPropertyRoutine routine);
