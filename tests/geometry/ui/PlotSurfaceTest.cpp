// The plot surface and the value span fill drawn into a QImage: the ramp's colours at sampled
// pixels, the mappings and the node list.
#include <gtest/gtest.h>

#include <QImage>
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
