// The three-dimensional view drawn through a real GL context (under Xvfb): the grey behind
// the face, the legend colour of a patch of one temperature, nothing outside the face's box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

#include "geometry/ui/OpenGLView.h"

#include <GL/gl.h>

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// A window of one or two lites whose frame and mullion profiles come from tags in memory.
struct MemoryWindow : WindowFaceSource {
  double width = 1200, height = 900;
  int frames = 4, across = 1, up = 1;
  int horizontal = 0, vertical = 0;  // dividers of every lite
  std::map<std::string, ProfileTagList> files;

  // With flat set every profile node has that one temperature.
  explicit MemoryWindow(int layout, const double* flat = nullptr) {
    if (layout == 2) frames = 7, across = 2;
    if (layout == 3) frames = 7, up = 2;
    CDPolyLine3DWithTemp f, m, d;
    f.MakeTestProfile(-5, 10, 18, 60, 70, 63.5);
    m.MakeTestDividerProfile(0, 12, 19, 70, 90, 63.5);
    d.MakeTestDividerProfile(2, 14, 19, 20, 25, 63.5);
    if (flat)
      for (auto* p : {&f, &m, &d}) p->SetLinearTemperatures(*flat, *flat);
    for (int i = 0; i < frames; ++i) files[FramePath(i)] = Tags(i == 3 && frames == 7 ? m : f);
    for (int l = 0; l < 2; ++l) files["/lib/divider" + std::to_string(l)] = Tags(d);
  }
  static std::string FramePath(int i) { return "/lib/frame" + std::to_string(i); }
  static ProfileTagList Tags(const CDPolyLine3DWithTemp& p) {
    ProfileTagList t = p.ToTags();
    return {ProfileTag{"SHGC Exterior", {{1, 2, 3, 1}}}, t[0], t[1]};
  }
  double GetWidth() override { return width; }
  double GetHeight() override { return height; }
  void GetFrameInfo(int& n, int& a, int& u) override { n = frames, a = across, u = up; }
  int GetNumDividers(int, bool v) override { return v ? vertical : horizontal; }
  std::string GetFrameKaldeFile(int i) override { return FramePath(i); }
  std::string GetDividerKaldeFile(int l) override { return "/lib/divider" + std::to_string(l); }
  bool ReadTags(const std::string& path, ProfileTagList& tags) override {
    const auto it = files.find(path);
    if (it == files.end()) return false;
    tags = it->second;
    return true;
  }
};

struct WithApp {
  WithApp() { App(); }
};

struct Shown : WithApp {
  COpenGLView view;
  Shown() {
    view.resize(480, 360);
    view.show();
    QApplication::processEvents();
  }
  QImage Grab() { return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
};

// The screen rectangle (image rows, y down) that holds the eight corners of the face's box.
QRect ProjectedBox(COpenGLView& view, int height) {
  const CBox b = view.Model()->GetBoundingBox();
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (int k = 0; k < 8; ++k) {
    CDPoint3D w;
    EXPECT_TRUE(view.Camera().ProjectPoint(
        {k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y, k & 4 ? b.max.z : b.min.z}, w));
    x0 = std::min(x0, w.x), x1 = std::max(x1, w.x);
    y0 = std::min(y0, height - w.y), y1 = std::max(y1, height - w.y);
  }
  return QRect(QPoint(int(std::floor(x0)) - 1, int(std::floor(y0)) - 1), QPoint(int(std::ceil(x1)) + 1, int(std::ceil(y1)) + 1));
}

void ExpectOnlyGreyOutside(const QImage& image, const QRect& box) {
  int stray = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!box.contains(x, y) && image.pixel(x, y) != qRgb(201, 201, 201)) ++stray;
  EXPECT_EQ(stray, 0) << "pixels drawn outside " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
}

void ExpectColour(const QImage& image, const QPoint& p, FaceColour c) {
  const QColor got = image.pixelColor(p);
  EXPECT_NEAR(got.red(), c.r, 1) << p.x() << "," << p.y();
  EXPECT_NEAR(got.green(), c.g, 1) << p.x() << "," << p.y();
  EXPECT_NEAR(got.blue(), c.b, 1) << p.x() << "," << p.y();
}

// Image pixel of a model point.
QPoint Pixel(COpenGLView& view, const CDPoint3D& p, int height) {
  CDPoint3D w;
  EXPECT_TRUE(view.Camera().ProjectPoint(p, w));
  return QPoint(int(std::floor(w.x)), height - 1 - int(std::floor(w.y)));
}

// With FENRIK_SAVE_IMAGES set, the pictures are kept in the test's folder for a look.
void Keep(const QImage& image, const char* name) {
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) image.save(name);
}

}  // namespace

TEST(OpenGLViewTest, TestModelThroughTheView) {
  Shown s;
  ASSERT_TRUE(s.view.ContextError().isEmpty()) << s.view.ContextError().toStdString();
  ASSERT_EQ(s.view.BuildTestModel(), 1);
  s.view.FitModelInView();
  s.view.SetTemperatureRange(-5, 35);
  const QImage image = s.Grab();
  ASSERT_EQ(image.size(), QSize(480, 360));
  Keep(image, "opengl_test_model.png");
  EXPECT_EQ(image.pixel(0, 0), qRgb(201, 201, 201));
  EXPECT_EQ(image.pixel(479, 359), qRgb(201, 201, 201));
  const QRect box = ProjectedBox(s.view, 360);
  EXPECT_TRUE(QRect(0, 0, 480, 360).contains(box));
  ExpectOnlyGreyOutside(image, box);
  // Something of the face is drawn inside it.
  EXPECT_NE(image.pixel(240, 180), qRgb(201, 201, 201));
  // The bottom frame runs -5 .. 5 and the top 5 .. 15: blue below, green above.
  const QColor bottom = image.pixelColor(Pixel(s.view, {300, 3, 0}, 360));
  const QColor top = image.pixelColor(Pixel(s.view, {300, 447, 0}, 360));
  EXPECT_GT(bottom.blue(), 200);
  EXPECT_LT(bottom.green(), top.green());
}

TEST(OpenGLViewTest, TwoLiteWindowThroughTheView) {
  Shown s;
  ASSERT_TRUE(s.view.ContextError().isEmpty());
  MemoryWindow window(2);
  ASSERT_EQ(s.view.SetWindow(window), 1) << s.view.BuildError();
  s.view.FitModelInView();
  s.view.SetTemperatureRange(-5, 20);
  const QImage image = s.Grab();
  Keep(image, "opengl_two_lites.png");
  EXPECT_EQ(image.pixel(0, 0), qRgb(201, 201, 201));
  ExpectOnlyGreyOutside(image, ProjectedBox(s.view, 360));
  // The middle of each lite's glass.
  const double mid[2] = {300, 900};
  for (double x : mid) EXPECT_NE(image.pixel(Pixel(s.view, {x, 450, 0}, 360)), qRgb(201, 201, 201));
  // Temperatures outside the range take the end colours, never black or white.
  s.view.SetTemperatureRange(30, 40);
  const QImage cold = s.Grab();
  int blackOrWhite = 0;
  for (int y = 0; y < cold.height(); ++y)
    for (int x = 0; x < cold.width(); ++x)
      if (cold.pixel(x, y) == qRgb(0, 0, 0) || cold.pixel(x, y) == qRgb(255, 255, 255)) ++blackOrWhite;
  EXPECT_EQ(blackOrWhite, 0);
  ExpectColour(cold, QPoint(240, 180), {0, 0, 255});
}

// A window whose profiles all carry 12 degrees: every point of the face has the legend colour
// of 12, at the glass, the frame and the mullion alike.
TEST(OpenGLViewTest, FlatWindowHasTheLegendColourOfItsTemperature) {
  Shown s;
  const double t = 12;
  MemoryWindow window(2, &t);
  ASSERT_EQ(s.view.SetWindow(window), 1) << s.view.BuildError();
  s.view.FitModelInView();
  s.view.SetTemperatureRange(-5, 35);
  const QImage image = s.Grab();
  Keep(image, "opengl_flat.png");
  const FaceColour c = s.view.Legend().TemperatureToColour(12.0f);
  for (const CDPoint3D p : {CDPoint3D{300, 450, 0}, CDPoint3D{900, 450, 0}, CDPoint3D{600, 450, 0},
                            CDPoint3D{20, 20, 0}, CDPoint3D{1180, 880, 0}, CDPoint3D{600, 20, 0}})
    ExpectColour(image, Pixel(s.view, p, 360), c);
  ExpectOnlyGreyOutside(image, ProjectedBox(s.view, 360));
  // No hairline of grey shows through where the bands meet (at the mitres and the mullion):
  // inside the face's outline, four pixels in (its outer edge lies a little behind the front),
  // every pixel is drawn.
  const QPoint low = Pixel(s.view, {0, 0, 0}, 360), high = Pixel(s.view, {1200, 900, 0}, 360);
  int grey = 0;
  for (int y = high.y() + 4; y <= low.y() - 4; ++y)
    for (int x = low.x() + 4; x <= high.x() - 4; ++x)
      grey += image.pixel(x, y) == qRgb(201, 201, 201);
  EXPECT_GT(high.x() - low.x(), 400);
  EXPECT_EQ(grey, 0);
}

// Unlit by default. Lit by the headlight, a patch facing the viewer adds up the ambient light
// of the model (0.2) and of the source (0.3), the source's diffuse light (0.5) on the patch's
// own colour, and the specular highlight 0.7 x 0.2 straight back: its colour + 0.14, at most 1.
TEST(OpenGLViewTest, LightingShadesTheTemperatureColours) {
  Shown s;
  const double t = 12;
  MemoryWindow window(2, &t);
  ASSERT_EQ(s.view.SetWindow(window), 1) << s.view.BuildError();
  s.view.FitModelInView();
  s.view.SetTemperatureRange(-5, 35);
  EXPECT_FALSE(s.view.Lighting());
  const FaceColour c = s.view.Legend().TemperatureToColour(12.0f);
  const QPoint glass = Pixel(s.view, {300, 450, 0}, 360);
  ExpectColour(s.Grab(), glass, c);
  s.view.SetLighting(true);
  const QImage lit = s.Grab();
  Keep(lit, "opengl_lit.png");
  const auto litChannel = [](int v) { return std::min(255, static_cast<int>(std::lround(v + 0.14 * 255))); };
  const QColor got = lit.pixelColor(glass);
  EXPECT_NEAR(got.red(), litChannel(c.r), 2);
  EXPECT_NEAR(got.green(), litChannel(c.g), 2);
  EXPECT_NEAR(got.blue(), litChannel(c.b), 2);
  EXPECT_EQ(lit.pixel(0, 0), qRgb(201, 201, 201));
  ExpectOnlyGreyOutside(lit, ProjectedBox(s.view, 360));
  // Switched off again, the plain colours are back.
  s.view.SetLighting(false);
  ExpectColour(s.Grab(), glass, c);
}

// A cursor per mouse mode: rotate (the default) a drawn circular arrow, zoom a drawn
// magnifier, pan the hand; a mode without a cursor leaves the last one.
TEST(OpenGLViewTest, CursorFollowsTheMouseMode) {
  App();
  COpenGLView view;
  const auto image = [&] { return view.cursor().pixmap().toImage(); };
  EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
  const QImage rotate = image();
  EXPECT_EQ(rotate.size(), QSize(32, 32));
  view.SetMouseMode(0);
  EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
  const QImage zoom = image();
  EXPECT_NE(zoom, rotate);
  EXPECT_EQ(view.cursor().hotSpot(), QPoint(12, 12));  // the lens's centre
  view.SetMouseMode(2);
  EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
  view.SetMouseMode(3);
  EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
  view.SetMouseMode(1);
  EXPECT_EQ(image(), rotate);
  // Both drawn cursors have dark strokes with a light halo on a clear ground.
  for (const QImage& c : {rotate, zoom}) {
    int dark = 0, clear = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const QColor p = c.pixelColor(x, y);
        dark += p.alpha() == 255 && p.lightness() < 60;
        clear += p.alpha() == 0;
      }
    EXPECT_GT(dark, 30);
    EXPECT_GT(clear, 500);
  }
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) {
    rotate.scaled(128, 128).save("cursor_rotate.png");
    zoom.scaled(128, 128).save("cursor_zoom.png");
  }
}

// A one-lite window with a 1 x 1 grid of dividers in the panel: the dividers' cross is drawn
// in the colder colours of the divider profile, the four panes' glass in the warm colour of
// the centre of glass.
TEST(OpenGLViewTest, DividedWindowInThePanel) {
  App();
  CWindowTemperaturePanel panel;
  panel.resize(520, 480);
  panel.show();
  QApplication::processEvents();
  MemoryWindow window(1);
  window.horizontal = window.vertical = 1;
  COpenGLView& view = panel.View();
  ASSERT_EQ(view.SetWindow(window), 1) << view.BuildError();
  view.FitModelInView();
  view.SetTemperatureRange(-5, 20);
  QApplication::processEvents();
  const QImage image = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  Keep(panel.grab().toImage(), "opengl_divided_panel.png");
  const int h = image.height();
  EXPECT_EQ(image.pixel(0, 0), qRgb(201, 201, 201));
  ExpectOnlyGreyOutside(image, ProjectedBox(view, h));
  const QColor cross = image.pixelColor(Pixel(view, {600, 450, 0}, h));
  for (const CDPoint3D pane : {CDPoint3D{300, 225, 0}, CDPoint3D{900, 225, 0}, CDPoint3D{300, 675, 0},
                               CDPoint3D{900, 675, 0}}) {
    // The panes are alike (their centres within a shade of each other).
    const QColor glass = image.pixelColor(Pixel(view, pane, h)), first = image.pixelColor(Pixel(view, {300, 225, 0}, h));
    EXPECT_NEAR(glass.red(), first.red(), 2);
    EXPECT_NEAR(glass.green(), first.green(), 2);
    EXPECT_NEAR(glass.blue(), first.blue(), 2);
    EXPECT_GT(glass.red(), cross.red()) << pane.x << "," << pane.y;
  }
  // Halfway along each arm of the cross, the divider's colour again.
  for (const CDPoint3D arm : {CDPoint3D{600, 225, 0}, CDPoint3D{300, 450, 0}})
    EXPECT_LT(image.pixelColor(Pixel(view, arm, h)).red(), image.pixelColor(Pixel(view, {300, 225, 0}, h)).red());
}

TEST(OpenGLViewTest, FailedBuildDrawsOnlyTheBackground) {
  Shown s;
  MemoryWindow window(1);
  window.files.erase(MemoryWindow::FramePath(2));
  EXPECT_EQ(s.view.SetWindow(window), 0);
  EXPECT_FALSE(s.view.BuildError().empty());
  s.view.FitModelInView();
  const QImage image = s.Grab();
  int stray = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) stray += image.pixel(x, y) != qRgb(201, 201, 201);
  EXPECT_EQ(stray, 0);
}

// The panel as the editor shows it: the picture above, the legend bar with its labels and
// caption below, both on the editor's grey.
TEST(OpenGLViewTest, PanelWithLegendBar) {
  App();
  CWindowTemperaturePanel panel;
  panel.resize(500, 440);
  panel.show();
  QApplication::processEvents();
  ASSERT_EQ(panel.View().BuildTestModel(), 1);
  panel.View().FitModelInView();
  panel.View().SetTemperatureRange(-5, 15);
  QApplication::processEvents();
  const QImage image = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
  Keep(image, "opengl_panel.png");
  const int barTop = panel.LegendBar().y() + 10;
  // The bar runs from the coldest colour at its left to the warmest at its right.
  const int left = 500 / 20 + 2, right = 500 / 20 + 18 * 500 / 20 - 3;
  const QColor cold = image.pixelColor(left, barTop + 12), warm = image.pixelColor(right, barTop + 12);
  EXPECT_TRUE(cold.blue() == 255 && cold.red() == 0 && cold.green() < 10) << cold.name().toStdString();
  EXPECT_TRUE(warm.red() == 255 && warm.blue() == 0 && warm.green() < 20) << warm.name().toStdString();
  // The labels stand below the bar (16 px high), inside the panel, and nothing dark above it.
  auto dark = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 500; ++x) n += image.pixelColor(x, y).lightness() < 60;
    return n;
  };
  EXPECT_GT(dark(barTop + 16 + 3, barTop + 16 + 21), 50);
  EXPECT_EQ(dark(panel.LegendBar().y(), barTop - 2), 0);
  EXPECT_EQ(image.pixel(2, barTop + 8), qRgb(201, 201, 201));
  panel.ShowMessage("The temperature picture of this window cannot be built");
  EXPECT_EQ(panel.Message(), "The temperature picture of this window cannot be built");
}

// The axes from the world origin, the test window's lower-left corner: red along the bottom
// edge, green up the left edge; nothing when the context is not current.
TEST(OpenGLViewTest, WorldAxesFromTheOrigin) {
  Shown s;
  ASSERT_TRUE(s.view.ContextError().isEmpty()) << s.view.ContextError().toStdString();
  ASSERT_EQ(s.view.BuildTestModel(), 1);
  s.view.FitModelInView();
  s.view.ClearAndDrawWorldAxes();  // not current: no GL call is made
  s.view.makeCurrent();
  const qreal ratio = s.view.devicePixelRatioF();
  const int w = static_cast<int>(480 * ratio), h = static_cast<int>(360 * ratio);
  glViewport(0, 0, w, h);
  s.view.ClearAndDrawWorldAxes();
  glFinish();
  QImage image(w, h, QImage::Format_RGBA8888);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  s.view.doneCurrent();
  image = image.mirrored().convertToFormat(QImage::Format_RGB32);
  Keep(image, "opengl_axes.png");
  const auto count = [&](QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
  };
  // 150 mm of a 600 mm window fitted into the view: tens of pixels of each axis.
  EXPECT_GT(count(qRgb(255, 0, 0)), 30);
  EXPECT_GT(count(qRgb(0, 255, 0)), 30);
  EXPECT_EQ(image.pixel(479, 0), qRgb(201, 201, 201));
  // The red axis starts at the projected origin and runs right.
  const QPoint o = Pixel(s.view, {0, 0, 0}, 360);
  const QPoint x = Pixel(s.view, {150, 0, 0}, 360);
  EXPECT_GT(x.x(), o.x());
  const QPoint mid((o.x() + x.x()) / 2, (o.y() + x.y()) / 2);
  int redNear = 0;
  for (int dy = -1; dy <= 1; ++dy) redNear += image.pixel(mid.x(), std::clamp(mid.y() + dy, 0, 359)) == qRgb(255, 0, 0);
  EXPECT_GT(redNear, 0) << mid.x() << "," << mid.y();
}

// The flat pictures of a two-lite window with bars: inside the face every pixel belongs to a
// U-value area (they tile it), the margin a tenth of the face wide stays grey, and the zone
// outlines run over the areas: red frame rings, white glass zones.
TEST(OpenGLViewTest, FlatPicturesOfAreasAndZoneOutlines) {
  App();
  CWindowTemperaturePanel panel;
  panel.resize(900, 500);
  MemoryWindow window(2);
  window.width = 1600, window.height = 1200, window.horizontal = 1, window.vertical = 1;
  ASSERT_EQ(panel.View().SetWindow(window), 1) << panel.View().BuildError();
  const int w = 480, h = 360;
  QImage areas(w, h, QImage::Format_RGB32), both(w, h, QImage::Format_RGB32);
  areas.fill(QColor(201, 201, 201)), both.fill(QColor(201, 201, 201));
  {
    QPainter p(&areas);
    panel.View().Draw2D(p, w, h);
  }
  {
    QPainter p(&both);
    panel.View().Draw2D(p, w, h);
    panel.View().DrawWindowModel2D(p, w, h);
  }
  Keep(both, "face_2d.png");
  // 1920 x 1440 of world into 480 x 360: a quarter pixel per mm, the face from (40, 30).
  const double s = 0.25;
  const int x0 = static_cast<int>(std::ceil(160 * s)), x1 = static_cast<int>(1760 * s) - 1;
  const int y0 = static_cast<int>(std::ceil(120 * s)), y1 = static_cast<int>(1320 * s) - 1;
  int grey = 0, fill = 0;
  for (int y = y0 + 1; y < y1; ++y)
    for (int x = x0 + 1; x < x1; ++x) {
      const QRgb c = areas.pixel(x, y);
      grey += c == qRgb(201, 201, 201);
      fill += c == qRgb(64, 128, 128);
    }
  EXPECT_EQ(grey, 0);
  EXPECT_GT(fill, (x1 - x0) * (y1 - y0) / 3);
  for (QPoint q : {QPoint(5, 5), QPoint(w - 5, h - 5), QPoint(x0 - 4, h / 2), QPoint(w / 2, y1 + 5)})
    EXPECT_EQ(both.pixel(q), qRgb(201, 201, 201)) << q.x() << ", " << q.y();
  int red = 0, white = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QColor c = both.pixelColor(x, y);
      red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
      white += c.red() > 240 && c.green() > 240 && c.blue() > 240;
    }
  EXPECT_GT(red, 2 * (x1 - x0));
  EXPECT_GT(white, 2 * (x1 - x0));
  // Without a face neither picture draws.
  panel.View().DeleteModel();
  QImage none(w, h, QImage::Format_RGB32);
  none.fill(QColor(201, 201, 201));
  {
    QPainter p(&none);
    panel.View().Draw2D(p, w, h);
    panel.View().DrawWindowModel2D(p, w, h);
  }
  for (int y = 0; y < h; y += 7)
    for (int x = 0; x < w; x += 7) ASSERT_EQ(none.pixel(x, y), qRgb(201, 201, 201));
}

// The view's own checks: where it lies in its parent, its context's format, the flush, and a
// second scale with the first one's defaults that changes on its own.
TEST(OpenGLViewTest, ControlRectangleFormatFlushAndSecondLegend) {
  WithApp app;
  QWidget editor;
  editor.resize(800, 600);
  auto* view = new COpenGLView(&editor);
  view->setGeometry(100, 50, 480, 360);
  editor.show();
  QApplication::processEvents();
  struct Case {
    int x, y;
    bool in;
  };
  for (const Case& c : {Case{100, 50, true}, Case{579, 409, true}, Case{340, 230, true}, Case{99, 200, false},
                        Case{580, 200, false}, Case{300, 49, false}, Case{300, 410, false}, Case{10, 10, false}})
    EXPECT_EQ(view->IsPointInControl(c.x, c.y), c.in) << c.x << "," << c.y;
  ASSERT_TRUE(view->ContextError().isEmpty()) << view->ContextError().toStdString();
  EXPECT_TRUE(view->ResetPixelFormat());
  view->doneCurrent();
  EXPECT_FALSE(view->FlushAndSwap());  // not current: nothing to flush
  view->makeCurrent();
  EXPECT_TRUE(view->FlushAndSwap());
  view->doneCurrent();

  float a0, a1, b0, b1;
  view->Legend().GetRange(a0, a1);
  view->SecondLegend().GetRange(b0, b1);
  EXPECT_EQ(a0, b0);
  EXPECT_EQ(a1, b1);
  EXPECT_EQ(view->SecondLegend().caption, view->Legend().caption);
  view->SecondLegend().minimum = -20;
  view->Legend().GetRange(a0, a1);
  EXPECT_EQ(a0, b0);
  EXPECT_EQ(a1, b1);
}

TEST(OpenGLViewTest, ContextStateAndLegendRectangle) {
  Shown s;
  ASSERT_TRUE(s.view.ContextError().isEmpty()) << s.view.ContextError().toStdString();
  ASSERT_TRUE(s.view.CreateGLContext());
  GLboolean depth = GL_FALSE;
  glGetBooleanv(GL_DEPTH_TEST, &depth);
  EXPECT_EQ(depth, GL_TRUE);
  s.view.doneCurrent();
  struct Counting : FacePainter {
    int lines = 0, fills = 0, texts = 0;
    void DrawLine(DevicePoint, DevicePoint, FaceColour, int) override { ++lines; }
    void FillPolygon(const std::vector<DevicePoint>&, FaceColour, FaceColour) override { ++fills; }
    void DrawRectangle(int, int, int, int, FaceColour) override {}
    void DrawTextBottomCentre(int, int, const std::string&, int, FaceColour) override { ++texts; }
    void DrawTextBottomLeft(int, int, const std::string&, int, FaceColour) override { ++texts; }
    void DrawTextAt(int, int, const std::string&, const FaceFont&, FaceColour, TextAnchor) override { ++texts; }
  } painter;
  s.view.SetLegendRect(painter, 24, 51, 432, 10);
  EXPECT_EQ(s.view.Legend().x, 24);
  EXPECT_EQ(s.view.Legend().y, 51);
  EXPECT_EQ(s.view.Legend().width, 432);
  EXPECT_EQ(s.view.Legend().height, 10);
  EXPECT_GT(painter.lines + painter.fills, 0);
  EXPECT_GT(painter.texts, 0);
}

// The editor's first update sets the GL state and the default camera for the view's size; the
// drag state is stored as the editor sets it, the start's y counted from the picture's bottom.
TEST(OpenGLViewTest, InitialUpdateAndTheDragState) {
  Shown s;
  ASSERT_TRUE(s.view.ContextError().isEmpty()) << s.view.ContextError().toStdString();
  s.view.Camera().FitModel(CBox({0, 0, 0}, {2000, 1500, 0}));
  ASSERT_TRUE(s.view.OnInitialUpdate());
  EXPECT_DOUBLE_EQ(s.view.Camera().Target().x, 300);
  EXPECT_DOUBLE_EQ(s.view.Camera().Target().y, 225);
  EXPECT_NEAR(s.view.Camera().DollyDistance(), 2415, 1e-9);
  EXPECT_EQ(s.view.Camera().Viewport()[2], 480);
  EXPECT_EQ(s.view.Camera().Viewport()[3], 360);
  EXPECT_FALSE(s.view.IsDragging());
  s.view.BeginDrag();
  EXPECT_TRUE(s.view.IsDragging());
  const struct {
    int x, y, storedY;
  } starts[] = {{10, 30, 330}, {0, 0, 360}, {479, 359, 1}};
  for (const auto& c : starts) {
    s.view.SetDragStart(c.x, c.y);
    EXPECT_EQ(s.view.Camera().DragX(), c.x);
    EXPECT_EQ(s.view.Camera().DragY(), c.storedY);
  }
  s.view.ClearStateFlag();
  EXPECT_FALSE(s.view.IsDragging());
}
