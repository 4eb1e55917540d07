// The plot surface and the value span fill drawn into a QImage: the ramp's colours at sampled
// pixels, the mappings and the node list.
#include <gtest/gtest.h>

#include <QImage>
#include <QFontMetrics>
#include <QPainter>

#include "GuiApp.h"
#include "geometry/PointNodes.h"
#include "geometry/ui/QtFacePainter.h"

namespace {

struct Canvas {
  QImage image{200, 120, QImage::Format_RGB32};
  QPainter painter;
  QtFacePainter face{painter};
  Canvas() {
    facetest::App();
    image.fill(QColor(201, 201, 201));
    painter.begin(&image);
  }
  QImage Done() {
    painter.end();
    return image;
  }
};

QRgb Rgb(FaceColour c) { return qRgb(c.r, c.g, c.b); }

}  // namespace

TEST(PlotSurfaceTest, PaletteAndFillByValue) {
  Canvas canvas;
  CPlotSurface s(&canvas.face, 200, 120);
  ASSERT_EQ(s.PaletteSize(), 243);
  EXPECT_NEAR(s.PaletteRGB(0).r, 0.25, 1e-12);
  EXPECT_NEAR(s.PaletteRGB(0).b, 0.25, 1e-12);
  EXPECT_NEAR(s.PaletteRGB(62).r, 0.2778, 1e-4);
  EXPECT_NEAR(s.PaletteRGB(63).g, 0.0278, 1e-4);
  EXPECT_EQ(s.PaletteColour(242), (FaceColour{255, 255, 255}));
  EXPECT_EQ(s.PaletteColour(98), (FaceColour{0, 255, 255}));
  EXPECT_EQ(s.PaletteColour(134), (FaceColour{0, 191, 0}));
  EXPECT_EQ(s.PaletteColour(206), (FaceColour{255, 0, 0}));
  EXPECT_NEAR(s.GetColorMagnitude(1.0), std::sqrt(3.0), 1e-12);
  s.FillRectByValue(10, 10, 0.0, 20, 20);
  s.FillRectByValue(40, 10, 0.5, 20, 20);
  s.FillRectByValue(70, 10, 1.0, 20, 20);
  s.FillRectByValue(100, 10, 1.7, 20, 20);  // beyond the ramp: its end
  const QImage image = canvas.Done();
  EXPECT_EQ(image.pixel(20, 20), Rgb(s.PaletteColour(0)));
  EXPECT_EQ(image.pixel(50, 20), Rgb(s.PaletteColour(121)));
  EXPECT_EQ(image.pixel(80, 20), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(110, 20), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(5, 5), qRgb(201, 201, 201));
}

TEST(PlotSurfaceTest, MappingsAndWindows) {
  CPlotSurface s(nullptr, 200, 100);
  s.pixelSize = 0.1;
  int px, py;
  s.WorldToPixel(1.04, -1.04, px, py);
  EXPECT_EQ(px, 10);
  EXPECT_EQ(py, -9);
  s.SetWorldWindow(0, 1000, 0, 500);
  double dx, dy;
  s.WorldToDevice(1000, 500, dx, dy);
  EXPECT_DOUBLE_EQ(dx, 200);
  EXPECT_DOUBLE_EQ(dy, 0);
  s.WorldToDevice(0, 0, dx, dy);
  EXPECT_DOUBLE_EQ(dx, 0);
  EXPECT_DOUBLE_EQ(dy, 100);
  EXPECT_FALSE(s.SetVirtualWindow(-1, 1, -1, 1.5));
  EXPECT_EQ(s.vTop, 1);
  ASSERT_TRUE(s.SetVirtualWindow(-0.5, 0.5, -1, 1));
  EXPECT_DOUBLE_EQ(s.pxLeft, 50);
  EXPECT_DOUBLE_EQ(s.pxRight, 151);
  s.ExpandWorldWindow(0.1);
  EXPECT_DOUBLE_EQ(s.wLeft, -100);
  EXPECT_DOUBLE_EQ(s.wTop, 550);
  // A world 2:1 into a square pixel window: the window shrinks vertically around its centre.
  CPlotSurface f(nullptr, 100, 100);
  f.SetVirtualWindow(-1, 1, -1, 1);
  f.SetWorldWindow(0, 200, 0, 100);
  ASSERT_TRUE(f.FitAspect());
  EXPECT_NEAR(f.vTop - f.vBottom, 1.0, 0.05);
  EXPECT_NEAR(f.vLeft, -1, 1e-12);
}

TEST(PlotSurfaceTest, PixelsBackToTheVirtualWindow) {
  // Forward through a virtual window and world window, back from the pixel: the same point
  // of the virtual window, in x and in y.
  CPlotSurface s(nullptr, 200, 100, -0.5, 0.75, -1, 0.25, 0, 1000, 0, 500);
  const double points[][2] = {{0, 0}, {1000, 500}, {250, 125}, {731, 42}};
  for (const auto& p : points) {
    double px, py, vx, vy;
    s.WorldToDevice(p[0], p[1], px, py);
    ASSERT_TRUE(s.PixelToNormalized(px, py, vx, vy));
    EXPECT_NEAR(vx, -0.5 + p[0] / 1000 * 1.25, 1e-12) << p[0];
    EXPECT_NEAR(vy, -1 + p[1] / 500 * 1.25, 1e-12) << p[1];
  }
  double a, b, c, d;
  ASSERT_TRUE(s.PixelRectToNormalized(0, 100, 200, 0, a, b, c, d));
  EXPECT_DOUBLE_EQ(a, -1);
  EXPECT_DOUBLE_EQ(b, -1);
  EXPECT_DOUBLE_EQ(c, 1);
  EXPECT_DOUBLE_EQ(d, 1);
  EXPECT_FALSE(CPlotSurface(nullptr, 0, 0).PixelToNormalized(1, 1, a, b));
}

TEST(PlotSurfaceTest, NodeChain) {
  NodeChain chain;
  auto* a = new CPNT_NOD(0, 0, 0.1);
  auto* b = new CPNT_NOD(1, 0, 0.2);
  auto* c = new CPNT_NOD(1, 1, 0.3);
  chain.AddTail(b);
  chain.AddHead(a);
  chain.InsertAfter(b, c);
  EXPECT_EQ(chain.GetCount(), 3);
  EXPECT_EQ(chain.GetAt(3), c);
  EXPECT_EQ(chain.GetAt(4), nullptr);
  EXPECT_EQ(chain.GetAt(0), nullptr);
  EXPECT_EQ(chain.Last(), c);
  PNT_NOD stranger;
  chain.InsertBefore(&stranger, new CPNT_NOD);  // not in the chain: nothing
  EXPECT_EQ(chain.GetCount(), 3);
  EXPECT_EQ(chain.RemoveAndDelete(b), a);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->prev, a);
  EXPECT_DOUBLE_EQ(chain.GetAt(2)->GetValue(), 0.3);
  chain.DeleteAll();
  EXPECT_EQ(chain.First(), nullptr);
  EXPECT_EQ(chain.GetCount(), 0);
}

TEST(PlotSurfaceTest, SpanFillInterpolatesTheCornerValues) {
  Canvas canvas;
  CPlotSurface s(&canvas.face, 200, 120);
  // A square 20..180 x 10..110 in pixels, value 0 on the left and 1 on the right.
  NodeChain square;
  square.AddTail(new CPNT_NOD(20, 10, 0));
  square.AddTail(new CPNT_NOD(180, 10, 1));
  square.AddTail(new CPNT_NOD(180, 110, 1));
  square.AddTail(new CPNT_NOD(20, 110, 0));
  square.FillPolygon(s, 1);
  // Three corners on one row: nothing.
  NodeChain flat;
  flat.AddTail(new CPNT_NOD(10, 115, 0.5));
  flat.AddTail(new CPNT_NOD(100, 115, 0.5));
  flat.AddTail(new CPNT_NOD(190, 115, 0.5));
  flat.FillPolygon(s, 1);
  const QImage image = canvas.Done();
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) image.save("span_fill.png");
  for (int x : {30, 60, 100, 140, 170})
    for (int y : {15, 60, 105}) {
      const double v = (x - 20) / 160.0;
      const int index = static_cast<int>(242 * v);
      // The block at x carries the value of its left edge: within one ramp entry.
      const QRgb got = image.pixel(x, y);
      bool near = false;
      for (int k = std::max(0, index - 2); k <= std::min(242, index + 1); ++k) near = near || got == Rgb(s.PaletteColour(k));
      EXPECT_TRUE(near) << x << "," << y;
    }
  EXPECT_EQ(image.pixel(10, 60), qRgb(201, 201, 201));
  EXPECT_EQ(image.pixel(190, 60), qRgb(201, 201, 201));
  EXPECT_EQ(image.pixel(100, 5), qRgb(201, 201, 201));
  EXPECT_EQ(image.pixel(100, 116), qRgb(201, 201, 201));
  square.DeleteAll();
  flat.DeleteAll();
}

TEST(PlotSurfaceTest, TriangleFillsItsRows) {
  Canvas canvas;
  CPlotSurface s(&canvas.face, 200, 120);
  NodeChain t;
  t.AddTail(new CPNT_NOD(50, 0, 0.5));
  t.AddTail(new CPNT_NOD(90, 10, 0.5));
  t.AddTail(new CPNT_NOD(10, 10, 0.5));
  t.FillPolygon(s, 3);
  const QImage image = canvas.Done();
  const QRgb mid = Rgb(s.PaletteColour(121));
  EXPECT_EQ(image.pixel(50, 1), mid);
  EXPECT_EQ(image.pixel(50, 9), mid);
  EXPECT_EQ(image.pixel(30, 9), mid);
  EXPECT_EQ(image.pixel(50, 14), qRgb(201, 201, 201));
  EXPECT_EQ(image.pixel(5, 5), qRgb(201, 201, 201));
  t.DeleteAll();
}

namespace {
// The rectangle of the pixels that differ from the background; empty when none does.
QRect Ink(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(201, 201, 201)) box |= QRect(x, y, 1, 1);
  return box;
}
}  // namespace

// Text extents come from a fixed-pitch font textHeight high: every character as wide as the
// next, the height that of the font's lines; nothing to measure without a device.
TEST(PlotSurfaceTest, TextExtentOfTheMeasuringFont) {
  Canvas canvas;
  CPlotSurface s(&canvas.face, 200, 120);
  for (int height : {8, 12, 20}) {
    s.textHeight = height;
    int w1 = 0, h1 = 0, w4 = 0, h4 = 0, wi = 0, hi = 0, w0 = -1, h0 = -1;
    s.GetTextExtent("M", w1, h1);
    s.GetTextExtent("MMMM", w4, h4);
    s.GetTextExtent("iiii", wi, hi);
    s.GetTextExtent("", w0, h0);
    EXPECT_GT(w1, 0) << height;
    EXPECT_NEAR(w4, 4 * w1, 1) << height;
    EXPECT_EQ(wi, w4) << "fixed pitch at " << height;
    EXPECT_EQ(h4, h1);
    EXPECT_GE(h1, height);
    EXPECT_LE(h1, 2 * height);
    EXPECT_EQ(w0, 0);
  }
  canvas.Done();
  CPlotSurface none(nullptr, 10, 10);
  int w = -1, h = -1;
  none.GetTextExtent("text", w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

// Drawn text lands inside the box its font gives it at the mapped point: starting there on its
// baseline (alignment 2), or centred on it with the baseline half the measured height lower
// (alignment 1); alignment 0 draws nothing, and the painter's font comes back.
TEST(PlotSurfaceTest, DrawnTextLandsInItsBox) {
  facetest::App();
  const struct {
    int alignment;
    const char* text;
  } cases[] = {{2, "Frame 12"}, {1, "Frame 12"}, {2, "g"}, {1, "WWW"}};
  for (const auto& c : cases) {
    Canvas canvas;
    const QFont before = canvas.painter.font();
    CPlotSurface s(&canvas.face, 200, 120);
    s.textHeight = 5;  // drawn 20 pixels high
    s.pixelSize = 0.5;  // world 50, 30 is pixel 100, 60
    s.DrawText(50, 30, c.text, c.alignment);
    EXPECT_EQ(canvas.painter.font(), before);
    const QImage image = canvas.Done();
    int mw = 0, mh = 0;
    s.GetTextExtent(c.text, mw, mh);
    const QFontMetrics drawn(QtFacePainter::ToQFont(FaceFont{"", 20, 100, false}));
    const int advance = drawn.horizontalAdvance(c.text);
    const int left = c.alignment == 2 ? 100 : 100 - advance / 2;
    const int baseline = c.alignment == 2 ? 60 : 60 + mh / 2;
    const QRect box(QPoint(left - 1, baseline - drawn.ascent() - 1), QPoint(left + advance + 1, baseline + drawn.descent() + 1));
    const QRect ink = Ink(image);
    ASSERT_FALSE(ink.isEmpty()) << c.text;
    EXPECT_TRUE(box.contains(ink)) << c.text << " alignment " << c.alignment << ": ink " << ink.x() << "," << ink.y()
                                   << " " << ink.width() << "x" << ink.height() << " box " << box.x() << "," << box.y()
                                   << " " << box.width() << "x" << box.height();
    // The text is black and reaches up to well above its baseline.
    EXPECT_LT(ink.top(), baseline - drawn.ascent() / 2);
  }
  Canvas canvas;
  CPlotSurface s(&canvas.face, 200, 120);
  s.DrawText(50, 30, "nothing", 0);
  s.DrawText(50, 30, "nothing", 3);
  EXPECT_TRUE(Ink(canvas.Done()).isEmpty());
}

TEST(PlotSurfaceTest, NumberAndPens) {
  Canvas a, b;
  CPlotSurface sa(&a.face, 200, 120), sb(&b.face, 200, 120);
  sa.textHeight = sb.textHeight = 4;
  sa.DrawNumber(40, 50, -42, 2);
  sb.DrawText(40, 50, "-42", 2);
  // A solid and a dotted pen along one row.
  sa.SelectPen(2);
  sa.MoveTo(10, 100);
  sa.LineTo(190, 100);
  sb.SelectPen(7);  // no such pen: the solid one stays
  sb.MoveTo(10, 100);
  sb.LineTo(190, 100);
  const QImage ia = a.Done(), ib = b.Done();
  EXPECT_EQ(ia.copy(0, 0, 200, 90), ib.copy(0, 0, 200, 90));
  int dotted = 0, solid = 0;
  for (int x = 10; x < 190; ++x) dotted += ia.pixel(x, 100) == qRgb(0, 0, 0), solid += ib.pixel(x, 100) == qRgb(0, 0, 0);
  EXPECT_GE(solid, 178);
  EXPECT_GT(dotted, 40);
  EXPECT_LT(dotted, 140);
  EXPECT_TRUE(CPlotSurface::SameRect(1, 2, 3, 4, 1, 2, 3, 4));
  EXPECT_FALSE(CPlotSurface::SameRect(1, 2, 3, 4, 1, 2, 4, 3));
}

TEST(PlotSurfaceTest, AttachingADeviceOrAWindowResetsTheWindows) {
  CPlotSurface s(nullptr, 200, 100, -0.5, 0.75, -1, 0.25, 0, 1000, 0, 500);
  s.AttachDC(nullptr, 10, 20, 300, 150);
  EXPECT_EQ(s.pixelWidth, 310);
  EXPECT_EQ(s.pixelHeight, 170);
  EXPECT_EQ(s.pxLeft, 10);
  EXPECT_EQ(s.pxRight, 310);
  EXPECT_EQ(s.pyTop, 20);
  EXPECT_EQ(s.pyBottom, 170);
  EXPECT_EQ(s.vLeft, -1);
  EXPECT_EQ(s.wRight, 1);
  EXPECT_EQ(s.PaletteSize(), 243);
  s.SetWorldWindow(0, 1000, 0, 500);
  s.AttachWindow(5, 6, 405, 206);
  EXPECT_EQ(s.pixelWidth, 405);
  EXPECT_EQ(s.pixelHeight, 206);
  EXPECT_EQ(s.pxLeft, 5);
  EXPECT_EQ(s.pyBottom, 206);
  EXPECT_EQ(s.wLeft, -1);
  EXPECT_EQ(s.wTop, 1);
  EXPECT_EQ(s.PaletteColour(242), (FaceColour{255, 255, 255}));
}
