#include "base/ParallelFor.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "base/CalcStateSet.h"
#include "base/Preferences.h"

int UsableCoreCount()
{
    // A process limited to some of the machine's cores (taskset, a container's CPU set) would
    // otherwise start more threads than it has cores.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int CalcThreadCount()
{
    // More threads than cores calculate nothing sooner, and some thousands of them exhaust the
    // system's threads: the setting counts up to the usable cores.
    if (thePreferences.CalcThreads >= 1)
        return std::min(thePreferences.CalcThreads, UsableCoreCount());
    return UsableCoreCount();
}

int BulkCalcThreadCount()
{
    if (thePreferences.CalcThreads >= 1)
        return std::min(thePreferences.CalcThreads, UsableCoreCount());
    // The calling thread is busy throughout: a worker on its core as well only takes turns
    // with it. Two cores still keep two workers, so that one reads while the other calculates.
    const int cores = UsableCoreCount();
    return cores <= 2 ? cores : cores - 1;
}

int ParallelThreads(int count, int maxThreads)
{
    return std::max(1, std::min(count, maxThreads));
}

void ParallelFor(int count, int maxThreads, const std::function<void(int index, int slot)>& work)
{
    if (count <= 0)
        return;
    const int threads = ParallelThreads(count, maxThreads);
    if (threads == 1) {
        for (int i = 0; i < count; ++i)
            work(i, 0);
        return;
    }
    std::atomic<int> next{0};
    // The helpers work on the caller's calculation state, as the caller does.
    CalcStateSet* const state = &CurrentCalcStateSet();
    auto run = [&](int slot) {
        const CalcStateBinding binding(slot == 0 ? BoundCalcStateSet() : state);
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i, slot);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    // A helper the system refuses to start leaves its share to the others: every index is
    // taken from the one counter, so the work is still done whole.
    try {
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(run, t);
    } catch (const std::system_error&) {
    }
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
}
