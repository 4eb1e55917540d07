#pragma once
// A three-part version number (major, minor, build) of an installed or offered component, and
// the splitting of version and date texts into whole numbers.
#include <cstdint>
#include <string>
#include <vector>

namespace updater {

class VersionNumber {
 public:
  VersionNumber() = default;
  // Each field is stored as an unsigned 32-bit number: -1 gives 4294967295, so the version
  // (-1, -1, -1) is higher than every other.
  VersionNumber(int major, int minor, int build)
      : m_major(static_cast<std::uint32_t>(major)),
        m_minor(static_cast<std::uint32_t>(minor)),
        m_build(static_cast<std::uint32_t>(build)) {}

  std::uint32_t Major() const { return m_major; }
  std::uint32_t Minor() const { return m_minor; }
  std::uint32_t Build() const { return m_build; }

  bool operator==(const VersionNumber& o) const = default;
  // Major first, then minor, then build, as unsigned numbers.
  bool operator<(const VersionNumber& o) const;
  // "major.minor.build" in decimal.
  std::string ToString() const;

 private:
  std::uint32_t m_major = 0;
  std::uint32_t m_minor = 0;
  std::uint32_t m_build = 0;
};

// The pieces of text around every occurrence of separator (searched left to right, without
// overlap; empty pieces included), each converted to a 32-bit integer as a whole (optional
// sign, decimal digits). std::invalid_argument or std::out_of_range when a piece is no such
// number.
std::vector<int> SplitString(const std::string& text, const std::string& separator);

// A whole text as a 32-bit decimal integer with an optional sign; false otherwise.
bool ParseWholeInt(const std::string& text, int& value);

}  // namespace updater
