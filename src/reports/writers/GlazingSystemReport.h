#pragma once
// The detailed report of a glazing system and the sections the window report shares with it
// (layer table, environmental conditions, optical table, layer temperatures). All read the
// process's calculation model: the current glazing-system record, the conditions record and
// the engine's angular tables. The report file must be open.
#include <cstdint>
#include <string>

// The program title of the report headers.
std::string ProgramTitleText();

// 0 when written, -1 when the calculation it needs failed (nothing written).
int WriteGlazingSystemReport(bool wrap);
// id >= 0 loads that system's record from the window's table first; -1 the current record.
// Returns -(8 + 2 x layers), the lines the window report counts for it.
int WriteLayerTable(std::int32_t glazingSystemID, bool wrap);
void WriteGlassLayerRow(int layer, int row, bool wrap);
void WriteGapRow(int gap, int row, bool wrap);
void WriteEnvironmentTable();
// The optical table of the current record with the angular tables of slot; a negative
// shading coefficient (the window's in the window report, the system's own otherwise) shows
// the SHGC row as N/A. The temperature table reads the current record too.
void WriteOpticalTable(int slot, float shadingCoefficient);
void WriteTemperatureTable();
