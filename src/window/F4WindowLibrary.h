#pragma once
// Encoding of the F4 window library file's header and records.
#include <array>
#include <cstdint>
#include <string>

struct F4WindowRecord;

inline constexpr std::size_t kF4WindowBlockSize = 270;
inline constexpr int kF4WindowNameUnits = 132;

std::array<unsigned char, kF4WindowBlockSize> EncodeF4WindowHeader();
// The first 270 bytes of the engine's window record.
std::array<unsigned char, kF4WindowBlockSize> EncodeF4WindowRecord(const F4WindowRecord& record);
// The head of the engine's window record: the low 16 status bits, the timestamp and the name
// cut to 255 code units and NUL-terminated.
void FillF4WindowHead(F4WindowRecord& record, std::int32_t status, std::int32_t timestamp, const std::u16string& name);
