// The commit groups of a batch run and the results files appended apart from the calculation:
// once a group is committed, every text appended before it is in its file, so that a run killed
// after a commit never has a stored result without its text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "GlzSysLibraryFixture.h"
#include "base/FileAppendQueue.h"
#include "glzsys/GlzSysBatchCommit.h"

namespace {

namespace fs = std::filesystem;
using namespace glzsystest;

class GlzSysBatchCommitTest : public GlzSysLibraryFixture {
 protected:
  fs::path folder = lib.dir.path / "BSDFs";
  std::string Read(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(GlzSysBatchCommitTest, ACommittedGroupHasEveryTextAppendedBeforeIt) {
  FileAppendQueue queue;
  // Groups that end at each row (interval 0), each with fewer texts than the thread waits for,
  // and one with more.
  CBatchCommit commits(lib.db, std::chrono::milliseconds(0));
  std::string a, b;
  int row = 0;
  for (int texts : {1, 2, 5, 40, 1}) {
    for (int i = 0; i < texts; ++i, ++row) {
      lib.Run("UPDATE GlzSys SET Comment = 'row " + std::to_string(row) + "' WHERE ID = " + std::to_string(kDouble));
      const std::string text = "\n\"Identifying\"\nrow " + std::to_string(row);
      (row % 3 == 0 ? a : b) += text;
      AppendToFile((folder / (row % 3 == 0 ? "A.csv" : "B.csv")).string(), text);
    }
    commits.RowDone();
    // The group is committed: its texts are in their files.
    EXPECT_EQ(Read("A.csv"), a) << "after " << texts;
    EXPECT_EQ(Read("B.csv"), b) << "after " << texts;
  }
  commits.Commit();
}

}  // namespace
