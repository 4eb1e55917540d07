#pragma once
// Number text of the basis and BSDF files: the whole text (blanks around allowed) in the C
// locale, whatever locale the program runs in.
#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

namespace fenrik::bsdf_text {

inline std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

template <typename T>
bool WholeNumberOf(const std::string& text, T& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const char* begin = t.data();
  if (*begin == '+') ++begin;
  const auto result = std::from_chars(begin, t.data() + t.size(), value);
  if (result.ec != std::errc() || result.ptr != t.data() + t.size()) return false;
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(value);
  return true;
}

inline bool WholeNumber(const std::string& text, double& value) { return WholeNumberOf(text, value); }
inline bool WholeInt(const std::string& text, int& value) { return WholeNumberOf(text, value); }

}  // namespace fenrik::bsdf_text
