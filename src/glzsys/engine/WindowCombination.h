#pragma once
// Edge-of-glass correlations and the whole-window combination: the centre-of-glass values of a
// window's glazing systems combined with its frames, the edge zones next to them, the dividers
// and the edge zones next to those, each weighted by its area.
#include "glzsys/engine/F4Model.h"

// The edge-of-glass U-factor next to a frame for the current glazing system; -1 when the frame's
// correlation is missing from the table (message 116 when showMessages).
float CalcFrameEdgeU(const F4FrameRecord* frame, bool showMessages, float centreU);
// mode 1 the edge-of-glass U-factor next to a divider, 0 the divider's own U-factor. gapWidth
// is the total gap width in m.
float CalcDividerEdgeU(const F4FrameRecord* divider, int mode, float gapWidth, float centreU);
// Combines the window for case 0 (U-factor) or 1 (SHGC). A missing or flagged record, a missing
// correlation or a negative U-factor sets window status bit 0x10 and stops.
void CombineWindow(int whichCase);
// The window checks before a window calculation; false stops it.
bool WindowPreCheck();
// Stamps the window with the timestamp of the conditions used.
void UpdateWindowVersions();
// Clears the once-per-calculation warnings.
void ResetWindowCombinationWarnings();
