// The window editor's temperature view on window records (under Xvfb): a two-lite window's
// face built from its frames' KALDE results and drawn; a frame without a readable file empties
// the view and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <fstream>
#include <map>

#include "window/FaceLibrary.h"
#include "geometry/ui/OpenGLView.h"
#include "kalde/TagList.h"
#include "window/F5Set.h"
#include "window/ui/WindowTemperatureView.h"

namespace {

void App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

using windowtest::FaceLibrary;

}  // namespace

TEST(WindowTemperatureViewTest, TwoLiteWindowRecordIsBuiltAndDrawn) {
  App();
  FaceLibrary lib;
  CDPolyLine3DWithTemp frame, mullion;
  frame.MakeTestProfile(-2, 12, 18, 60, 50, 63.5);
  mullion.MakeTestDividerProfile(4, 14, 18, 70, 80, 63.5);
  lib.AddProfileRecord("frame", 1, frame);
  lib.AddProfileRecord("frame", 2, mullion);
  lib.AddWindow(7, 100, 1200, 1400, 2);
  for (int s = 0; s < 7; ++s) lib.AddFrame(7, s, s == 3 ? 2 : 1);
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(7, 0, false));
  CWindowTemperatureView view(nullptr);
  QWidget* panel = view.Widget();
  panel->resize(480, 440);
  panel->show();
  QApplication::processEvents();
  ASSERT_TRUE(view.SetWindow(&w));
  EXPECT_TRUE(view.Panel().Message().isEmpty());
  COpenGLView& gl = view.Panel().View();
  ASSERT_NE(gl.Model(), nullptr);
  // The editor's range (from its image dialog) reaches the view's legend.
  view.SetTemperatureRange(-2.5f, 18.5f);
  EXPECT_FLOAT_EQ(gl.Legend().minimum, -2.5f);
  EXPECT_FLOAT_EQ(gl.Legend().maximum, 18.5f);
  const QImage image = gl.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) panel->grab().save("window_record_view.png");
  EXPECT_EQ(image.pixel(0, 0), qRgb(201, 201, 201));
  EXPECT_NE(image.pixel(image.width() / 2, image.height() / 2), qRgb(201, 201, 201));

  // A frame whose KALDE file cannot be read: no face, and the reason above the picture.
  windowtest::FaceModels().erase((lib.dir.path / "frame1.thm").string());
  CF5Set again;
  again.Open();
  ASSERT_TRUE(again.FindIndex(7, 0, false));
  EXPECT_FALSE(view.SetWindow(&again));
  EXPECT_EQ(gl.Model(), nullptr);
  EXPECT_FALSE(view.Panel().Message().isEmpty());
  again.Close();
  w.Close();
}
