#pragma once
// The DOE-2 data file of a window with one glazing system: a header with the window, frame and
// edge-of-glass data, the gas properties of up to five gaps, the angular optical properties, a
// table of up to six layers and the U-factors of the export run's sixteen fixed conditions. It
// is written in SI units whatever the program's unit system, into the open report file, from
// the window's calculation model (CF5Set::SetF4Window); library rows are looked up, never added.
#include <string>

// 0 when written, also when no report file is open (nothing written); -1 when the export
// calculation fails or the window cannot be written as a DOE-2 data file (more than one lite,
// frame sections of different or non-generic frames, more layers than the tables hold, a gap
// whose gas cannot be found), after showing the reason when warn is set. Nothing is written
// then.
int WriteDoe2DataFile(bool warn);

// The header lines from "Name" to "Mullion" of the current window, glazing-system and frame
// records.
void WriteDoe2Header();

// The layers and gaps the DOE-2 tables hold.
inline constexpr int kDoe2MaxLayers = 6;
inline constexpr int kDoe2MaxGaps = 5;
