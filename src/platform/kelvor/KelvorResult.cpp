/*
 * Turns numeric result codes into text for the user. A code whose wording depends on a parameter
 * or on the solver's message is built in a switch; the others are looked up in a fixed table, and
 * what neither knows gets a generic text containing the number. The category prefix is chosen
 * separately, from the range the code falls in, so the two functions share no state and can be
 * called in any order.
 */
#include "platform/kelvor/KelvorResult.h"

#include <cstdio>
#include <map>

namespace kelvor {

namespace {

// The single placeholder takes the angle range, which lets codes 1002 and 1005 share one text.
const char* const kAspectText =
    "Aspect Ratio of the glazing system gap is out of range in Nusselt number calculations "
    "(angle between %s degrees), so calculated values are a result of extrapolation. The "
    "affected values are U-factor and temperatures and, to a lesser extent, SHGC.";

// The placeholder takes the side of the glazing, for codes 8 and 9.
const char* const kFilmText =
    "%s film coefficient does not seem to be physically based.  Most likely this is caused by "
    "using the ISO thermal model with CEN boundary conditions; Go to File/Preferences and set "
    "the thermal model to EN 673.";

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Codes that need a parameter or a solver message have no entry here; they are
// handled in KelvorCodeText.
const std::map<std::int32_t, const char*>& FixedTexts() {
  static const std::map<std::int32_t, const char*> texts = {
      {1, "Unknown sky radiation model"},
      {2, "Non Convergence (see reference manual)"},
      {3, "Glazing IR reflectivity is out of range (<0 or >1)"},
      {4, "Glazing IR transmissivity is out of range (<0 or >1)"},
      {6, "Heat transfer coefficient based on emissive power in glazing layer is less than zero"},
      {7, "Heat transfer coefficient based on emissive power in gap is less than zero"},
      {10, "Tilt angle is out of range"},
      {11, "Radiosity solution is less than zero"},
      {12, "Emissive Power solution is less than zero"},
      {13, "Singular matrix in ludcmp"},
      {14, "Glazing emissivity is out of range (<0 or >1)"},
      {16, "At + Ab must be > 0 for shading shading layers"},
      {17, "Number of layers must be great than zero"},
      {18, "Invalid wind direction. Expecting windward (0) or leeward (1)"},
      {19, "Clear sky fraction out of range (<0 or >1)"},
      {20, "Gap encountered with a width less than or equal to zero"},
      {21, "Layer encountered with a thickness less than or equal to zero"},
      {22, "Unknown shading layer type"},
      {23, "IGU cavity height must be greater than zero"},
      {24, "Total window height must be greater than zero"},
      {26, "Layer encountered with a conductivity less than or equal to zero"},
      {27, "Environment or gap encountered with a pressure less than or equal to zero"},
      {31, "Invalid slat thickness"},
      {32, "Invalid slat width"},
      {33, "Invalid slat angle: must be between -90 and 90 degrees."},
      {34, "Invalid conductivity"},
      {35, "Invalid slat spacing"},
      {36, "Invalid slat curvature radius (must be > Slat Width/2 or 0)"},
      {37, "Cannot model two consecutive Venetian blind layers"},
      {38, "Boundary conditions for EN673 can be combined hout for outdoor and either convective (hcin) or combined (hin) for indoors.  Others are not currently supported. "},
      {40, "Supplied gamma coefficient is incorrect."},
      {41, "Deflection calculations failed to converge."},
      {42, "You cannot calculate deflection for an IGU containing shading devices."},
      {1001, "Rayleigh number is out of range in nusselt number calculations for gaps (angle between 0 and 60 degrees)"},
      {1003, "Rayleigh number is less than 100 in nusselt number calculations for gaps (angle between 60 and 90 degrees)"},
      {1004, "Rayleigh number is greater than 2x10^7 in nusselt number calculations for gaps (angle between 60 and 90 degrees)"},
      {1006, "Forced ventilation not implemented for internal SD layers."},
      {1008, "Slat width is not within range for thermal calculation."},
      {1009, "Rise/slat width ratio is not within range for thermal calculation (up to 0.15 expected)."},
      {1010, "Gap thickness adjacent to shading device is too big for thermal calculations."},
      {2001, "Glazing system panes collapsed."},
  };
  return texts;
}

// The format must hold exactly one %s. Output beyond 511 characters is cut off, so a longer
// template needs a larger buffer.
std::string Format(const char* format, const char* a) {
  char text[512];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

std::string FormatInt(const char* format, std::int32_t value) {
  char text[256];
  // The cast matches the argument to %d whatever type std::int32_t is on the platform.
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

}  // namespace

// The switch comes first, so a code handled there never reaches the table. Standard and thermal
// model are used only by codes 28 and 29, and the message only by the codes that carry the
// solver's own words; it may be null.
std::string KelvorCodeText(std::int32_t code, std::int32_t standard, std::int32_t thermalModel,
                           const char* message) {
  switch (code) {
    case 8: return Format(kFilmText, "Indoor");
    case 9: return Format(kFilmText, "Outdoor");
    case 28: return FormatInt("Unknown Standard: %d", standard);
    case 29: return FormatInt("Unknown thermal model: %d", thermalModel);
    case 30: return FormatInt("Convection scaling factor is out of range (< 0.0 or > 1.0): %d", 1);
    // Shares the text of code 38. The lookup with at() throws if that entry is removed from the
    // table, so the two belong together.
    case 39: return FixedTexts().at(38);
    case 1002: return Format(kAspectText, "0 and 60");
    case 1005: return Format(kAspectText, "60 and 90");
    // These codes are absent from the table, so with a null or empty message they leave the switch
    // and end in the generic text, for example "Unknown error (1007) in kelvor".
    case 1007:
    case 1011:
    case 1012:
    case kInvalidInput:
      // The solver's own words; without them the code is shown as unknown rather than as nothing.
      if (message && *message) return message;
      break;
    default: break;
  }
  const auto& texts = FixedTexts();
  // The literal is copied into the returned string, so the caller owns the result.
  if (auto it = texts.find(code); it != texts.end()) return it->second;
  return FormatInt("Unknown error (%d) in kelvor", code);
}

// The ranges are tested in ascending order, each relying on the one before: below 1 gives an empty
// string, 1 to 1000 an error, 1001 to 2000 a warning, and the rest an incomplete calculation. Code
// 43 is thus an error, 1007 a warning and 2001 incomplete. The prefixes end in a blank so that
// other text can follow directly.
std::string KelvorCategoryText(std::int32_t code) {
  if (code < 1) return {};
  if (code < 1001) return "Calculation Error: ";
  if (code < 2001)
    return "Calculation Warning: Calculation is complete and while results are probably correct, "
           "some parameters are outside the range of the equations prescribed by ISO 15099, which "
           "is the basis for this computer program. ";
  return "Calculation Incomplete: ";
}

}  // namespace kelvor
