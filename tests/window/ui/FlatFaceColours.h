#pragma once
// The colours of the flat temperature picture inside the face's box (1.2 times a 1600 x 1200 mm
// face, fitted and centred, less two pixels): grey background, the U-value areas' teal and the
// red of the frame rings.
#include <QColor>
#include <QImage>
#include <algorithm>

namespace windowtest {

struct FlatFaceColours {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the box counted
  int grey = 0, area = 0, red = 0;
};

inline FlatFaceColours CountFlatFaceColours(const QImage& image) {
  FlatFaceColours c;
  const double s = std::min(image.width() / 1920.0, image.height() / 1440.0);
  const int cx = image.width() / 2, cy = image.height() / 2;
  c.x0 = static_cast<int>(cx - 800 * s) + 2;
  c.x1 = static_cast<int>(cx + 800 * s) - 2;
  c.y0 = static_cast<int>(cy - 600 * s) + 2;
  c.y1 = static_cast<int>(cy + 600 * s) - 2;
  for (int y = c.y0; y < c.y1; ++y)
    for (int x = c.x0; x < c.x1; ++x) {
      const QColor p = image.pixelColor(x, y);
      c.grey += p.rgb() == qRgb(201, 201, 201);
      c.area += p.rgb() == qRgb(64, 128, 128);
      c.red += p.red() > 200 && p.green() < 80;
    }
  return c;
}

}  // namespace windowtest
