// The window editor's temperature view on window records (under Xvfb): a two-lite window's
// face built from its frames' KALDE results and drawn; a frame without a readable file empties
// the view and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "window/FaceLibrary.h"
#include "window/ui/FlatFaceColours.h"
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

// The view's panel, width by height, shown and drawn once as the editor shows it.
QWidget* ShowPanel(CWindowTemperatureView& view, int width, int height) {
  QWidget* panel = view.Widget();
  panel->resize(width, height);
  panel->show();
  QApplication::processEvents();
  return panel;
}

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
  QWidget* panel = ShowPanel(view, 480, 440);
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

// A two-lite window record with bars in each lite: the view shows beside the temperature
// picture the U-value areas and the zone outlines; inside the face no pixel of the flat picture
// is left grey.
TEST(WindowTemperatureViewTest, TwoLiteWindowWithBarsShowsAreasAndZoneOutlines) {
  App();
  FaceLibrary lib;
  CDPolyLine3DWithTemp frame, mullion, bar;
  frame.MakeTestProfile(-2, 12, 18, 60, 55, 63.5);
  mullion.MakeTestDividerProfile(4, 14, 18, 70, 85, 63.5);
  bar.MakeTestDividerProfile(8, 15, 18, 20, 22, 40);
  lib.AddProfileRecord("frame", 1, frame);
  lib.AddProfileRecord("frame", 2, mullion);
  lib.AddProfileRecord("divider", 3, bar);
  lib.AddWindow(8, 100, 1600, 1200, 2);
  for (int s = 0; s < 7; ++s) lib.AddFrame(8, s, s == 3 ? 2 : 1);
  for (int l = 0; l < 2; ++l) lib.AddDividers(8, l, 1, 2, 22.0f, 3);
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(8, 0, false));
  CWindowTemperatureView view(nullptr);
  QWidget* panel = ShowPanel(view, 900, 520);
  ASSERT_TRUE(view.SetWindow(&w)) << view.Panel().Message().toStdString();
  QApplication::processEvents();
  const COpenGLView& gl = view.Panel().View();
  ASSERT_NE(gl.Model(), nullptr);
  int panes = 0;
  for (int i = 0; i < gl.Model()->Zones().GetSize(); ++i)
    panes += dynamic_cast<const CFrameZone*>(gl.Model()->Zones().At(i))->GetGlassZone().GetSize();
  EXPECT_EQ(panes, 2 * 2 * 3);
  QWidget& flat = view.Panel().Picture2D();
  ASSERT_TRUE(flat.isVisible());
  const QImage image = flat.grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) panel->grab().save("window_bars_view.png");
  // The face's box: 1.2 times the face fitted into the picture, centred.
  const windowtest::FlatFaceColours c = windowtest::CountFlatFaceColours(image);
  EXPECT_EQ(c.grey, 0);
  EXPECT_GT(c.area, (c.x1 - c.x0) * (c.y1 - c.y0) / 3);
  EXPECT_GT(c.red, (c.x1 - c.x0) / 2);  // the lites' frame rings, in red where no glass line covers them
  EXPECT_EQ(image.pixel(2, 2), qRgb(201, 201, 201));
  w.Close();
}

// A window the calculation refuses (a frame 0 mm wide) leaves the view empty with the
// calculation's words, said once after the view's own.
TEST(WindowTemperatureViewTest, ARefusedWindowIsNamedOnceInTheCalculationsWords) {
  App();
  FaceLibrary lib;
  lib.AddSampleProfiles();
  lib.AddWindow(7, 102, 1200, 1400, 1);
  for (int s = 0; s < 4; ++s) lib.AddFrame(7, s, 1);
  lib.Run("UPDATE [frame] SET [Pfd] = 0 WHERE [ID] = 1");
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(7, 0, false));
  const std::string calc = w.CheckCalcInputRows();
  ASSERT_NE(calc.find("the Projected Frame Dimension is 0 mm"), std::string::npos) << calc;
  CWindowTemperatureView view(nullptr);
  QWidget* panel = ShowPanel(view, 480, 440);
  EXPECT_FALSE(view.SetWindow(&w));
  EXPECT_EQ(view.Panel().View().Model(), nullptr);
  const QString said = view.Panel().Message();
  EXPECT_EQ(said, QStringLiteral("The temperature picture of this window cannot be built: ") + QString::fromStdString(calc));
  EXPECT_EQ(said.count(QStringLiteral("cannot be built")), 1) << said.toStdString();
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) panel->grab().save("window_record_view_refused.png");
  w.Close();
}

namespace {

// A frame profile of about n points that thinning keeps: its frame part zigzags 0.5 mm in depth
// and its temperatures step 0.1 K from point to point.
CDPolyLine3DWithTemp DenseProfile(int n, double width) {
  CDPolyLine3DWithTemp p;
  for (int k = 0; k < n; ++k) {
    const double y = width * k / (n - 1);
    p.AddPoint(k == 0 ? 0 : 20 + (k % 2 ? 0.5 : 0.0) + 20 * std::sin(3.0 * k / n), y, 0,
               10 + (k % 2 ? 0.1 : 0.0) + 5.0 * k / n, k == n - 1 ? 1 : 0);
  }
  p.AddPoint(0, width + 15, 0, 17, 1);
  p.AddPoint(0, width + 30, 0, 18, 1);
  return p;
}

long ResidentKB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

// A face cancelled once it is built (Cancel pressed as the build ends) is not shown, and its
// memory goes back to the system at once (on a thread of its own, while the view answers): once
// that has run the process holds about what it held before the build, not the face's hundred
// megabytes until the next face.
TEST(WindowTemperatureViewTest, ACancelledFaceGivesItsMemoryBackAtOnce) {
  App();
  FaceLibrary lib;
  lib.AddProfileRecord("frame", 1, DenseProfile(100000, 60));
  lib.AddWindow(7, 102, 1200, 1400, 1);
  for (int s = 0; s < 4; ++s) lib.AddFrame(7, s, 1);
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(7, 0, false));
  CWindowTemperatureView view(nullptr);
  QWidget* panel = ShowPanel(view, 480, 440);
  std::atomic<long> built{0};
  std::mutex lock;
  std::condition_variable pressed;
  bool cancelPressed = false;
  CWindowTemperaturePanel::SetBuildFinishedHook([&] {
    built = ResidentKB();
    // Cancel, as the user presses it, through the editor's event queue.
    QMetaObject::invokeMethod(
        panel,
        [&] {
          if (auto* box = panel->window()->findChild<QProgressDialog*>())
            if (auto* button = box->findChild<QPushButton*>()) button->click();
          const std::lock_guard<std::mutex> g(lock);
          cancelPressed = true;
          pressed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> l(lock);
    pressed.wait_for(l, std::chrono::minutes(2), [&] { return cancelPressed; });
  });
  const long before = ResidentKB();
  EXPECT_FALSE(view.SetWindow(&w));
  view.Panel().FinishRelease();
  const long after = ResidentKB();
  CWindowTemperaturePanel::SetBuildFinishedHook(nullptr);
  ASSERT_TRUE(cancelPressed);
  EXPECT_TRUE(view.Cancelled());
  EXPECT_EQ(view.Panel().View().Model(), nullptr);
  EXPECT_EQ(view.Panel().Message(), QStringLiteral("The temperature picture of this window was cancelled."));
  // The fixture's face is large enough to tell: over a hundred megabytes.
  ASSERT_GT(built - before, 80 * 1024) << built << " KB built, " << before << " KB before";
  EXPECT_LT(after - before, (built - before) / 3) << after << " KB after, " << before << " KB before, " << built
                                                  << " KB with the face";
  w.Close();
}
