#pragma once
// Random window layouts for checking that the calculation and the window face accept and refuse
// the same windows and see the same glass: one lite, two side by side or two stacked; lites of
// glass from 20 mm to 5 m each way (some of a few millimetres or less, a few with frames wider
// than the window); every section of its own width; 0 to 20 bars each way of 5 to 60 mm, lite 2
// often with bars of its own; edge-of-glass bands from 0 to wider than the glass; one window in
// five on the example library's modelled frame and bar; one in three on models not as wide as
// their records; one in twenty past the size a window may have. Each layout becomes a window record
// with frame, mullion and bar records whose KALDE files hold its profiles, as a library gives
// them to the face and to the calculation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "FaceLibrary.h"
#include "kalde/KaldeDoc.h"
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
  // Lite 2's own bars and their width (below 0: those of lite 1).
  int horizontal2 = -1, vertical2 = -1;
  double bar2 = -1;
  // The members are the example library's modelled frame and bar (their KALDE models) instead
  // of stepped profiles; sections and bars then have the models' widths.
  bool models = false;
  // The members' KALDE models as wide as their records (1), or narrower or wider: the records'
  // projected widths are what the window is laid out by.
  double modelScale = 1, barModelScale = 1;
  int Horizontal(int lite) const { return lite == 1 && horizontal2 >= 0 ? horizontal2 : horizontal; }
  int Vertical(int lite) const { return lite == 1 && vertical2 >= 0 ? vertical2 : vertical; }
  double Bar(int lite) const { return lite == 1 && bar2 >= 0 ? bar2 : bar; }
};

// The example library's modelled frame and bar, as the face reads them: their flux tags and the
// widths their profiles have. Empty when the build has no example models.
struct ExampleModels {
  std::vector<CTagNodeList> frame, bar;
  double frameWidth = 0, barWidth = 0;
  bool Usable() const { return !frame.empty() && !bar.empty(); }
};
inline const ExampleModels& TheExampleModels() {
  static const ExampleModels m = [] {
    ExampleModels e;
#ifdef FENRIK_EXAMPLE_FRAME_MODEL
    auto read = [](const char* path, std::vector<CTagNodeList>& tags, bool divider, double& width) {
      CKaldeDoc doc;
      if (!doc.OnOpenDocument(path)) return;
      const CTagList& second = doc.GetTagList(1);
      const CTagList& list = second.GetCount() > 0 ? second : doc.GetTagList(0);
      ProfileTagList profileTags;
      for (int i = 0; i < list.GetCount(); ++i) {
        tags.push_back(list.GetAt(i));
        ProfileTag t{list.GetAt(i).GetName(), {}};
        for (const CTagData& n : list.GetAt(i).Nodes()) t.nodes.push_back({n.x, n.y, n.temperature, n.second == 1 ? 1 : 0});
        profileTags.push_back(std::move(t));
      }
      CDPolyLine3DWithTemp p;
      if (divider ? p.ReadDividerProfile(profileTags, false) : p.ReadFrameProfile(profileTags, false))
        width = p.GetFrameWidth();
    };
    read(FENRIK_EXAMPLE_FRAME_MODEL, e.frame, false, e.frameWidth);
    read(FENRIK_EXAMPLE_BAR_MODEL, e.bar, true, e.barWidth);
#endif
    return e;
  }();
  return m;
}

inline FaceLayout RandomFaceLayout(std::mt19937& rng) {
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto logUniform = [&](double a, double b) { return std::exp(uniform(std::log(a), std::log(b))); };
  auto bars = [&] { return uniform(0, 1) < 0.3 ? 0 : std::uniform_int_distribution<int>(1, 20)(rng); };
  // Whole eighths of a millimetre: exact in the library's single-precision columns and in the
  // models' coordinates, so both sides start from the same numbers.
  auto eighth = [](double v) { return std::round(v * 8) / 8; };
  FaceLayout f;
  f.layout = std::uniform_int_distribution<int>(1, 3)(rng);
  f.models = TheExampleModels().Usable() && uniform(0, 1) < 0.2;
  // The models of one window in three not as wide as their records: a library edited outside
  // the program, or imported. The records' widths are what the window is laid out by.
  if (uniform(0, 1) < 1.0 / 3) f.modelScale = uniform(0.5, 2), f.barModelScale = uniform(0.5, 2);
  // Glass of each lite: from 20 mm to 5 m each way; one in ten of a few millimetres or less
  // (around the least glass both sides take); one in twelve with frames that leave none.
  // (Up to 5 m: the 2e-6 mm by which the split of a member's profile moves its glass edge then
  // stays within 0.01 mm² of a lite's glass.)
  double gw = logUniform(20, 5000), gh = logUniform(20, 5000);
  // Modelled members have the models' widths, which a library's single-precision width column
  // holds to some 2e-6 mm: their lites are kept within 1 m, so that this stays below 0.01 mm² of
  // glass.
  if (f.models) gw = std::min(gw, 1000.0), gh = std::min(gh, 1000.0);
  if (uniform(0, 1) < 0.1) (uniform(0, 1) < 0.5 ? gw : gh) = uniform(0.25, 3);
  if (uniform(0, 1) < 1.0 / 12) (uniform(0, 1) < 0.5 ? gw : gh) = uniform(-200, 0);
  // Every section its own width: jambs, heads and sills all differ.
  const double model = f.models ? eighth(TheExampleModels().frameWidth / f.modelScale) : 0,
               modelBar = f.models ? eighth(TheExampleModels().barWidth / f.barModelScale) : 0;
  auto section = [&] { return f.models ? model : eighth(uniform(10, 150)); };
  const double m = f.models ? modelBar : eighth(uniform(20, 120));
  if (f.layout == 1) {
    f.sections = {section(), section(), section(), section()};  // header, left, right, sill
    f.width = gw + f.sections[1] + f.sections[2];
    f.height = gh + f.sections[0] + f.sections[3];
  } else if (f.layout == 2) {
    f.sections = {section(), section(), section(), m, section(), section(), section()};
    f.width = 2 * gw + f.sections[1] + f.sections[4] + m;
    f.height = gh + std::max(f.sections[0] + f.sections[5], f.sections[2] + f.sections[6]);
  } else {
    f.sections = {section(), section(), section(), m, section(), section(), section()};
    f.width = gw + std::max(f.sections[1] + f.sections[2], f.sections[4] + f.sections[5]);
    f.height = 2 * gh + f.sections[0] + f.sections[6] + m;
  }
  f.width = eighth(std::max(f.width, 10.0)), f.height = eighth(std::max(f.height, 10.0));
  // One window in twenty past the 1,000,000 mm a window may have, one way.
  if (uniform(0, 1) < 0.05) (uniform(0, 1) < 0.5 ? f.width : f.height) = eighth(uniform(1000000.125, 2000000));

  f.horizontal = bars(), f.vertical = bars();
  f.bar = f.models ? modelBar : eighth(uniform(5, 60));
  // Lite 2 with bars of its own in two of three windows.
  if (f.layout != 1 && uniform(0, 1) < 2.0 / 3) {
    f.horizontal2 = bars(), f.vertical2 = bars();
    f.bar2 = f.models ? modelBar : eighth(uniform(5, 60));
  }
  const double glass = std::max(std::min(gw, gh), 1.0);
  // Bands of at least an eighth of a millimetre: a model's glass edge of no length is refused.
  auto band = [&] { return std::max(eighth(uniform(0, 1) < 0.25 ? uniform(0, 2.5 * glass) : uniform(0, 100)), 0.125); };
  f.frameBand = band(), f.barBand = band();
  return f;
}

// The layout as window id in lib, with its frames (records 100 id + section), mullion and bar
// (record id) carrying KALDE files of their profiles.
inline void AddFaceLayout(FaceLibrary& lib, int id, const FaceLayout& f) {
  const int lites = f.layout == 1 ? 1 : 2;
  lib.AddWindow(id, f.layout == 1 ? 102 : f.layout == 2 ? 100 : 101, static_cast<float>(f.width),
                static_cast<float>(f.height), lites);
  auto widthText = [](double w) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", w);
    return std::string(text);
  };
  for (size_t s = 0; s < f.sections.size(); ++s) {
    const int frameID = 100 * id + static_cast<int>(s);
    const bool mullion = lites == 2 && s == 3;
    CDPolyLine3DWithTemp p;
    const double model = f.sections[s] * f.modelScale;
    if (mullion)
      p.MakeTestDividerProfile(4, 14, 18, 70, model, f.frameBand);
    else
      p.MakeTestProfile(-2, 12, 18, 60, model, f.frameBand);
    lib.AddProfileRecord("frame", frameID, p);
    if (f.models) lib.UseModel("frame", frameID, mullion ? TheExampleModels().bar : TheExampleModels().frame);
    lib.Run("UPDATE [frame] SET [Pfd] = " + widthText(f.sections[s]) + " WHERE [ID] = " + std::to_string(frameID));
    lib.AddFrame(id, static_cast<int>(s), frameID);
    lib.Run("UPDATE [FrameList] SET [Width] = " + widthText(f.sections[s]) + " WHERE [ParentID] = " +
            std::to_string(id) + " AND [Index] = " + std::to_string(s + 1));
  }
  for (int l = 0; l < lites; ++l) {
    const int barID = 2 * id + l;
    CDPolyLine3DWithTemp bar;
    bar.MakeTestDividerProfile(8, 15, 18, 20, f.Bar(l) * f.barModelScale, f.barBand);
    lib.AddProfileRecord("divider", barID, bar);
    if (f.models) lib.UseModel("divider", barID, TheExampleModels().bar);
    lib.Run("UPDATE [divider] SET [Pfd] = " + widthText(f.Bar(l)) + " WHERE [ID] = " + std::to_string(barID));
    // The bar row's own width column, which only a check of bars wider than the whole window
    // reads, within the window's smaller side: the bars' fit is the shared rules' to judge.
    const double rowWidth = std::min(f.Bar(l), 0.5 * std::min(f.width, f.height));
    lib.AddDividers(id, l, f.Horizontal(l), f.Vertical(l), static_cast<float>(rowWidth), barID);
  }
}

// Whether the calculation takes the positioned window: its input rows pass, and its areas can
// be formed from its sections' and bars' projected widths, read from its records as the
// calculation reads them ("" then); else its refusal.
inline std::string CalculationRefusal(CF5Set& w, const FaceLayout& f) {
  (void)f;
  if (std::string refused = w.CheckCalcInputRows(); !refused.empty()) return refused;
  float frames[8] = {}, bars[2] = {};
  w.ReadMemberWidths(frames, bars);
  w.SetWindowGeometry(frames, bars);
  return w.m_GeometryRefusal;
}

}  // namespace windowtest
