#pragma once
// Settings and shade geometry handed to the glazing-system calculation while it builds the
// thermal model of a shade layer. The twelve convection values are members of thePreferences
// (read from the settings at start-up).
#include <optional>

// Convection model of a venetian (layer kind 1 or 6) or woven (2) layer at a position of the
// glazing system (3 the first, outside layer; 1 between other layers; 0 the last, room-side
// layer). 0 for any other kind or position, scalar untouched; otherwise the model, and when
// the model is 1 its scalar in *scalar.
int GetPreferenceOverride(int layerKind, int position, float* scalar);

// The slat record of a venetian layer as the calculation prepared it (mm and degrees).
struct VenetianSlatRecord {
  float SlatWidth = 0;
  float SlatSpacing = 0;
  float SlatTilt = 0;
  float SlatCurvature = 0;
};

// The shading subsystem's device table, registered at start-up: the venetian record prepared
// for a glazing layer, or nothing when that layer has none.
class ShadeDeviceSource {
 public:
  virtual ~ShadeDeviceSource() = default;
  virtual std::optional<VenetianSlatRecord> GetVenetianDevice(int layerIndex) = 0;
};
// Not owned; nullptr removes it. Returns the previous source.
ShadeDeviceSource* RegisterShadeDeviceSource(ShadeDeviceSource* source);

// Slat width, spacing and curvature in metres, tilt in degrees, and the overall slat thickness
// (from the material thickness layerThickness in mm) in metres. Always 0; when no venetian
// record is prepared for the layer the outputs are left as they are.
int GetVenetianSlatGeometry(int layerIndex, float layerThickness, float* slatWidth, float* slatTilt,
                            float* slatSpacing, float* slatCurvature, float* slatThickness);
