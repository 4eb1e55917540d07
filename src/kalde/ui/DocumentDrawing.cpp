/*
 * Draws two overlays of a model: red markers for the document's marked points and point pairs, and
 * its boundary segments. Marker positions go through the document's mapping and the painter's
 * transform to device pixels, while segments are handed to the shape drawing.
 */
#include "kalde/ui/DocumentDrawing.h"

#include <QTransform>

#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeDoc.h"
#include "kalde/PolyBC.h"
#include "kalde/ui/ShapeDrawing.h"

namespace {

constexpr double kMarkerRadius = 40;

// A model point in device pixels of the painter.
QPointF Device(const QPainter& painter, const CKaldeDoc& document, const RPoint& p) {
  std::int32_t logical[1][2];
  document.MapToLogical(&p, logical, 1, nullptr);
  return painter.deviceTransform().map(QPointF(logical[0][0], logical[0][1]));
}

}  // namespace

void DrawMarkers(QPainter& painter, const CKaldeDoc& document) {
  const CRPArray& points = document.GetMarkerPoints();
  const CRPArray& pairs = document.GetMarkerPairs();
  if (points.GetSize() == 0 && pairs.GetSize() < 2) return;
  // Sizes are device pixels whatever the zoom: draw in device coordinates.
  std::vector<QPointF> singles, lineEnds;
  // All points are mapped before resetTransform below, since Device needs the painter's original
  // transform.
  for (int i = 0; i < points.GetSize(); ++i) singles.push_back(Device(painter, document, points.GetAt(i)));
  // Points are taken two by two, and an odd last one is ignored: 5 points give 2 lines.
  for (int i = 0; i + 1 < pairs.GetSize(); i += 2) {
    lineEnds.push_back(Device(painter, document, pairs.GetAt(i)));
    lineEnds.push_back(Device(painter, document, pairs.GetAt(i + 1)));
  }
  painter.save();
  painter.resetTransform();
  painter.setBrush(Qt::NoBrush);
  const QColor red(255, 0, 0);
  painter.setPen(QPen(red, 3));
  for (const QPointF& p : singles) painter.drawEllipse(p, kMarkerRadius, kMarkerRadius);
  for (std::size_t i = 0; i + 1 < lineEnds.size(); i += 2) {
    painter.setPen(QPen(red, 5));
    painter.drawLine(lineEnds[i], lineEnds[i + 1]);
    painter.setPen(QPen(red, 3));
    // The circle sits at the middle of the line: ends (100, 100) and (300, 200) give (200, 150).
    painter.drawEllipse((lineEnds[i] + lineEnds[i + 1]) / 2, kMarkerRadius, kMarkerRadius);
  }
  painter.restore();
}

int DrawBoundaries(QPainter& painter, const CKaldeDoc& document) {
  int drawn = 0;
  for (const auto& s : document.Shapes()) {
    const auto* segment = dynamic_cast<const CPolyBC*>(s.get());
    if (!segment || segment->IsDeleted()) continue;
    const CBoundaryCondition* condition = theBCList.Find(segment->GetName(), &document);
    // A segment whose condition is not found is still drawn; only a found condition can exclude
    // it.
    if (condition && (condition->IsAdiabatic() || condition->GetType() == 6 || condition->GetType() == 7)) continue;
    if (Draw(painter, *segment, false, false)) ++drawn;
  }
  return drawn;
}
