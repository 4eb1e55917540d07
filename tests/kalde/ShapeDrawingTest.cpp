// Drawing of shapes: the outline in the shape's outline colour at the document's logical
// coordinates, hollow, and nothing for a shape without vertices.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "kalde/KaldeDoc.h"
#include "kalde/MaterialList.h"
#include "kalde/PolyMaterial.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/PolyBC.h"
#include "kalde/ResultsMesh.h"
#include "kalde/TagList.h"
#include "kalde/ui/ShapeDrawing.h"

TEST(ShapeDrawing, OutlineAtLogicalCoordinatesAndHollow) {
  CKaldeDoc doc;
  doc.m_scale = 1.0f;  // one logical unit per millimetre
  CPolyMaterial square(&doc, "Wood");
  for (auto [x, y] : {std::pair{10.f, 10.f}, {90.f, 10.f}, {90.f, 90.f}, {10.f, 90.f}}) square.AddPoint(x, y, false, false);
  square.Normalize(true, true);

  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    EXPECT_TRUE(Draw(painter, square, false, false));
  }
  // The outline colour is black (0); the inside stays white.
  EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(10, 50), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));

  QImage shifted(100, 100, QImage::Format_RGB32);
  shifted.fill(Qt::white);
  {
    QPainter painter(&shifted);
    painter.setPen(QPen(Qt::red, 1));
    DrawOutline(painter, square, QPointF(5, 0));
  }
  EXPECT_EQ(shifted.pixelColor(95, 50), QColor(Qt::red));
  EXPECT_EQ(shifted.pixelColor(90, 50), QColor(Qt::white));

  CPolyMaterial empty(&doc, "Wood");
  QPainter painter(&image);
  EXPECT_FALSE(Draw(painter, empty, true, true));
}

TEST(ShapeDrawing, GridDotsAtTheGridSpacing) {
  CKaldeDoc doc;
  doc.m_scale = 0.5f;  // 0.5 mm per logical unit: a 5 mm grid is 10 units
  QImage image(60, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  int last = 0;
  {
    QPainter painter(&image);
    last = DrawGridDots(doc, painter, 0, 3, 3, 55, 55);
  }
  // The first dot is put on the grid (logical 0 is 0 mm), then every 10 units.
  int black = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      if (image.pixelColor(x, y) == QColor(Qt::black)) {
        ++black;
        EXPECT_EQ(x % 10, 0) << x << "," << y;
        EXPECT_EQ(y % 10, 0) << x << "," << y;
      }
  EXPECT_EQ(black, 6 * 6);  // 0, 10, ..., 50 each way
  EXPECT_EQ(last, 50);
  EXPECT_FALSE(CSnap::IsDrawingGridDots());

  // A grid finer than ten units is not drawn.
  doc.m_snap.SetSpacingX(4.0f);
  QImage fine(60, 60, QImage::Format_RGB32);
  fine.fill(Qt::white);
  {
    QPainter painter(&fine);
    DrawGridDots(doc, painter, 0, 0, 0, 59, 59);
  }
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(fine.pixelColor(x, y), QColor(Qt::white));
}

TEST(ShapeDrawing, DeviceBoundsFollowThePainter) {
  CKaldeDoc doc;
  doc.m_scale = 1.0f;
  CPolyMaterial triangle(&doc, "Wood");
  for (auto [x, y] : {std::pair{10.f, 12.f}, {40.f, 20.f}, {22.f, 35.f}}) triangle.AddPoint(x, y, false, false);
  triangle.Normalize(true, true);
  QImage image(100, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.translate(5, -2);
  painter.scale(2, 2);
  // The logical bounds (left, top, right, bottom with y upwards) taken through the painter.
  const std::int32_t* b = triangle.GetBounds();
  ASSERT_GT(b[2], b[0]);
  ASSERT_GT(b[1], b[3]);
  const QRect r = GetDeviceBounds(painter, triangle);
  EXPECT_EQ(r.left(), 5 + 2 * b[0]);
  EXPECT_EQ(r.top(), -2 + 2 * b[3]);
  EXPECT_EQ(r.right(), 5 + 2 * b[2]);
  EXPECT_EQ(r.bottom(), -2 + 2 * b[1]);
}

TEST(ShapeDrawing, CondensationWhereTheSurfaceIsBelowTheDewPoint) {
  // A 50 mm segment sloping down to the right, from 0 to 20 degrees along it (steady
  // conduction: linear); with a dew point of 10 degrees the first 25 mm are wet.
  SetKaldeDewPointFunction([](float, float) { return 10.0f; });
  CKaldeDoc doc;  // 0.1 mm per logical unit
  new CBoundaryCondition("Indoor wet", 1, 21.0f, 8.0f, 0, 0);  // joins the program-wide list
  CPolyBC segment(&doc, "Indoor wet");
  segment.AddPoint(0, 0, false, false);
  segment.AddPoint(30, -40, false, false);
  segment.SetUFactorTag("Glass", false);
  auto along = [](double s) { return RPoint{static_cast<float>(0.6 * s), static_cast<float>(-0.8 * s)}; };
  std::vector<MeshNode> nodes;
  for (int k = 0; k <= 200; ++k) {
    MeshNode n;
    const RPoint p = along(0.25 * k);
    n.x = p.x;
    n.y = p.y;
    n.values = {0.4 * 0.25 * k};
    n.number = k + 1;
    nodes.push_back(n);
  }
  doc.m_meshes[0] = std::make_unique<ResultsMesh>();
  doc.m_meshes[0]->Set(std::move(nodes), 1, {}, {}, {0, 0, 0, 0}, {}, {});
  std::vector<CTagData> tagNodes;
  for (double s : {0.0, 12.5, 25.0 - 2.0, 37.5, 50.0}) {
    const RPoint p = along(s);
    tagNodes.push_back(CTagData{0, 0, p.x, p.y, 0.0f});
  }
  tagNodes.push_back(CTagData{0, 0, 80.0f, 5.0f, 0.0f});  // off the segment
  doc.m_tagLists[0].AddTag(CTagNodeList("Glass", tagNodes));

  QImage image(400, 500, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.translate(50, 450);
    EXPECT_TRUE(DrawCondensation(painter, segment));
  }
  auto pixel = [&](double s) {
    const RPoint p = along(s);
    return image.pixelColor(50 + static_cast<int>(p.x * 10), 450 + static_cast<int>(p.y * 10));
  };
  const QColor gold(255, 215, 0);
  for (double s : {2.0, 10.0, 20.0, 24.0}) EXPECT_EQ(pixel(s), gold) << s;
  for (double s : {26.5, 32.0, 45.0}) EXPECT_EQ(pixel(s), QColor(Qt::white)) << s;

  // Without its flux tag, or without a condition, nothing is drawn.
  segment.SetUFactorTag("Frame", false);
  QPainter painter(&image);
  EXPECT_FALSE(DrawCondensation(painter, segment));
  SetKaldeDewPointFunction(nullptr);
}
