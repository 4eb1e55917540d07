// The batch calculation of glazing systems (what -calcGlz does, in one process): Calc over the
// base rows of 1,000 double and triple glazing systems whose glasses carry 400-point spectra,
// each system's model built, its optics and thermal runs done and its results written back.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "CalcBenchLibrary.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/optics/EngineOptics.h"
#include "platform/orvanta/StandardsFile.h"

namespace {

using calcbench::MakeLibrary;

void CalcGlazingSystems(benchmark::State& state) {
  const auto file = MakeLibrary();
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  RunningProgram().m_strMainDatabasePath = file.string();
  RunningProgram().m_strP5StandardsPath.clear();
  SetMainDatabase(&db);
  RegisterEngineOptics();
  thePreferences.WriteCSVOutput = 0;
  long long calculated = 0, failed = 0;
  for (auto _ : state) {
    // As -calcGlz runs: the standards file looked at once for the run.
    const orvanta::StandardsFileRun standards;
    CGlzSysRS rs;
    rs.Open();
    CBatchCommit commits(db);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      if (rs.Calc(true, false, nullptr) == 0 && (rs.m_Status & kStatusOutOfDate) == 0)
        ++calculated;
      else
        ++failed;
      commits.RowDone();
    }
  }
  state.counters["systems"] = static_cast<double>(calculated) / static_cast<double>(state.iterations());
  state.counters["failed"] = static_cast<double>(failed);
  state.counters["s_per_system"] = benchmark::Counter(static_cast<double>(calculated + failed),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SetMainDatabase(nullptr);
  db.Close();
  std::error_code ec;
  std::filesystem::remove_all(file.parent_path(), ec);
}

}  // namespace

BENCHMARK(CalcGlazingSystems)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
