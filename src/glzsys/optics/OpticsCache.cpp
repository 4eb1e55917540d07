#include "glzsys/optics/OpticsCache.h"

#include <map>
#include <memory>

namespace {

std::map<std::int32_t, std::unique_ptr<CBsdfIDFData>>& Cache() {
  static std::map<std::int32_t, std::unique_ptr<CBsdfIDFData>> cache;
  return cache;
}

}  // namespace

void CBsdfIDFData::Clear() { *this = CBsdfIDFData{}; }

CBsdfIDFData& CreateOpticsCacheRecord(std::int32_t glazingSystemID) {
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
