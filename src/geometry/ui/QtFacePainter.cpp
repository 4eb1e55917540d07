#include "geometry/ui/QtFacePainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPolygonF>

namespace {
QColor ToQColor(FaceColour c) { return QColor(c.r, c.g, c.b); }
}  // namespace

void QtFacePainter::DrawLine(DevicePoint a, DevicePoint b, FaceColour pen, int penWidth) {
  painter_.setPen(QPen(ToQColor(pen), penWidth, Qt::SolidLine, Qt::FlatCap));
  painter_.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

void QtFacePainter::FillPolygon(const std::vector<DevicePoint>& points, FaceColour pen, FaceColour brush) {
  QPolygonF poly;
  for (const DevicePoint& p : points) poly << QPointF(p.x, p.y);
  painter_.setPen(QPen(ToQColor(pen), 1));
  painter_.setBrush(QBrush(ToQColor(brush)));
  painter_.drawPolygon(poly);
}

void QtFacePainter::DrawRectangle(int left, int top, int right, int bottom, FaceColour pen) {
  painter_.setPen(QPen(ToQColor(pen), 0));
  painter_.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void QtFacePainter::DrawTextBottomCentre(int x, int y, const std::string& text, int fontHeight, FaceColour colour) {
  QFont font("SansSerif");
  font.setPixelSize(fontHeight);
  painter_.setFont(font);
  painter_.setPen(ToQColor(colour));
  const QString s = QString::fromStdString(text);
  const int w = QFontMetrics(font).horizontalAdvance(s);
  painter_.drawText(QPoint(x - w / 2, y - QFontMetrics(font).descent()), s);
}

void QtFacePainter::DrawTextBottomLeft(int x, int y, const std::string& text, int fontHeight, FaceColour colour) {
  QFont font("SansSerif");
  font.setPixelSize(fontHeight);
  font.setWeight(QFont::Black);
  painter_.setFont(font);
  painter_.setPen(ToQColor(colour));
  painter_.drawText(QPoint(x, y - QFontMetrics(font).descent()), QString::fromStdString(text));
}
