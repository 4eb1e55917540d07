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

#include <cstdint>

#include "platform/plyvex/ViewFactorBuffer.h"

// Tilt actually used for a requested tilt: the request limited to +/- calcMaxSlatTilt.
float calcSlatTilt(float slatWidth, float slatSpacing, float slatCurvature, float requestedTilt);

// Radius of the circular arc of the given chord width rising by rise above its chord: 0 for a
// flat slat; the sign follows the rise.
float calculateCurvature(double rise, double slatWidth);

// Rise of a circular arc of the given radius over a chord of the given width: 0 for a flat
// slat (radius 0), half the width when the radius is below half the width; the sign follows
// the radius.
float calculateRise(double curvature, double slatWidth);

// Integral of one n x n matrix (row = outgoing patch, column = incident patch, 1/sr) over the
// basis. allIncident 1: the mean over diffuse incidence, (1/pi) sum_i lambda_i sum_j
// M[j][i] lambda_j; 0: the hemispherical value of the incident patch given. work holds one
// value per patch; entries below 0 are replaced by the patch's projected solid angle, others
// are taken as it. 0 on success, 1 for faulty arguments (the basis as the devices check it, a
// patch count that does not match, a patch outside the basis).
int BDFIntegrator(int ringCount, const int* phisPerRing, const double* ringThetas, const double* patchPhis,
                  int patchCount, const double* matrix, double* out, double* work, int allIncident,
                  int incidentPatch);

// Directional optics of a venetian blind on an angle basis.
//
// The blind is an array of equal slats, chord width slatWidth, one slatSpacing apart (same
// length unit), tilted by slatTilt degrees (positive turns the front edge down; +/-90 closed)
// and, for vertical blinds, turned by slatRotation degrees about the layer normal. A slat is
// flat (slatCurvature 0) or a circular arc of radius |slatCurvature| whose crown is up (above
// its chord at tilt 0) for a positive and down for a negative radius, modelled by
// nSegments straight segments of no thickness. The top face has the reflectance rFront and
// emissivity eFront, the bottom face rBack and eBack; the slat material transmits tSolar
// (infrared: tIR) diffusely.
//
// Light that misses the slats keeps its direction; light that lands on them is exchanged
// diffusely between the slat faces of the two-dimensional cell between neighbouring slats
// (view factors by crossed strings) and leaves through the cell's front and back openings. The
// four matrices (n x n, row-major, row = outgoing patch) and the layer's infrared
// transmittance and emissivity on each side are computed from the same cell. The cell's
// geometry is kept in the view-factor buffer: mode 1 computes it, mode 2 reuses what the
// buffer holds when it was made for the same geometry and basis (and computes it otherwise).
// solarMethod 0 to 2 and infraredMethod up to 2 are accepted (one method serves them all; a
// negative infraredMethod skips the infrared values, which are then 0).
//
// 0 on success, else a code: 201 width, 202 spacing, 203 tilt outside [-90, 90], 204
// |curvature| not above width / 2 (and not 0), 205 segments, 206 solar method, 207 infrared
// method, 211 a material value outside [0, 1], 212 slats crossing each other at this tilt,
// 221 to 226 the basis, 231 no buffer, 233 a view-factor mode other than 1 or 2. On an error
// the arrays given are zeroed. debug, debugFolder, systemName and the IDs identify the call
// and are not used; the integer zeros are reserved.
int venetian(double slatWidth, double slatSpacing, double slatTilt, double slatRotation, double slatCurvature,
             int nSegments, double rFront, double rBack, double tSolar, double eFront, double eBack, double tIR,
             int ringCount, const int* phisPerRing, const double* ringThetas, const double* patchPhis, double* Tf,
             double* Rf, double* Tb, double* Rb, double* tirFront, double* emisFront, double* tirBack,
             double* emisBack, int zero1, int zero2, int zero3, int zero4, int zero5, int zero6, int zero7,
             int zero8, int viewFactorMode, int solarMethod, int infraredMethod, int zero9, int zero10,
             ViewFactorBufferHandle buffer, int debug, const char* debugFolder, const char* systemName,
             std::int32_t glazingSystemID, std::int32_t deviceID);

// Directional optics of a woven shade: two perpendicular sets of cylindrical threads of
// diameter threadDiameter at centre spacing threadSpacing (m). Light passes untouched through
// the gaps between the threads' shadows, (1 - d / (s cos p1)) (1 - d / (s cos p2)) for the
// profile angles p1, p2 of its direction in the two thread planes ((1 - d/s)^2 at normal
// incidence); the rest lands on the threads and is scattered diffusely by their reflectance
// (front or back, by the side lit) and transmittance tSolar. Infrared from the emissivities
// (the threads pass no infrared: tIR must be 0). infraredFlag is accepted with any value.
//
// 0 on success, else 301 diameter, 302 spacing, 303 a reflectance, 304 an emissivity, 305 the
// transmittance, 306 tIR not 0, 311 diameter not below spacing, 321 to 326 the basis.
int wovenshade(double threadDiameter, double threadSpacing, double tSolar, double rFront, double rBack, double tIR,
               double eFront, double eBack, int ringCount, const int* phisPerRing, const double* ringThetas,
               const double* patchPhis, double* Tf, double* Rf, double* Tb, double* Rb, double* tirFront,
               double* emisFront, double* tirBack, double* emisBack, int zero1, int zero2, int zero3, int zero4,
               int zero5, int zero6, int zero7, int zero8, int infraredFlag, int zero9, int zero10, int debug,
               const char* debugFolder, const char* systemName, std::int32_t glazingSystemID, std::int32_t deviceID);

// Directional optics of a perforated screen: a sheet of the given thickness with holes on a
// spacingX by spacingY grid (m); shape 0: circular holes of radius dimX, shape 1: rectangular
// holes dimX wide and dimY high. Light passes untouched where the hole's entry and exit,
// shifted by thickness tan(theta) along the light's azimuth, overlap; light landing on the
// sheet's faces is reflected diffusely (rFront, rBack) or passed diffusely through the sheet
// (tSolar), light landing on the hole walls is reflected diffusely, half to each side, with
// the mean of the two reflectances. solarMethod and infraredFlag are accepted with any value.
//
// 0 on success, else 401 shape, 402 spacingX, 403 spacingY, 404 thickness below 0, 405
// radius, 406 hole width, 407 hole height, 408 circular hole wider than the cell, 409 / 410
// rectangular hole wider / higher than the cell, 411 to 416 tSolar, rFront, rBack, eFront,
// eBack, tIR outside [0, 1], 417 to 421 the basis.
int Perforated(int shape, double spacingX, double spacingY, double thickness, double dimX, double dimY,
               double rFront, double rBack, double tSolar, double eFront, double eBack, double tIR, int ringCount,
               const int* phisPerRing, const double* ringThetas, const double* patchPhis, double* Tf, double* Rf,
               double* Tb, double* Rb, double* tirFront, double* emisFront, double* tirBack, double* emisBack,
               int zero1, int zero2, int zero3, int zero4, int zero5, int zero6, int zero7, int zero8,
               int solarMethod, int infraredFlag, int zero9, int zero10, int debug, const char* debugFolder,
               const char* systemName, std::int32_t glazingSystemID, std::int32_t deviceID);
