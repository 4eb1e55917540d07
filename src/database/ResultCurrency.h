#pragma once
// Whether the stored results of a glazing system or a window are current: the one test every
// reader of a result uses (the lists' "?" marks, the reports and exports, the editors' result
// pages, the window results, the record copy and the CSV export).
//
// A row's results are current when its Status has no out-of-date bit (0x10) and every record it
// was calculated from is still as it was then: each stored copy of a referenced record's
// Timestamp equals that record's Timestamp, and no referenced row or record is missing.
//   glazing system: its conditions and the air (EnvTimestamp, the copy EnvStampCopy gives); for each layer the base GlassList row, then
//     the glass (GlassTimestamp, the copy GlassStampCopy gives: for a chromogenic product's glass
//     its product's state rows too), or the ShadeList row, the shading layer (ShadeTimestamp)
//     and, but for BSDF-file, fritted-glass and KALDE-model layers, its shade material
//     (ShadeMaterialTimestamp); for each gap the GapList row and its gas (GasTimestamp, the
//     copy GasStampCopy gives: for a mixture or a vacuum gap the gases it mixes and its pillar
//     count too).
//   window: its conditions and the air (EnvTimestamp); for each lite its GlzSysList row, the copy of its
//     glazing system (GlzSysTimestamp, the copy GlzSysStampCopy gives) and the system's row of
//     the lite's state, whose own referenced records must be unchanged too (the conditions aside:
//     the window's are its own, but for a chromogenic lite's state); the divider of a lite with
//     dividers (DividerTimestamp); the frame of every frame section (FrameTimestamp).
// Reading only: nothing is written, so that a library that cannot be updated is judged alike.
#include <cstdint>
#include <string>
#include <vector>

namespace fenrik::dao {
class DaoDatabase;
}

namespace resultcurrency {

enum class ResultTable { GlazingSystem, Window };

// The gas whose properties the calculation gives the outdoor and indoor air, whatever the gaps hold.
constexpr std::int32_t kAirGasID = 1;

struct StaleRow {
  std::int32_t id = 0;
  std::int32_t state = 0;  // ChromicsIndex
  std::string reason;      // why: the changed or missing record, or the stored out-of-date bit
  bool marked = false;     // the stored Status has the out-of-date bit already
};

// The rows of the table (every state row) whose results are not current, in ID and state order.
// ids empty: the whole table; else only these records.
std::vector<StaleRow> StaleRows(fenrik::dao::DaoDatabase& db, ResultTable table,
                                const std::vector<std::int32_t>& ids = {});

// Why the results of row (id, state) are not current; empty when they are. A missing row is not
// current. ignoreStatusBit: only the referenced records are compared (for a row being edited,
// whose stored bit the caller holds itself).
std::string WhyNotCurrent(fenrik::dao::DaoDatabase& db, ResultTable table, std::int32_t id, std::int32_t state,
                          bool ignoreStatusBit = false);
inline bool IsCurrent(fenrik::dao::DaoDatabase& db, ResultTable table, std::int32_t id, std::int32_t state) {
  return WhyNotCurrent(db, table, id, state).empty();
}

// The copy of a gas's stamp a glazing system keeps in GasTimestamp when it is calculated: the
// gas's Timestamp for a pure gas; for a mixture (nGasses above 0) or a vacuum gap a fingerprint of
// its Timestamp with the Timestamps of the gases its GapMixtures rows name (in Index order) and of
// its pillar, so that a change of any of them, either way, is seen. 0 for a missing gas.
std::int32_t GasStampCopy(fenrik::dao::DaoDatabase& db, std::int32_t gasID);

// The copy of the conditions' stamp a glazing system or a window keeps in EnvTimestamp when it
// is calculated under conditions whose Timestamp is envStamp: a fingerprint of it with the
// Timestamp of the air (gas kAirGasID), which every system's outdoor and indoor air is made of,
// a gap of it or not. A copy stored by earlier versions (envStamp itself) still counts while the
// air is not newer than the row's own record.
std::int32_t EnvStampCopy(fenrik::dao::DaoDatabase& db, std::int32_t envStamp);

// The copy of a glass's stamp a glazing system keeps in GlassTimestamp: the glass's Timestamp;
// for a glass of a chromogenic product (its own glass or a state's) a fingerprint of it with the
// product's Chromogenics rows, which keep no stamp of their own (a copy of the glass's Timestamp
// alone, as earlier versions stored it, says nothing of them: such results are not current).
// 0 for a missing glass.
std::int32_t GlassStampCopy(fenrik::dao::DaoDatabase& db, std::int32_t glassID);

// The copy of a glazing system a window keeps in each lite row's GlzSysTimestamp: a fingerprint
// of the stamps every row of the system (every state) holds, its own and its copies of the records
// it was calculated from. 0 for a missing system.
std::int32_t GlzSysStampCopy(fenrik::dao::DaoDatabase& db, std::int32_t systemID);

// Stores the out-of-date bit on every row StaleRows finds whose Status lacks it (without
// stamping Timestamp), when the database can be updated; returns the stale rows either way.
std::vector<StaleRow> MarkStaleRows(fenrik::dao::DaoDatabase& db, ResultTable table);

}  // namespace resultcurrency
