#include "base/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "base/CalcStateSet.h"
#include "base/Preferences.h"

int CalcThreadCount()
{
    if (thePreferences.CalcThreads >= 1)
        return thePreferences.CalcThreads;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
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
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(run, t);
    run(0);
    for (std::thread& helper : helpers)
        helper.join();
}
