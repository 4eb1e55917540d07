#include "glzsys/GlzSysServices.h"

#include <algorithm>
#include <cstdint>

#include "base/MessageRoutines.h"
#include "database/F5Database.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/EdgeCorrelationTables.h"
#include "glzsys/engine/Psychrometrics.h"
#include "glzsys/engine/WindowCombination.h"
#include "glzsys/optics/EngineOptics.h"
#include "kalde/BoundaryCondition.h"
#include "libraries/FrameCalcServices.h"

struct CGlzSysEdgeMappingScope::Last {
  bool held = false;
  std::int32_t id = 0;
  std::int32_t chromicsIndex = 0;
  std::uint64_t generation = 0;
};

namespace {
thread_local CGlzSysEdgeMappingScope* tEdgeScope = nullptr;
thread_local CGlzSysEdgeMappingScope::Last tEdgeLast;

// Maps the glazing system (ID, chromicsIndex) into the model for an edge U-factor; in a scope,
// not again when the model holds it from the mapping before and nothing came between.
bool MapForEdge(std::int32_t id, std::int32_t chromicsIndex) {
  F4Model& model = TheF4Model();
  CGlzSysEdgeMappingScope::Last& last = tEdgeLast;
  if (tEdgeScope && last.held && last.id == id && last.chromicsIndex == chromicsIndex &&
      last.generation == model.MappingGeneration)
    return true;
  last.held = false;
  CGlzSysRS rs;
  if (!rs.SelectState(id, std::max(chromicsIndex, 0))) return false;
  const std::uint64_t messages = MessagesOfThisThread();
  const bool mapped = !rs.MapF4(&model.Current, 0, true, false, nullptr, false, chromicsIndex < 0);
  // Only a plain mapping is taken as standing: one that said nothing and wrote no matrix file.
  if (tEdgeScope && mapped && MessagesOfThisThread() == messages && !model.BsdfResultsNeeded &&
      model.MatrixCsvFileName.empty())
    last = {true, id, chromicsIndex, model.MappingGeneration};
  return mapped;
}
}  // namespace

CGlzSysEdgeMappingScope::CGlzSysEdgeMappingScope() : outer_(tEdgeScope) {
  tEdgeScope = this;
  tEdgeLast = Last{};
}

CGlzSysEdgeMappingScope::~CGlzSysEdgeMappingScope() {
  tEdgeScope = outer_;
  tEdgeLast = Last{};
}

void RegisterGlzSysServices() {
  // The glass library's one-layer optical run.
  theRunF4CalcForGlzSys = &RunGlassLayerOptics;
  // The optical calculation of every angle, and of the BSDF paths.
  RegisterEngineOptics();
  RegisterBsdfPathOpticalCalcs();
  // The edge correlations read at each database open. The GapProperties rebuild of the same
  // step is left out for now: a blank library has no rows there, so every first open would
  // rewrite the file.
  CF5Database::SetEdgeCorrelationLoader(ReadEdgeCorrelationTables);

  // What the frame and divider records ask of the glazing-system calculation.
  FrameCalcServices& s = GetFrameCalcServices();
  s.glazingSystemValues = [](std::int32_t id) -> std::optional<FrameGlazingSystemValues> {
    CGlzSysRS rs;
    if (!rs.SelectState(id, 0)) return std::nullopt;
    return FrameGlazingSystemValues{rs.m_UvalCenterWinter, rs.m_Thickness};
  };
  s.mapGlazingSystem = MapForEdge;
  s.calcFrameEdgeU = [](F4FrameRecord* frame, bool show, float uc) { return CalcFrameEdgeU(frame, show, uc); };
  s.calcDividerEdgeU = [](F4FrameRecord* divider, int which, float gapWidth, float uc) {
    return CalcDividerEdgeU(divider, which, gapWidth, uc);
  };
  s.totalGapWidth = [] { return GetTotalGapWidth(TheF4Model().Current, nullptr); };
  s.frameRecord = [](int) { return &TheF4Model().FrameWork[0]; };
  s.dividerRecord = [] { return &TheF4Model().FrameWork[2]; };
  s.calcDewPoint = [](float t, float rh) { return CalcDewPoint(t, rh); };
  // The dew point of the boundary conditions of KALDE models.
  SetKaldeDewPointFunction(&CalcDewPoint);
}
