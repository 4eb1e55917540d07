#pragma once
// Stored values are in SI units; the user sees IP or SI units, chosen by theUnitSystem.
// Quantity codes 1..30 convert and carry labels; 0 and any other code (31 and up, such as the
// formatter's 253) never convert; codes with bit 0x1000 are enumerations shown as text.
// Range-check kinds test the stored value after conversion (see FromDisplayUnits).
#include <exception>
#include <string>

// The shown unit system: 0 IP, 1 SI (1 until the settings are read).
extern int theUnitSystem;
// "IP" and "SI", indexed by the system.
extern const char* const theUnitSystemNames[2];

// Thrown by FromDisplayUnits after a failed range check has shown its message: it ends a
// dialog's data exchange and leaves the entered text in place.
class CUserException : public std::exception {
 public:
  const char* what() const noexcept override { return "value refused by its range check"; }
};

// Stored -> shown, truncated toward zero to decimals (0..10; negative: untruncated).
double ToDisplayUnitsForSystem(int system, double stored, int quantity, int decimals);
double ToDisplayUnits(double stored, int quantity, int decimals);
// Shown (current system) -> stored, then the range check of kind check. A failed check shows
// its message box (also in collecting mode) and throws CUserException.
double FromDisplayUnits(double shown, int quantity, int check);
// The string id of the message of a failed range check of kind check, 0 when x passes.
unsigned RangeCheckMessageId(double stored, int check);
// The range the quantity itself allows, whatever the field's check: a temperature (codes 1 and 2)
// above absolute zero. The message's string id, or 0 when the stored value lies in it.
unsigned QuantityRangeMessageId(double stored, int quantity);
double IPToStored(double ip, int quantity);
double StoredToIP(double stored, int quantity);
// IP: IPToStored; SI: the value unchanged.
double FromIPUnitsIfIP(double value, int quantity);

// An angle in degrees (tilts, slat angles): never converted, shown with "°" in both systems.
inline constexpr int kQuantityDegrees = 31;

// Unit labels; "°" for kQuantityDegrees, "" for enumerations and other codes outside 0..30.
const char* GetUnitLabel(int quantity);
// The label as a grid's unit row shows it: a temperature in degrees ("°C", "°F"), any other
// quantity as GetUnitLabel (the plain labels stay for files and reports).
std::string GetGridUnitLabel(int quantity);
const char* GetUnitLabelForSystem(int quantity, int system);
// The current system's label, code 6 taken as 29; in SI padded with blanks to the IP label's length.
std::string GetUnitLabelCentred(int quantity);

// Text of a stored value in one process-wide buffer of 100 characters, valid until the next
// call: nearest value to the decimals (negative decimals: that many decimals, dropping a
// leading zero when the width leaves no room), "Error" for NaN or infinite values, "N/A" for
// negative values of quantity 253, a row of '*' when the text does not fit width (0: no limit).
const char* FormatValueForSystem(int system, double stored, int decimals, int quantity, int width);
const char* FormatValue(double stored, int decimals, int quantity, int width);

// The decimals that show a stored value with `digits` significant digits in the current unit
// system (0 to 15): a gas viscosity of some 1e-5 gets its digits, a specific heat of some 1000
// no digits past those a single-precision value holds. Zero, NaN and infinite values get
// digits - 1.
int DecimalsForSignificantDigits(double stored, int quantity, int digits);

// Display text of an enumerated value (codes 0x1001..0x1006).
std::string GetEnumText(int value, int code);

// An entered number: blanks and tabs around it, nothing else. The number read is written to
// value in every case. Zero must be written with a leading digit 0; infinities and NaN are
// refused.
bool ParseNumber(const char* text, double* value);
// The standard conversion; *error 1 when the text holds no number at all.
double StringToDouble(const char* text, int* error);
