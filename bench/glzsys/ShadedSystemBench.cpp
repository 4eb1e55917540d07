// One shaded glazing system calculated from the library as -calcGlz does it: a triple clear
// glazing whose glasses carry 441-point spectra, with an indoor venetian blind, on the full
// basis (145 patches), its model built, its matrix optics and thermal runs done and its results
// written back. On 1 and 8 threads, and with the angular rows; each figure is printed with its
// ratio to the one-thread run measured first and to the physical floor (that run's time over
// the cores used), the target it is meant to meet and the CPU time
// of the calling thread (on a loaded machine the wall times of many threads say little). The
// last two runs use the baseline build of the matrix kernels where the processor has the wider
// one, for the gain of the latter.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/ParallelFor.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "support/BenchLibrary.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysRS.h"
#include "platform/orvanta/StandardsFile.h"
#include "glzsys/GlzSysServices.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseKernels.h"
#include "shading/ShadingServices.h"

namespace {

constexpr int kSystem = 1;
constexpr int kGlass = 101;
constexpr int kWavelengths = 441;

using benchlib::Check;
using benchlib::Exec;

std::filesystem::path MakeLibrary() {
  const auto file = benchlib::BenchFolder("shadedbench") / "library.db";
  sqlite3* db = benchlib::OpenBlankLibrary(file);
  benchlib::AddNfrcConditions(db);
  // Clear 4 mm float: 441 points from 0.300 to 2.500 micrometres, with the iron band near 1 um.
  const std::string id = std::to_string(kGlass);
  Exec(db, "INSERT INTO Glass (ID, Status, Timestamp, Name, ProductName, SpectralData, AngularFunction, Thickness, Tsol, "
           "Rsol1, Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Comment, Color, Manufacturer, Source, "
           "Certification, Specularity, Tvis2, Tsol2, MaterialID) VALUES (" +
               id + ", 0, 0, 'Clear 4', 'Clear 4', 1, 0, 4, 0.8, 0.07, 0.07, 0.89, 0.08, 0.08, 0, 0.84, 0.84, 1, "
                    "'Bench', 0, 'Bench', 'Bench', NULL, 0, 0.89, 0.8, 10)");
  Exec(db, "INSERT INTO GlazingProperties (GlazingID, FileName, NFRC_ID, Thickness, Conductivity, TIR, ef, eb, "
           "KORV_Checksum, GlazingTypeID) VALUES (" + id + ", 'clear4.dat', " + id + ", 4, 1, 0, 0.84, 0.84, 0, 2)");
  sqlite3_stmt* row = nullptr;
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, "
                           "Rb, Tb) VALUES (?, ?, 1, ?, 0, ?, ?, ?, ?)",
                           -1, &row, nullptr),
        db);
  for (int k = 1; k <= kWavelengths; ++k) {
    const double w = 0.3 + 0.005 * (k - 1);
    const double uv = w < 0.33 ? (w - 0.3) / 0.03 : 1.0;
    const double t = uv * (0.90 - 0.12 * std::exp(-std::pow((w - 1.0) / 0.35, 2)));
    const double r = 0.075 + 0.01 * (0.5 - std::min(w, 1.0)) * (0.5 - std::min(w, 1.0));
    sqlite3_bind_int(row, 1, kGlass);
    sqlite3_bind_int(row, 2, k);
    sqlite3_bind_double(row, 3, w);
    sqlite3_bind_double(row, 4, t);
    sqlite3_bind_double(row, 5, r);
    sqlite3_bind_double(row, 6, r);
    sqlite3_bind_double(row, 7, t);
    Check(sqlite3_step(row), db);
    sqlite3_reset(row);
  }
  sqlite3_finalize(row);
  // Opaque white slats 25 mm wide, 20 mm apart, at 45 degrees (solar and visible reflectance 0.7).
  Exec(db, "INSERT INTO ShadeMaterial (ID, Name, Source, SpectralData, AngularFunction, Thickness, Tsol1_d, Tsol2_d, "
           "Rsol1_d, Rsol2_d, Tvis1_d, Tvis2_d, Rvis1_d, Rvis2_d, Tsol1_s, Tir, emis1, emis2, Conductivity, Color, "
           "Certification, Status, Timestamp, Specularity, MaterialID, Version, Comment, Manufacturer, ProductName) "
           "VALUES (201, 'White slat', 'Bench', 0, 0, 0.2, 0, 0, 0.7, 0.7, 0, 0, 0.7, 0.7, 0, 0, 0.9, 0.9, 160, 0, '', "
           "0, 0, 2, 0, 1, 'Bench', 'Bench', 'White slat')");
  Exec(db, "INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Comment, Status, Timestamp, "
           "BSDFPath, ConvectionFactor, ProductName, Manufacturer, Source, Version, Certification, OpticalOpenness) "
           "VALUES (301, 'Blind 25 mm', 0, 201, 0.1, 'Bench', 0, 0, NULL, 1, 'Blind', 'Bench', 'Bench', 1, '', 0)");
  Exec(db, "INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, E2, "
           "TiltChoice) VALUES (301, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
  // Clear 4 / 12.7 air / clear 4 / 12.7 air / clear 4 / 50 air / blind.
  const std::string sys = std::to_string(kSystem);
  Exec(db, "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, Tilt, Height, Width, Status, "
           "Timestamp, ModelOptions) VALUES (" + sys + ", 0, 'Triple with indoor blind', 4, 1, 90, 1000, 1000, 0, 0, 0)");
  Exec(db, "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, ShadeFlag) VALUES (" + sys + ", 1, 0, " +
               id + ", 0, 0), (" + sys + ", 2, 0, " + id + ", 0, 0), (" + sys + ", 3, 0, " + id + ", 0, 0), (" + sys +
               ", 4, 0, 301, 0, 1)");
  Exec(db, "INSERT INTO GapList (ParentID, [Index], ID, Thickness, Ventilated) VALUES (" + sys + ", 1, 1, 12.7, 0), (" +
               sys + ", 2, 1, 12.7, 0), (" + sys + ", 3, 1, 50, 0)");
  Exec(db, "INSERT INTO ShadeList (ParentID, [Index], ID, Flip, At, Ab, Ar, Al) VALUES (" + sys +
               ", 4, 301, 0, 10, 10, 0, 0)");
  Exec(db, "COMMIT");
  sqlite3_close(db);
  return file;
}

// CPU seconds of the calling thread so far.
double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Seconds of the first run (one thread, no angular rows): the baseline of the others.
double baselineSeconds = 0.0;

void TripleWithIndoorBlind(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bool angular = state.range(1) != 0;
  // 1: the baseline build of the matrix kernels, for the figure of the wider build's gain.
  const bool baselineKernels = state.range(2) != 0;
  const DenseKernels& kernels = baselineKernels ? BaselineDenseKernels() : ActiveDenseKernels();
  const DenseKernels& usual = ActiveDenseKernels();
  SetActiveDenseKernels(kernels);
  const auto file = MakeLibrary();
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  RunningProgram().m_strMainDatabasePath = file.string();
  RunningProgram().m_strP5StandardsPath.clear();
  RunningProgram().m_IniFile.SetString("FENRIK7", GetBasisSettingKey(AngleBasis::kFull),
                                       FENRIK_BENCH_DATA_DIR "/f6_full_basis.xml");
  SetMainDatabase(&db);
  fenrik::shading::RegisterShadingServices();
  RegisterGlzSysServices();
  thePreferences.WriteCSVOutput = 0;
  thePreferences.MatrixBasis = AngleBasis::kFull;
  thePreferences.CalcThreads = threads;
  double best = 1e30;
  double total = 0.0;
  double callingThread = 1e30;
  int failed = 0;
  for (auto _ : state) {
    // As -calcGlz runs: the standards file looked at once for the run.
    const orvanta::StandardsFileRun standards;
    CGlzSysRS rs;
    rs.Open();
    CBatchCommit commits(db);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    for (; !rs.IsEOF(); rs.MoveNext()) {
      if (rs.Calc(true, angular, nullptr) != 0 || (rs.m_Status & kStatusOutOfDate) != 0) ++failed;
      commits.RowDone();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds);
    callingThread = std::min(callingThread, ThreadCpuSeconds() - cpu);
    total += seconds;
  }
  if (failed != 0) state.SkipWithError("the system did not calculate");
  if (baselineSeconds == 0.0) baselineSeconds = best;
  state.counters["seconds"] = best;
  state.counters["mean_seconds"] = total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["ratio_to_baseline"] = best / baselineSeconds;
  // The speed-up over the one-thread run, and the time against the physical floor: the
  // one-thread time shared out over the threads (1 is perfect scaling).
  const int used = std::max(1, std::min<int>(threads, UsableCoreCount()));
  const double floorSeconds = baselineSeconds / used;
  state.counters["speedup"] = baselineSeconds / best;
  state.counters["floor_seconds"] = floorSeconds;
  state.counters["ratio_to_floor"] = best / floorSeconds;
  std::printf("shaded triple, %d thread(s)%s%s: %.3f s, %.2f times the one-thread run's speed, %.2f times the "
              "floor of %.3f s (the one-thread time over %d cores)\n",
              threads, angular ? ", angular rows" : "", baselineKernels ? ", baseline kernels" : "", best,
              baselineSeconds / best, best / floorSeconds, floorSeconds, used);
  // The calling thread's own work (the preparation of the bands, the model, the thermal runs,
  // the writing): what more threads cannot shorten.
  state.counters["calling_thread_cpu_s"] = callingThread;
  // The targets: under 1.2 s on one thread, 0.25 s on 8 and 0.5 s with the angular rows on 8
  // (none for the angular rows on one thread: 0).
  state.counters["target_seconds"] = angular ? (threads > 1 ? 0.5 : 0.0) : (threads == 1 ? 1.2 : 0.25);
  state.counters["cores"] = static_cast<double>(UsableCoreCount());
  state.SetLabel(std::string("kernels: ") + ActiveDenseKernels().name);
  SetActiveDenseKernels(usual);
  thePreferences.CalcThreads = 0;
  SetMainDatabase(nullptr);
  db.Close();
  std::error_code ec;
  std::filesystem::remove_all(file.parent_path(), ec);
}

}  // namespace

// Baseline first: one thread; then 8 threads, and 8 and one thread with the angular rows; then
// one and 8 threads on the baseline build of the matrix kernels.
BENCHMARK(TripleWithIndoorBlind)
    ->ArgNames({"threads", "ang", "baseline_kernels"})
    ->Args({1, 0, 0})
    ->Args({8, 0, 0})
    ->Args({8, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 1})
    ->Args({8, 0, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
