/*
 * Each calculation gets its own map from glazing-system ID to BSDF results, so clearing affects
 * only the current one.
 */
#include "glzsys/optics/OpticsCache.h"

#include "base/CalcStateSet.h"

#include <map>
#include <memory>

namespace {

// One cache per calculation (see CalcStateSet).
struct OpticsCacheEntries {
  std::map<std::int32_t, std::unique_ptr<CBsdfIDFData>> entries;
};

std::map<std::int32_t, std::unique_ptr<CBsdfIDFData>>& Cache() { return CurrentCalcState<OpticsCacheEntries>().entries; }

}  // namespace

void CBsdfIDFData::Clear() { *this = CBsdfIDFData{}; }

CBsdfIDFData& CreateOpticsCacheRecord(std::int32_t glazingSystemID) {
  // Indexing inserts a null pointer for a new ID, filled on the next line; an existing entry comes
  // back with its old contents.
  auto& entry = Cache()[glazingSystemID];
  if (!entry) entry = std::make_unique<CBsdfIDFData>();
  return *entry;
}

CBsdfIDFData* FindOpticsCacheEntry(std::int32_t glazingSystemID) {
  const auto it = Cache().find(glazingSystemID);
  return it == Cache().end() ? nullptr : it->second.get();
}

void ClearOpticsCache() {
  for (auto& [id, entry] : Cache())
    if (entry) entry->Clear();
  Cache().clear();
}
