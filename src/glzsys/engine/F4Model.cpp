/*
 * Implements storage and lookup for the calculation model: it allocates the zeroed spectral
 * blocks, marks the record tables as empty and copies records out by ID. The lookups work on
 * whatever TheF4Model returns at the moment of the call. The optics cache hook is kept apart from
 * the model, in a single pointer for the process.
 */
#include "glzsys/engine/F4Model.h"

#include "base/CalcStateSet.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace {

OpticsCacheEntryCreator theOpticsCacheEntryCreator = nullptr;

// A null out turns the lookup into a mere test for existence; when nothing is found, out keeps its
// old contents.
template <class Table, class Record>
int FindInTable(const Table& table, std::int32_t id, Record* out) {
  const auto* entry = FindModelEntry(table, id);
  if (!entry) return 1;
  if (out) *out = *entry;
  return 0;
}

}  // namespace

// calloc makes the block's object itself (a type of plain members) with every byte zero; from
// fresh pages it writes nothing, so untouched rows cost nothing.
static_assert(std::is_trivially_default_constructible_v<SpectralArrays> && std::is_trivially_destructible_v<SpectralArrays>);

// The storage comes from calloc, so it has to go back through free and not delete.
void ZeroedSpectralArraysRelease::operator()(SpectralArrays* block) const noexcept { std::free(block); }

ZeroedSpectralArrays MakeZeroedSpectralArrays() {
  void* storage = std::calloc(1, sizeof(SpectralArrays));
  if (!storage) throw std::bad_alloc();
  return ZeroedSpectralArrays(static_cast<SpectralArrays*>(storage));
}

// An ID of -1 in the first entry is the end marker, so searches of these fixed tables stop at once
// until model building fills them. The edge tables are vectors and start empty without one.
F4Model::F4Model() {
  for (auto& block : Spectra) block = MakeZeroedSpectralArrays();
  GlzSysTable[0].ID = -1;
  Frames[0].ID = -1;
  Dividers[0].ID = -1;
}

F4Model& TheF4Model() { return CurrentCalcState<F4Model>(); }

int FindF4GlzSysRecord(std::int32_t id, F4GlzSysRecord* out) { return FindInTable(TheF4Model().GlzSysTable, id, out); }
int FindF4Record648(std::int32_t id, F4FrameRecord* out) { return FindInTable(TheF4Model().Frames, id, out); }
int FindF4FrameEdgeRecord(std::int32_t id, F4FrameEdgeRecord* out) { return FindInTable(TheF4Model().FrameEdges, id, out); }

int GetF4CurrentEnvRecord(int, F4EnvCondRecord* out) {
  if (out) *out = TheF4Model().Env;
  return 0;
}

// Three layers with gaps of 12 and 16 mm give an average of 14 mm and a return value of 0.028 m.
// With fewer than two layers averageOut is left untouched, so the caller must initialise it.
float GetTotalGapWidth(const F4GlzSysRecord& record, float* averageOut) {
  const int gaps = std::min(record.NLayers - 1, kF4GlzSysMaxGaps);
  float total = 0.0f;
  for (int k = 0; k < gaps; ++k) total += record.GapWidth[static_cast<std::size_t>(k)];
  if (averageOut && gaps > 0) *averageOut = total / static_cast<float>(gaps);
  return total * 0.001f;
}

void SetKelvorDebugMode(int value) { TheF4Model().KelvorDebug = value; }

// These blocks come from new and must be released with DestroySpectralArrays, not with the
// calloc-based deleter above.
SpectralArrays* CreateSpectralArrays() { return new SpectralArrays(); }
void DestroySpectralArrays(SpectralArrays* block) { delete block; }

// Returns the creator it replaces, so that a caller can put it back later.
OpticsCacheEntryCreator SetOpticsCacheEntryCreator(OpticsCacheEntryCreator creator) {
  const OpticsCacheEntryCreator previous = theOpticsCacheEntryCreator;
  theOpticsCacheEntryCreator = creator;
  return previous;
}

void CreateOpticsCacheEntry(std::int32_t glazingSystemID) {
  if (theOpticsCacheEntryCreator) theOpticsCacheEntryCreator(glazingSystemID);
}
