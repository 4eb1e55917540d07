/*
 * Orders and prints three-part versions and turns text into whole numbers, with ParseWholeInt as
 * the strict converter that SplitString applies to each piece.
 */
#include "updater/VersionNumber.h"

#include <charconv>
#include <stdexcept>
#include <tuple>

namespace updater {

bool VersionNumber::operator<(const VersionNumber& o) const {
  // Compares numbers, not text, so 7.10.0 is higher than 7.9.5.
  return std::tie(m_major, m_minor, m_build) < std::tie(o.m_major, o.m_minor, o.m_build);
}

std::string VersionNumber::ToString() const {
  return std::to_string(m_major) + "." + std::to_string(m_minor) + "." + std::to_string(m_build);
}

bool ParseWholeInt(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes '-' but not '+'
  if (first == last || *first == '+') return false;
  int v = 0;
  const auto [end, ec] = std::from_chars(first, last, v);
  // Rejects overflow and trailing characters such as "12a"; value is written only on success.
  if (ec != std::errc() || end != last) return false;
  value = v;
  return true;
}

std::vector<int> SplitString(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  // An empty separator would be found at the same position forever, so the whole text is taken as
  // one piece.
  if (separator.empty()) {
    pieces.push_back(text);
  } else {
    std::size_t start = 0;
    for (;;) {
      const std::size_t at = text.find(separator, start);
      if (at == std::string::npos) {
        // The rest after the last separator is a piece even when empty: "7.1." ends in an empty
        // piece, which then raises invalid_argument.
        pieces.push_back(text.substr(start));
        break;
      }
      pieces.push_back(text.substr(start, at - start));
      start = at + separator.size();
    }
  }
  std::vector<int> numbers;
  numbers.reserve(pieces.size());
  for (const std::string& piece : pieces) {
    int v = 0;
    if (!ParseWholeInt(piece, v)) {
      // Tell a number that is too large from a text that is none.
      const bool digits = !piece.empty() && piece.find_first_not_of("+-0123456789") == std::string::npos;
      if (digits) throw std::out_of_range("version number out of range: " + piece);
      throw std::invalid_argument("not a whole number: \"" + piece + "\"");
    }
    numbers.push_back(v);
  }
  return numbers;
}

}  // namespace updater
