// Reading the F4 glazing-system library: the blocks of the program's own F4 export.
#include "kalde/F4Library.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "base/MessageRoutines.h"
#include "platform/archive/TextCodec.h"

namespace {

// Offsets of the system block (the export's layout).
constexpr std::size_t kID = 0, kName = 12, kNameUnits = 256, kLayers = 524, kThickness = 540, kLayerIDs = 544,
                      kLayerStatus = 604;
constexpr int kMaxF4Layers = 6;
constexpr int kFlippedLayer = 0x2;
const char16_t kTitle[] = u"FENRIK4 Glazing System Library";

using Block = std::vector<std::uint8_t>;

// Bytes are combined low byte first, so the result does not depend on the byte order of the
// machine. The caller keeps at + 1 inside the block.
std::uint16_t Get16(const Block& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// Each byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or more
// shifted by 24 would run into the sign bit.
std::uint32_t Get32(const Block& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
float GetFloat(const Block& b, std::size_t at) {
  const std::uint32_t bits = Get32(b, at);
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
// Stops at the first zero unit or after units characters. A name of the full 256 units ends at
// byte 12 + 512 = 524, just where the layer count begins.
std::u16string GetText(const Block& b, std::size_t at, std::size_t units) {
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t c = static_cast<char16_t>(Get16(b, at + 2 * i));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// A block cut short counts as the end of the file, so trailing bytes that do not fill a block are
// ignored.
bool ReadBlock(std::istream& in, Block& block) {
  block.assign(kF4BlockBytes, 0);
  in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
  return static_cast<std::size_t>(in.gcount()) == kF4BlockBytes;
}

// The systems of the file whose ID is id (every one when all); false, with a message, for a
// file that is not an F4 glazing-system library or a damaged block.
bool ReadSystems(std::istream& in, bool all, int id, std::vector<std::unique_ptr<CGlazingSystem>>& systems) {
  Block block;
  if (!ReadBlock(in, block) || GetText(block, 0, 40) != kTitle || Get16(block, 80) != 3) {
    ShowMessage("The file is not a FENRIK4 glazing-system library.");
    return false;
  }
  for (int n = 1; ReadBlock(in, block); ++n) {
    const auto systemID = static_cast<std::int32_t>(Get32(block, kID));
    // Other systems are passed over before their layer count is checked, so a request for one ID
    // is not refused because of a damaged block with another ID.
    if (!all && systemID != id) continue;
    const int layers = static_cast<std::int16_t>(Get16(block, kLayers));
    if (layers < 1 || layers > kMaxF4Layers) {
      ShowMessage("Glazing system " + std::to_string(n) + " of the FENRIK4 library has " + std::to_string(layers) +
                  " layers; 1 to " + std::to_string(kMaxF4Layers) + " are possible.");
      return false;
    }
    CGlazingSystem::CalculationResults r;
    r.id = systemID;
    r.name = fenrik::text::Utf16ToUtf8(GetText(block, kName, kNameUnits));
    r.layerCount = layers;
    // The block holds no temperatures: 0 degrees C stand in for them.
    for (int c = 0; c < 2; ++c) r.interiorTemperatureK[c] = r.exteriorTemperatureK[c] = 273.15f;
    for (int i = 0; i < layers; ++i) {
      auto& l = r.layers[i];
      l.id = static_cast<std::int32_t>(Get32(block, kLayerIDs + 4 * static_cast<std::size_t>(i)));
      l.surfaceTemperatureK[0] = l.surfaceTemperatureK[1] = 273.15f;
      const bool flipped = (Get16(block, kLayerStatus + 2 * static_cast<std::size_t>(i)) & kFlippedLayer) != 0;
      // The emissivities carry the layer ID here, negative for a flipped layer: ID 102 flipped
      // gives -102. CGlazingSystem::ResetEmissivities later puts the default emissivity in their
      // place.
      l.emissivity[0] = l.emissivity[1] = static_cast<float>(flipped ? -l.id : l.id);
    }
    // Without results: no U-factor and no gap conductivities.
    r.uFactor[0] = -1.0f;
    for (int i = 0; i + 1 < layers; ++i) {
      r.gaps[i].conductivity = -1.0f;
      r.gaps[i].gasCode = 1;
    }
    auto system = std::make_unique<CGlazingSystem>(r);
    system->m_fromF4Library = true;
    const float thickness = GetFloat(block, kThickness);
    // A NaN fails both comparisons and becomes 0 as well. GetTotalThickness falls back on this
    // value when the layers and gaps add up to 0.
    system->m_libraryThickness = thickness > 0 && thickness < 1e6f ? thickness : 0.0f;
    systems.push_back(std::move(system));
  }
  return true;
}

}  // namespace

int GetLibraryFileKind(const std::string& path) {
  // Without this test the subtraction below would wrap around for a short path.
  if (path.size() < 4) return 1;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".mdb" ? 2 : 1;
}

CGlazingSystem* ReadF4Library(std::istream& file) {
  std::vector<std::unique_ptr<CGlazingSystem>> systems;
  // The systems are gathered apart and appended only after the whole file was accepted, so a bad
  // block halfway leaves the global list as it was.
  if (!ReadSystems(file, true, 0, systems) || systems.empty()) return nullptr;
  // Moving the unique_ptr into the list does not move the system itself, so this pointer stays
  // valid.
  CGlazingSystem* last = systems.back().get();
  for (auto& s : systems) theGlazingSystemList.Append(std::move(s));
  return last;
}

std::unique_ptr<CGlazingSystem> ReadF4Library(std::istream& file, int id) {
  std::vector<std::unique_ptr<CGlazingSystem>> systems;
  if (!ReadSystems(file, false, id, systems) || systems.empty()) return nullptr;
  return std::move(systems.back());
}
