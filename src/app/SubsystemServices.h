#pragma once
// The functions lower subsystems call in higher ones, registered by the application object
// when it is built (before start-up runs).

// The schema upgrade's shading-layer services: the shading subsystem's openness formulas and
// BSDF XML reader.
void RegisterShadingLayerServices();

// The main window's access to the application object (database opening and closing, look,
// title).
void RegisterApplicationServices();
// The calculation engine's services: the optical calculation, the glass library's one-layer
// optical run and the frame and divider records' edge correlations, glazing-system values and
// dew point.
void RegisterEngineServices();

// The detailed views (record editors) of the libraries, for the main window, and the Optical
// Data page of the Preferences sheet.
void RegisterLibraryEditors();

// Every registration above.
void RegisterSubsystemServices();
