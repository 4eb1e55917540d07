#pragma once
// Record checksums: a running 32-bit value passed through one call per datum and finished
// with Mask. The same data in the same order always give the same checksum.
//
// Algorithm (so that a reader can recompute it): the running value is a CRC-32 (IEEE 802.3,
// reflected polynomial 0xEDB88320, the chaining form crc' = ~update(~crc, bytes), so that
// one call from 0 equals the usual CRC-32 of its bytes) over
//   SumString: the UTF-16 code units of the text, each as 2 bytes little-endian, followed by
//              the terminating zero unit (so "ab","c" and "a","bc" differ);
//   SumFloat:  the 4 bytes of the IEEE-754 single, little-endian;
//   SumDouble: the 8 bytes of the IEEE-754 double, little-endian;
//   SumLong:   the 4 bytes of the 32-bit integer, little-endian;
//   SumBool:   SumLong of 1 (true) or 0 (false).
// Mask is the final mix of the 32-bit finaliser of MurmurHash3:
//   h ^= h >> 16; h *= 0x85EBCA6B; h ^= h >> 13; h *= 0xC2B2AE35; h ^= h >> 16.
// Every result is the unsigned 32-bit value reinterpreted as a signed 32-bit integer.
#include <cstdint>

std::int32_t SumString(const char16_t* text, std::int32_t running);
std::int32_t SumFloat(float value, std::int32_t running);
std::int32_t SumDouble(double value, std::int32_t running);
std::int32_t SumLong(std::int32_t value, std::int32_t running);
std::int32_t SumBool(bool value, std::int32_t running);
std::int32_t Mask(std::int32_t running);
