/*
 * Checks the services the engine calls back into: text copied into fixed-size buffers, messages
 * passed to the user, and the progress window, each observed through program-wide state that a
 * test replaces and then puts back.
 */
#include "glzsys/optics/EngineServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OpticsFixture.h"
#include "base/ProgressDlg.h"
#include "glzsys/optics/OpticalCalcs.h"

namespace {

using optics_test::OpticsTest;

TEST_F(OpticsTest, EngineBuffersAreCutToFit) {
  // The eight extra bytes lie beyond the size the service may fill, so their 'x' fill reveals an
  // overrun.
  char buffer[kEngineBufferSize + 8];
  std::memset(buffer, 'x', sizeof buffer);
  const std::string saved = RunningProgram().m_strMainDatabasePath;
  RunningProgram().m_strMainDatabasePath = std::string(400, 'd');
  GetDatabasePath(buffer);
  EXPECT_EQ(std::string(buffer), std::string(kEngineBufferSize - 1, 'd'));
  // The terminator belongs at index kEngineBufferSize - 1, leaving this byte untouched.
  EXPECT_EQ(buffer[kEngineBufferSize], 'x');
  RunningProgram().m_strMainDatabasePath = "/data/lib.mdb";
  GetDatabasePath(buffer);
  EXPECT_STREQ(buffer, "/data/lib.mdb");
  RunningProgram().m_strMainDatabasePath = saved;
  EngineShowMessage("Solver says hello");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Solver says hello"});
}

// The progress window during an engine step and an optical calculation with progress shown:
// the step's text on line 1, and the window hidden at the end.
TEST_F(OpticsTest, ProgressIsShownAndHiddenAgain) {
  ProgressDlg dlg;
  // The global will point at a local window, so it must be restored before dlg goes out of scope.
  ProgressDlg* saved = theProgressDlg;
  theProgressDlg = &dlg;
  EngineStartProgress("Thermal Calculations");
  EXPECT_EQ(dlg.GetLine1(), "Thermal Calculations");
  EXPECT_TRUE(dlg.IsVisible());
  EngineClearProgress();
  EXPECT_EQ(dlg.GetLine1(), "");
  EXPECT_FALSE(dlg.IsVisible());

  sys.ClearGlass(0, 3.0, 30);
  sys.Point(1);
  // Shown again because the clear above hid it; otherwise the final hidden check would prove
  // nothing.
  dlg.Show();
  int directions = 0, layers = 0;
  EXPECT_EQ(RunOpticalCalcs(1, &directions, &layers, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1),
            kOpticsSucceeded);
  // Unlike EngineClearProgress, the calculation leaves its last text in place.
  EXPECT_EQ(dlg.GetLine1(), "Visible Spectral Average");
  EXPECT_FALSE(dlg.IsVisible());
  theProgressDlg = saved;
}

}  // namespace
