// The document's own drawings, checked by the pixels they leave: the red marker circles and
// lines of the model checks, and the boundary segments whose conditions carry heat.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeDoc.h"
#include "kalde/PolyBC.h"
#include "kalde/ui/DocumentDrawing.h"

namespace {

const QColor kRed(255, 0, 0);

QImage Blank() {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

}  // namespace

TEST(DocumentDrawing, MarkersAreRedCirclesOfRadius40AndLinesWithACircleAtTheirMiddle) {
  CKaldeDoc doc;
  doc.m_scale = 1.0f;  // one logical unit per millimetre
  doc.AddMarkerPoint(50, 50, 1);
  doc.AddMarkerPair(10, 150, 190, 150, 2);
  QImage image = Blank();
  {
    QPainter painter(&image);
    DrawMarkers(painter, doc);
  }
  // The circle around (50, 50): its rim 40 pixels out on each axis, hollow, 3 pixels wide.
  for (QPoint rim : {QPoint(90, 50), QPoint(10, 50), QPoint(50, 90), QPoint(50, 10)}) EXPECT_EQ(image.pixelColor(rim), kRed) << rim.x() << "," << rim.y();
  EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(94, 50), QColor(Qt::white));
  // The pair's line, 5 pixels wide, and the circle at its middle (100, 150).
  EXPECT_EQ(image.pixelColor(30, 150), kRed);
  EXPECT_EQ(image.pixelColor(30, 152), kRed);
  EXPECT_EQ(image.pixelColor(30, 156), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(100, 110), kRed);
  EXPECT_EQ(image.pixelColor(100, 190), kRed);
  EXPECT_EQ(image.pixelColor(100, 130), QColor(Qt::white));

  // Radius and pens are device pixels whatever the painter's scale.
  QImage zoomed = Blank();
  {
    QPainter painter(&zoomed);
    painter.scale(0.5, 0.5);
    DrawMarkers(painter, doc);
  }
  EXPECT_EQ(zoomed.pixelColor(65, 25), kRed);  // (25, 25) + 40
  EXPECT_EQ(zoomed.pixelColor(25, 25), QColor(Qt::white));
}

TEST(DocumentDrawing, OnlyBoundariesThatCarryHeatAreDrawn) {
  theBCList.DeleteAll();
  new CBoundaryCondition("Warm", 1, 20, 7.7f, 0, 0x0000FF);       // red
  new CBoundaryCondition("Adiabatic", 0, 0, 0, 0, 0x00FF00);       // film of 0
  new CBoundaryCondition("Cavity wall", 6, 0, 0, 0, 0x00FF00);     // generated
  new CBoundaryCondition("Frame edge", 0, 20, 7.7f, 0, 0xFF0000);  // blue film
  CKaldeDoc doc;
  doc.m_scale = 1.0f;
  const struct {
    const char* name;
    float y;
    bool drawn;
  } rows[] = {{"Warm", 20, true}, {"Adiabatic", 60, false}, {"Cavity wall", 100, false}, {"Frame edge", 140, true},
              {"No such condition", 180, true}};
  for (const auto& row : rows) {
    auto s = std::make_unique<CPolyBC>(&doc, row.name);
    s->AddPoint(20, row.y, false, false);
    s->AddPoint(180, row.y, false, false);
    doc.AddShape(std::move(s));
  }
  auto hidden = std::make_unique<CPolyBC>(&doc, "Warm");
  hidden->AddPoint(100, 0, false, false);
  hidden->AddPoint(100, 200, false, false);
  hidden->MarkDeleted();
  doc.AddShape(std::move(hidden));

  QImage image = Blank();
  int drawn = 0;
  {
    QPainter painter(&image);
    drawn = DrawBoundaries(painter, doc);
  }
  EXPECT_EQ(drawn, 3);
  for (const auto& row : rows)
    EXPECT_EQ(image.pixelColor(60, static_cast<int>(row.y)) != QColor(Qt::white), row.drawn) << row.name;
  EXPECT_EQ(image.pixelColor(60, 20), kRed);
  EXPECT_EQ(image.pixelColor(60, 140), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(100, 40), QColor(Qt::white));  // the hidden one
  theBCList.DeleteAll();
}
