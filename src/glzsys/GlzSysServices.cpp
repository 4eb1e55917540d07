#include "glzsys/GlzSysServices.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

namespace {
struct EdgeKey {
  std::int32_t id = 0;
  std::int32_t chromicsIndex = 0;
  bool operator==(const EdgeKey&) const = default;
};
}  // namespace

struct CGlzSysEdgeMappingScope::State {
  // The records of the plain mappings of this scope: ones that said nothing and wrote no file.
  std::vector<std::pair<EdgeKey, std::unique_ptr<F4GlzSysRecord>>> records;
  std::optional<EdgeKey> holds;   // the system model.Current holds now
  std::optional<EdgeKey> mapped;  // the system last mapped for real, when its mapping was plain
  std::uint64_t generation = 0;   // the model's mapping count after this scope's last mapping
};

namespace {
thread_local CGlzSysEdgeMappingScope* tEdgeScope = nullptr;

// Maps the glazing system (ID, chromicsIndex) for real; in a scope, keeps what it needs to know.
bool MapEdgeSystem(const EdgeKey& key, CGlzSysEdgeMappingScope::State* scope) {
  F4Model& model = TheF4Model();
  CGlzSysRS rs;
  if (!rs.SelectState(key.id, std::max(key.chromicsIndex, 0))) return false;
  const std::uint64_t messages = MessagesOfThisThread();
  const bool mapped = !rs.MapF4(&model.Current, 0, true, false, nullptr, false, key.chromicsIndex < 0);
  if (scope) {
    const bool plain = mapped && MessagesOfThisThread() == messages && !model.BsdfResultsNeeded &&
                       model.MatrixCsvFileName.empty();
    scope->generation = model.MappingGeneration;
    scope->holds = scope->mapped = plain ? std::optional<EdgeKey>(key) : std::nullopt;
    if (plain) scope->records.emplace_back(key, std::make_unique<F4GlzSysRecord>(model.Current));
  }
  return mapped;
}

// Makes the glazing system (ID, chromicsIndex) the model's current one for an edge U-factor.
// The edge U-factors read only the current record: in a scope, a system mapped plainly before,
// with nothing else mapped since, is put back from its record instead of being mapped again.
bool MapForEdge(std::int32_t id, std::int32_t chromicsIndex) {
  CGlzSysEdgeMappingScope::State* scope = tEdgeScope ? tEdgeScope->Held() : nullptr;
  const EdgeKey key{id, chromicsIndex};
  if (scope) {
    F4Model& model = TheF4Model();
    if (scope->generation != model.MappingGeneration) {
      *scope = CGlzSysEdgeMappingScope::State{};
    } else {
      for (const auto& [k, record] : scope->records) {
        if (!(k == key)) continue;
        if (scope->holds != key) model.Current = *record;
        scope->holds = key;
        return true;
      }
    }
  }
  return MapEdgeSystem(key, scope);
}
}  // namespace

CGlzSysEdgeMappingScope::CGlzSysEdgeMappingScope() : state_(std::make_unique<State>()), outer_(tEdgeScope) {
  state_->generation = TheF4Model().MappingGeneration;
  tEdgeScope = this;
}

CGlzSysEdgeMappingScope::~CGlzSysEdgeMappingScope() { tEdgeScope = outer_; }

void CGlzSysEdgeMappingScope::Finish() {
  State& s = *state_;
  // The model as the mappings asked for would have left it: the last system asked for mapped
  // for real when it was put back from its record over another system's mapping.
  if (s.generation == TheF4Model().MappingGeneration && s.holds && s.holds != s.mapped) MapEdgeSystem(*s.holds, &s);
  s = State{};
  s.generation = TheF4Model().MappingGeneration;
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
  // The edge of glass beside a divider in single glazing is its centre, as the whole-window
  // combination takes it.
  s.calcDividerEdgeU = [](F4FrameRecord* divider, int which, float gapWidth, float uc) {
    return which == 1 && TheF4Model().Current.NLayers < 2 ? uc : CalcDividerEdgeU(divider, which, gapWidth, uc);
  };
  s.totalGapWidth = [] { return GetTotalGapWidth(TheF4Model().Current, nullptr); };
  s.frameRecord = [](int) { return &TheF4Model().FrameWork[0]; };
  s.dividerRecord = [] { return &TheF4Model().FrameWork[2]; };
  s.calcDewPoint = [](float t, float rh) { return CalcDewPoint(t, rh); };
  // The dew point of the boundary conditions of KALDE models.
  SetKaldeDewPointFunction(&CalcDewPoint);
}
