#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "GuiApp.h"
#include "geometry/SampleWindowSource.h"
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
  // The legend's labels are drawn below its bar, black on grey, and nothing dark stands
  // between the face and the bar.
  auto darkIn = [&](int y0, int y1) {
    for (int x = 150; x < 650; ++x)
      for (int y = y0; y < y1; ++y)
        if (image.pixelColor(x, y).lightness() < 60) return true;
    return false;
  };
  EXPECT_TRUE(darkIn(658, 676));
  EXPECT_FALSE(darkIn(600, 634));
  // The bar (400 px centred, from 64 px above the foot) shows the scale's own colours,
  // unblended with the grey: pure blue at its start, pure red at its end.
  ExpectColour(image, 200, 645, legend.TemperatureToColour(legend.minimum));
  const QColor end = image.pixelColor(599, 645);
  EXPECT_EQ(end.red(), 255);
  EXPECT_EQ(end.blue(), 0);
}

namespace {
CTempString Linear(double from, double to) {
  CTempString s;
  s.FillLinear(1.0, 20, from, to);
  return s;
}

// Pixels of the background grey inside the device rectangle of the world box a-b (y up),
// as the picture's transform places it in an image h high.
int GreyInside(const QImage& image, const CTransWorldToView& view, const CDPoint& a, const CDPoint& b,
               bool report = true) {
  const CDPoint p = view.MapForward(a), q = view.MapForward(b);
  const int h = image.height();
  int grey = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The pixel's centre in world coordinates lies inside the window.
      const double cx = x + 0.5, cy = h - (y + 0.5);
      if (cx > p.x && cx < q.x && cy > p.y && cy < q.y && image.pixel(x, y) == qRgb(201, 201, 201)) {
        if (report && grey < 5) ADD_FAILURE() << "background at " << x << "," << y;
        ++grey;
      }
    }
  return grey;
}

}  // namespace

// The two-dimensional temperature picture stands the right way up: a test window whose bottom
// frame is cold and whose top frame is warm shows the cold at the foot of the image; every
// pixel inside the window's outline is painted, corners and mitres included.
TEST(FaceImageTest, TemperaturePictureIsUprightAndCovered) {
  App();
  CSingleSurfaceWindow w;
  ASSERT_EQ(w.BuildTestModel(), 1);  // 600 x 450
  ASSERT_TRUE(w.SetFrameSideTempStrings(
      SideTempStringSet(Linear(10, 15), Linear(10, 15), Linear(0, 5), Linear(30, 35))));
  ASSERT_TRUE(w.AssignTemperatures());
  TemperatureLegend legend;
  legend.minimum = 0, legend.maximum = 35;
  QImage image(300, 240, QImage::Format_RGB32);
  image.fill(QColor(201, 201, 201));
  {
    QPainter p(&image);
    ASSERT_TRUE(DrawFaceTemperaturePicture(p, w, image.rect(), legend));
  }
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) image.save("upright_picture.png");
  const CTransWorldToView view(0, 0, 300, 240, {-60, -45}, {660, 495});
  // Just inside the outer edge of the bottom and the top frame, in the middle of the width.
  const CDPoint low = view.MapForward({300, 2}), high = view.MapForward({300, 448});
  const QColor bottom = image.pixelColor(int(low.x), 240 - 1 - int(low.y));
  const QColor top = image.pixelColor(int(high.x), 240 - 1 - int(high.y));
  EXPECT_TRUE(bottom.blue() > 200 && bottom.red() < 10) << bottom.name().toStdString();
  EXPECT_TRUE(top.red() > 200 && top.blue() < 10) << top.name().toStdString();
  // The image's lower half is colder than its upper half along the middle column.
  EXPECT_LT(image.pixelColor(150, 230 - 20).red(), image.pixelColor(150, 20).red());
  EXPECT_EQ(GreyInside(image, view, {0, 0}, {600, 450}), 0);
  // Nothing outside the outline.
  const CDPoint a = view.MapForward({0, 0}), b = view.MapForward({600, 450});
  int outside = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 300; ++x) {
      const double cx = x + 0.5, cy = 240 - (y + 0.5);
      if ((cx < a.x - 1 || cx > b.x + 1 || cy < a.y - 1 || cy > b.y + 1) && image.pixel(x, y) != qRgb(201, 201, 201))
        ++outside;
    }
  EXPECT_EQ(outside, 0);
}

// Built windows of one lite, two lites side by side and stacked, with and without dividers:
// the picture leaves no background pixel inside the outline.
TEST(FaceImageTest, TemperaturePictureCoversBuiltWindows) {
  App();
  const struct {
    int layout, horizontal, vertical;
  } cases[] = {{1, 0, 0}, {1, 1, 1}, {1, 2, 0}, {2, 0, 0}, {2, 1, 1}, {3, 0, 1}};
  for (const auto& c : cases) {
    SampleWindowSource source(c.layout, c.horizontal, c.vertical);
    CSingleSurfaceWindow w;
    ASSERT_EQ(w.BuildFromWindow(source), 1) << w.GetBuildError();
    double width = 0, height = 0;
    w.GetSize(width, height);
    TemperatureLegend legend;
    legend.minimum = -5, legend.maximum = 20;  // around the sample profiles' -2 to 18
    QImage image(320, 300, QImage::Format_RGB32);
    image.fill(QColor(201, 201, 201));
    {
      QPainter p(&image);
      ASSERT_TRUE(DrawFaceTemperaturePicture(p, w, image.rect(), legend));
    }
    const CTransWorldToView view(0, 0, 320, 300, {-0.1 * width, -0.1 * height}, {1.1 * width, 1.1 * height});
    if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES"))
      image.save(QString("built_picture_%1_%2_%3.png").arg(c.layout).arg(c.horizontal).arg(c.vertical));
    EXPECT_EQ(GreyInside(image, view, {0, 0}, {width, height}), 0)
        << "layout " << c.layout << " dividers " << c.horizontal << " x " << c.vertical;
  }
}

// The flat picture and the face in depth show one window's own temperatures: both take the
// range of its frame and glass profiles (the sample: -2 at the frame's outer edge to 18 at the
// centre of glass; the test model: -5 to 15), never a fixed one.
TEST(FaceImageTest, FlatPictureAndFaceShowTheProfileTemperatures) {
  App();
  const struct {
    int layout, horizontal, vertical;  // layout 0: the test model
    float minimum, maximum;
  } cases[] = {{0, 0, 0, -5, 15}, {1, 0, 0, -2, 18}, {1, 1, 1, -2, 18}, {2, 0, 0, -2, 18}, {3, 2, 1, -2, 18}};
  for (const auto& c : cases) {
    CSingleSurfaceWindow w;
    if (c.layout == 0) {
      ASSERT_EQ(w.BuildTestModel(), 1);
    } else {
      SampleWindowSource source(c.layout, c.horizontal, c.vertical);
      ASSERT_EQ(w.BuildFromWindow(source), 1) << w.GetBuildError();
    }
    TemperatureLegend face, flat;
    RenderWindowFace(w, 400, 400, &face);
    RenderFaceTemperaturePicture(w, 400, 400, &flat);
    EXPECT_EQ(face.minimum, c.minimum) << "layout " << c.layout;
    EXPECT_EQ(face.maximum, c.maximum) << "layout " << c.layout;
    EXPECT_EQ(flat.minimum, c.minimum) << "layout " << c.layout;
    EXPECT_EQ(flat.maximum, c.maximum) << "layout " << c.layout;
  }
}
