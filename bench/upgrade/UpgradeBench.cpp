// Upgrading a version-23 database that holds 5,000 glazing systems, each with three glass
// layers, two gaps, ten angular rows and a window-list row, to version 59.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "OldDatabaseBuilder.h"
#include "RealShadingLayerServices.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "database/F5Database.h"

namespace fs = std::filesystem;

// The schema upgrade reads shading layers through the functions the program registers.
static const bool kShadingLayerServicesRegistered = RegisterRealShadingLayerServices();

static void BM_UpgradeVersion23(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("fenrik-upgrade-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "FENRIK_CONFIG_DIR", "FENRIK_SHARED_DATA_DIR",
                          "FENRIK_PROGRAM_DATA_DIR"})
    ::setenv(var, dir.c_str(), 1);
  const fs::path pristine = dir / "v23.db";
  upgradefixture::BuildOldDatabase(pristine, 23);
  upgradefixture::AddGlazingSystems(pristine, 23, static_cast<int>(state.range(0)));
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  RunningProgram().m_bCommandLineMode = true;
  const fs::path work = dir / "work.db";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(pristine, work, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    CF5Database db;
    db.Open(1, work.string(), false, false, "");
    db.Close();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
// The test command's smoke run (FENRIK_BENCH_SMOKE) upgrades a library of 150 systems once.
static const bool kSmoke = std::getenv("FENRIK_BENCH_SMOKE") != nullptr;
BENCHMARK(BM_UpgradeVersion23)->Arg(kSmoke ? 150 : 5000)->Unit(benchmark::kMillisecond)->Iterations(kSmoke ? 1 : 3);

BENCHMARK_MAIN();
