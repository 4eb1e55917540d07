#pragma once
// Registers the detailed views of the frame and divider libraries with the main window.
void RegisterFrameEditorViews();
