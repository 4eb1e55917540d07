// The batch window calculation (-calcWin) of the program over 500 two-lite windows (side by
// side and stacked, dividers in one lite) of a double glazing, run as a child process on a
// library this benchmark writes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/SchemaV59.h"

namespace {

// FENRIK_BENCH_WINDOWS changes the count, for profiling a shorter run.
const int kWindows = std::getenv("FENRIK_BENCH_WINDOWS") ? std::atoi(std::getenv("FENRIK_BENCH_WINDOWS")) : 500;

void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

void Exec(sqlite3* db, const std::string& sql) { Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db); }

std::string N(double v) { return std::to_string(v); }

std::filesystem::path MakeLibrary(const std::filesystem::path& dir) {
  const auto file = dir / "windows.db";
  std::filesystem::remove(file);
  fenrik::database::CreateBlankDatabase(file, false);
  sqlite3* db = nullptr;
  Check(sqlite3_open(file.c_str(), &db), db);
  Exec(db, "BEGIN");
  // Clear 3 mm glass with a flat spectrum, two panes and 12.7 mm of air.
  Exec(db, "INSERT INTO Material (ID, MaterialName, YoungsModulusE, PoissonsRatio) VALUES (50, 'Float', 7.0e10, 0.23)");
  Exec(db, "INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, AngularFunction, Thickness, Tsol, Rsol1, "
           "Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Certification, Specularity, Tvis2, Tsol2, "
           "MaterialID) VALUES (40, 0, 1040, 'Clear 3', 1, 0, 3, 0.837, 0.075, 0.075, 0.837, 0.075, 0.075, 0, 0.84, "
           "0.84, 1.0, NULL, 0, 0.837, 0.837, 50)");
  Exec(db, "INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, TIR, "
           "ef, eb, KORV_Checksum, GlazingTypeID) VALUES (140, 'f40.dat', 'Clear 3', 40, 3, 1.0, 0, 0.84, 0.84, 0, 2)");
  int index = 1;
  for (double wavelength : {0.25, 0.3, 0.38, 0.5, 0.78, 1.0, 2.5})
    Exec(db, "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, Tb) "
             "VALUES (140, " + std::to_string(index++) + ", 1, " + N(wavelength) + ", 0, 0.837, 0.075, 0.075, 0.837)");
  Exec(db, "INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside) "
           "VALUES (5, 'Winter and summer', 0, 1500, 0, 0, 0, 0)");
  const struct {
    int index;
    double t, wind, solar;
    int convection;
  } conditions[] = {{1, 21, 0, 0, 1}, {2, -18, 5.5, 0, 0}, {3, 24, 0, 0, 1}, {4, 32, 2.75, 783, 0}};
  for (const auto& c : conditions)
    Exec(db, "INSERT INTO Conditions (ParentID, [Index], T, AirSpeed, AirDirection, RadiationFlux, Trad, Erad, hc, hr, "
             "ConvectionModel, RadiationModel, Status, Timestamp) VALUES (5, " + std::to_string(c.index) + ", " +
             N(c.t) + ", " + N(c.wind) + ", 0, " + N(c.solar) + ", " + N(c.t) + ", 1, 0, 0, " +
             std::to_string(c.convection) + ", 0, 0, 0)");
  Exec(db, "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
           "Timestamp, Height, Width, ModelOptions, Comment) VALUES (1, 0, 'Double clear', 2, 5, 1500, 90, 0, 2000, "
           "1000, 1000, 0, '')");
  for (int k = 0; k < 2; ++k)
    Exec(db, "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag) VALUES (1, " +
             std::to_string(k + 1) + ", 0, 40, 0, 1040, 0)");
  Exec(db, "INSERT INTO GapList (ParentID, [Index], ID, GasTimestamp, Thickness, Ventilated) "
           "SELECT 1, 1, 1, Timestamp, 12.7, 0 FROM Gap WHERE ID = 1");
  // Four frames and a divider typed in by hand.
  for (const char* table : {"frame", "divider"})
    for (int f = 0; f < (table[0] == 'f' ? 4 : 1); ++f)
      Exec(db, std::string("INSERT INTO [") + table +
                   "] ([ID], [Status], [Timestamp], [Name], [Uval], [U_edge], [EdgeCorrelation], [Pfd], "
                   "[WettedLength], [Ucenter], [Igthick], [Abs], [Source], [Type], [Color]) VALUES (" +
                   std::to_string(900 + f) + ", 0, 1, 'Component', " + N(2.0 + 0.5 * f) + ", 2.9, 0, " +
                   N(50.0 + 10 * f) + ", " + N(50.0 + 10 * f) + ", 0, 0, 0.3, 0, 1, 0)");
  for (int w = 1; w <= kWindows; ++w) {
    const std::string id = std::to_string(w);
    Exec(db, "INSERT INTO [Window] ([ID], [ChromicsIndex], [Name], [WintypeID], [Width], [Height], [NVisionAreas], "
             "[Status], [Timestamp], [Tilt], [EnvConditions], [Description]) VALUES (" + id + ", 0, 'Window " + id +
             "', " + (w % 2 ? "100" : "101") + ", " + N(1200 + w % 7 * 50) + ", " + N(1500 + w % 5 * 40) +
             ", 2, 0, 1000, 90, 5, '')");
    for (int l = 0; l < 2; ++l) {
      Exec(db, "INSERT INTO [GlzSysList] ([ParentID], [Index], [ChromicsIndex], [GlzSysID], [GlzSysTimestamp]) "
               "VALUES (" + id + ", " + std::to_string(l + 1) + ", 0, 1, 0)");
      Exec(db, "INSERT INTO [DividerList] ([ParentID], [DividerID], [Width], [NHorizontal], [NVertical], "
               "[DividerTimestamp], [Index], [Area], [EdgeArea], [Uvalue], [EdgeUvalue]) VALUES (" + id + ", " +
               (l ? "900" : "0") + ", 20, " + (l ? "2" : "0") + ", " + (l ? "1" : "0") + ", 0, " +
               std::to_string(l + 1) + ", 0, 0, 0, 0)");
    }
    for (int s = 0; s < 7; ++s)
      Exec(db, "INSERT INTO [FrameList] ([ParentID], [Index], [FrameID], [Width], [FrameTimestamp], [Area], "
               "[EdgeArea], [Uvalue], [EdgeUvalue]) VALUES (" + id + ", " + std::to_string(s + 1) + ", " +
               std::to_string(900 + s % 4) + ", 50, 0, 0, 0, 0, 0)");
  }
  Exec(db, "COMMIT");
  sqlite3_close(db);
  return file;
}

// Exit code of the program run with args, standard error into errFile; -1 when it did not start.
int RunProgram(const std::vector<std::string>& args, const std::string& errFile) {
  std::vector<std::string> all = {F7_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int code = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return code;
}

void CalcWinBatch(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("fenrik-windowbench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The program's settings and data folders go into the benchmark's folder.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "FENRIK_CONFIG_DIR", "FENRIK_SHARED_DATA_DIR"})
    setenv(name, (dir / name).c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const auto library = MakeLibrary(dir);
  int failed = 0;
  double seconds = 0.0;
  // The work happens in the child: wall-clock time, measured here.
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int code = RunProgram({"-db", library.string(), "-idStart", "1", "-idStop", std::to_string(kWindows),
                                 "-calcWin", "-exit"},
                                (dir / "stderr.txt").string());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    if (code != 0) ++failed;
  }
  state.counters["failed_runs"] = failed;
  state.counters["ms_per_window"] = 1000.0 * seconds / (static_cast<double>(kWindows) * static_cast<double>(state.iterations()));
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(CalcWinBatch)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_MAIN();
