#include "app/SubsystemServices.h"

#include <gtest/gtest.h>

#include "../../glzsys/engine/EngineFixture.h"
#include "glzsys/engine/WindowCombination.h"
#include "kalde/KaldeSettings.h"
#include "libraries/FrameCalcServices.h"

using namespace enginetest;

// The seams of the component libraries reach the engine once the application registers it.
TEST(SubsystemServices, GlassOpticsAndFrameEdgesReachTheEngine) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  theRunF4CalcForGlzSys = nullptr;
  GetFrameCalcServices() = FrameCalcServices{};
  EXPECT_EQ(RunF4CalcForGlzSys(0, 0), -1);
  RegisterSubsystemServices();

  FixedOptics optics;
  // The application registered the real optical calculation; the fixed one stands in here.
  EXPECT_TRUE(optics.previous.run && optics.previous.prepareSystem && optics.previous.prepareAngle);
  TheF4Engine().LayerCount = 1;
  TheF4Engine().Layers[0] = ClearGlass();
  TheF4Engine().GlazingHeight = TheF4Engine().GlazingWidth = 1000.0f;
  TheF4Engine().Results = F4GlzSysResults{};
  EXPECT_EQ(RunF4CalcForGlzSys(0, 0), 0);
  EXPECT_FLOAT_EQ(TheF4Engine().Results.Tsol, kT);
  EXPECT_EQ(optics.calls, 1);

  // A frame without a correlation gives its stored edge U-factor; no frame the centre value.
  FillClearSystem(2, 12.7f);
  F4FrameRecord frame;
  frame.U_edge = 3.1f;
  FrameCalcServices& s = GetFrameCalcServices();
  ASSERT_TRUE(s.calcFrameEdgeU && s.totalGapWidth && s.frameRecord && s.dividerRecord && s.calcDewPoint);
  EXPECT_EQ(s.calcFrameEdgeU(&frame, false, 2.7f), 3.1f);
  EXPECT_EQ(s.calcFrameEdgeU(nullptr, false, 2.7f), 2.7f);
  EXPECT_NEAR(s.totalGapWidth(), 0.0127f, 1e-7);
  EXPECT_NEAR(s.calcDewPoint(21.0f, 1.0f), 21.0f, 0.05f);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
}

// The coincident-point check of the KALDE model asks its question through the dialog.
TEST(SubsystemServices, TheModelCodeAsksThroughItsDialog) {
  KaldeAskFixPoints = nullptr;
  RegisterSubsystemServices();
  EXPECT_NE(KaldeAskFixPoints, nullptr);
  EXPECT_FALSE(KaldeAskBeforeFixing);  // this program never asks unless told to
  KaldeAskFixPoints = nullptr;
}
