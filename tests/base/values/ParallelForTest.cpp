/*
 * Runs ParallelFor over small index ranges and checks how many threads the calculation and
 * bulk-run settings lead to. The thread counts depend on two pieces of shared state,
 * thePreferences.CalcThreads and the CPU affinity mask, so the tests save each one they change,
 * set it, take the count and put it back. Narrowing the mask stands in for a machine with fewer
 * cores. Counts taken under a narrowed mask go into locals first and are compared after the old
 * mask is back.
 */
#include "base/ParallelFor.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "base/Preferences.h"

TEST(ParallelFor, EveryIndexRunsOnceOnASlotOfItsOwnThread)
{
    // The expected count is the smaller of count and threads, but at least 1: 3 indices on 8
    // threads use 3, while 0 indices or a request for 0 threads still give 1.
    struct Case {
        int count, threads, expectedThreads;
    };
    for (const Case& c : {Case{0, 4, 1}, Case{1, 8, 1}, Case{5, 1, 1}, Case{3, 8, 3}, Case{100, 4, 4},
                          Case{7, 0, 1}}) {
        SCOPED_TRACE(std::to_string(c.count) + " on " + std::to_string(c.threads));
        EXPECT_EQ(ParallelThreads(c.count, c.threads), c.expectedThreads);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.count));
        // Plain ints are enough here because each index is written by its own call. The start
        // value of -1 makes an index that was not run fail the check for a slot of 0 or more.
        std::vector<int> slots(static_cast<std::size_t>(c.count), -1);
        ParallelFor(c.count, c.threads, [&](int i, int slot) {
            ++runs[static_cast<std::size_t>(i)];
            slots[static_cast<std::size_t>(i)] = slot;
        });
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << i;
            EXPECT_GE(slots[static_cast<std::size_t>(i)], 0);
            EXPECT_LT(slots[static_cast<std::size_t>(i)], c.expectedThreads);
        }
    }
}

TEST(ParallelFor, OneThreadKeepsTheOrder)
{
    std::vector<int> order;
    // The unguarded push_back relies on there being a single thread; with more, the calls would
    // race on the vector.
    ParallelFor(6, 1, [&](int i, int) { order.push_back(i); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(ParallelFor, TheSettingCapsTheThreadsAndZeroMeansEveryCore)
{
    const int saved = thePreferences.CalcThreads;
    thePreferences.CalcThreads = 3;
    EXPECT_EQ(CalcThreadCount(), std::min(3, UsableCoreCount()));
    thePreferences.CalcThreads = 0;
    EXPECT_GE(CalcThreadCount(), 1);
    // All cores means those the process may run on, not the machine's.
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    // The lowest CPU in the current mask is looked up rather than assumed to be 0, since a process
    // may be confined to other CPUs and setting a mask without a permitted one fails.
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu)
        if (CPU_ISSET(cpu, &before)) first = cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int onOne = CalcThreadCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(onOne, 1);
    // CalcThreads is still 0 here, so the count has to rise again with the restored mask; a count
    // remembered from the one-CPU call would fail.
    EXPECT_EQ(CalcThreadCount(), CPU_COUNT(&before));
    thePreferences.CalcThreads = saved;
}

// A setting beyond the cores the process may run on counts as those cores, for a calculation's
// threads and a bulk run's workers alike: 100,000 threads used to exhaust the system's.
TEST(ParallelFor, TheSettingCountsUpToTheUsableCores)
{
    const int saved = thePreferences.CalcThreads;
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) cpus.push_back(cpu);
    cpu_set_t some;
    CPU_ZERO(&some);
    // Takes at most two of the permitted CPUs, so cores is 1 or 2 and a setting of cores + 1 is
    // already above the limit.
    for (std::size_t k = 0; k < std::min<std::size_t>(cpus.size(), 2); ++k) CPU_SET(cpus[k], &some);
    const int cores = CPU_COUNT(&some);
    struct Case { int setting; int threads; };
    const Case cases[] = {{100000, cores}, {20000, cores}, {cores + 1, cores}, {1, 1}};
    for (const Case& c : cases) {
        thePreferences.CalcThreads = c.setting;
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        const int threads = CalcThreadCount();
        const int workers = BulkCalcThreadCount();
        ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
        EXPECT_EQ(threads, c.threads) << c.setting;
        EXPECT_EQ(workers, c.threads) << c.setting;
    }
    // Every index still runs once on the threads the setting gives.
    thePreferences.CalcThreads = 100000;
    std::vector<std::atomic<int>> runs(64);
    ParallelFor(64, CalcThreadCount(), [&](int i, int) { runs[static_cast<std::size_t>(i)].fetch_add(1); });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    thePreferences.CalcThreads = saved;
}

// A bulk run's workers: the setting when given, otherwise every core the process may run on but
// the calling thread's, two on two cores and one on one.
TEST(ParallelFor, ABulkRunLeavesTheCallingThreadItsCore)
{
    const int saved = thePreferences.CalcThreads;
    thePreferences.CalcThreads = 5;
    EXPECT_EQ(BulkCalcThreadCount(), std::min(5, UsableCoreCount()));
    thePreferences.CalcThreads = 0;
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) cpus.push_back(cpu);
    // Entry 0 is a filler, as the loop starts at 1. From three cores on the value is cores - 1, so
    // 5 cores give 4 workers.
    const int expected[] = {0, 1, 2, 2, 3, 4};  // by the number of cores
    // Stops at the CPUs this process really has: with two, just the entries for 1 and 2 are
    // checked.
    for (std::size_t cores = 1; cores <= std::min<std::size_t>(cpus.size(), 5); ++cores) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t k = 0; k < cores; ++k) CPU_SET(cpus[k], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        const int workers = BulkCalcThreadCount();
        ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
        EXPECT_EQ(workers, expected[cores]) << cores << " cores";
    }
    thePreferences.CalcThreads = saved;
}
