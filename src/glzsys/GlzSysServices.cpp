#include "glzsys/GlzSysServices.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/MessageRoutines.h"
#include "database/F5Database.h"
#include "database/ResultCurrency.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/EdgeCorrelationTables.h"
#include "glzsys/engine/Psychrometrics.h"
#include "glzsys/engine/WindowCombination.h"
#include "glzsys/optics/EngineOptics.h"
#include "kalde/BoundaryCondition.h"
#include "libraries/EnvCondRS.h"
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
  std::optional<EdgeKey> holds;   // the system model.Current holds now (or, pending, at Finish)
  bool pending = false;           // holds is offered, its record not yet put in model.Current
  std::optional<EdgeKey> mapped;  // the system last mapped for real, when its mapping was plain
  std::uint64_t generation = 0;   // the model's mapping count after this scope's last mapping
  // Offered edge mappings: whole, they outlive a mapping elsewhere.
  std::vector<const F4EdgeMapping*> offered;
};

namespace {
const F4EdgeMapping* FindOffered(const CGlzSysEdgeMappingScope::State& scope, const EdgeKey& key) {
  for (const F4EdgeMapping* m : scope.offered)
    if (m->id == key.id && m->chromicsIndex == key.chromicsIndex) return m;
  return nullptr;
}

// Leaves the model as MapF4 of the offered mapping's state for an edge would have left it.
void ApplyEdgeMapping(const F4EdgeMapping& m) {
  F4Model& model = TheF4Model();
  ++model.MappingGeneration;
  if (SpectralArrays* spectra = model.Spectra[0].get()) {
    for (int k = 0; k < m.layers; ++k) {
      spectra->Specularity[k] = m.specularity[static_cast<std::size_t>(k)];
      spectra->GlassID[k] = m.glassID[static_cast<std::size_t>(k)];
    }
  }
  ShadeDeviceTableOfSlot(0).Clear();
  model.BsdfResultsNeeded = false;
  model.VacuumMaxPressure = m.vacuumMaxPressure;
  model.VacuumMaxGapThickness = m.vacuumMaxGapThickness;
  model.RunName = m.runName;
  model.Env = m.env;
  model.MatrixCsvFileName.clear();
  model.Current = m.record;
}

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
    scope->pending = false;
    if (plain) scope->records.emplace_back(key, std::make_unique<F4GlzSysRecord>(model.Current));
  }
  return mapped;
}

// Makes the glazing system (ID, chromicsIndex) the model's current one for an edge U-factor.
// The edge U-factors read only the current record: in a scope, a system mapped plainly before,
// with nothing else mapped since, is put back from its record instead of being mapped again.
bool MapForEdge(std::int32_t id, std::int32_t chromicsIndex) {
  CGlzSysEdgeMappingScope* bound = ThreadBinding<CGlzSysEdgeMappingScope>::Current();
  CGlzSysEdgeMappingScope::State* scope = bound ? bound->Held() : nullptr;
  const EdgeKey key{id, chromicsIndex};
  if (scope) {
    F4Model& model = TheF4Model();
    if (scope->generation != model.MappingGeneration) {
      std::vector<const F4EdgeMapping*> offered = std::move(scope->offered);
      *scope = CGlzSysEdgeMappingScope::State{};
      scope->offered = std::move(offered);
    } else {
      for (const auto& [k, record] : scope->records) {
        if (!(k == key)) continue;
        if (scope->holds != key || scope->pending) model.Current = *record;
        scope->holds = key;
        scope->pending = false;
        return true;
      }
    }
    if (const F4EdgeMapping* offered = FindOffered(*scope, key)) {
      if (scope->holds != key || scope->pending) model.Current = offered->record;
      scope->holds = key;
      scope->pending = false;
      return true;
    }
  }
  return MapEdgeSystem(key, scope);
}
}  // namespace

CGlzSysEdgeMappingScope::CGlzSysEdgeMappingScope() : state_(std::make_unique<State>()) {
  state_->generation = TheF4Model().MappingGeneration;
}

CGlzSysEdgeMappingScope::~CGlzSysEdgeMappingScope() = default;

void CGlzSysEdgeMappingScope::Finish() {
  State& s = *state_;
  // The model as the mappings asked for would have left it: the last system asked for mapped
  // for real when it was put back from its record over another system's mapping.
  if (s.generation == TheF4Model().MappingGeneration && s.holds && s.holds != s.mapped) {
    if (const F4EdgeMapping* offered = FindOffered(s, *s.holds))
      ApplyEdgeMapping(*offered);
    else
      MapEdgeSystem(*s.holds, &s);
  }
  std::vector<const F4EdgeMapping*> offered = std::move(s.offered);
  s = State{};
  s.offered = std::move(offered);
  s.generation = TheF4Model().MappingGeneration;
}

void CGlzSysEdgeMappingScope::HoldAtFinish(std::int32_t id, std::int32_t chromicsIndex) {
  State& s = *state_;
  const EdgeKey key{id, chromicsIndex};
  // Finish applies an offered system's whole mapping, its record included, when the model holds
  // another's by then: putting the record in place now too would only be overwritten.
  const bool recorded = std::any_of(s.records.begin(), s.records.end(), [&](const auto& r) { return r.first == key; });
  if (s.generation == TheF4Model().MappingGeneration && !recorded && s.mapped != key && s.holds != key &&
      FindOffered(s, key)) {
    s.holds = key;
    s.pending = true;
    return;
  }
  MapForEdge(id, chromicsIndex);
}

std::optional<std::pair<std::int32_t, std::int32_t>> CGlzSysEdgeMappingScope::Holds() const {
  if (!state_->holds) return std::nullopt;
  return std::pair{state_->holds->id, state_->holds->chromicsIndex};
}

void CGlzSysEdgeMappingScope::Offer(const F4EdgeMapping* mapping) {
  if (mapping && !FindOffered(*state_, EdgeKey{mapping->id, mapping->chromicsIndex})) state_->offered.push_back(mapping);
}

bool MakeEdgeMapping(CGlzSysRS& row, const F4GlzSysRecord& lite, int slot, F4EdgeMapping* out) {
  const F4Model& model = TheF4Model();
  // An edge maps a state below 0 with its chromogenic check; BSDF systems and matrix files are
  // mapped for real each time.
  if (!out || row.m_ChromicsIndex < 0 || lite.HasShadingLayers != 0 || model.BsdfResultsNeeded ||
      !model.MatrixCsvFileName.empty() || lite.NLayers < 1 || lite.NLayers > std::min(kF4MaxLayers, kF4GlzSysMaxLayers))
    return false;
  // The conditions the edge mapping reads; one it would refuse is left to it, message and all.
  CEnvCondRS env(row.m_pDatabase);
  if (!OpenOnID(env, row.m_EnvConditions)) return false;
  if (!env.CheckCalcInputs("Glazing system " + std::to_string(row.m_ID) + " (" + row.m_Name + ")").empty())
    return false;
  env.FillF4EnvCondRecord(&out->env);
  out->env.Timestamp = resultcurrency::EnvStampCopy(*row.m_pDatabase, out->env.Timestamp);  // as MapF4 leaves it
  out->id = row.m_ID;
  out->chromicsIndex = row.m_ChromicsIndex;
  out->record = lite;
  // Mapped without spectra, no layer has spectral data.
  for (int k = 0; k < lite.NLayers; ++k) out->record.Layer[static_cast<std::size_t>(k)].SpectralDataKind = 0;
  out->runName = model.RunName;
  out->vacuumMaxPressure = model.VacuumMaxPressure;
  out->vacuumMaxGapThickness = model.VacuumMaxGapThickness;
  out->layers = lite.NLayers;
  const SpectralArrays* spectra = model.Spectra[static_cast<std::size_t>(std::clamp(slot, 0, kF4GlzSysSlots - 1))].get();
  if (!spectra) return false;
  for (int k = 0; k < lite.NLayers; ++k) {
    out->specularity[static_cast<std::size_t>(k)] = spectra->Specularity[k];
    out->glassID[static_cast<std::size_t>(k)] = spectra->GlassID[k];
  }
  return true;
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
