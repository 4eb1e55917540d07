// Loading the spectra of 1,000 glass layers of 400 wavelengths each into the calculation's
// spectral block, as the model building does layer by layer; with the library's tables as
// they are, and with an index on the spectral rows' key.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "support/BenchLibrary.h"
#include "glzsys/records/F4Records.h"
#include "libraries/GlassRS.h"

namespace {

// Times the loading of glass spectra from a SQLite library into one in-memory block. MakeLibrary
// fills three tables through prepared statements, tied together by the layer number, and closes
// the file before the benchmark opens it as the main database. Each iteration opens a fresh
// recordset, walks the glass rows and has LoadSpectralData write into a slot of the shared block.
// The slots are reused in turn, so later layers overwrite earlier ones and the block does not grow
// with the library.
constexpr int kLayers = 1000;
constexpr int kWavelengths = 400;

using benchlib::Check;

// A library database with kLayers glass layers, their head rows and spectra.
std::filesystem::path MakeLibrary() {
  const auto file = benchlib::BenchFolder("glassbench") / "library.db";
  sqlite3* db = benchlib::OpenBlankLibrary(file);
  sqlite3_stmt *glass = nullptr, *head = nullptr, *row = nullptr;
  // Three statements are prepared once and rerun with new bindings, which spares parsing the SQL
  // again for 1,000 layers and their 400,000 spectral rows.
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Specularity, "
                           "Certification) VALUES (?, 0, 0, ?, 1, 6, 0, ' ')",
                           -1, &glass, nullptr),
        db);
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO GlazingProperties (GlazingID, FileName, NFRC_ID, Thickness, Conductivity, "
                           "Acceptance, TIR, ef, eb, KORV_Checksum, GlazingTypeID) VALUES (?, ?, ?, 6, 1, NULL, 0, "
                           "0.84, 0.84, 0, 2)",
                           -1, &head, nullptr),
        db);
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, "
                           "Rb, Tb) VALUES (?, ?, 1, ?, 0, ?, ?, ?, ?)",
                           -1, &row, nullptr),
        db);
  for (int i = 1; i <= kLayers; ++i) {
    const std::string name = "LAYER" + std::to_string(i) + ".DAT";
    sqlite3_bind_int(glass, 1, i);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text; the binding outlives the reset,
    // whereas name is destroyed at the end of the pass.
    sqlite3_bind_text(glass, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(glass), db);
    sqlite3_reset(glass);
    // The head row carries the same number as its Glass row, both as GlazingID and as NFRC_ID, and
    // the spectral rows below repeat it.
    sqlite3_bind_int(head, 1, i);
    sqlite3_bind_text(head, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(head, 3, i);
    Check(sqlite3_step(head), db);
    sqlite3_reset(head);
    for (int k = 1; k <= kWavelengths; ++k) {
      sqlite3_bind_int(row, 1, i);
      sqlite3_bind_int(row, 2, k);
      sqlite3_bind_double(row, 3, 0.3 + 0.005 * k);
      sqlite3_bind_double(row, 4, 0.8 - 0.0001 * k);
      sqlite3_bind_double(row, 5, 0.07);
      sqlite3_bind_double(row, 6, 0.08);
      sqlite3_bind_double(row, 7, 0.8 - 0.0001 * k);
      Check(sqlite3_step(row), db);
      sqlite3_reset(row);
    }
  }
  // The three statements must be finalized before sqlite3_close, which otherwise fails and keeps
  // the connection open.
  sqlite3_finalize(glass);
  sqlite3_finalize(head);
  sqlite3_finalize(row);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
  return file;
}

void LoadAllLayers(benchmark::State& state) {
  const auto file = MakeLibrary();
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  RunningProgram().m_strMainDatabasePath = file.string();
  SetMainDatabase(&db);
  auto block = std::make_unique<SpectralArrays>();
  long long loaded = 0;
  for (auto _ : state) {
    CGlassRS glass(&db);
    glass.Open();
    // i counts rows from 0 and starts again with each iteration, so a given layer lands in the
    // same slot every time.
    for (int i = 0; !glass.IsEOF(); glass.MoveNext(), ++i) {
      // The remainder keeps the slot number below kF4MaxLayers however many rows the library
      // holds.
      if (glass.LoadSpectralData(i % kF4MaxLayers, false, block.get())) ++loaded;
    }
    glass.Close();
    benchmark::DoNotOptimize(block->T[1][kWavelengths]);
  }
  // Comes to 1,000 when every load succeeds (3,000 loads over 3 iterations); a failed load lowers
  // it and does not stop the run.
  state.counters["layers"] = static_cast<double>(loaded) / static_cast<double>(state.iterations());
  // Taken from what the last load into that slot left in the block, as a check that full spectra
  // of 400 points arrived.
  state.counters["wavelengths"] = block->NumWavelengths[1];
  SetMainDatabase(nullptr);
  db.Close();
  std::error_code ec;
  std::filesystem::remove_all(file.parent_path(), ec);
}

}  // namespace

BENCHMARK(LoadAllLayers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
