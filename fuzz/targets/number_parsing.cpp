// Number text: every parser of entered and stored numbers, and the promise that whatever the
// value formatter writes, the parser reads back.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "FuzzSupport.h"
#include "base/IniFile.h"
#include "base/Units.h"
#include "glzsys/bsdf/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fenrik::fuzz::Text(data, size);
  double value = 0.0;
  const bool parsed = ParseNumber(text.c_str(), &value);
  int error = 0;
  StringToDouble(text.c_str(), &error);
  try { IniFile::ParseDouble(text); } catch (const std::exception&) {}
  try { IniFile::ParseFloat(text); } catch (const std::exception&) {}
  try { IniFile::ParseInt(text); } catch (const std::exception&) {}
  double whole = 0.0;
  int count = 0;
  fenrik::bsdf_text::WholeNumber(text, whole);
  fenrik::bsdf_text::WholeInt(text, count);
  if (!parsed || !std::isfinite(value) || size == 0) return 0;
  // The first byte picks the decimals and the quantity of the shown value.
  const int decimals = data[0] % 8;
  const int quantity = (data[0] / 8) % 31;
  for (int system = 0; system < 2; ++system) {
    const std::string shown = FormatValueForSystem(system, value, decimals, quantity, 0);
    if (shown == "Error" || shown.find('*') != std::string::npos) continue;
    double back = 0.0;
    if (!ParseNumber(shown.c_str(), &back)) __builtin_trap();
    if (shown[0] == '-' && back == 0.0) __builtin_trap();  // no minus sign on a zero
  }
  return 0;
}
