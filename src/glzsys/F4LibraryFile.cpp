/*
 * Encodes glazing systems into fixed-size blocks and writes them to a library file. OpenF4Library
 * must succeed first, as it creates the file and puts the header block in front; each
 * WriteF4LibraryEntry then adds one block through the same handle. The caller owns that handle
 * after a successful open and has to close it, since no code here does so on that path.
 */
#include "glzsys/F4LibraryFile.h"

#include <cstring>

#include "base/MessageRoutines.h"
#include "base/Utilities.h"
#include "glzsys/GlzSysTexts.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

constexpr char16_t kTitle[] = u"FENRIK4 Glazing System Library";
constexpr std::int16_t kFormatVersion = 3;

// Bytes are placed by shifting, low byte first, so the file does not depend on the host's byte
// order: 0x1234 is stored as 34 12.
void Put16(F4LibraryBlock& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(F4LibraryBlock& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

void PutFloat(F4LibraryBlock& b, std::size_t at, float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  Put32(b, at, bits);
}

// A zero-terminated, zero-padded UTF-16LE text in a field of units code units.
void PutText(F4LibraryBlock& b, std::size_t at, std::size_t units, const std::u16string& text) {
  // One unit is held back for the terminator, so units must be at least 1. Neither terminator nor
  // padding is written; both rely on the block having been zeroed beforehand.
  const std::size_t n = std::min(text.size(), units - 1);
  for (std::size_t i = 0; i < n; ++i) Put16(b, at + 2 * i, static_cast<std::uint16_t>(text[i]));
}

bool WriteBlock(std::FILE* file, const F4LibraryBlock& block) {
  // Flushing after every block makes a failure to hand buffered data on show up in this call
  // rather than at a later write or at closing.
  return file && std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0;
}

}  // namespace

F4LibraryBlock EncodeF4LibraryHeader() {
  F4LibraryBlock b{};
  PutText(b, 0, 40, kTitle);
  // The title field takes 40 units of 2 bytes, so the version starts at byte 80.
  Put16(b, 80, static_cast<std::uint16_t>(kFormatVersion));
  return b;
}

F4LibraryBlock EncodeF4LibraryEntry(const F4LibraryEntry& e) {
  // The braces zero the block, which bytes 6 and 7 and the unused end of the name depend on.
  F4LibraryBlock b{};
  Put32(b, 0, static_cast<std::uint32_t>(e.ID));
  Put16(b, 4, static_cast<std::uint16_t>(e.Status));
  Put32(b, 8, static_cast<std::uint32_t>(e.Timestamp));
  // 256 units from byte 12 end at byte 524, where the layer count follows.
  PutText(b, 12, 256, e.Name);
  Put16(b, 524, static_cast<std::uint16_t>(e.NLayers));
  Put16(b, 526, static_cast<std::uint16_t>(e.EnvConditions & 0xFFFF));
  Put32(b, 528, static_cast<std::uint32_t>(e.EnvTimestamp));
  PutFloat(b, 532, e.Tilt);
  PutFloat(b, 536, e.Keff);
  PutFloat(b, 540, e.Thickness);
  for (int i = 0; i < 10; ++i) Put32(b, 544 + 4 * i, static_cast<std::uint32_t>(e.LayerID[i]));
  for (int i = 0; i < 10; ++i) Put16(b, 584 + 2 * i, static_cast<std::uint16_t>(e.LayerTimestamp[i] & 0xFFFF));
  // Eight entries of 2 bytes from byte 604 end exactly at 620, the block size; a ninth would run
  // past the array.
  for (int i = 0; i < 8; ++i) Put16(b, 604 + 2 * i, static_cast<std::uint16_t>(e.LayerStatus[i]));
  return b;
}

bool OpenF4Library(std::FILE** file, const std::string& path) {
  UseGlzSysTexts();
  *file = OpenOutputFile(path, "wb");
  if (!*file) {
    ShowMessage(LoadResString(262) + path);
    return false;
  }
  if (!WriteBlock(*file, EncodeF4LibraryHeader())) {
    // The handle is closed and cleared here, so after a failure the caller has nothing to close.
    std::fclose(*file);
    *file = nullptr;
    ShowMessage("Error writing to disk.  Possible Disk Full Error.\n" + path);
    return false;
  }
  return true;
}

bool WriteF4LibraryEntry(std::FILE* file, const F4LibraryEntry& entry) {
  if (!file) {
    ShowMessage("The glazing-system library file is not open; nothing was written.");
    return false;
  }
  if (!WriteBlock(file, EncodeF4LibraryEntry(entry))) {
    ShowMessage("Error writing to disk.  Possible Disk Full Error.");
    return false;
  }
  return true;
}
