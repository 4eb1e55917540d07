#pragma once
// Registers what the frame and divider records need of the window record (FrameCalcServices).
void RegisterWindowFrameServices();
