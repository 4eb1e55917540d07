// A file copied whole or not at all: a copy that fails part-way, or cannot start, leaves a file
// already at the target as it was and no temporary file beside it; a copy that succeeds replaces
// it byte for byte.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "base/WholeFile.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

struct Folder {
  fs::path path;
  explicit Folder(const std::string& name) : path(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

// A library's bytes: binary, with NULs and both line ends, longer than one read.
std::string LibraryBytes() {
  std::string bytes = "SQLite format 3";
  bytes.push_back('\0');
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>((i * 7919) % 256));
  return bytes + "\r\n\n";
}

TEST(WholeFileTest, AFailedCopyLeavesTheTargetAsItWasAndNoTemporaryFile) {
  struct Case {
    const char* what;
    // Sets up the obstacle in the folder; returns the source to copy from.
    std::function<fs::path(const fs::path& folder, const fs::path& target)> prepare;
  };
  const Case cases[] = {
      {"a source that cannot be read whole (a folder)",
       [](const fs::path& folder, const fs::path&) {
         fs::create_directories(folder / "blank.mdb");
         return folder / "blank.mdb";
       }},
      {"a source that is missing", [](const fs::path& folder, const fs::path&) { return folder / "missing.mdb"; }},
      {"a temporary file that cannot be made (its name taken by a folder)",
       [](const fs::path& folder, const fs::path& target) {
         Write(folder / "blank.mdb", LibraryBytes());
         fs::create_directories(target.string() + ".part");
         return folder / "blank.mdb";
       }},
      {"a disk that fills part-way (the largest file this process may write is 64 kB)",
       [](const fs::path& folder, const fs::path&) {
         Write(folder / "blank.mdb", LibraryBytes());
         return folder / "blank.mdb";
       }},
      {"a temporary file's name taken by a link to a device (it is not written through)",
       [](const fs::path& folder, const fs::path& target) {
         Write(folder / "blank.mdb", LibraryBytes());
         fs::create_symlink("/dev/full", target.string() + ".part");
         return folder / "blank.mdb";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool fills = std::string(c.what).find("fills") != std::string::npos;
    Folder folder("fenrik-whole-file");
    const fs::path target = folder.path / "export.mdb";
    const std::string old = "the user's own library, kept";
    Write(target, old);
    const fs::path source = c.prepare(folder.path, target);
    std::set<std::string> before = Names(folder.path);
    std::string why;
    // A full disk as the file-size limit: writes past it fail with EFBIG (the signal ignored).
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    if (fills) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = saved;
      small.rlim_cur = 64 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    EXPECT_FALSE(CopyFileWhole(source.string(), target.string(), why));
    if (fills) ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(Read(target), old);
    EXPECT_EQ(Names(folder.path), before);
  }
}

TEST(WholeFileTest, ACopyReplacesTheTargetByteForByteAndLeavesNothingBeside) {
  Folder folder("fenrik-whole-file-ok");
  const fs::path source = folder.path / "blank.mdb", target = folder.path / "export.mdb";
  Write(source, LibraryBytes());
  Write(target, "an older and shorter file");
  std::string why;
  ASSERT_TRUE(CopyFileWhole(source.string(), target.string(), why)) << why;
  EXPECT_EQ(Read(target), LibraryBytes());
  EXPECT_EQ(Read(source), LibraryBytes());
  EXPECT_EQ(Names(folder.path), (std::set<std::string>{"blank.mdb", "export.mdb"}));
}

// A set of files is put in place together: when a later file of the set cannot replace its
// target (made immutable), the files put in place before it are put back as they were, an
// earlier file with its bytes and a file that was not there removed, and nothing is left beside.
TEST(WholeFileTest, ASetWhoseLaterFileCannotBePutInPlaceLeavesEveryEarlierFileAsItWas) {
  for (const bool firstExisted : {true, false}) {
    SCOPED_TRACE(firstExisted ? "the first file there before" : "the first file new");
    Folder folder("fenrik-whole-set");
    const fs::path first = folder.path / "export_Spec.idf", second = folder.path / "export_Avg.idf";
    if (firstExisted) Write(first, "the earlier main file");
    Write(second, "the earlier average file");
    const std::set<std::string> before = Names(folder.path);
    if (std::system(("chattr +i '" + second.string() + "' 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "this file system cannot make a file immutable";
    std::string why;
    const bool written = WriteFilesWhole({{first.string(), "the new main file"}, {second.string(), "the new average"}}, why);
    (void)std::system(("chattr -i '" + second.string() + "'").c_str());
    EXPECT_FALSE(written);
    EXPECT_NE(why.find(second.string()), std::string::npos) << why;
    EXPECT_EQ(Read(second), "the earlier average file");
    if (firstExisted) EXPECT_EQ(Read(first), "the earlier main file");
    EXPECT_EQ(Names(folder.path), before);
  }
}

}  // namespace
