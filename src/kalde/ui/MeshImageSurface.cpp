/*
 * Draws mesh lines, text and false-colour areas with a QPainter. Every world position goes through
 * ToPixel, which reads the world window and the painter's viewport anew on each call, so the
 * window has to be set before anything is drawn. MoveTo and LineTo share a current point kept in
 * pixels, which a later change of the window does not move. Filled areas are cut into small
 * triangles whose colours come from the quantised ramp.
 */
#include "kalde/ui/MeshImageSurface.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPolygonF>

namespace {

// One support point of the colour ramp, with components from 0 to 1. Positions must rise strictly
// from 0 to 1, since RampAt divides by the distance between neighbours.
struct Stop {
  double at, r, g, b;
};
// Dark purple, blue, green, yellow, red, white.
constexpr Stop kRamp[] = {{0.0, 0.3, 0.0, 0.4}, {0.2, 0.0, 0.0, 1.0}, {0.45, 0.0, 0.8, 0.0},
                          {0.65, 1.0, 1.0, 0.0}, {0.85, 1.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}};

// Interpolates linearly between the two stops around f: 0.1 lies halfway between the stops at 0
// and 0.2 and gives (0.15, 0, 0.7). Values outside 0 to 1 take the end colours.
void RampAt(double f, double& r, double& g, double& b) {
  f = std::clamp(f, 0.0, 1.0);
  for (std::size_t i = 1; i < std::size(kRamp); ++i) {
    if (f <= kRamp[i].at) {
      const Stop& a = kRamp[i - 1];
      const Stop& c = kRamp[i];
      const double t = (f - a.at) / (c.at - a.at);
      r = a.r + t * (c.r - a.r);
      g = a.g + t * (c.g - a.g);
      b = a.b + t * (c.b - a.b);
      return;
    }
  }
  r = g = b = 1.0;
}

}  // namespace

MeshImageSurface::MeshImageSurface(QPainter& painter) : m_painter(painter) {}

void MeshImageSurface::SetWorldWindow(double xmin, double xmax, double ymin, double ymax) {
  m_window[0] = xmin;
  m_window[1] = xmax;
  m_window[2] = ymin;
  m_window[3] = ymax;
}

// The fraction is added on each side, so 0.1 turns a window from 0 to 10 into -1 to 11.
void MeshImageSurface::ExpandWorldWindow(double fraction) {
  const double dx = (m_window[1] - m_window[0]) * fraction, dy = (m_window[3] - m_window[2]) * fraction;
  m_window[0] -= dx;
  m_window[1] += dx;
  m_window[2] -= dy;
  m_window[3] += dy;
}

// For a window of 10 by 5 on a 200 by 200 viewport at the origin the scale is min(20, 40) = 20.
// The picture is 100 high with 50 free above and below, so world (0, 0) lands at pixel (0, 150)
// and (0, 5) at (0, 50).
QPointF MeshImageSurface::ToPixel(double x, double y) const {
  const QRect device = m_painter.viewport();
  const double w = m_window[1] - m_window[0], h = m_window[3] - m_window[2];
  // One scale for both axes, so that the model keeps its shape; centred in the device.
  const double sx = w > 0 ? device.width() / w : 1.0, sy = h > 0 ? device.height() / h : 1.0;
  const double s = std::min(sx, sy);
  const double ox = device.left() + (device.width() - s * w) / 2, oy = device.top() + (device.height() - s * h) / 2;
  return {ox + (x - m_window[0]) * s, oy + (m_window[3] - y) * s};
}

void MeshImageSurface::MoveTo(double x, double y) { m_at = ToPixel(x, y); }

void MeshImageSurface::LineTo(double x, double y) {
  const QPointF to = ToPixel(x, y);
  m_painter.setPen(QPen(Qt::black, 1));
  m_painter.drawLine(m_at, to);
  m_at = to;
}

void MeshImageSurface::DrawLine(double x1, double y1, double x2, double y2, double red, double green, double blue) {
  m_painter.setPen(QPen(QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)), 1));
  m_painter.drawLine(ToPixel(x1, y1), ToPixel(x2, y2));
}

void MeshImageSurface::DrawText(double x, double y, const std::string& text, int alignment) {
  const QString s = QString::fromStdString(text);
  const QFontMetrics metrics(m_painter.font());
  QPointF at = ToPixel(x, y);
  // Alignment 1 centres the text on the point horizontally and puts the baseline half a text
  // height below it. With any other value the text starts at the point, with its baseline there.
  if (alignment == 1) at += QPointF(-metrics.horizontalAdvance(s) / 2.0, metrics.height() / 2.0);
  m_painter.setPen(Qt::black);
  m_painter.drawText(at, s);
}

void MeshImageSurface::GetTextExtent(const std::string& text, int& width, int& height) {
  const QFontMetrics metrics(m_painter.font());
  width = metrics.horizontalAdvance(QString::fromStdString(text));
  height = metrics.height();
}

int MeshImageSurface::PixelDistance(double x1, double y1, double x2, double y2) {
  const QPointF d = ToPixel(x2, y2) - ToPixel(x1, y1);
  // The distance is cut, not rounded: 2.9 pixels count as 2.
  return static_cast<int>(std::hypot(d.x(), d.y()));
}

QColor MeshImageSurface::PaletteColour(double fraction) {
  // The ramp in kPaletteSize entries, as a device palette holds it.
  const double index = std::round((kPaletteSize - 1) * std::clamp(fraction, 0.0, 1.0));
  double r = 0, g = 0, b = 0;
  RampAt(index / (kPaletteSize - 1), r, g, b);
  return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

// The length of the colour's RGB vector, from 0 for black to about 1.73 for white, taken from the
// same quantised colour that the fill uses.
double MeshImageSurface::GetColorMagnitude(double fraction) {
  const QColor c = PaletteColour(fraction);
  return std::sqrt(c.redF() * c.redF() + c.greenF() * c.greenF() + c.blueF() * c.blueF());
}

void MeshImageSurface::FillByValue(const std::vector<MeshPoint>& corners, const std::vector<double>& fractions) {
  // Each corner needs its own fraction, as both lists are read with the same index; surplus
  // fractions are ignored.
  if (corners.size() < 3 || fractions.size() < corners.size()) return;
  m_painter.setPen(Qt::NoPen);
  // A fan of triangles, each cut into small ones of the colour at their centre.
  for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
    // Every triangle shares corner 0: four corners give 0-1-2 and 0-2-3. This covers the polygon
    // exactly when it is convex.
    const QPointF p[3] = {ToPixel(corners[0].x, corners[0].y), ToPixel(corners[k].x, corners[k].y),
                          ToPixel(corners[k + 1].x, corners[k + 1].y)};
    const double f[3] = {fractions[0], fractions[k], fractions[k + 1]};
    double size = 0;
    for (int i = 0; i < 3; ++i) size = std::max(size, std::hypot(p[i].x() - p[(i + 1) % 3].x(), p[i].y() - p[(i + 1) % 3].y()));
    // Aims at sides of about 3 pixels: a longest side of 30 gives n = 10 and 100 small triangles.
    // The lower limit keeps the divisions by n valid, the upper one bounds the work at 1024
    // triangles.
    const int n = std::clamp(static_cast<int>(size / 3), 1, 32);
    const auto at = [&](int i, int j) {  // barycentric lattice point (i, j) of n
      const double a = static_cast<double>(i) / n, b = static_cast<double>(j) / n, c = 1 - a - b;
      return std::pair<QPointF, double>{p[0] * c + p[1] * a + p[2] * b, f[0] * c + f[1] * a + f[2] * b};
    };
    for (int i = 0; i < n; ++i)
      for (int j = 0; i + j < n; ++j) {
        // Each lattice cell holds two triangles, except along the far edge, where the second would
        // lie outside. For n = 2, cell (0, 0) gives two and cells (0, 1) and (1, 0) one each, n *
        // n = 4 in all.
        for (int up = 0; up < (i + j + 1 < n ? 2 : 1); ++up) {
          const auto [a, fa] = up ? at(i + 1, j) : at(i, j);
          const auto [b, fb] = up ? at(i, j + 1) : at(i + 1, j);
          const auto [c, fc] = up ? at(i + 1, j + 1) : at(i, j + 1);
          // The values vary linearly over the triangle, so the mean of the three corners is the
          // value at its centre.
          m_painter.setBrush(PaletteColour((fa + fb + fc) / 3));
          const QPointF triangle[3] = {a, b, c};
          m_painter.drawPolygon(triangle, 3);
        }
      }
  }
}
