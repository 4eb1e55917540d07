// The F4 window library file: a 270-byte header and one 270-byte record per window (16-bit
// status, 32-bit timestamp, the name in UTF-16 in 132 code units), little-endian.
#include <algorithm>
#include <cstring>

#include "glzsys/engine/F4Model.h"
#include "platform/archive/TextCodec.h"
#include "window/F5Set.h"
#include "window/F4WindowLibrary.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

// Low byte first whatever the host's byte order, so the file stays little-endian: 0x1234 is stored
// as 34 12.
void Put16(unsigned char* at, std::uint16_t v) {
  at[0] = static_cast<unsigned char>(v & 0xFF);
  at[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFF);
}

}  // namespace

std::array<unsigned char, kF4WindowBlockSize> EncodeF4WindowHeader() {
  std::array<unsigned char, kF4WindowBlockSize> out{};
  const char* title = "FENRIK4 Window Library";
  // The 22 characters widen to 16-bit units in bytes 0 to 43; bytes 44 to 79 keep the zeros of the
  // array's initialisation.
  for (std::size_t k = 0; title[k]; ++k) Put16(&out[2 * k], static_cast<unsigned char>(title[k]));
  Put16(&out[80], 2);
  return out;
}

std::array<unsigned char, kF4WindowBlockSize> EncodeF4WindowRecord(const F4WindowRecord& record) {
  std::array<unsigned char, kF4WindowBlockSize> out{};
  Put16(&out[0], static_cast<std::uint16_t>(record.Status));
  Put32(&out[2], static_cast<std::uint32_t>(record.Timestamp));
  // Unit 131 lands on bytes 268 and 269, the last of the block. All 132 units are written, so a
  // longer name is cut here.
  for (int k = 0; k < kF4WindowNameUnits; ++k) Put16(&out[6 + 2 * k], record.Name[k]);
  return out;
}

void FillF4WindowHead(F4WindowRecord& record, std::int32_t status, std::int32_t timestamp, const std::u16string& name) {
  record.Status = static_cast<std::int16_t>(status & 0xFFFF);
  record.Timestamp = timestamp;
  // Clears what an earlier name left, because EncodeF4WindowRecord also writes the units past the
  // end of a short name.
  std::memset(record.Name, 0, sizeof(record.Name));
  const std::size_t n = std::min<std::size_t>(name.size(), 255);
  for (std::size_t k = 0; k < n; ++k) record.Name[k] = name[k];
}

// The caller keeps the stream: a call with newFile hands it back through file, and later calls
// append one record each at its current position.
void CF5Set::ExportToF4Library(std::FILE** file, bool newFile, const std::string& path) {
  if (file == nullptr) return;
  if (newFile) {
    *file = OpenOutputFile(path, "wb");
    if (*file == nullptr) return;
    std::fseek(*file, 0, SEEK_SET);
    const auto header = EncodeF4WindowHeader();
    std::fwrite(header.data(), 1, header.size(), *file);
  }
  if (*file == nullptr) return;
  F4WindowRecord record;
  FillF4WindowHead(record, m_Status, m_Timestamp, fenrik::text::Utf8ToUtf16(m_Name));
  const auto bytes = EncodeF4WindowRecord(record);
  std::fwrite(bytes.data(), 1, bytes.size(), *file);
}
