/*
 * Exports windows of a test library through ExportToF4Library and compares the resulting file,
 * byte for byte, with an image put together by hand. The FILE handle belongs to the test, which
 * passes its address to each export call and closes it; when the path cannot be opened, the handle
 * has to stay null.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "WindowTestLibrary.h"
#include "window/F5Set.h"

using windowtest::WindowLibrary;

namespace {

// Low byte first whatever the host's byte order; b must already hold at + 2 bytes.
void Put16(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}

}  // namespace

TEST(F4WindowLibraryTest, TwoWindowsMatchTheHandWrittenBytes) {
  WindowLibrary lib;
  lib.AddWindow(1, 102, 1000, 1000, 1, "Test", 0x110);
  const std::string longName(140, 'x');  // longer than the field: no terminating NUL
  lib.AddWindow(2, 102, 1000, 1000, 1, longName, 0x10010);
  lib.Run("UPDATE Window SET [Timestamp]=305419896 WHERE ID=2");  // 0x12345678

  const auto path = (lib.dir.path / "win.f4").string();
  std::FILE* file = nullptr;
  CF5Set w;
  w.OpenByIDs({1, 2});
  w.ExportToF4Library(&file, true, path);
  w.MoveNext();
  w.ExportToF4Library(&file, false, path);
  w.Close();
  ASSERT_NE(file, nullptr);
  // Closing flushes the buffered output, which the read below depends on.
  std::fclose(file);

  // 810 is three blocks of 270 bytes: the header and two records. Bytes not set below must be zero
  // in the file.
  std::vector<unsigned char> expected(810, 0);
  const std::string title = "FENRIK4 Window Library";
  for (std::size_t k = 0; k < title.size(); ++k) Put16(expected, 2 * k, title[k]);
  expected[80] = 2;
  // Record 1 at 270: status 0x0110, timestamp 1000 (0x3E8), "Test".
  expected[270] = 0x10;
  expected[271] = 0x01;
  expected[272] = 0xE8;
  expected[273] = 0x03;
  for (int k = 0; k < 4; ++k) Put16(expected, 276 + 2 * k, "Test"[k]);
  // Record 2 at 540: low 16 status bits only, 132 units of the name.
  expected[540] = 0x10;
  expected[542] = 0x78;
  expected[543] = 0x56;
  expected[544] = 0x34;
  expected[545] = 0x12;
  // 546 + 2 * 132 = 810, so the name fills the record to the file's last byte.
  for (int k = 0; k < 132; ++k) Put16(expected, 546 + 2 * k, 'x');

  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<unsigned char> actual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(actual, expected);
}

TEST(F4WindowLibraryTest, AnUnwritablePathWritesNothing) {
  WindowLibrary lib;
  lib.AddWindow(1, 102, 1000, 1000, 1, "Test");
  std::FILE* file = nullptr;
  CF5Set w;
  w.OpenByID(1);
  w.ExportToF4Library(&file, true, (lib.dir.path / "missing" / "win.f4").string());
  // A later window's call then has to cope with the handle still null.
  w.ExportToF4Library(&file, false, "");
  EXPECT_EQ(file, nullptr);
}
