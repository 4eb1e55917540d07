// The Window list's Calc of many windows, in this process as the list runs it: on one thread
// (each window by itself, in its own transaction) and on every core. The library is a copy of
// the example library with its two model files beside it and its four windows copied many
// times, their results set aside so that every window is written. Each run starts from the
// same copy; the fastest of a few runs is kept. Printed: each time, the all-core run's ratio to
// the one-thread run and to the physical floor (the one-thread time over the cores).
//
// FENRIK_BENCH_WINDOWS: the number of windows copied (default 240); FENRIK_BENCH_REPEATS: runs
// of each kind (default 3); FENRIK_BENCH_LIBRARY: a library whose windows (IDs above 0) are
// calculated instead, each run on a copy of it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/MessageRoutines.h"
#include "base/ParallelFor.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "glzsys/GlzSysServices.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/engine/EdgeCorrelationTables.h"
#include "glzsys/optics/EngineOptics.h"
#include "kalde/KaldeDocument.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "shading/ShadingLayerCalc.h"
#include "support/BenchLibrary.h"
#include "window/WindowServices.h"

namespace fs = std::filesystem;

namespace {

int Setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}
const int kWindows = Setting("FENRIK_BENCH_WINDOWS", 240);
const int kRepeats = Setting("FENRIK_BENCH_REPEATS", 3);

// The example library with windows 10, 11, ... copied from its windows 1 to 4 in turn.
fs::path MakeLibrary(const fs::path& dir) {
  const fs::path data = fs::path(FENRIK_EXAMPLE_LIBRARY).parent_path();
  const fs::path file = dir / "base.mdb";
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, file, fs::copy_options::overwrite_existing);
  for (const char* model : {"example-kalde-frame.kld", "example-kalde-divider.kld"})
    fs::copy_file(data / model, dir / model, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  benchlib::Check(sqlite3_open(file.c_str(), &db), db);
  std::string sql = "BEGIN;";
  for (int id = 10; id < 10 + kWindows; ++id) {
    const std::string from = std::to_string(1 + id % 4), to = std::to_string(id);
    for (const auto& [table, key] : {std::pair<const char*, const char*>{"Window", "ID"},
                                     {"GlzSysList", "ParentID"}, {"FrameList", "ParentID"},
                                     {"DividerList", "ParentID"}})
      sql += std::string("CREATE TEMP TABLE c AS SELECT * FROM [") + table + "] WHERE [" + key + "] = " + from +
             "; UPDATE c SET [" + key + "] = " + to + "; INSERT INTO [" + table + "] SELECT * FROM c; DROP TABLE c;";
  }
  benchlib::Exec(db, sql + "UPDATE Window SET UvalWinter = 9.5 WHERE ID >= 10; COMMIT;");
  sqlite3_close(db);
  return file;
}

void ListCalcOfWindows(benchmark::State& state) {
  const fs::path dir = benchlib::BenchFolder("listcalcbench");
  const char* given = std::getenv("FENRIK_BENCH_LIBRARY");
  const fs::path base = given && *given ? fs::path(given) : MakeLibrary(dir), file = dir / "run.mdb";
  RunningProgram().m_strP5StandardsPath.clear();
  RegisterEngineOptics();
  RegisterGlzSysServices();
  RegisterWindowFrameServices();
  RegisterListCalcServices();
  RegisterKaldeServices();
  fenrik::shading::RegisterShadingLayerSource();
  RegisterBsdfPathOpticalCalcs();
  std::vector<std::int32_t> ids;
  if (given && *given) {
    sqlite3* db = nullptr;
    benchlib::Check(sqlite3_open_v2(base.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    sqlite3_stmt* st = nullptr;
    benchlib::Check(sqlite3_prepare_v2(db, "SELECT ID FROM Window WHERE ChromicsIndex = 0 AND ID > 0 ORDER BY ID", -1,
                                       &st, nullptr),
                    db);
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
  } else {
    ids = {1, 2, 3, 4};
    for (int id = 10; id < 10 + kWindows; ++id) ids.push_back(id);
  }
  int failed = 0;
  // The fastest of kRepeats runs on `threads`, in seconds of wall clock.
  const auto fastest = [&](int threads) {
    double best = 1e300;
    for (int r = 0; r < kRepeats; ++r) {
      fs::copy_file(base, file, fs::copy_options::overwrite_existing);
      CF5Database db;
      db.fenrik::dao::DaoDatabase::Open(file.string());
      RunningProgram().m_strMainDatabasePath = file.string();
      SetMainDatabase(&db);
      ReadEdgeCorrelationTables(db);
      thePreferences.CalcThreads = threads;
      BeginCollectingMessages();
      const auto start = std::chrono::steady_clock::now();
      const librecords::BulkCalcResult result = librecords::BulkCalc(db, kLibWindow, ids, {});
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      GetCollectedMessages();
      if (result.failed != 0 || result.calculated != static_cast<int>(ids.size())) ++failed;
      SetMainDatabase(nullptr);
      db.Close();
    }
    return best;
  };
  const unsigned cores = static_cast<unsigned>(UsableCoreCount());
  for (auto _ : state) {
    const double one = fastest(1), all = fastest(static_cast<int>(cores));
    state.SetIterationTime(all);
    state.counters["one_thread_ms"] = 1000.0 * one;
    state.counters["all_cores_ms"] = 1000.0 * all;
    state.counters["speed_up"] = one / all;
    state.counters["ratio_to_floor"] = all / (one / cores);
    std::printf("the Window list's Calc of %zu windows: one thread %.0f ms, %u cores %.0f ms: %.2f times as fast "
                "(%.2f times the floor)\n",
                ids.size(), 1000.0 * one, cores, 1000.0 * all, one / all, all / (one / cores));
  }
  state.counters["failed_runs"] = failed;
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(ListCalcOfWindows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_MAIN();
