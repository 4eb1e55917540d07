#pragma once

// Result codes of the centre-of-glass solver and their texts.
// Codes 1..1000 are errors (no results), 1001..2000 warnings (results stand), 2001 and above an
// incomplete calculation; 0 is success.

#include <cstdint>
#include <string>

namespace kelvor {

enum ResultCode : std::int32_t {
  kOk = 0,
  kUnknownSkyModel = 1,
  kNonConvergence = 2,
  kIrReflectivityOutOfRange = 3,
  kIrTransmissivityOutOfRange = 4,
  kRadiosityNegative = 11,
  kEmissivePowerNegative = 12,
  kSingularMatrix = 13,
  kEmissivityOutOfRange = 14,
  kShadeEndsClosed = 16,
  kIndoorFilmNotPhysical = 8,
  kOutdoorFilmNotPhysical = 9,
  kTiltOutOfRange = 10,
  kNoLayers = 17,
  kInvalidWindDirection = 18,
  kClearSkyFractionOutOfRange = 19,
  kGapWidthNotPositive = 20,
  kLayerThicknessNotPositive = 21,
  kUnknownShadingLayerType = 22,
  kCavityHeightNotPositive = 23,
  kWindowHeightNotPositive = 24,
  kConductivityNotPositive = 26,
  kPressureNotPositive = 27,
  kUnknownStandard = 28,
  kUnknownThermalModel = 29,
  kConvectionScalarOutOfRange = 30,
  kInvalidSlatThickness = 31,
  kInvalidSlatWidth = 32,
  kInvalidSlatAngle = 33,
  kInvalidSlatConductivity = 34,
  kInvalidSlatSpacing = 35,
  kInvalidSlatCurvature = 36,
  kConsecutiveVenetians = 37,
  kEn673OutdoorBoundary = 38,
  kEn673IndoorBoundary = 39,
  kBadGamma = 40,
  kDeflectionNoConvergence = 41,
  kDeflectionWithShading = 42,
  // Other invalid input (environment values, gas data); the message buffer says which.
  kInvalidInput = 43,

  kWarnRayleigh0To60 = 1001,
  kWarnAspect0To60 = 1002,
  kWarnRayleighLow60To90 = 1003,
  kWarnRayleighHigh60To90 = 1004,
  kWarnAspect60To90 = 1005,
  kWarnForcedVentilationIgnored = 1006,
  kWarnSolverMessage = 1007,  // the message buffer holds the text
  kWarnSlatWidth = 1008,
  kWarnSlatRise = 1009,
  kWarnShadeGapWidth = 1010,

  kPanesCollapsed = 2001,
};

// The text of a result code as the program shows it (without the category and the glazing
// system prefix). standard and thermalModel fill codes 28 and 29; message is the solver's
// message buffer, used for codes 1007, 1011 and 1012.
std::string KelvorCodeText(std::int32_t code, std::int32_t standard, std::int32_t thermalModel,
                           const char* message);

// "Calculation Error: ", the warning text, or "Calculation Incomplete: " by the code's range;
// empty for 0 and negative codes.
std::string KelvorCategoryText(std::int32_t code);

}  // namespace kelvor
