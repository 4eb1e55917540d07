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

#include "../support/AnotherProgramReading.h"
#include "GlzSysLibraryFixture.h"
#include "base/FileAppendQueue.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "platform/dao/DaoException.h"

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

// Another program that reads the library for longer than the commit waits makes the group's
// COMMIT fail with the file busy; SQLite then keeps the transaction open. The group is undone
// (its row as it was), and the groups after it reach the file: without the undo they ran as
// savepoints of the group that never committed, and were lost when the library closed.
TEST_F(GlzSysBatchCommitTest, AGroupTheFileCannotTakeIsUndoneAndTheNextGroupsAreStored) {
  const fs::path file = lib.dir.path / "lib.db";
  const std::string comment = "SELECT Comment FROM GlzSys WHERE ID = " + std::to_string(kDouble);
  lib.Run("UPDATE GlzSys SET Comment = 'before' WHERE ID = " + std::to_string(kDouble));
  CBatchCommit commits(lib.db, std::chrono::milliseconds(0));
  lib.Run("UPDATE GlzSys SET Comment = 'refused group' WHERE ID = " + std::to_string(kDouble));

  {
    const testing_support::HeldReadLock reader(file);
    ASSERT_TRUE(reader.Held());
    EXPECT_THROW(commits.CommitNow(), fenrik::dao::DaoException);
  }

  EXPECT_EQ(lib.db.TransactionDepth(), 0);
  EXPECT_EQ(lib.Text(comment), "before");
  EXPECT_EQ(testing_support::StoredText(file, comment), "before");

  // The run goes on: the next groups are stored.
  commits.RowDone();
  lib.Run("UPDATE GlzSys SET Comment = 'next group' WHERE ID = " + std::to_string(kDouble));
  commits.RowDone();
  EXPECT_EQ(testing_support::StoredText(file, comment), "next group");
  commits.Commit();
  EXPECT_EQ(lib.db.TransactionDepth(), 0);
}

}  // namespace
