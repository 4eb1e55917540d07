#pragma once
// Shade-optics library: plain functions; angles in degrees, lengths in mm unless stated.

// Overall thickness of a venetian blind layer: the depth, normal to the glazing, taken by a flat
// slat of the given width and material thickness at the given tilt (0 = slats horizontal).
float calcSlatThickness(float materialThickness, float slatWidth, float slatTilt);

// Largest tilt (degrees, 0 to 90) before two neighbouring slats touch. Slats are circular
// arcs of the given chord width and radius of curvature (0 for flat slats), pivoting about
// their chord centres, one spacing apart vertically. Flat slats, and slats narrower than the
// spacing, only meet when upright: 90.
float calcMaxSlatTilt(float slatWidth, float slatSpacing, float slatCurvature);

// Open fraction of a venetian blind at normal incidence (light travelling horizontally): the
// share of one spacing not covered by the vertical extent of a slat's section at the tilt.
// The section is the arc (or flat strip) of the given width and radius of curvature, with the
// slat thickness centred on it. 0 when the slats cover the whole spacing.
double openness(double slatTilt, double slatSpacing, double slatThickness, double slatCurvature,
                double slatWidth);
