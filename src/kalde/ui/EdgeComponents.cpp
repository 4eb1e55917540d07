// Edge components of an embedded glazing system.
#include "kalde/ui/EdgeComponents.h"

#include <QBrush>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cstdint>

#include "kalde/GlazingSystem.h"
#include "kalde/KaldeDoc.h"
#include "kalde/PolyShape.h"

namespace {

// One rectangle in model coordinates: origin + across x [u0, u1] + along x [v0, v1].
void DrawComponent(QPainter& painter, const CKaldeDoc& document, const RPoint& origin, const RPoint& across,
                   const RPoint& along, double u0, double u1, double v0, double v1) {
  // The corners run round the rectangle, (u0, v0), (u1, v0), (u1, v1), (u0, v1), so the polygon's
  // sides do not cross; u1 below u0 would only turn the direction round.
  RPoint corners[4];
  const double us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int k = 0; k < 4; ++k)
    corners[k] = RPoint{static_cast<float>(origin.x + across.x * us[k] + along.x * vs[k]),
                        static_cast<float>(origin.y + across.y * us[k] + along.y * vs[k])};
  std::int32_t logical[4][2];
  document.MapToLogical(corners, logical, 4, nullptr);
  QPolygon polygon;
  for (const auto& p : logical) polygon << QPoint(p[0], p[1]);
  painter.drawPolygon(polygon);
}

}  // namespace

void DrawEdgeComponents(QPainter& painter, const CGlazingSystem& system, const CKaldeDoc& document) {
  const QColor grey(162, 162, 162);
  const float scale = document.GetScale();
  // Any scale below 1 truncates to 0 or less, so the minimum decides and the pen is 3 wide; from 1
  // up it is 1.
  const int width = scale < 1 ? std::max(3, static_cast<int>(scale)) : 1;
  painter.save();
  painter.setPen(QPen(grey, width, Qt::SolidLine));
  painter.setBrush(QBrush(grey, Qt::FDiagPattern));
  const int code = system.m_orientation;
  // Sign and axis together give the thickness direction: code 0 is +x, 1 is -x, 2 is -y, and any
  // other code is +y.
  const double sign = code == 1 || code == 2 ? -1.0 : 1.0;
  const bool acrossX = code == 0 || code == 1;
  const RPoint across = acrossX ? RPoint{static_cast<float>(sign), 0} : RPoint{0, static_cast<float>(sign)};
  const bool oneLayer = system.m_layerCount == 1;
  for (const auto& shape : document.Shapes()) {
    // The limit of three points also keeps the division by the point count below away from zero.
    if (shape->IsDeleted() || !shape->IsGlassShape() || shape->GetGlazingSystemNumber() != system.m_index ||
        shape->GetPointCount() < 3)
      continue;
    // In one-layer glazing the same polygon can carry both components. With more layers the type
    // decides, and no polygon gets both.
    const bool first = system.m_edgeComponent[0] && (oneLayer || shape->GetType() == 11);
    const bool second = system.m_edgeComponent[1] && (oneLayer || shape->GetType() == 9);
    if (!first && !second) continue;
    float p0[2], p1[2];
    system.GetReferencePoints(*shape, p0, p1);
    const RPoint origin{p0[0], p0[1]};
    // Along the glazing, pointing into the polygon (towards its centre).
    double cx = 0, cy = 0;
    // The plain average of the vertices is enough here, as it only has to tell on which side of
    // the reference point the polygon lies.
    for (int i = 0; i < shape->GetPointCount(); ++i) {
      cx += shape->GetPoint(i).x;
      cy += shape->GetPoint(i).y;
    }
    cx /= shape->GetPointCount();
    cy /= shape->GetPointCount();
    const RPoint along = acrossX ? RPoint{0, cy >= origin.y ? 1.0f : -1.0f} : RPoint{cx >= origin.x ? 1.0f : -1.0f, 0};
    // A layer number out of range falls back to the nearest layer. The inner max keeps the upper
    // limit at 0 when the system has no layers, because std::clamp needs a lower limit that is not
    // above the upper one.
    const int layer = std::clamp(shape->GetLayerNumber(), 0, std::max(0, system.m_layerCount - 1));
    const double thickness = system.GetLayerThickness(layer);
    const float* values = system.m_edgeComponentValues;
    const double v0 = system.m_edgeOffset, v1 = system.m_edgeOffset + system.m_edgeDimension;
    // With value 1 (index 0) of 2 and value 3 (index 2) of 1 the rectangle spans -3 to -1 across,
    // which leaves a gap of 1 before the face at 0. For the second, a thickness of 6, a gap of 1
    // and a width of 2 give 7 to 9.
    if (first) DrawComponent(painter, document, origin, across, along, -values[2] - values[0], -values[2], v0, v1);
    if (second)
      DrawComponent(painter, document, origin, across, along, thickness + values[3], thickness + values[3] + values[1],
                    v0, v1);
  }
  painter.restore();
}
