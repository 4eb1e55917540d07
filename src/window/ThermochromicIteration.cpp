/*
 * Finds by repeated substitution the temperature at which a layer's switching value and its
 * calculated result agree. The engine results are read from the shared model, so they must be
 * fetched before another run replaces them.
 */
#include "window/ThermochromicIteration.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/LogFile.h"
#include "base/Preferences.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/EnvCondRS.h"
#include "window/WindowLog.h"

namespace {
constexpr float kZeroCelsius = 273.15f;
}  // namespace

float ShgcCaseMeanTemperature(fenrik::dao::DaoDatabase* db, std::int32_t envID) {
  CConditionsRS rows(db);
  rows.Open();
  // A side with no row counts as 0 degrees: only an inside of 24 gives a mean of 12.
  const float out = rows.FindOutside(envID, 1) ? rows.m_T : 0.0f;
  const float in = rows.FindInside(envID, 1) ? rows.m_T : 0.0f;
  rows.Close();
  return (out + in) / 2.0f;
}

std::optional<float> EngineLayerTemperature(long glzSysID, int position) {
  const F4Model& model = TheF4Model();
  if (position < 0 || position >= kF4GlzSysMaxLayers || (model.Window.Status & kF4StatusInvalid)) return std::nullopt;
  // The clamp keeps the search inside the table; a count of 0 still looks at the first slot.
  const int systems = std::clamp<int>(model.Window.NGlazingSystems, 1, kF4GlzSysSlots);
  for (int z = 0; z < systems; ++z) {
    const F4GlzSysRecord& r = model.GlzSysTable[static_cast<std::size_t>(z)];
    if (r.ID != glzSysID) continue;
    const auto& layer = r.LayerResults[static_cast<std::size_t>(position)];
    // Faces at 300.15 and 302.15 K give 28 degrees C.
    return (layer.T1SHGC + layer.T2SHGC) / 2.0f - kZeroCelsius;
  }
  return std::nullopt;
}

bool IterateLayerTemperature(ChromogenicSwitchingTrial& trial, float guess,
                             const std::function<std::optional<float>()>& runOnce) {
  const int maxIterator = SettingInt("ThermochromicConvergenceMaxIterations", 100);
  const float tolerance = SettingFloat("ThermochromicConvergenceTolerance", 0.01f);
  LogEntry("maxIterator: " + std::to_string(maxIterator));
  for (int count = 0; count < maxIterator; ++count) {
    trial.Set(guess);
    const std::optional<float> calced = runOnce();
    if (!calced) return false;
    const float diff = guess - *calced;
    LogEntry("calcedTemp: " + LogNumber(*calced) + " diffTemp " + LogNumber(diff) + " guessedTemp: " +
             LogNumber(guess) + " tolerance: " + LogNumber(tolerance));
    if (std::fabs(diff) <= tolerance) {
      LogEntry("diffTemp <= tolerance.  breaking");
      return true;
    }
    // The result is the next guess undamped: 20 tried and 24 calculated means 24 is tried next.
    guess = *calced;
  }
  // A negative limit succeeds without touching the trial; a limit of 0 also runs nothing but
  // returns false.
  return maxIterator < 0;
}
