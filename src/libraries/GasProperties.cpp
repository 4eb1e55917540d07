/*
 * Passes the inputs to the gas routine at a fixed 273.15 K and returns its conductance, which
 * starts at zero.
 */
#include "libraries/GasProperties.h"

#include "platform/fumora/Fumora.h"

double CalcVacuumConductance(double molecularWeight, double pressurePa, double specificHeatRatio) {
  const double temperature = 273.15;
  double conductance = 0.0;
  std::int32_t status = 0;
  char message[2000] = {};
  FUMORALOW(temperature, molecularWeight, pressurePa, specificHeatRatio, conductance, status, message, 2000);
  return conductance;
}
