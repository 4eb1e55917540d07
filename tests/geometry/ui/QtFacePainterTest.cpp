#include <gtest/gtest.h>

#include <QImage>

#include "GuiApp.h"
#include "../FaceTestWindow.h"
#include "geometry/TemperatureLegend.h"
#include "geometry/ui/QtFacePainter.h"

namespace {
using facetest::App;
}  // namespace

// U-value areas drawn on an image: the frame, bands and centre fill the face in the area
// colour with white outlines, and nothing is drawn outside the window.
TEST(QtFacePainterTest, UValueAreasFillTheWindowOnAnImage) {
  App();
  CSingleSurfaceWindow w;
  ASSERT_TRUE(facetest::BuildFace(w, {"one lite", facetest::Layout::kSingle, 1000, 800, {60, 60, 60, 60}, 0, 0, 0, 0, 63.5}));
  QImage image(220, 180, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    QtFacePainter painter(p);
    w.Zones().DrawUValueAreas(painter, ViewTransform(0.2, 0, 0, 10, 170));
  }
  EXPECT_EQ(image.pixelColor(110, 90), QColor(64, 128, 128));  // centre of glass
  EXPECT_EQ(image.pixelColor(5, 90), QColor(Qt::black));        // left of the window
  EXPECT_EQ(image.pixelColor(215, 175), QColor(Qt::black));
  // The frame's mitre from the outline corner inwards is a white line.
  EXPECT_EQ(image.pixelColor(10 + 6, 170 - 6), QColor(Qt::white));
}

TEST(QtFacePainterTest, LegendBarRunsFromBlueToRed) {
  App();
  TemperatureLegend legend;
  legend.x = 10, legend.y = 40, legend.width = 200, legend.height = 15;
  legend.minimum = 0, legend.maximum = 40;
  QImage image(240, 70, QImage::Format_RGB32);
  image.fill(Qt::gray);
  {
    QPainter p(&image);
    QtFacePainter painter(p);
    legend.Draw(painter);
  }
  const FaceColour second = legend.TemperatureToColour(0.2f);  // the bar's second pixel column
  EXPECT_EQ(image.pixelColor(11, 52), QColor(second.r, second.g, second.b));
  EXPECT_EQ(second, (FaceColour{0, 8, 255}));
  EXPECT_EQ(image.pixelColor(209, 52).red(), 255);
  EXPECT_LT(image.pixelColor(209, 52).green(), 10);
}
