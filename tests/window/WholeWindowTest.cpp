// Whole windows of different glazings, each calculated by the batch program on a library the
// test builds and checked against the ISO 15099 area weighting of its own stored rows: frames,
// edges of glass, dividers, divider edges and centres of glass, each weighted by its area over
// the projected area W x H, which those areas must tile exactly. Every lite's centre values
// must be those of its own glazing system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ShadingLibraryRows.h"
#include "../support/ProgramRun.h"
#include "WindowTestLibrary.h"
#include "shading/ShadingLayerRS.h"

using namespace glzsystest;

namespace {

// Glazing systems.
constexpr int kSingle = 51, kPlain = 52, kTripleClear = 53, kBlinded = 54, kWovenIn = 55;
constexpr int kSlat = 60, kThread = 61;  // shade materials
constexpr int kBlind = 70, kWoven = 71;  // shading layers
constexpr int kFrame = 901, kWideFrame = 905, kDivider = 951;
constexpr int kOneLite = 102, kSideBySide = 100, kStacked = 101;  // window types of the blank library
constexpr float kPfd = 60.0f;
// With every frame 60 mm wide each lite's glass is 800 x 1300 mm.
constexpr float kOneW = 920, kOneH = 1420, kSideW = 1780, kStackedH = 2780;

// The sections whose edge of glass belongs to each lite (the mullion, section 3 of a two-lite
// window, is shared half and half).
std::vector<int> LiteSections(int wintype, int lite) {
  if (wintype == kSideBySide) return lite == 0 ? std::vector<int>{0, 1, 5} : std::vector<int>{2, 4, 6};
  if (wintype == kStacked) return lite == 0 ? std::vector<int>{0, 1, 2} : std::vector<int>{4, 5, 6};
  return {0, 1, 2, 3};
}

class WholeWindowTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};

  // An electrochromic product (glass) with states 0 to 3, each a glass of its own whose
  // transmittance falls by 0.12 a state, and a double glazing (system) of it outdoors.
  void AddElectrochromicDouble(int glass, int system) {
    AddFlatGlass(glass, "Electrochromic", 6.0f, 0.6f, 0.1f, 0.84f, 45);
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 9 WHERE NFRC_ID = " + std::to_string(glass));
    for (int state = 0; state <= 3; ++state) {
      AddFlatGlass(glass + 1 + state, "EC state " + std::to_string(state), 6.0f, 0.6f - 0.12f * state, 0.1f, 0.84f, 45);
      AddChromogenicRow(100 + glass, state, 100 + glass + 1 + state, 1.0f * state);
    }
    AddWindowGlazing(system, {glass, kFlatClear3}, -1);
    lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = " + std::to_string(system));
  }

  WholeWindowTest() {
    lib.db.BeginTrans();
    testing_support::AddShadeMaterial(lib, kSlat, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
    testing_support::AddShadeMaterial(lib, kThread, "Grey thread", 0.5f, 0.0f, 0.3f, 0.9f);
    testing_support::AddShadingLayer(lib, kBlind, "Blind 25 mm", SHADETYPE_VENETIAN_HORIZONTAL, kSlat);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    testing_support::AddShadingLayer(lib, kWoven, "Woven screen", SHADETYPE_WOVEN, kThread);
    lib.Run("INSERT INTO WovenShades (ID, ThreadDiameter, ThreadSpacing, ShadeThickness, Tir, E1, E2) VALUES "
            "(71, 0.5, 1.5, 0.5, 0, 0.9, 0.9)");
    AddWindowGlazing(kSingle, {kFlatClear3}, -1);
    AddWindowGlazing(kPlain, {kFlatClear3, kFlatClear3}, -1);
    AddWindowGlazing(kTripleClear, {kFlatClear3, kFlatClear3, kFlatClear3}, -1);
    AddWindowGlazing(kBlinded, {kFlatClear3, kFlatClear3}, kBlind);
    AddWindowGlazing(kWovenIn, {kFlatClear3, kFlatClear3}, kWoven);

    // Frames of different U-factors; two of them take their edge U-factor from a correlation
    // in the centre U-factor and the gap width, so that a lite's edges depend on its glazing.
    lib.Run("INSERT INTO FrameEdge (ID, Status, Timestamp, Name, Coefficient1, Coefficient2, Coefficient3, "
            "Coefficient4, Coefficient5) VALUES (1, 0, 0, 'Edge', 0.6, 0.9, 0, 0.01, 0)");
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, kPfd, s >= 2 ? 1 : 0, 0.0f});
    rows.AddComponent("frame", {kWideFrame, 2.2f, 2.9f, 100.0f, 0, 0.0f});
    rows.AddComponent("divider", {kDivider, 2.4f, 3.1f, 20.0f, 0, 0.0f});
    lib.db.CommitTrans();
  }


  using Lite = windowtest::WindowRows::LiteRows;
  // Frame section s takes frame kFrame + s % 4 unless frames names another.
  void AddWindow(int id, int wintype, float width, float height, const std::vector<Lite>& lites,
                 const std::map<int, int>& frames) {
    rows.AddWindowWithLites(id, wintype, width, height, lites, kDivider,
                            [&](int s) { return frames.count(s) ? frames.at(s) : kFrame + s % 4; });
  }

  double Value(const std::string& sql) {
    const std::string text = lib.Text(sql);
    return text.empty() || text == "<none>" ? 0.0 : std::stod(text);
  }
  double WindowValue(int id, const std::string& column) {
    return Value("SELECT " + column + " FROM Window WHERE ID = " + std::to_string(id) + " AND ChromicsIndex = 0");
  }
  double LiteValue(int id, int lite, const std::string& column) {
    return Value("SELECT " + column + " FROM GlzSysList WHERE ParentID = " + std::to_string(id) + " AND [Index] = " +
                 std::to_string(lite + 1) + " AND ChromicsIndex = 0");
  }
  double SectionValue(int id, int section, const std::string& column) {
    return Value("SELECT " + column + " FROM FrameList WHERE ParentID = " + std::to_string(id) + " AND [Index] = " +
                 std::to_string(section + 1));
  }
  double DividerValue(int id, int lite, const std::string& column) {
    return Value("SELECT " + column + " FROM DividerList WHERE ParentID = " + std::to_string(id) + " AND [Index] = " +
                 std::to_string(lite + 1));
  }
};

struct Weighting {
  double area = 0, tiled = 0, u = 0, shgc = 0, vt = 0;
};

}  // namespace

TEST_F(WholeWindowTest, WholeWindowsAreTheAreaWeightingOfTheirOwnRows) {
  struct Case {
    const char* name;
    int id, wintype;
    float width, height;
    std::vector<Lite> lites;
    const char* refusal;  // the message of a window that must not be calculated
    std::map<int, int> frames = {};
  };
  const Case cases[] = {
      {"one lite single glazing", 1, kOneLite, kOneW, kOneH, {{kSingle}}, nullptr},
      {"one lite triple", 2, kOneLite, kOneW, kOneH, {{kTripleClear}}, nullptr},
      {"one lite indoor venetian blind", 3, kOneLite, kOneW, kOneH, {{kBlinded}}, nullptr},
      {"one lite plain double", 4, kOneLite, kOneW, kOneH, {{kPlain}}, nullptr},
      {"one lite indoor woven shade", 5, kOneLite, kOneW, kOneH, {{kWovenIn}}, nullptr},
      {"side by side plain + shaded", 6, kSideBySide, kSideW, kOneH, {{kPlain}, {kBlinded}}, nullptr},
      {"side by side shaded + plain", 7, kSideBySide, kSideW, kOneH, {{kBlinded}, {kPlain}}, nullptr},
      {"two different shades", 8, kSideBySide, kSideW, kOneH, {{kBlinded}, {kWovenIn}}, nullptr},
      {"the same shaded system in both lites", 12, kSideBySide, kSideW, kOneH, {{kWovenIn}, {kWovenIn}}, nullptr},
      {"one glazing system in lites of different heights", 13, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}},
       nullptr, {{2, kWideFrame}, {6, kWideFrame}}},
      {"side by side triple + single glazing", 9, kSideBySide, kSideW, kOneH, {{kTripleClear}, {kSingle}}, nullptr},
      {"stacked with dividers in one lite only", 10, kStacked, kOneW, kStackedH, {{kPlain}, {kTripleClear, 1, 2}},
       nullptr},
      {"single glazing with dividers", 11, kOneLite, kOneW, kOneH, {{kSingle, 1, 1}},
       "VRN Dividers and Correlations not valid for single glazing"},
  };
  lib.db.BeginTrans();
  for (const Case& c : cases) AddWindow(c.id, c.wintype, c.width, c.height, c.lites, c.frames);
  lib.db.CommitTrans();
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  // Each lite's centre values, by glazing system, from the one-lite windows (same glass size).
  std::map<int, int> reference = {{kSingle, 1}, {kTripleClear, 2}, {kBlinded, 3}, {kPlain, 4}, {kWovenIn, 5}};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::to_string(c.id);
    const testing_support::ProgramRun run =
        testing_support::SpawnProgram(F7_PROGRAM, {"-db", file, "-idStart", id, "-idStop", id, "-calcWin", "-exit"}, errors);
    const int status = static_cast<int>(WindowValue(c.id, "Status"));
    if (c.refusal) {
      EXPECT_EQ(run.exitCode, 2) << run.errors;
      EXPECT_NE(run.errors.find(c.refusal), std::string::npos) << run.errors;
      EXPECT_NE(status & 0x10, 0);
      EXPECT_FLOAT_EQ(WindowValue(c.id, "UvalWinter"), 9.5f);
      EXPECT_FLOAT_EQ(WindowValue(c.id, "SHGC"), 0.99f);
      EXPECT_FLOAT_EQ(WindowValue(c.id, "Tvis"), 0.99f);
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    if (run.exitCode != 0) continue;
    EXPECT_EQ(status & 0x10, 0);

    Weighting weighting;
    weighting.area = static_cast<double>(c.width) * c.height;
    const int sections = c.lites.size() > 1 ? 7 : 4;
    for (int s = 0; s < sections; ++s) {
      const double area = SectionValue(c.id, s, "Area"), edge = SectionValue(c.id, s, "EdgeArea");
      weighting.tiled += area + edge;
      weighting.u += area * SectionValue(c.id, s, "Uvalue") + edge * SectionValue(c.id, s, "EdgeUvalue");
    }
    for (std::size_t l = 0; l < c.lites.size(); ++l) {
      const int lite = static_cast<int>(l);
      const double glass = LiteValue(c.id, lite, "GlassArea");
      const double dividers = DividerValue(c.id, lite, "Area"), dividerEdge = DividerValue(c.id, lite, "EdgeArea");
      weighting.tiled += glass + dividers + dividerEdge;
      weighting.u += glass * LiteValue(c.id, lite, "Uvalue");
      if (c.lites[l].nH + c.lites[l].nV > 0) {
        EXPECT_GT(dividers, 0.0);
        weighting.u += dividers * DividerValue(c.id, lite, "Uvalue") + dividerEdge * DividerValue(c.id, lite, "EdgeUvalue");
      } else {
        EXPECT_EQ(dividers + dividerEdge, 0.0);
      }
      // The sun reaches the room through the lite's vision area: centre, edges and divider edges
      // (frames and dividers absorb nothing here).
      double vision = glass + dividerEdge;
      for (int s : LiteSections(c.wintype, lite)) vision += SectionValue(c.id, s, "EdgeArea");
      if (c.lites.size() > 1) vision += SectionValue(c.id, 3, "EdgeArea") / 2.0;
      weighting.shgc += vision * LiteValue(c.id, lite, "SHGC");
      weighting.vt += vision * LiteValue(c.id, lite, "Tvis");

      // The lite holds its own glazing system's centre values.
      SCOPED_TRACE("lite " + std::to_string(lite));
      const int ref = reference.at(c.lites[l].glzsys);
      const bool sameSize = c.height == kOneH && LiteValue(c.id, lite, "Width") == 800.0 &&
                            LiteValue(c.id, lite, "Height") == 1300.0;
      for (const char* column : {"Uvalue", "SHGC", "Tvis"}) {
        const double own = LiteValue(ref, 0, column), stored = LiteValue(c.id, lite, column);
        const double tolerance = std::string(column) == "Tvis" || sameSize ? 1e-3 : std::string(column) == "SHGC" ? 0.02 : 0.03;
        EXPECT_NEAR(stored, own, tolerance * own) << column;
      }
    }
    EXPECT_NEAR(weighting.tiled, weighting.area, 1e-5 * weighting.area);
    EXPECT_NEAR(WindowValue(c.id, "ProjectedArea"), weighting.area * 1e-6, 1e-5);
    EXPECT_NEAR(WindowValue(c.id, "UvalWinter"), weighting.u / weighting.area, 0.005 * weighting.u / weighting.area);
    EXPECT_NEAR(WindowValue(c.id, "SHGC"), weighting.shgc / weighting.area, 0.005 * weighting.shgc / weighting.area);
    EXPECT_NEAR(WindowValue(c.id, "Tvis"), weighting.vt / weighting.area, 0.005 * weighting.vt / weighting.area);
  }

  // The centres against published values and against each other: single clear glazing about
  // 5.9 W/m2-K, clear double 2.7, triple lower still; a blind indoors lowers the SHGC.
  EXPECT_NEAR(LiteValue(1, 0, "Uvalue"), 5.9, 0.25);
  EXPECT_NEAR(LiteValue(4, 0, "Uvalue"), 2.73, 0.1);
  EXPECT_LT(LiteValue(2, 0, "Uvalue"), LiteValue(4, 0, "Uvalue") * 0.75);
  EXPECT_NEAR(LiteValue(4, 0, "SHGC"), 0.76, 0.05);
  EXPECT_LT(LiteValue(3, 0, "SHGC"), LiteValue(4, 0, "SHGC") - 0.1);
  EXPECT_GT(LiteValue(3, 0, "SHGC"), 0.1);
  EXPECT_GT(LiteValue(5, 0, "SHGC"), 0.1);
  // Lites of one glazing system but of different heights, each with its own glass size.
  EXPECT_EQ(LiteValue(13, 0, "Height"), 1300.0);
  EXPECT_EQ(LiteValue(13, 1, "Height"), 1220.0);
  // An edge next to single glazing has the single glazing's centre U-factor.
  EXPECT_NEAR(SectionValue(1, 0, "EdgeUvalue"), LiteValue(1, 0, "Uvalue"), 1e-4);
  EXPECT_NEAR(SectionValue(9, 2, "EdgeUvalue"), LiteValue(9, 1, "Uvalue"), 1e-4);
}

// The edge of glass of each frame section comes from the glazing system of the lite it borders:
// in a window of two different glazings (one with a wider gap, which the edge correlation
// sees) every section equals the same section of the window glazed all with that lite's
// system, and the mullion between them is the mean of the two, whatever the order in which
// the sections map the systems.
TEST_F(WholeWindowTest, EachEdgeTakesTheGlazingOfItsOwnLite) {
  constexpr int kWideGap = 56;
  lib.db.BeginTrans();
  AddWindowGlazing(kWideGap, {kFlatClear3, kFlatClear3}, -1, 20.0f, "Double, 20 mm air");
  // Every section of these windows takes its edge from the correlation.
  std::map<int, int> correlated;
  for (int s = 0; s < 7; ++s) correlated[s] = kFrame + 2;
  AddWindow(21, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}}, correlated);
  AddWindow(22, kSideBySide, kSideW, kOneH, {{kWideGap}, {kWideGap}}, correlated);
  AddWindow(23, kSideBySide, kSideW, kOneH, {{kPlain}, {kWideGap}}, correlated);
  AddWindow(24, kSideBySide, kSideW, kOneH, {{kWideGap}, {kPlain}}, correlated);
  lib.db.CommitTrans();
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  const testing_support::ProgramRun run =
      testing_support::SpawnProgram(F7_PROGRAM, {"-db", file, "-idStart", "21", "-idStop", "24", "-calcWin", "-exit"}, errors);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The wider gap gives another edge U-factor: otherwise this test could not tell them apart.
  ASSERT_GT(std::fabs(SectionValue(21, 0, "EdgeUvalue") - SectionValue(22, 0, "EdgeUvalue")), 1e-3);
  for (const auto& [mixed, first, second] : {std::tuple{23, 21, 22}, std::tuple{24, 22, 21}}) {
    SCOPED_TRACE(mixed);
    for (int lite = 0; lite < 2; ++lite)
      for (int s : LiteSections(kSideBySide, lite))
        EXPECT_NEAR(SectionValue(mixed, s, "EdgeUvalue"), SectionValue(lite == 0 ? first : second, s, "EdgeUvalue"), 1e-5)
            << "section " << s;
    EXPECT_NEAR(SectionValue(mixed, 3, "EdgeUvalue"),
                (SectionValue(first, 3, "EdgeUvalue") + SectionValue(second, 3, "EdgeUvalue")) / 2, 1e-5);
  }
}

namespace {

// The weighting of a window's stored rows of one state: the areas that tile it and its U-factor
// and visible transmittance as its rows give them.
Weighting StoredWeighting(testing_support::LibraryDb& lib, int id, int wintype, int lites, int state = 0) {
  const auto value = [&lib](const std::string& sql) {
    const std::string text = lib.Text(sql);
    return text.empty() || text == "<none>" ? 0.0 : std::stod(text);
  };
  const std::string w = std::to_string(id), chromics = std::to_string(state);
  Weighting weighting;
  weighting.area = value("SELECT Width * Height FROM Window WHERE ID = " + w + " AND ChromicsIndex = " + chromics);
  const int sections = lites > 1 ? 7 : 4;
  std::vector<double> liteEdges(static_cast<std::size_t>(lites), 0.0);
  for (int s = 0; s < sections; ++s) {
    const std::string row = " FROM FrameList WHERE ParentID = " + w + " AND [Index] = " + std::to_string(s + 1);
    const double area = value("SELECT Area" + row), edge = value("SELECT EdgeArea" + row);
    weighting.tiled += area + edge;
    weighting.u += area * value("SELECT Uvalue" + row) + edge * value("SELECT EdgeUvalue" + row);
    if (lites > 1 && s == 3) {
      liteEdges[0] += edge / 2;
      liteEdges[1] += edge / 2;
    } else {
      for (int l = 0; l < lites; ++l) {
        const std::vector<int> own = LiteSections(wintype, l);
        if (std::find(own.begin(), own.end(), s) != own.end()) liteEdges[static_cast<std::size_t>(l)] += edge;
      }
    }
  }
  for (int l = 0; l < lites; ++l) {
    const std::string lite = " FROM GlzSysList WHERE ParentID = " + w + " AND [Index] = " + std::to_string(l + 1) +
                             " AND ChromicsIndex = " + chromics;
    const std::string bars = " FROM DividerList WHERE ParentID = " + w + " AND [Index] = " + std::to_string(l + 1);
    const double glass = value("SELECT GlassArea" + lite);
    const double dividers = value("SELECT Area" + bars), dividerEdge = value("SELECT EdgeArea" + bars);
    weighting.tiled += glass + dividers + dividerEdge;
    weighting.u += glass * value("SELECT Uvalue" + lite) + dividers * value("SELECT Uvalue" + bars) +
                   dividerEdge * value("SELECT EdgeUvalue" + bars);
    weighting.vt += (glass + dividerEdge + liteEdges[static_cast<std::size_t>(l)]) * value("SELECT Tvis" + lite);
  }
  return weighting;
}

}  // namespace

// Windows whose conventions the other tests never vary: glazing bars whose correlation has a
// frame-edge row beside its divider-edge row or only a divider-edge row, small lites crowded with
// bars, horizontal windows, rows the calculation would not read. Each is calculated by the batch
// program to results that are the weighting of its own rows, or refused with its message, exit 2
// and no number of the refused run.
TEST_F(WholeWindowTest, UnusualWindowsAreTheWeightingOfTheirRowsOrRefused) {
  constexpr int kBothEdges = 952, kDividerEdgeOnly = 953, kFrame80 = 911;
  lib.db.BeginTrans();
  // Correlation 71 has a frame-edge row and a divider-edge row that disagree; 72 only a
  // divider-edge row. Edge of glass beside a divider 1 + 0.6 Uc (71) and 0.8 + 0.7 Uc (72); the
  // divider itself 1.2 + 0.3 Uc and 1.5.
  lib.Run("INSERT INTO FrameEdge (ID, Status, Timestamp, Name, Coefficient1, Coefficient2, Coefficient3, "
          "Coefficient4, Coefficient5) VALUES (71, 0, 0, 'Frame edge 71', 2.5, 0.5, 0, 0, 0)");
  lib.Run("INSERT INTO DividerEdge (ID, EdgeCorrelation, Status, Timestamp, Name, Type, GapMin, GapMax, Coefficient1, "
          "Coefficient2, Coefficient3, Coefficient4, Coefficient5, Coefficient6, Coefficient7, Coefficient8, "
          "Coefficient9) VALUES (1, 71, 0, 0, 'Divider edge 71', 1, 0, 1000, 1.0, 0, 0.6, 0, 1.2, 0, 0, 0.3, 0)");
  lib.Run("INSERT INTO DividerEdge (ID, EdgeCorrelation, Status, Timestamp, Name, Type, GapMin, GapMax, Coefficient1, "
          "Coefficient2, Coefficient3, Coefficient4, Coefficient5, Coefficient6, Coefficient7, Coefficient8, "
          "Coefficient9) VALUES (2, 72, 0, 0, 'Divider edge 72', 1, 0, 1000, 0.8, 0, 0.7, 0, 1.5, 0, 0, 0, 0)");
  rows.AddComponent("divider", {kBothEdges, 2.4f, 3.1f, 20.0f, 71, 0.0f});
  rows.AddComponent("divider", {kDividerEdgeOnly, 2.4f, 3.1f, 20.0f, 72, 0.0f});
  rows.AddComponent("frame", {kFrame80, 2.1f, 2.8f, 80.0f, 0, 0.0f});
  // The double glazing rated horizontal, for the centre values of a skylight.
  constexpr int kPlainHorizontal = 57;
  AddWindowGlazing(kPlainHorizontal, {kFlatClear3, kFlatClear3}, -1);
  lib.Run("UPDATE GlzSys SET Tilt = 0 WHERE ID = 57");
  lib.db.CommitTrans();

  struct Case {
    const char* name;
    int id, wintype;
    float width, height;
    std::vector<Lite> lites;
    int divider, frame;
    float tilt;
    std::string change;    // SQL run on the window's rows after they are made (%d: its ID)
    const char* refusal;   // the message of a window that must not be calculated
  };
  const Case cases[] = {
      {"bars, correlation with both edge rows", 31, kOneLite, kOneW, kOneH, {{kPlain, 2, 2}}, kBothEdges, kFrame, 90, "",
       nullptr},
      {"bars, correlation with a divider-edge row only", 32, kOneLite, kOneW, kOneH, {{kPlain, 1, 3}}, kDividerEdgeOnly,
       kFrame, 90, "", nullptr},
      {"bars in one of two lites, divider-edge row only", 33, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain, 2, 1}},
       kDividerEdgeOnly, kFrame, 90, "", nullptr},
      {"single glazing with bars, correlation with both edge rows", 45, kOneLite, kOneW, kOneH, {{kSingle, 1, 2}},
       kBothEdges, kFrame, 90, "", nullptr},
      {"500 x 500, 80 mm frames, 3 x 3 bars", 34, kOneLite, 500, 500, {{kPlain, 3, 3}}, kBothEdges, kFrame80, 90, "",
       nullptr},
      {"250 x 250, 80 mm frames, 1 x 1 bars", 35, kOneLite, 250, 250, {{kPlain, 1, 1}}, kBothEdges, kFrame80, 90, "",
       nullptr},
      {"250 x 250, 80 mm frames, 5 x 5 bars", 36, kOneLite, 250, 250, {{kPlain, 5, 5}}, kBothEdges, kFrame80, 90, "",
       "Window 36 (Window 36), lite 1: it is too small for its 5 x 5 dividers"},
      {"horizontal", 37, kOneLite, kOneW, kOneH, {{kPlain}}, 0, kFrame, 0, "", nullptr},
      {"vertical", 38, kOneLite, kOneW, kOneH, {{kPlain}}, 0, kFrame, 90, "", nullptr},
      {"horizontal, two lites", 39, kStacked, kOneW, kStackedH, {{kPlain}, {kTripleClear}}, 0, kFrame, 0, "", nullptr},
      {"NVisionAreas 50 with one lite row", 40, kOneLite, kOneW, kOneH, {{kPlain}}, 0, kFrame, 90,
       "UPDATE Window SET NVisionAreas = 50 WHERE ID = %d",
       "Window 40 (Window 40): the column NVisionAreas of the table Window holds 50"},
      {"a second lite row on a one-lite type", 41, kOneLite, kOneW, kOneH, {{kPlain}}, 0, kFrame, 90,
       "INSERT INTO GlzSysList (ParentID, [Index], ChromicsIndex, GlzSysID, GlzSysTimestamp) VALUES (%d, 2, 0, 53, 0)",
       "Window 41 (Window 41): the table GlzSysList holds a row of lite 2 (column Index)"},
      {"a frame row 600 mm wide", 42, kOneLite, kOneW, kOneH, {{kPlain}}, 0, kFrame, 90,
       "UPDATE FrameList SET Width = 600 WHERE ParentID = %d AND [Index] = 2",
       "Window 42 (Window 42), frame section 2: the width is 600 mm, which leaves no glass"},
  };
  lib.db.BeginTrans();
  for (const Case& c : cases) {
    rows.AddWindowWithLites(c.id, c.wintype, c.width, c.height, c.lites, c.divider ? c.divider : kDivider,
                            [&c](int) { return c.frame; });
    lib.Run("UPDATE Window SET Tilt = " + std::to_string(c.tilt) + " WHERE ID = " + std::to_string(c.id));
    if (!c.change.empty()) {
      char sql[300];
      std::snprintf(sql, sizeof sql, c.change.c_str(), c.id);
      lib.Run(sql);
    }
  }
  lib.db.CommitTrans();
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  // The centre values of the double glazing at either tilt, calculated as a glazing system.
  testing_support::ProgramRun run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-db", file, "-idStart", "52", "-idStop", "57", "-calcGlz", "-exit"}, errors);
  ASSERT_EQ(run.exitCode, 0) << run.errors;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::to_string(c.id);
    run = testing_support::SpawnProgram(F7_PROGRAM, {"-db", file, "-idStart", id, "-idStop", id, "-calcWin", "-exit"},
                                        errors);
    const int status = static_cast<int>(WindowValue(c.id, "Status"));
    if (c.refusal) {
      EXPECT_EQ(run.exitCode, 2) << run.errors;
      EXPECT_NE(run.errors.find(c.refusal), std::string::npos) << run.errors;
      EXPECT_NE(status & 0x10, 0);
      // The refused run leaves no number of its own: the former ones stay, marked out of date.
      EXPECT_FLOAT_EQ(WindowValue(c.id, "UvalWinter"), 9.5f);
      EXPECT_FLOAT_EQ(WindowValue(c.id, "SHGC"), 0.99f);
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(status & 0x10, 0);
    const int lites = static_cast<int>(c.lites.size());
    const Weighting weighting = StoredWeighting(lib, c.id, c.wintype, lites);
    EXPECT_NEAR(weighting.tiled, weighting.area, 0.5 + 1e-6 * weighting.area);
    EXPECT_NEAR(WindowValue(c.id, "UvalWinter"), weighting.u / weighting.area, 1e-5 * weighting.u / weighting.area);
    EXPECT_NEAR(WindowValue(c.id, "Tvis"), weighting.vt / weighting.area, 1e-5 * weighting.vt / weighting.area);
    for (int l = 0; l < lites; ++l) {
      SCOPED_TRACE("lite " + std::to_string(l + 1));
      // No area of a lite is negative, and every lite keeps some glass.
      EXPECT_GT(LiteValue(c.id, l, "GlassArea"), 0.0);
      EXPECT_GE(DividerValue(c.id, l, "Area"), 0.0);
      EXPECT_GE(DividerValue(c.id, l, "EdgeArea"), 0.0);
      if (c.lites[static_cast<std::size_t>(l)].nH + c.lites[static_cast<std::size_t>(l)].nV == 0) continue;
      // The edge of glass beside the bars and the bars themselves from the divider-edge table.
      const double uc = LiteValue(c.id, l, "Uvalue");
      const bool both = c.divider == kBothEdges;
      // Single glazing has no edge of glass of its own beside a bar.
      const bool single = c.lites[static_cast<std::size_t>(l)].glzsys == kSingle;
      EXPECT_NEAR(DividerValue(c.id, l, "EdgeUvalue"), single ? uc : both ? 1.0 + 0.6 * uc : 0.8 + 0.7 * uc, 1e-4);
      EXPECT_NEAR(DividerValue(c.id, l, "Uvalue"), both ? 1.2 + 0.3 * uc : 1.5, 1e-4);
    }
  }

  // A lite is calculated at its window's tilt: the horizontal window's centre is the glazing
  // rated horizontal, the vertical one's the glazing rated vertical; heat flowing up through a
  // horizontal double glazing meets more convection in its gap than across a vertical one.
  const double horizontal = Value("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 57 AND ChromicsIndex = 0");
  const double vertical = Value("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 52 AND ChromicsIndex = 0");
  EXPECT_GT(horizontal, vertical + 0.3);
  EXPECT_NEAR(LiteValue(37, 0, "Uvalue"), horizontal, 0.01 * horizontal);
  EXPECT_NEAR(LiteValue(38, 0, "Uvalue"), vertical, 0.01 * vertical);
  EXPECT_GT(WindowValue(37, "UvalWinter"), WindowValue(38, "UvalWinter") + 0.1);
  EXPECT_GT(LiteValue(39, 0, "Uvalue"), vertical + 0.3);
  // The glazing system itself keeps the tilt it is rated at.
  EXPECT_EQ(Value("SELECT Tilt FROM GlzSys WHERE ID = 52 AND ChromicsIndex = 0"), 90.0);
}

// An electrochromic product whose state 0 is a product of its own: the glazing-system
// calculation writes that product into the base layer row, and the window still finds its
// chromogenic layer and calculates every state, each the weighting of its own rows.
TEST_F(WholeWindowTest, AChromogenicWindowWhoseState0IsAProductOfItsOwnIsCalculated) {
  constexpr int kChromicGlass = 80, kChromicSystem = 58, kWindow = 43;
  lib.db.BeginTrans();
  AddElectrochromicDouble(kChromicGlass, kChromicSystem);
  rows.AddWindowWithLites(kWindow, kOneLite, kOneW, kOneH, {{kChromicSystem}}, kDivider, [](int) { return kFrame; });
  lib.db.CommitTrans();
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  testing_support::ProgramRun run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-db", file, "-idStart", "58", "-idStop", "58", "-calcGlz", "-exit"}, errors);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // The base layer row now holds state 0's own glass.
  ASSERT_EQ(Value("SELECT ID FROM GlassList WHERE ParentID = 58 AND [Index] = 1 AND ChromicsIndex = 0"), 81.0);

  run = testing_support::SpawnProgram(F7_PROGRAM, {"-db", file, "-idStart", "43", "-idStop", "43", "-calcWin", "-exit"},
                                      errors);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  double previousVt = 1.0;
  for (int state = 0; state <= 3; ++state) {
    SCOPED_TRACE("state " + std::to_string(state));
    const std::string row = " FROM Window WHERE ID = 43 AND ChromicsIndex = " + std::to_string(state);
    ASSERT_EQ(lib.Count("SELECT COUNT(*)" + row), 1);
    EXPECT_EQ(static_cast<int>(Value("SELECT Status" + row)) & 0x10, 0);
    const double u = Value("SELECT UvalWinter" + row), vt = Value("SELECT Tvis" + row);
    const Weighting weighting = StoredWeighting(lib, kWindow, kOneLite, 1, state);
    EXPECT_NEAR(weighting.tiled, weighting.area, 0.5 + 1e-6 * weighting.area);
    EXPECT_NEAR(u, weighting.u / weighting.area, 1e-5 * u);
    EXPECT_NEAR(vt, weighting.vt / weighting.area, 1e-5 * vt);
    // Each state's lite holds that state's glazing: darker states let less light through.
    const double centreVt = Value("SELECT Tvis FROM GlzSys WHERE ID = 58 AND ChromicsIndex = " + std::to_string(state));
    EXPECT_NEAR(Value("SELECT Tvis FROM GlzSysList WHERE ParentID = 43 AND ChromicsIndex = " + std::to_string(state)),
                centreVt, 1e-3);
    EXPECT_LT(vt, previousVt);
    previousVt = vt;
  }

  // The glazing system's report covers the state the output names.
  std::map<int, std::string> reports;
  for (int state : {0, 2}) {
    const std::string output = (lib.dir.path / ("report" + std::to_string(state) + ".txt")).string();
    run = testing_support::SpawnProgram(F7_PROGRAM,
                                        {"-db", file, "-ChromogenicStateIndex", std::to_string(state), "-glzReport",
                                         "Detailed", "-GlzSysIDStart", "58", "-GlzSysIDStop", "58", "-Output", output,
                                         "-exit"},
                                        errors);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::ifstream in(output);
    reports[state].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Its layer table lists the state's own glass, its optics are the state's.
    const std::string own = "EC state " + std::to_string(state), other = "EC state " + std::to_string(2 - state);
    EXPECT_NE(reports[state].find(own), std::string::npos) << reports[state];
    EXPECT_EQ(reports[state].find(other), std::string::npos) << reports[state];
    char vt[40];
    // The head prints with the shown decimals (3 by default).
    std::snprintf(vt, sizeof vt, "Vtc     : %.3f",
                  Value("SELECT Tvis FROM GlzSys WHERE ID = 58 AND ChromicsIndex = " + std::to_string(state)));
    EXPECT_NE(reports[state].find(vt), std::string::npos) << vt << "\n" << reports[state];
  }

  // A glazing system marked chromogenic without a chromogenic layer calculates no state: its
  // window is refused rather than left with results that pass for current.
  lib.db.BeginTrans();
  AddWindowGlazing(59, {kFlatClear3, kFlatClear3}, -1);
  lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = 59");
  rows.AddWindowWithLites(44, kOneLite, kOneW, kOneH, {{59}}, kDivider, [](int) { return kFrame; });
  lib.db.CommitTrans();
  run = testing_support::SpawnProgram(F7_PROGRAM, {"-db", file, "-idStart", "44", "-idStop", "44", "-calcWin", "-exit"},
                                      errors);
  EXPECT_EQ(run.exitCode, 2) << run.errors;
  EXPECT_NE(run.errors.find("Window 44 (Window 44): the glazing system 59 of lite 1 is marked chromogenic"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(static_cast<int>(WindowValue(44, "Status")) & 0x10, 0);
  EXPECT_FLOAT_EQ(WindowValue(44, "UvalWinter"), 9.5f);
}

// A two-lite window with one lite on an electrochromic system and the other on a plain one:
// every state is calculated, the electrochromic lite in that state and the plain lite on its
// only row, each state row the weighting of its own rows. In the state whose glass is the
// plain system's, the window is the window of two plain lites.
TEST_F(WholeWindowTest, AChromogenicLiteBesideAPlainLiteIsCalculatedInEveryState) {
  constexpr int kChromicGlass = 80, kChromicSystem = 58, kStateOneSystem = 57;
  constexpr int kMixed = 45, kMixedSwapped = 46, kAllPlain = 47, kAllPlainSwapped = 48;
  lib.db.BeginTrans();
  AddElectrochromicDouble(kChromicGlass, kChromicSystem);
  // The plain system is the electrochromic one in state 1.
  AddWindowGlazing(kStateOneSystem, {kChromicGlass + 2, kFlatClear3}, -1);
  // The edges of the plain lite (sections 2, 4 and 6) depend on its glazing; the others do not,
  // as the frame rows are shared by the states.
  const std::map<int, int> frames = {{0, kFrame}, {1, kFrame + 1}, {3, kFrame}, {5, kFrame + 1},
                                     {2, kFrame + 2}, {4, kFrame + 3}, {6, kFrame + 2}};
  const std::map<int, int> swapped = {{0, kFrame + 2}, {1, kFrame + 3}, {3, kFrame}, {5, kFrame + 2},
                                      {2, kFrame}, {4, kFrame + 1}, {6, kFrame + 1}};
  AddWindow(kMixed, kSideBySide, kSideW, kOneH, {{kChromicSystem}, {kStateOneSystem}}, frames);
  AddWindow(kMixedSwapped, kSideBySide, kSideW, kOneH, {{kStateOneSystem}, {kChromicSystem}}, swapped);
  AddWindow(kAllPlain, kSideBySide, kSideW, kOneH, {{kStateOneSystem}, {kStateOneSystem}}, frames);
  AddWindow(kAllPlainSwapped, kSideBySide, kSideW, kOneH, {{kStateOneSystem}, {kStateOneSystem}}, swapped);
  lib.db.CommitTrans();
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  testing_support::ProgramRun run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-db", file, "-idStart", "57", "-idStop", "58", "-calcGlz", "-exit"}, errors);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  run = testing_support::SpawnProgram(F7_PROGRAM, {"-db", file, "-idStart", "45", "-idStop", "48", "-calcWin", "-exit"},
                                      errors);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors.find("refers to deleted records"), std::string::npos) << run.errors;
  // The plain system keeps its one row.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 57"), 1);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 57 AND ChromicsIndex <> 0"), 0);

  const auto stateValue = [&](int id, int state, const std::string& column) {
    return Value("SELECT " + column + " FROM Window WHERE ID = " + std::to_string(id) +
                 " AND ChromicsIndex = " + std::to_string(state));
  };
  const auto liteValue = [&](int id, int lite, int state, const std::string& column) {
    return Value("SELECT " + column + " FROM GlzSysList WHERE ParentID = " + std::to_string(id) + " AND [Index] = " +
                 std::to_string(lite + 1) + " AND ChromicsIndex = " + std::to_string(state));
  };
  struct Case {
    int id, chromicLite, plain;
  };
  for (const Case& c : {Case{kMixed, 0, kAllPlain}, Case{kMixedSwapped, 1, kAllPlainSwapped}}) {
    const int id = c.id, chromicLite = c.chromicLite;
    const double plainU = WindowValue(c.plain, "UvalWinter"), plainShgc = WindowValue(c.plain, "SHGC"),
                 plainVt = WindowValue(c.plain, "Tvis");
    ASSERT_GT(plainU, 0.0);
    const int plainLite = 1 - chromicLite;
    double previousVt = 1.0;
    for (int state = 0; state <= 3; ++state) {
      SCOPED_TRACE("window " + std::to_string(id) + " state " + std::to_string(state));
      ASSERT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ID = " + std::to_string(id) +
                          " AND ChromicsIndex = " + std::to_string(state)),
                1);
      EXPECT_EQ(static_cast<int>(stateValue(id, state, "Status")) & 0x10, 0);
      const double u = stateValue(id, state, "UvalWinter"), vt = stateValue(id, state, "Tvis");
      const Weighting weighting = StoredWeighting(lib, id, kSideBySide, 2, state);
      EXPECT_NEAR(weighting.tiled, weighting.area, 0.5 + 1e-6 * weighting.area);
      EXPECT_NEAR(u, weighting.u / weighting.area, 1e-5 * u);
      EXPECT_NEAR(vt, weighting.vt / weighting.area, 1e-5 * vt);
      // The chromogenic lite holds the state's glazing, the plain lite its own in every state.
      EXPECT_NEAR(liteValue(id, chromicLite, state, "Tvis"),
                  Value("SELECT Tvis FROM GlzSys WHERE ID = 58 AND ChromicsIndex = " + std::to_string(state)), 1e-3);
      for (const char* column : {"Uvalue", "SHGC", "Tvis"})
        EXPECT_NEAR(liteValue(id, plainLite, state, column), LiteValue(c.plain, plainLite, column), 1e-4) << column;
      EXPECT_LT(vt, previousVt);
      previousVt = vt;
    }
    // State 1 is the all-plain window.
    EXPECT_NEAR(stateValue(id, 1, "UvalWinter"), plainU, 1e-4 * plainU);
    EXPECT_NEAR(stateValue(id, 1, "SHGC"), plainShgc, 1e-4);
    EXPECT_NEAR(stateValue(id, 1, "Tvis"), plainVt, 1e-4);
  }
}

// A chromogenic lite with a switching state beside a lite on a plain system: an electrochromic
// product of five states with its switching row at 2.5 V (used, ModelOptions 6), and a
// thermochromic one of five states, each in either lite. -calcWin calculates the switching
// state too (the plain lite on its only row, as in the measured states): the window's row of
// it is the weighting of its own rows, the plain lite holds its own results, and the
// electrochromic switching state lies between its neighbouring states.
TEST_F(WholeWindowTest, AChromogenicLiteWithASwitchingStateBesideAPlainLiteIsCalculated) {
  constexpr int kEcGlass = 80, kTcGlass = 90, kEcSystem = 58, kTcSystem = 59;
  lib.db.BeginTrans();
  const auto product = [&](int glass, int kind, const char* type, float step) {
    AddFlatGlass(glass, "Chromogenic " + std::to_string(glass), 6.0f, 0.7f, 0.1f, 0.84f, 45);
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = " + std::to_string(kind) +
            " WHERE NFRC_ID = " + std::to_string(glass));
    for (int state = 0; state < 5; ++state) {
      AddFlatGlass(glass + 1 + state, "State " + std::to_string(state), 6.0f, 0.7f - 0.12f * state, 0.1f, 0.84f, 45);
      lib.Run("INSERT INTO Chromogenics (ParentID, Index, GlzID, PropertyValue, PropertyType) VALUES (" +
              std::to_string(100 + glass) + ", " + std::to_string(state) + ", " + std::to_string(100 + glass + 1 + state) +
              ", " + std::to_string(step * state) + ", '" + type + "')");
    }
  };
  product(kEcGlass, 9, "Volts", 1.0f);
  lib.Run("INSERT INTO Chromogenics (ParentID, Index, GlzID, PropertyValue, PropertyType) VALUES (180, -1, -1, 2.5, 'Volts')");
  product(kTcGlass, 10, "Temp", 15.0f);
  AddWindowGlazing(kEcSystem, {kEcGlass, kFlatClear3}, -1);
  lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID = 58");
  AddWindowGlazing(kTcSystem, {kTcGlass, kFlatClear3}, -1);
  lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = 59");
  struct Case {
    int id, chromicSystem, chromicLite;
  };
  const Case cases[] = {{45, kEcSystem, 0}, {46, kEcSystem, 1}, {47, kTcSystem, 0}, {48, kTcSystem, 1}};
  for (const Case& c : cases) {
    std::vector<Lite> lites = {{kPlain}, {kPlain}};
    lites[static_cast<std::size_t>(c.chromicLite)] = {c.chromicSystem};
    AddWindow(c.id, kSideBySide, kSideW, kOneH, lites, {});
  }
  AddWindow(49, kSideBySide, kSideW, kOneH, {{kPlain}, {kPlain}}, {});
  lib.db.CommitTrans();
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  testing_support::ProgramRun run = testing_support::SpawnProgram(
      F7_PROGRAM, {"-db", file, "-idStart", "45", "-idStop", "49", "-calcWin", "-exit"}, errors);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors.find("refers to deleted records"), std::string::npos) << run.errors;
  const auto stateValue = [&](int id, int state, const std::string& column) {
    return Value("SELECT " + column + " FROM Window WHERE ID = " + std::to_string(id) +
                 " AND ChromicsIndex = " + std::to_string(state));
  };
  const auto liteValue = [&](int id, int lite, int state, const std::string& column) {
    return Value("SELECT " + column + " FROM GlzSysList WHERE ParentID = " + std::to_string(id) + " AND [Index] = " +
                 std::to_string(lite + 1) + " AND ChromicsIndex = " + std::to_string(state));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.id));
    ASSERT_EQ(lib.Count("SELECT COUNT(*) FROM Window WHERE ChromicsIndex = -1 AND ID = " + std::to_string(c.id)), 1);
    EXPECT_EQ(static_cast<int>(stateValue(c.id, -1, "Status")) & 0x10, 0);
    const double u = stateValue(c.id, -1, "UvalWinter"), vt = stateValue(c.id, -1, "Tvis");
    ASSERT_GT(u, 0.0);
    const Weighting weighting = StoredWeighting(lib, c.id, kSideBySide, 2, -1);
    EXPECT_NEAR(weighting.tiled, weighting.area, 0.5 + 1e-6 * weighting.area);
    EXPECT_NEAR(u, weighting.u / weighting.area, 1e-5 * u);
    EXPECT_NEAR(vt, weighting.vt / weighting.area, 1e-5 * vt);
    // The plain lite in the switching state is the plain lite of the all-plain window.
    const int plainLite = 1 - c.chromicLite;
    for (const char* column : {"Uvalue", "SHGC", "Tvis"})
      EXPECT_NEAR(liteValue(c.id, plainLite, -1, column), LiteValue(49, plainLite, column), 1e-4) << column;
    if (c.chromicSystem == kEcSystem) {
      // 2.5 V lies between the states at 2 and 3 V.
      EXPECT_LT(vt, stateValue(c.id, 2, "Tvis"));
      EXPECT_GT(vt, stateValue(c.id, 3, "Tvis"));
    }
  }
}
