#pragma once
// Registers what the frame and divider records need of the window record (FrameCalcServices).
void RegisterWindowFrameServices();
// Registers the glazing-system and window calculations of the lists' bulk calculation.
void RegisterListCalcServices();
