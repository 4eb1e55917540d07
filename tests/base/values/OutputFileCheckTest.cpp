// The check of a file before it is written, and the writers built on it: only a regular file (a
// link followed to one) or a name with nothing there is written; a pipe, a device, a folder, a
// link to one of them or a link to nothing is refused by name, at once, and left as it was.
#include "platform/paths/OutputFileCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/WholeFile.h"

namespace fs = std::filesystem;

namespace {
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What stands at p, without following a link: its kind and, for a link, where it points.
std::string Kind(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(p).string();
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISFIFO(st.st_mode)) return "pipe";
  if (S_ISREG(st.st_mode)) return "file";
  return "device";
}
}  // namespace

TEST(OutputFileCheck, OnlyARegularFileOrANewNameIsWrittenAndALinksFileIsTheOneWritten) {
  char pattern[] = "/tmp/fenrik-output-check-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "old.csv") << "an older file";
  std::ofstream(dir / "real.csv") << "the file a link names";
  fs::create_symlink("real.csv", dir / "link.csv");
  fs::create_symlink("link.csv", dir / "link2.csv");
  fs::create_directory(dir / "folder.csv");
  ASSERT_EQ(mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
  fs::create_symlink("pipe.csv", dir / "pipe-link.csv");
  fs::create_symlink("/dev/null", dir / "null.csv");
  fs::create_symlink("gone.csv", dir / "dangling.csv");
  // A device of no driver (major 0): nothing reads or writes it. Only root may make one.
  const bool device = ::mknod((dir / "device.csv").c_str(), S_IFCHR | 0600, makedev(0, 0)) == 0;
  const std::string notRegular = " is not a regular file (a device, a pipe or a socket).";
  const struct {
    const char* name;
    std::string says;     // "" when written
    const char* written;  // the file that then holds the bytes
  } cases[] = {
      {"old.csv", "", "old.csv"},
      {"new.csv", "", "new.csv"},
      {"link.csv", "", "real.csv"},
      {"link2.csv", "", "real.csv"},
      {"folder.csv", " is a folder, not a file.", ""},
      {"pipe.csv", notRegular, ""},
      {"pipe-link.csv", notRegular, ""},
      {"null.csv", notRegular, ""},
      {"device.csv", notRegular, ""},
      {"dangling.csv", " is a link to " + (dir / "gone.csv").string() + ", which does not exist.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "device.csv" && !device) continue;
    const fs::path path = dir / c.name;
    const std::string kind = Kind(path);
    EXPECT_EQ(OutputFileProblem(path.string()), c.says.empty() ? "" : path.string() + c.says);
    // The writers agree with the check: the whole-file writer and the plain opening.
    std::string why;
    const bool whole = WriteFileWhole(path.string(), "written whole", why);
    std::string opening;
    std::FILE* f = OpenOutputFile(path.string(), "ab", &opening);
    if (f) {
      std::fputs(", then appended", f);
      std::fclose(f);
    }
    if (c.says.empty()) {
      EXPECT_TRUE(whole) << why;
      EXPECT_NE(f, nullptr) << opening;
      EXPECT_EQ(Read(dir / c.written), "written whole, then appended");
      EXPECT_FALSE(fs::exists(dir / (std::string(c.written) + ".part")));
    } else {
      EXPECT_FALSE(whole);
      EXPECT_EQ(why, path.string() + c.says);
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(opening, path.string() + c.says);
    }
    // A link stays a link, a pipe a pipe: nothing the name stood for is replaced.
    if (std::string(c.name) != "new.csv") EXPECT_EQ(Kind(path), kind);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (std::string(c.name) + ".part"))));
  }
  EXPECT_EQ(OutputFileProblem(""), "\"\" is an empty file name.");
  EXPECT_EQ(OutputFileTarget((dir / "link2.csv").string()), (dir / "real.csv").string());
  EXPECT_EQ(OutputFileTarget((dir / "new.csv").string()), (dir / "new.csv").string());
  fs::remove_all(dir);
  if (!device) GTEST_SKIP() << "the row of a device node made in the folder needs root (mknod); it was skipped";
}

// A file of the longest name the file system takes (255 bytes) is written whole, through its
// temporary file beside it, whose name must fit as well: the name and ".part" did not, and every
// whole-file write of such a name failed. Names of every length up to the longest are written, two
// long names of one start keep temporary files of their own, and a short name's stays its name
// and ".part".
TEST(OutputFileCheck, AFileOfTheLongestLegalNameIsWrittenWhole) {
  char pattern[] = "/tmp/fenrik-part-name-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  EXPECT_EQ(PartFileBeside((dir / "out.xml").string()), (dir / "out.xml.part").string());
  EXPECT_EQ(PartFileBeside("out.xml"), "out.xml.part");
  EXPECT_EQ(PartFileBeside((dir / "f7.ini").string(), ".tmp.12", "."), (dir / ".f7.ini.tmp.12").string());
  for (std::size_t length = 245; length <= 255; ++length) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'a') + ".xml";
    const fs::path file = dir / name;
    const fs::path part = PartFileBeside(file.string());
    EXPECT_EQ(part.parent_path(), dir);
    EXPECT_LE(part.filename().string().size(), 255u);
    EXPECT_NE(part, file);
    std::string why;
    ASSERT_TRUE(WriteFileWhole(file.string(), "the text " + std::to_string(length), why)) << why;
    EXPECT_EQ(Read(file), "the text " + std::to_string(length));
    EXPECT_FALSE(fs::exists(part));
  }
  const std::string start(240, 'b');
  EXPECT_NE(PartFileBeside((dir / (start + std::string(15, 'x'))).string()),
            PartFileBeside((dir / (start + std::string(15, 'y'))).string()));
  // Only the files asked for are there.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 11u);
  fs::remove_all(dir);
}
