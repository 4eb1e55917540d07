// The files the program reads are opened without waiting: a pipe (which would keep a plain open
// waiting for a writer), a device, a folder or a missing file is refused by name, and a regular
// file, also through a link, is read whole.
#include "platform/paths/InputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../../support/PipeServer.h"

namespace fs = std::filesystem;

TEST(InputFileTest, ARegularFileIsReadWholeAndAnythingElseIsRefusedByName) {
  const fs::path dir = fs::temp_directory_path() / ("fenrik-input-file-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  // Bytes a text reader would stop at or change: a NUL, a lone CR, a byte above 127.
  const std::string bytes("[K]\r\nn=sz:a\0b\rc\xE9\n", 18);
  std::ofstream(dir / "plain.txt", std::ios::binary) << bytes;
  std::ofstream(dir / "empty.txt", std::ios::binary);
  fs::create_symlink("plain.txt", dir / "link.txt");
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  fs::create_symlink("pipe.txt", dir / "link-to-pipe.txt");
  fs::create_symlink("/dev/null", dir / "device.txt");
  fs::create_symlink("nothing.txt", dir / "dangling.txt");
  // Should the open wait on the pipe after all, a writer comes and goes at once: the read then
  // ends with an empty file and the case fails instead of hanging.
  const testing_support::PipeServer server(dir / "pipe.txt");
  const std::string notRegular = " is not a regular file (a device, a pipe or a socket).";
  const struct {
    const char* name;
    std::string read;  // the bytes read, when read
    std::string says;  // the refusal after the path, "" when read
  } cases[] = {
      {"plain.txt", bytes, ""},
      {"empty.txt", "", ""},
      {"link.txt", bytes, ""},
      {"pipe.txt", "", notRegular},
      {"link-to-pipe.txt", "", notRegular},
      {"device.txt", "", notRegular},
      {"folder", "", " is a folder, not a file."},
      {"missing.txt", "", " doesn't exist."},
      {"dangling.txt", "", " doesn't exist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    std::string read = "left from before";
    const std::string why = ReadInputFile(path, read);
    EXPECT_EQ(why, c.says.empty() ? "" : path + c.says);
    EXPECT_EQ(read, c.read);
    std::string opening;
    const int fd = OpenInputFile(path, opening);
    EXPECT_EQ(opening, why);
    EXPECT_EQ(fd >= 0, c.says.empty());
    if (fd >= 0) ::close(fd);
  }
  std::string read;
  EXPECT_EQ(ReadInputFile("", read), "An empty file name names no file.");
  fs::remove_all(dir);
}
