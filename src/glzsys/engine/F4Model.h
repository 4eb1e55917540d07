#pragma once
// The calculation model: the one process-wide set of calculation records that model building
// fills from the database and the engine works on (glazing-system records, the window's
// records, environmental conditions, the gases of each glazing-system slot, the spectral
// blocks of the optics, mode flags). The engine is not re-entrant; everything runs on the
// user-interface thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glzsys/records/F4EnvRecords.h"
#include "glzsys/records/F4FrameRecords.h"
#include "glzsys/records/F4GlzSysRecord.h"
#include "glzsys/records/F4Records.h"
#include "glzsys/engine/CalcMessages.h"

inline constexpr int kF4MaxGasComponents = 10;
inline constexpr int kF4GlzSysSlots = 2;
inline constexpr int kF4GlzSysTableSize = 3;
inline constexpr int kF4FrameTableSize = 9;
inline constexpr int kF4DividerTableSize = 3;

// The gases of one glazing-system slot: the distinct pure gases (slot 0 the air of the
// environment, gas ID 1), and per gap its mixture as component slots and fractions, ended by -1.
struct F4GasSet {
  struct PillarEntry {
    std::int32_t Flag = 0;  // 1 for a vacuum gap with pillars
    float Spacing = 0.0f;   // m
    float Radius = 0.0f;    // m
    float Conductivity = 0.0f;
  };
  std::array<F4GasRecord, kF4MaxGasComponents> Component{};
  std::array<std::array<std::int32_t, kF4MaxGasComponents>, kF4GlzSysMaxGaps> ComponentIndex{};
  std::array<std::array<float, kF4MaxGasComponents>, kF4GlzSysMaxGaps> ComponentFraction{};
  std::array<PillarEntry, kF4GlzSysMaxGaps> Pillar{};
  std::int32_t ComponentCount = 0;
};

// The window being calculated, as the whole-window code fills it.
struct F4WindowRecord {
  struct GlazingSystemEntry {
    std::int32_t GlazingSystemID = 0;
    float Width = 0.0f, Height = 0.0f, Area = 0.0f;  // mm, mm, mm2
    std::int32_t DividerID = 0;
    std::int16_t HorizontalDividers = 0, VerticalDividers = 0;
    // Areas of the combination, mm2: the divider and its edge-of-glass zone, and per frame
    // section (up to 4) the frame and its edge-of-glass zone. Area above is the centre of glass.
    float DividerArea = 0.0f, DividerEdgeArea = 0.0f;
    std::array<float, 4> FrameArea{}, FrameEdgeArea{};
  };
  std::int16_t Status = 0;
  std::int32_t Timestamp = 0;
  char16_t Name[256] = {};
  std::int16_t Type = 0;  // 9: no optical or thermal calculation
  float Tilt = 0.0f;
  float Width = 0.0f, Height = 0.0f;  // mm
  float Area = 0.0f;                  // m2
  std::int16_t NGlazingSystems = 1;
  std::int16_t EnvConditions = 0;
  std::array<GlazingSystemEntry, kF4GlzSysSlots> GlazingSystem{};
  std::int16_t NFrames = 4;
  std::array<std::array<std::int32_t, 4>, kF4GlzSysSlots> FrameIDs{};
  std::array<float, 2> Uvalue{}, SHGC{};
  float Tvis = 0.0f, Tsol = 0.0f;
  bool FixedSize = false;
  float FixedWidth = 0.0f, FixedHeight = 0.0f;
  std::int32_t ID = 0;
  // The combination's further results: the shading coefficient of the two runs, and of the
  // SHGC run the frame and divider SHGC contributions and those plus the vision area (each
  // over the window area).
  std::array<float, 2> SC{};
  float FrameSHGC = 0.0f, FrameSHGCWithVision = 0.0f;
};

// A spectral block in zeroed storage of its own, released with it (MakeZeroedSpectralArrays).
struct ZeroedSpectralArraysRelease {
  void operator()(SpectralArrays* block) const noexcept;
};
using ZeroedSpectralArrays = std::unique_ptr<SpectralArrays, ZeroedSpectralArraysRelease>;
// A block of zeros whose pages the system gives only when first touched: a calculation state
// costs what its calculations use, not the 2 MB of every block.
ZeroedSpectralArrays MakeZeroedSpectralArrays();

struct F4Model {
  F4Model();

  F4GlzSysRecord Current;
  // One entry per glazing system of the window, ended by an entry with a negative ID.
  std::array<F4GlzSysRecord, kF4GlzSysTableSize> GlzSysTable{};
  F4WindowRecord Window;
  F4EnvCondRecord Env;      // filled by model building
  F4EnvCondRecord EnvWork;  // the copy the thermal calculation reads
  std::array<F4FrameRecord, kF4FrameTableSize> Frames{};
  std::array<F4FrameRecord, kF4DividerTableSize> Dividers{};
  std::array<F4FrameRecord, 3> FrameWork{};
  std::vector<F4FrameEdgeRecord> FrameEdges;
  std::vector<F4DividerEdgeRecord> DividerEdges;
  std::array<F4GasSet, kF4GlzSysSlots> GasSet{};
  std::array<ZeroedSpectralArrays, kF4GlzSysSlots> Spectra;

  bool GlazingSystemMode = true;
  bool ExportMode = false;
  int KelvorDebug = 0;
  bool BsdfResultsNeeded = false;
  bool DividerEdgeWarningShown = false;
  // Counts the glazing systems mapped into the model (CGlzSysRS::MapF4), so that a caller
  // can tell whether the model still holds the one it mapped last.
  std::uint64_t MappingGeneration = 0;

  // Set by model building: the run name ("<ID>_<name>") and the file into which the optical
  // calculation appends its matrix blocks (empty: none).
  std::string RunName;
  std::string MatrixCsvFileName;
  // The vacuum limits read by the last model building.
  float VacuumMaxPressure = 13.3322f;   // Pa
  float VacuumMaxGapThickness = 0.001f; // m
};

// The process's calculation model.
F4Model& TheF4Model();

// The first entry of a model table with that ID, looked at where the table holds it (its
// records are large); null when no entry before the end marker (a negative ID) has it.
template <class Table>
const typename Table::value_type* FindModelEntry(const Table& table, std::int32_t id) {
  for (const auto& entry : table) {
    if (entry.ID < 0) break;
    if (entry.ID == id) return &entry;
  }
  return nullptr;
}

// 0 and the first table entry with that ID copied to out (when given); 1 when no entry before
// the end marker has it.
int FindF4GlzSysRecord(std::int32_t id, F4GlzSysRecord* out);
int FindF4Record648(std::int32_t id, F4FrameRecord* out);
int FindF4FrameEdgeRecord(std::int32_t id, F4FrameEdgeRecord* out);
// Copies the model-building conditions record; 0.
int GetF4CurrentEnvRecord(int unused, F4EnvCondRecord* out);
// The sum of the gap widths in m; averageOut receives the average gap width in mm (nothing for
// fewer than two layers).
float GetTotalGapWidth(const F4GlzSysRecord& record, float* averageOut);
void SetKelvorDebugMode(int value);
SpectralArrays* CreateSpectralArrays();
void DestroySpectralArrays(SpectralArrays* block);

// The optics cache of the optical calculation: an entry per glazing system, created by model
// building on request. The optics register the creator; until then nothing is created.
using OpticsCacheEntryCreator = void (*)(std::int32_t glazingSystemID);
OpticsCacheEntryCreator SetOpticsCacheEntryCreator(OpticsCacheEntryCreator creator);
void CreateOpticsCacheEntry(std::int32_t glazingSystemID);
