// Drawing of shapes: the outline in the shape's outline colour at the document's logical
// coordinates, hollow, and nothing for a shape without vertices.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "kalde/KaldeDoc.h"
#include "kalde/MaterialList.h"
#include "kalde/PolyMaterial.h"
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
