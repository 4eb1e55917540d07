// The edge components of an embedded glazing system, checked by the pixels they draw.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "kalde/GlazingSystem.h"
#include "kalde/KaldeDoc.h"
#include "kalde/PolyMaterial.h"
#include "kalde/ui/EdgeComponents.h"
#include "kalde/ui/ShapeDrawing.h"

namespace {

const QColor kGrey(162, 162, 162);

void AddGlass(CKaldeDoc& doc, std::vector<RPoint> points, int kind, int layer) {
  auto glass = std::make_unique<CPolyMaterial>(&doc, nullptr);
  for (const RPoint& p : points) glass->AddPoint(p.x, p.y, false, false);
  glass->Normalize(true, true);
  glass->SetType(kind);
  glass->SetGlazingSystemNumber(1);
  glass->SetLayerNumber(layer);
  doc.AddShape(std::move(glass));
}

std::unique_ptr<CGlazingSystem> System(int layers, int orientation) {
  auto system = std::make_unique<CGlazingSystem>();
  system->m_index = 1;
  system->m_layerCount = layers;
  system->m_orientation = orientation;
  for (int i = 0; i < layers; ++i) system->m_thickness[i] = 6.0f;
  system->m_edgeComponent[0] = system->m_edgeComponent[1] = true;
  const float values[4] = {2.0f, 1.5f, 0.5f, 0.5f};  // thicknesses 2 and 1.5, 0.5 off the faces
  std::copy(values, values + 4, system->m_edgeComponentValues);
  system->m_edgeOffset = 1.0f;
  system->m_edgeDimension = 5.0f;
  return system;
}

// The components drawn over the glass outlines; the image is kept for a look at it.
QImage Render(const CGlazingSystem& system, const CKaldeDoc& doc, const char* name) {
  QImage image(300, 140, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  DrawEdgeComponents(painter, system, doc);
  painter.end();
  QImage shown = image.copy();
  {
    QPainter outlines(&shown);
    outlines.setPen(Qt::blue);
    for (const auto& shape : doc.Shapes()) DrawOutline(outlines, *shape, QPointF(0, 0));
  }
  QDir().mkpath(SCREENSHOT_DIR);
  shown.scaled(900, 420).save(QString(SCREENSHOT_DIR) + "/edge-components-" + name + ".png");
  return image;
}

// The grey pixels of the image within the logical box (inclusive).
int GreyIn(const QImage& image, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) n += image.pixelColor(x, y) == kGrey;
  return n;
}

}  // namespace

TEST(EdgeComponents, BothComponentsLieAgainstTheOuterFacesOfOneLayerGlazing) {
  // 0.1 mm per logical unit: the pane from x 4 to 10 mm is x 40 to 100, y 0 to 10 mm is 0 to 100.
  CKaldeDoc doc;
  AddGlass(doc, {{4, 0}, {10, 0}, {10, 10}, {4, 10}}, 3, 0);
  const auto system = System(1, 0);
  const QImage image = Render(*system, doc, "one-layer");
  // First: x 1.5 to 3.5 mm, second: x 10.5 to 12 mm, both y 1 to 6 mm; a pen 3 wide.
  for (int y : {20, 40, 55}) {
    EXPECT_EQ(image.pixelColor(15, y), kGrey) << y;
    EXPECT_EQ(image.pixelColor(35, y), kGrey) << y;
    EXPECT_EQ(image.pixelColor(105, y), kGrey) << y;
    EXPECT_EQ(image.pixelColor(120, y), kGrey) << y;
  }
  EXPECT_EQ(image.pixelColor(14, 30), kGrey);  // the pen is 3 wide at a scale below 1
  EXPECT_EQ(image.pixelColor(16, 30), kGrey);
  EXPECT_EQ(image.pixelColor(25, 10), kGrey);
  EXPECT_EQ(image.pixelColor(25, 60), kGrey);
  // Hatched, not filled: inside a component some pixels are grey and some white.
  const int inside = GreyIn(image, 18, 13, 32, 57);
  EXPECT_GT(inside, 0);
  EXPECT_LT(inside, 15 * 45);
  // Nothing on the glass, between the faces and the components, or past the edge dimension.
  EXPECT_EQ(GreyIn(image, 40, 0, 100, 100), 0);
  EXPECT_EQ(GreyIn(image, 0, 0, 200, 7), 0);
  EXPECT_EQ(GreyIn(image, 0, 63, 200, 99), 0);
  EXPECT_EQ(GreyIn(image, 38, 0, 102, 99), 0);

  // A disabled component is not drawn.
  system->m_edgeComponent[0] = false;
  const QImage one = Render(*system, doc, "first-disabled");
  EXPECT_EQ(GreyIn(one, 0, 0, 38, 99), 0);
  EXPECT_GT(GreyIn(one, 103, 0, 125, 99), 0);
}

TEST(EdgeComponents, MultiLayerGlazingDrawsEachComponentOnItsOwnPaneAndFollowsTheOrientation) {
  CKaldeDoc doc;
  // Two panes along y: the outer (kind 11) from x 4 to 10 mm, the inner (kind 9) from 16 to 22.
  AddGlass(doc, {{4, 0}, {10, 0}, {10, 10}, {4, 10}}, 11, 0);
  AddGlass(doc, {{16, 0}, {22, 0}, {22, 10}, {16, 10}}, 9, 1);
  const auto system = System(2, 0);
  const QImage image = Render(*system, doc, "two-layers");
  EXPECT_GT(GreyIn(image, 13, 8, 37, 62), 0);    // the first before the outer pane (x 1.5 to 3.5)
  EXPECT_EQ(GreyIn(image, 101, 0, 125, 139), 0);  // none behind the outer pane
  EXPECT_EQ(GreyIn(image, 130, 0, 158, 139), 0);  // none before the inner pane
  EXPECT_GT(GreyIn(image, 223, 8, 242, 62), 0);  // the second behind the inner pane (x 22.5 to 24)
  EXPECT_EQ(GreyIn(image, 38, 0, 102, 139) + GreyIn(image, 160, 0, 220, 139), 0);  // the panes stay clear

  // Code 2 runs the glazing along x with the thickness direction reversed (towards -y): the
  // pane's front face at y 10 mm, its back at 4, its edge at x 0. The first component lies
  // above it (y 10.5 to 12.5), the second below (y 2 to 3.5), both x 1 to 6.
  CKaldeDoc turned;
  AddGlass(turned, {{0, 10}, {10, 10}, {10, 4}, {0, 4}}, 3, 0);
  const auto along = System(1, 2);
  const QImage image2 = Render(*along, turned, "code-2");
  EXPECT_GT(GreyIn(image2, 8, 103, 62, 127), 0);
  EXPECT_GT(GreyIn(image2, 8, 18, 62, 37), 0);
  EXPECT_EQ(GreyIn(image2, 0, 39, 299, 101), 0);
  EXPECT_EQ(GreyIn(image2, 64, 0, 299, 139), 0);
  EXPECT_EQ(image2.pixelColor(35, 105), kGrey);  // the component's near edge, 0.5 mm off the face
}
