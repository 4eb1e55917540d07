/*
 * Computes running checksums with a table-driven CRC. The table is built at compile time, and each
 * typed function lays its value out as bytes by shifts, so the result does not depend on the
 * machine's byte order. There is no stored state: the caller passes each result on as the next
 * call's running value.
 */
#include "platform/tallyx/Tallyx.h"

#include <array>
#include <cstring>

namespace {

// Entry n is the register after byte n has gone through eight single-bit steps.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

// Raw register update over bytes (no pre- or post-inversion).
inline std::uint32_t Feed(std::uint32_t c, const unsigned char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) c = kTable[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
  return c;
}

// The closing inversion of one call and the opening one of the next cancel, so two pieces summed
// in turn equal their joined bytes.
inline std::int32_t Chain(std::int32_t running, const unsigned char* bytes, std::size_t n) {
  const std::uint32_t c = ~Feed(~static_cast<std::uint32_t>(running), bytes, n);
  return static_cast<std::int32_t>(c);
}

inline void PutLE32(std::uint32_t v, unsigned char* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

std::int32_t SumString(const char16_t* text, std::int32_t running) {
  std::uint32_t c = ~static_cast<std::uint32_t>(running);
  unsigned char unit[2];
  if (text) {
    for (const char16_t* p = text; *p; ++p) {
      unit[0] = static_cast<unsigned char>(*p & 0xFFu);
      unit[1] = static_cast<unsigned char>(*p >> 8);
      c = Feed(c, unit, 2);
    }
  }
  // A null text and an empty one therefore sum alike: both feed just these two zero bytes.
  unit[0] = unit[1] = 0;
  c = Feed(c, unit, 2);
  return static_cast<std::int32_t>(~c);
}

std::int32_t SumFloat(float value, std::int32_t running) {
  std::uint32_t bits;
  // The bit pattern is summed, not the number, so 0.0 and -0.0 differ.
  std::memcpy(&bits, &value, sizeof bits);
  unsigned char b[4];
  PutLE32(bits, b);
  return Chain(running, b, 4);
}

std::int32_t SumDouble(double value, std::int32_t running) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  unsigned char b[8];
  PutLE32(static_cast<std::uint32_t>(bits), b);
  PutLE32(static_cast<std::uint32_t>(bits >> 32), b + 4);
  return Chain(running, b, 8);
}

std::int32_t SumLong(std::int32_t value, std::int32_t running) {
  unsigned char b[4];
  PutLE32(static_cast<std::uint32_t>(value), b);
  return Chain(running, b, 4);
}

std::int32_t SumBool(bool value, std::int32_t running) { return SumLong(value ? 1 : 0, running); }

std::int32_t Mask(std::int32_t running) {
  std::uint32_t h = static_cast<std::uint32_t>(running);
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return static_cast<std::int32_t>(h);
}
