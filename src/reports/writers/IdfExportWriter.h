#pragma once
// The objects of an EnergyPlus IDF export of one record (a glazing system, or a window with its
// glazing systems, frames and dividers) into the files opened by OpenIDFFiles: the header,
// glazing layers, gases, constructions, spectral data and the window's frame and divider.
// It reads the calculation model the record's mapping filled (the current glazing-system
// record, or the window record with its systems and their spectral blocks) and the library
// rows, which it looks up without ever adding one.
class CF5Set;

// 0 when the record was exported, 1 when it failed (a message names why; shown when warn is
// set, collected otherwise). window is the positioned window for a window export, else null;
// namedWindowID, when not negative, is the ID the window's objects are named after (the window
// a temporary copy stands for).
int WriteEnergyPlusIDFFile(bool warn, int reportType, bool isGlzSysOnly, CF5Set* window, long namedWindowID = -1);

// The conductance between the surfaces of an element whose U-factor u includes both films:
// 1 / (1/u - 1/hIn - 1/hOut); a negative result becomes 500. u <= 0 gives 0.
float CalcCondFromUval(float u, float hIn, float hOut);
