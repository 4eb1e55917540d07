#pragma once
// The iteration of a thermochromic layer's temperature: the temperature tried as the product's
// switching value gives a run whose layer temperature is tried next, until the two agree. The
// window's calculation and the window reports (which find it again without storing) share it.
#include <cstdint>
#include <functional>
#include <optional>

#include "glzsys/ChromogenicState.h"
#include "platform/dao/DaoDatabase.h"

// The mean inside-outside air temperature of the SHGC case of conditions envID, degrees C.
float ShgcCaseMeanTemperature(fenrik::dao::DaoDatabase* db, std::int32_t envID);

// The mean temperature of layer `position` of glazing system glzSysID in the engine's last run,
// degrees C; none when that run is invalid or holds no such system.
std::optional<float> EngineLayerTemperature(long glzSysID, int position);

// Tries guess as the trial's value, makes one run (runOnce: the run's layer temperature, none
// when the run gave none; it may throw) and goes on from that temperature, by the settings
// ThermochromicConvergenceMaxIterations and ThermochromicConvergenceTolerance. True when the
// temperatures agreed (the trial left at that value) or no iteration is asked for; false when
// the iterations ran out or a run gave no temperature.
bool IterateLayerTemperature(ChromogenicSwitchingTrial& trial, float guess,
                             const std::function<std::optional<float>()>& runOnce);
