// KALDE XML models of cellular shades: any text read as a model. The read either succeeds or
// is refused with a message; a model read whole has finite segment coordinates inside its
// extent (moved to the origin) and finite optical records.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "base/BatchUserInterface.h"
#include "base/ScriptedUserInterface.h"
#include "kalde/ShadeBoundaryModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fenrik::fuzz::ScratchFolder();
  static BatchUserInterface batch;
  static ScopedUserInterface scoped(batch);
  ShadeBoundaryModel model;
  if (readKLDXtext(fenrik::fuzz::Text(data, size), "model.kldx", model) != 0) return 0;
  for (const ShadeBoundarySegment& s : model.segments) {
    for (int k = 0; k < 2; ++k) {
      if (!std::isfinite(s.x[k]) || !std::isfinite(s.y[k])) std::abort();
      // Every x lies between the least and the greatest x, now at 0 (to the floats' precision).
      const double slack = 1e-6 * (1.0 + model.extent[1] - model.extent[0]);
      if (s.x[k] > slack || s.x[k] < model.extent[0] - model.extent[1] - slack) std::abort();
    }
    if (s.id != s.id2) std::abort();
  }
  return 0;
}
