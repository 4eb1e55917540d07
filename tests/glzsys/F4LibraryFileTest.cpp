/*
 * Checks the binary library file against a second, independent description of its layout. Bytes
 * builds the expected content field by field, ExpectEntry lays out one system with it, and the
 * result is compared with what OpenF4Library and WriteF4LibraryEntry put on disk. OpenF4Library
 * writes the header, so it comes before the entries, and the file must be closed before it is read
 * back. Other tests cover an overlong name and failures to open or write.
 */
#include "glzsys/F4LibraryFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/ScriptedUserInterface.h"

namespace {

// The file's layout, byte by byte, as the format describes it.
struct Bytes {
  std::vector<std::uint8_t> b;
  void u8(std::uint8_t v) { b.push_back(v); }
  // Low byte first, whatever the byte order of the machine running the test. The cast to unsigned
  // keeps the shift free of sign extension.
  void i16(std::int16_t v) {
    u8(static_cast<std::uint8_t>(v & 0xFF));
    u8(static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF));
  }
  void i32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF));
  }
  void f32(float f) {
    std::int32_t v;
    std::memcpy(&v, &f, 4);
    i32(v);
  }
  // Writes a fixed field of 16-bit units. At most units - 1 characters are taken, so at least one
  // zero always ends the text.
  void text(const char* ascii, int units) {
    int n = 0;
    for (; ascii[n] && n < units - 1; ++n) i16(static_cast<std::int16_t>(ascii[n]));
    for (; n < units; ++n) i16(0);
  }
  void zeros(int n) { b.insert(b.end(), static_cast<std::size_t>(n), 0); }
};

// Some values are deliberately wider than their fields in the file, so that a missing cut shows up
// in the comparison.
F4LibraryEntry Entry(std::int32_t id, const char* name, std::int16_t layers) {
  F4LibraryEntry e;
  e.ID = id;
  e.Status = 0x812;
  e.Timestamp = 1700000000 + id;
  for (const char* p = name; *p; ++p) e.Name.push_back(static_cast<char16_t>(*p));
  e.NLayers = layers;
  e.EnvConditions = 0x10002;  // only the low 16 bits are written
  e.EnvTimestamp = 1600000000;
  e.Tilt = 90.0f;
  e.Keff = 0.0264f;
  e.Thickness = 17.7f;
  for (int i = 0; i < 10; ++i) {
    e.LayerID[i] = i < layers ? 100 * id + i : 0;
    e.LayerTimestamp[i] = i < layers ? 0x12345678 + i : 0;
    e.LayerStatus[i] = static_cast<std::int16_t>(i < layers ? (i == 1 ? 0x2 : 0x0) : 0);
  }
  e.LayerStatus[9] = 0x77;  // beyond the eight stored
  return e;
}

// The fields add up to 620 bytes, of which the name takes 512. Layer timestamps keep their low 16
// bits, so 0x12345678 is stored as 0x5678.
void ExpectEntry(Bytes& x, const F4LibraryEntry& e, const char* name) {
  x.i32(e.ID);
  x.i16(e.Status);
  x.zeros(2);
  x.i32(e.Timestamp);
  x.text(name, 256);
  x.i16(e.NLayers);
  x.i16(0x0002);
  x.i32(e.EnvTimestamp);
  x.f32(e.Tilt);
  x.f32(e.Keff);
  x.f32(e.Thickness);
  for (int i = 0; i < 10; ++i) x.i32(e.LayerID[i]);
  for (int i = 0; i < 10; ++i) x.i16(static_cast<std::int16_t>(e.LayerTimestamp[i] & 0xFFFF));
  for (int i = 0; i < 8; ++i) x.i16(e.LayerStatus[i]);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Iterators do not convert to bytes, so the braces select the vector's range constructor.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process ID keeps test runs going on at the same time from sharing a file.
std::filesystem::path TempFile(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string("fenrik-f4-") + std::to_string(::getpid()) + name);
}

}  // namespace

TEST(F4LibraryFile, TwoSystemsMatchTheLayout) {
  const auto path = TempFile("two.f4");
  std::FILE* file = nullptr;
  ASSERT_TRUE(OpenF4Library(&file, path.string()));
  ASSERT_NE(file, nullptr);
  const F4LibraryEntry a = Entry(3, "Double clear", 2);
  const F4LibraryEntry b = Entry(1234567, "Triple low-e, argon", 3);
  ASSERT_TRUE(WriteF4LibraryEntry(file, a));
  ASSERT_TRUE(WriteF4LibraryEntry(file, b));
  std::fclose(file);

  Bytes x;
  x.text("FENRIK4 Glazing System Library", 40);
  x.i16(3);
  x.zeros(538);
  ExpectEntry(x, a, "Double clear");
  ExpectEntry(x, b, "Triple low-e, argon");
  // A header of 80 + 2 + 538 = 620 bytes and two entries of 620 make 1860.
  ASSERT_EQ(x.b.size(), 1860u);
  const auto bytes = ReadFile(path);
  EXPECT_EQ(bytes.size(), 1860u);
  EXPECT_EQ(bytes, x.b);
  std::filesystem::remove(path);
}

TEST(F4LibraryFile, LongNameFillsTheFieldUpToItsTerminator) {
  F4LibraryEntry e = Entry(1, "", 1);
  e.Name = std::u16string(300, u'n');
  const F4LibraryBlock block = EncodeF4LibraryEntry(e);
  // The name starts at byte 12, two bytes per character. 255 of the 300 characters fit, the
  // terminator lies at 522 and 523, and NLayers follows at 524.
  for (int i = 0; i < 255; ++i) EXPECT_EQ(block[12 + 2 * i], 'n') << i;
  EXPECT_EQ(block[12 + 2 * 255], 0);
  EXPECT_EQ(block[12 + 2 * 255 + 1], 0);
  EXPECT_EQ(block[524], 1);  // NLayers follows untouched
}

TEST(F4LibraryFile, FailuresAreReported) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  // A non-null start value proves that a failed open resets the pointer.
  std::FILE* file = reinterpret_cast<std::FILE*>(1);
  const std::string missing = (TempFile("no-such-folder") / "x.f4").string();
  EXPECT_FALSE(OpenF4Library(&file, missing));
  EXPECT_EQ(file, nullptr);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_NE(ui.CallsOf("MessageBox")[0].text.find(missing), std::string::npos);
  EXPECT_FALSE(WriteF4LibraryEntry(nullptr, Entry(1, "a", 2)));
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 2u);
  // A full disk: the header write fails.
  if (std::filesystem::exists("/dev/full")) {
    // This device opens normally but refuses written data. So small a header usually waits in the
    // stream's buffer, so the error appears only once it is flushed.
    EXPECT_FALSE(OpenF4Library(&file, "/dev/full"));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(ui.CallsOf("MessageBox").size(), 3u);
  }
}
