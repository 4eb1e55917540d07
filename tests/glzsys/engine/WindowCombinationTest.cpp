/*
 * Checks how the U-factor, SHGC, SC and visible transmittance of a whole window are combined from
 * its glazing, edge, frame and divider zones. FillWindow puts a window and its tables into the
 * shared model, CombineWindow works on them for case 0 (winter U-factor) or case 1 (summer, with
 * solar values), and the results and status land in the model's window. The edge correlations are
 * also called directly; they read the gap from the current glazing system, which has to be set
 * first. Messages are captured by a scripted user interface.
 */
#include "glzsys/engine/WindowCombination.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/ScriptedUserInterface.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/EngineDebugFiles.h"

namespace {

// Correlation 0 means the edge uses uEdge as given; another number is looked up in the edge
// correlation table. Pfd and wetted length matter as a ratio, which scales the frame's solar gain.
F4FrameRecord Frame(int id, float u, float uEdge, int correlation, float abs, float pfd, float wetted) {
  F4FrameRecord f;
  f.ID = id;
  f.Uval = u;
  f.U_edge = uEdge;
  f.EdgeCorrelation = correlation;
  f.Abs = abs;
  f.Pfd = pfd;
  f.WettedLength = wetted;
  return f;
}

// A double glazing in a window with three frame sections and a divider.
void FillWindow(int layers = 2) {
  // Refilling gives a test a fresh window and fresh tables, since the model outlives each test.
  // Current and DividerEdges are not touched here, so tests that use them set them.
  F4Model& model = TheF4Model();
  F4GlzSysRecord r;
  r.ID = 7;
  r.NLayers = layers;
  r.GapWidth[0] = 12.7f;
  r.UvalCenterWinter = 2.7f;
  r.UvalCenterSummer = 2.6f;
  r.SHGC = 0.7f;
  r.SCSummer = 0.8f;
  r.Tvis = 0.78f;
  r.HoutSummer = 20.0f;
  model.GlzSysTable[0] = r;
  // An ID of -1 ends the table, so later entries are not searched.
  model.GlzSysTable[1].ID = -1;
  model.Frames[0] = Frame(1, 2.0f, 3.0f, 0, 0.5f, 50.0f, 50.0f);
  model.Frames[1] = Frame(2, 4.0f, 9.0f, 5, 0.4f, 60.0f, 40.0f);
  model.Frames[2].ID = -1;
  model.Dividers[0] = Frame(4, 2.5f, 2.9f, 0, 0.3f, 20.0f, 20.0f);
  model.Dividers[1].ID = -1;
  F4FrameEdgeRecord edge;
  edge.ID = 5;
  edge.Coefficient = {1.0f, 0.5f, 0.0f, 0.01f, 0.0f};
  model.FrameEdges = {edge};
  F4WindowRecord w;
  w.ID = 30;
  w.NGlazingSystems = 1;
  w.NFrames = 4;
  // The fourth section has no frame; its ID and both of its areas are 0.
  w.FrameIDs[0] = {1, 1, 2, 0};
  auto& e = w.GlazingSystem[0];
  e.GlazingSystemID = 7;
  e.DividerID = 4;
  // Zone areas are in square millimetres and the window's area is in square metres. The zones add
  // up to 980000, matching 0.98 below, so a change to one area needs a change to the total.
  e.Area = 800000.0f;
  e.FrameArea = {40000.0f, 40000.0f, 30000.0f, 0.0f};
  e.FrameEdgeArea = {20000.0f, 20000.0f, 15000.0f, 0.0f};
  e.DividerArea = 10000.0f;
  e.DividerEdgeArea = 5000.0f;
  w.Area = 0.98f;
  model.Window = w;
}

}  // namespace

// Both cases against the area-weighted sums worked by hand.
TEST(WindowCombination, AreaWeightedSumsMatchAHandSum) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FillWindow();
  CombineWindow(0);
  // Frame 2's edge: 1 + 0.5 Uc + 0.01 g with the average gap 12.7 mm.
  const double edge2 = 1.0 + 0.5 * 2.7 + 0.01 * 12.7;
  const double u = (2.5 * 10000 + 2.7 * 800000 + 2.9 * 5000 + 2 * (3.0 * 20000 + 2.0 * 40000) + edge2 * 15000 +
                    4.0 * 30000) /
                   980000.0;
  EXPECT_NEAR(TheF4Model().Window.Uvalue[0], u, 1e-5);
  // The winter case yields a U-factor and leaves the shading coefficient at 0.
  EXPECT_EQ(TheF4Model().Window.SC[0], 0.0f);
  EXPECT_EQ(TheF4Model().Window.Status & kF4StatusInvalid, 0);

  CombineWindow(1);
  const double edge2s = 1.0 + 0.5 * 2.6 + 0.01 * 12.7;
  const double us = (2.5 * 10000 + 2.6 * 800000 + 2.9 * 5000 + 2 * (3.0 * 20000 + 2.0 * 40000) + edge2s * 15000 +
                     4.0 * 30000) /
                    980000.0;
  EXPECT_NEAR(TheF4Model().Window.Uvalue[1], us, 1e-5);
  // Edge-of-glass areas count as glazing for the solar and visible values, which makes 860000.
  const double vision = 800000 + 20000 + 20000 + 15000 + 5000;
  // Frame SHGC = Abs U / hout x Pfd / wetted length.
  const double f1 = 0.5 * 2.0 / 20 * 1.0, f2 = 0.4 * 4.0 / 20 * 1.5, d = 0.3 * 2.5 / 20 * 1.0;
  const double frames = 10000 * d + 2 * 40000 * f1 + 30000 * f2;
  EXPECT_NEAR(TheF4Model().Window.SHGC[1], (0.7 * vision + frames) / 980000.0, 1e-6);
  EXPECT_NEAR(TheF4Model().Window.Tvis, 0.78 * vision / 980000.0, 1e-6);
  // SC: the frames' SHGC over SHGC/SC of the glazing.
  EXPECT_NEAR(TheF4Model().Window.SC[1], (0.8 * vision + frames / (0.7 / 0.8)) / 980000.0, 1e-6);
  EXPECT_NEAR(TheF4Model().Window.FrameSHGC, frames / 980000.0, 1e-6);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
}

TEST(WindowCombination, SingleGlazingUsesTheCentreValueForEveryEdge) {
  FillWindow(1);
  TheF4Model().GlzSysTable[0].GapWidth[0] = 0.0f;
  CombineWindow(0);
  // With one layer the edge values 3.0, 2.9 and the correlation are all ignored: 2.7 applies to
  // 860000 of glass and edges, giving about 2.681.
  const double u = (2.5 * 10000 + 2.7 * (800000 + 5000 + 20000 + 20000 + 15000) + 2.0 * 80000 + 4.0 * 30000) / 980000.0;
  EXPECT_NEAR(TheF4Model().Window.Uvalue[0], u, 1e-5);
}

TEST(WindowCombination, MissingRecordsAndCorrelationsMarkTheWindowInvalid) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FillWindow();
  TheF4Model().Window.FrameIDs[0][1] = 99;
  CombineWindow(0);
  EXPECT_NE(TheF4Model().Window.Status & kF4StatusInvalid, 0);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  // Compared by its beginning, because the message may end in padding.
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text.rfind("Cannot find Frame record 99", 0), 0u);

  // An empty frame-edge table: every lookup fails, with message 116 in the U-factor case only.
  FillWindow();
  TheF4Model().FrameEdges.clear();
  CombineWindow(0);
  EXPECT_NE(TheF4Model().Window.Status & kF4StatusInvalid, 0);
  EXPECT_EQ(ui.CallsOf("MessageBox").back().text, "Unknown Edge of Glass correlation");
  FillWindow();
  TheF4Model().FrameEdges.clear();
  CombineWindow(1);
  EXPECT_NE(TheF4Model().Window.Status & kF4StatusInvalid, 0);
  // Still two messages, one for the missing frame and one for the winter case, so the summer case
  // marked the window invalid silently.
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 2u);

  FillWindow();
  // A negative U-factor in a frame record also makes the window invalid.
  TheF4Model().Frames[0].Uval = -1.0f;
  CombineWindow(0);
  EXPECT_NE(TheF4Model().Window.Status & kF4StatusInvalid, 0);
}

TEST(WindowCombination, FrameEdgeCorrelationOfTheCurrentSystem) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FillWindow();
  // The correlation takes its gap width, 12.7 mm, from the current system and not from an
  // argument.
  TheF4Model().Current = TheF4Model().GlzSysTable[0];
  const F4FrameRecord frame = TheF4Model().Frames[1];
  EXPECT_NEAR(CalcFrameEdgeU(&frame, true, 2.0f), 1.0 + 1.0 + 0.127, 1e-5);
  // Without a frame the centre value passed in comes back unchanged.
  EXPECT_EQ(CalcFrameEdgeU(nullptr, true, 2.0f), 2.0f);
  F4FrameRecord imported = frame;
  // Kind 10 returns the stored edge value 9.0 even though correlation 5 exists.
  imported.Kind = 10;
  EXPECT_EQ(CalcFrameEdgeU(&imported, true, 2.0f), 9.0f);
  F4FrameRecord unknown = frame;
  unknown.EdgeCorrelation = 6;
  // No row has ID 6, so the result is -1; the second argument decides whether a message is shown.
  EXPECT_EQ(CalcFrameEdgeU(&unknown, false, 2.0f), -1.0f);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
  EXPECT_EQ(CalcFrameEdgeU(&unknown, true, 2.0f), -1.0f);
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
}

// Divider correlation of Type 2: (first gap - 4.826) / 2; exactly 4.826 mm is 0 without the
// range warning, which is shown once per calculation.
TEST(WindowCombination, DividerCorrelationRangeWarningOncePerCalculation) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FillWindow();
  F4Model& model = TheF4Model();
  model.Current = model.GlzSysTable[0];
  model.Current.GapWidth[0] = 4.826f;
  F4DividerEdgeRecord row;
  row.EdgeCorrelation = 3;
  row.Type = 2;
  row.GapMax = 5.0f;
  // The first call below works out with the coefficients at indexes 0 to 2, the second with those
  // at 4, 5 and 7, so the groups have different values.
  row.Coefficient = {1.0f, 0.1f, 0.5f, 0.0f, 2.0f, 0.2f, 0.0f, 0.1f, 0.0f};
  model.DividerEdges = {row};
  F4FrameRecord divider = model.Dividers[0];
  divider.EdgeCorrelation = 3;
  // The warning's shown-once state lasts between calculations, so an earlier test could otherwise
  // suppress it here.
  ResetWindowCombinationWarnings();
  EXPECT_NEAR(CalcDividerEdgeU(&divider, 1, 0.0f, 2.0f), 1.0 + 0.5 * 2.0, 1e-5);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
  model.Current.GapWidth[0] = 20.0f;  // (20 - 4.826) / 2 beyond the last range
  // The gap term is 15.174 / 2 = 7.587, above GapMax 5, yet a value is still returned: 2 + 1.5174
  // + 0.2 = 3.7174.
  EXPECT_NEAR(CalcDividerEdgeU(&divider, 0, 0.0f, 2.0f), 2.0 + 0.2 * 7.587 + 0.1 * 2.0, 1e-4);
  // Also out of range, but the warning has already been shown, so the count below stays at one.
  CalcDividerEdgeU(&divider, 1, 0.0f, 2.0f);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "WARNING: Divider Edge calculation out of range for gap width.");
}

// While the solver is debugged the combination writes its zones into the trace: the U-factor
// and area of every zone and the window's total, which is the area-weighted sum of them.
TEST(WindowCombination, DebugTraceListsEveryZoneAndTheTotal) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FillWindow();
  std::FILE* trace = std::tmpfile();
  ASSERT_NE(trace, nullptr);
  SetEngineTraceFile(trace);
  CombineWindow(0);
  // Detached before the file is closed, so the engine does not keep a pointer to a closed stream.
  SetEngineTraceFile(nullptr);
  // A stream that was written must be repositioned before it is read.
  std::rewind(trace);
  std::string text;
  for (int c = std::fgetc(trace); c != EOF; c = std::fgetc(trace)) text.push_back(static_cast<char>(c));
  std::fclose(trace);
  EXPECT_NE(text.find("Run "), std::string::npos) << text;
  EXPECT_NE(text.find("\nEnvcond:Uvalue     Window: 30 "), std::string::npos) << text;
  EXPECT_NE(text.find("IG unit 1: "), std::string::npos) << text;
  EXPECT_NE(text.find("\nUfr1 =  2.000   Area= 40000.000\nUed1 =  3.000   Area= 20000.000"), std::string::npos) << text;
  // The empty fourth section is still listed, with zeros.
  EXPECT_NE(text.find("\nUfr4 =  0.000   Area= 0.000"), std::string::npos) << text;
  EXPECT_NE(text.find("\nUdiv =  2.500   Area= 10000.000\nUdedg=  2.900   Area= 5000.000\nUcen =  2.700   Area= "
                      "800000.000"),
            std::string::npos)
      << text;
  char total[64];
  std::snprintf(total, sizeof total, "\nUtot =  %5.3f   Area= 0.980\n", TheF4Model().Window.Uvalue[0]);
  EXPECT_NE(text.find(total), std::string::npos) << text;
  // Without debugging nothing is traced.
  EXPECT_EQ(EngineTraceFile(), nullptr);
}

// Two lites of one glazing system: each is combined with its own table entry (its own size
// gives it its own centre U-factor), not with the first entry of that ID.
TEST(WindowCombination, TwoLitesOfOneSystemKeepTheirOwnCentreValues) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FillWindow();
  F4Model& model = TheF4Model();
  model.GlzSysTable[1] = model.GlzSysTable[0];
  model.GlzSysTable[1].UvalCenterWinter = 2.9f;
  // The copy above overwrote the end marker at index 1, so it moves to index 2.
  model.GlzSysTable[2].ID = -1;
  F4WindowRecord& w = model.Window;
  w.NGlazingSystems = 2;
  w.NFrames = 7;
  w.GlazingSystem[1] = w.GlazingSystem[0];
  // With no dividers, just glass, frames and frame edges enter the sum.
  w.GlazingSystem[0].DividerID = w.GlazingSystem[1].DividerID = 0;
  w.GlazingSystem[0].DividerArea = w.GlazingSystem[1].DividerArea = 0.0f;
  w.GlazingSystem[0].DividerEdgeArea = w.GlazingSystem[1].DividerEdgeArea = 0.0f;
  w.FrameIDs[0] = w.FrameIDs[1] = {1, 1, 1, 1};
  for (auto& e : w.GlazingSystem) {
    e.FrameArea = {40000.0f, 40000.0f, 40000.0f, 20000.0f};
    e.FrameEdgeArea = {20000.0f, 20000.0f, 20000.0f, 10000.0f};
  }
  // Each lite covers 1010000 square millimetres, so the window has 2.02 square metres.
  w.Area = 2 * (800000.0f + 140000.0f + 70000.0f) * 1e-6f;
  CombineWindow(0);
  const double lite = 2.0 * 140000 + 3.0 * 70000;
  // The expected value is 5460000 / 2020000, about 2.703; using the first entry's 2.7 for both
  // lites would give about 2.624.
  const double u = (lite + 2.7 * 800000 + lite + 2.9 * 800000) / (w.Area * 1e6);
  EXPECT_NEAR(w.Uvalue[0], u, 1e-5);
  EXPECT_EQ(w.Status & kF4StatusInvalid, 0);
}
