/*
 * Checks interpolation between the states of a chromogenic glazing at three levels: single values,
 * the spectra of one layer, and lists of properties. The spectral tests feed
 * InterpolateSpectraBetweenStates five made-up states and a loader that computes spectra as
 * quadratics of the switching value, so three loaded states fix the expected result exactly. The
 * loader counts its calls, which tells how many states were read. Refusals are checked from both
 * sides: the output must keep its earlier value, and a scripted user interface shows whether a
 * message box was raised.
 */
#include "glzsys/ChromogenicInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/ScriptedUserInterface.h"

namespace {

// A refused call is recorded as a failure but does not stop the test; the -999 start value then
// makes the comparison in the caller fail visibly too.
double Pchip(const std::vector<double>& x, const std::vector<double>& y, double v) {
  double out = -999.0;
  EXPECT_TRUE(InterpolatePchip(x, y, v, &out));
  return out;
}

}  // namespace

TEST(Pchip, ReproducesItsNodes) {
  const std::vector<double> x = {0, 10, 25, 40, 70, 100};
  const std::vector<double> y = {0.8, 0.75, 0.3, 0.35, 0.1, 0.12};
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(Pchip(x, y, x[i]), y[i], 1e-12) << i;
}

TEST(Pchip, ReproducesLinearData) {
  // Equal and unequal intervals.
  for (const std::vector<double>& x : {std::vector<double>{0, 25, 50, 75, 100}, std::vector<double>{-3, 1, 2, 7, 20}}) {
    std::vector<double> y;
    for (double xi : x) y.push_back(0.6 - 0.004 * xi);
    for (double v = x.front(); v <= x.back(); v += 0.37) EXPECT_NEAR(Pchip(x, y, v), 0.6 - 0.004 * v, 1e-12) << v;
  }
}

// The data fall, so in each interval y[k] is the upper bound and y[k + 1] the lower one. Between
// 30 and 32, for example, results must stay from 0.60 down to 0.15. Both interval ends are
// sampled, so inner nodes are checked from either side.
TEST(Pchip, StaysBetweenNeighboursForMonotoneData) {
  // Tvis falling with temperature, steeply in the middle: a plain cubic spline overshoots here.
  const std::vector<double> x = {0, 20, 30, 32, 60, 100};
  const std::vector<double> y = {0.70, 0.69, 0.60, 0.15, 0.12, 0.11};
  for (std::size_t k = 0; k + 1 < x.size(); ++k) {
    for (int i = 0; i <= 100; ++i) {
      const double v = x[k] + (x[k + 1] - x[k]) * i / 100.0;
      const double r = Pchip(x, y, v);
      EXPECT_LE(r, y[k] + 1e-12) << v;
      EXPECT_GE(r, y[k + 1] - 1e-12) << v;
    }
  }
}

// Outside the nodes the nearest end value is held: -10 gives y = 1 and 150 gives y = 16.
TEST(Pchip, NoExtrapolation) {
  const std::vector<double> x = {0, 25, 50, 75, 100};
  const std::vector<double> y = {1, 2, 4, 8, 16};
  EXPECT_EQ(Pchip(x, y, -10), 1);
  EXPECT_EQ(Pchip(x, y, 150), 16);
}

// A repeated abscissa would make an interval of zero width, and an empty table has no value to
// hold. Both return false and leave out at 5.
TEST(Pchip, RefusesUnorderedOrRepeatedAbscissae) {
  double out = 5;
  EXPECT_FALSE(InterpolatePchip({0, 10, 10, 20}, {1, 2, 3, 4}, 12, &out));
  EXPECT_FALSE(InterpolatePchip({}, {}, 0, &out));
  EXPECT_EQ(out, 5);
}

// Three nodes determine a quadratic, so the result must be exact everywhere. That includes -5 and
// 120, outside the nodes 0 to 75: unlike InterpolatePchip, this function continues the curve
// instead of holding the end value.
TEST(Quadratic, ExactOnQuadratics) {
  const auto f = [](double g) { return 0.3 - 0.02 * g + 0.0004 * g * g; };
  for (double g : {-5.0, 0.0, 10.0, 33.3, 60.0, 120.0}) {
    double out = 0;
    ASSERT_TRUE(InterpolateQuadratic(0, f(0), 25, f(25), 75, f(75), g, &out));
    EXPECT_NEAR(out, f(g), 1e-12) << g;
  }
}

// The nodes 25, 25 and 50 do not determine a quadratic. The scoped interface catches the message
// box, so its text can be compared.
TEST(Quadratic, EqualSwitchingValuesAreRefused) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  double out = 7;
  EXPECT_FALSE(InterpolateQuadratic(25, 1, 25, 2, 50, 3, 30, &out));
  EXPECT_EQ(out, 7);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Error: At least 2 states are same in Chromogenics table.");
}

TEST(ChromogenicSpectra, ChoiceOfStates) {
  const std::vector<float> v = {0, 25, 50, 75, 100};
  struct Case {
    double g;
    bool direct;
    std::array<std::size_t, 3> states;
  };
  // States are zero-based positions in v. At 60 the neighbours 50 and 75 are positions 2 and 3,
  // joined by 25 at position 1; at 10 the neighbours 0 and 25 are joined by 75, not 50. At or
  // beyond either end of the range one state is taken directly.
  const Case cases[] = {{10, false, {0, 1, 3}}, {60, false, {1, 2, 3}}, {90, false, {2, 3, 4}},
                        {-5, true, {0, 0, 0}},  {0, true, {0, 0, 0}},   {100, true, {4, 4, 4}},
                        {130, true, {4, 4, 4}}, {37.5, false, {0, 1, 2}}};
  for (const Case& c : cases) {
    const SpectralStateChoice choice = ChooseSpectralStates(v, c.g);
    EXPECT_EQ(choice.Direct, c.direct) << c.g;
    // For a direct choice only the first entry is compared; the repeated numbers in the table are
    // fillers.
    if (c.direct)
      EXPECT_EQ(choice.States[0], c.states[0]) << c.g;
    else
      EXPECT_EQ(choice.States, c.states) << c.g;
  }
}

namespace {

// States at 0, 25, 50, 75, 100 whose spectra are quadratics of the switching value.
ChromogenicStateList FiveStates() {
  // GlassID runs from 100 to 104 alongside the values 0 to 100, so the failure tests can pick a
  // state by its ID: 102 is the state at 50, 103 the one at 75.
  ChromogenicStateList states;
  for (int i = 0; i < 5; ++i) {
    ChromogenicState s;
    s.Valid = true;
    s.Index = i + 1;
    s.GlassID = 100 + i;
    s.PropertyValue = 25.0f * i;
    states.push_back(s);
  }
  return states;
}

// The term in j gives each wavelength its own transmittance, so a mix-up of wavelengths would
// show. Tq(60, 1) is 0.8 - 0.3 + 0.072 + 0.001 = 0.573.
double Tq(double g, int j) { return 0.8 - 0.005 * g + 0.00002 * g * g + 0.001 * j; }

// The lambda copies the pointer, not the counter, so the caller's loads must outlive the loader. A
// load that fails is counted too. The default IDs of -1 match none of the states, which leaves
// both faults switched off.
StateSpectraLoader QuadraticLoader(int* loads, int failGlassID = -1, int badGridGlassID = -1) {
  return [=](const ChromogenicState& s, int layer, bool, SpectralArrays* block) {
    ++*loads;
    if (s.GlassID == failGlassID) return false;
    // Slots are one above the layer number and wavelengths count from 1, the layout the tests read
    // back from the target.
    const int slot = layer + 1;
    const double g = s.PropertyValue;
    block->NumWavelengths[slot] = 3;
    for (int j = 1; j <= 3; ++j) {
      // The shift of 0.01 gives one state a grid that does not line up with the others.
      block->Wavelength[slot][j] = 0.3 + 0.1 * j + (s.GlassID == badGridGlassID ? 0.01 : 0.0);
      block->T[slot][j] = Tq(g, j);
      block->Rf[slot][j] = 0.1 + 0.001 * g;
      block->Rb[slot][j] = 0.2 - 0.001 * g;
    }
    block->EmisFront[slot] = 0.84 - 0.001 * g;
    block->EmisBack[slot] = 0.2 + 0.00001 * g * g;
    return true;
  };
}

}  // namespace

TEST(ChromogenicSpectra, InterpolatesIntoTheLayersSlot) {
  int loads = 0;
  auto target = std::make_unique<SpectralArrays>();
  target->EmisFront[1] = 0.5;  // the first layer's slot stays as it is
  const int layer = 2;
  ASSERT_TRUE(InterpolateSpectraBetweenStates(layer, false, FiveStates(), 60, QuadraticLoader(&loads), target.get()));
  // The value 60 uses the states at 25, 50 and 75, one load each. With g = 60, Rf is 0.1 + 0.06 =
  // 0.16 and EmisBack is 0.2 + 0.00001 * 3600 = 0.236.
  EXPECT_EQ(loads, 3);
  const int slot = layer + 1;
  EXPECT_EQ(target->NumWavelengths[slot], 3);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_DOUBLE_EQ(target->Wavelength[slot][j], 0.3 + 0.1 * j);
    EXPECT_NEAR(target->T[slot][j], Tq(60, j), 1e-12);
    EXPECT_NEAR(target->Rf[slot][j], 0.16, 1e-12);
    EXPECT_NEAR(target->Rb[slot][j], 0.14, 1e-12);
  }
  EXPECT_NEAR(target->EmisFront[slot], 0.78, 1e-12);
  EXPECT_NEAR(target->EmisBack[slot], 0.236, 1e-12);
  EXPECT_EQ(target->EmisFront[1], 0.5);
}

TEST(ChromogenicSpectra, BelowTheRangeTakesTheFirstStateAsItStands) {
  int loads = 0;
  auto target = std::make_unique<SpectralArrays>();
  ASSERT_TRUE(InterpolateSpectraBetweenStates(0, false, FiveStates(), -20, QuadraticLoader(&loads), target.get()));
  // A direct choice needs a single load, and no curve is continued below 0: the result is Tq(0, 2)
  // = 0.802.
  EXPECT_EQ(loads, 1);
  EXPECT_NEAR(target->T[1][2], Tq(0, 2), 1e-15);
}

TEST(ChromogenicSpectra, FailuresLeaveTheLayerUnchanged) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  auto target = std::make_unique<SpectralArrays>();
  target->NumWavelengths[1] = 9;
  target->T[1][1] = 0.42;
  target->EmisFront[1] = 0.33;
  // The marker values differ from anything the loader produces for this slot, so a partial write
  // before a failure would be noticed. Called after each refusal on the same target.
  const auto unchanged = [&] {
    EXPECT_EQ(target->NumWavelengths[1], 9);
    EXPECT_EQ(target->T[1][1], 0.42);
    EXPECT_EQ(target->EmisFront[1], 0.33);
    for (int j = 1; j <= 3; ++j) EXPECT_FALSE(std::isnan(target->T[1][j]));
  };
  int loads = 0;
  // Fewer than five states.
  ChromogenicStateList four = FiveStates();
  four.pop_back();
  EXPECT_FALSE(InterpolateSpectraBetweenStates(0, false, four, 60, QuadraticLoader(&loads), target.get()));
  EXPECT_EQ(loads, 0);
  unchanged();
  // A state that does not load.
  EXPECT_FALSE(InterpolateSpectraBetweenStates(0, false, FiveStates(), 60, QuadraticLoader(&loads, 102), target.get()));
  unchanged();
  // Wavelength grids that differ.
  EXPECT_FALSE(InterpolateSpectraBetweenStates(0, false, FiveStates(), 60, QuadraticLoader(&loads, -1, 103), target.get()));
  unchanged();
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
  // Two chosen states with the same switching value: a message, no division by zero.
  ChromogenicStateList same = FiveStates();
  same[1].PropertyValue = 50.0f;
  EXPECT_FALSE(InterpolateSpectraBetweenStates(0, false, same, 60, QuadraticLoader(&loads), target.get()));
  unchanged();
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
}

TEST(ChromogenicProperties, InterpolatedOverSortedStates) {
  // States given out of order; Tsol linear in the switching value, Tvis monotone.
  const std::vector<float> values = {50, 0, 100, 25, 75};
  std::vector<ChromogenicProperties> props(5);
  for (std::size_t i = 0; i < 5; ++i) {
    props[i].fill(0.0f);
    props[i][0] = 0.6f - 0.004f * values[i];
    props[i][3] = values[i] < 40 ? 0.7f : 0.1f;
  }
  // At 40 the linear property is 0.6 - 0.004 * 40 = 0.44. The step property may land anywhere
  // between its neighbours 0.7 and 0.1 but not outside them. The log lists the nodes in rising
  // order although the input starts at 50.
  ChromogenicProperties result{};
  std::string log;
  ASSERT_TRUE(InterpolateChromogenicProperties(values, props, 40.0, &result, &log));
  EXPECT_NEAR(result[0], 0.44f, 1e-6f);
  EXPECT_GE(result[3], 0.1f);
  EXPECT_LE(result[3], 0.7f);
  EXPECT_NE(log.find("Tsol\nMeasured Values:\n0,\t0.6\n25,\t0.5\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nInterpolated Value:\n40,\t0.44"), std::string::npos) << log;
  // Below the range: the lowest state's values.
  ASSERT_TRUE(InterpolateChromogenicProperties(values, props, -10.0, &result));
  EXPECT_FLOAT_EQ(result[0], 0.6f);
}

TEST(ChromogenicProperties, RefusedWithFewStatesOrEqualValues) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  ChromogenicProperties result{};
  result.fill(9.0f);
  std::vector<ChromogenicProperties> props(5, result);
  EXPECT_FALSE(InterpolateChromogenicProperties({0, 25, 50, 75}, {props.begin(), props.begin() + 4}, 30, &result));
  EXPECT_FALSE(InterpolateChromogenicProperties({0, 25, 25, 75, 100}, props, 30, &result));
  for (float v : result) EXPECT_EQ(v, 9.0f);
  // The two refusals together raise exactly one message box, and neither touches the result.
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
}
