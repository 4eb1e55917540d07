#pragma once
// Random window layouts for checking that the calculation and the window face accept and refuse
// the same windows: one lite, two side by side or two stacked; lites of glass from 20 mm to 6 m
// each way (a few with frames wider than the window); sections of differing widths; 0 to 20
// bars each way of 5 to 60 mm; edge-of-glass bands from 0 to wider than the glass. Each layout
// becomes a window record with frame, mullion and bar records whose KALDE files hold its
// profiles, as a library gives them to the face and to the calculation.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "FaceLibrary.h"
#include "window/F5Set.h"

namespace windowtest {

// The seed of the layouts the tests and the benchmark check.
inline constexpr unsigned kFaceLayoutSeed = 77077;

struct FaceLayout {
  int layout = 1;  // 1 one lite, 2 side by side, 3 stacked
  double width = 0, height = 0;
  std::vector<double> sections;  // frame widths by section index (the mullion is section 3 of two lites)
  int horizontal = 0, vertical = 0;
  double bar = 20;
  double frameBand = 63.5, barBand = 63.5;
};

inline FaceLayout RandomFaceLayout(std::mt19937& rng) {
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto logUniform = [&](double a, double b) { return std::exp(uniform(std::log(a), std::log(b))); };
  auto bars = [&] { return uniform(0, 1) < 0.3 ? 0 : std::uniform_int_distribution<int>(1, 20)(rng); };
  FaceLayout f;
  f.layout = std::uniform_int_distribution<int>(1, 3)(rng);
  // Glass of each lite; one in twelve with frames that leave none.
  double gw = logUniform(20, 6000), gh = logUniform(20, 6000);
  if (uniform(0, 1) < 1.0 / 12) (uniform(0, 1) < 0.5 ? gw : gh) = uniform(-200, 0);
  auto section = [&] { return uniform(10, 150); };
  const double m = uniform(20, 120);
  if (f.layout == 1) {
    f.sections = {section(), section(), section(), section()};  // header, left, right, sill
    f.width = gw + f.sections[1] + f.sections[2];
    f.height = gh + f.sections[0] + f.sections[3];
  } else if (f.layout == 2) {
    // Side by side: the jambs alike (the face halves the window's glass between the lites).
    const double jamb = section();
    f.sections = {section(), jamb, section(), m, jamb, section(), section()};
    f.width = 2 * gw + 2 * jamb + m;
    f.height = gh + f.sections[0] + f.sections[5];
  } else {
    // Stacked: the header and the sill alike.
    const double end = section();
    f.sections = {end, section(), section(), m, section(), section(), end};
    f.width = gw + f.sections[1] + f.sections[2];
    f.height = 2 * gh + 2 * end + m;
  }
  f.width = std::max(f.width, 10.0), f.height = std::max(f.height, 10.0);
  // Whole tenths of a millimetre, as a user types them.
  auto tenth = [](double v) { return std::round(v * 10) / 10; };
  f.width = tenth(f.width), f.height = tenth(f.height);
  for (double& s : f.sections) s = tenth(s);
  f.horizontal = bars(), f.vertical = bars();
  f.bar = tenth(uniform(5, 60));
  const double glass = std::max(std::min(gw, gh), 1.0);
  auto band = [&] { return tenth(uniform(0, 1) < 0.25 ? uniform(0, 2.5 * glass) : uniform(0, 100)); };
  f.frameBand = band(), f.barBand = band();
  return f;
}

// The layout as window id in lib, with its frames (records 100 id + section), mullion and bar
// (record id) carrying KALDE files of their profiles.
inline void AddFaceLayout(FaceLibrary& lib, int id, const FaceLayout& f) {
  const int lites = f.layout == 1 ? 1 : 2;
  lib.AddWindow(id, f.layout == 1 ? 102 : f.layout == 2 ? 100 : 101, static_cast<float>(f.width),
                static_cast<float>(f.height), lites);
  for (size_t s = 0; s < f.sections.size(); ++s) {
    const int frameID = 100 * id + static_cast<int>(s);
    CDPolyLine3DWithTemp p;
    if (lites == 2 && s == 3)
      p.MakeTestDividerProfile(4, 14, 18, 70, f.sections[s], f.frameBand);
    else
      p.MakeTestProfile(-2, 12, 18, 60, f.sections[s], f.frameBand);
    lib.AddProfileRecord("frame", frameID, p);
    lib.Run("UPDATE [frame] SET [Pfd] = " + std::to_string(f.sections[s]) + " WHERE [ID] = " + std::to_string(frameID));
    lib.AddFrame(id, static_cast<int>(s), frameID);
    lib.Run("UPDATE [FrameList] SET [Width] = " + std::to_string(f.sections[s]) + " WHERE [ParentID] = " +
            std::to_string(id) + " AND [Index] = " + std::to_string(s + 1));
  }
  CDPolyLine3DWithTemp bar;
  bar.MakeTestDividerProfile(8, 15, 18, 20, f.bar, f.barBand);
  lib.AddProfileRecord("divider", id, bar);
  lib.Run("UPDATE [divider] SET [Pfd] = " + std::to_string(f.bar) + " WHERE [ID] = " + std::to_string(id));
  for (int l = 0; l < lites; ++l) lib.AddDividers(id, l, f.horizontal, f.vertical, static_cast<float>(f.bar), id);
}

// Whether the calculation takes the positioned window: its input rows pass, and its areas can
// be formed from its sections' and bars' projected widths ("" then); else its refusal.
inline std::string CalculationRefusal(CF5Set& w, const FaceLayout& f) {
  if (std::string refused = w.CheckCalcInputRows(); !refused.empty()) return refused;
  float frames[8] = {}, bars[2] = {static_cast<float>(f.bar), static_cast<float>(f.bar)};
  for (size_t s = 0; s < f.sections.size(); ++s) frames[s] = static_cast<float>(f.sections[s]);
  w.SetWindowGeometry(frames, bars);
  return w.m_GeometryRefusal;
}

}  // namespace windowtest
