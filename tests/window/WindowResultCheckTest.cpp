// The check every window result passes before it is written back: a sound result passes, and
// each check refuses a result made to break it, with a message naming the record and the check.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "window/WindowResultCheck.h"

namespace {

// A 1000 x 1000 mm window: four frame sections of 50 mm with their edges, one lite with bars.
// Its U-factor, SHGC and VT are worked out here from the zones by hand.
struct SoundWindow {
  WindowResultTerms terms;
  WindowResultValues result;
  SoundWindow() {
    terms.width = terms.height = 1000.0;
    const double frame = 4 * 50.0 * 950.0;  // 190000 mm2
    const double edges = 4 * 63.5 * 900.0 - 4 * 63.5 * 63.5;
    const double bars = 2 * 900.0 * 20.0 - 400.0;
    const double barEdges = 100000.0;
    const double centre = 1e6 - frame - edges - bars - barEdges;
    terms.zones = {{"frame", frame, 2.0}, {"frame edge of glass", edges, 3.1},
                   {"dividers", bars, 2.4}, {"divider edge of glass", barEdges, 3.0},
                   {"centre of glass", centre, 2.7}};
    const double vision = centre + edges + barEdges;
    terms.vision = {{vision, 0.78, 0.70}};
    result.u = (frame * 2.0 + edges * 3.1 + bars * 2.4 + barEdges * 3.0 + centre * 2.7) / 1e6;
    result.tvis = vision * 0.78 / 1e6;
    result.shgc = vision * 0.70 / 1e6 + 0.01;  // the frames' share of the sun
  }
};

}  // namespace

TEST(WindowResultCheckTest, ASoundResultPasses) {
  const SoundWindow w;
  EXPECT_EQ(CheckWindowResults("Window 7 (W)", w.terms, w.result), "");
}

TEST(WindowResultCheckTest, EachCheckRefusesAResultMadeToBreakIt) {
  struct Case {
    const char* name;
    std::function<void(SoundWindow&)> breakIt;
    const char* said;
  };
  const Case cases[] = {
      {"areas 1 mm2 short of the window", [](SoundWindow& w) { w.terms.zones[4].area -= 1.0; }, "add up to"},
      {"areas 1 mm2 over the window", [](SoundWindow& w) { w.terms.zones[0].area += 1.0; }, "add up to"},
      {"a negative area the glass makes up for",
       [](SoundWindow& w) {
         w.terms.zones[3].area = -5000.0;
         w.terms.zones[4].area += 105000.0;
       },
       "area of its divider edge of glass"},
      {"U 2 ppm above the weighting", [](SoundWindow& w) { w.result.u *= 1.000002; }, "is not the area weighting"},
      {"U 2 ppm below the weighting", [](SoundWindow& w) { w.result.u *= 0.999998; }, "is not the area weighting"},
      {"U of 0", [](SoundWindow& w) { w.result.u = 0.0; }, "is not a positive number"},
      {"U not a number", [](SoundWindow& w) { w.result.u = std::numeric_limits<double>::quiet_NaN(); },
       "is not a positive number"},
      {"a zone's U not finite", [](SoundWindow& w) { w.terms.zones[1].u = std::numeric_limits<double>::infinity(); },
       "U-factor of its frame edge of glass"},
      {"VT off the weighting", [](SoundWindow& w) { w.result.tvis += 1e-4; }, "visible transmittance"},
      {"VT above 1", [](SoundWindow& w) { w.result.tvis = 1.2; }, "visible transmittance"},
      {"SHGC below what the vision area lets in", [](SoundWindow& w) { w.result.shgc -= 0.02; }, "SHGC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundWindow w;
    c.breakIt(w);
    const std::string message = CheckWindowResults("Window 7 (W)", w.terms, w.result);
    EXPECT_EQ(message.rfind("Window 7 (W): the calculated result is not stored", 0), 0u) << message;
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
  }
}

// Areas stored in single precision may miss the window by their rounding, which is no fault:
// a large window whose areas are each rounded to single precision still passes.
TEST(WindowResultCheckTest, SinglePrecisionRoundingOfLargeWindowsPasses) {
  SoundWindow w;
  const double scale = 9.0000123;  // about 3000 x 3000 mm, areas with fractions of a mm2
  double exact = 0.0;
  for (auto& zone : w.terms.zones) exact += zone.area * scale;
  w.terms.width = w.terms.height = std::sqrt(exact);
  double uSum = 0.0;
  for (auto& zone : w.terms.zones) {
    zone.area = static_cast<float>(zone.area * scale);
    uSum += zone.area * zone.u;
  }
  for (auto& v : w.terms.vision) v.area = static_cast<float>(v.area * scale);
  w.result.u = static_cast<float>(uSum / exact);
  w.result.tvis = static_cast<float>(w.terms.vision[0].area * 0.78 / exact);
  w.result.shgc = static_cast<float>(w.terms.vision[0].area * 0.70 / exact + 0.01);
  EXPECT_EQ(CheckWindowResults("Window 8 (Large)", w.terms, w.result), "");
}

// A window passes on to the room no more of the sun's heat or light than falls on it, and each
// result is a number.
TEST(WindowResultCheckTest, AnShgcAboveOneAVtOutsideZeroToOneOrAResultThatIsNoNumberIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double uWinter, uSummer, shgc, tvis;
    const char* said;  // nullptr: passes
  };
  const Case cases[] = {
      {1.78, 1.70, 0.45, 0.55, nullptr},
      {1.78, 1.70, 1.0, 1.0, nullptr},
      {1.78, 1.70, 0.0, 0.0, nullptr},
      {1.78, 1.70, 4.84, 0.55, "its SHGC 4.84 is above 1."},
      {1.78, 1.70, 1.0001, 0.55, "its SHGC 1.0001 is above 1."},
      // A negative SHGC is a result the window is marked for, not a failure.
      {1.78, 1.70, -0.1, 0.55, nullptr},
      {1.78, 1.70, 0.45, 1.2, "its visible transmittance 1.2 is not between 0 and 1."},
      {1.78, 1.70, 0.45, -0.01, "its visible transmittance -0.01 is not between 0 and 1."},
      {nan, 1.70, 0.45, 0.55, "its U-factor (winter) nan is not a finite number."},
      {1.78, inf, 0.45, 0.55, "its U-factor (summer) inf is not a finite number."},
      {1.78, 1.70, nan, 0.55, "its SHGC nan is not a finite number."},
      {1.78, 1.70, 0.45, -inf, "its visible transmittance -inf is not a finite number."},
  };
  for (const Case& c : cases) {
    const std::string message = CheckWindowResultRange("Window 3 (Slider)", c.uWinter, c.uSummer, c.shgc, c.tvis);
    if (!c.said) {
      EXPECT_EQ(message, "") << c.shgc << " " << c.tvis;
      continue;
    }
    EXPECT_EQ(message, std::string("Window 3 (Slider): the calculated result is not stored, ") + c.said);
  }
}
