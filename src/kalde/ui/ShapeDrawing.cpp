/*
 * Draws shapes, the snap grid and condensation marks in logical coordinates. Model points pass
 * through the document's MapToLogical and the painter's own transform does the rest, so the caller
 * must have set that transform. Shape outlines and condensation marks share the helpers for
 * mapping points and for pen widths that follow the zoom. The grid dots step through logical space
 * and let the snap settings correct each position, while the condensation marks join a segment's
 * condition, its U-factor tag nodes and the results mesh.
 */
#include "kalde/ui/ShapeDrawing.h"

#include <QPolygonF>
#include <QTransform>
#include <cmath>
#include <algorithm>

#include "kalde/KaldeDoc.h"
#include "kalde/KaldeSettings.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyShape.h"
#include "kalde/ResultsMesh.h"
#include "kalde/TagList.h"

namespace {

// Red sits in the lowest byte, then green, then blue: 0x0000FF is pure red.
QColor ToColor(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QPointF Logical(const CPolyShape& shape, const RPoint& p) {
  std::int32_t out[1][2];
  // Built once, on first use, and shared by all shapes without a document, which are then mapped
  // at its default scale.
  static const CKaldeDoc defaults;
  const CKaldeDoc* doc = shape.GetDocument() ? shape.GetDocument() : &defaults;
  doc->MapToLogical(&p, out, 1, nullptr);
  return QPointF(out[0][0], out[0][1]);
}

QPolygonF Outline(const CPolyShape& shape, QPointF offset) {
  QPolygonF polygon;
  for (int i = 0; i < shape.GetPointCount(); ++i) polygon << Logical(shape, shape.GetPoint(i)) + offset;
  return polygon;
}

double ZoomFactor(const CPolyShape& shape) {
  const float scale = shape.GetDocument() ? shape.GetDocument()->GetScale() : 0.1f;
  return scale > 0 ? 0.1 / scale : 1.0;
}

// Pens shrink when zoomed out, but not below 3: at scale 0.2 the zoom is 0.5, so width 10 becomes
// 5 and width 1 becomes 3. At scale 0.05 the zoom is 2 and the width stays as given.
double PenWidth(const CPolyShape& shape, double width) {
  const double zoom = ZoomFactor(shape);
  return zoom < 1 ? std::max(width * zoom, 3.0) : width;
}

}  // namespace

bool Draw(QPainter& painter, const CPolyShape& shape, bool showHandles, bool showReferencePoint) {
  if (shape.GetPointCount() == 0) return false;
  painter.save();
  const QColor outline = ToColor(shape.GetOutlineColor());
  painter.setPen(QPen(outline, PenWidth(shape, shape.IsClosed() ? 1 : 10), Qt::SolidLine));
  painter.setBrush(Qt::NoBrush);  // the model's fill setting is off
  const QPolygonF polygon = Outline(shape, QPointF());
  // A closed shape without bounds is drawn as a polyline, so the side from its last vertex back to
  // the first is left out.
  if (shape.IsClosed() && shape.HasBounds()) {
    painter.drawPolygon(polygon);
  } else {
    painter.drawPolyline(polygon);
  }
  if (shape.IsSelected() || showHandles) {
    const QColor handle = shape.IsSelected() ? outline : ToColor(KaldeHandleColor);
    const double half = shape.IsSelected() ? 10 : 8;
    painter.setPen(QPen(handle, 1));
    painter.setBrush(handle);
    for (const QPointF& p : polygon) {
      const QRectF box(p.x() - half, p.y() - half, 2 * half, 2 * half);
      // Squares mark a selected closed shape; open shapes, and shapes that only show their
      // handles, get circles.
      if (shape.IsSelected() && shape.IsClosed()) painter.drawRect(box);
      else painter.drawEllipse(box);
    }
  }
  if (showReferencePoint && shape.IsSelected() && shape.HasReferencePoint()) {
    painter.setPen(QPen(QColor(0, 0, 255), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(Logical(shape, shape.GetReferencePoint()), 16, 16);
  }
  painter.restore();
  return true;
}

// Only the brush is changed and put back; the pen stays the caller's, so it has to be set
// beforehand.
void DrawOutline(QPainter& painter, const CPolyShape& shape, QPointF offset) {
  const QBrush brush = painter.brush();
  painter.setBrush(Qt::NoBrush);
  const QPolygonF polygon = Outline(shape, offset);
  if (shape.IsClosed()) painter.drawPolygon(polygon);
  else painter.drawPolyline(polygon);
  painter.setBrush(brush);
}

QRect GetDeviceBounds(const QPainter& painter, const CPolyShape& shape) {
  const std::int32_t* b = shape.GetBounds();  // left, top, right, bottom
  const QTransform& t = painter.deviceTransform();
  const QPointF first = t.map(QPointF(b[0], b[1]));
  const QPointF second = t.map(QPointF(b[2], b[3]));
  const QPoint p = first.toPoint(), q = second.toPoint();
  // The transform may mirror an axis, so the mapped corners are sorted again. This QRect
  // constructor includes both corners: 10 and 20 give a width of 11.
  return QRect(QPoint(std::min(p.x(), q.x()), std::min(p.y(), q.y())), QPoint(std::max(p.x(), q.x()), std::max(p.y(), q.y())));
}

int DrawGridDots(CKaldeDoc& document, QPainter& painter, int /*ignored*/, int left, int top, int right, int bottom) {
  CSnap& snap = document.m_snap;
  const float scale = document.GetScale();
  // Written as a negation so that a NaN scale is turned away as well as zero and negative ones.
  if (!(scale > 0)) return left;
  // At scale 0.5 a spacing of 5 gives a step of 10 and dots are drawn; 4.5 gives 9, which is too
  // dense.
  const double stepX = std::floor(snap.spacingX / scale + 0.5), stepY = std::floor(snap.spacingY / scale + 0.5);
  if (!(stepX > 9) || !(stepY > 9)) return left;
  // Rows can run either way, but columns only go from left to right, so with right below left no
  // dot is drawn and left is returned.
  const int rowDirection = bottom >= top ? 1 : -1;
  // The flag belongs to the class, not to this document's snap object, so every way out after this
  // point has to reset it.
  CSnap::SetDrawingGridDots(true);
  painter.save();
  painter.setPen(QPen(Qt::black, 0));
  double x = left;
  double lastColumn = left;
  while (x <= right) {
    double y = top;
    double column = x;
    while (rowDirection > 0 ? y <= bottom : y >= bottom) {
      const std::int32_t logical[1][2] = {{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}};
      RPoint model;
      document.GridToWorld(logical, &model, 1);
      double px = x, py = y;
      if (snap.SnapPoint(0, model, nullptr, nullptr, nullptr)) {
        std::int32_t back[1][2];
        document.MapToLogical(&model, back, 1, nullptr);
        // Stepping goes on from the grid point, but never backwards past the last dot.
        if (back[0][0] >= x - stepX / 2 && back[0][0] <= x + stepX / 2) px = back[0][0];
        // A snapped position counts only within half a step of the expected one. With a step of 10
        // and y = 100 that is 95 to 105, so the next row is at least 5 further on and the loop
        // always advances.
        if (std::abs(back[0][1] - y) <= stepY / 2) py = back[0][1];
      }
      painter.drawPoint(QPointF(px, py));
      // The next column is stepped from where this column's last dot was put, not from the
      // unsnapped x.
      column = px;
      y = py + rowDirection * stepY;
    }
    lastColumn = column;
    x = column + stepX;
  }
  painter.restore();
  CSnap::SetDrawingGridDots(false);
  return static_cast<int>(lastColumn);
}

bool DrawCondensation(QPainter& painter, const CPolyBC& segment) {
  if (segment.GetPointCount() != 2 || !segment.IsBCSegment() || segment.IsClosed()) return false;
  const CKaldeDoc* doc = segment.GetDocument();
  if (!doc) return false;
  const CBoundaryCondition* condition = theBCList.Find(segment.GetName(), doc);
  if (!condition || !segment.HasUFactorTag()) return false;
  const CTagNodeList* tag = doc->GetTagList(doc->m_currentCase).FindTag(segment.GetUFactorTag());
  if (!tag) return false;
  const ResultsMesh* mesh = doc->GetResultsMesh(doc->m_currentCase);
  const float dew = condition->GetDewPoint();
  const RPoint a = segment.GetPoint(0), b = segment.GetPoint(1);
  // Without a mesh that has nodes, the temperature passed in as stored is used instead.
  auto temperatureAt = [&](const RPoint& p, float stored) {
    return mesh && mesh->GetNodeCount() > 0 ? static_cast<float>(mesh->GetValueNearest(0, p.x, p.y)) : stored;
  };
  struct Sample {
    RPoint p;
    float t;
  };
  std::vector<Sample> samples;
  // Samples keep the order of the tag's nodes. The drawing below joins neighbours in that order,
  // so it relies on the nodes following each other along the segment.
  for (const CTagData& node : tag->Nodes()) {
    const RPoint p{node.x, node.y};
    // Within 1e-4 of the segment's box and on its line.
    if (p.x < std::min(a.x, b.x) - 1e-4f || p.x > std::max(a.x, b.x) + 1e-4f || p.y < std::min(a.y, b.y) - 1e-4f ||
        p.y > std::max(a.y, b.y) + 1e-4f)
      continue;
    // The cross product over the length is the distance from the line. For a segment from (0, 0)
    // to (3, 4) the point (3, 0) passes the box test but lies 12 / 5 = 2.4 away and is dropped.
    const double cross = (static_cast<double>(b.x) - a.x) * (p.y - a.y) - (static_cast<double>(b.y) - a.y) * (p.x - a.x);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length > 0 && std::fabs(cross) / length > 1e-4) continue;
    samples.push_back(Sample{p, temperatureAt(p, node.temperature)});
  }
  if (samples.empty()) return false;
  // The longer axis measures the span in the bisection; the shorter one could be 0 from the start
  // and end it at once.
  const bool alongX = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
  // The point between p (below the dew point) and q (above it) where the temperature meets it.
  auto crossing = [&](Sample below, Sample above) {
    // Halves the stretch until it is at most 0.1 long on that axis or the middle is within 0.05 of
    // the dew point. A stretch of 10 needs at most seven halvings, so the guard only bounds the
    // loop.
    for (int guard = 0; guard < 60; ++guard) {
      const double span = alongX ? std::fabs(above.p.x - below.p.x) : std::fabs(above.p.y - below.p.y);
      if (span <= 0.1) break;
      const RPoint mid{(below.p.x + above.p.x) / 2, (below.p.y + above.p.y) / 2};
      const float t = temperatureAt(mid, (below.t + above.t) / 2);
      if (std::fabs(t - dew) <= 0.05f) return mid;
      if (t < dew)
        below = Sample{mid, t};
      else
        above = Sample{mid, t};
    }
    return RPoint{(below.p.x + above.p.x) / 2, (below.p.y + above.p.y) / 2};
  };
  painter.save();
  // The flat cap keeps the thick line from reaching past the ends of the cold stretch.
  painter.setPen(QPen(QColor(255, 215, 0), PenWidth(segment, 30), Qt::SolidLine, Qt::FlatCap));
  bool drawn = false;
  auto line = [&](const RPoint& p, const RPoint& q) {
    painter.drawLine(Logical(segment, p), Logical(segment, q));
    drawn = true;
  };
  // A temperature equal to the dew point counts as not below it. The crossing takes its cold end
  // first, hence the swapped arguments when only q is below.
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const Sample& p = samples[i - 1];
    const Sample& q = samples[i];
    const bool pBelow = p.t < dew, qBelow = q.t < dew;
    if (pBelow && qBelow)
      line(p.p, q.p);
    else if (pBelow)
      line(p.p, crossing(p, q));
    else if (qBelow)
      line(crossing(q, p), q.p);
  }
  // The rest of the segment after the last node.
  const Sample& last = samples.back();
  // This stretch is marked whole or not at all, by the mean of its two ends: 8 at the last node
  // and 14 at the end give 11, so a dew point of 12 marks it all. Without a mesh the last node
  // alone decides.
  const float farEnd = temperatureAt(b, last.t);
  if (dew > (last.t + farEnd) / 2) line(last.p, b);
  painter.restore();
  return drawn;
}
