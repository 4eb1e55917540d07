/*
 * Checks how frame, edge and glass readings combine into a condensation index, and when no index
 * is given. The first tests fill plain structs and compare CombineCondensationIndex with sums done
 * by hand. The last two run CF5Set on a small window library: find the window, calculate, close,
 * then read the stored Status and CI back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WindowTestLibrary.h"
#include "base/IniFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "window/CondensationIndex.h"
#include "window/F5Set.h"

using windowtest::WindowLibrary;

namespace {

// Two frame sections and one lite; one condition at a dew point of 10 degrees C.
struct Example {
  // The braces hold a size, not a value: two default sections, and one lite below.
  std::vector<CISection> sections{2};
  std::vector<CILite> lites{1};
  CIConditions c;
  Example() {
    sections[0].area = 0.1f;
    sections[0].edgeArea = 0.05f;
    // The second section is given area but no such values, so it dilutes the first: 0.2 x 0.1 /
    // (0.1 + 0.1) = 0.1 over the whole frame.
    sections[0].frameCR[0] = 0.2f;
    sections[0].edgeCR[0] = 0.4f;
    sections[1].area = 0.1f;
    sections[1].edgeArea = 0.05f;
    lites[0].glassArea = 1.0f;
    lites[0].surfaceT = 5.0f;
    c.count = 1;
    c.dewPoint[0] = 10.0f;
    c.margin = 0.3f;
    c.exponent = 1.0f;
    c.outsideT = -18.0f;
  }
};

}  // namespace

TEST(CondensationIndexTest, HandExample) {
  Example e;
  CondensationResults r;
  // Results are read at row count, the mean over the conditions (here of one), and at the column
  // after the last section or lite, the total: [1][2] for two sections, [1][1] for one lite.
  ASSERT_TRUE(CombineCondensationIndex(e.sections, e.lites, e.c, r).calculated);
  EXPECT_NEAR(r.frame_cr[1][2], 90.0, 1e-4);  // (1 - 0.02 / 0.2) x 100
  EXPECT_NEAR(r.edge_cr[1][2], 80.0, 1e-4);   // (1 - 0.02 / 0.1) x 100
  const double f = (10.3 - 5.0) / (10.3 + 18.0);
  EXPECT_NEAR(r.glass_cr[1][1], (1 - f) * 100, 1e-3);
  // The overall value is the lowest part: edge 80, against frame 90 and glass about 81.3.
  EXPECT_NEAR(r.cr_overall[1], 80.0, 1e-4);
  EXPECT_NEAR(r.glass_edge_cr[1][1], (1 - (0.02 + f) / 1.1) * 100, 1e-3);
  // The exponent acts on the area-weighted ratio before it is taken from 1: the cube root of 0.1
  // is 0.464, so 90 becomes 53.6.
  e.c.exponent = 1.0f / 3.0f;
  CombineCondensationIndex(e.sections, e.lites, e.c, r);
  EXPECT_NEAR(r.frame_cr[1][2], (1 - std::cbrt(0.1)) * 100, 1e-3);
}

TEST(CondensationIndexTest, PhysicalLimitsAndScaling) {
  Example e;
  e.sections[0].frameCR[0] = e.sections[0].edgeCR[0] = 0.0f;
  e.lites[0].surfaceT = 10.31f;  // warmer than the dew point plus the margin
  CondensationResults r;
  CombineCondensationIndex(e.sections, e.lites, e.c, r);
  EXPECT_NEAR(r.cr_overall[1], 100.0, 1e-4);
  e.lites[0].surfaceT = e.c.outsideT;  // glass at the outdoor temperature
  CombineCondensationIndex(e.sections, e.lites, e.c, r);
  EXPECT_NEAR(r.glass_cr[1][1], 0.0, 1e-4);

  Example a, b;
  a.c.exponent = b.c.exponent = 1.0f / 3.0f;
  // Areas enter as weights over their own sum, so one common factor must cancel out.
  for (CISection& s : b.sections) s.area *= 3.7f, s.edgeArea *= 3.7f;
  b.lites[0].glassArea *= 3.7f;
  CondensationResults ra, rb;
  CombineCondensationIndex(a.sections, a.lites, a.c, ra);
  CombineCondensationIndex(b.sections, b.lites, b.c, rb);
  EXPECT_NEAR(ra.cr_overall[1], rb.cr_overall[1], 1e-3);
  EXPECT_NEAR(ra.glass_cr[1][1], rb.glass_cr[1][1], 1e-3);
}

TEST(CondensationIndexTest, MeanRowFromTheMeanSums) {
  Example e;
  e.c.count = 3;
  e.c.exponent = 1.0f / 3.0f;
  const float dew[3] = {2.9f, 10.3f, 15.4f};
  for (int i = 0; i < 3; ++i) {
    e.c.dewPoint[i] = dew[i];
    e.sections[0].frameCR[i] = 0.1f * (i + 1);
  }
  CondensationResults r;
  CombineCondensationIndex(e.sections, e.lites, e.c, r);
  // The mean is taken before the exponent: 0.02 / 0.2 gives 53.6, while averaging the three
  // separate indices would give about 54.5.
  const double meanF = (0.01 + 0.02 + 0.03) / 3;
  EXPECT_NEAR(r.frame_cr[3][2], (1 - std::cbrt(meanF / 0.2)) * 100, 1e-3);
}

TEST(CondensationIndexTest, MissingResultsAndNonKaldeFrames) {
  Example e;
  e.sections[1].loaded = false;
  e.sections[1].name = "Sill";
  // Two unloaded sections now share a name, which must be listed once.
  e.sections.push_back(e.sections[1]);
  CondensationResults r;
  CIOutcome o = CombineCondensationIndex(e.sections, e.lites, e.c, r);
  EXPECT_FALSE(o.calculated);
  EXPECT_TRUE(o.allKalde);
  EXPECT_EQ(o.missingResults, std::vector<std::string>{"Sill"});
  Example g;
  g.sections[0].kalde = false;
  o = CombineCondensationIndex(g.sections, g.lites, g.c, r);
  EXPECT_FALSE(o.calculated);
  EXPECT_FALSE(o.allKalde);
}

// A tilted window and a window of typed-in frames have no CR: bit 0x200, and no value is kept.
TEST(CondensationIndexTest, UnavailableCRIsMarkedAndStoresNoValue) {
  WindowLibrary lib;
  lib.AddWindow(1, 102, 1000, 1000, 1);
  // CI starts at 55 so that the 0 read back proves the old value was overwritten.
  lib.Run("UPDATE Window SET Tilt=45, CI=55 WHERE ID=1");
  lib.AddWindow(2, 102, 1000, 1000, 1);
  lib.Run("UPDATE Window SET CI=55 WHERE ID=2");
  lib.Run("INSERT INTO [Frame] ([ID], [Name], [Source], [Type]) VALUES (3, 'Typed', 0, 0)");
  for (int s = 0; s < 4; ++s) lib.AddFrame(2, s, 3);
  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(id, 0, false));
    w.CICalc(false);
    w.Close();
    EXPECT_EQ(lib.Text("SELECT Status FROM Window WHERE ID=" + std::to_string(id)), std::to_string(0x200));
    EXPECT_EQ(lib.Text("SELECT CI FROM Window WHERE ID=" + std::to_string(id)), "0");
  }
}

// A tilt limit outside its range is named and its default used: a window tilted 45 degrees
// then has no CR (bit 0x200, no value kept), as it has under the defaults 20 and 90, where the
// stored value would let the window through.
TEST(CondensationIndexTest, ATiltLimitOutsideItsRangeIsNamedAndItsDefaultUsed) {
  struct Case {
    const char* key;
    const char* text;
    const char* defaultText;
  };
  // Taken as stored, 500 would make 45 degrees count as horizontal and -5 as vertical. A minimum
  // of 1000 would still refuse 45 degrees, so that case rests on the message checks.
  const Case cases[] = {
      {"MaxHorizontalTilt", "500", "20.000000"},
      {"MaxHorizontalTilt", "nan", "20.000000"},
      {"MinVerticalTilt", "-5", "90.000000"},
      {"MinVerticalTilt", "1000", "90.000000"},
  };
  IniFile& store = RunningProgram().m_IniFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    WindowLibrary lib;
    lib.AddWindow(1, 102, 1000, 1000, 1);
    lib.Run("UPDATE Window SET Tilt=45, CI=55 WHERE ID=1");
    store.SetString(kSettingsSection, c.key, c.text);
    // Both keys come up twice, so earlier reports are forgotten before each case.
    ForgetReportedSettings();
    BeginCollectingMessages();
    ClearCollectedMessages();
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(1, 0, false));
    w.CICalc(false);
    w.Close();
    const std::string said = GetCollectedMessages();
    ClearCollectedMessages();
    ShowCollectedMessages();  // ends collecting mode with an empty buffer
    // The settings store outlives this case's library, so the default goes back before the next
    // case runs.
    store.SetString(kSettingsSection, c.key, c.defaultText);
    EXPECT_NE(said.find("The setting " + std::string(c.key) + " in section FENRIK7 holds \"" + c.text + "\""),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(std::string("its default ") + c.defaultText + " is used"), std::string::npos) << said;
    EXPECT_NE(said.find("tilts greater than 20 or less than 90 degrees"), std::string::npos) << said;
    EXPECT_EQ(lib.Text("SELECT Status FROM Window WHERE ID=1"), std::to_string(0x200));
    EXPECT_EQ(lib.Text("SELECT CI FROM Window WHERE ID=1"), "0");
  }
}
