#pragma once
// The functions lower subsystems call in higher ones, registered by the application object
// when it is built (before start-up runs).

// The schema upgrade's shading-layer services: the shading subsystem's openness formulas and
// BSDF XML reader.
void RegisterShadingLayerServices();

// Every registration above.
void RegisterSubsystemServices();
