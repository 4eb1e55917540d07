// Texts appended through the queue: the files end up byte for byte as direct appends leave
// them, whatever the order of files; Flush makes every text handed over so far readable; a file
// that cannot be written is reported by Flush.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/FileAppendQueue.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Folder {
  fs::path path;
  explicit Folder(const std::string& name) : path(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

// A run's texts: several systems share a file (systems of one name), some have their own; texts
// of different lengths, one empty, one with a NUL and line ends of both kinds.
std::vector<std::pair<std::string, std::string>> RunTexts() {
  std::vector<std::pair<std::string, std::string>> texts;
  const char* files[] = {"A.csv", "B.csv", "A.csv", "C.csv", "A.csv", "B.csv"};
  for (int i = 0; i < 600; ++i) {
    std::string text = "\n\"Identifying\"\n" + std::to_string(i) + ", " + std::string(static_cast<std::size_t>(i % 37), 'x');
    if (i == 5) text.clear();
    if (i == 7) text += std::string("\0\r\n", 3);
    texts.emplace_back(files[i % 6], text);
  }
  return texts;
}

TEST(FileAppendQueueTest, TheFilesAreThoseOfDirectAppendsInTheOrderGiven) {
  Folder direct("fenrik_appends_direct"), queued("fenrik_appends_queued");
  const auto texts = RunTexts();
  for (const auto& [file, text] : texts) ASSERT_TRUE(AppendToFile((direct.path / file).string(), text));
  {
    FileAppendQueue queue;
    for (const auto& [file, text] : texts) EXPECT_TRUE(AppendToFile((queued.path / file).string(), text));
  }
  for (const char* file : {"A.csv", "B.csv", "C.csv"}) {
    const std::string expected = Read(direct.path / file);
    EXPECT_FALSE(expected.empty()) << file;
    EXPECT_EQ(Read(queued.path / file), expected) << file;
  }
}

TEST(FileAppendQueueTest, FlushMakesEveryTextHandedOverReadable) {
  Folder folder("fenrik_appends_flush");
  const fs::path file = folder.path / "S.csv";
  FileAppendQueue queue;
  std::string expected;
  // A table of steps: how many texts are handed over before each look at the file.
  for (int count : {1, 3, 0, 50, 2}) {
    for (int i = 0; i < count; ++i) {
      const std::string text = "row " + std::to_string(expected.size()) + "\n";
      expected += text;
      AppendToFile(file.string(), text);
    }
    ASSERT_TRUE(FlushFileAppends());
    EXPECT_EQ(Read(file), expected) << "after " << count;
  }
}

TEST(FileAppendQueueTest, AFileThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
  Folder folder("fenrik_appends_fail");
  const fs::path good = folder.path / "T.csv";
  std::ofstream(good, std::ios::binary) << "";
  // Its folder would be a file: it can be neither opened nor made.
  const fs::path impossible = good / "S.csv";
  // Without a queue the failure shows at once.
  EXPECT_FALSE(AppendToFile(impossible.string(), "x"));
  FileAppendQueue queue;
  AppendToFile(good.string(), "before\n");
  AppendToFile(impossible.string(), "lost\n");
  AppendToFile(good.string(), "after\n");
  EXPECT_FALSE(queue.Flush());
  EXPECT_EQ(Read(good), "before\nafter\n");
}

TEST(FileAppendQueueTest, AMissingFolderIsMadeWithAndWithoutAQueue) {
  Folder folder("fenrik_appends_folder");
  const fs::path direct = folder.path / "made" / "at once" / "S.csv";
  EXPECT_TRUE(AppendToFile(direct.string(), "a"));
  EXPECT_EQ(Read(direct), "a");
  const fs::path queued = folder.path / "made later" / "S.csv";
  {
    FileAppendQueue queue;
    AppendToFile(queued.string(), "b");
    EXPECT_TRUE(queue.Flush());
  }
  EXPECT_EQ(Read(queued), "b");
}

TEST(FileAppendQueueTest, AQueueInsideAnotherKeepsTheOrderAndWithoutOneTheTextIsThereAtOnce) {
  Folder folder("fenrik_appends_nested");
  const fs::path file = folder.path / "S.csv";
  {
    FileAppendQueue outer;
    AppendToFile(file.string(), "1");
    {
      FileAppendQueue inner;
      AppendToFile(file.string(), "2");
    }
    AppendToFile(file.string(), "3");
  }
  EXPECT_EQ(Read(file), "123");
  EXPECT_TRUE(FlushFileAppends());  // no queue: nothing to wait for
  EXPECT_TRUE(AppendToFile(file.string(), "4"));
  EXPECT_EQ(Read(file), "1234");
}

}  // namespace
