#include "platform/quillon/Quillon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using quillon::LayerOptics;
using quillon::StackOptics;

// The arrays of one call, addressed from 1 as the calculation's spectral block holds them.
struct Block {
  quillon::PointCounts counts{};
  quillon::LayerTable wl{}, T{}, Rf{}, Rb{}, A{};
  quillon::PointTable wlOut{}, Tout{}, RfOut{}, RbOut{};
  std::int16_t resultCount = -1;
  std::int32_t flag = -1;
  std::string text;

  // Layer l (from 1) on its own grid: (wavelength, T, Rf, Rb) per point.
  void Layer(int l, const std::vector<std::array<double, 4>>& points) {
    counts[l] = static_cast<std::int16_t>(points.size());
    for (std::size_t j = 0; j < points.size(); ++j) {
      wl[l][j + 1] = points[j][0];
      T[l][j + 1] = points[j][1];
      Rf[l][j + 1] = points[j][2];
      Rb[l][j + 1] = points[j][3];
    }
  }
  void Run(int layers, std::int32_t method = quillon::kSpecularMethod) {
    auto q = quillon::CreateQuillon();
    ASSERT_NE(q, nullptr);
    q->MultiPaneSpectra(static_cast<std::int16_t>(layers), counts, wl, T, Rf, Rb, method, resultCount, wlOut,
                        Tout, RfOut, RbOut, A, flag, text);
  }
};

StackOptics Combine(const std::vector<LayerOptics>& layers) {
  StackOptics s;
  EXPECT_TRUE(quillon::CombineSpecularLayers(layers, s));
  return s;
}

// Two identical clear panes without absorption: T = T1 / (2 - T1).
TEST(MultiPane, TwoIdenticalNonAbsorbingPanes) {
  for (double t1 : {0.1, 0.5, 0.92, 0.999}) {
    const LayerOptics pane{t1, 1 - t1, 1 - t1};
    const StackOptics s = Combine({pane, pane});
    EXPECT_NEAR(s.T, t1 / (2 - t1), 1e-14) << t1;
    EXPECT_NEAR(s.Rf, 1 - s.T, 1e-14) << t1;
    EXPECT_NEAR(s.absorptance[0] + s.absorptance[1], 0.0, 1e-14) << t1;
  }
}

// Absorbing, coated and opaque layers in front and behind: energy balance from either side,
// and turning the stack round swaps the reflectances and keeps the transmittance.
TEST(MultiPane, ReversedStackAndEnergyBalance) {
  const LayerOptics clear{0.83, 0.075, 0.075};
  const LayerOptics lowE{0.55, 0.28, 0.33};
  const LayerOptics tinted{0.42, 0.06, 0.05};
  const LayerOptics mirror{0.0, 0.9, 0.4};
  const std::vector<std::vector<LayerOptics>> stacks = {
      {clear}, {clear, lowE}, {lowE, clear, tinted}, {tinted, tinted, lowE, clear, clear}, {clear, mirror, lowE}};
  for (const auto& stack : stacks) {
    std::vector<LayerOptics> reversed;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) reversed.push_back({it->T, it->Rb, it->Rf});
    const StackOptics f = Combine(stack), b = Combine(reversed);
    EXPECT_NEAR(f.T, b.T, 1e-14);
    EXPECT_NEAR(f.Rf, b.Rb, 1e-14);
    EXPECT_NEAR(f.Rb, b.Rf, 1e-14);
    for (const StackOptics* s : {&f, &b}) {
      double sum = s->T + s->Rf;
      for (std::size_t i = 0; i < stack.size(); ++i) {
        EXPECT_GE(s->absorptance[i], 0.0);
        sum += s->absorptance[i];
      }
      EXPECT_NEAR(sum, 1.0, 1e-14) << stack.size() << " layers";
    }
  }
  // Nothing reaches the layers behind an opaque one.
  const StackOptics s = Combine({clear, mirror, lowE});
  EXPECT_EQ(s.T, 0.0);
  EXPECT_EQ(s.absorptance[2], 0.0);
}

// Closed forms of a double pane with absorption a = 1 - T - R per pane: the front pane takes
// a (1 + T R / (1 - R^2)), the back pane a T / (1 - R^2).
TEST(MultiPane, AbsorptanceOfADoublePane) {
  const double t = 0.78, r = 0.07, a = 1 - t - r;
  const StackOptics s = Combine({{t, r, r}, {t, r, r}});
  EXPECT_NEAR(s.absorptance[0], a * (1 + t * r / (1 - r * r)), 1e-14);
  EXPECT_NEAR(s.absorptance[1], a * t / (1 - r * r), 1e-14);
  EXPECT_NEAR(s.Rf, r + t * t * r / (1 - r * r), 1e-14);
}

TEST(MultiPane, RefusesStacksWithoutASolution) {
  StackOptics s;
  EXPECT_FALSE(quillon::CombineSpecularLayers({}, s));
  EXPECT_FALSE(quillon::CombineSpecularLayers(std::vector<LayerOptics>(11, {0.5, 0.1, 0.1}), s));
  // Two perfect mirrors facing each other.
  EXPECT_FALSE(quillon::CombineSpecularLayers(std::vector<LayerOptics>{{0, 0, 1}, {0, 1, 0}}, s));
}

// Layers on different grids: the merged grid is every wavelength within the common range, and
// each layer is interpolated onto it. The energy balance holds at every point.
TEST(Quillon, MergedGridAndBalanceAtEveryWavelength) {
  auto b = std::make_unique<Block>();
  b->Layer(1, {{0.30, 0.80, 0.08, 0.08}, {0.40, 0.84, 0.08, 0.08}, {0.50, 0.88, 0.08, 0.08}, {0.60, 0.86, 0.08, 0.08}});
  b->Layer(2, {{0.35, 0.40, 0.30, 0.20}, {0.45, 0.60, 0.20, 0.25}, {0.55, 0.70, 0.10, 0.30}, {0.65, 0.50, 0.20, 0.10}});
  b->Layer(3, {{0.25, 1.0, 0.0, 0.0}, {0.70, 1.0, 0.0, 0.0}});
  b->Run(3);
  ASSERT_EQ(b->flag, 0) << b->text;
  const std::vector<double> grid = {0.35, 0.40, 0.45, 0.50, 0.55, 0.60};
  ASSERT_EQ(b->resultCount, static_cast<int>(grid.size()));
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const int p = static_cast<int>(i) + 1;
    EXPECT_DOUBLE_EQ(b->wlOut[p], grid[i]);
    double sum = b->Tout[p] + b->RfOut[p];
    for (int l = 1; l <= 3; ++l) sum += b->A[l][p];
    EXPECT_NEAR(sum, 1.0, 1e-14) << grid[i];
  }
  // At 0.40 the first layer is on its own point and the second halfway (0.5, 0.25, 0.225);
  // the third passes everything.
  const StackOptics s = Combine({{0.84, 0.08, 0.08}, {0.5, 0.25, 0.225}, {1, 0, 0}});
  EXPECT_NEAR(b->Tout[2], s.T, 1e-14);
  EXPECT_NEAR(b->RfOut[2], s.Rf, 1e-14);
  EXPECT_NEAR(b->RbOut[2], s.Rb, 1e-14);
  EXPECT_NEAR(b->A[1][2], s.absorptance[0], 1e-14);
}

// The grid takes each layer's points within the common range, in order, and wavelengths within
// 1e-9 of the last one kept are one point: here the range starts at the second layer's first
// point, which swallows the third layer's nearby one, and the second layer's last points lie
// beyond the range.
TEST(Quillon, MergedGridOfRangesAndNearlyEqualWavelengths) {
  auto b = std::make_unique<Block>();
  b->Layer(1, {{0.40, 0.8, 0.1, 0.1}, {0.50, 0.8, 0.1, 0.1}, {0.60, 0.8, 0.1, 0.1}});
  b->Layer(2, {{0.40 + 4e-10, 0.7, 0.1, 0.2}, {0.50, 0.7, 0.1, 0.2}, {0.55, 0.6, 0.1, 0.2},
               {0.60 + 2e-10, 0.6, 0.1, 0.2}, {0.70, 0.6, 0.1, 0.2}});
  b->Layer(3, {{0.30, 0.9, 0.05, 0.05}, {0.40 + 8e-10, 0.9, 0.05, 0.05}, {0.60, 0.9, 0.05, 0.05}});
  b->Run(3);
  ASSERT_EQ(b->flag, 0) << b->text;
  const std::vector<double> grid = {0.40 + 4e-10, 0.50, 0.55, 0.60};
  ASSERT_EQ(b->resultCount, static_cast<int>(grid.size()));
  for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(b->wlOut[i + 1], grid[i]) << i;
}

// Arrays that held a longer result with more layers: the points of a shorter result are those
// fresh arrays get, to the last bit.
TEST(Quillon, AShorterResultOnUsedArraysIsAFreshOne) {
  auto used = std::make_unique<Block>();
  used->Layer(1, {{0.30, 0.80, 0.08, 0.08}, {0.40, 0.84, 0.08, 0.08}, {0.50, 0.88, 0.08, 0.08},
                  {0.60, 0.86, 0.08, 0.08}, {0.70, 0.85, 0.08, 0.08}});
  used->Layer(2, {{0.30, 0.40, 0.30, 0.20}, {0.45, 0.60, 0.20, 0.25}, {0.55, 0.70, 0.10, 0.30}, {0.70, 0.50, 0.20, 0.10}});
  used->Layer(3, {{0.30, 0.6, 0.2, 0.1}, {0.70, 0.5, 0.2, 0.2}});
  used->Run(3);
  ASSERT_EQ(used->flag, 0) << used->text;
  ASSERT_EQ(used->resultCount, 7);

  const std::vector<std::array<double, 4>> first = {{0.42, 0.7, 0.1, 0.15}, {0.52, 0.75, 0.1, 0.12}};
  const std::vector<std::array<double, 4>> second = {{0.40, 0.3, 0.4, 0.35}, {0.48, 0.35, 0.4, 0.3}, {0.56, 0.4, 0.3, 0.3}};
  auto fresh = std::make_unique<Block>();
  for (Block* b : {used.get(), fresh.get()}) {
    b->Layer(1, first);
    b->Layer(2, second);
    b->Run(2);
    ASSERT_EQ(b->flag, 0) << b->text;
  }
  ASSERT_EQ(used->resultCount, 3);
  ASSERT_EQ(fresh->resultCount, used->resultCount);
  for (int p = 1; p <= fresh->resultCount; ++p) {
    EXPECT_EQ(used->wlOut[p], fresh->wlOut[p]) << p;
    EXPECT_EQ(used->Tout[p], fresh->Tout[p]) << p;
    EXPECT_EQ(used->RfOut[p], fresh->RfOut[p]) << p;
    EXPECT_EQ(used->RbOut[p], fresh->RbOut[p]) << p;
    for (int l = 1; l <= 2; ++l) EXPECT_EQ(used->A[l][p], fresh->A[l][p]) << l << " " << p;
  }
}

// Layers without spectral data come as two points: the solar value first, the visible second.
TEST(Quillon, TwoPointBandSpectraKeepTheirOrder) {
  auto b = std::make_unique<Block>();
  b->Layer(1, {{0.4, 0.77, 0.07, 0.07}, {0.5, 0.88, 0.08, 0.08}});
  b->Layer(2, {{0.4, 0.45, 0.25, 0.30}, {0.5, 0.70, 0.05, 0.06}});
  b->Run(2);
  ASSERT_EQ(b->flag, 0) << b->text;
  ASSERT_EQ(b->resultCount, 2);
  const StackOptics solar = Combine({{0.77, 0.07, 0.07}, {0.45, 0.25, 0.30}});
  const StackOptics visible = Combine({{0.88, 0.08, 0.08}, {0.70, 0.05, 0.06}});
  EXPECT_NEAR(b->Tout[1], solar.T, 1e-14);
  EXPECT_NEAR(b->Tout[2], visible.T, 1e-14);
  EXPECT_NEAR(b->A[2][1], solar.absorptance[1], 1e-14);
}

TEST(Quillon, ErrorsClearTheResultsAndSayWhy) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int layers;
    std::int32_t method;
    std::vector<std::array<double, 4>> first, second;
    std::int32_t flag;
    const char* inText;
  } cases[] = {
      {"no layers", 0, 1, {{0.4, 1, 0, 0}}, {{0.4, 1, 0, 0}}, quillon::kBadLayerCount, "0"},
      {"eleven layers", 11, 1, {{0.4, 1, 0, 0}}, {{0.4, 1, 0, 0}}, quillon::kBadLayerCount, "11"},
      {"layer without points", 2, 1, {{0.4, 1, 0, 0}}, {}, quillon::kBadPointCount, "Layer 2"},
      {"descending", 2, 1, {{0.4, 1, 0, 0}}, {{0.5, 1, 0, 0}, {0.45, 1, 0, 0}}, quillon::kNotAscending, "Layer 2"},
      {"no overlap", 2, 1, {{0.4, 1, 0, 0}, {0.5, 1, 0, 0}}, {{0.6, 1, 0, 0}, {0.7, 1, 0, 0}}, quillon::kNoOverlap, "overlap"},
      {"not a number", 2, 1, {{0.4, 1, 0, 0}}, {{0.4, nan, 0, 0}}, quillon::kBadValue, "Layer 2"},
      {"other method", 2, 2, {{0.4, 1, 0, 0}}, {{0.4, 1, 0, 0}}, quillon::kUnknownMethod, "2"},
      {"facing mirrors", 2, 1, {{0.4, 0, 0, 1}, {0.5, 0, 0, 1}}, {{0.4, 0, 1, 0}, {0.5, 0, 1, 0}}, quillon::kNoSolution,
       "0.4"},
  };
  for (const Case& c : cases) {
    auto b = std::make_unique<Block>();
    b->Layer(1, c.first);
    b->Layer(2, c.second);
    for (int l = 3; l <= quillon::kMaxLayers; ++l) b->Layer(l, c.first);
    b->wlOut[1] = b->Tout[1] = b->A[1][1] = 0.5;  // left from an earlier call
    b->Run(c.layers, c.method);
    EXPECT_EQ(b->flag, c.flag) << c.what;
    EXPECT_NE(b->text.find(c.inText), std::string::npos) << c.what << ": " << b->text;
    EXPECT_TRUE(b->text.ends_with(" - exiting")) << c.what << ": " << b->text;
    EXPECT_EQ(b->resultCount, 0) << c.what;
    EXPECT_EQ(b->wlOut[1], 0.0) << c.what;
    EXPECT_EQ(b->Tout[1], 0.0) << c.what;
    EXPECT_EQ(b->A[1][1], 0.0) << c.what;
  }
}

TEST(Quillon, MergedGridLargerThanTheArraysIsRefused) {
  auto b = std::make_unique<Block>();
  std::vector<std::array<double, 4>> even, odd;
  for (int i = 0; i < 1002; ++i) {  // 2002 distinct points in the common range
    even.push_back({0.3 + 0.001 * i, 0.9, 0.05, 0.05});
    odd.push_back({0.3005 + 0.001 * i, 0.9, 0.05, 0.05});
  }
  b->Layer(1, even);
  b->Layer(2, odd);
  b->Run(2);
  EXPECT_EQ(b->flag, quillon::kGridTooLarge) << b->text;
}

TEST(QuillonFactory, TestsCanMakeCreationFail) {
  const auto previous = quillon::SetQuillonFactory([] { return std::unique_ptr<quillon::Quillon>(); });
  EXPECT_EQ(quillon::CreateQuillon(), nullptr);
  quillon::SetQuillonFactory(previous);
  EXPECT_NE(quillon::CreateQuillon(), nullptr);
}

}  // namespace
