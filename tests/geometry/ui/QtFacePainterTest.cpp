#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "GuiApp.h"
#include "../FaceTestWindow.h"
#include "geometry/DivisionZone.h"
#include "geometry/RenderPolygon.h"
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

namespace {
CTempString Constant(double length, double t) {
  CTempString s;
  s.AddNode(length, t);
  s.AddNode(0, t);
  return s;
}

bool Near(QColor a, const FaceColour& b, int tolerance = 1) {
  return std::abs(a.red() - b.r) <= tolerance && std::abs(a.green() - b.g) <= tolerance &&
         std::abs(a.blue() - b.b) <= tolerance;
}
}  // namespace

// A gradient zone: each scan line runs from the left profile's temperature to the right one's;
// a trapezoid leaves what lies outside its slanted sides untouched.
TEST(QtFacePainterTest, TemperatureZoneGradientBlendsItsEndStrings) {
  App();
  TemperatureLegend legend;
  legend.minimum = 0, legend.maximum = 20;
  const CDPoint corners[4] = {{0, 0}, {200, 0}, {160, 100}, {40, 100}};
  CRenderPolygon render;
  ASSERT_TRUE(render.SetUp(corners, Constant(100, 0), Constant(100, 20)));
  QImage image(220, 120, QImage::Format_RGB32);
  image.fill(QColor(201, 201, 201));
  const CTransWorldToView view(10, 10, 210, 110, {0, 0}, {200, 100});
  {
    QPainter p(&image);
    QtFacePainter painter(p);
    render.DrawTempLines(painter, view, legend);
  }
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) image.save("gradient_zone.png");
  // Device = world + 10 at one pixel per millimetre (y not flipped by this transform).
  const struct {
    int x, y;
    float t;
  } samples[] = {{110, 20, 10.0f}, {110, 100, 10.0f}, {60, 40, 5.0f}, {160, 40, 15.0f}};
  for (const auto& s : samples) {
    // The blend at the pixel's centre: the line at this height runs from xl to xr.
    const double y = s.y + 0.5 - 10, xl = 40.0 * y / 100, xr = 200 - 40.0 * y / 100;
    const double t = 20 * ((s.x + 0.5 - 10) - xl) / (xr - xl);
    EXPECT_TRUE(Near(image.pixelColor(s.x, s.y), legend.TemperatureToColour(static_cast<float>(t)), 3))
        << s.x << "," << s.y << " " << image.pixelColor(s.x, s.y).name().toStdString();
  }
  // Outside the slanted left and right sides, near the top corners: background.
  EXPECT_EQ(image.pixelColor(15, 105), QColor(201, 201, 201));
  EXPECT_EQ(image.pixelColor(205, 105), QColor(201, 201, 201));
}

// The whole face drawn in two dimensions: the centre of glass is filled in the legend colour of
// its temperature, the frame ring is coloured, and nothing lies outside the window.
TEST(QtFacePainterTest, FaceTemperaturePictureUsesTheLegendColours) {
  App();
  CSingleSurfaceWindow w;
  ASSERT_EQ(w.BuildTestModel(), 1);  // 600 x 450
  auto* frame = dynamic_cast<CFrameZone*>(w.Zones().At(0));
  ASSERT_NE(frame, nullptr);
  auto* lite = dynamic_cast<CDivisionZone*>(frame->GetGlassZone().At(0));
  ASSERT_NE(lite, nullptr);
  ASSERT_TRUE(w.Zones().PrepareZoneRendering(0, 0));
  const CTempString& centre = lite->CentrePolygon()->first;
  ASSERT_GT(centre.GetSize(), 0);
  const float centreT = static_cast<float>(centre.Node(centre.GetSize() - 1).temperature);
  TemperatureLegend legend;
  legend.minimum = -6, legend.maximum = 16;  // the test model's profiles run from -5 to 15
  ASSERT_GT(centreT, legend.minimum);
  ASSERT_LT(centreT, legend.maximum);
  QImage image(240, 190, QImage::Format_RGB32);
  image.fill(QColor(201, 201, 201));
  const CTransWorldToView view(20, 20, 220, 170, {0, 0}, {600, 450});
  {
    QPainter p(&image);
    QtFacePainter painter(p);
    w.Zones().DrawTemperatures(painter, view, legend);
  }
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) image.save("face_temperatures.png");
  EXPECT_TRUE(Near(image.pixelColor(120, 95), legend.TemperatureToColour(centreT)))
      << centreT << " " << image.pixelColor(120, 95).name().toStdString();
  // The frame (25 mm, about 8 pixels) is drawn in scale colours, not left grey.
  for (const QPoint& frame : {QPoint(120, 21), QPoint(21, 95), QPoint(218, 95), QPoint(120, 168)}) {
    const QColor c = image.pixelColor(frame);
    EXPECT_NE(c, QColor(201, 201, 201)) << frame.x() << "," << frame.y();
    EXPECT_NE(c, image.pixelColor(120, 95)) << frame.x() << "," << frame.y();
    EXPECT_NE(c, QColor(Qt::white));
    EXPECT_NE(c, QColor(Qt::black));
  }
  for (const QPoint& outside : {QPoint(10, 95), QPoint(230, 95), QPoint(120, 10), QPoint(120, 180)})
    EXPECT_EQ(image.pixelColor(outside), QColor(201, 201, 201)) << outside.x() << "," << outside.y();
}

// The captioned legend on an image: white caption text left of the bar, the bar running from
// blue at its left end to red at its right end, 13 pixels short of the right edge.
TEST(QtFacePainterTest, CaptionedLegendOnAnImage) {
  App();
  TemperatureLegend legend;
  QImage image(400, 60, QImage::Format_RGB32);
  image.fill(QColor(201, 201, 201));
  {
    QPainter p(&image);
    QtFacePainter painter(p);
    legend.DrawWithCaption(painter, 0, 0, 400, 60);
  }
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) image.save("captioned_legend.png");
  int white = 0;
  for (int x = 13; x < 150; ++x)
    for (int y = 4; y < 20; ++y) white += image.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_GT(white, 40);
  EXPECT_TRUE(Near(image.pixelColor(155, 32), legend.TemperatureToColour(legend.minimum + 37.0f / 233), 2));
  EXPECT_TRUE(Near(image.pixelColor(385, 32), legend.TemperatureToColour(37.0f * (385 - 154) / 233), 3));
  EXPECT_EQ(image.pixelColor(392, 32), QColor(201, 201, 201));
}
