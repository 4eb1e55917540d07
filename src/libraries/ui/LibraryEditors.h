#pragma once
// Registers the detailed views (record editors) of the component libraries with the main
// window, and the Optical Data page with the Preferences sheet.
void RegisterLibraryEditors();
