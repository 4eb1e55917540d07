// Relations every stored result must keep, over libraries the generator draws, through the program
// file itself: the physics of each stored row, the same digits whatever order the child rows are
// stored in and whatever the IDs, on one thread and on eight, on the matrix and the scalar optical
// path, for a symmetric layer flipped and a pure gas written as a mixture of itself, before and
// after every report, and written in an old library's layout, upgraded and calculated. A failing
// case is shrunk and kept as text (FENRIK_PROPERTY_FAILURES, or property-failures/ in the current
// folder); cases kept in the test data's regressions/ folder are replayed by name.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/CalcInputLimits.h"
#include "CellModelFile.h"
#include "DiffuseLayerFile.h"
#include "LibraryGenerator.h"
#include "OldDatabaseBuilder.h"
#include "ProgramRun.h"
#include "RefusedStatement.h"
#include "TestLibraryDatabase.h"
#include "SqliteDump.h"
#include "StoredRows.h"
#include "TextLines.h"
#include "AnotherProgramReading.h"
#include "app/SubsystemServices.h"
#include "base/IniFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/HoneycombRayFloor.h"
#include "database/F5Database.h"
#include "database/ResultCurrency.h"
#include "database/SchemaV59.h"
#include "glzsys/engine/EdgeCorrelationTables.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"
#include "platform/dao/DaoConnection.h"
#include "platform/dao/DaoDatabase.h"

// The test is a program on the program's core, without its interface: its registrations are
// the core's, as the program file's own.
void RegisterSubsystemServices() { RegisterCoreServices(); }

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// The result columns of a glazing system and of its layers, as the program stores them.
const char* const kSystemColumns =
    "UvalCenterWinter, UvalCenterSummer, SHGC, SCWinter, RelHeatGain, Tsol, Routsol, Rinsol, Tvis, Routvis, Rinvis, "
    "Tuv, Emishout, Emishin, Keff, Thickness, Status";
const char* const kLayerColumns = "AbsSol, T1Uval, T2Uval, T1SHGC, T2SHGC, Keff";

struct SystemResult {
  std::vector<double> values;               // kSystemColumns
  std::vector<std::vector<double>> layers;  // kLayerColumns, by layer index
  std::map<int, SystemResult> states;       // a chromogenic system's other state rows, by ChromicsIndex
};

// A window's stored results and the rows they weight: its own, its frame sections, its lite and its
// divider row, each in index order.
const char* const kWindowColumns = "UvalWinter, UvalSummer, SHGC, Tvis, Width, Height, Status";
const char* const kFrameColumns = "Area, EdgeArea, Uvalue, EdgeUvalue";
const char* const kLiteColumns = "GlassArea, EdgeArea, Uvalue, SHGC, Tvis";

struct WindowResult {
  std::vector<double> values;
  std::vector<std::vector<double>> frames, lites, dividers;
  std::map<int, WindowResult> states;  // a chromogenic window's state rows, by ChromicsIndex
};

struct CalcOutcome {
  int exitCode = -1;
  std::string errors;
  std::map<int, SystemResult> systems;  // by the ID as drawn (shift taken off)
  std::map<int, WindowResult> windows;
  fs::path db;
};

// Each property's number of drawn libraries, about two minutes in all on two cores (the shaded
// and chromogenic systems take seconds each); scaled by FENRIK_PROPERTY_SCALE (a factor) for
// longer runs.
int Cases(int fallback) {
  const char* v = std::getenv("FENRIK_PROPERTY_SCALE");
  return v ? std::max(1, static_cast<int>(fallback * std::atof(v))) : fallback;
}

// The seed of the drawn libraries: fixed, so that every run of the test command draws the same
// ones, unless FENRIK_PROPERTY_SEED names another (scripts/property-check.sh).
uint64_t Seed() {
  const char* v = std::getenv("FENRIK_PROPERTY_SEED");
  return v ? std::strtoull(v, nullptr, 10) : 20261224;
}

fs::path FailureFolder() {
  const char* v = std::getenv("FENRIK_PROPERTY_FAILURES");
  return v ? fs::path(v) : fs::current_path() / "property-failures";
}

void ReadStoredResults(CalcOutcome& out, const std::map<int, int>& systems, const std::map<int, int>& windows);

// The settings every run of the program is given before a property's own: the cellular shades'
// BSDF generator and KALDE are the stand-ins beside the program file, run as cheaply as a stored
// result may be (the fewest rays the settings take, few stacked cells) and on a fixed seed, so
// that every run draws the same rays.
std::vector<std::pair<std::string, std::string>> CellularSettings() {
  const fs::path beside = fs::path(F7Program()).parent_path();
  return {{"HoneycombLvxScatPath", beside.string()},
          {"HoneycombLvxScatParams", "+f +b -seed 5"},
          {"HoneycombLvxScatRayCount", std::to_string(kMinHoneycombRayCount)},
          {"NumberOfStackedHoneycombCells", "2"},
          {"KaldePath", (beside / "kalde").string()},
          {"KaldePassword", "fixture-only"}};
}

void WriteSettings(const fs::path& folder, const std::string& settings) {
  fs::create_directories(folder / "config");
  std::ofstream ini(folder / "config" / "f7.ini");
  ini << "[FENRIK7]\r\n";
  for (const auto& [key, value] : CellularSettings()) ini << key << "=" << value << "\r\n";
  ini << settings;
}

// Writes the library over a copy of the example library in folder, with the program's settings,
// and calculates its systems with -calcGlz; the stored results read back from the file.
// The library file folder/lib.mdb: the drawn records over a copy of the example library, with
// the program's settings beside it.
fs::path WriteLibrary(const GenLibrary& lib, const fs::path& folder, const WriteOptions& opt, const std::string& settings) {
  WriteSettings(folder, settings);
  const fs::path db = folder / "lib.mdb";
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, db, fs::copy_options::overwrite_existing);
  ApplySql(db, LibrarySql(lib, opt));
  WriteShadeLayerFiles(lib, folder);
  return db;
}

CalcOutcome CalcLibrary(const GenLibrary& lib, const fs::path& folder, const WriteOptions& opt,
                        const std::string& settings, const std::vector<std::string>& more = {}) {
  CalcOutcome out;
  out.db = WriteLibrary(lib, folder, opt, settings);
  std::vector<int> ids = lib.SystemIds();
  const int lo = *std::min_element(ids.begin(), ids.end()) + opt.idShift;
  const int hi = *std::max_element(ids.begin(), ids.end()) + opt.idShift;
  std::vector<std::string> args = {"-log", "run.log", "-db", out.db.string(), "-idStart", std::to_string(lo),
                                   "-idStop", std::to_string(hi), "-calcGlz"};
  std::vector<int> windowIds = lib.WindowIds();
  if (!windowIds.empty()) {
    const std::vector<std::string> windows = {
        "-idStart", std::to_string(*std::min_element(windowIds.begin(), windowIds.end()) + opt.idShift),
        "-idStop", std::to_string(*std::max_element(windowIds.begin(), windowIds.end()) + opt.idShift), "-calcWin"};
    // Windows calculated before their systems, on systems never calculated.
    args.insert(lib.systemsCalculatedFirst ? args.end() : args.begin() + 4, windows.begin(), windows.end());
  }
  args.insert(args.end(), more.begin(), more.end());
  args.push_back("-exit");
  out.exitCode = RunF7InFolder(folder, args);
  out.errors = TextWithoutBanner(folder / "stderr.txt");
  std::map<int, int> systems, windows;
  for (int id : ids) systems[id] = id + opt.idShift;
  for (int id : windowIds) windows[id] = id + opt.idShift;
  ReadStoredResults(out, systems, windows);
  return out;
}

// The stored results of the systems and windows (drawn ID to stored ID) of out.db.
void ReadStoredResults(CalcOutcome& out, const std::map<int, int>& systems, const std::map<int, int>& windows) {
  for (const auto& [id, stored] : systems) {
    const std::string key = std::to_string(stored);
    SystemResult r;
    const auto rows = QueryRows(out.db, std::string("SELECT ") + kSystemColumns +
                                            " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + key);
    if (!rows.empty()) r.values = rows.front();
    r.layers = QueryRows(out.db, std::string("SELECT ") + kLayerColumns +
                                     " FROM GlassList WHERE ChromicsIndex = 0 AND ParentID = " + key +
                                     " ORDER BY [Index]");
    for (const auto& row : QueryRows(out.db, "SELECT ChromicsIndex FROM GlzSys WHERE ChromicsIndex <> 0 AND ID = " + key)) {
      const std::string state = std::to_string(static_cast<int>(row[0]));
      SystemResult& sr = r.states[static_cast<int>(row[0])];
      sr.values = QueryRows(out.db, std::string("SELECT ") + kSystemColumns + " FROM GlzSys WHERE ChromicsIndex = " +
                                        state + " AND ID = " + key).front();
      sr.layers = QueryRows(out.db, std::string("SELECT ") + kLayerColumns + " FROM GlassList WHERE ChromicsIndex = " +
                                        state + " AND ParentID = " + key + " ORDER BY [Index]");
    }
    out.systems[id] = r;
  }
  for (const auto& [id, stored] : windows) {
    const std::string key = std::to_string(stored);
    WindowResult w;
    const auto rows = QueryRows(out.db, std::string("SELECT ") + kWindowColumns +
                                            " FROM Window WHERE ChromicsIndex = 0 AND ID = " + key);
    if (!rows.empty()) w.values = rows.front();
    w.frames = QueryRows(out.db, std::string("SELECT ") + kFrameColumns + " FROM FrameList WHERE ParentID = " + key +
                                     " ORDER BY [Index]");
    w.dividers = QueryRows(out.db, std::string("SELECT ") + kFrameColumns + " FROM DividerList WHERE ParentID = " + key +
                                       " ORDER BY [Index]");
    w.lites = QueryRows(out.db, std::string("SELECT ") + kLiteColumns +
                                    " FROM GlzSysList WHERE ChromicsIndex = 0 AND ParentID = " + key + " ORDER BY [Index]");
    for (const auto& row : QueryRows(out.db, "SELECT ChromicsIndex FROM Window WHERE ChromicsIndex <> 0 AND ID = " + key)) {
      const std::string state = std::to_string(static_cast<int>(row[0]));
      WindowResult& ws = w.states[static_cast<int>(row[0])];
      ws.values = QueryRows(out.db, std::string("SELECT ") + kWindowColumns + " FROM Window WHERE ChromicsIndex = " +
                                        state + " AND ID = " + key).front();
      ws.frames = w.frames;
      ws.dividers = w.dividers;
      ws.lites = QueryRows(out.db, std::string("SELECT ") + kLiteColumns + " FROM GlzSysList WHERE ChromicsIndex = " +
                                       state + " AND ParentID = " + key + " ORDER BY [Index]");
    }
    out.windows[id] = w;
  }
}

// Two runs that both stored their results (a warning, exit code 1, stores them too: the range
// warnings of the gap correlations may come on one side of a threshold the other run is on) or
// both refused.
// A run ended by a signal (a negative code) stored nothing it could vouch for: it is no outcome.
bool SameOutcome(const CalcOutcome& a, const CalcOutcome& b) {
  return a.exitCode >= 0 && b.exitCode >= 0 && (a.exitCode <= 1) == (b.exitCode <= 1);
}

std::string Describe(const CalcOutcome& o) {
  return (o.exitCode < 0 ? "ended by signal " + std::to_string(-o.exitCode) : "exit " + std::to_string(o.exitCode)) +
         ", messages:\n" + o.errors;
}

// Keeps the case for replaying when the property fails on it; rapidcheck runs the failing case
// last with its smallest form, so the file ends as the shrunk case.
struct CaseKeeper {
  std::string property;
  const GenLibrary& lib;
  bool ok = false;
  std::string fault;
  ~CaseKeeper() {
    if (ok) return;
    std::error_code ec;
    fs::create_directories(FailureFolder(), ec);
    std::ofstream out(FailureFolder() / (property + ".case"));
    out << "# " << property << "\n" << LibraryText(lib);
    std::istringstream lines(fault);
    for (std::string line; std::getline(lines, line);) out << "# " << line << "\n";
    std::cerr << property << ": " << fault << "\n";
  }
};

// The physics every stored system keeps: transmittance and reflectance within 0..1 on each side,
// T + R + the layers' absorptances = 1 on the front, T + R <= 1 at the back, Tsol <= SHGC <= Tsol + the
// absorbed part, U > 0. Under conditions without sun (the EN 673 record) SHGC is the marker -1.
// The back's T + R <= 1 takes the front's transmittance for the back's, as it is for layers
// that look the same from either side at normal incidence; a cell does not (its inner wall lies
// on one side, and each side's rays are traced apart), so with a cellular shade only the back's
// reflectance is bounded.
// layersOfTheSwitchingRow: the layer rows hold another state's layer results (a thermochromic
// system's base row, whose layer rows carry those of its switching row): the checks that add the
// layers' absorptances to the row's own transmittance and reflectance are left to that row.
std::string PhysicsFault(const SystemResult& r, size_t layers, bool noSun, bool sameBothSides = true,
                         bool layersOfTheSwitchingRow = false) {
  if (r.values.size() < 17) return "no stored row";
  const double U = r.values[0], shgc = r.values[2], tsol = r.values[5], rf = r.values[6], rb = r.values[7];
  const double tvis = r.values[8], rfv = r.values[9], rbv = r.values[10];
  std::ostringstream why;
  for (double v : {tsol, rf, rb, tvis, rfv, rbv})
    if (!(v >= -1e-6 && v <= 1 + 1e-6)) why << "a transmittance or reflectance outside 0..1 (" << v << "); ";
  if (r.layers.size() != layers) why << r.layers.size() << " layer rows for " << layers << " layers; ";
  double absorbed = 0;
  for (const auto& l : r.layers) {
    if (!(l[0] >= -1e-6 && l[0] <= 1 + 1e-6)) why << "layer absorptance " << l[0] << "; ";
    absorbed += l[0];
  }
  if (!layersOfTheSwitchingRow && std::abs(tsol + rf + absorbed - 1) > 2e-4) why << "Tsol + Rsol,f + sum A = " << tsol + rf + absorbed << "; ";
  if (sameBothSides && tsol + rb > 1 + 1e-5) why << "Tsol + Rsol,b = " << tsol + rb << "; ";
  if (tvis + rfv > 1 + 1e-5) why << "Tvis + Rvis,f = " << tvis + rfv << "; ";
  if (sameBothSides && tvis + rbv > 1 + 1e-5) why << "Tvis + Rvis,b = " << tvis + rbv << "; ";
  if (noSun) {
    if (shgc != -1) why << "SHGC " << shgc << " without sun; ";
  } else if (shgc < tsol - 1e-5 || (!layersOfTheSwitchingRow && shgc > tsol + absorbed + 1e-5))
    why << "SHGC " << shgc << " outside Tsol " << tsol << " .. Tsol + sum A " << tsol + absorbed << "; ";
  if (!(U > 0)) why << "U " << U << "; ";
  return why.str();
}

// The largest difference between the stored results of two runs, with where it is.
std::pair<double, std::string> LargestDifference(const CalcOutcome& a, const CalcOutcome& b, bool optics = false) {
  double worst = 0;
  std::string where;
  std::vector<std::tuple<int, const SystemResult*, const SystemResult*>> pairs;
  for (const auto& [id, ra] : a.systems) {
    const SystemResult& rb = b.systems.at(id);
    pairs.emplace_back(id, &ra, &rb);
    if (ra.states.size() != rb.states.size()) return {1e9, "system " + std::to_string(id) + ": state rows differ"};
    for (const auto& [state, sa] : ra.states) {
      if (!rb.states.count(state)) return {1e9, "system " + std::to_string(id) + ": state rows differ"};
      pairs.emplace_back(id, &sa, &rb.states.at(state));
    }
  }
  for (const auto& [id, pa, pb] : pairs) {
    const SystemResult& ra = *pa;
    const SystemResult& rb = *pb;
    if (ra.values.size() != rb.values.size() || ra.layers.size() != rb.layers.size())
      return {1e9, "system " + std::to_string(id) + ": rows differ"};
    // On the optics comparison only Tsol, SHGC, Tvis and the reflectances count.
    const std::vector<size_t> columns =
        optics ? std::vector<size_t>{2, 5, 6, 7, 8, 9, 10} : std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                                                   11, 12, 13, 14, 15, 16};
    for (size_t c : columns) {
      const double d = std::isnan(ra.values[c]) != std::isnan(rb.values[c]) ? 1e9 : std::abs(ra.values[c] - rb.values[c]);
      if (d > worst) {
        worst = d;
        where = "system " + std::to_string(id) + " column " + std::to_string(c) + ": " + std::to_string(ra.values[c]) +
                " against " + std::to_string(rb.values[c]);
      }
    }
    if (!optics)
      for (size_t l = 0; l < ra.layers.size(); ++l)
        for (size_t c = 0; c < ra.layers[l].size(); ++c) {
          const double d = std::abs(ra.layers[l][c] - rb.layers[l][c]);
          if (d > worst) {
            worst = d;
            where = "system " + std::to_string(id) + " layer " + std::to_string(l + 1) + " column " +
                    std::to_string(c);
          }
        }
  }
  for (const auto& [id, wa] : a.windows) {
    const WindowResult& wb = b.windows.at(id);
    const auto compare = [&](const std::vector<std::vector<double>>& x, const std::vector<std::vector<double>>& y,
                             const std::string& what) {
      if (x.size() != y.size()) {
        worst = 1e9;
        where = "window " + std::to_string(id) + ": " + what + " rows differ";
        return;
      }
      for (size_t r = 0; r < x.size(); ++r)
        for (size_t c = 0; c < x[r].size(); ++c) {
          const double d = std::isnan(x[r][c]) != std::isnan(y[r][c]) ? 1e9 : std::abs(x[r][c] - y[r][c]);
          if (d > worst) {
            worst = d;
            where = "window " + std::to_string(id) + " " + what + " row " + std::to_string(r + 1) + " column " +
                    std::to_string(c) + ": " + std::to_string(x[r][c]) + " against " + std::to_string(y[r][c]);
          }
        }
    };
    compare({wa.values}, {wb.values}, "window");
    compare(wa.frames, wb.frames, "frame");
    compare(wa.lites, wb.lites, "lite");
    compare(wa.dividers, wb.dividers, "divider");
  }
  return {worst, where};
}

// A stored window tiles W x H with the areas of its rows, and its U-factor and VT are the area
// weightings of its rows, its SHGC at least that of its vision area: read back from the file.
std::string WindowPhysicsFault(const WindowResult& w, size_t sections, size_t lites) {
  if (w.values.size() < 7) return "no stored row";
  if (w.frames.size() != sections || w.lites.size() != lites || w.dividers.size() != lites) return "rows missing";
  const double width = w.values[4], height = w.values[5], projected = width * height;
  double tiled = 0, uSum = 0, vt = 0, shgc = 0;
  for (const auto& rows : {w.frames, w.dividers})
    for (const auto& f : rows) {
      tiled += f[0] + f[1];
      uSum += f[0] * f[2] + f[1] * f[3];
    }
  for (size_t k = 0; k < lites; ++k) {
    const auto& lite = w.lites[k];
    tiled += lite[0];
    uSum += lite[0] * lite[2];
    // A lite's vision area: its centre, the frame's edge of glass and its bars' edges of glass.
    const double vision = lite[0] + lite[1] + w.dividers[k][1];
    vt += lite[4] * vision;
    shgc += lite[3] * vision;
  }
  std::ostringstream why;
  for (const auto& rows : {w.frames, w.dividers, w.lites})
    for (const auto& r : rows)
      if (r[0] < 0 || r[1] < 0) why << "a negative area; ";
  if (std::abs(tiled - projected) > 1 + projected * 1e-6) why << "areas add up to " << tiled << ", not " << projected << "; ";
  const double u = w.values[0];
  if (!(u > 0) || std::abs(u - uSum / projected) > 1e-5 * u)
    why << "U " << u << " is not the weighting " << uSum / projected << "; ";
  if (std::abs(w.values[3] - vt / projected) > 1e-5) why << "VT " << w.values[3] << " is not " << vt / projected << "; ";
  if (w.values[2] < shgc / projected - 1e-5) why << "SHGC " << w.values[2] << " below its vision part; ";
  return why.str();
}

// The property checks, each over one drawn library; they return an empty text when it holds.
using Check = std::function<std::string(const GenLibrary&, const fs::path&)>;

// The lists' Calc of records of one table in a library file: what it ran, and its messages.
std::pair<librecords::BulkCalcResult, std::string> ListCalc(const fs::path& file, int table,
                                                            const std::vector<std::int32_t>& ids);

std::string CheckPhysics(const GenLibrary& lib, const fs::path& folder) {
  const CalcOutcome o = CalcLibrary(lib, folder, {}, "");
  // A warning (exit code 1) still stores its results.
  if (o.exitCode > 1 || o.exitCode < 0) return "a valid library was not calculated: " + Describe(o);
  std::string faults;
  for (const GenSystem& s : lib.systems) {
    const SystemResult& r = o.systems.at(s.id);
    const bool cellular = lib.HasCellularShade(s);
    // A thermochromic system's base layer rows are those of its switching row (its own glass kept).
    bool thermochromic = false;
    for (const GenLayer& l : s.layers)
      if (const GenChromogenic* c = l.shade ? nullptr : lib.ChromogenicOf(l.glassId)) thermochromic = c->kind == 10;
    std::string f = PhysicsFault(r, s.layers.size(), s.env == 2, !cellular, thermochromic);
    if (thermochromic && (!r.states.count(-1) || r.states.at(-1).layers != r.layers))
      f += "the base layer rows are not those of the switching row; ";
    if (!f.empty()) faults += "system " + std::to_string(s.id) + ": " + f + "\n";
    for (const auto& [state, sr] : r.states) {
      const std::string fs = PhysicsFault(sr, s.layers.size(), s.env == 2, !cellular);
      if (!fs.empty()) faults += "system " + std::to_string(s.id) + " state " + std::to_string(state) + ": " + fs + "\n";
    }
  }
  return faults;
}

std::string CheckWindowPhysics(const GenLibrary& lib, const fs::path& folder) {
  if (lib.windows.empty()) return "";
  const CalcOutcome o = CalcLibrary(lib, folder, {}, "");
  if (o.exitCode > 1 || o.exitCode < 0) return "a valid library was not calculated: " + Describe(o);
  std::string faults;
  for (const GenWindow& w : lib.windows) {
    const WindowResult& r = o.windows.at(w.id);
    const size_t lites = static_cast<size_t>(w.Lites());
    // A chromogenic window whose states are numbered from 1 shows its results in the state rows
    // only; its own row holds none.
    const bool stateRowsOnly = !r.states.empty() && !r.values.empty() && std::isnan(r.values[0]) &&
                               std::none_of(r.states.begin(), r.states.end(), [](const auto& s) { return s.first == 0; });
    bool noStateZero = false;
    for (const GenChromogenic& c : lib.chromogenics) noStateZero = noStateZero || c.firstState == 1;
    if (!(stateRowsOnly && noStateZero)) {
      const std::string f = WindowPhysicsFault(r, w.sections.size(), lites);
      if (!f.empty()) faults += "window " + std::to_string(w.id) + ": " + f + "\n";
    }
    for (const auto& [state, ws] : r.states) {
      const std::string f = WindowPhysicsFault(ws, w.sections.size(), lites);
      if (!f.empty()) faults += "window " + std::to_string(w.id) + " state " + std::to_string(state) + ": " + f + "\n";
    }
  }
  return faults;
}

std::string CheckRowOrderAndIds(const GenLibrary& lib, const fs::path& folder) {
  const CalcOutcome plain = CalcLibrary(lib, folder / "plain", {}, "");
  const CalcOutcome moved = CalcLibrary(lib, folder / "moved", {true, 1000}, "");
  if (!SameOutcome(plain, moved))
    return "exit codes differ: in order " + Describe(plain) + "\nrows shuffled, IDs shifted " + Describe(moved);
  const auto [d, where] = LargestDifference(plain, moved);
  return d == 0 ? "" : "rows shuffled and IDs shifted change a stored digit: " + where;
}

std::string CheckThreads(const GenLibrary& lib, const fs::path& folder) {
  const CalcOutcome one = CalcLibrary(lib, folder / "one", {}, "CalcThreads=1\r\n");
  const CalcOutcome eight = CalcLibrary(lib, folder / "eight", {}, "CalcThreads=8\r\n");
  if (!SameOutcome(one, eight)) return "exit codes differ: " + Describe(one) + "\n" + Describe(eight);
  const auto [d, where] = LargestDifference(one, eight);
  return d == 0 ? "" : "one thread and eight store different digits: " + where;
}

// What the user sees is converted for showing only: the IP unit system and another display
// precision store every digit the SI defaults store.
std::string CheckUnitsAndPrecision(const GenLibrary& lib, const fs::path& folder) {
  const CalcOutcome si = CalcLibrary(lib, folder / "si", {}, "UnitSystem=1\r\nDisplayPrecision=3\r\n");
  const CalcOutcome ip = CalcLibrary(lib, folder / "ip", {}, "UnitSystem=0\r\nDisplayPrecision=6\r\n");
  if (!SameOutcome(si, ip)) return "exit codes differ: SI " + Describe(si) + "\nIP " + Describe(ip);
  const auto [d, where] = LargestDifference(si, ip);
  return d == 0 ? "" : "the unit system or the display precision changes a stored digit: " + where;
}

std::string CheckMatrixPath(const GenLibrary& given, const fs::path& folder) {
  // Only the specular systems: a shading layer's optics are the matrix path's alone.
  GenLibrary lib = given;
  lib.windows.clear();
  std::erase_if(lib.systems, [](const GenSystem& s) { return !GenLibrary::Specular(s); });
  if (lib.systems.empty()) return "";
  const CalcOutcome scalar = CalcLibrary(lib, folder / "scalar", {}, "SpecularMatrixOpticalCalc=0\r\n");
  const CalcOutcome matrix = CalcLibrary(lib, folder / "matrix", {}, "SpecularMatrixOpticalCalc=1\r\nMatrixBasis=0\r\n");
  if (!SameOutcome(scalar, matrix)) return "exit codes differ: " + Describe(scalar) + "\n" + Describe(matrix);
  const auto [d, where] = LargestDifference(scalar, matrix, true);
  return d <= 1e-3 ? "" : "the matrix path differs from the scalar path by " + std::to_string(d) + ": " + where;
}

// The clear glasses have the same faces; so have the drawn glasses made symmetric.
bool Symmetric(const GenLibrary& lib, int glassId) {
  for (int id : kSpectralGlassIds)
    if (id == glassId) return true;
  for (const GenGlass& g : lib.glasses)
    if (g.id == glassId) return g.rsol1 == g.rsol2 && g.rvis1 == g.rvis2 && g.emis1 == g.emis2;
  return false;
}

std::string CheckSymmetricFlip(const GenLibrary& lib, const fs::path& folder) {
  GenLibrary flipped = lib;
  bool any = false;
  for (GenSystem& s : flipped.systems)
    for (GenLayer& l : s.layers)
      if (Symmetric(lib, l.glassId)) {
        l.flip = !l.flip;
        any = true;
      }
  if (!any) return "";
  const CalcOutcome a = CalcLibrary(lib, folder / "a", {}, "");
  const CalcOutcome b = CalcLibrary(flipped, folder / "b", {}, "");
  if (!SameOutcome(a, b)) return "exit codes differ: " + Describe(a) + "\n" + Describe(b);
  const auto [d, where] = LargestDifference(a, b);
  return d <= 1e-6 ? "" : "flipping a symmetric layer changes " + where;
}

std::string CheckPureGasAsMixture(const GenLibrary& lib, const fs::path& folder) {
  GenLibrary mixed = lib;
  std::map<int, int> mixtureOf;
  int next = 987654000;
  for (GenSystem& s : mixed.systems)
    for (GenGap& g : s.gaps) {
      if (std::find(kPureGasIds.begin(), kPureGasIds.end(), g.gasId) == kPureGasIds.end()) continue;
      if (!mixtureOf.count(g.gasId)) {
        mixtureOf[g.gasId] = next;
        mixed.mixtures.push_back({next, {{g.gasId, 1.0}}});
        ++next;
      }
      g.gasId = mixtureOf[g.gasId];
    }
  if (mixtureOf.empty()) return "";
  const CalcOutcome a = CalcLibrary(lib, folder / "pure", {}, "");
  const CalcOutcome b = CalcLibrary(mixed, folder / "mixed", {}, "");
  if (!SameOutcome(a, b)) return "exit codes differ: " + Describe(a) + "\n" + Describe(b);
  const auto [d, where] = LargestDifference(a, b);
  return d <= 1e-6 ? "" : "a pure gas as a mixture of 100 % of itself changes " + where;
}

// Every report type of the glazing systems leaves what is stored as it was, and writes a whole file
// or none.
std::string CheckReportsLeaveResults(const GenLibrary& lib, const fs::path& folder) {
  const CalcOutcome o = CalcLibrary(lib, folder, {}, "");
  if (o.exitCode != 0) return "";
  const std::vector<int> ids = lib.SystemIds();
  const std::string lo = std::to_string(*std::min_element(ids.begin(), ids.end()));
  const std::string hi = std::to_string(*std::max_element(ids.begin(), ids.end()));
  const auto before = StoredRows(o.db, {"GlzSys", "GlassList", "GapList", "Glass", "Gap"});
  std::string faults;
  for (const char* type : {"Detailed", "Energy Plus IDF", "Energy Plus BSDF IDF"}) {
    const fs::path output = folder / "report.idf";
    const int rc = RunF7InFolder(folder, {"-log", "report.log", "-db", o.db.string(), "-glzReport", type,
                                          "-GlzSysIDStart", lo, "-GlzSysIDStop", hi, "-Output", output.string(),
                                          "-exit"});
    if (StoredRows(o.db, {"GlzSys", "GlassList", "GapList", "Glass", "Gap"}) != before)
      faults += std::string("the report \"") + type + "\" (exit " + std::to_string(rc) + ") changed what is stored\n";
  }
  return faults;
}

// The edits of a record that the library's systems or windows were calculated from, as a user's
// Save makes them (a value changed, Timestamp moved on): each glass, gas (a gas a mixture mixes
// too), vacuum gap's pillar and shading layer (with its shade material) a system uses, the
// conditions, and each window's first frame.
std::vector<std::vector<std::string>> ReferencedRecordEdits(const GenLibrary& lib) {
  std::vector<std::vector<std::string>> edits;
  std::set<int> glasses, gases, shades;
  for (const GenSystem& s : lib.systems) {
    for (const GenLayer& l : s.layers) {
      (l.shade ? shades : glasses).insert(l.glassId);
      // A chromogenic layer stands for its product's glass and each of its state glasses.
      if (const GenChromogenic* c = l.shade ? nullptr : lib.ChromogenicOf(l.glassId))
        for (int k = 0; k < static_cast<int>(c->states.size()); ++k) glasses.insert(c->StateGlass(c->firstState + k));
    }
    for (const GenGap& g : s.gaps) gases.insert(g.gasId);
  }
  // Gas 1 is the outdoor and indoor air of every system, a gap of it or not.
  if (!lib.systems.empty()) gases.insert(resultcurrency::kAirGasID);
  // The gases a mixture in a gap mixes, and the pillar of a vacuum gap, are read with it.
  for (const GenMixture& m : lib.mixtures)
    if (gases.count(m.id))
      for (const auto& [gas, fraction] : m.parts) gases.insert(gas);
  std::set<int> pillars;  // by the vacuum gap: the example's 300 and the drawn ones
  if (gases.count(300)) pillars.insert(300);
  for (const GenVacuum& v : lib.vacuums)
    if (gases.count(v.gapId)) pillars.insert(v.gapId);
  for (const int g : glasses)
    edits.push_back({"UPDATE Glass SET emis2 = emis2 * 0.5, Tsol = Tsol * 0.9, Timestamp = Timestamp + 1 WHERE ID = " +
                     std::to_string(g)});
  for (const int g : gases)
    edits.push_back({"UPDATE Gap SET ConductivityA = ConductivityA * 1.5, Timestamp = Timestamp + 1 WHERE ID = " +
                     std::to_string(g)});
  for (const int gap : pillars)
    edits.push_back({"UPDATE VacuumGapPillar SET Spacing = Spacing * 0.5, Timestamp = Timestamp + 1 WHERE ID = "
                     "(SELECT PillarID FROM Gap WHERE ID = " + std::to_string(gap) + ")"});
  for (const int sh : shades) {
    const std::string id = std::to_string(sh);
    edits.push_back({"UPDATE ShadingLayer SET PermeabilityFactor = 0.5 * PermeabilityFactor + 0.1, Timestamp = "
                     "Timestamp + 1 WHERE ID = " + id});
    edits.push_back({"UPDATE ShadeMaterial SET Rsol1_d = 0.5 * Rsol1_d, Rsol2_d = 0.5 * Rsol2_d, Timestamp = Timestamp "
                     "+ 1 WHERE ID = (SELECT ShadeMaterialID FROM ShadingLayer WHERE ID = " + id + ")"});
  }
  edits.push_back({"UPDATE Conditions SET T = T - 5 WHERE T < 0", "UPDATE EnvCond SET Timestamp = Timestamp + 1"});
  if (!lib.windows.empty())
    edits.push_back({"UPDATE frame SET Uval = Uval + 0.5, Timestamp = Timestamp + 1 WHERE ID = (SELECT FrameID FROM "
                     "FrameList ORDER BY ParentID, [Index] LIMIT 1)"});
  return edits;
}

// The edits of a system's own record, as the glazing-system editor's Save makes them (the row
// stamped, every state row marked out of date): a gap's width, the tilt, the layer order of a
// system without a chromogenic layer; and the edits of a chromogenic product's Chromogenics rows
// (a state's switching value, the switching row's), which keep no stamp.
std::vector<std::vector<std::string>> OwnRecordEdits(const GenLibrary& lib) {
  std::vector<std::vector<std::string>> edits;
  for (const GenSystem& s : lib.systems) {
    const std::string id = std::to_string(s.id);
    const auto saved = [&](const std::string& change) {
      return std::vector<std::string>{change, "UPDATE GlzSys SET Timestamp = Timestamp + 1 WHERE ChromicsIndex = 0 AND ID = " + id,
                                      "UPDATE GlzSys SET Status = IFNULL(Status, 0) | 16 WHERE ID = " + id};
    };
    if (!s.gaps.empty())
      edits.push_back(saved("UPDATE GapList SET Thickness = Thickness * 0.5 + 1 WHERE [Index] = 1 AND ParentID = " + id));
    edits.push_back(saved("UPDATE GlzSys SET Tilt = " + std::string(s.tilt == 90 ? "45" : "90") + " WHERE ID = " + id));
    const bool chromogenic = std::any_of(s.layers.begin(), s.layers.end(),
                                         [&](const GenLayer& l) { return !l.shade && lib.Chromogenic(l.glassId); });
    const bool shaded = std::any_of(s.layers.begin(), s.layers.end(), [](const GenLayer& l) { return l.shade; });
    if (!chromogenic && !shaded && s.layers.size() > 1 && s.layers.front().glassId != s.layers.back().glassId)
      edits.push_back(saved("UPDATE GlassList SET ID = CASE WHEN [Index] = 1 THEN " +
                            std::to_string(s.layers.back().glassId) + " ELSE " + std::to_string(s.layers.front().glassId) +
                            " END WHERE ParentID = " + id + " AND [Index] IN (1, " + std::to_string(s.layers.size()) + ")"));
  }
  for (const GenChromogenic& c : lib.chromogenics) {
    const std::string product = std::to_string(c.glazingId);
    edits.push_back({"UPDATE Chromogenics SET PropertyValue = PropertyValue + 0.5 * (PropertyValue - (SELECT "
                     "MIN(PropertyValue) FROM Chromogenics WHERE ParentID = " + product + " AND [Index] >= 0)) + " +
                     std::string(c.kind == 10 ? "5" : "0.3") + " WHERE [Index] = " + std::to_string(c.firstState + 1) +
                     " AND ParentID = " + product});
    if (c.switchAt >= 0)
      edits.push_back({"UPDATE Chromogenics SET PropertyValue = PropertyValue + " +
                       std::string(c.kind == 10 ? "7" : "0.4") + " WHERE [Index] = -1 AND ParentID = " + product});
  }
  return edits;
}

// A result shown or written as current is the result of a fresh calculation of its record: in a
// calculated library one referenced record is edited (the edit drawn from the library, so that a
// kept case replays it); every glazing system and window the one test calls current keeps the
// digits a fresh calculation of the edited library stores, and the Detailed report of every
// system, made without calculating first, is the fresh library's.
std::string CheckCurrentResultsAreFresh(const GenLibrary& lib, const fs::path& folder) {
  const CalcOutcome o = CalcLibrary(lib, folder, {}, "");
  if (o.exitCode != 0) return "";
  std::vector<std::vector<std::string>> edits = ReferencedRecordEdits(lib);
  for (std::vector<std::string>& e : OwnRecordEdits(lib)) edits.push_back(std::move(e));
  if (edits.empty()) return "";
  std::size_t pick = lib.systems.size() * 7 + lib.windows.size() * 3;
  for (const GenSystem& s : lib.systems) pick += s.layers.size() + static_cast<std::size_t>(s.tilt);
  const std::vector<std::string>& edit = edits[pick % edits.size()];
  const fs::path fresh = folder / "fresh.mdb";
  {
    fenrik::dao::DaoDatabase d;
    d.Open(o.db.string());
    for (const std::string& statement : edit) d.Execute(statement, fenrik::dao::dbFailOnError);
    d.Close();
  }
  fs::copy_file(o.db, fresh, fs::copy_options::overwrite_existing);
  std::vector<std::string> calc = {"-db", fresh.string(), "-idStart", "-999999999", "-idStop", "999999999", "-calcGlz"};
  if (!lib.windows.empty()) calc.insert(calc.end(), {"-idStart", "-999999999", "-idStop", "999999999", "-calcWin"});
  calc.push_back("-exit");
  RunF7InFolder(folder, calc);
  std::string faults;
  const std::string what = "after \"" + edit.front() + "\": ";
  const auto compare = [&](resultcurrency::ResultTable table, const std::vector<int>& ids, const char* name,
                           const std::string& columns) {
    fenrik::dao::DaoDatabase d;
    d.Open(o.db.string(), false, true);
    // Every stored state of a chromogenic system or window, as the lists show them.
    for (const int id : ids)
      for (const auto& row : QueryRows(o.db, std::string("SELECT ChromicsIndex FROM ") + name + " WHERE ID = " +
                                                 std::to_string(id))) {
        const int state = static_cast<int>(row[0]);
        const std::string sql = "SELECT " + columns + " FROM " + name + " WHERE ID = " + std::to_string(id) +
                                " AND ChromicsIndex = " + std::to_string(state);
        if (!resultcurrency::IsCurrent(d, table, id, state)) continue;
        const std::string shown = StoredText(o.db, sql), calculated = StoredText(fresh, sql);
        if (shown != calculated)
          faults += what + name + " " + std::to_string(id) + " state " + std::to_string(state) + " is current at " +
                    shown + ", a fresh calculation gives " + calculated + "\n";
      }
    d.Close();
  };
  compare(resultcurrency::ResultTable::GlazingSystem, lib.SystemIds(), "GlzSys",
          "printf('%.6g %.6g %.6g %.6g', UvalCenterWinter, SHGC, Tsol, Tvis)");
  compare(resultcurrency::ResultTable::Window, lib.WindowIds(), "Window",
          "printf('%.6g %.6g %.6g', UvalWinter, SHGC, Tvis)");
  const std::vector<int> ids = lib.SystemIds();
  const auto report = [&](const fs::path& db, const std::string& out) {
    RunF7InFolder(folder, {"-db", db.string(), "-glzReport", "Detailed", "-GlzSysIDStart",
                           std::to_string(*std::min_element(ids.begin(), ids.end())), "-GlzSysIDStop",
                           std::to_string(*std::max_element(ids.begin(), ids.end())), "-Output",
                           (folder / out).string(), "-exit"});
    std::ifstream in(folder / out);
    std::string text;
    // The page lines and the time the report was made say nothing of the results.
    static const std::regex madeAt(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)");
    for (std::string line; std::getline(in, line);)
      if (line.find("Report Page") == std::string::npos) text += std::regex_replace(line, madeAt, "-") + "\n";
    return text;
  };
  const std::string shown = report(o.db, "shown.txt"), calculated = report(fresh, "fresh.txt");
  if (shown != calculated) {
    std::size_t at = 0;
    while (at < shown.size() && at < calculated.size() && shown[at] == calculated[at]) ++at;
    const std::size_t start = shown.rfind('\n', at) == std::string::npos ? 0 : shown.rfind('\n', at) + 1;
    faults += what + "the Detailed report shows \"" + shown.substr(start, shown.find('\n', at) - start) +
              "\" where a fresh calculation gives \"" +
              calculated.substr(start, calculated.find('\n', at) - start) + "\"\n";
  }
  return faults;
}

// Every row of every table of a library file as text, sorted: the Timestamp column as "-" and
// the out-of-date bit 0x10 of a Status column taken off, the two things a refused calculation
// may change.
std::vector<std::string> LibraryDump(const fs::path& file) {
  return SqliteDump(file, {.withoutStamps = true, .withoutOutOfDate = true});
}

// The first rows in which two dumps differ, for the message.
std::string DumpDifference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::string text;
  for (size_t i = 0; i < std::min<size_t>(gone.size(), 3); ++i) text += "  was: " + gone[i].substr(0, 300) + "\n";
  for (size_t i = 0; i < std::min<size_t>(added.size(), 3); ++i) text += "  now: " + added[i].substr(0, 300) + "\n";
  return text;
}

// An input a calculation reads, put outside its range: the table, the column, the row's key and
// the value.
struct BadInput {
  std::string table, column, where, value;
  // A change that is no update of one value (a row deleted): its statement, and what the
  // refusal says of it.
  std::string sql = {}, said = {};
};

// The inputs of a library that can be put outside their ranges, each record the calculation of
// its systems and windows reads.
std::vector<BadInput> BadInputsOf(const GenLibrary& lib) {
  std::vector<BadInput> inputs;
  std::set<int> layersUsed, gapsUsed;
  for (const GenSystem& s : lib.systems) {
    for (const GenLayer& l : s.layers) layersUsed.insert(l.glassId);
    for (const GenGap& g : s.gaps) gapsUsed.insert(g.gasId);
  }
  for (const GenGlass& g : lib.glasses) {
    if (!layersUsed.count(g.id)) continue;
    const std::string key = "ID = " + std::to_string(g.id);
    inputs.push_back({"Glass", "Tsol", key, "1.25"});
    inputs.push_back({"Glass", "Rsol2", key, "-0.01"});
    inputs.push_back({"Glass", "Thickness", key, "0"});
    inputs.push_back({"Glass", "emis1", key, "1.5"});
    inputs.push_back({"Glass", "Conductivity", key, "-1"});
  }
  for (const GenSystem& s : lib.systems) {
    const std::string key = "ID = " + std::to_string(s.id);
    inputs.push_back({"GlzSys", "Tilt", key, "180.5"});
    inputs.push_back({"GlzSys", "Tilt", key, "-1"});
    for (size_t g = 0; g < s.gaps.size(); ++g) {
      const std::string gap = "ParentID = " + std::to_string(s.id) + " AND [Index] = " + std::to_string(g + 1);
      inputs.push_back({"GapList", "Thickness", gap, "0"});
      inputs.push_back({"GapList", "Thickness", gap, "-3"});
    }
  }
  for (const GenShade& sh : lib.shades) {
    if (!layersUsed.count(sh.id)) continue;
    const std::string key = "ID = " + std::to_string(sh.id);
    // A BSDF file gives the layer's optics and openness; the material gives a device's.
    if (sh.type != 2) inputs.push_back({"ShadeMaterial", "Rsol1_d", "ID = " + std::to_string(sh.MaterialId()), "1.5"});
    if (sh.type != 2) inputs.push_back({"ShadingLayer", "PermeabilityFactor", key, "1.01"});
    inputs.push_back({"ShadeList", "At", "ID = " + std::to_string(sh.id), "2e6"});
    if (sh.type == 0) inputs.push_back({"VenetianBlinds", "SlatTilt", key, "91"});
    if (sh.type == 0) inputs.push_back({"VenetianBlinds", "SlatSpacing", key, "0"});
    if (sh.type == 3) inputs.push_back({"WovenShades", "ThreadDiameter", key, "0"});
    if (sh.type == 6) inputs.push_back({"PerforatedScreens", "SpacingX", key, "-1"});
  }
  for (const GenVacuum& v : lib.vacuums)
    if (gapsUsed.count(v.gapId)) inputs.push_back({"Gap", "Pressure", "ID = " + std::to_string(v.gapId), "-1"});
  // A gas mixture at no pressure, as a pure gas.
  for (const GenMixture& m : lib.mixtures)
    if (gapsUsed.count(m.id)) inputs.push_back({"Gap", "Pressure", "ID = " + std::to_string(m.id), "0"});
  // Key columns with a fraction, and rows a chromogenic system's calculation cannot do without.
  for (const GenSystem& s : lib.systems) {
    const std::string id = std::to_string(s.id);
    inputs.push_back({"GlzSys", "EnvConditions", "ID = " + id, std::to_string(s.env) + ".25"});
    const GenChromogenic* on = nullptr;
    for (const GenChromogenic& c : lib.chromogenics)
      for (const GenLayer& l : s.layers)
        if (!l.shade && l.glassId == c.productId) on = &c;
    for (size_t k = 0; k < s.layers.size(); ++k) {
      if (s.layers[k].shade) continue;
      const std::string index = std::to_string(k + 1);
      // A glass layer that says it is a shade, with no shade of it (the chromogenic layer made a
      // shade leaves the system's states without their layer: refused for that).
      const auto glasses = std::count_if(s.layers.begin(), s.layers.end(), [](const GenLayer& l) { return !l.shade; });
      if ((!on || s.layers[k].glassId != on->productId) && glasses > 1)
        inputs.push_back({"GlassList", "ShadeFlag", "ParentID = " + id + " AND [Index] = " + index, "1", "",
                        "the table ShadeList holds no row of Index " + index});
      if (on && s.layers[k].glassId != on->productId)
        inputs.push_back({"GlassList", "", "", "",
                          "DELETE FROM GlassList WHERE ParentID = " + id + " AND ChromicsIndex = 0 AND [Index] = " + index,
                          "Glazing system " + id + " has no layer " + index + "."});
    }
    if (!on || on->states.size() < 2) continue;
    const std::string state = std::to_string(on->firstState + 1);
    inputs.push_back({"GlzSys", "ChromicsIndex", "ID = " + id + " AND ChromicsIndex = " + state, state + ".25"});
    inputs.push_back({"GlassList", "ChromicsIndex", "ParentID = " + id + " AND ChromicsIndex = " + state, state + ".25"});
    inputs.push_back({"Chromogenics", "GlzID", "ParentID = " + std::to_string(on->glazingId) + " AND [Index] = " + state,
                      "GlzID + 0.25"});
    inputs.push_back({"Chromogenics", "", "", "",
                      "DELETE FROM Chromogenics WHERE ParentID = " + std::to_string(on->glazingId) + " AND [Index] = " + state,
                      "has no such state in the table Chromogenics"});
  }
  for (const GenWindow& w : lib.windows) {
    const std::string key = "ID = " + std::to_string(w.id);
    inputs.push_back({"Window", "Width", key, "0"});
    inputs.push_back({"Window", "Tilt", key, "190"});
    inputs.push_back({"FrameList", "Width", "ParentID = " + std::to_string(w.id) + " AND [Index] = 2", "-5"});
  }
  return inputs;
}

// The output's chromogenic state named beyond an electrochromic product's last state, on copies of
// a calculated library: -calcGlz and -calcWin of each system and window on the product take it for
// the last state, and store what the same runs naming the last state store, digit for digit.
std::string StateBeyondTheLastFault(const GenLibrary& lib, const fs::path& calculated, const fs::path& folder) {
  const GenChromogenic* c = lib.chromogenics.empty() ? nullptr : &lib.chromogenics.front();
  if (!c || c->kind != 9 || c->states.empty()) return "";
  std::set<int> systems, windows;
  for (const GenSystem& s : lib.systems)
    for (const GenLayer& l : s.layers)
      if (!l.shade && l.glassId == c->productId) systems.insert(s.id);
  for (const GenWindow& w : lib.windows)
    if (systems.count(w.systemId) || systems.count(w.secondSystemId)) windows.insert(w.id);
  if (systems.empty()) return "";
  const int last = c->firstState + static_cast<int>(c->states.size()) - 1;
  const auto run = [&](int state, std::string& errors, std::vector<std::string>& dump) {
    const fs::path at = folder / std::to_string(state);
    fs::create_directories(at);
    WriteSettings(at, "");
    const fs::path db = at / "lib.mdb";
    fs::copy_file(calculated, db, fs::copy_options::overwrite_existing);
    for (const GenShade& sh : lib.shades)
      if (fs::exists(calculated.parent_path() / sh.FileName()))
        fs::copy_file(calculated.parent_path() / sh.FileName(), at / sh.FileName(), fs::copy_options::overwrite_existing);
    std::vector<std::string> args = {"-log", "beyond.log", "-db", db.string(), "-ChromogenicStateIndex",
                                     std::to_string(state)};
    for (int id : systems) args.insert(args.end(), {"-idStart", std::to_string(id), "-idStop", std::to_string(id), "-calcGlz"});
    for (int id : windows) args.insert(args.end(), {"-idStart", std::to_string(id), "-idStop", std::to_string(id), "-calcWin"});
    args.push_back("-exit");
    const int rc = RunF7InFolder(at, args);
    errors = TextWithoutBanner(at / "stderr.txt");
    dump = LibraryDump(db);
    return rc;
  };
  std::string beyondErrors, lastErrors;
  std::vector<std::string> beyond, atLast;
  const int rcBeyond = run(last + 1, beyondErrors, beyond), rcLast = run(last, lastErrors, atLast);
  std::string faults;
  if (rcBeyond != rcLast)
    faults += "a state beyond the last: exit " + std::to_string(rcBeyond) + ", the last state: exit " +
              std::to_string(rcLast) + "\n";
  if (beyondErrors.find("beyond its last state") != std::string::npos ||
      beyondErrors.find("not one of its glazing's states") != std::string::npos)
    faults += "a state beyond the last is refused or warned about\n";
  if (beyond != atLast) faults += "a state beyond the last stores other rows than the last state:\n" + DumpDifference(atLast, beyond);
  return faults.empty() ? "" : faults + beyondErrors;
}

// A library calculated once, then one input put outside its range: the next calculation refuses
// it by its table and column, and the library stays as it was but for the out-of-date bits and
// the stamps. A run that names a chromogenic state beyond the last for the output stores what a
// run naming the last state stores.
std::string CheckRefusedInputLeavesLibrary(const GenLibrary& lib, const fs::path& folder) {
  const std::vector<BadInput> inputs = BadInputsOf(lib);
  if (inputs.empty()) return "";
  const CalcOutcome first = CalcLibrary(lib, folder, {}, "");
  if (first.exitCode > 1) return "";
  std::string faults = StateBeyondTheLastFault(lib, first.db, folder / "beyond");
  const BadInput& bad = inputs[lib.orderSeed % inputs.size()];
  ApplySql(first.db, {!bad.sql.empty() ? bad.sql
                                       : "UPDATE [" + bad.table + "] SET [" + bad.column + "] = " + bad.value +
                                             " WHERE " + bad.where});
  const std::vector<std::string> before = LibraryDump(first.db);
  std::vector<std::string> args = {"-log", "again.log", "-db", first.db.string()};
  const std::vector<int> ids = lib.SystemIds(), windowIds = lib.WindowIds();
  args.insert(args.end(), {"-idStart", std::to_string(*std::min_element(ids.begin(), ids.end())), "-idStop",
                           std::to_string(*std::max_element(ids.begin(), ids.end())), "-calcGlz"});
  if (!windowIds.empty())
    args.insert(args.end(), {"-idStart", std::to_string(*std::min_element(windowIds.begin(), windowIds.end())),
                             "-idStop", std::to_string(*std::max_element(windowIds.begin(), windowIds.end())),
                             "-calcWin"});
  args.push_back("-exit");
  const int rc = RunF7InFolder(folder, args);
  const std::string errors = TextWithoutBanner(folder / "stderr.txt");
  const std::string what =
      !bad.sql.empty() ? bad.sql : bad.table + "." + bad.column + " = " + bad.value + " where " + bad.where;
  if (rc < 1) faults += what + ": the calculation reported no refusal (exit " + std::to_string(rc) + ")\n";
  // A number outside its limits is named as the user knows the value.
  const CalcInputLimit* limit = FindCalcInputLimit(bad.table, bad.column);
  const std::string named = !bad.said.empty()          ? bad.said
                            : limit && limit->field ? std::string("the ") + limit->field + " is "
                                                    : "the column " + bad.column + " of the table " + bad.table;
  if (errors.find(named) == std::string::npos)
    faults += what + ": the refusal does not name the value (" + named + "):\n" + errors + "\n";
  const std::vector<std::string> after = LibraryDump(first.db);
  if (after != before) faults += what + ": the refused calculation changed the library:\n" + DumpDifference(before, after);
  // The lists' Calc of the same records refuses them too and leaves the library as it was.
  std::string messages = ListCalc(first.db, kLibGlzSys, {ids.begin(), ids.end()}).second;
  if (!windowIds.empty()) messages += ListCalc(first.db, kLibWindow, {windowIds.begin(), windowIds.end()}).second;
  if (messages.find(named) == std::string::npos)
    faults += what + ": the lists' Calc does not name the value (" + named + "):\n" + messages + "\n";
  const std::vector<std::string> afterList = LibraryDump(first.db);
  if (afterList != before)
    faults += what + ": the lists' refused Calc changed the library:\n" + DumpDifference(before, afterList);
  return faults;
}

// The IDs under which a library file stores the drawn records, found by their names.
std::map<int, int> StoredIds(const fs::path& db, const char* table, const char* name, const std::vector<int>& ids) {
  std::map<int, int> stored;
  for (int id : ids) {
    const auto rows = QueryRows(db, std::string("SELECT ID FROM ") + table + " WHERE ChromicsIndex = 0 AND Name = '" +
                                        name + std::to_string(id) + "'");
    if (rows.size() == 1) stored[id] = static_cast<int>(rows.front()[0]);
  }
  return stored;
}

// The lists' Export of the library's systems and windows from one library file into another, as
// the lists copy them: overwriting nothing, a taken ID replaced by the proposed one.
// One run of the copier: the systems, then the windows, each record written once.
int CopyRecordsBetween(const fs::path& from, const fs::path& to, const std::vector<std::int32_t>& systems,
                       const std::vector<std::int32_t>& windows) {
  fenrik::dao::DaoDatabase source, target;
  source.Open(from.string());
  target.Open(to.string());
  librecords::CopyQuestions questions;
  questions.askOverwrite = [](const std::string&) { return 0; };
  questions.askNewID = [](int, const std::string&, std::int32_t proposed) { return proposed; };
  librecords::RecordCopier copier(source, target, from.string(), to.string(), true, questions);
  int copied = copier.CopyRecords(kLibGlzSys, systems);
  if (!windows.empty()) copied += copier.CopyRecords(kLibWindow, windows);
  source.Close();
  target.Close();
  return copied;
}

// Exported to a new library and imported from it into a copy of the example library, the
// systems and windows calculate to the same stored digits.
std::string CheckExportImport(const GenLibrary& lib, const fs::path& folder) {
  const CalcOutcome original = CalcLibrary(lib, folder / "original", {}, "");
  if (original.exitCode > 1) return "";
  const fs::path exported = folder / "exported" / "export.mdb";
  fs::create_directories(exported.parent_path());
  fenrik::database::CreateBlankDatabase(exported, false);
  const std::vector<int> systemIds = lib.SystemIds(), windowIds = lib.WindowIds();
  const auto asIds = [](const std::map<int, int>& m) {
    std::vector<std::int32_t> v;
    for (const auto& [drawn, stored] : m) v.push_back(stored);
    return v;
  };
  CopyRecordsBetween(original.db, exported, {systemIds.begin(), systemIds.end()}, {windowIds.begin(), windowIds.end()});
  const std::map<int, int> exportedSystems = StoredIds(exported, "GlzSys", "Generated system ", systemIds);
  const std::map<int, int> exportedWindows = StoredIds(exported, "Window", "Generated window ", windowIds);
  if (exportedSystems.size() != systemIds.size() || exportedWindows.size() != windowIds.size())
    return "the export holds " + std::to_string(exportedSystems.size()) + " of " + std::to_string(systemIds.size()) +
           " systems and " + std::to_string(exportedWindows.size()) + " of " + std::to_string(windowIds.size()) + " windows";

  const fs::path backFolder = folder / "back";
  WriteSettings(backFolder, "");
  CalcOutcome back;
  back.db = backFolder / "lib.mdb";
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, back.db);
  CopyRecordsBetween(exported, back.db, asIds(exportedSystems), asIds(exportedWindows));
  const std::map<int, int> systems = StoredIds(back.db, "GlzSys", "Generated system ", systemIds);
  const std::map<int, int> windows = StoredIds(back.db, "Window", "Generated window ", windowIds);
  if (systems.size() != systemIds.size() || windows.size() != windowIds.size())
    return "the import holds " + std::to_string(systems.size()) + " of " + std::to_string(systemIds.size()) +
           " systems and " + std::to_string(windows.size()) + " of " + std::to_string(windowIds.size()) + " windows";
  std::vector<std::string> args = {"-log", "run.log", "-db", back.db.string()};
  for (const auto& [drawn, stored] : systems)
    args.insert(args.end(), {"-idStart", std::to_string(stored), "-idStop", std::to_string(stored), "-calcGlz"});
  for (const auto& [drawn, stored] : windows)
    args.insert(args.end(), {"-idStart", std::to_string(stored), "-idStop", std::to_string(stored), "-calcWin"});
  args.push_back("-exit");
  back.exitCode = RunF7InFolder(backFolder, args);
  back.errors = TextWithoutBanner(backFolder / "stderr.txt");
  ReadStoredResults(back, systems, windows);
  if (!SameOutcome(original, back)) return "exit codes differ: " + Describe(original) + "\n" + Describe(back);
  const auto [d, where] = LargestDifference(original, back);
  return d == 0 ? "" : "exported and imported back, the library stores other digits: " + where;
}

// The list's Calc of records of a library file in this process, without a display, as the lists
// run it on the library open in the program: the counts and the messages.
std::pair<librecords::BulkCalcResult, std::string> ListCalc(const fs::path& file, int table, const std::vector<std::int32_t>& ids) {
  static const bool registered = [] {
    RegisterCoreServices();
    for (const auto& [key, value] : CellularSettings()) RunningProgram().m_IniFile.SetString("FENRIK7", key, value);
    return true;
  }();
  (void)registered;
  CF5Database library;
  library.fenrik::dao::DaoDatabase::Open(file.string());
  CF5Database& main = GetMainDatabase();
  const std::string mainPath = RunningProgram().m_strMainDatabasePath;
  SetMainDatabase(&library);
  RunningProgram().m_strMainDatabasePath = file.string();
  ReadEdgeCorrelationTables(library);
  // The files the calculation writes by relative name (the matrix CSV files) go beside the
  // library, as the batch program run in its folder puts them.
  const fs::path cwd = fs::current_path();
  fs::current_path(file.parent_path());
  BeginCollectingMessages();
  const librecords::BulkCalcResult result = librecords::BulkCalc(library, table, ids, {});
  const std::string messages = GetCollectedMessages();
  ShowCollectedMessages();
  fs::current_path(cwd);
  SetMainDatabase(&main);
  RunningProgram().m_strMainDatabasePath = mainPath;
  library.Close();
  return {result, messages};
}

// The lists' Calc stores the digits the batch program stores.
std::string CheckListCalcEqualsBatch(const GenLibrary& lib, const fs::path& folder) {
  const CalcOutcome batch = CalcLibrary(lib, folder / "batch", {}, "");
  CalcOutcome list;
  list.db = WriteLibrary(lib, folder / "list", {}, "");
  const std::vector<int> systemIds = lib.SystemIds(), windowIds = lib.WindowIds();
  auto [systemsRun, systemMessages] = ListCalc(list.db, kLibGlzSys, {systemIds.begin(), systemIds.end()});
  std::string messages = systemMessages;
  if (!windowIds.empty()) messages += ListCalc(list.db, kLibWindow, {windowIds.begin(), windowIds.end()}).second;
  std::map<int, int> systems, windows;
  for (int id : systemIds) systems[id] = id;
  for (int id : windowIds) windows[id] = id;
  ReadStoredResults(list, systems, windows);
  const auto [d, where] = LargestDifference(batch, list);
  return d == 0 ? "" : "the list's Calc stores other digits than the batch program: " + where + "\nbatch " +
                           Describe(batch) + "\nlist's messages:\n" + messages;
}

// The first text of a query's first row, "" when there is none.
std::string QueryText(const fs::path& file, const std::string& query) {
  sqlite3* db = nullptr;
  std::string text;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
      text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return text;
}

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// The glazing systems of glass and gas written in a batch file for -xml, which stores and
// calculates them, store the digits of the same systems written as rows.
std::string CheckXmlBuiltSystems(const GenLibrary& given, const fs::path& folder) {
  GenLibrary lib = given;
  lib.windows.clear();
  // A batch file names no switching row (its systems are chromogenic without one): a system on a
  // product with one is left out.
  std::erase_if(lib.systems, [&](const GenSystem& s) {
    return !GenLibrary::Specular(s) || std::any_of(s.layers.begin(), s.layers.end(), [&](const GenLayer& l) {
             const GenChromogenic* c = lib.ChromogenicOf(l.glassId);
             return c && c->switchAt >= 0;
           });
  });
  if (lib.systems.empty()) return "";
  const CalcOutcome rows = CalcLibrary(lib, folder / "rows", {}, "");
  GenLibrary records = lib;
  records.systems.clear();
  CalcOutcome xml;
  const fs::path here = folder / "xml";
  xml.db = WriteLibrary(records, here, {}, "");
  const auto name = [&](const char* table, int id) {
    return XmlEscaped(QueryText(xml.db, std::string("SELECT Name FROM ") + table + " WHERE ID = " + std::to_string(id)));
  };
  std::ostringstream x;
  x.precision(17);
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<F6XMLInput>\n  <GlazingSystems>\n";
  for (const GenSystem& s : lib.systems) {
    x << "    <GlzSys ID=\"" << s.id << "\" Name=\"Generated system " << s.id << "\" Height=\"1000\" Width=\"1000\" Tilt=\""
      << s.tilt << "\" EnvironmentalConditions=\"" << s.env << "\" NumberOfLayers=\"" << s.layers.size()
      << "\" Comment=\"generated\">\n";
    for (size_t i = 0; i < s.layers.size(); ++i) {
      const GenLayer& l = s.layers[i];
      x << "      <GlassLayer Layer=\"" << i << "\" Id=\"" << l.glassId << "\" Name=\"" << name("Glass", l.glassId)
        << "\" ShadeFlag=\"0\" Flipped=\"" << (l.flip ? 1 : 0) << "\"/>\n";
      if (i < s.gaps.size())
        x << "      <GapLayer Layer=\"" << i << "\" Id=\"" << s.gaps[i].gasId << "\" Name=\"" << name("Gap", s.gaps[i].gasId)
          << "\" Thickness=\"" << s.gaps[i].thickness << "\"/>\n";
    }
    x << "    </GlzSys>\n";
  }
  x << "  </GlazingSystems>\n</F6XMLInput>\n";
  std::ofstream(here / "batch.xml") << x.str();
  xml.exitCode = RunF7InFolder(here, {"-log", "run.log", "-db", xml.db.string(), "-xml", (here / "batch.xml").string(), "-exit"});
  xml.errors = TextWithoutBanner(here / "stderr.txt");
  std::map<int, int> systems;
  for (const GenSystem& s : lib.systems) systems[s.id] = s.id;
  ReadStoredResults(xml, systems, {});
  if (!SameOutcome(rows, xml)) return "exit codes differ: as rows " + Describe(rows) + "\nby -xml " + Describe(xml);
  const auto [d, where] = LargestDifference(rows, xml);
  return d == 0 ? "" : "the systems -xml stores differ from the same systems written as rows: " + where;
}

// -- Renumbered chromogenic states --
// The same library with every chromogenic product's states numbered the other way (from 0
// instead of from 1, or back), the same glasses at the same switching values: every state row
// of every system stores the same digits under its state's new number, the switching row too.
// A base row is compared where it is a state on both sides (numbered from 0 it is state 0, from
// 1 the product's own glass); a thermochromic system's base layer rows carry the layer results
// of its switching row and are left out.
bool SameDigits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  return true;
}
bool SameDigits(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameDigits(a[i], b[i])) return false;
  return true;
}

std::string CheckRenumberedStates(const GenLibrary& lib, const fs::path& folder) {
  if (lib.chromogenics.empty()) return "";
  GenLibrary renumbered = lib;
  for (GenChromogenic& c : renumbered.chromogenics) c.firstState = 1 - c.firstState;
  const CalcOutcome a = CalcLibrary(lib, folder / "given", {}, "");
  const CalcOutcome b = CalcLibrary(renumbered, folder / "renumbered", {}, "");
  if (!SameOutcome(a, b)) return "exit codes differ: as drawn " + Describe(a) + "\nrenumbered " + Describe(b);
  std::string faults;
  for (const GenSystem& s : lib.systems) {
    const GenChromogenic* c = nullptr;
    for (const GenLayer& l : s.layers)
      if (!l.shade && lib.ChromogenicOf(l.glassId)) c = lib.ChromogenicOf(l.glassId);
    if (!c) continue;
    const SystemResult& ra = a.systems.at(s.id);
    const SystemResult& rb = b.systems.at(s.id);
    const int shift = (1 - c->firstState) - c->firstState;  // new number - old number
    // The row of state (number) on side r: the base row for state 0.
    const auto row = [](const SystemResult& r, int state) -> const SystemResult* {
      if (state == 0) return &r;
      const auto it = r.states.find(state);
      return it == r.states.end() ? nullptr : &it->second;
    };
    const auto compare = [&](int stateA, int stateB) {
      const SystemResult* x = row(ra, stateA);
      const SystemResult* y = row(rb, stateB);
      const std::string where = "system " + std::to_string(s.id) + " state " + std::to_string(stateA) + " (renumbered " +
                                std::to_string(stateB) + ")";
      if (!x || !y) {
        faults += where + ": " + (x ? "missing renumbered" : "missing") + "\n";
        return;
      }
      if (!SameDigits(x->values, y->values)) faults += where + ": the system's digits differ\n";
      const bool baseLayers = stateA == 0 || stateB == 0;
      if (!(c->kind == 10 && baseLayers) && !SameDigits(x->layers, y->layers))
        faults += where + ": the layers' digits differ\n";
    };
    for (size_t k = 0; k < c->states.size(); ++k) {
      const int state = c->firstState + static_cast<int>(k);
      compare(state, state + shift);
    }
    if (ra.states.count(-1) || rb.states.count(-1)) compare(-1, -1);
  }
  return faults;
}
// -- end of renumbered chromogenic states --

// The library versions an old library is drawn at, and the one of a drawn library (from its
// order seed, so that a kept case replays at its version).
const std::vector<int> kOldVersions = {23, 30, 33, 40, 52, 58};
int OldVersionOf(const GenLibrary& lib) { return kOldVersions[lib.orderSeed % kOldVersions.size()]; }

// Whether a library of the version holds chromogenic products: their Chromogenics rows, the
// glazing types that mark them and the state rows of systems and windows came with version 34.
bool HoldsChromogenicProducts(int version) { return version >= 34; }

// The records of a drawn library an old library holds: glass by integrated values, pure gases
// and mixtures in glazing systems, and windows on them; from version 34 on the chromogenic
// products too (electrochromic and thermochromic, with their switching rows). Spectral glass,
// chromogenic glass before version 34 and shading layers become one of the integrated glasses,
// vacuum gaps air of at least 3 mm.
GenLibrary OldVersionRecords(const GenLibrary& given) {
  GenLibrary lib;
  lib.glasses = given.glasses;
  lib.systems = given.systems;
  lib.windows = given.windows;
  lib.dividers = given.dividers;
  lib.mixtures = given.mixtures;
  lib.orderSeed = given.orderSeed;
  if (HoldsChromogenicProducts(OldVersionOf(lib))) lib.chromogenics = given.chromogenics;
  std::vector<int> integrated = {111, 112, 121};
  for (const GenGlass& g : lib.glasses) integrated.push_back(g.id);
  for (GenSystem& s : lib.systems) {
    for (GenLayer& l : s.layers) {
      const bool kept = !l.shade && (std::find(integrated.begin(), integrated.end(), l.glassId) != integrated.end() ||
                                     lib.Chromogenic(l.glassId));
      if (!kept) l = {integrated[static_cast<size_t>(std::abs(l.glassId)) % integrated.size()], l.flip, false};
    }
    for (GenGap& g : s.gaps)
      if (std::find(kPureGasIds.begin(), kPureGasIds.end(), g.gasId) == kPureGasIds.end() &&
          std::none_of(lib.mixtures.begin(), lib.mixtures.end(), [&](const GenMixture& m) { return m.id == g.gasId; }))
        g = {1, std::max(3.0, g.thickness)};
  }
  return lib;
}

// Copies the rows `where` picks of a table of one library file into the table `into` of
// another, in the columns both have (a column of the other file's under another name given in
// `renamed`): the record as the other file's layout holds it.
void CopyRowsInto(const fs::path& from, const std::string& table, const fs::path& to, const std::string& into,
                  const std::string& where, const std::map<std::string, std::string>& renamed = {}) {
  const auto columns = [](sqlite3* db, const std::string& schema, const std::string& t) {
    std::set<std::string> names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA " + schema + ".table_info([" + t + "])").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) names.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return names;
  };
  sqlite3* db = nullptr;
  if (sqlite3_open(to.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + to.string());
  sqlite3_exec(db, ("ATTACH DATABASE '" + from.string() + "' AS src").c_str(), nullptr, nullptr, nullptr);
  const std::set<std::string> mine = columns(db, "main", into), theirs = columns(db, "src", table);
  std::string list, values;
  for (const std::string& c : mine) {
    const std::string source = renamed.count(c) ? renamed.at(c) : c;
    if (!theirs.count(source)) continue;
    list += (list.empty() ? "[" : ", [") + c + "]";
    values += (values.empty() ? "[" : ", [") + source + "]";
  }
  char* err = nullptr;
  const int rc = sqlite3_exec(db, ("INSERT INTO main.[" + into + "] (" + list + ") SELECT " + values + " FROM src.[" +
                                   table + "] WHERE " + where).c_str(), nullptr, nullptr, &err);
  const std::string message = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("copying " + table + ": " + message);
}

// A library of an old version holding the drawn records, opened (which upgrades it) and
// calculated by the program, stores the digits of the same records written in the current version.
std::string CheckUpgradedOldLibrary(const GenLibrary& given, const fs::path& folder) {
  const GenLibrary lib = OldVersionRecords(given);
  const int version = OldVersionOf(lib);
  const CalcOutcome current = CalcLibrary(lib, folder / "current", {}, "");
  // Both sides without results would agree on nothing worth comparing.
  if (current.exitCode > 1 || current.exitCode < 0) return "a valid library was not calculated: " + Describe(current);
  // A chromogenic record numbered from 1 stores its results in its state rows, its base row may
  // hold none.
  const auto hasResults = [](const auto& r) {
    if (!r.values.empty() && !std::isnan(r.values[0])) return true;
    for (const auto& [state, s] : r.states)
      if (!s.values.empty() && !std::isnan(s.values[0])) return true;
    return false;
  };
  for (const auto& [id, r] : current.systems)
    if (!hasResults(r)) return "system " + std::to_string(id) + " stored no U-value";
  for (const auto& [id, w] : current.windows)
    if (!hasResults(w)) return "window " + std::to_string(id) + " stored no U-value";

  // The same records in the old version's layout: the old library with the drawn glasses and
  // systems, the example's integrated glasses and its two condition records copied into it. Before
  // version 49 the gases are the old library's own, which the upgrade brings to today's
  // coefficients and adds to.
  const fs::path here = folder / "old";
  WriteSettings(here, "");
  CalcOutcome old;
  old.db = here / "lib.mdb";
  upgradefixture::BuildOldDatabase(old.db, version);
  // Copied from the rows as written, before any calculation stored results in them.
  const fs::path source = WriteLibrary(lib, folder / "rows", {}, "");
  std::string systems, glasses = "111, 112, 121";
  for (const GenSystem& s : lib.systems) systems += (systems.empty() ? "" : ", ") + std::to_string(s.id);
  for (const GenGlass& g : lib.glasses) glasses += ", " + std::to_string(g.id);
  // The old library's air carries a mixture row of itself, which the calculation refuses by
  // name; a library of drawn pure gases holds none.
  ApplySql(old.db, {"DELETE FROM Conditions WHERE ParentID IN (1, 2)",
                    std::string("DELETE FROM ") + (version < 24 ? "GasMixtures" : "GapMixtures") + " WHERE ParentID = 1"});
  // From version 49 on a library holds the gases of today, which the upgrade leaves alone: the old
  // library's standard gases are the example's, and its other gases are there too.
  if (version >= 49) {
    std::string gases;
    for (int id : kPureGasIds) gases += (gases.empty() ? "" : ", ") + std::to_string(id);
    ApplySql(old.db, {"DELETE FROM Gap WHERE ID IN (" + gases + ")"});
    CopyRowsInto(source, "Gap", old.db, "Gap", "ID IN (" + gases + ")");
  }
  CopyRowsInto(source, "EnvCond", old.db, "EnvCond", "ID IN (1, 2)");
  CopyRowsInto(source, "Conditions", old.db, "Conditions", "ParentID IN (1, 2)");
  // A chromogenic product: its glass, its states' glasses, their optical data and its Chromogenics rows.
  std::string glazings;
  for (const GenChromogenic& c : lib.chromogenics)
    for (int k = 0; k <= static_cast<int>(c.states.size()); ++k) {
      glasses += ", " + std::to_string(c.productId + k);
      glazings += (glazings.empty() ? "" : ", ") + std::to_string(c.glazingId + k);
    }
  if (!glazings.empty()) {
    CopyRowsInto(source, "GlazingProperties", old.db, "GlazingProperties", "GlazingID IN (" + glazings + ")");
    CopyRowsInto(source, "SpectralData", old.db, "SpectralData", "GlazingID IN (" + glazings + ")");
    CopyRowsInto(source, "Chromogenics", old.db, "Chromogenics", "ParentID IN (" + glazings + ")");
  }
  CopyRowsInto(source, "Glass", old.db, "Glass", "ID IN (" + glasses + ")");
  CopyRowsInto(source, "GlzSys", old.db, "GlzSys", "ID IN (" + systems + ")");
  CopyRowsInto(source, "GlassList", old.db, "GlassList", "ParentID IN (" + systems + ")");
  CopyRowsInto(source, "GapList", old.db, version < 24 ? "GasList" : "GapList", "ParentID IN (" + systems + ")");
  std::string mixtures;
  for (const GenMixture& m : lib.mixtures) mixtures += (mixtures.empty() ? "" : ", ") + std::to_string(m.id);
  if (!mixtures.empty()) {
    CopyRowsInto(source, "Gap", old.db, version < 24 ? "Gas" : "Gap", "ID IN (" + mixtures + ")");
    CopyRowsInto(source, "GapMixtures", old.db, version < 24 ? "GasMixtures" : "GapMixtures",
                 "ParentID IN (" + mixtures + ")", {{"GasID", "GapID"}});
  }
  // The windows with the example's generic frames and bars, the drawn bars and the edge correlations; before
  // version 36 the single-vision type is 5 and two lites side by side 3.
  std::string windows;
  for (const GenWindow& w : lib.windows) windows += (windows.empty() ? "" : ", ") + std::to_string(w.id);
  if (!windows.empty()) {
    CopyRowsInto(source, "frame", old.db, "frame", "ID IN (1, 2, 3, 4)");
    CopyRowsInto(source, "divider", old.db, "divider", "ID IN (1, 2) OR Comment = 'generated'");
    ApplySql(old.db, {"DELETE FROM FrameEdge", "DELETE FROM DividerEdge"});
    CopyRowsInto(source, "FrameEdge", old.db, "FrameEdge", "1");
    CopyRowsInto(source, "DividerEdge", old.db, "DividerEdge", "1");
    CopyRowsInto(source, "Window", old.db, "Window", "ID IN (" + windows + ")");
    for (const char* table : {"GlzSysList", "FrameList", "DividerList"})
      CopyRowsInto(source, table, old.db, table, "ParentID IN (" + windows + ")");
    // The custom types as a library holds them, their lites in LayoutID.
    ApplySql(old.db, {"UPDATE Wintypes SET SizeID = 0, Width = 0, Height = 0, LayoutID = CASE Type WHEN 'Custom Single "
                      "Vision' THEN 1 WHEN 'Custom Dual Vision Horizontal' THEN 2 ELSE 3 END WHERE Type LIKE 'Custom %'"});
    if (version < 36)
      ApplySql(old.db, {"UPDATE Window SET WintypeID = CASE WintypeID WHEN 102 THEN 5 WHEN 100 THEN 3 WHEN 101 THEN 4 END WHERE ID IN (" +
                        windows + ")"});
  }

  const std::vector<int> ids = lib.SystemIds(), windowIds = lib.WindowIds();
  std::vector<std::string> args = {"-log", "run.log", "-db", old.db.string(), "-idStart",
                                   std::to_string(*std::min_element(ids.begin(), ids.end())), "-idStop",
                                   std::to_string(*std::max_element(ids.begin(), ids.end())), "-calcGlz"};
  if (!windowIds.empty())
    args.insert(args.end(), {"-idStart", std::to_string(*std::min_element(windowIds.begin(), windowIds.end())), "-idStop",
                             std::to_string(*std::max_element(windowIds.begin(), windowIds.end())), "-calcWin"});
  args.push_back("-exit");
  old.exitCode = RunF7InFolder(here, args);
  old.errors = TextWithoutBanner(here / "stderr.txt");
  const auto stored = QueryRows(old.db, "SELECT DBVersion FROM DBInfo");
  if (stored.empty() || stored.front().front() != 59)
    return "the version " + std::to_string(version) + " library was not upgraded: " + Describe(old);
  std::map<int, int> same, sameWindows;
  for (int id : ids) same[id] = id;
  for (int id : windowIds) sameWindows[id] = id;
  ReadStoredResults(old, same, sameWindows);
  if (!SameOutcome(current, old))
    return "exit codes differ: current " + Describe(current) + "\nupgraded from " + std::to_string(version) + " " +
           Describe(old);
  const auto [d, where] = LargestDifference(current, old);
  return d == 0 ? "" : "upgraded from version " + std::to_string(version) + ", the library stores other digits: " + where;
}

// -- Windows on systems never calculated --
// Whether a window has a lite on a system with a chromogenic layer.
bool OnChromogenicSystem(const GenLibrary& lib, const GenWindow& w) {
  for (const GenSystem& s : lib.systems)
    if (s.id == w.systemId || (w.Lites() == 2 && s.id == w.secondSystemId))
      for (const GenLayer& l : s.layers)
        if (!l.shade && lib.Chromogenic(l.glassId)) return true;
  return false;
}

// The windows calculated alone (-calcWin) on glazing systems never calculated store the digits
// of the same windows calculated after their systems (-calcGlz, then -calcWin), and the
// chromogenic systems under them, calculated first, the digits -calcGlz stores. A run refused
// on either side is refused on both, and -calcWin's leaves the library as it was but for the
// out-of-date bits.
std::string CheckWindowsOfUncalculatedSystems(const GenLibrary& given, const fs::path& folder) {
  if (given.windows.empty()) return "";
  GenLibrary lib = given;
  lib.systemsCalculatedFirst = true;
  const CalcOutcome first = CalcLibrary(lib, folder / "systems-first", {}, "");
  const fs::path here = folder / "windows-alone";
  CalcOutcome alone;
  alone.db = WriteLibrary(lib, here, {}, "");
  const std::vector<std::string> before = LibraryDump(alone.db);
  const std::vector<int> windowIds = lib.WindowIds();
  alone.exitCode = RunF7InFolder(
      here, {"-log", "run.log", "-db", alone.db.string(), "-idStart",
             std::to_string(*std::min_element(windowIds.begin(), windowIds.end())), "-idStop",
             std::to_string(*std::max_element(windowIds.begin(), windowIds.end())), "-calcWin", "-exit"});
  alone.errors = TextWithoutBanner(here / "stderr.txt");
  // The systems -calcWin must have calculated: the chromogenic ones under the windows.
  std::set<int> chromogenic;
  for (const GenWindow& w : lib.windows)
    if (OnChromogenicSystem(lib, w))
      for (int id : {w.systemId, w.Lites() == 2 ? w.secondSystemId : w.systemId})
        for (const GenSystem& s : lib.systems)
          if (s.id == id && std::any_of(s.layers.begin(), s.layers.end(),
                                        [&](const GenLayer& l) { return !l.shade && lib.Chromogenic(l.glassId); }))
            chromogenic.insert(id);
  std::map<int, int> systems, windows;
  for (int id : chromogenic) systems[id] = id;
  for (int id : windowIds) windows[id] = id;
  ReadStoredResults(alone, systems, windows);
  std::string faults;
  // A drawn library refers to no missing record: no run may say it does.
  for (const CalcOutcome* o : std::initializer_list<const CalcOutcome*>{&first, &alone})
    for (const char* missing : {"refers to deleted records", "does not exist"})
      if (o->errors.find(missing) != std::string::npos)
        faults += std::string(o == &first ? "systems calculated first: " : "windows alone: ") + Describe(*o) + "\n";
  if (alone.exitCode > 1) {
    const std::vector<std::string> after = LibraryDump(alone.db);
    if (after != before) faults += "the refused -calcWin changed the library:\n" + DumpDifference(before, after);
  }
  if (!SameOutcome(first, alone))
    return faults + "exit codes differ: systems calculated first " + Describe(first) + "\nwindows alone " +
           Describe(alone);
  if (first.exitCode > 1) return faults;
  for (int id : chromogenic)
    if (alone.systems.at(id).values.empty() || std::isnan(alone.systems.at(id).values[0]))
      faults += "the chromogenic system " + std::to_string(id) + " was not calculated first\n";
  CalcOutcome same = first;
  std::erase_if(same.systems, [&](const auto& entry) { return !chromogenic.count(entry.first); });
  const auto [d, where] = LargestDifference(same, alone);
  if (d != 0) faults += "the windows calculated alone store other digits than after their systems: " + where + "\n";
  return faults;
}

// Runs a check as a property over the libraries a generator draws.
void HoldsForLibraries(const std::string& name, const Check& check, int cases, const rc::Gen<GenLibrary>& gen) {
  TempFolder folder("fenrik-property-");
  std::error_code ec;
  fs::remove(FailureFolder() / (name + ".case"), ec);
  int run = 0;
  rc::detail::TestMetadata metadata;
  metadata.id = name;
  metadata.description = name;
  rc::detail::TestParams params = rc::detail::configuration().testParams;
  params.maxSuccess = cases;
  params.seed = Seed();
  const auto result = rc::detail::checkTestable(
      [&] {
        const GenLibrary lib = *gen;
        CaseKeeper keep{name, lib};
        const fs::path here = folder.path / std::to_string(++run);
        const std::string fault = check(lib, here);
        std::error_code ec;
        fs::remove_all(here, ec);
        keep.ok = fault.empty();
        if (!fault.empty()) keep.fault = fault;
        RC_ASSERT(fault == "");
      },
      metadata, params);
  std::ostringstream report;
  rc::detail::printResultMessage(result, report);
  std::cout << "property " << name << ": " << run << " libraries\n";
  std::ifstream kept(FailureFolder() / (name + ".case"));
  const std::string keptCase((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(result.template is<rc::detail::SuccessResult>())
      << report.str() << "\nThe smallest failing case, kept in " << (FailureFolder() / (name + ".case")) << ":\n"
      << keptCase;
}
// -- end of windows on systems never calculated --

// Runs a check as a property over drawn libraries.
void HoldsForDrawnLibraries(const std::string& name, const Check& check, int cases, int maxSystems, int maxLayers,
                            int maxWindows = 0, bool chromogenicKinds = false) {
  TempFolder folder("fenrik-property-");
  std::error_code ec;
  fs::remove(FailureFolder() / (name + ".case"), ec);
  int run = 0;
  long records = 0;
  rc::detail::TestMetadata metadata;
  metadata.id = name;
  metadata.description = name;
  rc::detail::TestParams params = rc::detail::configuration().testParams;
  params.maxSuccess = cases;
  params.seed = Seed();
  const auto result = rc::detail::checkTestable(
      [&] {
        const GenLibrary lib = *GenGlazingLibrary(maxSystems, maxLayers, maxWindows, chromogenicKinds);
        CaseKeeper keep{name, lib};
        records += static_cast<long>(lib.glasses.size() + lib.chromogenics.size() + lib.mixtures.size() +
                                     lib.vacuums.size() + lib.shades.size() + lib.systems.size() + lib.windows.size());
        const fs::path here = folder.path / std::to_string(++run);
        const std::string fault = check(lib, here);
        std::error_code ec;
        fs::remove_all(here, ec);
        keep.ok = fault.empty();
        if (!fault.empty()) keep.fault = fault;
        RC_ASSERT(fault == "");
      },
      metadata, params);
  std::ostringstream report;
  rc::detail::printResultMessage(result, report);
  // The count of what was drawn, for the long runs' summary (shrinking's tries included).
  std::cout << "property " << name << ": " << run << " libraries, " << records << " records\n";
  std::ifstream kept(FailureFolder() / (name + ".case"));
  const std::string keptCase((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(result.template is<rc::detail::SuccessResult>())
      << report.str() << "\nThe smallest failing case, kept in " << (FailureFolder() / (name + ".case")) << ":\n"
      << keptCase;
}

}  // namespace

// -- Renumbered chromogenic states --
TEST(LibraryProperties, RenumberedChromogenicStatesChangeNoStoredDigit) {
  HoldsForDrawnLibraries("renumbered-states", CheckRenumberedStates, Cases(20), 2, 3, 0, true);
}
// -- end of renumbered chromogenic states --

// -- Windows on systems never calculated --
TEST(LibraryProperties, WindowsOnSystemsNeverCalculatedStoreTheDigitsOfSystemsCalculatedFirst) {
  // Libraries with a window on a chromogenic system, drawn as the other properties draw them.
  const auto gen = rc::gen::suchThat(GenGlazingLibrary(2, 3, 2, true), [](const GenLibrary& lib) {
    return std::any_of(lib.windows.begin(), lib.windows.end(),
                       [&](const GenWindow& w) { return OnChromogenicSystem(lib, w); });
  });
  HoldsForLibraries("uncalculated-systems", CheckWindowsOfUncalculatedSystems, Cases(20), gen);
}
// -- end of windows on systems never calculated --

TEST(LibraryProperties, StoredResultsKeepThePhysics) {
  HoldsForDrawnLibraries("physics", CheckPhysics, Cases(150), 4, 6, 0, true);
}

TEST(LibraryProperties, RowOrderAndIdsChangeNoStoredDigit) {
  HoldsForDrawnLibraries("row-order", CheckRowOrderAndIds, Cases(45), 3, 4, 2, true);
}

TEST(LibraryProperties, StoredWindowsTileAndWeightTheirRows) {
  HoldsForDrawnLibraries("window-physics", CheckWindowPhysics, Cases(100), 2, 3, 3, true);
}

TEST(LibraryProperties, OneThreadAndEightStoreTheSameDigits) {
  HoldsForDrawnLibraries("threads", CheckThreads, Cases(30), 4, 4, 2, true);
}

TEST(LibraryProperties, UnitSystemAndDisplayPrecisionChangeNoStoredDigit) {
  HoldsForDrawnLibraries("units", CheckUnitsAndPrecision, Cases(20), 3, 4, 2, true);
}

TEST(LibraryProperties, MatrixPathEqualsScalarPathForSpecularSystems) {
  HoldsForDrawnLibraries("matrix", CheckMatrixPath, Cases(75), 3, 4, 0, true);
}

TEST(LibraryProperties, SymmetricLayerFlippedChangesNothing) {
  HoldsForDrawnLibraries("flip", CheckSymmetricFlip, Cases(45), 3, 4, 0, true);
}

TEST(LibraryProperties, PureGasEqualsMixtureOfItself) {
  HoldsForDrawnLibraries("mixture", CheckPureGasAsMixture, Cases(45), 3, 4, 0, true);
}

TEST(LibraryProperties, InputOutsideItsRangeIsRefusedByNameAndChangesNothing) {
  HoldsForDrawnLibraries("refused", CheckRefusedInputLeavesLibrary, Cases(45), 3, 4, 2, true);
}

TEST(LibraryProperties, ListCalcStoresTheDigitsOfTheBatchProgram) {
  HoldsForDrawnLibraries("list-calc", CheckListCalcEqualsBatch, Cases(30), 3, 4, 2, true);
}

TEST(LibraryProperties, ExportAndImportBackStoreTheSameDigits) {
  HoldsForDrawnLibraries("export-import", CheckExportImport, Cases(30), 3, 4, 2, true);
}

TEST(LibraryProperties, SystemsOfABatchFileStoreTheDigitsOfTheSameRows) {
  HoldsForDrawnLibraries("xml", CheckXmlBuiltSystems, Cases(45), 3, 6, 0, true);
}

TEST(LibraryProperties, AnUpgradedOldLibraryStoresTheDigitsOfTheCurrentVersion) {
  HoldsForDrawnLibraries("upgrade", CheckUpgradedOldLibrary, Cases(45), 3, 4, 2, true);
}

TEST(LibraryProperties, AResultShownAsCurrentEqualsAFreshCalculationAfterAReferencedRecordIsEdited) {
  HoldsForDrawnLibraries("current-is-fresh", CheckCurrentResultsAreFresh, Cases(20), 3, 3, 2, true);
}

TEST(LibraryProperties, ReportsLeaveStoredResultsAsTheyWere) {
  HoldsForDrawnLibraries("reports", CheckReportsLeaveResults, Cases(30), 2, 3, 0, true);
}

// A glass given by integrated values whose solar and visible values leave the solar share outside
// the visible band transmitting and reflecting more than falls on it describes no glass: it is
// refused by name on either optical path (each path made another layer of it), and its system
// keeps what it stored. Thick clear glass, opaque in the ultraviolet, calculates on both paths
// alike.
TEST(GlassValues, ValuesNoGlassCanHaveAreRefusedOnBothPathsAndThickClearGlassIsNot) {
  TempFolder folder("fenrik-glass-values-");
  GenLibrary lib;
  GenGlass impossible;
  impossible.id = 5001;
  impossible.thickness = 1;
  impossible.tsol = 0.3;
  impossible.rsol1 = impossible.rsol2 = 0.5;
  impossible.tvis = 0.02;
  impossible.rvis1 = impossible.rvis2 = 0.1;
  lib.glasses.push_back(impossible);
  lib.systems.push_back({5100, 1, 90, {{5001, false}, {101, false}}, {{1, 12}}});
  for (const char* settings : {"SpecularMatrixOpticalCalc=0\r\n", "SpecularMatrixOpticalCalc=1\r\nMatrixBasis=0\r\n"}) {
    SCOPED_TRACE(settings);
    const CalcOutcome o = CalcLibrary(lib, folder.path / (settings[26] == '0' ? "scalar" : "matrix"), {}, settings);
    EXPECT_EQ(o.exitCode, 2) << o.errors;
    EXPECT_NE(o.errors.find("Layer 1 is a glass without spectral data"), std::string::npos) << o.errors;
    EXPECT_NE(o.errors.find("T + R = 1.4533 outside the visible band"), std::string::npos) << o.errors;
    EXPECT_TRUE(std::isnan(o.systems.at(5100).values[5])) << "nothing stored";
  }
  GenLibrary thick;
  thick.systems.push_back({5200, 2, 180, {{105, false}}, {}});
  EXPECT_EQ(CheckMatrixPath(thick, folder.path / "thick"), "");
}

namespace {

// Every report and export of every stored chromogenic state of the drawn windows (the switching
// state -1 among them) names each lite's own glazing system, the one its base row names, and
// never the -1 the chromogenic lite's switching row stores; it says nothing is missing or
// deleted; and the Detailed report's centre-of-glass digits of each lite are the state's stored
// lite row's (the report read back against the stored rows).
int theChromogenicWindowReports = 0;  // the reports the property wrote, for its summary line

// Every writer of a window's layers reads them from one place: the solar transmittance of each
// layer of each lite in the GLASS DATA of the EnergyPlus data file is the one of the layer its
// system's construction names in _Avg.idf (the data file's three decimals apart).
std::string SameLayersInDataFileAndAverageIdf(const std::string& dataFile, const std::string& average,
                                              const std::vector<int>& systems, const std::string& where) {
  std::map<int, std::vector<double>> glassData;  // by lite, from 0
  bool inGlass = false;
  int lite = -1;
  for (const std::string& line : testing_support::TextLines(dataFile)) {
    if (line.rfind("GLASS DATA", 0) == 0) {
      inGlass = true;
      continue;
    }
    if (!inGlass) continue;
    if (line.rfind("GAP DATA", 0) == 0) break;
    if (line.rfind(" System", 0) == 0) lite = std::atoi(line.c_str() + 7) - 1;
    const std::size_t colon = line.find(':');
    std::istringstream values(line.rfind(" System", 0) == 0 && colon != std::string::npos ? line.substr(colon + 1)
                                                                                         : line.substr(std::min<std::size_t>(18, line.size())));
    double layer = 0, thickness = 0, conductivity = 0, tsol = -1;
    if (values >> layer >> thickness >> conductivity >> tsol) glassData[lite].push_back(tsol);
  }
  // _Avg.idf: the objects as comma-separated fields, comments cut.
  std::map<std::string, std::vector<std::string>> objects;  // by class and name
  std::string object;
  for (std::string line : testing_support::TextLines(average)) {
    if (const std::size_t bang = line.find('!'); bang != std::string::npos) line.erase(bang);
    object += line;
    if (line.find(';') == std::string::npos) continue;
    std::vector<std::string> fields;
    std::string field;
    for (char c : object) {
      if (c == ',' || c == ';') {
        fields.push_back(field);
        field.clear();
      } else if (c != ' ' && c != '\t') {
        field += c;
      }
    }
    if (fields.size() > 1) objects[fields[0] + "|" + fields[1]] = fields;
    object.clear();
  }
  std::string faults;
  for (std::size_t k = 0; k < systems.size(); ++k) {
    const auto construction = objects.find("CONSTRUCTION|GlzSys_" + std::to_string(systems[k]));
    if (construction == objects.end()) continue;
    const std::vector<double>& rows = glassData[static_cast<int>(k)];
    for (std::size_t f = 2, j = 0; f < construction->second.size(); f += 2, ++j) {
      const auto layer = objects.find("WindowMaterial:Glazing|" + construction->second[f]);
      if (layer == objects.end() || layer->second.size() < 6 || j >= rows.size()) {
        faults += where + ": lite " + std::to_string(k + 1) + " layer " + std::to_string(j + 1) +
                  " is not in both the data file and _Avg.idf\n";
        continue;
      }
      const double idf = std::atof(layer->second[5].c_str());
      if (std::fabs(idf - rows[j]) > 6e-4)
        faults += where + ": lite " + std::to_string(k + 1) + " layer " + std::to_string(j + 1) + ": Tsol " +
                  std::to_string(rows[j]) + " in the data file's GLASS DATA, " + std::to_string(idf) + " in _Avg.idf\n";
    }
  }
  return faults;
}

std::string CheckChromogenicWindowReports(const GenLibrary& drawn, const fs::path& folder) {
  // The drawn windows on the drawn chromogenic systems, each in turn on its first lite; a second
  // lite keeps a plain system or takes the first one's (a window is in one product's states),
  // and a lite of one layer has no bars.
  GenLibrary lib = drawn;
  std::vector<const GenSystem*> chromogenic;
  const auto isChromogenic = [&](const GenSystem& s) {
    return std::any_of(s.layers.begin(), s.layers.end(), [&](const GenLayer& l) { return !l.shade && lib.Chromogenic(l.glassId); });
  };
  for (const GenSystem& s : drawn.systems)
    if (isChromogenic(s)) chromogenic.push_back(&s);
  if (chromogenic.empty() || lib.windows.empty()) return "";
  for (std::size_t k = 0; k < lib.windows.size(); ++k) {
    GenWindow& w = lib.windows[k];
    const GenSystem& first = *chromogenic[k % chromogenic.size()];
    w.systemId = first.id;
    if (w.Lites() == 2)
      for (const GenSystem& s : drawn.systems)
        if (s.id == w.secondSystemId && isChromogenic(s)) w.secondSystemId = first.id;
    std::size_t fewest = first.layers.size();
    for (const GenSystem& s : drawn.systems)
      if (w.Lites() == 2 && s.id == w.secondSystemId) fewest = std::min(fewest, s.layers.size());
    if (fewest < 2) {
      w.dividerId = w.nHorizontal = w.nVertical = 0;
      w.dividerId2 = -1;
    }
  }
  const CalcOutcome o = CalcLibrary(lib, folder, {}, "");
  if (o.exitCode > 1) return "";  // a refused calculation: the other properties look at it
  std::string faults;
  int n = 0;
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const auto f3 = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%5.3f", v);
    return std::string(text);
  };
  for (const GenWindow& w : lib.windows) {
    if (!OnChromogenicSystem(lib, w)) continue;
    const std::string id = std::to_string(w.id);
    std::vector<int> systems;
    for (const auto& row : QueryRows(o.db, "SELECT GlzSysID FROM GlzSysList WHERE ChromicsIndex = 0 AND ParentID = " +
                                               id + " ORDER BY [Index]"))
      systems.push_back(static_cast<int>(row[0]));
    // The switching state first, then the first measured state: the states of each kind.
    std::vector<int> states;
    for (const auto& row : QueryRows(o.db, "SELECT ChromicsIndex, Status FROM Window WHERE ChromicsIndex <> 0 AND ID = " +
                                               id + " ORDER BY ChromicsIndex"))
      if (!(static_cast<int>(row[1]) & 0x10) && (states.size() < 2)) states.push_back(static_cast<int>(row[0]));
    for (const int state : states) {
      std::string dataFile, average;  // the state's EnergyPlus data file and _Avg.idf, when written
      for (const std::string type :
           {"Detailed", "Energy Plus", "Energy Plus IDF", "Energy Plus BSDF IDF", "AERC Energy Plus BSDF IDF"}) {
        const fs::path output = folder / ("r" + std::to_string(++n) + ".idf");
        const int rc = RunF7InFolder(folder, {"-log", "report.log", "-db", o.db.string(), "-ChromogenicStateIndex",
                                              std::to_string(state), "-windowReport", type, "-WindowIDStart", id,
                                              "-WindowIDStop", id, "-Output", output.string(), "-exit"});
        const std::string said = TextWithoutBanner(folder / "stderr.txt");
        ++theChromogenicWindowReports;
        const std::string where = "window " + id + " state " + std::to_string(state) + " \"" + type + "\"";
        if (said.find("is missing") != std::string::npos || said.find("refers to deleted records") != std::string::npos ||
            said.find("system -1 ") != std::string::npos) {
          faults += where + " (exit " + std::to_string(rc) + "): " + said + "\n";
          continue;
        }
        // Refusals of the export itself: shading layers outside the BSDF files, more layers than
        // an object can name, a frame too wide for the AERC size.
        if (rc != 0) {
          if (said.find("shading layers") == std::string::npos && said.find("can name at most") == std::string::npos &&
              said.find("AERC frame width") == std::string::npos)
            faults += where + " refused (exit " + std::to_string(rc) + "): " + said + "\n";
          continue;
        }
        const std::string base = output.string().substr(0, output.string().size() - 4);
        const std::string text = read(type == "Energy Plus IDF" ? base + "_Spec.idf"
                                      : type.find("BSDF") != std::string::npos ? base + "_Bsdf.idf"
                                                                               : output.string());
        if (type == "Energy Plus") dataFile = text;
        if (type == "Energy Plus IDF") average = read(base + "_Avg.idf");
        for (std::size_t lite = 0; lite < systems.size(); ++lite) {
          const std::string s = std::to_string(systems[lite]);
          bool named = false;
          if (type == "Detailed") {
            char head[16];
            std::snprintf(head, sizeof head, "\n%6d ", systems[lite]);
            named = text.find(head) != std::string::npos;
            const auto lites = QueryRows(o.db, "SELECT SC, SHGC, Tvis FROM GlzSysList WHERE ParentID = " + id +
                                                   " AND [Index] = " + std::to_string(lite + 1) +
                                                   " AND ChromicsIndex = " + std::to_string(state));
            if (!lites.empty() && lites[0][0] >= 0) {
              const std::string digits = f3(lites[0][0]) + "  " + f3(lites[0][1]) + "  " + f3(lites[0][2]);
              if (text.find(digits) == std::string::npos)
                faults += where + ": lite " + std::to_string(lite + 1) + " shows no " + digits + "\n";
            }
          } else if (type == "Energy Plus") {
            named = text.find("Missing") == std::string::npos;
          } else if (type == "Energy Plus IDF") {
            named = text.find("GlzSys_" + s + ",") != std::string::npos;
          } else {
            named = text.find("_Glz_" + s + ",") != std::string::npos;
          }
          if (!named) faults += where + ": lite " + std::to_string(lite + 1) + "'s system " + s + " is not named\n";
        }
        if (text.find("    -1 ") != std::string::npos || text.find("_-1,") != std::string::npos ||
            text.find("_-1_") != std::string::npos)
          faults += where + ": names a system -1\n";
      }
      if (!dataFile.empty() && !average.empty())
        faults += SameLayersInDataFileAndAverageIdf(dataFile, average, systems,
                                                    "window " + id + " state " + std::to_string(state));
    }
  }
  return faults;
}

}  // namespace

// -- Reports and exports of chromogenic windows --
TEST(LibraryProperties, ReportsOfChromogenicWindowsNameTheLitesOwnSystemsInEveryState) {
  HoldsForDrawnLibraries("chromogenic-window-reports", CheckChromogenicWindowReports, Cases(60), 2, 3, 2, true);
  std::cout << "property chromogenic-window-reports: " << theChromogenicWindowReports << " reports\n";
}
// -- end of reports and exports of chromogenic windows --

// The objects of an IDF file as their fields by name (the second field), comments cut; the class
// is the first field.
std::map<std::string, std::vector<std::string>> IdfObjects(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::map<std::string, std::vector<std::string>> objects;
  std::string object;
  for (std::string line : testing_support::TextLines(text)) {
    if (const std::size_t bang = line.find('!'); bang != std::string::npos) line.erase(bang);
    object += line + " ";
    if (line.find(';') == std::string::npos) continue;
    std::vector<std::string> fields;
    std::string field;
    for (const char ch : object) {
      if (ch == ',' || ch == ';') {
        fields.push_back(field);
        field.clear();
      } else if (ch != ' ' && ch != '\t') {
        field += ch;
      }
    }
    if (fields.size() > 1) objects[fields[1]] = fields;
    object.clear();
  }
  return objects;
}

// A shade given by a BSDF file on a basis of its own (here the 41 patches of the quarter rings)
// makes its system's matrices on that basis, whatever the standard basis the export calculates
// on: the BSDF IDF and AERC exports of a window on such a system, chromogenic or plain, write the
// basis matrix of those rings and matrices of its size, and the matrices give the stored solar
// transmittance at normal incidence (the first column weighted by the rings' projected solid
// angles).
TEST(BsdfIdfExport, AShadeFileOnABasisOfItsOwnIsExportedOnThatBasis) {
  TempFolder folder("fenrik-own-basis-");
  const GenLibrary lib = ParseLibraryText(
      "chromogenic 5020 5520 0 3 0.5 0.84 0.2 0.02 6 0.7 0.08 0.6 0.08 0.45 0.07 0.3 0.07 0.2 0.06 0.12 0.06 9 2.5\n"
      "shade 5300 2 0.3 0.4 0.5 25 20 45\n"
      "system 5100 1 90 3 5020 0 5300 2 104 0 2 2 20 2 20\n"
      "system 5101 1 90 3 104 0 5300 2 104 0 2 2 20 2 20\n"
      "window 5700 102 5100 0 600 800 90 4 1 70 1 50 1 30 1 30 1 25 0 0\n"
      "window 5701 102 5101 0 600 800 90 4 1 70 1 50 1 30 1 30 1 25 0 0\n");
  const CalcOutcome o = CalcLibrary(lib, folder.path, {}, "");
  ASSERT_EQ(o.exitCode, 0) << o.errors;
  struct Case {
    int window, system, state;
  };
  int n = 0;
  for (const Case c : {Case{5701, 5101, 0}, Case{5700, 5100, 1}, Case{5700, 5100, -1}}) {
    for (const std::string type : {"Energy Plus BSDF IDF", "AERC Energy Plus BSDF IDF"}) {
      SCOPED_TRACE("window " + std::to_string(c.window) + " state " + std::to_string(c.state) + " " + type);
      const fs::path output = folder.path / ("r" + std::to_string(++n) + ".idf");
      const int rc = RunF7InFolder(folder.path, {"-db", o.db.string(), "-ChromogenicStateIndex", std::to_string(c.state),
                                                 "-windowReport", type, "-WindowIDStart", std::to_string(c.window),
                                                 "-WindowIDStop", std::to_string(c.window), "-Output", output.string(),
                                                 "-exit"});
      ASSERT_EQ(rc, 0) << TextWithoutBanner(folder.path / "stderr.txt");
      const auto objects = IdfObjects(output.string().substr(0, output.string().size() - 4) + "_Bsdf.idf");
      const std::string g = "CFS_Glz_" + std::to_string(c.system);
      ASSERT_TRUE(objects.count(g + "_Basis") && objects.count(g + "_TfSol"));
      const std::vector<std::string>& basis = objects.at(g + "_Basis");
      const int rings = std::stoi(basis.at(2));
      ASSERT_EQ(static_cast<int>(basis.size()), 4 + 2 * rings);
      std::vector<double> thetas, lambdas;
      std::vector<int> phis;
      for (int r = 0; r < rings; ++r) {
        thetas.push_back(std::stod(basis[4 + 2 * r]));
        phis.push_back(static_cast<int>(std::stod(basis[5 + 2 * r])));
      }
      EXPECT_EQ(thetas, (std::vector<double>{0, 18, 36, 54, 76.5}));
      EXPECT_EQ(phis, (std::vector<int>{1, 8, 12, 12, 8}));
      // Ring bounds halfway between the centres, the last at 90 degrees.
      double low = 0;
      for (int r = 0; r < rings; ++r) {
        const double high = r + 1 < rings ? (thetas[r] + thetas[r + 1]) / 2 : 90.0;
        const double lambda = M_PI * (std::pow(std::sin(high * M_PI / 180), 2) - std::pow(std::sin(low * M_PI / 180), 2)) / phis[r];
        lambdas.insert(lambdas.end(), static_cast<std::size_t>(phis[r]), lambda);
        low = high;
      }
      const std::vector<std::string>& tf = objects.at(g + "_TfSol");
      const int rows = std::stoi(tf.at(2)), columns = std::stoi(tf.at(3));
      ASSERT_EQ(rows, 41);
      ASSERT_EQ(columns, 41);
      ASSERT_EQ(static_cast<int>(tf.size()), 4 + rows * columns);
      double hemispherical = 0;
      for (int i = 0; i < rows; ++i) hemispherical += std::stod(tf[4 + i * columns]) * lambdas[static_cast<std::size_t>(i)];
      const double stored = QueryRows(o.db, "SELECT Tsol FROM GlzSys WHERE ID = " + std::to_string(c.system) +
                                                " AND ChromicsIndex = " + std::to_string(c.state))
                                .at(0)
                                .at(0);
      EXPECT_GT(stored, 0.01);
      EXPECT_NEAR(hemispherical, stored, 2e-3);
    }
  }
}

// One shading layer in two systems between gaps of other widths has other openings in each (a
// share of the gap beside it): the BSDF IDF file of both gives each system a complex shade object
// of its own openings, the second named after its system, and each system's state names its own.
TEST(BsdfIdfExport, OneShadeInSystemsOfOtherGapsGetsAnObjectOfItsOpeningsInEach) {
  TempFolder folder("fenrik-shared-shade-");
  const GenLibrary lib = ParseLibraryText(
      "shade 5300 3 0 0.3 0.5 0.1 0.5 45\n"
      "system 5101 1 90 3 104 0 5300 2 104 0 2 2 20 2 20\n"
      "system 5102 1 90 3 104 0 5300 2 104 0 2 2 12 2 12\n");
  const CalcOutcome o = CalcLibrary(lib, folder.path, {}, "");
  ASSERT_EQ(o.exitCode, 0) << o.errors;
  const fs::path output = folder.path / "both.idf";
  const int rc = RunF7InFolder(folder.path, {"-db", o.db.string(), "-glzReport", "Energy Plus BSDF IDF", "-GlzSysIDStart",
                                             "5101", "-GlzSysIDStop", "5102", "-Output", output.string(), "-exit"});
  ASSERT_EQ(rc, 0) << TextWithoutBanner(folder.path / "stderr.txt");
  const auto objects = IdfObjects(folder.path / "both_Bsdf.idf");
  std::set<std::string> shades;
  for (const auto& [system, gap] : {std::pair{5101, 20.0}, std::pair{5102, 12.0}}) {
    SCOPED_TRACE(system);
    // The system's state, whatever its name, names the shade object of layer 2.
    const std::vector<std::string>* state = nullptr;
    for (const auto& [name, fields] : objects)
      if (fields[0] == "Construction:ComplexFenestrationState" && fields.size() > 5 &&
          fields[5] == "CFS_Glz_" + std::to_string(system) + "_Basis")
        state = &fields;
    ASSERT_NE(state, nullptr);
    const auto layer2 = std::find(state->begin(), state->end(), "CFS_Glz_" + std::to_string(system) + "_Layer_2_fAbs");
    ASSERT_NE(layer2, state->end());
    const std::string shade = *(layer2 - 1);
    shades.insert(shade);
    ASSERT_TRUE(objects.count(shade)) << shade;
    const std::vector<std::string>& fields = objects.at(shade);
    ASSERT_EQ(fields[0], "WindowMaterial:ComplexShade");
    ASSERT_GT(fields.size(), 8u);
    // Top opening 10 mm of the gap beside it.
    EXPECT_NEAR(std::stod(fields[8]), 10.0 / gap, 1e-6) << shade;
  }
  EXPECT_EQ(shades, (std::set<std::string>{"Shade_5300_Layer", "Shade_5300_Glz_5102_Layer"}));
}

namespace {
std::string CheckExportImportBackFindsItsOwnRecords(const GenLibrary& lib, const fs::path& folder);
}  // namespace

// A chromogenic system whose calculation fails in one state (a state without its glass, two
// states at one switching value that leave the switching state no interpolation, a thermochromic
// iteration that does not converge) is refused whole on every path: the batch -calcGlz and
// -calcWin, the lists' Calc on one thread and on many. Each leaves the library as written but for
// the out-of-date bits, says the system failed, naming it (the batch ends with exit code 2, the
// list counts it failed), and writes nothing into the product's switching row.
TEST(LibraryProperties, AChromogenicSystemFailingInOneStateIsRefusedWholeOnEveryPath) {
  struct Case {
    const char* what;
    int kind, firstState;
    double switchAt;
    std::string breakIt;   // SQL on the written library, {G} the glazing product, {S} a state's glass
    std::string settings;  // of the program and of the list's Calc
  };
  const Case cases[] = {
      {"electrochromic, a state's glass missing, from 0", 9, 0, 2.5, "DELETE FROM Glass WHERE ID = {S}", ""},
      {"electrochromic, two states at one value, from 1", 9, 1, 2.5,
       "UPDATE Chromogenics SET PropertyValue = 3 WHERE ParentID = {G} AND [Index] = 1", ""},
      {"thermochromic, no convergence, from 1", 10, 1, -1, "", "ThermochromicConvergenceMaxIterations=1\r\n"},
      {"thermochromic, no convergence, from 0, a switching row", 10, 0, 1.25, "UPDATE GlzSys SET ModelOptions = 2",
       "ThermochromicConvergenceMaxIterations=1\r\n"},
  };
  TempFolder folder("fenrik-failed-state-");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GenLibrary lib;
    GenChromogenic product;
    product.productId = 6020;
    product.glazingId = 6520;
    product.firstState = c.firstState;
    product.kind = c.kind;
    product.switchAt = c.switchAt;
    product.states = {{0.7, 0.05}, {0.6, 0.06}, {0.45, 0.07}, {0.3, 0.08}, {0.2, 0.09}};
    lib.chromogenics.push_back(product);
    lib.systems.push_back({6100, 1, 90, {{6020, false}, {102, false}}, {{1, 12}}});
    GenWindow window;
    window.id = 6700;
    window.systemId = 6100;
    window.sections = {{1, 80}, {2, 70}, {3, 60}, {4, 50}};
    lib.windows.push_back(window);
    std::string breakIt = c.breakIt;
    for (const auto& [key, value] : {std::pair<std::string, int>{"{G}", product.glazingId},
                                     std::pair<std::string, int>{"{S}", product.StateGlass(product.firstState + 2)}})
      for (size_t at; (at = breakIt.find(key)) != std::string::npos;) breakIt.replace(at, key.size(), std::to_string(value));
    const std::string& settings = c.settings;
    for (const char* path : {"batch", "list, one thread", "list, many threads"}) {
      SCOPED_TRACE(path);
      const fs::path here = folder.path / std::to_string(++n);
      const fs::path db = WriteLibrary(lib, here, {}, settings);
      if (!breakIt.empty()) ApplySql(db, {breakIt});
      const std::vector<std::string> before = LibraryDump(db);
      const std::string states = "SELECT [Index], GlzID, PropertyValue, PropertyType FROM Chromogenics WHERE ParentID = " +
                                 std::to_string(product.glazingId) + " ORDER BY [Index]";
      const auto productRows = QueryRows(db, states);
      std::string said;
      if (path[0] == 'b') {
        const int rc = RunF7InFolder(here, {"-log", "run.log", "-db", db.string(), "-idStart", "6100", "-idStop", "6100",
                                            "-calcGlz", "-idStart", "6700", "-idStop", "6700", "-calcWin", "-exit"});
        said = TextWithoutBanner(here / "stderr.txt");
        EXPECT_EQ(rc, 2) << said;
        EXPECT_NE(said.find("Glazing system 6100 "), std::string::npos) << said;
        EXPECT_NE(said.find("Window 6700 "), std::string::npos) << said;
      } else {
        const int threads = thePreferences.CalcThreads;
        thePreferences.CalcThreads = path[6] == 'o' ? 1 : 8;
        IniFile& ini = RunningProgram().m_IniFile;
        if (!c.settings.empty()) ini.SetString("FENRIK7", "ThermochromicConvergenceMaxIterations", "1");
        const auto [systems, systemMessages] = ListCalc(db, kLibGlzSys, {6100});
        const auto [windows, windowMessages] = ListCalc(db, kLibWindow, {6700});
        ini.SetString("FENRIK7", "ThermochromicConvergenceMaxIterations", "100");
        thePreferences.CalcThreads = threads;
        said = systemMessages + windowMessages;
        EXPECT_EQ(systems.failed, 1) << said;
        EXPECT_EQ(windows.failed, 1) << said;
        EXPECT_NE(librecords::CalcFailure(kLibGlzSys, 6100), "");
        EXPECT_NE(said.find("Error in " + LibraryName(kLibGlzSys) + " 6100: "), std::string::npos) << said;
        EXPECT_NE(said.find("Error in " + LibraryName(kLibWindow) + " 6700: "), std::string::npos) << said;
      }
      const std::vector<std::string> after = LibraryDump(db);
      EXPECT_EQ(after, before) << DumpDifference(before, after);
      EXPECT_TRUE(SameDigits(QueryRows(db, states), productRows)) << "the product's states changed";
      EXPECT_NE(static_cast<int>(QueryRows(db, "SELECT Status FROM GlzSys WHERE ID = 6100 AND ChromicsIndex = 0")[0][0]) & 0x10, 0);
    }
  }
}

// Cases the properties found, kept with the name of the property that failed on them.
TEST(LibraryProperties, KeptCasesHold) {
  const std::map<std::string, Check> checks = {
      {"physics", CheckPhysics},   {"window-physics", CheckWindowPhysics}, {"row-order", CheckRowOrderAndIds}, {"threads", CheckThreads},
      {"matrix", CheckMatrixPath}, {"flip", CheckSymmetricFlip},       {"mixture", CheckPureGasAsMixture},
      {"reports", CheckReportsLeaveResults}, {"refused", CheckRefusedInputLeavesLibrary},
      {"export-import", CheckExportImport}, {"list-calc", CheckListCalcEqualsBatch},
      {"xml", CheckXmlBuiltSystems}, {"units", CheckUnitsAndPrecision}, {"upgrade", CheckUpgradedOldLibrary},
      {"renumbered-states", CheckRenumberedStates}, {"export-import-back", CheckExportImportBackFindsItsOwnRecords},
      {"uncalculated-systems", CheckWindowsOfUncalculatedSystems},
      {"chromogenic-window-reports", CheckChromogenicWindowReports}, {"current-is-fresh", CheckCurrentResultsAreFresh}};
  const fs::path kept = fs::path(std::getenv("FENRIK_TEST_DATA")) / "regressions";
  if (!fs::exists(kept)) GTEST_SKIP() << "no kept cases";
  for (const auto& entry : fs::directory_iterator(kept)) {
    if (entry.path().extension() != ".case") continue;
    std::ifstream in(entry.path());
    std::string first, text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream(text) >> first >> first;  // "# <property>"
    ASSERT_TRUE(checks.count(first)) << entry.path() << " names no property";
    // FENRIK_PROPERTY_KEEP names a folder where the replayed libraries stay, for looking at.
    TempFolder folder("fenrik-kept-");
    const char* keep = std::getenv("FENRIK_PROPERTY_KEEP");
    const fs::path here = keep ? fs::path(keep) / entry.path().stem() : folder.path;
    EXPECT_EQ(checks.at(first)(ParseLibraryText(text), here), "") << entry.path();
  }
}

// ---- Export to a new library and import back into the source: nothing asked, nothing added ----
namespace {

// Every row of every table of a library file, sorted, each value at the precision its column
// holds (a single-precision column's value as a float, any other real with every digit).
std::vector<std::string> RowsAtTheirPrecision(const fs::path& file) {
  return SqliteDump(file, {.atColumnPrecision = true});
}

// The drawn systems and windows, as written (not calculated), exported with their trees to a new
// library and imported back into their own library with "Avoid creating duplicate records": no
// question is asked, every record maps to itself, and the source holds the same rows as before.
std::string CheckExportImportBackFindsItsOwnRecords(const GenLibrary& lib, const fs::path& folder) {
  const fs::path db = WriteLibrary(lib, folder, {}, "");
  const fs::path exported = folder / "exported" / "export.mdb";
  fs::create_directories(exported.parent_path());
  fenrik::database::CreateBlankDatabase(exported, false);
  const std::vector<int> systemIds = lib.SystemIds(), windowIds = lib.WindowIds();
  const std::vector<std::int32_t> systems(systemIds.begin(), systemIds.end()), windows(windowIds.begin(), windowIds.end());
  std::vector<std::string> asked;
  librecords::CopyQuestions questions;
  questions.askOverwrite = [&](const std::string& q) {
    asked.push_back(q);
    return 0;
  };
  questions.askNewID = [&](int, const std::string& prompt, std::int32_t proposed) {
    asked.push_back(prompt);
    return proposed;
  };
  const auto copy = [&](const fs::path& from, const fs::path& to, bool intoSource) {
    fenrik::dao::DaoDatabase source, target;
    source.Open(from.string());
    target.Open(to.string());
    librecords::RecordCopier copier(source, target, from.string(), to.string(), true, questions);
    copier.m_intoOpenLibrary = intoSource;
    int copied = copier.CopyRecords(kLibGlzSys, systems);
    if (!windows.empty()) copied += copier.CopyRecords(kLibWindow, windows);
    return copied;
  };
  const std::size_t total = systems.size() + windows.size();
  if (copy(db, exported, false) != static_cast<int>(total)) return "the export did not copy every record";
  // The blank library holds none of the drawn IDs: the export asks nothing either.
  if (!asked.empty()) return "the export into a blank library asked: " + asked.front();
  const std::vector<std::string> before = RowsAtTheirPrecision(db);
  const std::vector<std::string> exportedRows = RowsAtTheirPrecision(exported);
  if (copy(exported, db, true) != static_cast<int>(total)) return "the import back did not take every record";
  std::string faults;
  if (!asked.empty())
    faults += std::to_string(asked.size()) + " questions on importing unchanged records back, the first: " + asked.front() + "\n";
  const std::vector<std::string> after = RowsAtTheirPrecision(db);
  if (after != before) faults += "the import back changed its source:\n" + DumpDifference(before, after);
  if (RowsAtTheirPrecision(exported) != exportedRows) faults += "the import changed the library it read\n";
  return faults;
}

}  // namespace

TEST(LibraryProperties, ExportAndImportBackIntoTheSourceFindsEveryRecordIdentical) {
  HoldsForDrawnLibraries("export-import-back", CheckExportImportBackFindsItsOwnRecords, Cases(30), 3, 4, 2, true);
}

// ---- A writing command refused at a random statement leaves the library as it was ----
namespace {

// A command of the lists run in this process on a library file, as the lists run it on the
// library open in the program; target: the library an export writes into.
using ListCommand = std::function<void(CF5Database& library, fenrik::dao::DaoDatabase& target)>;

struct RefusalRun {
  std::set<int> statements;  // those that wrote a row (a dry run's)
  bool refused = false;
  int depth = 0;  // transactions left open
};

// Runs the command on file with statement nth refused (0: none) on the library it writes.
RefusalRun RunRefusingStatement(const fs::path& file, const fs::path& target, bool writesTarget,
                                const ListCommand& command, int nth) {
  static const bool registered = [] {
    RegisterCoreServices();
    for (const auto& [key, value] : CellularSettings()) RunningProgram().m_IniFile.SetString("FENRIK7", key, value);
    return true;
  }();
  (void)registered;
  RefusalRun run;
  CF5Database library;
  library.fenrik::dao::DaoDatabase::Open(file.string());
  fenrik::dao::DaoDatabase into;
  into.Open(target.string());
  CF5Database& main = GetMainDatabase();
  const std::string mainPath = RunningProgram().m_strMainDatabasePath;
  SetMainDatabase(&library);
  RunningProgram().m_strMainDatabasePath = file.string();
  ReadEdgeCorrelationTables(library);
  const fs::path cwd = fs::current_path();
  fs::current_path(file.parent_path());
  BeginCollectingMessages();
  {
    RefusedStatement rule(writesTarget ? into.Connection()->Db() : library.Connection()->Db());
    rule.Arm(nth);
    try {
      command(library, into);
    } catch (const std::exception&) {
      // A command may say it was refused by throwing; what it left counts.
    }
    run.statements = rule.RowWritingStatements();
    run.refused = rule.Refused();
  }
  run.depth = library.TransactionDepth() + into.TransactionDepth();
  GetCollectedMessages();
  ShowCollectedMessages();
  fs::current_path(cwd);
  SetMainDatabase(&main);
  RunningProgram().m_strMainDatabasePath = mainPath;
  into.Close();
  library.Close();
  return run;
}

// The out-of-date bits of the rows with results, by table and rowid.
std::map<std::string, bool> OutOfDateBitsOf(const fs::path& file) {
  std::map<std::string, bool> bits;
  for (const char* table : {"GlzSys", "Window"})
    for (const auto& row : QueryRows(file, std::string("SELECT rowid, Status & 16 FROM ") + table))
      bits[std::string(table) + ":" + std::to_string(static_cast<long long>(row[0]))] = row[1] != 0;
  return bits;
}

// A calculated library, then one of the lists' writing commands drawn for it (New, Copy, Copy
// over another record, Delete, Calc, Export into another library), whose library refuses one
// statement of it drawn among those it runs: the command leaves every row of both libraries as it
// was, but for the out-of-date bits a refused calculation sets.
std::string CheckRefusedStatementLeavesLibrary(const GenLibrary& lib, const fs::path& folder) {
  const CalcOutcome first = CalcLibrary(lib, folder, {}, "");
  if (first.exitCode > 1) return "";
  const std::vector<int> systems = lib.SystemIds(), windows = lib.WindowIds();
  std::vector<std::int32_t> glasses;
  for (const GenGlass& g : lib.glasses) glasses.push_back(g.id);
  unsigned draw = lib.orderSeed;
  const auto pick = [&draw](const auto& from) {
    const auto chosen = from[draw % from.size()];
    draw = draw / static_cast<unsigned>(from.size()) + 7919u * static_cast<unsigned>(from.size());
    return chosen;
  };
  struct Drawn {
    std::string what;
    ListCommand run;
    bool calculates = false, exports = false;
    std::string change = {};  // made to the calculated library first
  };
  std::vector<Drawn> commands;
  const std::int32_t system = pick(systems), other = pick(systems);
  const std::string s = std::to_string(system);
  commands.push_back({"Copy of glazing system " + s, [system](CF5Database& db, auto&) {
                        librecords::DuplicateLibraryRecord(db, kLibGlzSys, system, 900000, false);
                      }});
  if (other != system)
    commands.push_back({"Copy of glazing system " + s + " over " + std::to_string(other),
                        [system, other](CF5Database& db, auto&) {
                          librecords::DuplicateLibraryRecord(db, kLibGlzSys, system, other, true);
                        }});
  commands.push_back({"Delete of glazing system " + s,
                      [system](CF5Database& db, auto&) { librecords::DeleteLibraryRecord(db, kLibGlzSys, system); }});
  commands.push_back({"New glazing system", [](CF5Database& db, auto&) {
                        librecords::DuplicateLibraryRecord(db, kLibGlzSys, -1, 900001, false);
                      }});
  commands.push_back({"Calc of glazing system " + s,
                      [system](CF5Database& db, auto&) { librecords::BulkCalc(db, kLibGlzSys, {system}, {}); }, true});
  commands.push_back({"Export of glazing system " + s,
                      [system](CF5Database& db, fenrik::dao::DaoDatabase& target) {
                        librecords::RecordCopier copier(db, target, db.GetName(), target.GetName(), true);
                        copier.CopyRecords(kLibGlzSys, {system});
                      },
                      false, true});
  if (!glasses.empty()) {
    const std::int32_t glass = pick(glasses);
    commands.push_back({"Delete of glass " + std::to_string(glass),
                        [glass](CF5Database& db, auto&) { librecords::DeleteLibraryRecord(db, kLibGlass, glass); }});
  }
  if (!windows.empty()) {
    const std::int32_t window = pick(windows);
    const std::string w = std::to_string(window);
    commands.push_back({"Copy of window " + w, [window](CF5Database& db, auto&) {
                          librecords::DuplicateLibraryRecord(db, kLibWindow, window, 900002, false);
                        }});
    commands.push_back({"New window", [](CF5Database& db, auto&) {
                          librecords::DuplicateLibraryRecord(db, kLibWindow, -1, 900003, false);
                        }});
    commands.push_back({"Calc of window " + w,
                        [window](CF5Database& db, auto&) { librecords::BulkCalc(db, kLibWindow, {window}, {}); }, true});
    commands.push_back({"Export of window " + w,
                        [window](CF5Database& db, fenrik::dao::DaoDatabase& target) {
                          librecords::RecordCopier copier(db, target, db.GetName(), target.GetName(), true);
                          copier.CopyRecords(kLibWindow, {window});
                        },
                        false, true});
  }
  // The lists' Calc of every system and window after an input was put outside its range (a key
  // with a fraction, a deleted row): refused, at whichever statement, it leaves the library as it was.
  if (const std::vector<BadInput> inputs = BadInputsOf(lib); !inputs.empty()) {
    const BadInput bad = pick(inputs);
    const std::string change = !bad.sql.empty() ? bad.sql
                                                : "UPDATE [" + bad.table + "] SET [" + bad.column + "] = " + bad.value +
                                                      " WHERE " + bad.where;
    commands.push_back({"Calc of every record after " + change,
                        [systems, windows](CF5Database& db, auto&) {
                          librecords::BulkCalc(db, kLibGlzSys, {systems.begin(), systems.end()}, {});
                          if (!windows.empty()) librecords::BulkCalc(db, kLibWindow, {windows.begin(), windows.end()}, {});
                        },
                        true, false, change});
  }
  const Drawn& command = commands[draw % commands.size()];
  draw /= static_cast<unsigned>(commands.size());
  // The calculated library is kept; each run works on a copy of it and of a blank target.
  const fs::path calculated = folder / "calculated.mdb", blank = folder / "blank.mdb";
  const fs::path db = folder / "refused.mdb", target = folder / "target.mdb";
  fs::copy_file(first.db, calculated, fs::copy_options::overwrite_existing);
  if (!command.change.empty()) ApplySql(calculated, {command.change});
  fenrik::database::CreateBlankDatabase(blank, false);
  const auto fresh = [&] {
    fs::copy_file(calculated, db, fs::copy_options::overwrite_existing);
    fs::copy_file(blank, target, fs::copy_options::overwrite_existing);
  };
  fresh();
  const RefusalRun dry = RunRefusingStatement(db, target, command.exports, command.run, 0);
  if (dry.statements.empty()) return "";
  const std::vector<int> statements(dry.statements.begin(), dry.statements.end());
  const int nth = statements[draw % statements.size()];
  fresh();
  const SqliteDumpOptions exact{}, withoutBits{.withoutOutOfDate = true};
  const SqliteDumpOptions& compared = command.calculates ? withoutBits : exact;
  const std::vector<std::string> before = SqliteDump(db, compared), targetBefore = SqliteDump(target, exact);
  const std::map<std::string, bool> bitsBefore = OutOfDateBitsOf(db);
  const RefusalRun refused = RunRefusingStatement(db, target, command.exports, command.run, nth);
  const std::string what = command.what + ", statement " + std::to_string(nth) + " (one of the " +
                           std::to_string(statements.size()) + " that write rows) refused";
  std::string faults;
  if (!refused.refused) faults += what + ": the statement was not reached again\n";
  if (refused.depth != 0) faults += what + ": a transaction was left open\n";
  const std::vector<std::string> after = SqliteDump(db, compared), targetAfter = SqliteDump(target, exact);
  if (after != before) faults += what + ": the library changed:\n" + DumpDifference(before, after);
  if (targetAfter != targetBefore) faults += what + ": the export target changed:\n" + DumpDifference(targetBefore, targetAfter);
  const std::map<std::string, bool> bitsAfter = OutOfDateBitsOf(db);
  for (const auto& [row, bit] : bitsBefore)
    if (bit && !(bitsAfter.count(row) && bitsAfter.at(row))) faults += what + ": " + row + " was marked current\n";
  return faults;
}

}  // namespace

TEST(LibraryProperties, AWritingCommandRefusedAtAnyStatementLeavesTheLibraryAsItWas) {
  HoldsForDrawnLibraries("refused-statement", CheckRefusedStatementLeavesLibrary, Cases(30), 3, 4, 2, true);
}
// ---- end of a writing command refused at a random statement ----
