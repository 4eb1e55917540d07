#pragma once
// Random but valid libraries for the property tests: glass with and without spectral data, coated
// on either face and flipped or not, electrochromic glass with its states numbered from 0 (state 0
// a glass of its own) or from 1 (the product its own state 0), pure gases, mixtures and vacuum
// gaps with pillars, venetian, woven, perforated, BSDF-file and cellular shading layers at any position,
// glazing systems of one to six layers under every condition record at any tilt, and windows of
// every size on them (one lite, two side by side or two stacked, each lite its own grid of bars),
// calculated after their systems or before them, written as SQL on top of a copy of the example library. IDs are spread from
// a few to nearly 999999999. Each library can be written with its child rows in another order
// and its IDs shifted, which must change no stored digit.
#include <sqlite3.h>

#include <rapidcheck.h>

#include <algorithm>
#include <cmath>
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

#include "CellularShadeXml.h"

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
  int glassId = 102;  // a glass, or with shade set a shading layer
  bool flip = false;
  bool shade = false;
};
// An electrochromic product: glass productId (glazing product glazingId) and its states, glass
// productId + 1 + k for state firstState + k (glazing product glazingId + 1 + k). All are flat
// spectra over the solar range, of one thickness and one pair of emissivities.
struct GenChromogenic {
  int productId = 0, glazingId = 0, firstState = 1;
  double thickness = 6, emis1 = 0.84, emis2 = 0.84, t = 0.6, r = 0.1;
  std::vector<std::pair<double, double>> states;  // t and r of each state
  int StateGlass(int state) const { return (statesOf ? statesOf : productId) + 1 + state - firstState; }
  // -- Shared state glasses: a product whose Chromogenics rows name the state glasses (glazing
  // products statesGlazingOf + 1 + k) of product statesOf, numbered its own way; 0 its own --
  int statesOf = 0, statesGlazingOf = 0;
  // -- Kinds and switching rows (thermochromic products, the switching row -1) --
  int kind = 9;           // 9 electrochromic (states at firstState + k volts), 10 thermochromic (at 15 k C)
  double switchAt = -1;   // the switching row at state position switchAt (between two states); < 0 none
  // The switching value of the state at position k (fractional for the switching row): the same
  // values relative to the states whatever they are numbered from, for a temperature the same values.
  double Value(double k) const { return kind == 10 ? 15 * k : firstState + k; }
  // The glazing-system option bits a system on the product is drawn with.
  int ModelOptions() const { return switchAt >= 0 ? 6 : 2; }
  // -- State glasses of every glazing type: the type the product's own state glasses are stored
  // with, 2 a plain type, or the product's kind (as an optical-data import stores every state) --
  int stateType = 2;
};
// A vacuum gap record with its own pillar record.
struct GenVacuum {
  int gapId = 0, pillarId = 0;
  double radius = 0.25, spacing = 20, conductivity = 58, pressure = 0.1;
};
// A shading layer with its material: type 0 venetian (slat width a, spacing b, tilt c), 3 woven
// (thread diameter a, spacing b), 6 perforated (circular holes of diameter a, spacing b), 2 a
// BSDF file of a diffusing sheet (its transmittance and reflectance the material's).
// A cellular shade is of type 2 too, its file a cell description whose BSDF the program
// generates: one side wall a single cell, two a cell in cell (the outer one the longer), its
// height, inner wall and side walls in mm, and one fabric for every wall or one per wall (the
// inner wall, the front and back walls of each cell), the same on both faces. A layer of type 7
// is the same cell given by its KALDE model file (cell-<id>.kldx): the program's model of the
// cell, solved and saved by the KALDE stand-in beside the library before the runs.
struct GenCellFabric {
  CellWall solar, visible;
  double emis = 0.9, tir = 0;
};
struct GenShade {
  int id = 0, type = 0;
  double tsol = 0, rsol = 0.7, emis = 0.9, a = 25, b = 20, c = 45;
  double height = 20, inner = 5;
  std::vector<double> sides;  // a cellular shade's side walls; empty on every other shade
  std::vector<GenCellFabric> fabrics;
  bool Cellular() const { return (type == 2 || type == 7) && !sides.empty(); }
  bool KaldeModel() const { return type == 7; }
  int MaterialId() const { return id + 100; }
  std::string FileName() const {
    return (Cellular() ? "cell-" : "shade-") + std::to_string(id) + (KaldeModel() ? ".kldx" : ".xml");
  }
  // The cell description a model file is made from.
  std::string CellFileName() const { return "cell-" + std::to_string(id) + ".xml"; }
  // The cell description, with lengths in metres.
  std::string CellXml() const {
    std::vector<CellMaterial> materials;
    const int walls = sides.size() == 1 ? 3 : 5;
    for (int layer = 1; layer <= walls; ++layer) {
      const GenCellFabric& f = fabrics[fabrics.size() == 1 ? 0 : static_cast<size_t>(layer - 1)];
      materials.push_back({layer, f.emis, f.emis, f.tir, f.solar, f.visible});
    }
    std::vector<double> metres;
    for (double s : sides) metres.push_back(s / 1000);
    return CellularShadeXml("Cellular Shade", sides.size() == 1 ? "single cell" : "Cell in Cell", materials,
                            CellGeometry(metres, height / 1000, inner / 1000));
  }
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
// A bar record of its own width, a copy of one of the example's bars (1 or 2) otherwise.
struct GenDivider {
  int id = 0, like = 1;
  double width = 25;
};
struct GenFrameSection {
  int frameId = 4;  // the example library's generic frames 1-4
  double width = 80;
};
struct GenWindow {  // a single-vision window (type 102), two lites side by side (100) or stacked (101)
  int id = 0;
  int type = 102;
  int systemId = 0;
  int secondSystemId = 0;  // the second lite's, on types 100 and 101
  double width = 1200, height = 1500, tilt = 90;
  std::vector<GenFrameSection> sections;  // four, or seven with the mullion on types 100 and 101
  int dividerId = 0, nHorizontal = 0, nVertical = 0;
  double dividerWidth = 25;
  // -- Stacked lites and a grid of bars per lite --
  // The second lite's own grid of bars (dividerId2 below 0: the first lite's grid on both).
  int dividerId2 = -1, nHorizontal2 = 0, nVertical2 = 0;
  double dividerWidth2 = 25;
  int Lites() const { return type == 102 ? 1 : 2; }
  bool OwnSecondGrid() const { return dividerId2 >= 0 && Lites() == 2; }
  // The divider record, counts and width of lite k's bars.
  int DividerOf(int k) const { return k == 1 && OwnSecondGrid() ? dividerId2 : dividerId; }
  int HorizontalOf(int k) const { return k == 1 && OwnSecondGrid() ? nHorizontal2 : nHorizontal; }
  int VerticalOf(int k) const { return k == 1 && OwnSecondGrid() ? nVertical2 : nVertical; }
  double DividerWidthOf(int k) const { return k == 1 && OwnSecondGrid() ? dividerWidth2 : dividerWidth; }
  // -- end of stacked lites and a grid of bars per lite --
};

struct GenLibrary {
  std::vector<GenGlass> glasses;
  std::vector<GenChromogenic> chromogenics;
  std::vector<GenMixture> mixtures;
  std::vector<GenVacuum> vacuums;
  std::vector<GenShade> shades;
  std::vector<GenSystem> systems;
  std::vector<GenWindow> windows;
  std::vector<GenDivider> dividers;  // bar records of their own widths
  unsigned orderSeed = 0;  // how child rows are ordered when written with shuffled rows
  // Whether the systems are calculated (-calcGlz) before the windows on them (-calcWin); when
  // not, the windows are calculated first, on systems never calculated.
  bool systemsCalculatedFirst = true;

  std::vector<int> SystemIds() const {
    std::vector<int> ids;
    for (const GenSystem& s : systems) ids.push_back(s.id);
    return ids;
  }
  bool Chromogenic(int glassId) const { return ChromogenicOf(glassId) != nullptr; }
  const GenChromogenic* ChromogenicOf(int glassId) const {
    for (const GenChromogenic& c : chromogenics)
      if (c.productId == glassId) return &c;
    return nullptr;
  }
  const GenShade* Shade(int id) const {
    for (const GenShade& sh : shades)
      if (sh.id == id) return &sh;
    return nullptr;
  }
  // Whether a system has a cellular shade, whose BSDF the program generates and whose
  // conductivity KALDE gives.
  bool HasCellularShade(const GenSystem& s) const {
    for (const GenLayer& l : s.layers)
      if (const GenShade* sh = l.shade ? Shade(l.glassId) : nullptr; sh && sh->Cellular()) return true;
    return false;
  }
  // Whether a system's optics are all specular: no shading layer in it.
  static bool Specular(const GenSystem& s) {
    for (const GenLayer& l : s.layers)
      if (l.shade) return false;
    return true;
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

// One library in kCellularShare draws a cellular shade.
inline constexpr int kCellularShare = 120;

// A wall's diffuse and specular reflectance and transmittance, each from 0 to 1 in steps of 0.05,
// together at most 1.
inline rc::Gen<CellWall> GenCellWall() {
  return rc::gen::exec([] {
    std::array<int, 4> k{};  // in twentieths
    int left = 20;
    for (int& part : k) left -= part = *rc::gen::inRange(0, left + 1);
    // Which of the four parts is drawn first, so that each may take the whole.
    const int first = *rc::gen::inRange(0, 4);
    std::rotate(k.begin(), k.begin() + first, k.end());
    return CellWall{k[0] / 20.0, k[1] / 20.0, k[2] / 20.0, k[3] / 20.0};
  });
}

// A cellular shade over the ranges its models take: a cell height above 0, an inner wall of 0
// or more, side walls of at least half the height (more when there is no inner wall), a cell in
// cell's outer side wall longer than its inner one; fabrics of any wall optics, an emissivity
// from 0.05 to 1 and an infrared transmittance up to what the emissivity leaves.
inline rc::Gen<GenShade> GenCellularShade(int id) {
  return rc::gen::exec([id] {
    using gen_detail::Between;
    GenShade sh;
    sh.id = id;
    sh.type = 2;
    sh.height = *Between(5.0, 50.0, 90);
    sh.inner = *rc::gen::oneOf(rc::gen::just(0.0), Between(0.0, 30.0, 60));
    double side = sh.height / 2 + *rc::gen::oneOf(rc::gen::just(0.0), Between(0.0, 25.0, 50));
    if (sh.inner == 0 && side == sh.height / 2) side += 0.5;  // a cell of no area
    sh.sides = {side};
    if (*rc::gen::inRange(0, 3) == 0) sh.sides.push_back(side + *Between(0.5, 20.0, 39));
    const int walls = sh.sides.size() == 1 ? 3 : 5;
    const int fabrics = *rc::gen::element(1, walls);
    for (int f = 0; f < fabrics; ++f) {
      GenCellFabric fabric;
      fabric.solar = *GenCellWall();
      fabric.visible = *GenCellWall();
      fabric.emis = *Between(0.05, 1.0, 19);
      fabric.tir = *Between(0.0, 1.0 - fabric.emis, std::max(1, static_cast<int>(std::lround((1.0 - fabric.emis) * 20))));
      sh.fabrics.push_back(fabric);
    }
    sh.emis = sh.fabrics.front().emis;
    sh.rsol = sh.fabrics.front().solar.rd;
    sh.tsol = sh.fabrics.front().solar.td;
    return sh;
  });
}

// -- Stacked lites and a grid of bars per lite; windows on systems never calculated --
// Drawn after the rest of a library, so that the records drawn before stay as they were: a
// window of two lites stacked (type 101) as often as side by side, on one of two windows of two
// lites each lite its own grid of bars (or none, each as its own glazing allows: bars need two
// layers or more), in one library of three a bar record of its own width for them, and in one
// library of three with windows the windows calculated before the systems they are on.
inline void DrawWindowKinds(GenLibrary& lib, int base) {
  std::vector<int> bars = {1, 2};
  if (!lib.windows.empty() && *rc::gen::inRange(0, 3) == 0) {
    lib.dividers.push_back({base + 800, *rc::gen::element(1, 2), *rc::gen::element(12.0, 19.0, 38.0)});
    bars.push_back(base + 800);
  }
  const auto layersOf = [&](int id) {
    for (const GenSystem& g : lib.systems)
      if (g.id == id) return g.layers.size();
    return size_t{0};
  };
  for (GenWindow& w : lib.windows) {
    // Two stacked lites share the height: at least 800 mm, so that each has room for its bars.
    if (w.type == 100 && *rc::gen::arbitrary<bool>()) {
      w.type = 101;
      if (w.height < 800) w.height = *rc::gen::element(800.0, 1500.0, 3000.0);
    }
    if (w.Lites() != 2 || !*rc::gen::arbitrary<bool>()) continue;
    // The row's width is its bar's.
    const auto grid = [&](int system, int& id, int& nh, int& nv, double& width) {
      id = nh = nv = 0;
      width = 25;
      if (layersOf(system) < 2 || *rc::gen::inRange(0, 3) == 0) return;
      id = *rc::gen::elementOf(bars);
      nh = *rc::gen::inRange(0, 3);
      nv = *rc::gen::inRange(0, 3);
      for (const GenDivider& d : lib.dividers)
        if (d.id == id) width = d.width;
    };
    grid(w.systemId, w.dividerId, w.nHorizontal, w.nVertical, w.dividerWidth);
    grid(w.secondSystemId, w.dividerId2, w.nHorizontal2, w.nVertical2, w.dividerWidth2);
  }
  if (!lib.windows.empty()) lib.systemsCalculatedFirst = *rc::gen::inRange(0, 3) != 0;
}
// -- end of stacked lites, bars per lite and windows on systems never calculated --

// chromogenicKinds: the chromogenic products drawn are thermochromic too, of up to six states,
// some with a switching row (else electrochromic of three or four states, without one).
inline rc::Gen<GenLibrary> GenGlazingLibrary(int maxSystems = 4, int maxLayers = 6, int maxWindows = 0,
                                             bool chromogenicKinds = false) {
  return rc::gen::exec([maxSystems, maxLayers, maxWindows, chromogenicKinds] {
    GenLibrary lib;
    // IDs spread over the whole range a record may have.
    const int base = *rc::gen::element(8, 1000, 5000, 123456, 31415926, 987653000, 999990000);  // clear of the example's own IDs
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
    // An electrochromic product, its states numbered from 0 or from 1.
    if (*rc::gen::inRange(0, 3) == 0) {
      GenChromogenic c;
      c.productId = base + 20;
      c.glazingId = base + 520;
      c.firstState = *rc::gen::element(0, 1);
      c.thickness = *gen_detail::Between(3.0, 10.0, 14);
      c.emis1 = *rc::gen::element(0.1, 0.5, 0.84);
      c.emis2 = 0.84;
      c.t = *gen_detail::Between(0.2, 0.8, 60);
      c.r = *gen_detail::Between(0.02, 0.15, 13);
      // -- Kinds and switching rows: thermochromic products (five states and more, as they need)
      // and electrochromic ones of five states with a switching row between two states.
      int n = 0;
      if (chromogenicKinds) {
        c.kind = *rc::gen::element(9, 9, 10);
        n = c.kind == 10 ? *rc::gen::inRange(5, 7) : *rc::gen::element(3, 4, 5, 6);
        if (n >= 5 && *rc::gen::inRange(0, 2) == 0) c.switchAt = *rc::gen::element(0.5, 1.25, 2.5, 3.5);
      } else {
        n = *rc::gen::inRange(3, 5);
      }
      for (int k = 0; k < n; ++k)
        c.states.push_back({*gen_detail::Between(0.02, 0.8, 78), *gen_detail::Between(0.02, 0.15, 13)});
      // A thermochromic glass darkens as it warms. One that clears instead feeds its own
      // iteration back against itself (clearer, cooler, darker, warmer, ...), and the fixed-point
      // iteration rightly gives up without converging: such products are not drawn.
      const auto darkening = [](const GenChromogenic& p) {
        return std::is_sorted(p.states.begin(), p.states.end(),
                              [](const auto& a, const auto& b) { return a.first > b.first; });
      };
      if (c.kind == 10)
        std::sort(c.states.begin(), c.states.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      if (chromogenicKinds) c.stateType = *rc::gen::element(2, c.kind);
      lib.chromogenics.push_back(c);
      // A second product on the same state glasses, numbered the other way, of either kind.
      if (chromogenicKinds && *rc::gen::inRange(0, 3) == 0) {
        GenChromogenic twin = c;
        twin.productId = base + 40;
        twin.glazingId = base + 540;
        twin.firstState = 1 - c.firstState;
        twin.statesOf = c.productId;
        twin.statesGlazingOf = c.glazingId;
        twin.kind = *rc::gen::element(9, 10);
        if (twin.kind == 10 && (twin.states.size() < 5 || !darkening(twin))) twin.kind = 9;
        lib.chromogenics.push_back(twin);
      }
    }

    std::vector<int> gasIds = kPureGasIds;
    if (*rc::gen::inRange(0, 2) == 0) {
      GenMixture m;
      m.id = base + 50;
      const int a = *rc::gen::element(1, 2, 3, 100, 101);
      const int b = *rc::gen::element(2, 3, 4, 102);
      const int share = *rc::gen::inRange(5, 96);
      m.parts = {{a, share / 100.0}, {b, 1 - share / 100.0}};
      if (a == b) m.parts = {{a, 1.0}};
      // Three gases now and then, in shares whose stored singles add up to 1 only within their
      // rounding (a third each: 0.33, 0.33, 0.34 and the like), which the calculation must take.
      if (a != b && share <= 90 && *rc::gen::inRange(0, 3) == 0) {
        const int second = *rc::gen::inRange(5, 96 - share);
        int third = 4;
        while (third == a || third == b) --third;
        m.parts = {{a, share / 100.0}, {b, second / 100.0}, {third, (100 - share - second) / 100.0}};
      }
      lib.mixtures.push_back(m);
      gasIds.push_back(m.id);
    }
    // Vacuum gaps: the example's, and one with a pillar record of its own; they are at most 1 mm.
    std::vector<int> vacuumIds;
    if (*rc::gen::inRange(0, 3) == 0) {
      vacuumIds.push_back(300);
      GenVacuum v;
      v.gapId = base + 60;
      v.pillarId = base + 60;
      v.radius = *gen_detail::Between(0.1, 0.5, 8);
      v.spacing = *gen_detail::Between(10.0, 50.0, 8);
      v.conductivity = *rc::gen::element(1.0, 16.0, 58.0, 999.0);
      v.pressure = *rc::gen::element(0.001, 0.1, 0.133322);
      lib.vacuums.push_back(v);
      vacuumIds.push_back(v.gapId);
    }
    // Shading layers of every kind the calculation takes without a model run.
    const int nShades = *rc::gen::element(0, 0, 1, 2);
    for (int i = 0; i < nShades; ++i) {
      GenShade sh;
      sh.id = base + 300 + i;
      sh.type = *rc::gen::element(0, 3, 6, 2);
      sh.emis = *rc::gen::element(0.1, 0.5, 0.9);
      sh.rsol = *gen_detail::Between(0.05, 0.8, 15);
      switch (sh.type) {
        case 0:  // opaque slats
          sh.tsol = 0;
          sh.a = *gen_detail::Between(8.0, 50.0, 42);
          sh.b = sh.a * *gen_detail::Between(0.5, 1.0, 10);
          sh.c = *gen_detail::Between(-85.0, 85.0, 34);
          break;
        case 3:  // opaque threads
          sh.tsol = 0;
          sh.a = *gen_detail::Between(0.1, 1.0, 9);
          sh.b = sh.a * *gen_detail::Between(1.2, 5.0, 19);
          break;
        case 6:  // an opaque sheet with holes
          sh.tsol = 0;
          sh.a = *gen_detail::Between(0.5, 5.0, 9);
          sh.b = sh.a * *gen_detail::Between(1.2, 5.0, 19);
          break;
        default:  // a diffusing sheet
          sh.tsol = *gen_detail::Between(0.0, 0.6, 12);
          sh.rsol = std::min(sh.rsol, 0.95 - sh.tsol);
          break;
      }
      lib.shades.push_back(sh);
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
      // At most one chromogenic layer, anywhere in the system.
      if (!lib.chromogenics.empty() && *rc::gen::inRange(0, 2) == 0)
        sys.layers[*rc::gen::inRange(0, n)] = {
            (lib.chromogenics.size() > 1 ? lib.chromogenics[*rc::gen::inRange<size_t>(0, lib.chromogenics.size())]
                                         : lib.chromogenics.front())
                .productId,
            *rc::gen::arbitrary<bool>()};
      // A plain system (no product among its layers) on one of a product's own state glasses,
      // state 0 of a product numbered from 0 among them, of whatever type the glasses are
      // stored with: a plain system on that glass.
      const bool onProduct =
          std::any_of(sys.layers.begin(), sys.layers.end(), [&](const GenLayer& l) { return lib.Chromogenic(l.glassId); });
      if (chromogenicKinds && !onProduct && !lib.chromogenics.empty() && *rc::gen::inRange(0, 3) == 0) {
        const GenChromogenic& c = lib.chromogenics.front();  // the product whose state glasses they are
        const int state = c.firstState + *rc::gen::inRange(0, static_cast<int>(c.states.size()));
        sys.layers[*rc::gen::inRange(0, n)] = {c.StateGlass(state), *rc::gen::arbitrary<bool>()};
      }
      // A shading layer at any position, with glass on at least one side of it.
      int shadeAt = -1;
      if (!lib.shades.empty() && n > 1 && *rc::gen::inRange(0, 2) == 0) {
        shadeAt = *rc::gen::inRange(0, n);
        sys.layers[shadeAt] = {lib.shades[*rc::gen::inRange<size_t>(0, lib.shades.size())].id, false, true};
      }
      // A shade outdoors or indoors lies next to air; one inside the system has the same gas on
      // either side, as the lists' validation asks.
      const int shadeGas = shadeAt == 0 || shadeAt == n - 1 ? 1 : *rc::gen::element(1, 2);
      for (int g = 0; g + 1 < n; ++g) {
        const bool besideShade = g == shadeAt || g + 1 == shadeAt;
        if (besideShade)
          sys.gaps.push_back({shadeGas, *gen_detail::Between(20.0, 60.0, 40)});
        else if (!vacuumIds.empty() && *rc::gen::inRange(0, 3) == 0)
          sys.gaps.push_back({*rc::gen::elementOf(vacuumIds), *gen_detail::Between(0.1, 1.0, 9)});
        else
          sys.gaps.push_back({*rc::gen::elementOf(gasIds), *gen_detail::Between(3.0, 25.0, 44)});
      }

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
      // A window is calculated in the states of one chromogenic product: lites on two products
      // (a product and the one sharing its glasses, numbered the other way) are refused by name,
      // so the second lite takes the first one's system then.
      const auto productOf = [&](int id) {
        for (const GenSystem& g : lib.systems)
          if (g.id == id)
            for (const GenLayer& layer : g.layers)
              for (const GenChromogenic& c : lib.chromogenics)
                if (layer.glassId == c.productId) return c.productId;
        return 0;
      };
      if (productOf(win.systemId) && productOf(win.secondSystemId) && productOf(win.systemId) != productOf(win.secondSystemId))
        win.secondSystemId = win.systemId;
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
    // A cellular shade in a few libraries only, its BSDF generation and KALDE runs taking seconds:
    // in one system of two layers or more, in the place of its shading layer or at any position,
    // with the gaps a shade takes on either side. Drawn last, so that the libraries without one
    // are the ones drawn before cellular shades were.
    if (*rc::gen::inRange(0, kCellularShare) == 0) {
      std::vector<size_t> candidates;
      for (size_t k = 0; k < lib.systems.size(); ++k)
        if (lib.systems[k].layers.size() > 1) candidates.push_back(k);
      if (!candidates.empty()) {
        GenShade cell = *GenCellularShade(base + 310);
        // Given by its description or by its KALDE model.
        cell.type = *rc::gen::element(2, 7);
        lib.shades.push_back(cell);
        GenSystem& sys = lib.systems[*rc::gen::elementOf(candidates)];
        const int n = static_cast<int>(sys.layers.size());
        int at = -1;
        for (int l = 0; l < n; ++l)
          if (sys.layers[static_cast<size_t>(l)].shade) at = l;
        if (at < 0) {
          at = *rc::gen::inRange(0, n);
          const int gas = at == 0 || at == n - 1 ? 1 : *rc::gen::element(1, 2);
          for (int g : {at - 1, at})
            if (g >= 0 && g + 1 < n) sys.gaps[static_cast<size_t>(g)] = {gas, *gen_detail::Between(20.0, 60.0, 40)};
        }
        sys.layers[static_cast<size_t>(at)] = {cell.id, false, true};
      }
    }
    DrawWindowKinds(lib, base);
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
    for (const GenChromogenic& c : lib.chromogenics)
      if (id >= c.productId && id <= c.productId + static_cast<int>(c.states.size())) return id + opt.idShift;
    for (const GenShade& sh : lib.shades)
      if (sh.id == id) return id + opt.idShift;
    return id;
  };
  const auto shiftedGas = [&](int id) {
    for (const GenMixture& m : lib.mixtures)
      if (m.id == id) return id + opt.idShift;
    for (const GenVacuum& v : lib.vacuums)
      if (v.gapId == id) return id + opt.idShift;
    return id;
  };
  const auto shiftedDivider = [&](int id) {
    for (const GenDivider& d : lib.dividers)
      if (d.id == id) return id + opt.idShift;
    return id;
  };
  for (const GenDivider& d : lib.dividers)
    sql.push_back("INSERT INTO divider (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, WettedLength,"
                  " Ucenter, Igthick, Abs, Info, Filename, Comment, Certification, TemperatureProfile, Color, Source, Type)"
                  " SELECT " + std::to_string(d.id + opt.idShift) + ", Status, Timestamp, 'Generated bar " +
                  std::to_string(d.id) + "', Uval, U_edge, EdgeCorrelation, " + num(d.width) + ", " + num(d.width) +
                  ", Ucenter, Igthick, Abs, Info, Filename, 'generated', Certification, TemperatureProfile, Color, Source,"
                  " Type FROM divider WHERE ID = " + std::to_string(d.like));
  const auto isShade = [&](int id) {
    for (const GenShade& sh : lib.shades)
      if (sh.id == id) return true;
    return false;
  };
  // Electrochromic glasses: flat spectra over the solar range under a glazing-product head.
  for (const GenChromogenic& c : lib.chromogenics) {
    const auto glass = [&](int id, int glazingId, double t, double r, int type, const std::string& name) {
      std::ostringstream g;
      g << "INSERT INTO Glass (ID, Status, Timestamp, Name, ProductName, SpectralData, AngularFunction, Thickness, Tsol,"
           " Rsol1, Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Comment, Color, Manufacturer, Source,"
           " Certification, Specularity, Tvis2, Tsol2, MaterialID) VALUES ("
        << id + opt.idShift << ", 0, 200, '" << name << "', '" << name << "', 1, 0, " << num(c.thickness) << ", "
        << num(t) << ", " << num(r) << ", " << num(r) << ", " << num(t) << ", " << num(r) << ", " << num(r) << ", 0, "
        << num(c.emis1) << ", " << num(c.emis2) << ", 1, 'generated', 0, 'Generated', 'Generated', NULL, 0, "
        << num(t) << ", " << num(t) << ", 10)";
      sql.push_back(g.str());
      sql.push_back("INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity,"
                    " TIR, ef, eb, KORV_Checksum, GlazingTypeID) VALUES (" +
                    std::to_string(glazingId + opt.idShift) + ", 'g" + std::to_string(id) + ".dat', '" + name + "', " +
                    std::to_string(id + opt.idShift) + ", " + num(c.thickness) + ", 1, 0, " + num(c.emis1) + ", " +
                    num(c.emis2) + ", 0, " + std::to_string(type) + ")");
      int k = 0;
      for (double wavelength : {0.3, 0.38, 0.5, 0.78, 1.0, 2.5})
        sql.push_back("INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb,"
                      " Tb) VALUES (" + std::to_string(glazingId + opt.idShift) + ", " + std::to_string(++k) + ", 1, " +
                      num(wavelength) + ", 0, " + num(t) + ", " + num(r) + ", " + num(r) + ", " + num(t) + ")");
    };
    glass(c.productId, c.glazingId, c.t, c.r, c.kind,
          std::string(c.kind == 10 ? "Generated thermochromic " : "Generated electrochromic ") +
              std::to_string(c.productId));
    const std::string type = c.kind == 10 ? "'Temp'" : "'Volts'";
    const int statesGlazing = c.statesOf ? c.statesGlazingOf : c.glazingId;
    for (size_t k = 0; k < c.states.size(); ++k) {
      const int state = c.firstState + static_cast<int>(k);
      if (!c.statesOf)
        glass(c.StateGlass(state), c.glazingId + 1 + static_cast<int>(k), c.states[k].first, c.states[k].second,
              c.stateType, "Generated state " + std::to_string(state));
      sql.push_back("INSERT INTO Chromogenics (ParentID, [Index], GlzID, PropertyValue, PropertyType) VALUES (" +
                    std::to_string(c.glazingId + opt.idShift) + ", " + std::to_string(state) + ", " +
                    std::to_string(statesGlazing + 1 + static_cast<int>(k) + opt.idShift) + ", " +
                    num(c.Value(static_cast<double>(k))) + ", " + type + ")");
    }
    if (c.switchAt >= 0)
      sql.push_back("INSERT INTO Chromogenics (ParentID, [Index], GlzID, PropertyValue, PropertyType) VALUES (" +
                    std::to_string(c.glazingId + opt.idShift) + ", -1, -1, " + num(c.Value(c.switchAt)) + ", " + type +
                    ")");
  }
  for (const GenVacuum& v : lib.vacuums) {
    const int id = v.gapId + opt.idShift;
    sql.push_back("INSERT INTO VacuumGapPillar (ID, Name, Type, Radius, Spacing, Manufacturer, Comment, Timestamp,"
                  " Conductivity) VALUES (" + std::to_string(v.pillarId + opt.idShift) + ", 'Generated pillar', 0, " +
                  num(v.radius) + ", " + num(v.spacing) + ", 'Generated', NULL, 0, " + num(v.conductivity) + ")");
    sql.push_back("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, MolecularWeight, ConductivityA, ConductivityB,"
                  " ConductivityC, CpA, CpB, CpC, ViscosityA, ViscosityB, ViscosityC, Comment, Certification, Pressure,"
                  " SpecificHeatRatio, PillarID, Vacuum, PillarTimestamp) SELECT " + std::to_string(id) +
                  ", 0, Timestamp, 'Generated vacuum " + std::to_string(v.gapId) +
                  "', 0, MolecularWeight, ConductivityA, ConductivityB, ConductivityC, CpA, CpB, CpC, ViscosityA,"
                  " ViscosityB, ViscosityC, 'generated', NULL, " + num(v.pressure) + ", SpecificHeatRatio, " +
                  std::to_string(v.pillarId + opt.idShift) + ", -1, 0 FROM Gap WHERE ID = 1");
  }
  for (const GenShade& sh : lib.shades) {
    const int id = sh.id + opt.idShift, material = sh.MaterialId() + opt.idShift;
    std::ostringstream m;
    m << "INSERT INTO ShadeMaterial (ID, Name, Source, SpectralData, AngularFunction, Thickness, Tsol1_d, Tsol2_d,"
         " Rsol1_d, Rsol2_d, Tvis1_d, Tvis2_d, Rvis1_d, Rvis2_d, Tsol1_s, Tir, emis1, emis2, Conductivity, Color,"
         " Certification, Status, Timestamp, Specularity, MaterialID, Version, Comment, Manufacturer, ProductName)"
         " VALUES (" << material << ", 'Generated material " << sh.id << "', 'Generated', 0, 0, "
      << num(sh.type == 3 ? sh.a : 0.2) << ", " << num(sh.tsol) << ", " << num(sh.tsol) << ", " << num(sh.rsol)
      << ", " << num(sh.rsol) << ", " << num(sh.tsol) << ", " << num(sh.tsol) << ", " << num(sh.rsol) << ", "
      << num(sh.rsol) << ", 0, 0, " << num(sh.emis) << ", " << num(sh.emis) << ", 160, 0, '', 0, 300, 2, 0, 1,"
      << " 'generated', 'Generated', 'Generated')";
    sql.push_back(m.str());
    // The permeability as the editors compute it from the geometry, of threads and holes as
    // stored (single precision).
    const double pi = 3.14159265358979323846, rad = sh.c * pi / 180;
    const double a = static_cast<float>(sh.a), b = static_cast<float>(sh.b), radius = static_cast<float>(sh.a / 2);
    double permeability = 0;
    if (sh.type == 0) permeability = std::clamp(1 - (sh.a * std::abs(std::sin(rad)) + 0.2 * std::cos(rad)) / sh.b, 0.0, 1.0);
    if (sh.type == 3) permeability = (b - a) * (b - a) / (b * b);
    if (sh.type == 6) permeability = pi * radius * radius / (b * b);
    sql.push_back("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Comment, Status,"
                  " Timestamp, BSDFPath, ConvectionFactor, ProductName, Manufacturer, Source, Version, Certification,"
                  " OpticalOpenness) VALUES (" + std::to_string(id) + ", 'Generated shade " + std::to_string(sh.id) +
                  "', " + std::to_string(sh.type) + ", " + std::to_string(material) + ", " + num(permeability) +
                  ", 'generated', 0, 300, " + (sh.type == 2 || sh.type == 7 ? "'" + sh.FileName() + "'" : std::string("NULL")) +
                  ", 1, 'Generated', 'Generated', 'Generated', 1, '', 0)");
    if (sh.type == 0)
      sql.push_back("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1,"
                    " E2, TiltChoice) VALUES (" + std::to_string(id) + ", " + num(sh.a) + ", " + num(sh.b) + ", " +
                    num(sh.c) + ", 0, 5, 0, " + num(sh.emis) + ", " + num(sh.emis) + ", '" + num(sh.c) + "')");
    if (sh.type == 3)
      sql.push_back("INSERT INTO WovenShades (ID, ThreadDiameter, ThreadSpacing, ShadeThickness, Tir, E1, E2) VALUES (" +
                    std::to_string(id) + ", " + num(sh.a) + ", " + num(sh.b) + ", " + num(sh.a) + ", 0, " +
                    num(sh.emis) + ", " + num(sh.emis) + ")");
    if (sh.type == 6)
      sql.push_back("INSERT INTO PerforatedScreens (ID, DimX, DimY, SpacingX, SpacingY, Type, Tir, E1, E2) VALUES (" +
                    std::to_string(id) + ", " + num(sh.a / 2) + ", " + num(sh.a / 2) + ", " + num(sh.b) + ", " +
                    num(sh.b) + ", 0, 0, " + num(sh.emis) + ", " + num(sh.emis) + ")");
  }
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
    bool chromogenic = false;
    int chromogenicOptions = 2;
    for (const GenLayer& l : s.layers)
      if (const GenChromogenic* c = l.shade ? nullptr : lib.ChromogenicOf(l.glassId)) {
        chromogenic = true;
        chromogenicOptions = c->ModelOptions();
      }
    g << "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, Timestamp,"
         " Height, Width, ModelOptions, Comment, Manufacturer) VALUES ("
      << id << ", 0, 'Generated system " << s.id << "', " << s.layers.size() << ", " << s.env << ", 100, "
      << num(s.tilt) << ", 0, 500, 1000, 1000, " << (chromogenic ? chromogenicOptions : 0) << ", 'generated', 'Generated')";
    sql.push_back(g.str());
    for (size_t k : order(s.layers.size())) {
      const GenLayer& l = s.layers[k];
      const bool shade = l.shade && isShade(l.glassId);
      sql.push_back("INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag) VALUES (" +
                    std::to_string(id) + ", " + std::to_string(k + 1) + ", 0, " + std::to_string(shiftedGlass(l.glassId)) +
                    ", " + (l.flip ? "1" : "0") + ", " + (shade ? "300, 1)" : "200, 0)"));
      if (shade)
        sql.push_back("INSERT INTO ShadeList (ParentID, [Index], ID, Flip, ShadeTimestamp, At, Ab, Ar, Al) VALUES (" +
                      std::to_string(id) + ", " + std::to_string(k + 1) + ", " + std::to_string(shiftedGlass(l.glassId)) +
                      ", 0, 300, 10, 10, 0, 0)");
    }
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
      << ", " << num(w.height) << ", " << num(w.width * w.height / 1e6) << ", " << w.Lites() << ", 1, 100, 0, 0, 600, 'generated',"
      << " 'Generated')";
    sql.push_back(s.str());
    int second = w.secondSystemId;
    for (const GenSystem& g : lib.systems)
      if (g.id == w.secondSystemId) second += opt.idShift;
    const int lites = w.Lites();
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
                    std::to_string(id) + ", " + std::to_string(shiftedDivider(w.DividerOf(static_cast<int>(k)))) + ", " +
                    num(w.DividerWidthOf(static_cast<int>(k))) + ", " + std::to_string(w.HorizontalOf(static_cast<int>(k))) +
                    ", " + std::to_string(w.VerticalOf(static_cast<int>(k))) + ", " +
                    (w.DividerOf(static_cast<int>(k)) ? "400" : "0") + ", " + std::to_string(k + 1) + ", 0, 0, 0, 0)");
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
// "window id type system second-system width height tilt sections frame width ... divider id width nh nv
// [bars2 id width nh nv]" (the second lite's own grid), "divider id like width" (a bar record of its own
// width), "calculated-first 0" (windows before systems),
// "chromogenic product glazing first-state thickness emis1 emis2 t r states t r ... kind switch-at
// [states-of states-glazing-of] [statetype type]" (the type its state glasses are stored with, when not 2),
// "vacuum gap pillar radius spacing conductivity pressure", "shade id type tsol rsol emis a b c",
// "cellular id height inner sides side ... fabrics (solar rd rs td ts visible rd rs td ts emis tir) ...",
// "order seed". A layer's flip of 2 names a shading layer.
inline std::string LibraryText(const GenLibrary& lib) {
  std::ostringstream os;
  os.precision(17);
  for (const GenGlass& g : lib.glasses)
    os << "glass " << g.id << ' ' << g.thickness << ' ' << g.tsol << ' ' << g.rsol1 << ' ' << g.rsol2 << ' ' << g.tvis
       << ' ' << g.rvis1 << ' ' << g.rvis2 << ' ' << g.emis1 << ' ' << g.emis2 << ' ' << g.conductivity << '\n';
  for (const GenChromogenic& c : lib.chromogenics) {
    os << "chromogenic " << c.productId << ' ' << c.glazingId << ' ' << c.firstState << ' ' << c.thickness << ' '
       << c.emis1 << ' ' << c.emis2 << ' ' << c.t << ' ' << c.r << ' ' << c.states.size();
    for (const auto& [t, r] : c.states) os << ' ' << t << ' ' << r;
    os << ' ' << c.kind << ' ' << c.switchAt;
    if (c.statesOf) os << ' ' << c.statesOf << ' ' << c.statesGlazingOf;
    if (c.stateType != 2) os << " statetype " << c.stateType;
    os << '\n';
  }
  for (const GenVacuum& v : lib.vacuums)
    os << "vacuum " << v.gapId << ' ' << v.pillarId << ' ' << v.radius << ' ' << v.spacing << ' ' << v.conductivity
       << ' ' << v.pressure << '\n';
  for (const GenShade& sh : lib.shades) {
    if (!sh.Cellular()) {
      os << "shade " << sh.id << ' ' << sh.type << ' ' << sh.tsol << ' ' << sh.rsol << ' ' << sh.emis << ' ' << sh.a
         << ' ' << sh.b << ' ' << sh.c << '\n';
      continue;
    }
    os << "cellular " << sh.id << ' ' << sh.height << ' ' << sh.inner << ' ' << sh.sides.size();
    for (double side : sh.sides) os << ' ' << side;
    os << ' ' << sh.fabrics.size();
    for (const GenCellFabric& f : sh.fabrics)
      for (const CellWall& w : {f.solar, f.visible}) os << ' ' << w.rd << ' ' << w.rs << ' ' << w.td << ' ' << w.ts;
    for (const GenCellFabric& f : sh.fabrics) os << ' ' << f.emis << ' ' << f.tir;
    if (sh.KaldeModel()) os << " kaldemodel";
    os << '\n';
  }
  for (const GenMixture& m : lib.mixtures) {
    os << "mixture " << m.id << ' ' << m.parts.size();
    for (const auto& [gas, fraction] : m.parts) os << ' ' << gas << ' ' << fraction;
    os << '\n';
  }
  for (const GenSystem& s : lib.systems) {
    os << "system " << s.id << ' ' << s.env << ' ' << s.tilt << ' ' << s.layers.size();
    for (const GenLayer& l : s.layers) os << ' ' << l.glassId << ' ' << (l.shade ? 2 : l.flip ? 1 : 0);
    os << ' ' << s.gaps.size();
    for (const GenGap& g : s.gaps) os << ' ' << g.gasId << ' ' << g.thickness;
    os << '\n';
  }
  for (const GenWindow& w : lib.windows) {
    os << "window " << w.id << ' ' << w.type << ' ' << w.systemId << ' ' << w.secondSystemId << ' ' << w.width << ' ' << w.height << ' ' << w.tilt << ' '
       << w.sections.size();
    for (const GenFrameSection& f : w.sections) os << ' ' << f.frameId << ' ' << f.width;
    os << ' ' << w.dividerId << ' ' << w.dividerWidth << ' ' << w.nHorizontal << ' ' << w.nVertical;
    if (w.OwnSecondGrid())
      os << " bars2 " << w.dividerId2 << ' ' << w.dividerWidth2 << ' ' << w.nHorizontal2 << ' ' << w.nVertical2;
    os << '\n';
  }
  for (const GenDivider& d : lib.dividers) os << "divider " << d.id << ' ' << d.like << ' ' << d.width << '\n';
  os << "order " << lib.orderSeed << '\n';
  if (!lib.systemsCalculatedFirst) os << "calculated-first 0\n";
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
      for (GenLayer& l : s.layers) {
        int flip = 0;
        ls >> l.glassId >> flip;
        l.flip = flip == 1;
        l.shade = flip == 2;
      }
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
      // The second lite's own grid, when it has one.
      if (std::string tag; ls >> tag) {
        if (tag != "bars2") throw std::runtime_error("unreadable case line: " + line);
        ls >> w.dividerId2 >> w.dividerWidth2 >> w.nHorizontal2 >> w.nVertical2;
      } else if (!ls.bad()) {
        ls.clear();
      }
      lib.windows.push_back(w);
    } else if (kind == "chromogenic") {
      GenChromogenic c;
      size_t n = 0;
      ls >> c.productId >> c.glazingId >> c.firstState >> c.thickness >> c.emis1 >> c.emis2 >> c.t >> c.r >> n;
      c.states.resize(n);
      for (auto& [t, r] : c.states) ls >> t >> r;
      // Kept cases written before kinds and switching rows were drawn end here.
      if (!(ls >> c.kind >> c.switchAt)) {
        ls.clear();
        c.kind = 9;
        c.switchAt = -1;
      } else if (!(ls >> c.statesOf >> c.statesGlazingOf)) {
        ls.clear();
        c.statesOf = c.statesGlazingOf = 0;
      }
      // The state glasses' type, when not a plain one.
      if (std::string tag; ls >> tag) {
        if (tag != "statetype" || !(ls >> c.stateType)) throw std::runtime_error("unreadable case line: " + line);
      } else if (!ls.bad()) {
        ls.clear();
      }
      lib.chromogenics.push_back(c);
    } else if (kind == "vacuum") {
      GenVacuum v;
      ls >> v.gapId >> v.pillarId >> v.radius >> v.spacing >> v.conductivity >> v.pressure;
      lib.vacuums.push_back(v);
    } else if (kind == "shade") {
      GenShade sh;
      ls >> sh.id >> sh.type >> sh.tsol >> sh.rsol >> sh.emis >> sh.a >> sh.b >> sh.c;
      lib.shades.push_back(sh);
    } else if (kind == "cellular") {
      GenShade sh;
      sh.type = 2;
      size_t n = 0;
      ls >> sh.id >> sh.height >> sh.inner >> n;
      sh.sides.resize(n);
      for (double& side : sh.sides) ls >> side;
      ls >> n;
      sh.fabrics.resize(n);
      for (GenCellFabric& f : sh.fabrics)
        for (CellWall* w : {&f.solar, &f.visible}) ls >> w->rd >> w->rs >> w->td >> w->ts;
      for (GenCellFabric& f : sh.fabrics) ls >> f.emis >> f.tir;
      if (ls.fail()) throw std::runtime_error("unreadable case line: " + line);
      if (std::string tag; ls >> tag) {
        if (tag != "kaldemodel") throw std::runtime_error("unreadable case line: " + line);
        sh.type = 7;
      } else {
        ls.clear();  // the line ends where the optional tag would be
      }
      if (sh.sides.empty() || sh.fabrics.empty()) throw std::runtime_error("a cellular shade without walls: " + line);
      sh.emis = sh.fabrics.front().emis;
      sh.rsol = sh.fabrics.front().solar.rd;
      sh.tsol = sh.fabrics.front().solar.td;
      lib.shades.push_back(sh);
    } else if (kind == "order") {
      ls >> lib.orderSeed;
    } else if (kind == "divider") {
      GenDivider d;
      ls >> d.id >> d.like >> d.width;
      lib.dividers.push_back(d);
    } else if (kind == "calculated-first") {
      int first = 1;
      ls >> first;
      lib.systemsCalculatedFirst = first != 0;
    }
    if (!kind.empty() && kind[0] != '#' && ls.fail()) throw std::runtime_error("unreadable case line: " + line);
  }
  return lib;
}

// rapidcheck shows a failing library as its text.
inline void showValue(const GenLibrary& lib, std::ostream& os) { os << "\n" << LibraryText(lib); }

}  // namespace testing_support
