// Model building of 1,000 triple glazing systems from a library database, with the spectra of
// their glass layers (400 wavelengths each) loaded into the calculation's spectral block.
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
#include "glzsys/GlzSysRS.h"
#include "glzsys/engine/F4Model.h"

namespace {

// Builds a throwaway SQLite library of triple glazings, then times turning its systems into
// calculation models. MakeLibrary writes and closes the database before the benchmark opens it
// through CF5Database and installs it as the main database, a shared setting that has to be
// withdrawn before the local object goes away. The timed loop walks the recordset and lets MapF4
// fill one reused record, counting successes and failures. Making and deleting the library happen
// outside the loop, so neither enters the time.
constexpr int kSystems = 1000;
constexpr int kGlasses = 20;
constexpr int kWavelengths = 400;

using benchlib::Check;
using benchlib::Exec;

std::filesystem::path MakeLibrary() {
  const auto file = benchlib::BenchFolder("modelbench") / "library.db";
  sqlite3* db = benchlib::OpenBlankLibrary(file);
  benchlib::AddNfrcConditions(db);
  sqlite3_stmt* row = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, "
                           "Rb, Tb) VALUES (?, ?, 1, ?, 0, ?, 0.07, 0.08, ?)",
                           -1, &row, nullptr),
        db);
  // Glass IDs run from 101 to 120, and the glass lists written further down must stay within that
  // range.
  for (int g = 1; g <= kGlasses; ++g) {
    const std::string id = std::to_string(100 + g);
    Exec(db, "INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Tsol, Rsol1, Rsol2, Tvis, "
             "Rvis1, Rvis2, Tir, emis1, emis2, Tsol2, Tvis2, Conductivity, Specularity, MaterialID, Certification) "
             "VALUES (" + id + ", 0, 0, 'Glass " + id + "', 1, 6, 0.8, 0.07, 0.08, 0.85, 0.08, 0.08, 0, 0.84, 0.84, "
             "0.8, 0.85, 1, 0, 1, ' ')");
    Exec(db, "INSERT INTO GlazingProperties (GlazingID, FileName, NFRC_ID, Thickness, Conductivity, TIR, ef, eb, "
             "KORV_Checksum, GlazingTypeID) VALUES (" + id + ", 'g" + id + ".dat', " + id + ", 6, 1, 0, 0.84, 0.84, 0, 2)");
    // Wavelengths run from 0.305 (k = 1) to 2.3 (k = 400), while T and Tb fall together from
    // 0.7999 to 0.76; Rf and Rb are constants in the statement.
    for (int k = 1; k <= kWavelengths; ++k) {
      sqlite3_bind_int(row, 1, 100 + g);
      sqlite3_bind_int(row, 2, k);
      sqlite3_bind_double(row, 3, 0.3 + 0.005 * k);
      sqlite3_bind_double(row, 4, 0.8 - 0.0001 * k);
      sqlite3_bind_double(row, 5, 0.8 - 0.0001 * k);
      Check(sqlite3_step(row), db);
      // A stepped statement has to be reset before it accepts the bindings of the next point.
      sqlite3_reset(row);
    }
  }
  // A statement left unfinalized would make sqlite3_close refuse to close the connection.
  sqlite3_finalize(row);
  for (int s = 1; s <= kSystems; ++s) {
    const std::string id = std::to_string(s);
    Exec(db, "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, Tilt, Height, Width, Status, "
             "Timestamp, ModelOptions) VALUES (" + id + ", 0, 'Triple " + id + "', 3, 1, 90, 1000, 1000, 0, 0, 0)");
    // The choice of glasses shifts by one per system and wraps round: system 1 takes 102, 103 and
    // 104, system 19 takes 120, 101 and 102. The three rows must agree with the NLayers value of 3
    // above.
    for (int k = 0; k < 3; ++k)
      Exec(db, "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, ShadeFlag) VALUES (" + id + ", " +
                   std::to_string(k + 1) + ", 0, " + std::to_string(101 + (s + k) % kGlasses) + ", 0, 0)");
    // Argon and the library's 10/90 air-argon mixture.
    Exec(db, "INSERT INTO GapList (ParentID, [Index], ID, Thickness, Ventilated) VALUES (" + id + ", 1, 2, 12, 0)");
    Exec(db, "INSERT INTO GapList (ParentID, [Index], ID, Thickness, Ventilated) VALUES (" + id + ", 2, 107, 12, 0)");
  }
  // No BEGIN is issued in this function, so the commit relies on the helpers called at the top
  // having left a transaction open.
  Exec(db, "COMMIT");
  sqlite3_close(db);
  return file;
}

void BuildTripleSystems(benchmark::State& state) {
  const auto file = MakeLibrary();
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  RunningProgram().m_strMainDatabasePath = file.string();
  SetMainDatabase(&db);
  auto record = std::make_unique<F4GlzSysRecord>();
  long long built = 0, failed = 0;
  for (auto _ : state) {
    CGlzSysRS rs;
    rs.Open();
    for (; !rs.IsEOF(); rs.MoveNext()) {
      int error = 0;
      // A true result from MapF4 counts as a failure.
      if (rs.MapF4(record.get(), 0, true, true, &error, false, false))
        ++failed;
      else
        ++built;
    }
    benchmark::DoNotOptimize(TheF4Model().Spectra[0]->T[3][kWavelengths]);
  }
  // A model that failed to build measures nothing: the run is an error, not a figure.
  if (failed != 0) state.SkipWithError("a glazing system's model was not built");
  state.counters["systems"] = static_cast<double>(built) / static_cast<double>(state.iterations());
  // This is a total over the iterations, not an average: one system failing in both passes shows
  // as 2.
  state.counters["failed"] = static_cast<double>(failed);
  // Rate and invert together give CPU seconds divided by the systems tried, failed ones included.
  state.counters["s_per_system"] = benchmark::Counter(static_cast<double>(built + failed),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SetMainDatabase(nullptr);
  db.Close();
  std::error_code ec;
  std::filesystem::remove_all(file.parent_path(), ec);
}

}  // namespace

BENCHMARK(BuildTripleSystems)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
