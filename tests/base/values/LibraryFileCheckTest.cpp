// The check of a file a library names, before it is opened: only a regular file of a plausible
// size passes; anything else is named with what it is.
#include "base/LibraryFileCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// Lays out one temporary folder with a 100-byte file, links, a folder and a pipe, then compares
// what LibraryFileProblem says of each path, under a given size limit, with the expected start of
// its message.
TEST(LibraryFileCheck, OnlyARegularFileOfAPlausibleSizePasses) {
  char pattern[] = "/tmp/fenrik-file-check-XXXXXX";
  // mkdtemp writes the name it made over the X's, so pattern must be a writable array.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "layer.xml") << std::string(100, 'x');
  fs::create_symlink(dir / "layer.xml", dir / "link.xml");
  fs::create_directory(dir / "folder.xml");
  // Nothing writes to this pipe, so a plain open for reading would hang the test.
  ASSERT_EQ(mkfifo((dir / "pipe.xml").c_str(), 0600), 0);
  // Reading this device never reaches an end, so its kind has to refuse it, not its length.
  fs::create_symlink("/dev/zero", dir / "zero.xml");
  const struct {
    fs::path path;
    // Inclusive: the 100-byte file passes at 100 and is refused at 99.
    std::uintmax_t largest;
    std::string says;  // "" for a file that passes
  } cases[] = {
      {dir / "layer.xml", kLargestLibraryFile, ""},
      {dir / "layer.xml", 100, ""},
      {dir / "link.xml", kLargestLibraryFile, ""},
      {dir / "layer.xml", 99, (dir / "layer.xml").string() + " holds 100 bytes, more than the 99 bytes"},
      {dir / "missing.xml", kLargestLibraryFile, (dir / "missing.xml").string() + " doesn't exist."},
      {dir / "folder.xml", kLargestLibraryFile, (dir / "folder.xml").string() + " is a folder, not a file."},
      {dir / "pipe.xml", kLargestLibraryFile,
       (dir / "pipe.xml").string() + " is not a regular file (a device, a pipe or a socket)."},
      {dir / "zero.xml", kLargestLibraryFile,
       (dir / "zero.xml").string() + " is not a regular file (a device, a pipe or a socket)."},
      {"", kLargestLibraryFile, " doesn't exist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string() + " / " + std::to_string(c.largest));
    const std::string problem = LibraryFileProblem(c.path.string(), c.largest);
    // Compared whole, since an empty prefix would match any message.
    if (c.says.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_EQ(problem.rfind(c.says, 0), 0u) << problem;
    }
  }
  fs::remove_all(dir);
}
