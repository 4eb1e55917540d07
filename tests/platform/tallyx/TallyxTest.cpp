// The record checksum: the published CRC-32 check values, order sensitivity, and that every
// kind of datum moves the running value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/tallyx/Tallyx.h"

namespace {
std::int32_t Ascii4(const char* s) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24);
}
}  // namespace

TEST(Tallyx, ChainsAsCrc32OfTheBytes) {
  // CRC-32 of the ASCII bytes "1234" and "12345678", fed as little-endian 32-bit words.
  EXPECT_EQ(static_cast<std::uint32_t>(SumLong(Ascii4("1234"), 0)), 0x9BE3E0A3u);
  EXPECT_EQ(static_cast<std::uint32_t>(SumLong(Ascii4("5678"), SumLong(Ascii4("1234"), 0))), 0x9AE0DAAFu);
  // A single whose bit pattern spells the same bytes gives the same value.
  const std::int32_t word = Ascii4("1234");
  float f;
  static_assert(sizeof f == sizeof word);
  std::memcpy(&f, &word, sizeof f);
  EXPECT_EQ(SumFloat(f, 0), SumLong(word, 0));
}

TEST(Tallyx, OrderAndBoundariesMatter) {
  const std::int32_t ab_c = SumString(u"c", SumString(u"ab", 0));
  const std::int32_t a_bc = SumString(u"bc", SumString(u"a", 0));
  EXPECT_NE(ab_c, a_bc);
  EXPECT_NE(SumFloat(2.0f, SumFloat(1.0f, 0)), SumFloat(1.0f, SumFloat(2.0f, 0)));
  EXPECT_NE(SumString(u"", 0), 0);  // the terminator counts
  EXPECT_EQ(SumString(nullptr, 7), SumString(u"", 7));
}

TEST(Tallyx, EveryKindMovesTheValueDeterministically) {
  const std::int32_t start = 12345;
  EXPECT_NE(SumDouble(0.5, start), start);
  EXPECT_NE(SumBool(true, start), SumBool(false, start));
  EXPECT_EQ(SumBool(true, start), SumLong(1, start));
  EXPECT_NE(SumFloat(0.5f, start), SumFloat(0.50001f, start));
  EXPECT_EQ(Mask(SumString(u"Clear 6mm", start)), Mask(SumString(u"Clear 6mm", start)));
  EXPECT_NE(Mask(start), start);
  EXPECT_EQ(Mask(0), 0);  // the mix keeps zero; the CRC chain never rests there by accident
}
