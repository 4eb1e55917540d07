/*
 * Turns a numeric message code and a set of parameters into one line of text, and shows it. A
 * table gives each code a format string and a kind, and the kind decides which parameters are
 * handed to the format, so the two must agree in every row. For a shown message the caller first
 * fills the shared set from CalcMessageParameters, then calls ShowCalcMessage, which formats from
 * that same set. GetCalcMessageText does the formatting alone, with whatever parameters it is
 * given, and shows nothing.
 */
#include "glzsys/engine/CalcMessages.h"

#include "base/CalcStateSet.h"

#include <cstdio>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"

namespace {

// The kind stands in for the type check the compiler cannot make, because the formats are picked
// from the table at run time: a kind whose arguments do not fit the placeholders is undefined
// behaviour in snprintf. A new kind also needs its own case in GetCalcMessageText, whose switch
// has no default and would leave the text empty.
enum class Kind {
  Fixed,      // the text as it stands
  Integer,    // one integer placeholder: the integer parameter
  Text,       // one text placeholder: the text parameter
  TextFloat,  // the text parameter, then the float parameter
  TextInt,    // the text parameter, then the integer parameter
  Protected,  // "Record 1 is protected" or "Records %d and below are protected"
  LayerNote,  // the sentence, then "for Layer %1d" when the integer parameter is above 0
  FrameRange, // the glazing-system ID, a tolerance in percent, the frame ID
  Window,     // the window ID
  Constant,   // one integer placeholder filled with a built-in value
  Coverage,   // the spectral range and the text parameter
};

// One row of the table. A null format is allowed for Protected only, whose texts are written out
// in GetCalcMessageText; any other kind would read through the null pointer. The constant is used
// by the kind Constant alone and stays 0 in the other rows.
struct Message {
  int code;
  Kind kind;
  const char* format;
  int constant = 0;
};

// Several codes share these two texts but keep their own numbers, so the caller's code still tells
// the cases apart. The second has an integer placeholder and therefore belongs in rows of kind
// Integer only.
constexpr const char* kDatabaseTrouble = "Trouble with database file.";
constexpr const char* kRecordExists = "Record %3d already exists in the Library.";

// The search runs from the top and stops at the first match, so a second row with the same code
// would never be reached; otherwise the order is free. A format that goes through snprintf must
// double a literal percent sign: code 52 with Integer 2 reads "Gas mix fractions do not add up to
// 100% for Gap2", padded with four spaces by the width of 5.
const Message kMessages[] = {
    {31, Kind::Fixed, "Value must be >= 0"},
    {32, Kind::Fixed, "Value must be > 0"},
    {33, Kind::Fixed, "Value must be >= 0 and <= 1"},
    {34, Kind::Fixed, "Invalid number. Try again."},
    {35, Kind::Fixed, "0 or 1 only. Try again."},
    {36, Kind::Fixed, "Temperature out of range"},
    {38, Kind::Constant, "Value must be between 0 and %-2d", 10},
    {41, Kind::Fixed, "Tilt must be between 0 and 90 degrees. Try again."},
    {43, Kind::Integer, "Cannot find record %-5d"},
    {45, Kind::Fixed, "This is a protected field.  Cannot edit."},
    {46, Kind::Integer, kRecordExists},
    {47, Kind::Integer, kRecordExists},
    {48, Kind::Fixed, kDatabaseTrouble},
    {49, Kind::Fixed, kDatabaseTrouble},
    {50, Kind::Text, "Cannot find help file '%s'."},
    {51, Kind::Fixed, "Value must be >= 0 and <= 100"},
    {52, Kind::Integer, "Gas mix fractions do not add up to 100%% for Gap%-5d"},
    {53, Kind::Protected, nullptr},
    {54, Kind::Protected, nullptr},
    {55, Kind::Integer, "Cannot find Glass record %-3d"},
    {56, Kind::Integer, "Cannot find Gas record %-3d"},
    {57, Kind::Fixed, kDatabaseTrouble},
    {58, Kind::Fixed, "Inside and Outside temperatures cannot be the same"},
    {59, Kind::LayerNote, "The sum of glass Tsol and Rsol must be <= 1.0 "},
    {60, Kind::LayerNote, "The sum of glass Tvis and Rvis must be <= 1.0 "},
    {61, Kind::LayerNote, "The sum of glass Tir and Emis must be <= 1.0 "},
    {62, Kind::Integer, "Cannot find Window record %-3d"},
    {63, Kind::Fixed, "Error:  Non Convergence  (see reference manual)"},
    {64, Kind::Fixed, "Error:  Solution impossible - Check Input Values"},
    {65, Kind::Fixed, "Warning:  Convection correlation no longer holds - CAUTION"},
    {66, Kind::Text, "Cannot open file '%s'"},
    {68, Kind::Fixed, "No Library entries to copy."},
    {69, Kind::Text, "Bad data file '%s'"},
    {70, Kind::Constant, "Too many angles in spectral data file.  Maximum is %-2d", 20},
    {71, Kind::TextInt, "Too many wavelengths specified in data file '%s'. Maximum is %-5d"},
    {72, Kind::Constant, "Too many terms in polynominal in spectral data file.  Maximum is %-5d", 6},
    {73, Kind::Fixed, "Illegal DOS filename."},
    {74, Kind::Text, "Cannot open spectral data file '%s'"},
    {75, Kind::Text, "Bad format in angular function definition in '%s'"},
    {76, Kind::Fixed, "Cannot edit data from a spectral data file."},
    {77, Kind::TextFloat, "Wavelength data out of order or < 0 in '%s' near %-10.3f"},
    {78, Kind::TextFloat, "Transmittance < 0 or > 1 in '%s' near %-10.3f"},
    {79, Kind::TextFloat, "Reflectance < 0 or > 1 in '%s' near %-10.3f"},
    {80, Kind::Coverage, "Spectral data must cover range %4.2f to %2.0f microns in file '%s'"},
    {81, Kind::Text, "Unknown angular function in '%s'"},
    {83, Kind::Fixed, kDatabaseTrouble},
    {84, Kind::Fixed, kDatabaseTrouble},
    {85, Kind::Integer, "Cannot find Frame record %-3d"},
    {87, Kind::Protected, nullptr},
    {88, Kind::Integer, kRecordExists},
    {91, Kind::TextFloat, "Sum of Transmittance and Reflectance > 1 in '%s' near %-10.3f"},
    {93, Kind::Fixed, kDatabaseTrouble},
    {95, Kind::Fixed, "Warning:  Projected Area is not equal to Width x Height"},
    {96, Kind::Integer, "Cannot find Glazing System %-3d"},
    {97, Kind::Fixed, "Glazing system height cannot be larger than Window height"},
    {98, Kind::Fixed, "Glazing system width cannot be larger than Window width"},
    {99, Kind::Fixed, "Frame width is unreasonably large"},
    {100, Kind::Integer, "Cannot find Frame record %-3d"},
    {101, Kind::Integer, "Cannot find Glazing system %-3d"},
    {102, Kind::Protected, nullptr},
    {103, Kind::Integer, "Cannot find Env Cond record %-3d"},
    {104, Kind::Integer, kRecordExists},
    {105, Kind::Fixed, kDatabaseTrouble},
    {106, Kind::Fixed, "Divider width is unreasonably large"},
    {107, Kind::Fixed, "Too many dividers"},
    {108, Kind::Fixed, kDatabaseTrouble},
    {109, Kind::Integer, "Cannot find Window %-3d"},
    {110, Kind::Fixed, "Combination cannot refer to itself"},
    {111, Kind::Fixed, "Unknown Window record"},
    {112, Kind::Fixed, "Unknown Mode"},
    {113, Kind::Fixed, "Cannot edit N/A field."},
    {115, Kind::Fixed, "Glazing System U-center differs from FRAME program value."},
    {116, Kind::Fixed, "Unknown Edge of Glass correlation"},
    {117, Kind::Constant, "Maximum number of windows in a Combination is %d", 10},
    {119, Kind::Fixed, kDatabaseTrouble},
    {120, Kind::Fixed, "Use '+' or '-' to change this value."},
    {121, Kind::Fixed, "Non-standard Window size for NFRC mode"},
    {122, Kind::Fixed, "Cannot edit data from a FRAME data file."},
    {123, Kind::Text, "Unknown format in FRAME data file '%s'"},
    {124, Kind::Fixed, "Add windows in Main Screen"},
    {125, Kind::Fixed, kDatabaseTrouble},
    {127, Kind::Fixed, "WARNING: Divider Edge calculation out of range for gap width."},
    {128, Kind::Fixed, "Unknown Divider Edge correlation"},
    {129, Kind::FrameRange, "Glazing System %d Ucenter out of range (%3.1f%%) for FRAME %d"},
    {130, Kind::FrameRange, "Glazing System %d width out of range (%3.1f%%) for FRAME %d"},
    {131, Kind::Text, "Cannot open FRAME data file '%s'"},
    {132, Kind::Text, "'%s' is not in the current format.  Run \"F4UPDATE\"."},
    {133, Kind::Text, "No records match '%s'."},
    {134, Kind::Fixed, "Non-standard values for Environmental Conditions Tsky and/or Esky"},
    {135, Kind::Fixed, "Frame width differs from projected frame dimension"},
    {136, Kind::Text, "Can't find library directory '%s'"},
    {137, Kind::Integer, "Record %d has been deleted. Select a new one."},
    {138, Kind::Text, "FRAME data file '%s' status is not current.  Rerun FRAME program."},
    {139, Kind::Window, "Window %ld: Entire frame must be of the same generic type for a DOE-2 data file"},
    {140, Kind::Window, "Window %ld: DOE-2 data file available for Windows with one glazing system only."},
    {141, Kind::Text, "Insufficient range in '%s'"},
    {142, Kind::Text, "Insufficient range in '%s'"},
    {143, Kind::Text, "Too many data points in '%s'"},
    {144, Kind::Text, "Can't find spectral weighting file '%s'"},
    {145, Kind::Fixed, "Bad format in 'f4solar.dat'"},
    {146, Kind::Fixed, "This is a protected record."},
    {147, Kind::Fixed, "That function is only available from the Glazing System Library (F5)"},
    {148, Kind::Fixed, "Trouble opening library buffer file."},
    {149, Kind::Text, "Unknown wavelength units '%s'"},
    {150, Kind::Fixed, "VRN Dividers and Correlations not valid for single glazing"},
    {151, Kind::Fixed, "NFRC mode: Change frame and dividers to valid entries"},
    {152, Kind::Fixed, "Only FRAME frame and divider data allowed for NFRC mode"},
    {153, Kind::Integer, "Calculation mode for Window %d is not 'NFRC'"},
    {154, Kind::Integer, "Combination can't refer to another combination window (ID=%d)"},
    {155, Kind::Fixed, "Detail information available for FRAME records only"},
    {156, Kind::Fixed, "Window is too small for calculations"},
    {157, Kind::Fixed, "Bad UV damage constants in 'f4uv.dat'"},
    {158, Kind::Integer, "Divider %d has undefined properties. Go to Divider Library to edit."},
    {159, Kind::Integer, "Cannot find Divider record %-3d"},
    {160, Kind::Fixed, "Window has undefined frame or divider data."},
    {161, Kind::Text, "Bad format in '%s'"},
    {162, Kind::Text, "Error saving library '%s'.  Possible Disk Full Error."},
    {163, Kind::Integer, "Glass record %d has undefined data. Go to Glass Library to edit."},
    {164, Kind::Integer, "Cannot find Divider record %-3d"},
    {165, Kind::Fixed, "Size has been deleted.  Select a new size."},
    {167, Kind::Fixed, "Error writing to disk.  Possible Disk Full Error."},
    {168, Kind::Fixed, "Error: Unknown Gas mix"},
    {169, Kind::Integer, "Undefined window %d in combination window"},
    {170, Kind::Integer, "No windows defined in combination window %d"},
    {171, Kind::Fixed, "Mode must be NFRC to print this report"},
    {172, Kind::Fixed, "Copy Range extends beyond maximum ID!"},
    {173, Kind::Text, "Filename %s is not unique in directory structure"},
    {174, Kind::Text, "Trouble creating file '%s'."},
    {175, Kind::Text, "Can't create directory %s."},
    {176, Kind::Fixed, ""},
    {904, Kind::Text, "Internal Program Error %s"},
    {999, Kind::Fixed, ""},
};

// Cuts UTF-8 text to at most 255 characters (the message buffer's 256 with its terminator).
std::string CutToBuffer(std::string text) {
  // Counts characters, not bytes, so text with accented letters keeps as many characters as plain
  // text.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // In UTF-8 the second and later bytes of a character have the form 10xxxxxx, which the mask
    // turns into 0x80. Skipping them counts each character once, at its first byte: the bytes C3
    // A9 count as one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The count reaches 256 at the first byte of the 256th character, and the cut is made just
    // before that byte. So 255 whole characters remain, none is split in the middle, and a text of
    // exactly 255 is left alone.
    if (++characters > 255) {
      text.resize(i);
      break;
    }
  }
  return text;
}

// Formats in two passes, so no length has to be guessed: the first call writes nothing and returns
// the length needed, the second fills a string of that size. The arguments go through C varargs,
// so pass plain types that match the placeholders (int, long, double, const char*), never a
// std::string.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  // A negative result means snprintf failed and 0 means there is nothing to write; both give an
  // empty string.
  if (n <= 0) return {};
  // The extra byte takes the terminator that snprintf writes, and the resize below drops it again.
  // "for Layer 2" has 11 characters: the buffer is 12 bytes and the result 11.
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

// The set is returned by reference, and nothing here clears it after a message. A value keeps
// standing until it is overwritten, so set each one that the next code's kind uses.
F4MessageParameters& CalcMessageParameters() { return CurrentCalcState<F4MessageParameters>(); }

// Looks up the row, formats it by its kind and cuts the result to length. Only the parameters that
// the kind uses are read, so leftovers in the others do no harm. An unknown code returns its own
// text uncut instead of failing.
std::string GetCalcMessageText(int code, const F4MessageParameters& p) {
  const Message* message = nullptr;
  for (const Message& m : kMessages) {
    if (m.code == code) {
      message = &m;
      break;
    }
  }
  if (!message) return "Internal error: Unknown message code";
  // Points into p.Text, which stays unchanged until the text has been formatted.
  const char* text = p.Text.c_str();
  const int n = static_cast<int>(p.Integer);
  std::string out;
  switch (message->kind) {
    // Copied without snprintf, so a percent sign in a Fixed text needs no doubling.
    case Kind::Fixed: out = message->format; break;
    case Kind::Integer: out = Format(message->format, n); break;
    case Kind::Text: out = Format(message->format, text); break;
    case Kind::TextFloat: out = Format(message->format, text, static_cast<double>(p.Value)); break;
    case Kind::TextInt: out = Format(message->format, text, n); break;
    case Kind::Protected:
      // Only 1 gets the singular sentence; 5 gives "Records 5 and below are protected".
      out = n == 1 ? std::string("Record 1 is protected") : Format("Records %d and below are protected", n);
      break;
    case Kind::LayerNote:
      out = message->format;
      // The sentences of this kind end in a space, so the note can be joined on directly: Integer
      // 2 gives "... must be <= 1.0 for Layer 2". With 0 or less the sentence stands alone.
      if (n > 0) out += Format("for Layer %1d", n);
      break;
    case Kind::FrameRange: {
      // Code 129 takes the U-center tolerance; any other code given this kind gets the second one.
      const float tolerance = code == 129 ? thePreferences.FrameToleranceGlazingSystemUcenter
                                          : thePreferences.FrameToleranceGlazingSystemThickness;
      // The preference is a fraction and the text shows percent, so 0.05 prints as 5.0%. The
      // arguments follow the order of the placeholders: glazing system, tolerance, then the frame
      // ID from Integer.
      out = Format(message->format, static_cast<int>(p.GlzSysID), static_cast<double>(tolerance) * 100.0, n);
      break;
    }
    // The format has %ld, which needs a long; a 32-bit integer would not match where long is
    // wider.
    case Kind::Window: out = Format(message->format, static_cast<long>(p.WindowID)); break;
    // The number comes from the table row, so the caller's Integer has no effect.
    case Kind::Constant: out = Format(message->format, message->constant); break;
    // The limits are fixed here and print as "0.35 to 25 microns".
    case Kind::Coverage: out = Format(message->format, 0.35, 25.0, text); break;
  }
  return CutToBuffer(std::move(out));
}

void ShowCalcMessage(int code) { ShowMessageText(GetCalcMessageText(code, CalcMessageParameters())); }
