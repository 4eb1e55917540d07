#pragma once
// Shade-optics library: plain functions; angles in degrees, lengths in mm unless stated.

// Overall thickness of a venetian blind layer: the depth, normal to the glazing, taken by a flat
// slat of the given width and material thickness at the given tilt (0 = slats horizontal).
float calcSlatThickness(float materialThickness, float slatWidth, float slatTilt);
