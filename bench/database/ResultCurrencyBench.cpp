// The lists' up-to-date test of every glazing system and every window (resultcurrency): a copy
// of the example library with its calculated glazing systems and windows copied to 5,000 of each
// (FENRIK_BENCH_RECORDS), their child rows with them, one glass changed after the calculation so
// that a share of them is stale. The target: under 0.3 s for each list.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "database/ResultCurrency.h"
#include "platform/dao/DaoDatabase.h"
#include "support/BenchLibrary.h"

namespace fs = std::filesystem;

namespace {

int Records() {
  const char* v = std::getenv("FENRIK_BENCH_RECORDS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 5000;
}

// Records 1000, 1001, ... copied from the example's systems 1 to 7 and windows 1 to 4 in turn.
fs::path MakeLibrary(const fs::path& dir) {
  const fs::path file = dir / "lib.mdb";
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, file, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  benchlib::Check(sqlite3_open(file.c_str(), &db), db);
  std::string sql = "BEGIN;";
  const auto copy = [&sql](const char* table, const char* key, int from, int to) {
    sql += std::string("CREATE TEMP TABLE c AS SELECT * FROM [") + table + "] WHERE [" + key +
           "] = " + std::to_string(from) + "; UPDATE c SET [" + key + "] = " + std::to_string(to) +
           "; INSERT INTO [" + table + "] SELECT * FROM c; DROP TABLE c;";
  };
  for (int id = 1000; id < 1000 + Records(); ++id) {
    const int system = 1 + id % 7, window = 1 + id % 4;
    for (const auto& [table, key] : {std::pair<const char*, const char*>{"GlzSys", "ID"},
                                     {"GlassList", "ParentID"}, {"ShadeList", "ParentID"}, {"GapList", "ParentID"}})
      copy(table, key, system, id);
    for (const auto& [table, key] : {std::pair<const char*, const char*>{"Window", "ID"},
                                     {"GlzSysList", "ParentID"}, {"FrameList", "ParentID"},
                                     {"DividerList", "ParentID"}})
      copy(table, key, window, id);
  }
  // The copies of system 3 on the example's mixture 107, whose mixed gases count too.
  benchlib::Exec(db, sql + "UPDATE Glass SET Timestamp = Timestamp + 1 WHERE ID = 111; UPDATE GapList SET ID = 107 "
                           "WHERE ParentID >= 1000 AND ParentID % 7 = 2; COMMIT;");
  sqlite3_close(db);
  return file;
}

void ListUpToDateTest(benchmark::State& state, resultcurrency::ResultTable table) {
  const fs::path dir = benchlib::BenchFolder("resultcurrencybench");
  const fs::path file = MakeLibrary(dir);
  fenrik::dao::DaoDatabase db;
  db.Open(file.string(), false, true);
  std::size_t stale = 0;
  for (auto _ : state) {
    stale = resultcurrency::StaleRows(db, table).size();
    benchmark::DoNotOptimize(stale);
  }
  state.counters["stale"] = static_cast<double>(stale);
  state.counters["records"] = Records();
  db.Close();
  fs::remove_all(dir);
}

void GlazingSystemList(benchmark::State& state) { ListUpToDateTest(state, resultcurrency::ResultTable::GlazingSystem); }
void WindowList(benchmark::State& state) { ListUpToDateTest(state, resultcurrency::ResultTable::Window); }

}  // namespace

BENCHMARK(GlazingSystemList)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(WindowList)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
