#pragma once
// What the glazing-system calculation offers lower code: the glass library's one-layer optical
// run, the optical calculation of every angle and of BSDF paths, the edge correlations read at
// each database open, and the glazing-system values, edge U-factors and dew point the frame
// and divider records ask for.
void RegisterGlzSysServices();

// While one lives on a thread, the edge U-factors of frames and dividers map a glazing system
// only when the model does not already hold it from the mapping before, with nothing mapped,
// said or asked since: a window's frame sections map the same lite's system again and again.
class CGlzSysEdgeMappingScope {
 public:
  CGlzSysEdgeMappingScope();
  ~CGlzSysEdgeMappingScope();
  CGlzSysEdgeMappingScope(const CGlzSysEdgeMappingScope&) = delete;
  CGlzSysEdgeMappingScope& operator=(const CGlzSysEdgeMappingScope&) = delete;

  struct Last;

 private:
  CGlzSysEdgeMappingScope* outer_;
};
