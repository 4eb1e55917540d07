#pragma once
// Runs independent pieces of work on several threads. Each index is handed to exactly one
// call; the calling thread works as well. Callers keep each index's writes apart, so a result
// never depends on the number of threads or on which thread took which index.

#include <functional>

// The number of threads a calculation may use: the CalcThreads setting when it is 1 or more,
// otherwise the number of cores the process may run on (at least 1).
int CalcThreadCount();

// The workers of a bulk run (-calcGlz, -calcWin, the lists' Calc), beside its calling thread,
// which reads and writes every record: the CalcThreads setting when it is 1 or more, otherwise
// one for each core the process may run on but the calling thread's, and 2 on two cores.
int BulkCalcThreadCount();

// The number of cores this process may run on (at least 1).
int UsableCoreCount();

// The number of threads ParallelFor(count, maxThreads, ...) runs on.
int ParallelThreads(int count, int maxThreads);

// Calls work(i, slot) for every i in [0, count) on up to maxThreads threads (the caller's
// included) and returns when all calls have returned; slot in [0, ParallelThreads(count,
// maxThreads)) names the thread, so each may keep working storage of its own. maxThreads of 1
// or less runs them in order on the caller's thread. work must not throw.
void ParallelFor(int count, int maxThreads, const std::function<void(int index, int slot)>& work);
