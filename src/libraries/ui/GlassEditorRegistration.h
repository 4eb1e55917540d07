#pragma once
// Registers the detailed views of the Glass and Shade Material libraries with the main window.
void RegisterGlassEditorViews();
