#pragma once
// What the frame and divider records need from the window record and from the glazing-system
// calculation, which sit above the component libraries: those subsystems fill these in at
// start-up. A service left empty counts as "not available": the operations that need it answer
// as they do for a missing record.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CF5Set;  // the window recordset
struct F4FrameRecord;

// The values of a glazing system that a modelled frame is checked against.
struct FrameGlazingSystemValues {
  float uvalCenterWinter = 0.0f;  // W/m2-K, the base state's row
  float thickness = 0.0f;         // total thickness of the base state, mm
};

struct FrameCalcServices {
  // ---- The window record -------------------------------------------------------------------
  // Whether the window's results are current (Status bit 0x10 clear).
  std::function<bool(CF5Set& window)> hasCurrentResults;
  std::function<std::int32_t(CF5Set& window)> windowID;
  std::function<std::int32_t(CF5Set& window)> chromicsIndex;
  // Number (0 to 2) of glazing systems bordering a frame section, with their IDs.
  std::function<int(CF5Set& window, int frameSection, std::int32_t* first, std::int32_t* second)> getFrameGlzSysIDs;
  // The lites (zero-based) a frame section borders, in the order of getFrameGlzSysIDs.
  std::function<std::vector<int>(CF5Set& window, int frameSection)> frameSectionLites;
  // Glazing-system ID of a lite (zero-based).
  std::function<std::int32_t(CF5Set& window, int lite)> getGlzSysID;
  // The state row of a lite's glazing system that the window row is calculated with (left
  // empty: the window row's own state).
  std::function<std::int32_t(CF5Set& window, int lite)> liteSystemState;

  // ---- The glazing-system calculation ------------------------------------------------------
  // Uvalue (centre-of-glass U-factor) of the window's GlzSysList row (window, index,
  // chromicsIndex); nothing when the row is missing (no row is created).
  std::function<std::optional<float>(std::int32_t windowID, int index, std::int32_t chromicsIndex)> glzSysListUvalue;
  // The glazing system's values, or nothing when the record is missing.
  std::function<std::optional<FrameGlazingSystemValues>(std::int32_t glzSysID)> glazingSystemValues;
  // Opens the glazing system (ID, chromicsIndex) and makes it the engine's current one (the
  // chromogenic-state flag set for a negative chromicsIndex); false when it is missing.
  std::function<bool(std::int32_t glzSysID, std::int32_t chromicsIndex)> mapGlazingSystem;
  // The engine's edge correlations for the current glazing system.
  std::function<float(F4FrameRecord* frame, bool showMessage, float uc)> calcFrameEdgeU;
  // which: 0 the divider U-factor, 1 its edge U-factor; gapWidth the total gap width in m.
  std::function<float(F4FrameRecord* divider, int which, float gapWidth, float uc)> calcDividerEdgeU;
  // Total gap width of the current glazing system, m.
  std::function<float()> totalGapWidth;
  // The engine's frame record of a frame section, and its one divider record.
  std::function<F4FrameRecord*(int frameSection)> frameRecord;
  std::function<F4FrameRecord*()> dividerRecord;
  // Dew-point temperature (degrees C) of air at a temperature (degrees C) and a relative
  // humidity (fraction).
  std::function<float(float temperature, float relativeHumidity)> calcDewPoint;
};

// The program's one set of services.
FrameCalcServices& GetFrameCalcServices();
