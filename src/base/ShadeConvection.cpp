/*
 * Picks the stored convection model for a shade layer, and converts its prepared slat record from
 * millimetres to metres. The first lookup reads only thePreferences; the second goes through one
 * registered source pointer, so without a registration it finds no record. Neither reports failure
 * apart from its outputs, so callers preset them.
 */
#include "base/ShadeConvection.h"

#include "base/Preferences.h"
#include "platform/plyvex/Plyvex.h"

namespace {
ShadeDeviceSource* theShadeDeviceSource = nullptr;
}

int GetPreferenceOverride(int layerKind, int position, float* scalar) {
  const CPreferences& p = thePreferences;
  const bool venetian = layerKind == 1 || layerKind == 6;
  const bool woven = layerKind == 2;
  if (!venetian && !woven) return 0;
  // Both pointers are set together in each case, so a model is never paired with another
  // position's scalar. The default case returns before either null is dereferenced.
  const int* model = nullptr;
  const float* value = nullptr;
  switch (position) {
    case 0:
      model = venetian ? &p.KELVORConvectionModel_Interior_Venetian : &p.KELVORConvectionModel_Interior_Woven;
      value = venetian ? &p.KELVORConvectionScalar_Interior_Venetian : &p.KELVORConvectionScalar_Interior_Woven;
      break;
    case 1:
      model = venetian ? &p.KELVORConvectionModel_Integral_Venetian : &p.KELVORConvectionModel_Integral_Woven;
      value = venetian ? &p.KELVORConvectionScalar_Integral_Venetian : &p.KELVORConvectionScalar_Integral_Woven;
      break;
    case 3:
      model = venetian ? &p.KELVORConvectionModel_Exterior_Venetian : &p.KELVORConvectionModel_Exterior_Woven;
      value = venetian ? &p.KELVORConvectionScalar_Exterior_Venetian : &p.KELVORConvectionScalar_Exterior_Woven;
      break;
    default:
      return 0;
  }
  // Only model 1 uses the scalar: with model 1 and 0.7 stored, *scalar becomes 0.7; with model 2
  // it keeps the caller's value.
  if (*model == 1 && scalar != nullptr) *scalar = *value;
  return *model;
}

ShadeDeviceSource* RegisterShadeDeviceSource(ShadeDeviceSource* source) {
  ShadeDeviceSource* previous = theShadeDeviceSource;
  theShadeDeviceSource = source;
  return previous;
}

int GetVenetianSlatGeometry(int layerIndex, float layerThickness, float* slatWidth, float* slatTilt,
                            float* slatSpacing, float* slatCurvature, float* slatThickness) {
  if (theShadeDeviceSource == nullptr) return 0;
  const std::optional<VenetianSlatRecord> device = theShadeDeviceSource->GetVenetianDevice(layerIndex);
  if (!device) return 0;
  // Lengths are scaled, so 16 mm becomes 0.016 m; the tilt is an angle and is copied unscaled.
  constexpr float kMetresPerMm = 0.001f;
  *slatWidth = device->SlatWidth * kMetresPerMm;
  *slatSpacing = device->SlatSpacing * kMetresPerMm;
  *slatCurvature = device->SlatCurvature * kMetresPerMm;
  *slatTilt = device->SlatTilt;
  *slatThickness = calcSlatThickness(layerThickness, device->SlatWidth, device->SlatTilt) * kMetresPerMm;
  return 0;
}
