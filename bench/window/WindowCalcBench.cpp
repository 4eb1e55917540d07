// The batch window calculation (-calcWin) of the program over two-lite windows (side by side
// and stacked, dividers in one lite), against the batch calculation (-calcGlz) of the same
// windows' glazing systems alone, in the same run: each window has two double glazings of its
// own. Both run as child processes on a library this benchmark writes; the time of a run that
// only opens the library is taken off both. The times are the children's processor times (user
// and system), which other work on a shared machine disturbs far less than the wall clock; each
// run is timed a few times and the fastest kept. The systems and the windows are compared on
// one thread; the wall-clock figures are printed as well, and the systems and the windows on
// every core.
//
// FENRIK_BENCH_WINDOWS: the number of windows (default 200); FENRIK_BENCH_REPEATS: runs of
// each kind (default 3); FENRIK_BENCH_F7: another build of the program to time;
// FENRIK_BENCH_KEEP: keep the library folder, for profiling.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ParallelFor.h"
#include "support/BenchLibrary.h"

namespace {

int Setting(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}
const int kWindows = Setting("FENRIK_BENCH_WINDOWS", 200);
const int kRepeats = Setting("FENRIK_BENCH_REPEATS", 3);
// The window's time may be at most this many times that of its two glazing systems.
constexpr double kTargetRatio = 2.5;

using benchlib::Check;
using benchlib::Exec;

std::string N(double v) { return std::to_string(v); }

std::filesystem::path MakeLibrary(const std::filesystem::path& dir) {
  const auto file = dir / "windows.db";
  sqlite3* db = benchlib::OpenBlankLibrary(file);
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
  // Two glazing systems of their own per window: 2w-1 and 2w.
  for (int g = 1; g <= 2 * kWindows; ++g) {
    const std::string id = std::to_string(g);
    Exec(db, "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
             "Timestamp, Height, Width, ModelOptions, Comment) VALUES (" + id + ", 0, 'Double clear " + id +
             "', 2, 5, 1500, 90, 0, 2000, 1000, 1000, 0, '')");
    for (int k = 0; k < 2; ++k)
      Exec(db, "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag) VALUES (" +
               id + ", " + std::to_string(k + 1) + ", 0, 40, 0, 1040, 0)");
    Exec(db, "INSERT INTO GapList (ParentID, [Index], ID, GasTimestamp, Thickness, Ventilated) "
             "SELECT " + id + ", 1, 1, Timestamp, 12.7, 0 FROM Gap WHERE ID = 1");
  }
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
               "VALUES (" + id + ", " + std::to_string(l + 1) + ", 0, " + std::to_string(2 * w - 1 + l) + ", 0)");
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
// cpuSeconds: the child's user and system time.
int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile,
               double& cpuSeconds) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int code = -1;
  cpuSeconds = 0.0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
  posix_spawn_file_actions_destroy(&actions);
  return code;
}

void WindowAgainstItsSystems(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("fenrik-windowbench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The program's settings and data folders go into the benchmark's folder.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "FENRIK_CONFIG_DIR", "FENRIK_SHARED_DATA_DIR"})
    setenv(name, (dir / name).c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const char* other = std::getenv("FENRIK_BENCH_F7");
  const std::string program = other && *other ? other : F7_PROGRAM;
  const auto library = MakeLibrary(dir);
  const std::string err = (dir / "stderr.txt").string();
  int failed = 0;
  struct Times {
    double cpu = 1e300, wall = 1e300;
  };
  // Fastest of kRepeats runs, in seconds; okCodes: the exit codes of a run that did its work.
  const auto fastest = [&](const std::vector<std::string>& args, std::initializer_list<int> okCodes) {
    Times best;
    for (int r = 0; r < kRepeats; ++r) {
      const auto start = std::chrono::steady_clock::now();
      double cpu = 0.0;
      const int code = RunProgram(program, args, err, cpu);
      best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      best.cpu = std::min(best.cpu, cpu);
      if (std::find(okCodes.begin(), okCodes.end(), code) == okCodes.end()) ++failed;
    }
    return best;
  };
  const std::string db = library.string();
  for (auto _ : state) {
    const Times open = fastest({"-db", db, "-exit"}, {0});
    const std::vector<std::string> calcGlz = {"-db", db, "-idStart", "1", "-idStop", std::to_string(2 * kWindows), "-calcGlz", "-exit"};
    // The systems on every core (as the program runs them) and on one thread, as the windows run.
    const Times systems = fastest(calcGlz, {0});
    const auto ini = dir / "FENRIK_CONFIG_DIR" / "f7.ini";
    std::filesystem::create_directories(ini.parent_path());
    std::ofstream(ini) << "[FENRIK7]\r\nCalcThreads=1\r\n";
    const Times serialSystems = fastest(calcGlz, {0});
    // The windows one after the other, as their systems alone are timed; then on every core.
    const std::vector<std::string> calcWin = {"-db", db, "-idStart", "1", "-idStop", std::to_string(kWindows), "-calcWin", "-exit"};
    const Times windows = fastest(calcWin, {0});
    std::filesystem::remove(ini);
    const Times windowsAllCores = fastest(calcWin, {0});
    const double perWindow = (windows.cpu - open.cpu) / kWindows, perTwoSystems = (serialSystems.cpu - open.cpu) / kWindows;
    const double wallWindow = (windows.wall - open.wall) / kWindows, wallTwoSystems = (serialSystems.wall - open.wall) / kWindows;
    const double wallAllCores = (systems.wall - open.wall) / kWindows;
    const double wallWindowAllCores = (windowsAllCores.wall - open.wall) / kWindows;
    state.SetIterationTime(windows.wall);
    state.counters["window_ms"] = 1000.0 * perWindow;
    state.counters["two_systems_ms"] = 1000.0 * perTwoSystems;
    state.counters["ratio"] = perWindow / perTwoSystems;
    state.counters["target_ratio"] = kTargetRatio;
    state.counters["wall_ratio"] = wallWindow / wallTwoSystems;
    state.counters["wall_ratio_all_cores"] = wallWindow / wallAllCores;
    state.counters["window_all_cores_wall_ms"] = 1000.0 * wallWindowAllCores;
    state.counters["window_speed_up_all_cores"] = wallWindow / wallWindowAllCores;
    // Against the physical floor: the one-thread time over the cores (1 is perfect scaling).
    const unsigned cores = static_cast<unsigned>(UsableCoreCount());
    const double systemsFloor = wallTwoSystems / cores, windowsFloor = wallWindow / cores;
    state.counters["systems_speed_up_all_cores"] = wallTwoSystems / wallAllCores;
    state.counters["systems_ratio_to_floor"] = wallAllCores / systemsFloor;
    state.counters["windows_ratio_to_floor"] = wallWindowAllCores / windowsFloor;
    std::printf("speed-up on %u cores over one thread (whole processes, less the opening): the systems %.2f (%.2f times "
                "the floor), the windows %.2f (%.2f times the floor)\n",
                cores, wallTwoSystems / wallAllCores, wallAllCores / systemsFloor, wallWindow / wallWindowAllCores,
                wallWindowAllCores / windowsFloor);
    std::printf("%d windows, processor time: %.2f ms per window, %.2f ms for its two glazing systems alone on one "
                "thread, ratio %.2f (target < %.1f); wall clock: %.2f ms and %.2f ms, ratio %.2f; the systems on %u "
                "cores %.2f ms (ratio %.2f), the windows on them %.2f ms (%.2f times as fast as on one thread); "
                "opening the library %.0f ms\n",
                kWindows, 1000.0 * perWindow, 1000.0 * perTwoSystems, perWindow / perTwoSystems, kTargetRatio,
                1000.0 * wallWindow, 1000.0 * wallTwoSystems, wallWindow / wallTwoSystems, static_cast<unsigned>(UsableCoreCount()),
                1000.0 * wallAllCores, wallWindow / wallAllCores, 1000.0 * wallWindowAllCores,
                wallWindow / wallWindowAllCores, 1000.0 * open.cpu);
  }
  state.counters["failed_runs"] = failed;
  if (!std::getenv("FENRIK_BENCH_KEEP")) std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(WindowAgainstItsSystems)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_MAIN();
