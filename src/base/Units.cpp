/*
 * Converts stored SI values to the shown unit system and back, labels and formats them, and reads
 * numbers from text. ToShown and ToStored do the arithmetic for the two directions, and the
 * display, entry and formatting functions go through them, using tables indexed by the quantity
 * code. Functions without a system argument read theUnitSystem at the moment of the call, so their
 * results follow a change at once. Formatted texts share one static buffer: a caller must use or
 * copy one text before asking for the next, and two threads must not format at the same time.
 */
#include "base/Units.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/UserInterface.h"
#include "base/Utilities.h"

int theUnitSystem = 1;
const char* const theUnitSystemNames[2] = {"IP", "SI"};

namespace {

// The highest code that converts. It sizes the factor and label tables and bounds the lookups, so
// a new code needs an entry in kFactors and in both rows of kLabels.
constexpr int kMaxQuantity = 30;

// IP per stored unit, indexed by the quantity code.
constexpr double kFactors[kMaxQuantity + 1] = {
    1.0,           1.8,          1.8,          0.1761101732, 2.2369362921, 57.2957795,   0.0393700787,
    0.0393700787,  100.0,        0.316998305,  0.0624279737, 0.0346822073, 0.5777892821, 6.9334712632,
    0.3209940713,  0.1783300539, 0.6719689497, 0.3733161272, 0.207397865,  0.5555555555555556,
    10.7639104167, 0.0015500031, 1.8,          5.67826368,   0.1761101732, 0.0002388459, 0.0001326922,
    7.37179e-05,   0.1450377439, 0.0393700787, 0.03937};

// Labels, indexed by system (0 IP, 1 SI) and code.
const char* const kLabels[2][kMaxQuantity + 1] = {
    {"", "F", "R", "Btu/h-ft2-F", "mph", " ", "inches", "\"", "%", "Btu/h-ft2", "lb/ft3", "lb/ft3-F",
     "Btu/h-ft-F", "Btu-in/h-ft2-F", "Btu/h-ft-F2", "Btu/h-ft-F3", "lb/ft-s", "lb/ft-s-F", "lb/ft-s-F2",
     "1/F", "ft2", "in2", "F", "h-ft2-F/Btu", "Btu/h-ft2-F", "Btu/lb-F", "Btu/lb-F2", "Btu/lb-F3", "psi",
     "in.", ""},
    {"", "C", "K", "W/m2-K", "m/s", " ", "mm", "mm", "%", "W/m2", "kg/m3", "kg/m3-K", "W/m-K", "W/m-K",
     "W/m-K2", "W/m-K3", "kg/m-s", "kg/m-s-K", "kg/m-s-K2", "1/K", "m2", "mm2", "K", "m2-K/W", "W/m2-K",
     "J/kg-K", "J/kg-K2", "J/kg-K3", "kPa", "mm", ""},
};

constexpr float kPowersOfTen[11] = {1.f, 10.f, 100.f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

bool Converts(int quantity) { return quantity >= 1 && quantity <= kMaxQuantity; }

// Codes outside 1 to 30 pass through unchanged. In IP the factor comes first and the offset of a
// temperature after it: 20 degrees C gives 20 * 1.8 + 32 = 68.
double ToShown(int system, double stored, int q) {
  if (!Converts(q)) return stored;
  if (system == 0) {
    double v = kFactors[q] * stored;
    if (q == 1) v += 32.0;
    else if (q == 2) v -= 459.6699999999;
    return v;
  }
  // The offset is a hair below 273.15, so 293.15 K gives 20.00001, and a later cut to two decimals
  // yields 20 where a result just under 20 would yield 19.99.
  if (q == 2) return stored - 273.14999;
  // A stored fraction shows as a percentage, 0.25 as 25. The IP branch gets the same result from
  // the factor 100 in the table.
  if (q == 8) return stored * 100.0;
  return stored;
}

// The inverse of ToShown, so a temperature loses its offset before the division: 68 F gives (68 -
// 32) / 1.8 = 20. The kelvin offsets differ from those of ToShown in the last digits, so compare a
// round trip with a tolerance.
double ToStored(int system, double shown, int q) {
  if (!Converts(q)) return shown;
  if (system == 0) {
    if (q == 1) return (shown - 32.0) / 1.8;
    if (q == 2) return (shown + 459.67) / 1.8;
    return shown / kFactors[q];
  }
  if (q == 2) return shown + 273.15;
  if (q == 8) return shown * 0.01;
  return shown;
}

// Created on the first call and kept for the life of the process, as both strtod_l and the
// uselocale calls in the formatter need it to stay valid.
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// Locale-independent conversion: entered numbers always use the point.
double CStrtod(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

char theFormatBuffer[100];

// Cuts the text at 99 bytes, the room left beside the terminating null.
const char* ToBuffer(const std::string& text) {
  std::snprintf(theFormatBuffer, sizeof theFormatBuffer, "%s", text.c_str());
  return theFormatBuffer;
}

}  // namespace

double ToDisplayUnitsForSystem(int system, double stored, int quantity, int decimals) {
  const double shown = ToShown(system, stored, quantity);
  if (decimals < 0) return shown;
  // The table of powers ends at index 10.
  if (decimals > 10) decimals = 10;
  // Truncation toward zero in single precision, as the shown values have always been cut.
  const float scaled = static_cast<float>(shown) * kPowersOfTen[decimals];
  // A value beyond the 32-bit range cannot be cut through an int; it is shown as it is.
  if (!(std::fabs(scaled) < 2147483520.f)) return shown;
  // Going through the integer drops the fraction: 3.149 with two decimals becomes 314.9, then 314,
  // then 3.14, and -3.149 becomes -3.14. NaN never gets here, because the negated comparison above
  // is true for it.
  return static_cast<double>(static_cast<float>(static_cast<std::int32_t>(scaled)) / kPowersOfTen[decimals]);
}

double ToDisplayUnits(double stored, int quantity, int decimals) {
  return ToDisplayUnitsForSystem(theUnitSystem, stored, quantity, decimals);
}

// The limits apply to stored values, so they are in SI units whatever the user sees. Kinds with
// the same limits can still differ in message: 3 and 11 both accept 0 to 1 but answer 164 and 165.
// Kinds 2 and 21 refuse the limit itself, and a kind not listed accepts the value.
unsigned RangeCheckMessageId(double x, int check) {
  switch (check) {
    case 1: return x < 0 ? 162 : 0;
    case 2: return x <= 0 ? 163 : 0;
    case 3: return (x < 0 || x > 1) ? 164 : 0;
    // Temperatures in degrees C: above absolute zero, and not above 800.
    case 5: return x <= -273.15 ? 300 : x > 800 ? 166 : 0;
    // Tilt fields accept 0 to 180 degrees; the message names that range.
    case 10: return (x < 0 || x > 180) ? 264 : 0;
    case 11: return (x < 0 || x > 1) ? 165 : 0;
    case 19: return (x < -90 || x > 90) ? 261 : 0;
    case 20: return (x < 0 || x > 180) ? 264 : 0;
    case 21: return x <= 1 ? 280 : 0;
    case 22: return (x < -90 || x > 90) ? 282 : 0;
    case 23: return (x < 0 || x > 360) ? 283 : 0;
    case 24: return (x < 0 || x > 20) ? 298 : 0;
    default: return 0;
  }
}

// One physical limit on two scales, because code 1 is stored in degrees C and code 2 in kelvin.
// The message is the one range check 5 uses.
unsigned QuantityRangeMessageId(double x, int quantity) {
  switch (quantity) {
    case 1: return x <= -273.15 ? 300 : 0;  // degrees C
    case 2: return x <= 0 ? 300 : 0;        // kelvin
    default: return 0;
  }
}

double FromDisplayUnits(double shown, int quantity, int check) {
  // Converted before the check, since the limits are in stored units: 1500 F becomes about 815.6
  // degrees C and fails check 5, whose upper limit is 800.
  const double stored = ToStored(theUnitSystem, shown, quantity);
  if (const unsigned id = RangeCheckMessageId(stored, check); id != 0) {
    GetUserInterface().MessageBox(LoadResString(id), nullptr, false);
    throw CUserException();
  }
  return stored;
}

double IPToStored(double ip, int quantity) { return ToStored(0, ip, quantity); }

double StoredToIP(double stored, int quantity) { return ToShown(0, stored, quantity); }

double FromIPUnitsIfIP(double value, int quantity) { return theUnitSystem == 0 ? IPToStored(value, quantity) : value; }

const char* GetUnitLabelForSystem(int quantity, int system) {
  // Tested before the range below, which would answer an empty label for code 31. The returned
  // labels are string literals, so they stay valid, unlike the texts of FormatValue.
  if (quantity == kQuantityDegrees) return "\u00b0";
  if (quantity < 0 || quantity > kMaxQuantity) return "";
  return kLabels[system == 0 ? 0 : 1][quantity];
}

const char* GetUnitLabel(int quantity) { return GetUnitLabelForSystem(quantity, theUnitSystem); }

std::string GetGridUnitLabel(int quantity) {
  const std::string label = GetUnitLabel(quantity);
  return quantity == 1 ? "\u00b0" + label : label;
}

std::string GetUnitLabelCentred(int quantity) {
  // Takes the short "in." in place of "inches", so the SI label is padded to three characters and
  // not to six.
  if (quantity == 6) quantity = 29;
  std::string label = GetUnitLabel(quantity);
  if (theUnitSystem != 0) {
    const int diff = static_cast<int>(std::strlen(GetUnitLabelForSystem(quantity, 0))) - static_cast<int>(label.size());
    if (diff > 0) {
      // An odd blank goes to the right: for code 12, "W/m-K" has 5 characters against 10 in IP, so
      // it gets 2 blanks before it and 3 after.
      const int left = diff / 2;
      label = std::string(static_cast<std::size_t>(left), ' ') + label + std::string(static_cast<std::size_t>(diff - left), ' ');
    }
  }
  return label;
}

// Converts the value, works out how many decimals fit the width, prints, and then trims a leading
// zero or a meaningless minus sign. When space is short, decimals are given up first, and only a
// text that still does not fit becomes stars.
const char* FormatValueForSystem(int system, double x, int decimals, int quantity, int width) {
  if (!std::isfinite(x)) return ToBuffer(LoadResString(234));
  if (quantity == 253 && x < 0) return ToBuffer(LoadResString(198));
  x = ToShown(system, x, quantity);
  // Tested again because the factor can push a large finite value to infinity.
  if (!std::isfinite(x)) return ToBuffer(LoadResString(234));
  if (x == 0.0) x = 0.0;  // a stored -0 (or a tiny negative the factor rounds to -0) shows as 0

  // The count of characters the text may take; 99 is what the shared buffer holds. A negative
  // width keeps its sign in fieldWidth, where printf takes it as left alignment.
  int room = width == 0 ? 99 : std::abs(width);
  if (room > 99) room = 99;
  const int fieldWidth = width == 0 ? 1 : width;
  int available = room - (x < 0 ? 1 : 0);
  int precision;
  bool dropLeadingZero = false;
  if (decimals >= 0) {
    precision = decimals;
  } else {
    precision = -decimals;
    // Fewer than two places beside the decimals leave no room for both "0" and the point. With
    // width 4 and decimals -3, 0.25 is printed as "0.250" and then cut to ".250"; the extra place
    // in available pays for the zero that is removed later.
    if (room - precision < 2) {
      dropLeadingZero = true;
      if (x > -0.9999 && x < 0.9999) ++available;
    }
  }
  // Counts integer digits, with a small margin for rounding: 9.99995 counts as two digits because
  // it may print as 10.
  int digits = 1;
  while (digits < 11 && !(std::fabs(x) + 0.0001 < static_cast<double>(kPowersOfTen[digits]))) ++digits;
  // The 1 is the decimal point. With width 6 and three decimals, 1234.5 needs 3 + 4 + 1 = 8
  // places, so the precision falls to 1 and "1234.5" fits. The result can go below zero, which the
  // next line corrects.
  if (precision + digits + 1 > available) precision = available - digits - 1;
  if (precision < 0) precision = 0;
  if (precision > 60) precision = 60;
  // Gives back the place taken for a minus sign, or allows for the leading zero that is still in
  // the printed text.
  const int allowed = available + ((dropLeadingZero || x < 0) ? 1 : 0);

  char text[512];
  // Formatted in the C locale on this thread: the GUI runs in the user's locale, but shown
  // texts are read back by ParseNumber and settings texts by the settings store, both with
  // the decimal point.
  const locale_t previous = uselocale(CLocale());
  const int length = std::snprintf(text, sizeof text, "%*.*f", fieldWidth, precision, x);
  uselocale(previous);
  if (length < 0 || length > allowed || length >= static_cast<int>(sizeof theFormatBuffer) ||
      length >= static_cast<int>(sizeof text)) {
    return ToBuffer(std::string(static_cast<std::size_t>(room), '*'));
  }
  std::string out(text, static_cast<std::size_t>(length));
  const bool showsZero = out.find_first_of("123456789") == std::string::npos;
  if (dropLeadingZero && showsZero) {
    // Zero keeps its leading 0 (the only way ParseNumber reads a zero); a decimal goes instead.
    uselocale(CLocale());
    // With width 4 and decimals -3, zero prints as "0.000", one character too long, and becomes
    // "0.00".
    const int shorter = std::snprintf(text, sizeof text, "%*.*f", fieldWidth, precision > 0 ? precision - 1 : 0, 0.0);
    uselocale(previous);
    out.assign(text, static_cast<std::size_t>(shorter > 0 ? shorter : 0));
  } else if (dropLeadingZero) {
    // A minus sign stands before the zero, so "-0.25" becomes "-.25".
    const std::size_t at = x < 0 ? 1 : 0;
    if (out.size() > at && out[at] == '0') out.erase(at, 1);
  }
  // With two decimals, -0.001 prints as "-0.00" and leaves as "0.00". In a padded field the minus
  // becomes a blank, so the text keeps its width.
  if (x < 0 && out.find_first_of("123456789", 1) == std::string::npos) {
    // A negative value that shows as zero reads without its minus sign.
    if (!out.empty() && out[0] == '-') out.erase(0, 1);
    else if (const auto minus = out.find('-'); minus != std::string::npos) out[minus] = ' ';
  }
  return ToBuffer(out);
}

const char* FormatValue(double stored, int decimals, int quantity, int width) {
  return FormatValueForSystem(theUnitSystem, stored, decimals, quantity, width);
}

// Works from the untruncated shown value, since the unit system changes the number of integer
// digits. For 0.0181 and four digits, integerDigits is -1, so the answer is 5 decimals, shown as
// 0.01810.
int DecimalsForSignificantDigits(double stored, int quantity, int digits) {
  const double shown = std::fabs(ToDisplayUnits(stored, quantity, -1));
  int decimals = digits - 1;
  if (std::isfinite(shown) && shown > 0) {
    // Integer digits of the value as it will be rounded (9.9999996 shows as 10.0000).
    int integerDigits = static_cast<int>(std::floor(std::log10(shown))) + 1;
    const double scale = std::pow(10.0, digits - integerDigits);
    // With six digits, 9.9999996 scales to 999999.96 and rounds to 1000000, so it counts as two
    // integer digits and gets 4 decimals, not 5.
    if (std::round(shown * scale) >= std::pow(10.0, digits)) ++integerDigits;
    decimals = digits - integerDigits;
  }
  return std::clamp(decimals, 0, 15);
}

std::string GetEnumText(int value, int code) {
  // String ids of the listed values of each enumeration; 0 marks a value not listed.
  struct Enumeration {
    int code;
    unsigned ids[8];
  };
  static const Enumeration kEnums[] = {
      {0x1001, {33800, 33801, 33802, 33803, 33804, 33805, 0, 0}},
      {0x1002, {33810, 33811, 33812, 33813, 33814, 33815, 33816, 0}},
      {0x1003, {33820, 33821, 33822, 33823, 33824, 33825, 33826, 0}},
      {0x1004, {33830, 33831, 0, 33823, 0, 33825, 0, 0}},
      {0x1005, {33840, 33841, 33842, 33843, 33844, 33845, 33846, 33847}},
  };
  // Handled apart from the table: zero gives an empty text and any other value a single string.
  if (code == 0x1006) return value != 0 ? LoadResString(33850) : std::string();
  for (const Enumeration& e : kEnums) {
    if (e.code != code) continue;
    // Reached only for a listed code, so -1 with an unknown code ends in the fallback string
    // 33851.
    if (value == -1) return LoadResString(198);
    if (value >= 0 && value < 8 && e.ids[value] != 0) return LoadResString(e.ids[value]);
    return LoadResString(33851);
  }
  return LoadResString(33851);
}

bool ParseNumber(const char* text, double* value) {
  if (text == nullptr) {
    *value = 0;
    return false;
  }
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // Kept for the zero test below: strtod returns 0 both for a written zero and for a number too
  // small to hold. The test also refuses "-0" and ".0".
  const char first = *p;
  char* end = nullptr;
  const double v = CStrtod(p, &end);
  *value = v;
  if (end == p) return false;
  if (v == 0 && first != '0') return false;
  // strtod accepts words such as "inf" and "nan" and returns infinity for a number too large to
  // hold.
  if (!std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Any other text after the number refuses the entry: "12 mm" returns false, although value
  // already holds 12.
  return *end == '\0';
}

double StringToDouble(const char* text, int* error) {
  if (error) *error = 0;
  if (text == nullptr) {
    if (error) *error = 1;
    return 0;
  }
  // Text after the number is ignored here, unlike in ParseNumber: "12 mm" gives 12 without an
  // error.
  const double v = CStrtod(text, nullptr);
  // Only a zero result is ambiguous, so the text is scanned again to tell a written zero from no
  // number. The error pointer may be null.
  if (v == 0) {
    float scanned = 0;
    if (std::sscanf(text, "%g", &scanned) != 1 && error) *error = 1;
  }
  return v;
}
