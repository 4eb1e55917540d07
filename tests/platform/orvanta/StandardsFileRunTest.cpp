// A run of many calculations looks at a standards file once: inside it a file read once is taken
// as it was found, a file found missing stays missing, and the run's end makes the next look ask
// the file system again. Outside a run every look sees the file as it is now.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/orvanta/StandardsFile.h"

namespace {

namespace fs = std::filesystem;

class StandardsFileRunTest : public testing::Test {
 protected:
  StandardsFileRunTest() : dir_(fs::temp_directory_path() / ("fenrik-stdrun-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
  }
  ~StandardsFileRunTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A file with one weighting of that name (the size differs with the name, so a rewrite is
  // seen even within the file system's time stamp resolution).
  fs::path Write(const std::string& name) {
    const fs::path path = dir_ / "test.std";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "WEIGHTING " << name << " 2\n0.3 1\n2.5 1\nEND\n";
    return path;
  }
  static std::string NameIn(const fs::path& path) {
    std::string error;
    const auto file = orvanta::LoadStandardsFile(path, error);
    if (!file) return "unreadable: " + error;
    for (const char* name : {"First", "Second-one", "Third-of-them"})
      if (file->Find(name)) return name;
    return "none";
  }

  fs::path dir_;
};

TEST_F(StandardsFileRunTest, OutsideARunEveryLookSeesTheFileAsItIsNow) {
  const fs::path path = Write("First");
  EXPECT_EQ(NameIn(path), "First");
  Write("Second-one");
  EXPECT_EQ(NameIn(path), "Second-one");
  EXPECT_TRUE(orvanta::StandardsFileExists(path));
  fs::remove(path);
  EXPECT_FALSE(orvanta::StandardsFileExists(path));
  EXPECT_EQ(NameIn(path).rfind("unreadable", 0), 0u);
}

TEST_F(StandardsFileRunTest, InsideARunTheFileIsTakenAsFirstFoundUntilTheRunEnds) {
  const fs::path path = Write("First");
  {
    const orvanta::StandardsFileRun run;
    EXPECT_TRUE(orvanta::StandardsFileExists(path));
    EXPECT_EQ(NameIn(path), "First");
    Write("Second-one");
    {
      // A run within the run is the same run.
      const orvanta::StandardsFileRun inner;
      EXPECT_EQ(NameIn(path), "First");
    }
    EXPECT_EQ(NameIn(path), "First");
    EXPECT_EQ(orvanta::DefaultStandardsPath(), orvanta::DefaultStandardsPath());
  }
  // Every look after the run, and the next run, reads the file as it is now.
  EXPECT_EQ(NameIn(path), "Second-one");
  Write("Third-of-them");
  const orvanta::StandardsFileRun next;
  EXPECT_EQ(NameIn(path), "Third-of-them");
  Write("First");
  EXPECT_EQ(NameIn(path), "Third-of-them");
}

TEST_F(StandardsFileRunTest, AFileMissingWhenTheRunLooksStaysMissingInItAndIsFoundAfter) {
  const fs::path path = dir_ / "test.std";
  {
    const orvanta::StandardsFileRun run;
    EXPECT_FALSE(orvanta::StandardsFileExists(path));
    Write("First");
    EXPECT_FALSE(orvanta::StandardsFileExists(path));
  }
  EXPECT_TRUE(orvanta::StandardsFileExists(path));
  EXPECT_EQ(NameIn(path), "First");
}

}  // namespace
