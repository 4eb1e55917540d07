#pragma once
#include <memory>

// What the glazing-system calculation offers lower code: the glass library's one-layer optical
// run, the optical calculation of every angle and of BSDF paths, the edge correlations read at
// each database open, and the glazing-system values, edge U-factors and dew point the frame
// and divider records ask for.
void RegisterGlzSysServices();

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

  struct State;
  State* Held() { return state_.get(); }

 private:
  std::unique_ptr<State> state_;
  CGlzSysEdgeMappingScope* outer_;
};
