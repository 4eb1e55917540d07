#pragma once
// Random but valid libraries for the property tests: glass with and without spectral data, coated
// on either face and flipped or not, pure gases and mixtures, glazing systems of one to six layers
// under every condition record at any tilt, and windows of every size on them, written as SQL on
// top of a copy of the example library. Each library can be written with its child rows in
// another order and its IDs shifted, which must change no stored digit.
#include <sqlite3.h>

#include <rapidcheck.h>

#include <algorithm>
#include <array>
#include <limits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// The example library's glasses with measured spectra and its pure gases.
inline const std::vector<int> kSpectralGlassIds = {101, 102, 103, 104, 105};
inline const std::vector<int> kPureGasIds = {1, 2, 3, 4, 100, 101, 102, 200, 201};

struct GenGlass {  // a glass given by its integrated values only
  int id = 0;
  double thickness = 4, tsol = 0.8, rsol1 = 0.1, rsol2 = 0.1, tvis = 0.8, rvis1 = 0.1, rvis2 = 0.1;
  double emis1 = 0.84, emis2 = 0.84, conductivity = 1;
};
struct GenLayer {
  int glassId = 102;
  bool flip = false;
};
struct GenGap {
  int gasId = 1;
  double thickness = 12;
};
struct GenMixture {  // a gap record mixing pure gases; fractions sum to 1
  int id = 0;
  std::vector<std::pair<int, double>> parts;
};
struct GenSystem {
  int id = 0;
  int env = 1;
  double tilt = 90;
  std::vector<GenLayer> layers;
  std::vector<GenGap> gaps;  // layers.size() - 1
};
struct GenFrameSection {
  int frameId = 4;  // the example library's generic frames 1-4
  double width = 80;
};
struct GenWindow {  // a single-vision window (type 102) or two lites side by side (type 100)
  int id = 0;
  int type = 102;
  int systemId = 0;
  int secondSystemId = 0;  // the second lite's, on type 100
  double width = 1200, height = 1500, tilt = 90;
  std::vector<GenFrameSection> sections;  // four, or seven with the mullion on type 100
  int dividerId = 0, nHorizontal = 0, nVertical = 0;
  double dividerWidth = 25;
};

struct GenLibrary {
  std::vector<GenGlass> glasses;
  std::vector<GenMixture> mixtures;
  std::vector<GenSystem> systems;
  std::vector<GenWindow> windows;
  unsigned orderSeed = 0;  // how child rows are ordered when written with shuffled rows

  std::vector<int> SystemIds() const {
    std::vector<int> ids;
    for (const GenSystem& s : systems) ids.push_back(s.id);
    return ids;
  }
  std::vector<int> WindowIds() const {
    std::vector<int> ids;
    for (const GenWindow& w : windows) ids.push_back(w.id);
    return ids;
  }
};

// How a library is written: child rows in their index order or another, IDs as drawn or shifted.
struct WriteOptions {
  bool shuffleRows = false;
  int idShift = 0;
};

namespace gen_detail {

inline rc::Gen<double> Between(double lo, double hi, int steps = 1000) {
  return rc::gen::map(rc::gen::inRange(0, steps + 1), [lo, hi, steps](int k) { return lo + (hi - lo) * k / steps; });
}

}  // namespace gen_detail

// A glass given by integrated values; coatings show as emissivities and reflectances that differ by
// face, or are the same on both faces (a symmetric glass).
inline rc::Gen<GenGlass> GenIntegratedGlass(int id) {
  using namespace gen_detail;
  return rc::gen::build<GenGlass>(
      rc::gen::set(&GenGlass::id, rc::gen::just(id)), rc::gen::set(&GenGlass::thickness, Between(1.0, 19.0, 180)),
      rc::gen::set(&GenGlass::tsol, Between(0.02, 0.92)), rc::gen::set(&GenGlass::rsol1, Between(0.0, 0.07)),
      rc::gen::set(&GenGlass::rsol2, Between(0.0, 0.07)), rc::gen::set(&GenGlass::tvis, Between(0.02, 0.92)),
      rc::gen::set(&GenGlass::rvis1, Between(0.0, 0.07)), rc::gen::set(&GenGlass::rvis2, Between(0.0, 0.07)),
      rc::gen::set(&GenGlass::emis1, rc::gen::element(0.02, 0.04, 0.16, 0.5, 0.84, 0.9)),
      rc::gen::set(&GenGlass::emis2, rc::gen::element(0.04, 0.16, 0.84)),
      rc::gen::set(&GenGlass::conductivity, rc::gen::element(0.8, 1.0, 1.4)));
}

// The visible share of the solar values, as the program's band spectrum of such a glass takes it.
inline constexpr double kVisibleShare = 0.49;

// Reflectances scaled into what the drawn transmittance leaves, so that T + R <= 1 on each face,
// in the visible band, over the solar range and in the solar share outside the visible band.
inline GenGlass Bounded(GenGlass g) {
  g.rsol1 *= (1 - g.tsol) / 0.08 * 0.9;
  g.rsol2 *= (1 - g.tsol) / 0.08 * 0.9;
  g.rvis1 *= (1 - g.tvis) / 0.08 * 0.9;
  g.rvis2 *= (1 - g.tvis) / 0.08 * 0.9;
  for (auto [rsol, rvis] : {std::pair{&g.rsol1, g.rvis1}, std::pair{&g.rsol2, g.rvis2}}) {
    const double most = kVisibleShare * (g.tvis + rvis) + (1 - kVisibleShare) - g.tsol;
    if (*rsol > most) *rsol = std::max(0.0, most * 0.98);
  }
  return g;
}

inline rc::Gen<GenLibrary> GenGlazingLibrary(int maxSystems = 4, int maxLayers = 6, int maxWindows = 0) {
  return rc::gen::exec([maxSystems, maxLayers, maxWindows] {
    GenLibrary lib;
    // IDs spread over the whole range a record may have.
    const int base = *rc::gen::element(1000, 5000, 123456, 987653000);  // clear of the example's own IDs
    const int nGlass = *rc::gen::inRange(0, 4);
    for (int i = 0; i < nGlass; ++i) {
      GenGlass g = Bounded(*GenIntegratedGlass(base + 1 + i));
      if (*rc::gen::inRange(0, 3) == 0) {  // symmetric
        g.rsol2 = g.rsol1;
        g.rvis2 = g.rvis1;
        g.emis2 = g.emis1;
      }
      lib.glasses.push_back(g);
    }
    std::vector<int> glassIds = kSpectralGlassIds;
    glassIds.push_back(111);  // the example's integrated-value glasses
    glassIds.push_back(112);
    glassIds.push_back(121);
    for (const GenGlass& g : lib.glasses) glassIds.push_back(g.id);

    std::vector<int> gasIds = kPureGasIds;
    if (*rc::gen::inRange(0, 2) == 0) {
      GenMixture m;
      m.id = base + 50;
      const int a = *rc::gen::element(1, 2, 3, 100, 101);
      const int b = *rc::gen::element(2, 3, 4, 102);
      const int share = *rc::gen::inRange(5, 96);
      m.parts = {{a, share / 100.0}, {b, 1 - share / 100.0}};
      if (a == b) m.parts = {{a, 1.0}};
      lib.mixtures.push_back(m);
      gasIds.push_back(m.id);
    }

    const int nSystems = *rc::gen::inRange(1, maxSystems + 1);
    int nextId = base + 100;
    for (int s = 0; s < nSystems; ++s) {
      GenSystem sys;
      sys.id = nextId;
      nextId += *rc::gen::inRange(1, 7);
      sys.env = *rc::gen::element(1, 2);
      sys.tilt = *rc::gen::element(0.0, 30.0, 45.0, 60.0, 90.0, 120.0, 180.0);
      const int n = *rc::gen::inRange(1, maxLayers + 1);
      for (int l = 0; l < n; ++l)
        sys.layers.push_back({*rc::gen::elementOf(glassIds), *rc::gen::arbitrary<bool>()});
      for (int g = 0; g + 1 < n; ++g)
        sys.gaps.push_back({*rc::gen::elementOf(gasIds), *gen_detail::Between(3.0, 25.0, 44)});
      lib.systems.push_back(sys);
    }
    // Single-vision windows on the drawn systems: four frame sections of the generic frames, of
    // differing widths, and a grid of bars or none.
    const int nWindows = maxWindows ? *rc::gen::inRange(0, maxWindows + 1) : 0;
    nextId = base + 700;
    for (int w = 0; w < nWindows; ++w) {
      GenWindow win;
      win.id = nextId;
      nextId += *rc::gen::inRange(1, 5);
      win.type = *rc::gen::element(102, 102, 100);
      win.systemId = lib.systems[*rc::gen::inRange<size_t>(0, lib.systems.size())].id;
      win.secondSystemId = win.type == 100 ? lib.systems[*rc::gen::inRange<size_t>(0, lib.systems.size())].id : 0;
      win.width = *rc::gen::element(600.0, 1000.0, 1200.0, 2400.0, 6000.0);
      win.height = *rc::gen::element(400.0, 800.0, 1500.0, 3000.0, 6000.0);
      win.tilt = *rc::gen::element(90.0, 90.0, 45.0, 0.0);
      for (int k = 0; k < (win.type == 100 ? 7 : 4); ++k)
        win.sections.push_back({*rc::gen::inRange(1, 5), *rc::gen::element(30.0, 50.0, 70.0, 80.0, 110.0)});
      // Bars need glazing of two layers or more on every lite.
      const auto layersOf = [&](int id) {
        for (const GenSystem& g : lib.systems)
          if (g.id == id) return g.layers.size();
        return size_t{0};
      };
      const bool multiLayer = layersOf(win.systemId) > 1 && (!win.secondSystemId || layersOf(win.secondSystemId) > 1);
      if (multiLayer && *rc::gen::inRange(0, 2) == 0) {
        win.dividerId = *rc::gen::element(1, 2);
        win.nHorizontal = *rc::gen::inRange(0, 3);
        win.nVertical = *rc::gen::inRange(0, 3);
      }
      lib.windows.push_back(win);
    }
    lib.orderSeed = *rc::gen::inRange(1u, 1000000u);
    return lib;
  });
}

// The library's statements in SQL, for the example library beneath them.
inline std::vector<std::string> LibrarySql(const GenLibrary& lib, const WriteOptions& opt = {}) {
  std::vector<std::string> sql;
  const auto num = [](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return std::string(buf);
  };
  const auto shiftedGlass = [&](int id) {
    for (const GenGlass& g : lib.glasses)
      if (g.id == id) return id + opt.idShift;
    return id;
  };
  const auto shiftedGas = [&](int id) {
    for (const GenMixture& m : lib.mixtures)
      if (m.id == id) return id + opt.idShift;
    return id;
  };
  for (const GenGlass& g : lib.glasses) {
    std::ostringstream s;
    s << "INSERT INTO Glass (ID, Status, Timestamp, Name, ProductName, SpectralData, AngularFunction, Thickness, Tsol,"
         " Rsol1, Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Comment, Color, Manufacturer, Source,"
         " Certification, Specularity, Tvis2, Tsol2, MaterialID) VALUES ("
      << g.id + opt.idShift << ", 0, 200, 'Generated glass " << g.id << "', 'Generated', 0, 0, " << num(g.thickness)
      << ", " << num(g.tsol) << ", " << num(g.rsol1) << ", " << num(g.rsol2) << ", " << num(g.tvis) << ", "
      << num(g.rvis1) << ", " << num(g.rvis2) << ", 0, " << num(g.emis1) << ", " << num(g.emis2) << ", "
      << num(g.conductivity) << ", 'generated', 0, 'Generated', 'Generated', NULL, 0, " << num(g.tvis) << ", "
      << num(g.tsol) << ", 10)";
    sql.push_back(s.str());
  }
  for (const GenMixture& m : lib.mixtures) {
    const int id = m.id + opt.idShift;
    // The mixture's own coefficients are those of its first gas; the calculation mixes the parts.
    sql.push_back("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, MolecularWeight, ConductivityA, ConductivityB,"
                  " ConductivityC, CpA, CpB, CpC, ViscosityA, ViscosityB, ViscosityC, Comment, Certification, Pressure,"
                  " SpecificHeatRatio, PillarID, Vacuum, PillarTimestamp) SELECT " +
                  std::to_string(id) + ", 0, Timestamp, 'Generated mixture " + std::to_string(m.id) + "', " +
                  std::to_string(m.parts.size()) +
                  ", MolecularWeight, ConductivityA, ConductivityB, ConductivityC, CpA, CpB, CpC, ViscosityA,"
                  " ViscosityB, ViscosityC, 'generated', NULL, Pressure, SpecificHeatRatio, 0, 0, 0 FROM Gap WHERE ID = " +
                  std::to_string(m.parts.front().first));
    std::vector<size_t> order(m.parts.size());
    std::iota(order.begin(), order.end(), 0);
    if (opt.shuffleRows) std::reverse(order.begin(), order.end());
    for (size_t k : order)
      sql.push_back("INSERT INTO GapMixtures (ParentID, [Index], GapID, Percentage) VALUES (" + std::to_string(id) +
                    ", " + std::to_string(k + 1) + ", " + std::to_string(m.parts[k].first) + ", " +
                    num(m.parts[k].second) + ")");
  }
  unsigned state = lib.orderSeed;
  const auto order = [&](size_t n) {
    std::vector<size_t> o(n);
    std::iota(o.begin(), o.end(), 0);
    if (opt.shuffleRows) {
      for (size_t i = n; i > 1; --i) {
        state = state * 1103515245u + 12345u;
        std::swap(o[i - 1], o[(state >> 8) % i]);
      }
      if (n > 1 && std::is_sorted(o.begin(), o.end())) std::reverse(o.begin(), o.end());
    }
    return o;
  };
  for (const GenSystem& s : lib.systems) {
    const int id = s.id + opt.idShift;
    std::ostringstream g;
    g << "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, Timestamp,"
         " Height, Width, ModelOptions, Comment, Manufacturer) VALUES ("
      << id << ", 0, 'Generated system " << s.id << "', " << s.layers.size() << ", " << s.env << ", 100, "
      << num(s.tilt) << ", 0, 500, 1000, 1000, 0, 'generated', 'Generated')";
    sql.push_back(g.str());
    for (size_t k : order(s.layers.size()))
      sql.push_back("INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag) VALUES (" +
                    std::to_string(id) + ", " + std::to_string(k + 1) + ", 0, " +
                    std::to_string(shiftedGlass(s.layers[k].glassId)) + ", " + (s.layers[k].flip ? "1" : "0") +
                    ", 200, 0)");
    for (size_t k : order(s.gaps.size()))
      sql.push_back("INSERT INTO GapList (ParentID, [Index], ID, GasTimestamp, Thickness, Ventilated) SELECT " +
                    std::to_string(id) + ", " + std::to_string(k + 1) + ", " +
                    std::to_string(shiftedGas(s.gaps[k].gasId)) + ", Timestamp, " + num(s.gaps[k].thickness) +
                    ", 0 FROM Gap WHERE ID = " + std::to_string(shiftedGas(s.gaps[k].gasId)));
  }
  for (const GenWindow& w : lib.windows) {
    const int id = w.id + opt.idShift;
    int sys = w.systemId;
    for (const GenSystem& g : lib.systems)
      if (g.id == w.systemId) sys += opt.idShift;
    std::ostringstream s;
    s << "INSERT INTO Window (ID, ChromicsIndex, Name, WintypeID, Tilt, PictureRef, Scratch, SpacerDepth, Sizeid, Width,"
         " Height, ProjectedArea, NVisionAreas, EnvConditions, EnvTimestamp, Constraints, Status, Timestamp,"
         " Description, Manufacturer) VALUES ("
      << id << ", 0, 'Generated window " << w.id << "', " << w.type << ", " << num(w.tilt) << ", 0, 0, 0, 0, " << num(w.width)
      << ", " << num(w.height) << ", " << num(w.width * w.height / 1e6) << ", " << (w.type == 100 ? 2 : 1) << ", 1, 100, 0, 0, 600, 'generated',"
      << " 'Generated')";
    sql.push_back(s.str());
    int second = w.secondSystemId;
    for (const GenSystem& g : lib.systems)
      if (g.id == w.secondSystemId) second += opt.idShift;
    const int lites = w.type == 100 ? 2 : 1;
    for (size_t k : order(lites))
      sql.push_back("INSERT INTO GlzSysList (ParentID, [Index], ChromicsIndex, GlzSysID, GlzSysTimestamp) VALUES (" +
                    std::to_string(id) + ", " + std::to_string(k + 1) + ", 0, " + std::to_string(k ? second : sys) +
                    ", 500)");
    for (size_t k : order(w.sections.size()))
      sql.push_back("INSERT INTO FrameList (ParentID, [Index], FrameID, Width, FrameTimestamp, Area, EdgeArea, Uvalue,"
                    " EdgeUvalue) VALUES (" +
                    std::to_string(id) + ", " + std::to_string(k + 1) + ", " + std::to_string(w.sections[k].frameId) +
                    ", " + num(w.sections[k].width) + ", 400, 0, 0, 0, 0)");
    for (size_t k : order(lites))
      sql.push_back("INSERT INTO DividerList (ParentID, DividerID, Width, NHorizontal, NVertical, DividerTimestamp,"
                    " [Index], Area, EdgeArea, Uvalue, EdgeUvalue) VALUES (" +
                    std::to_string(id) + ", " + std::to_string(w.dividerId) + ", " + num(w.dividerWidth) + ", " +
                    std::to_string(w.nHorizontal) + ", " + std::to_string(w.nVertical) + ", " +
                    (w.dividerId ? "400" : "0") + ", " + std::to_string(k + 1) + ", 0, 0, 0, 0)");
  }
  return sql;
}

// Runs the statements on the library file, in one transaction.
inline void ApplySql(const std::filesystem::path& file, const std::vector<std::string>& statements) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
  std::string all = "BEGIN;";
  for (const std::string& s : statements) all += s + ";\n";
  all += "COMMIT;";
  char* err = nullptr;
  const int rc = sqlite3_exec(db, all.c_str(), nullptr, nullptr, &err);
  const std::string message = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("generated library: " + message);
}

// The values of a query's rows, each row as a vector of doubles (NULL as NaN).
inline std::vector<std::vector<double>> QueryRows(const std::filesystem::path& file, const std::string& query) {
  sqlite3* db = nullptr;
  std::vector<std::vector<double>> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file.string());
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error(query + ": " + message);
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<double> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
      row.push_back(sqlite3_column_type(st, i) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                               : sqlite3_column_double(st, i));
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// A library as text, one record a line, so that a case the properties found can be kept and
// replayed: "glass id thickness tsol rsol1 rsol2 tvis rvis1 rvis2 emis1 emis2 conductivity",
// "mixture id gas fraction ...", "system id env tilt layers glass flip ... gaps gas thickness ...",
// "window id type system second-system width height tilt sections frame width ... divider id width nh nv",
// "order seed".
inline std::string LibraryText(const GenLibrary& lib) {
  std::ostringstream os;
  os.precision(17);
  for (const GenGlass& g : lib.glasses)
    os << "glass " << g.id << ' ' << g.thickness << ' ' << g.tsol << ' ' << g.rsol1 << ' ' << g.rsol2 << ' ' << g.tvis
       << ' ' << g.rvis1 << ' ' << g.rvis2 << ' ' << g.emis1 << ' ' << g.emis2 << ' ' << g.conductivity << '\n';
  for (const GenMixture& m : lib.mixtures) {
    os << "mixture " << m.id << ' ' << m.parts.size();
    for (const auto& [gas, fraction] : m.parts) os << ' ' << gas << ' ' << fraction;
    os << '\n';
  }
  for (const GenSystem& s : lib.systems) {
    os << "system " << s.id << ' ' << s.env << ' ' << s.tilt << ' ' << s.layers.size();
    for (const GenLayer& l : s.layers) os << ' ' << l.glassId << ' ' << l.flip;
    os << ' ' << s.gaps.size();
    for (const GenGap& g : s.gaps) os << ' ' << g.gasId << ' ' << g.thickness;
    os << '\n';
  }
  for (const GenWindow& w : lib.windows) {
    os << "window " << w.id << ' ' << w.type << ' ' << w.systemId << ' ' << w.secondSystemId << ' ' << w.width << ' ' << w.height << ' ' << w.tilt << ' '
       << w.sections.size();
    for (const GenFrameSection& f : w.sections) os << ' ' << f.frameId << ' ' << f.width;
    os << ' ' << w.dividerId << ' ' << w.dividerWidth << ' ' << w.nHorizontal << ' ' << w.nVertical << '\n';
  }
  os << "order " << lib.orderSeed << '\n';
  return os.str();
}

inline GenLibrary ParseLibraryText(const std::string& text) {
  GenLibrary lib;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    std::string kind;
    ls >> kind;
    if (kind == "glass") {
      GenGlass g;
      ls >> g.id >> g.thickness >> g.tsol >> g.rsol1 >> g.rsol2 >> g.tvis >> g.rvis1 >> g.rvis2 >> g.emis1 >> g.emis2 >>
          g.conductivity;
      lib.glasses.push_back(g);
    } else if (kind == "mixture") {
      GenMixture m;
      size_t n = 0;
      ls >> m.id >> n;
      for (size_t i = 0; i < n; ++i) {
        std::pair<int, double> part;
        ls >> part.first >> part.second;
        m.parts.push_back(part);
      }
      lib.mixtures.push_back(m);
    } else if (kind == "system") {
      GenSystem s;
      size_t n = 0;
      ls >> s.id >> s.env >> s.tilt >> n;
      s.layers.resize(n);
      for (GenLayer& l : s.layers) ls >> l.glassId >> l.flip;
      ls >> n;
      s.gaps.resize(n);
      for (GenGap& g : s.gaps) ls >> g.gasId >> g.thickness;
      lib.systems.push_back(s);
    } else if (kind == "window") {
      GenWindow w;
      size_t n = 0;
      ls >> w.id >> w.type >> w.systemId >> w.secondSystemId >> w.width >> w.height >> w.tilt >> n;
      w.sections.resize(n);
      for (GenFrameSection& f : w.sections) ls >> f.frameId >> f.width;
      ls >> w.dividerId >> w.dividerWidth >> w.nHorizontal >> w.nVertical;
      lib.windows.push_back(w);
    } else if (kind == "order") {
      ls >> lib.orderSeed;
    }
    if (!kind.empty() && kind[0] != '#' && ls.fail()) throw std::runtime_error("unreadable case line: " + line);
  }
  return lib;
}

// rapidcheck shows a failing library as its text.
inline void showValue(const GenLibrary& lib, std::ostream& os) { os << "\n" << LibraryText(lib); }

}  // namespace testing_support
