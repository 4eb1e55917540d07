#pragma once
// The EnergyPlus window data file of a window: its glazing systems, frame and mullion
// sections, dividers, glass layers, gaps and gases and the angular optical properties, in SI
// units whatever the program's unit system, written into the open report file. It reads the
// window's calculation model (CF5Set::SetF4Window) and looks library rows up without adding any.
class CF5Set;

// 0 when written (also when no report file is open: nothing written); -1 when the export
// calculation fails (nothing written) or a frame section has no calculated edge U-factor (the
// file ends with the error line).
int WriteEnergyPlusDataFile(CF5Set& window);
