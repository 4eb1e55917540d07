// Calculating many records from the list, on a library the test builds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"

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

}  // namespace
