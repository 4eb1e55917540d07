// How long a blank database takes to write, and an open of a current database (version check
// and saved-query rewrite) takes to run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "database/F5Database.h"
#include "database/SchemaV59.h"

namespace {

std::filesystem::path Folder() {
  auto dir = std::filesystem::temp_directory_path() / ("fenrik-dbbench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

void BM_CreateBlankDatabase(benchmark::State& state) {
  const auto file = Folder() / "blank.db";
  for (auto _ : state) {
    fenrik::database::CreateBlankDatabase(file, true);
  }
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_CreateBlankDatabase)->Unit(benchmark::kMillisecond);

void BM_OpenMainDatabase(benchmark::State& state) {
  const auto file = Folder() / "main.db";
  fenrik::database::CreateBlankDatabase(file, true);
  for (auto _ : state) {
    CF5Database db;
    db.Open(1, file.string(), false, false, "");
    db.Close();
  }
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_OpenMainDatabase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
