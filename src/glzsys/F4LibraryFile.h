#pragma once
// The glazing-system library file of the older F4 program generation (".f4"): fixed blocks of
// 620 bytes, one header block, then one block per glazing system. Little-endian numbers,
// UTF-16LE texts.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr std::size_t kF4LibraryBlockSize = 620;
inline constexpr int kF4LibraryMaxLayers = 6;

using F4LibraryBlock = std::array<std::uint8_t, kF4LibraryBlockSize>;

// What a glazing system's block holds, taken from its calculation record.
struct F4LibraryEntry {
  std::int32_t ID = 0;
  std::int16_t Status = 0;
  std::int32_t Timestamp = 0;
  std::u16string Name;  // at most 255 units are written
  std::int16_t NLayers = 0;
  std::int32_t EnvConditions = 0;  // the low 16 bits are written
  std::int32_t EnvTimestamp = 0;
  float Tilt = 0.0f;
  float Keff = 0.0f;
  float Thickness = 0.0f;
  std::array<std::int32_t, 10> LayerID{};
  std::array<std::int32_t, 10> LayerTimestamp{};  // the low 16 bits are written
  std::array<std::int16_t, 10> LayerStatus{};     // layers 1 to 8 are written
};

F4LibraryBlock EncodeF4LibraryHeader();
F4LibraryBlock EncodeF4LibraryEntry(const F4LibraryEntry& entry);

// Opens path for writing (replacing the file), stores the handle into *file and writes the
// header block. A file that cannot be opened or written shows a message naming the path and
// gives false (*file is then null).
bool OpenF4Library(std::FILE** file, const std::string& path);
// Writes one system's block at the file's end; a null file or a failed write shows a message
// and gives false.
bool WriteF4LibraryEntry(std::FILE* file, const F4LibraryEntry& entry);
