// -calcGlz's run over many systems at once (in one process): CalcGlzSysBulk over the 1,000
// double and triple glazing systems of the batch benchmark library, read on the workers as
// -calcGlz reads them, on one thread and then on the threads -calcGlz takes on the cores this
// process may run on (one a core less the calling thread's: seven on eight cores; pin the
// process to choose the cores), each run on a fresh copy of the library. Prints both times,
// their ratio and the ratio to the physical floor (the one-thread time over the cores).
// FENRIK_BENCH_KEEP keeps the library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CalcBenchLibrary.h"
#include "base/ParallelFor.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysBulkCalc.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/optics/EngineOptics.h"

namespace {

struct RunFigures {
  double seconds = 0;
  int calculated = 0;
  int failed = 0;
};

RunFigures RunOnce(const std::filesystem::path& source, int threads) {
  const auto file = source.parent_path() / ("run-" + std::to_string(threads) + ".db");
  std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  RunningProgram().m_strMainDatabasePath = file.string();
  SetMainDatabase(&db);
  std::vector<std::int32_t> ids;
  for (int s = 1; s <= calcbench::kSystems; ++s) ids.push_back(s);
  GlzSysBulkOptions options;
  options.threads = threads;
  RunFigures figures;
  const auto start = std::chrono::steady_clock::now();
  {
    CBatchCommit commits(db);
    // As -calcGlz runs: the run commits its own groups, so the workers read the systems.
    options.commitGroup = [&] { commits.CommitNow(); };
    figures.calculated = CalcGlzSysBulk(db, ids, options, nullptr,
                                        [&](std::int32_t, int result, int, const CGlzSysRS* row) {
                                          if (result != 0 || !row || (row->m_Status & kStatusOutOfDate) != 0)
                                            ++figures.failed;
                                          commits.RowDone();
                                        });
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  SetMainDatabase(nullptr);
  db.Close();
  return figures;
}

void BulkCalcGlazingSystems(benchmark::State& state) {
  const auto source = calcbench::MakeLibrary();
  RunningProgram().m_strP5StandardsPath.clear();
  RegisterEngineOptics();
  thePreferences.WriteCSVOutput = 0;
  // As -calcGlz with CalcThreads 0: more workers than that take turns with the calling thread.
  thePreferences.CalcThreads = 0;
  const int threads = BulkCalcThreadCount();
  RunFigures one, many;
  for (auto _ : state) {
    one = RunOnce(source, 1);
    many = RunOnce(source, threads);
  }
  // The physical floor: the one-thread time shared out over the threads the machine can run.
  const int used = UsableCoreCount();
  const double floorSeconds = one.seconds / used;
  std::printf("%d systems by the bulk calculation (%u cores): 1 thread %.3f s, %d threads %.3f s, speed-up %.2f; "
              "floor %.3f s (1 thread over %d cores), %.2f times the floor\n",
              calcbench::kSystems, static_cast<unsigned>(UsableCoreCount()), one.seconds, threads, many.seconds,
              many.seconds > 0 ? one.seconds / many.seconds : 0.0, floorSeconds, used,
              floorSeconds > 0 ? many.seconds / floorSeconds : 0.0);
  state.counters["s_1_thread"] = one.seconds;
  state.counters["s_many"] = many.seconds;
  state.counters["speedup"] = many.seconds > 0 ? one.seconds / many.seconds : 0.0;
  state.counters["floor_s"] = floorSeconds;
  state.counters["ratio_to_floor"] = floorSeconds > 0 ? many.seconds / floorSeconds : 0.0;
  state.counters["failed"] = one.failed + many.failed;
  state.counters["systems"] = many.calculated;
  // FENRIK_BENCH_KEEP keeps the library (library.db) for timing or profiling the program on it.
  if (std::getenv("FENRIK_BENCH_KEEP")) {
    std::printf("library kept: %s\n", source.string().c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::remove_all(source.parent_path(), ec);
}

}  // namespace

BENCHMARK(BulkCalcGlazingSystems)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
