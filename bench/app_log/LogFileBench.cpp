/*
 * Times one call that adds a line to the log file, with and without the time stamp flag, and the
 * same call made from one and from four threads. The lines go into a folder under the system's
 * temporary directory.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/F5App.h"
#include "base/LogFile.h"
#include "base/Preferences.h"

namespace {
std::string Folder() {
  // The folder is made on the first call only; C++ lets one thread initialise a local static while
  // the others wait, so the threaded benchmark may call this freely.
  static const std::string folder = [] {
    const auto dir = std::filesystem::temp_directory_path() / "fenrik_bench_log";
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
  }();
  return folder;
}

void BM_LogLine(benchmark::State& state) {
  thePreferences.CreateLogFile = true;
  theApp.m_IniFile.SetInt("FENRIK7", "LogFileMaxSizeinKB", 1000000);
  const bool stamp = state.range(0) != 0;
  const std::string text = "Glazing system 1234: calculation finished, U-factor 1.234 W/m2-K";
  for (auto _ : state) {
    benchmark::DoNotOptimize(AddInfoToLogFile(text, stamp, Folder(), "bench.log"));
  }
  state.SetItemsProcessed(state.iterations());
  CloseCachedLogHandles();
  std::filesystem::remove(Folder() + "bench.log");
}
BENCHMARK(BM_LogLine)->Arg(0)->Arg(1);

void BM_LogLineThreads(benchmark::State& state) {
  thePreferences.CreateLogFile = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AddInfoToLogFile("worker line", false, Folder(), "bench_mt.log"));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineThreads)->Threads(1)->Threads(4);
}  // namespace
