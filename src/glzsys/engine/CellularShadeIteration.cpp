/*
 * Keeps the one registered set of functions for the cellular-shade iteration, starting from
 * defaults under which no system iterates.
 */
#include "glzsys/engine/CellularShadeIteration.h"

#include "base/RegisteredMembers.h"

namespace {

// Fills every member, so each can be called without a test for empty. One iteration with position
// and ID -1 means no cellular layer; the steps after it report failure.
CellularShadeIteration Defaults() {
  CellularShadeIteration s;
  s.convergenceTolerance = [] { return 0.01f; };
  s.numberOfIterations = [](std::int32_t, int* layerIndex, std::int32_t* shadeID) {
    if (layerIndex) *layerIndex = -1;
    if (shadeID) *shadeID = -1;
    return 1;
  };
  s.updateModel = [](std::int32_t, int) { return -1; };
  s.runKalde = [](int, int) { return -1; };
  s.readResults = [](float*, float*, float*, int*) { return -1; };
  s.storeConductivity = [](std::int32_t, float) {};
  return s;
}

CellularShadeIteration& Current() {
  static CellularShadeIteration iteration = Defaults();
  return iteration;
}

}  // namespace

// The old set is copied before the merge, so passing the returned value back in restores it.
CellularShadeIteration SetCellularShadeIteration(CellularShadeIteration iteration) {
  CellularShadeIteration previous = Current();
  fenrik::MergeRegisteredMembers(Current(), iteration, &CellularShadeIteration::convergenceTolerance,
                                 &CellularShadeIteration::numberOfIterations, &CellularShadeIteration::updateModel,
                                 &CellularShadeIteration::runKalde, &CellularShadeIteration::readResults,
                                 &CellularShadeIteration::storeConductivity);
  return previous;
}

const CellularShadeIteration& GetCellularShadeIteration() { return Current(); }
