// Calculating many records from the list, on a library the test builds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "LibraryFixture.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "platform/dao/DaoEngine.h"

using mainframe_test::LibraryFixture;

namespace {

// The stand-in calculation writes a result and then fails, throws or succeeds by ID.
int StandInCalc(std::int32_t id) {
  GetMainDatabase().Execute("UPDATE GlzSys SET UvalCenterWinter=9.5 WHERE ID=" + std::to_string(id),
                            fenrik::dao::dbFailOnError);
  if (id == 2) return -1;
  if (id == 3) throw std::runtime_error("engine stopped");
  return 0;
}

TEST(BulkCalcTest, EveryRecordIsAsBeforeOrFullyCalculatedAndFailuresAreMarked) {
  librecords::SetRecordCalc(kLibGlzSys, StandInCalc);
  struct Case {
    const char* name;
    int cancelAfter;  // records let through before Cancel; -1 never
    int calculated, failed;
    bool cancelled;
  };
  for (const Case& c : {Case{"whole run", -1, 2, 2, false}, Case{"cancelled after two", 2, 1, 1, true}}) {
    SCOPED_TRACE(c.name);
    LibraryFixture fresh;
    std::vector<std::pair<std::int32_t, std::size_t>> seen;
    const auto result = librecords::BulkCalc(GetMainDatabase(), kLibGlzSys, {1, 2, 3, 101, 555},
                                             [&](std::int32_t id, std::size_t left) {
                                               if (c.cancelAfter >= 0 && static_cast<int>(seen.size()) >= c.cancelAfter)
                                                 return false;
                                               seen.emplace_back(id, left);
                                               return true;
                                             });
    EXPECT_EQ(result.calculated, c.calculated);
    EXPECT_EQ(result.failed, c.failed);
    EXPECT_EQ(result.cancelled, c.cancelled);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<std::int32_t, std::size_t>{1, 5}));
    EXPECT_EQ(seen[1], (std::pair<std::int32_t, std::size_t>{2, 4}));
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GlzSys WHERE ID=1 AND UvalCenterWinter BETWEEN 9.49 AND 9.51"), 1);
    // The failed ones keep their results and are marked out of date.
    EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GlzSys WHERE ID=2 AND UvalCenterWinter BETWEEN 1.59 AND 1.61"), 1);
    EXPECT_EQ(LibraryFixture::Count("SELECT Status FROM GlzSys WHERE ID=2") & 0x10, 0x10);
    if (c.cancelled) {
      EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GlzSys WHERE ID=3 AND UvalCenterWinter BETWEEN 5.79 AND 5.81"), 1);
      EXPECT_EQ(LibraryFixture::Count("SELECT Status FROM GlzSys WHERE ID=3"), 0);
    } else {
      EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GlzSys WHERE ID=3 AND UvalCenterWinter BETWEEN 5.79 AND 5.81"), 1);
      EXPECT_EQ(LibraryFixture::Count("SELECT Status FROM GlzSys WHERE ID=3") & 0x10, 0x10);
      EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GlzSys WHERE ID=101 AND UvalCenterWinter BETWEEN 9.49 AND 9.51"), 1);
    }
  }
  librecords::SetRecordCalc(kLibGlzSys, nullptr);
}

// The U-factor and SHGC of each system (as stored, single precision) as another connection reads
// the file: what is committed.
using Committed = std::map<std::int32_t, std::pair<float, float>>;
Committed ReadCommitted(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  Committed seen;
  EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(raw, 5000);
  sqlite3_exec(
      raw, "SELECT ID, UvalCenterWinter, SHGC FROM GlzSys WHERE ChromicsIndex = 0",
      [](void* to, int, char** values, char**) {
        (*static_cast<Committed*>(to))[std::stoi(values[0])] = {std::stof(values[1]), std::stof(values[2])};
        return 0;
      },
      &seen, nullptr);
  sqlite3_close(raw);
  return seen;
}

// Writes its results in two statements, so that half a record would show; fails (2), throws
// (3) or succeeds by ID.
int TwoPartCalc(std::int32_t id) {
  GetMainDatabase().Execute("UPDATE GlzSys SET UvalCenterWinter=9.5 WHERE ID=" + std::to_string(id),
                            fenrik::dao::dbFailOnError);
  GetMainDatabase().Execute("UPDATE GlzSys SET SHGC=0.33 WHERE ID=" + std::to_string(id), fenrik::dao::dbFailOnError);
  if (id == 2) return -1;
  if (id == 3) throw std::runtime_error("engine stopped");
  return 0;
}

// The records' transactions are savepoints of groups that commit after the group's time: another
// connection sees nothing of a group before it commits, and then whole records only; a failed
// record in the middle of a group is as it was, the records around it stored.
TEST(BulkCalcTest, AnotherConnectionSeesOnlyCommittedGroupsOfWholeRecords) {
  librecords::SetRecordCalc(kLibGlzSys, TwoPartCalc);
  struct Case {
    const char* name;
    std::chrono::milliseconds interval;
    int cancelAt;  // the ID Cancel is pressed at; 0 never
  };
  for (const Case& c : {Case{"one group for the run", std::chrono::hours(1), 0},
                        Case{"a group for each record", std::chrono::milliseconds(0), 0},
                        Case{"one group, cancelled", std::chrono::hours(1), 101}}) {
    SCOPED_TRACE(c.name);
    LibraryFixture fresh;
    const Committed before = ReadCommitted(fresh.file);
    const std::vector<std::int32_t> ids = {1, 2, 3, 101};
    std::vector<Committed> seen;
    const auto result = librecords::BulkCalc(
        GetMainDatabase(), kLibGlzSys, ids,
        [&](std::int32_t id, std::size_t) {
          seen.push_back(ReadCommitted(fresh.file));
          return id != c.cancelAt;
        },
        c.interval);
    EXPECT_EQ(result.cancelled, c.cancelAt != 0);
    // Stored once the run has ended, cancelled or not: the calculated records whole, the failed
    // ones as they were.
    const Committed after = ReadCommitted(fresh.file);
    EXPECT_EQ(after.at(1), (std::pair<float, float>{9.5f, 0.33f}));
    EXPECT_EQ(after.at(2), before.at(2));
    EXPECT_EQ(after.at(3), before.at(3));
    const std::pair<float, float> calculated{9.5f, 0.33f};
    EXPECT_EQ(after.at(101), c.cancelAt ? before.at(101) : calculated);
    EXPECT_EQ(LibraryFixture::Count("SELECT Status FROM GlzSys WHERE ID=3") & 0x10, 0x10);
    ASSERT_EQ(seen.size(), ids.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
      SCOPED_TRACE("before record " + std::to_string(ids[k]));
      for (std::size_t i = 0; i < ids.size(); ++i) {
        // One group: nothing yet. A group each: the records before this one, whole.
        const bool committed = c.interval.count() == 0 && i < k;
        EXPECT_EQ(seen[k].at(ids[i]), committed ? after.at(ids[i]) : before.at(ids[i])) << ids[i];
      }
    }
    EXPECT_EQ(GetMainDatabase().TransactionDepth(), 0);
  }
  librecords::SetRecordCalc(kLibGlzSys, nullptr);
}

// A run that stops on an exception of no known kind keeps the whole records before it, committed;
// the record that threw is left as it was, and no transaction stays open.
TEST(BulkCalcTest, ARunStoppedByAnExceptionKeepsTheWholeRecordsBeforeIt) {
  librecords::SetRecordCalc(kLibGlzSys, [](std::int32_t id) {
    if (id == 101) {
      GetMainDatabase().Execute("UPDATE GlzSys SET UvalCenterWinter=9.5 WHERE ID=101", fenrik::dao::dbFailOnError);
      throw 101;
    }
    return TwoPartCalc(id);
  });
  LibraryFixture fresh;
  const Committed before = ReadCommitted(fresh.file);
  EXPECT_THROW(librecords::BulkCalc(GetMainDatabase(), kLibGlzSys, {1, 2, 101, 3}, {}, std::chrono::hours(1)), int);
  EXPECT_EQ(GetMainDatabase().TransactionDepth(), 0);
  const Committed after = ReadCommitted(fresh.file);
  EXPECT_EQ(after.at(1), (std::pair<float, float>{9.5f, 0.33f}));
  EXPECT_EQ(after.at(2), before.at(2));
  EXPECT_EQ(after.at(101), before.at(101));
  EXPECT_EQ(after.at(3), before.at(3));
  librecords::SetRecordCalc(kLibGlzSys, nullptr);
}

// Records whose calculation writes many rows (4,000 angular rows each, 16,000 in the run's one
// group, beyond the engine's usual lock limit of 9500 rows a transaction) are all calculated and
// stored whole.
TEST(BulkCalcTest, RecordsThatWriteManyRowsAreAllCalculated) {
  constexpr int kRows = 4000;
  librecords::SetRecordCalc(kLibGlzSys, [](std::int32_t id) {
    auto& db = GetMainDatabase();
    const std::string parent = std::to_string(id);
    db.Execute("DELETE FROM GlzSysAngularData WHERE ParentID=" + parent, fenrik::dao::dbFailOnError);
    for (int a = 1; a <= kRows; ++a)
      db.Execute("INSERT INTO GlzSysAngularData (ParentID, ChromicsIndex, AngleIndex, Tsol) VALUES (" + parent + ", 0, " +
                     std::to_string(a) + ", 0.5)",
                 fenrik::dao::dbFailOnError);
    db.Execute("UPDATE GlzSys SET UvalCenterWinter=9.5 WHERE ID=" + parent, fenrik::dao::dbFailOnError);
    return 0;
  });
  ASSERT_EQ(fenrik::dao::DaoEngine::GetOption(fenrik::dao::dbMaxLocksPerFile), 9500);
  LibraryFixture fresh;
  const auto result = librecords::BulkCalc(GetMainDatabase(), kLibGlzSys, {1, 2, 3, 101}, {}, std::chrono::hours(1));
  EXPECT_EQ(result.calculated, 4);
  EXPECT_EQ(result.failed, 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GlzSysAngularData WHERE ParentID IN (1, 2, 3, 101)"), 4 * kRows);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM GlzSys WHERE ID IN (1, 2, 3, 101) AND UvalCenterWinter BETWEEN 9.49 AND 9.51"),
            4);
  EXPECT_EQ(fenrik::dao::DaoEngine::GetOption(fenrik::dao::dbMaxLocksPerFile), 9500);
  librecords::SetRecordCalc(kLibGlzSys, nullptr);
}

}  // namespace
