#pragma once

// The gas-property library's three entries, with the argument order and units its callers use.
// Every argument is passed by reference (arrays by pointer) except the message length.
//
// Component arrays: iprop[i] is the component number (1..10) of mixture entry i and frct[i] its
// fraction, for i < nmix; the coefficient tables are indexed [coefficient A/B/C][component - 1],
// wght[component - 1] is the molecular weight in kg/kmol. Temperatures in K, pressures in Pa.
//
// Standards: 2 EN 673 declared and 3 EN 673 design values (mixtures weighted by volume
// fraction); every other value (1, and the -1 of "no standard chosen") the ISO 15099 rules.
// Status 0 is success; any other status leaves the outputs at 0 and puts a message in errMsg.

#include <cstdint>

#include "platform/fumora/GasMixture.h"

// Conductivity (W/m-K), viscosity (kg/m-s), density (kg/m3), specific heat (J/kg-K) and
// Prandtl number of a gas or mixture at temperature and pressure.
void FUMORA90(const double& temperature, const std::int32_t iprop[10], const double frct[10],
              const double& pressure, const std::int32_t& nmix, const double wght[10],
              const double gcon[3][10], const double gvis[3][10], const double gcp[3][10],
              double& con, double& visc, double& dens, double& cp, double& pr,
              const std::int32_t& standard, std::int32_t& nperr, char* errMsg,
              std::int32_t errLen);

// The DOE-2 form of a gas: each property and its temperature slope at the reference state
// 273.15 K and the given pressure (the slope is the derivative at 273.15 K): conductivity
// (W/m-K, W/m-K2), viscosity (kg/m-s, kg/m-s-K), density (kg/m3, kg/m3-K) and Prandtl number
// (-, 1/K). All eight are 0 when the gas is not valid.
void DOE2GAS90(const std::int32_t& standard, const std::int32_t iprop[10], const double frct[10],
               const double& pressure, const std::int32_t& nmix, const double wght[10],
               const double gcon[3][10], const double gvis[3][10], const double gcp[3][10],
               double& con, double& dcon, double& visc, double& dvisc, double& dens,
               double& ddens, double& pr, double& dpr);

// Free-molecule conductance (W/m2-K) of a rarefied gas between two glass surfaces; molecular
// weight in kg/kmol, pressure in Pa, specific heat ratio above 1. The accommodation coefficient
// is 0.8 on each surface (fumora::kSurfaceAccommodation).
void FUMORALOW(const double& temperature, const double& molWeight, const double& pressure,
               const double& gamma, double& conductance, std::int32_t& nperr, char* errMsg,
               std::int32_t errLen);
