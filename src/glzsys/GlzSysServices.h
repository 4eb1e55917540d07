#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/ThreadBinding.h"
#include "glzsys/records/F4EnvRecords.h"
#include "glzsys/records/F4GlzSysRecord.h"

class CGlzSysRS;

// What the glazing-system calculation offers lower code: the glass library's one-layer optical
// run, the optical calculation of every angle and of BSDF paths, the edge correlations read at
// each database open, and the glazing-system values, edge U-factors and dew point the frame
// and divider records ask for.
void RegisterGlzSysServices();

// What mapping a glazing-system state for an edge U-factor (slot 0, its own conditions, no
// spectra) leaves in the model.
struct F4EdgeMapping {
  std::int32_t id = 0, chromicsIndex = 0;
  F4GlzSysRecord record{};
  F4EnvCondRecord env{};
  std::string runName;
  float vacuumMaxPressure = 0.0f, vacuumMaxGapThickness = 0.0f;
  int layers = 0;
  std::array<std::int32_t, kF4MaxLayers> specularity{}, glassID{};
};

// The edge mapping of row's state from what mapping it as a window's lite just built (lite, as
// MapF4 left it with spectra in slot, the model as it left it): the same record without the
// spectra, with the system's own conditions. False when the edge mapping would not be plain
// (shading or BSDF, a chromogenic check, conditions it refuses): that one is mapped for real.
bool MakeEdgeMapping(CGlzSysRS& row, const F4GlzSysRecord& lite, int slot, F4EdgeMapping* out);

// While one lives on a thread, the edge U-factors of frames and dividers do not map a glazing
// system again that they mapped before in it, with nothing else mapped since: its current
// record is put back instead (the edge U-factors read no more). A window's frame sections map
// the systems of its lites again and again.
class CGlzSysEdgeMappingScope {
 public:
  CGlzSysEdgeMappingScope();
  ~CGlzSysEdgeMappingScope();
  CGlzSysEdgeMappingScope(const CGlzSysEdgeMappingScope&) = delete;
  CGlzSysEdgeMappingScope& operator=(const CGlzSysEdgeMappingScope&) = delete;

  // Leaves the model as mapping every system asked for would have left it.
  void Finish();
  // A system's edge mapping made from a lite's (MakeEdgeMapping), kept by the caller while the
  // scope lives: asked for, it is put back instead of being mapped.
  void Offer(const F4EdgeMapping* mapping);
  // As the edges' mapping of the system (ID, state), for a caller that reads nothing of the
  // model before Finish: an offered system's record is then put in place by Finish only.
  void HoldAtFinish(std::int32_t id, std::int32_t chromicsIndex);
  // The system (ID, state) the model holds from this scope's mappings, when there is one.
  std::optional<std::pair<std::int32_t, std::int32_t>> Holds() const;

  struct State;
  State* Held() { return state_.get(); }

 private:
  std::unique_ptr<State> state_;
  ThreadBinding<CGlzSysEdgeMappingScope> bound_{this};
};

