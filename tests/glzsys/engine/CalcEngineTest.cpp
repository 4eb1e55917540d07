#include "glzsys/engine/CalcEngine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "base/ScriptedUserInterface.h"

using namespace enginetest;

namespace {

struct Case {
  int layers;
  float gap;
  float u;
  float shgc;
};

}  // namespace

// Centre-of-glass values of clear glazings under NFRC 100 / 200 with fixed flat optics.
TEST(CalcEngine, ClearGlazingsGiveTheirKnownUAndShgc) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  for (const Case c : {Case{1, 0.0f, 5.9f, 0.86f}, Case{2, 12.7f, 2.73f, 0.76f}}) {
    SCOPED_TRACE(c.layers);
    FillClearSystem(c.layers, c.gap);
    ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
    const F4GlzSysRecord& r = TheF4Model().Current;
    EXPECT_NEAR(r.UvalCenterWinter, c.u, 0.03 * c.u);
    EXPECT_NEAR(r.SHGC, c.shgc, 0.02);
    EXPECT_NEAR(r.RelHeatGain, 7.78f * r.UvalCenterSummer + 630.9f * r.SCSummer, 1e-3);
    EXPECT_EQ(r.Status & kF4StatusInvalid, 0);
    // The record keeps the conditions and the films of both runs.
    EXPECT_FLOAT_EQ(r.ToutWinter, -18.0f);
    EXPECT_FLOAT_EQ(r.SolarSummer, 783.0f);
    EXPECT_NEAR(r.HoutWinter, r.HCoutWinter + r.HRoutWinter, 1e-4);
    EXPECT_NEAR(r.Thickness, 3.0f * c.layers + c.gap, 1e-4);
    // Indoor surface warmer than outdoor in winter.
    const auto last = static_cast<std::size_t>(c.layers - 1);
    EXPECT_GT(r.LayerResults[last].T2Uval, r.LayerResults[0].T1Uval);
  }
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
}

TEST(CalcEngine, NoSummerSunGivesMinusOneShgcAndSc) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(2, 12.7f);
  TheF4Model().Env.Case[1].Solar = 0.0f;
  ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
  const F4GlzSysRecord& r = TheF4Model().Current;
  EXPECT_EQ(r.SHGC, -1.0f);
  EXPECT_EQ(r.SCSummer, -1.0f);
  EXPECT_NEAR(r.RelHeatGain, 7.78f * r.UvalCenterSummer - 630.9f, 1e-3);
}

TEST(CalcEngine, WinterSunIsSetToZeroWithAWarning) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(2, 12.7f);
  ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
  const float u = TheF4Model().Current.UvalCenterWinter;
  FillClearSystem(2, 12.7f);
  TheF4Model().Env.Case[0].Solar = 500.0f;
  ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
  EXPECT_FLOAT_EQ(TheF4Model().Current.UvalCenterWinter, u);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text,
            "Incorrect Environmental Condition: Solar radiation for U-factor calculation will be set to zero");
}

// Errors (1..1000) stop the run and mark the record invalid; warnings keep the results.
TEST(CalcEngine, SolverErrorsStopTheRunAndAreShownWithTheirText) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(2, 12.7f);
  TheF4Model().Current.GapPressure[0] = 0.0f;  // code 27
  EXPECT_EQ(RunF4CalcForGlzSysEngine(1, 0), 0);
  EXPECT_NE(TheF4Model().Current.Status & kF4StatusInvalid, 0);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text,
            "Glazing System 7. Calculation Error: Environment or gap encountered with a pressure less than or "
            "equal to zero");
}

TEST(CalcEngine, ALayerWithUndefinedDataIsRefused) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(1, 0.0f);
  TheF4Model().Current.Layer[0].Status = 0x80;
  EXPECT_EQ(RunF4CalcForGlzSysEngine(1, 0), 0);
  EXPECT_EQ(optics.calls, 0);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Glass record 103 has undefined data. Go to Glass Library to edit.");
}

TEST(CalcEngine, OpticsWarningKeepsResultsAndSetsItsBit) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(1, 0.0f);
  optics.result = 1;
  ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
  EXPECT_NE(TheF4Model().Current.Status & kF4StatusOpticsWarning, 0);
  optics.result = 2;
  FillClearSystem(1, 0.0f);
  EXPECT_EQ(RunF4CalcForGlzSysEngine(1, 0), 0);
  EXPECT_NE(TheF4Model().Current.Status & kF4StatusInvalid, 0);
}

// A solver error stops the run and is shown even after an optics warning.
TEST(CalcEngine, SolverErrorAfterAnOpticsWarningStopsTheRun) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(1, 0.0f);
  optics.result = 1;
  TheF4Model().Current.Tilt = 200.0f;
  EXPECT_EQ(RunF4CalcForGlzSysEngine(1, 0), 0);
  EXPECT_NE(TheF4Model().Current.Status & kF4StatusInvalid, 0);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Glazing System 7. Calculation Error: Tilt angle is out of range");
}

TEST(CalcEngine, ASystemWithoutLayersRunsAsOneDummyLayer) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(1, 0.0f);
  F4GlzSysRecord& r = TheF4Model().Current;
  r.NLayers = 0;
  r.Keff = 0.05f;
  r.Thickness = 20.0f;
  ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1) << (ui.calls.empty() ? std::string() : ui.calls[0].text);
  EXPECT_EQ(optics.calls, 0);
  EXPECT_EQ(r.Tsol, 0.0f);
  // 1 / (1/26 + 0.02/0.05 + 1/h_in): well below the bare films' value.
  EXPECT_GT(r.UvalCenterWinter, 1.5f);
  EXPECT_LT(r.UvalCenterWinter, 2.2f);
  EXPECT_NEAR(TheEngineState().Solver.emis[0], 0.9f, 1e-6);
}

// The angular tables: entry m holds angle index m, entry 10 the hemispherical value.
TEST(CalcEngine, AngularRunFillsTheTablesAndTheirHemisphericalEntry) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  EngineOptics o;
  int angle = 0;
  o.prepareAngle = [&](int m) { angle = m; };
  o.run = [&](EngineOpticsRequest& request) {
    EXPECT_EQ(request.angleIndex, angle);
    FlatOptics(TheF4Model().Current);
    TheF4Model().Current.Tsol = 0.8f * std::cos(static_cast<float>(angle) * 0.1745329f);
    return 0;
  };
  const EngineOptics previous = SetEngineOptics(o);
  FillClearSystem(1, 0.0f);
  TheEngineState().AngularShgcRequested = true;
  ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
  const auto& t = TheEngineState().Angular[0];
  EXPECT_NEAR(t.Tsol[0], 0.8f, 1e-6);
  EXPECT_NEAR(t.Tsol[9], 0.0f, 1e-6);
  // 2 integral of 0.8 cos x sin x cos x over 0..pi/2 = 2 x 0.8 / 3, less the trapezoid error.
  EXPECT_NEAR(t.Tsol[10], 1.6f / 3.0f, 0.01f);
  // SHGC solved per angle, falling with the angle.
  EXPECT_GT(t.SHGC[0], t.SHGC[5]);
  EXPECT_GT(t.SHGC[5], t.SHGC[9]);
  EXPECT_NEAR(t.SHGC[0], TheF4Model().Current.SHGC, 1e-6);
  TheEngineState().AngularShgcRequested = false;
  SetEngineOptics(previous);
}

TEST(CalcEngine, WithoutOpticsARunIsRefused) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  const EngineOptics previous = SetEngineOptics({});
  FillClearSystem(1, 0.0f);
  EXPECT_EQ(RunF4CalcForGlzSysEngine(1, 0), 0);
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  SetEngineOptics(previous);
}

// Deflection model 1 with the fill conditions equal to the mean ones keeps the gap.
TEST(CalcEngine, DeflectionResultsAreStoredInMillimetres) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(2, 12.7f);
  F4GlzSysRecord& r = TheF4Model().Current;
  r.DeflectionModel = 1;
  r.Pa = r.Pini = 101325.0;
  r.Tini = 30.0;
  for (int k = 0; k < 2; ++k) {
    r.YoungsModulus[static_cast<std::size_t>(k)] = 7.2e10;
    r.PoissonsRatio[static_cast<std::size_t>(k)] = 0.22;
  }
  ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
  // Filled warm: the gap narrows under the cold winter case.
  EXPECT_LT(r.DeflectedGapWidth[0], 12.7);
  EXPECT_GT(r.DeflectedGapWidth[0], 8.0);
  EXPECT_GT(r.LayerDeflection[0], 0.0);  // the outer pane bows inwards
  EXPECT_EQ(r.Status & (kF4StatusCollapsedWinter | kF4StatusCollapsedSummer), 0);
}

// Measured deflected width 0: the panes touch (2001); the results stand and the case's
// collapse bit is set.
TEST(CalcEngine, CollapsedPanesKeepResultsAndSetTheirBits) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(2, 12.7f);
  F4GlzSysRecord& r = TheF4Model().Current;
  r.DeflectionModel = 2;
  r.Pa = r.Pini = 101325.0;
  r.Tini = 20.0;
  r.MeasuredGapWidth[0] = 0.0;
  for (int k = 0; k < 2; ++k) {
    r.YoungsModulus[static_cast<std::size_t>(k)] = 7.2e10;
    r.PoissonsRatio[static_cast<std::size_t>(k)] = 0.22;
  }
  ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
  EXPECT_NE(r.Status & kF4StatusCollapsedWinter, 0);
  EXPECT_NE(r.Status & kF4StatusCollapsedSummer, 0);
  EXPECT_GT(r.UvalCenterWinter, 0.0f);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 2u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Glazing System 7. Calculation Incomplete: Glazing system panes collapsed.");
}

// A warning code shows its text and keeps the results.
TEST(CalcEngine, SolverWarningsKeepTheResults) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(2, 12.7f);
  TheF4Model().Current.IGHeight = 5.0f;  // a gap far wider than high, tilted 75 degrees
  TheF4Model().Current.Tilt = 75.0f;
  ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
  const auto& calls = ui.CallsOf("MessageBox");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].text.rfind("Glazing System 7. Calculation Warning: Calculation is complete", 0), 0u) << calls[0].text;
  EXPECT_GT(TheF4Model().Current.UvalCenterWinter, 0.0f);
  EXPECT_GT(TheF4Model().Current.SHGC, 0.0f);
}

// The glass library's one-layer optical run: optics only, results handed back.
TEST(CalcEngine, GlassLayerRunHandsBackTheOpticalResults) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  TheF4Model().Current = F4GlzSysRecord{};
  TheF4Model().Current.ID = 55;
  TheF4Engine().LayerCount = 1;
  TheF4Engine().Layers[0] = ClearGlass();
  TheF4Engine().GlazingHeight = TheF4Engine().GlazingWidth = 1000.0f;
  TheF4Engine().Results = F4GlzSysResults{};
  EXPECT_EQ(RunGlassLayerOptics(0, 0), 0);
  EXPECT_FLOAT_EQ(TheF4Engine().Results.Tsol, kT);
  EXPECT_FLOAT_EQ(TheF4Engine().Results.Rsol1, kR);
  EXPECT_FLOAT_EQ(TheF4Engine().Results.Emis2, 0.84f);
  EXPECT_EQ(TheF4Model().Current.ID, 55);  // the model's record is left as it was
}

// Window mode: the glazing system from the table, then the window combined from its results.
TEST(CalcEngine, WindowModeCombinesTheCalculatedGlazingSystem) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(2, 12.7f);
  F4Model& model = TheF4Model();
  model.GlazingSystemMode = false;
  model.GlzSysTable[0] = model.Current;
  model.GlzSysTable[1].ID = -1;
  F4FrameRecord frame;
  frame.ID = 1;
  frame.Uval = 2.0f;
  frame.U_edge = 3.0f;
  model.Frames[0] = frame;
  model.Frames[1].ID = -1;
  model.Dividers[0].ID = -1;
  F4WindowRecord w;
  w.ID = 30;
  w.Type = 1;
  w.Tilt = 90.0f;
  w.NGlazingSystems = 1;
  w.NFrames = 4;
  w.Width = w.Height = 1000.0f;
  w.FrameIDs[0] = {1, 0, 0, 0};
  auto& e = w.GlazingSystem[0];
  e.GlazingSystemID = 7;
  e.Width = e.Height = 900.0f;
  e.Area = 810000.0f;
  e.FrameArea[0] = 100000.0f;
  e.FrameEdgeArea[0] = 90000.0f;
  w.Area = 1.0f;
  model.Window = w;
  ASSERT_EQ(f4calc(1, 0, 0), 1) << (ui.calls.empty() ? std::string() : ui.calls[0].text);
  const F4GlzSysRecord& r = model.GlzSysTable[0];
  EXPECT_NEAR(r.UvalCenterWinter, 2.73f, 0.03f * 2.73f);
  const double u = (r.UvalCenterWinter * 810000.0 + 3.0 * 90000.0 + 2.0 * 100000.0) / 1e6;
  EXPECT_NEAR(model.Window.Uvalue[0], u, 1e-5);
  // Frames without sun absorptance add nothing to the SHGC.
  EXPECT_NEAR(model.Window.SHGC[1], r.SHGC * 900000.0 / 1e6, 1e-5);
  EXPECT_EQ(r.EnvTimestamp, 77);
  EXPECT_EQ(model.Window.Timestamp, 77);
  model.GlazingSystemMode = true;
}

// Export: the U-factor case over the fixed conditions (2 fluxes x 4 temperature pairs x 2 winds,
// no sun warning), the SHGC case under the system's own conditions at the angles 11..0.
TEST(CalcEngine, ExportRunSolvesTheFixedConditionSets) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  FixedOptics optics;
  FillClearSystem(2, 12.7f);
  TheF4Model().Window.EnvConditions = 5;
  const int before = TheEngineState().SolveCount;
  ASSERT_EQ(RunF4CalcForExport(), 1);
  EXPECT_EQ(TheEngineState().SolveCount - before, 16 + 12);
  EXPECT_EQ(optics.calls, 10);
  EXPECT_FALSE(TheF4Model().ExportMode);
  EXPECT_EQ(TheF4Model().Window.EnvConditions, 5);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
  // The last U-factor set: 37.78 / 23.89 degrees C, 6.71 m/s, 783 W/m2.
  EXPECT_FLOAT_EQ(TheF4Model().Current.ToutWinter, 37.78f);
  EXPECT_NEAR(TheF4Model().Current.SHGC, 0.765f, 0.02f);
}
