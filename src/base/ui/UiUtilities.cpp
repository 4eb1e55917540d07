/*
 * Supplies the screen scale that sizes are multiplied by, two painter helpers, and the hook that
 * lets the core process Qt events.
 */
#include "base/ui/UiUtilities.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "base/Utilities.h"

// The first call fixes the value: made before a primary screen exists, it leaves 1.0 for the rest
// of the run. 144 dots per inch give 1.5, 72 are raised to 1.0.
double GetScreenScale() {
  static double scale = [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double s = screen != nullptr ? screen->logicalDotsPerInchX() / 96.0 : 1.0;
    return s < 1.0 ? 1.0 : s;
  }();
  return scale;
}

double GetScreenScaleFactor() { return GetScreenScale(); }

// At a scale of 1.5 the factor is about 1.91, so 20 becomes about 38.
double ScaleToScreen(double x) { return x * std::pow(GetScreenScale(), 1.6); }

void DrawCross(QPainter* painter, int x, int y, int a, int penWidth, const QColor& color) {
  painter->save();
  painter->setPen(QPen(color, penWidth, Qt::SolidLine));
  painter->drawLine(x - a, y + a, x + a, y - a);
  painter->drawLine(x + a, y + a, x - a, y - a);
  painter->restore();
}

void DrawRectOrLine(QPainter* painter, int left, int top, int right, int bottom) {
  if (right != left && bottom != top) painter->drawRect(QRect(QPoint(left, top), QPoint(right, bottom)).normalized());
  else painter->drawLine(left, top, right, bottom);
}

void InstallQtMessagePump() {
  // AllEvents includes user input, so slots can run while the core is still inside its own work.
  SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}
