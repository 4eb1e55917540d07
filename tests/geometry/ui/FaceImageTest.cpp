#include <gtest/gtest.h>

#include <QImage>

#include "GuiApp.h"
#include "geometry/SingleSurfaceWindow.h"
#include "geometry/ui/FaceImage.h"

namespace {
using facetest::App;

void ExpectColour(const QImage& image, int x, int y, FaceColour c) {
  const QColor p = image.pixelColor(x, y);
  EXPECT_NEAR(p.red(), c.r, 1) << x << ", " << y;
  EXPECT_NEAR(p.green(), c.g, 1) << x << ", " << y;
  EXPECT_NEAR(p.blue(), c.b, 1) << x << ", " << y;
}
}  // namespace

// The test window as a picture: grey around it, the centre of glass in the legend colour of
// its temperature, the outer frame in the colour of the frame's outer temperature.
TEST(FaceImageTest, TestWindowPicture) {
  App();
  CSingleSurfaceWindow w;
  ASSERT_EQ(w.BuildTestModel(), 1);
  TemperatureLegend legend;
  const QImage image = RenderWindowFace(w, 800, 700, &legend);
  ASSERT_EQ(image.width(), 800);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(201, 201, 201));
  EXPECT_EQ(image.pixelColor(5, 300), QColor(201, 201, 201));
  EXPECT_EQ(image.pixelColor(795, 300), QColor(201, 201, 201));
  // The profile temperatures run from -5 (bottom outside) to 15 (top glass edge).
  EXPECT_EQ(legend.minimum, -5.0f);
  EXPECT_EQ(legend.maximum, 15.0f);
  const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(0));
  const auto* pane = dynamic_cast<const CDivisionZone*>(f->GetGlassZone().At(0));
  double t = 0;
  for (const auto& c : pane->Centre3D().points) t += c.temperature;
  t /= 4;
  // The face fills the picture above the legend strip: 600 x 450 into 760 x 550.
  const double s = std::min(760.0 / 600, 550.0 / 450);
  const int cx = 400, cy = static_cast<int>(20 + 275);
  ExpectColour(image, cx, cy, legend.TemperatureToColour(static_cast<float>(t)));
  // Just inside the bottom edge of the frame: the coldest band, at -5 to -4.
  const int bottom = static_cast<int>(20 + 275 + s * 225) - 2;
  const QColor cold = image.pixelColor(cx, bottom);
  EXPECT_GT(cold.blue(), 200);
  EXPECT_LT(cold.red(), 10);
  // The legend's labels are drawn below the face, black on grey.
  bool dark = false;
  for (int x = 150; x < 650 && !dark; ++x)
    for (int y = 610; y < 640 && !dark; ++y) dark = image.pixelColor(x, y).lightness() < 60;
  EXPECT_TRUE(dark);
}
