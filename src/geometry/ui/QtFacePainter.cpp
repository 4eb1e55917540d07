/*
 * Draws the face painter's lines, areas and labels through a QPainter held by reference, so
 * starting and ending the painting stays with whoever owns that painter. Each shape call sets the
 * pen it needs, and the fills their brush as well, and these settings remain on the painter
 * afterwards; DrawTextAt puts back the font and pen it found. GetTextExtent and DrawTextAt both
 * build their font with ToQFont, so a size measured first fits the text drawn later with the same
 * FaceFont.
 */
#include "geometry/ui/QtFacePainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPolygonF>
#include <algorithm>

namespace {
QColor ToQColor(FaceColour c) { return QColor(c.r, c.g, c.b); }
}  // namespace

void QtFacePainter::DrawLine(DevicePoint a, DevicePoint b, FaceColour pen, int penWidth) {
  // The flat cap ends the line exactly at a and b; Qt's default square cap would carry a wide line
  // half its width past each end.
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
  // QRect counts its bottom-right corner as inside, so 1 is taken off to give a width of right -
  // left: 10 to 20 makes 10, not 11.
  painter_.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void QtFacePainter::DrawTextBottomCentre(int x, int y, const std::string& text, int fontHeight, FaceColour colour) {
  QFont font("SansSerif");
  font.setPixelSize(fontHeight);
  painter_.setFont(font);
  painter_.setPen(ToQColor(colour));
  const QString s = QString::fromStdString(text);
  const int w = QFontMetrics(font).horizontalAdvance(s);
  // drawText places the baseline, so it is raised by the descent to bring the text's bottom to y:
  // with y 100 and a descent of 4 the baseline is at 96.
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

void QtFacePainter::DrawLineStyled(DevicePoint a, DevicePoint b, FaceColour pen, int penWidth, bool dotted) {
  painter_.setPen(QPen(ToQColor(pen), penWidth, dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap));
  painter_.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

void QtFacePainter::FillArea(const std::vector<DevicePoint>& points, FaceColour brush) {
  QPolygonF poly;
  for (const DevicePoint& p : points) poly << QPointF(p.x, p.y);
  // Without this the pen of an earlier call would outline the area.
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(QBrush(ToQColor(brush)));
  painter_.drawPolygon(poly);
}

QFont QtFacePainter::ToQFont(const FaceFont& font) {
  QFont f;
  if (!font.face.empty()) f.setFamily(QString::fromStdString(font.face));
  f.setStyleHint(font.monospace ? QFont::TypeWriter : QFont::SansSerif);
  if (font.monospace) f.setFixedPitch(true);
  // Qt refuses a pixel size of 0 or less, so the height is at least 1.
  f.setPixelSize(std::max(font.height, 1));
  f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
  return f;
}

void QtFacePainter::GetTextExtent(const std::string& text, const FaceFont& font, int& width, int& height) {
  const QFontMetrics metrics(ToQFont(font));
  width = metrics.horizontalAdvance(QString::fromStdString(text));
  height = metrics.height();
}

void QtFacePainter::DrawTextAt(int x, int y, const std::string& text, const FaceFont& font, FaceColour colour,
                               TextAnchor anchor) {
  const QFont previous = painter_.font();
  const QPen pen = painter_.pen();
  const QFont f = ToQFont(font);
  const QString s = QString::fromStdString(text);
  painter_.setFont(f);
  painter_.setPen(ToQColor(colour));
  // drawText at a point puts the baseline there and leaves the background untouched.
  const int start = anchor == TextAnchor::kBaselineCentre ? x - QFontMetrics(f).horizontalAdvance(s) / 2 : x;
  painter_.drawText(QPoint(start, y), s);
  painter_.setFont(previous);
  painter_.setPen(pen);
}
