#pragma once
// The engine's iteration with KALDE for a glazing system with a cellular shade: after each
// U-factor solve the solver's results go into the KALDE model of one shade cell, KALDE solves
// it, and the cell's resistance less its two film resistances gives the shade a new
// conductivity, until it settles. The KALDE runs live in the shading subsystem, which
// registers them here; without a registration no system iterates.
#include <cstdint>
#include <functional>

struct CellularShadeIteration {
  // The tolerance on the change of the shade's conductivity (W/mK).
  std::function<float()> convergenceTolerance;
  // The maximum number of KALDE iterations of a glazing system, with the 0-based position and
  // the shading-layer ID of its cellular layer; 1 (and -1, -1) for a system without one.
  std::function<int(std::int32_t glzSysID, int* layerIndex, std::int32_t* shadeID)> numberOfIterations;
  // Writes the last solve's results into the model: 0, or -1.
  std::function<int(std::int32_t glzSysID, int calcCase)> updateModel;
  // Runs KALDE on the model: 0 when it ran and reported success, -1 otherwise.
  std::function<int(int calcCase, int iteration)> runKalde;
  // The cell's system resistance and its outdoor and indoor film resistances (m2K/W) with the
  // cavities' heat-flow direction: 0, or -1 when the results cannot be read.
  std::function<int(float* rSystem, float* rOutside, float* rInside, int* heatFlowDirection)> readResults;
  // Keeps the converged conductivity in the shading layer's record.
  std::function<void(std::int32_t shadeID, float conductivity)> storeConductivity;
};

// Registers the functions (empty members keep the current ones); returns the previous set.
CellularShadeIteration SetCellularShadeIteration(CellularShadeIteration iteration);
const CellularShadeIteration& GetCellularShadeIteration();
