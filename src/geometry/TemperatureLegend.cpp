#include "geometry/TemperatureLegend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/PlaneGeometry.h"

namespace {
int Nearest(double v) { return static_cast<int>(v + 0.5); }
}  // namespace

FaceColour TemperatureLegend::TemperatureToColour(float t) const {
  double span = static_cast<double>(maximum) - minimum;
  if (span == 0) span = 0.0001;
  const double q = span / 4, k = geometry::kPi / (2 * q), d = static_cast<double>(t) - minimum;
  if (t < minimum - 0.001f) return {0, 0, 0};
  if (t > maximum + 0.001f) return {255, 255, 255};
  // Just outside the range (within the margin) the phases would pass their quarter.
  const auto ramp = [](double v) { return std::clamp(Nearest(255 * v), 0, 255); };
  if (t < minimum + q) return {0, ramp(std::sin(k * std::max(d, 0.0))), 255};
  if (t < minimum + 2 * q) return {0, 255, ramp(std::cos(k * (d - q)))};
  if (t < minimum + 3 * q) return {ramp(std::sin(k * (d - 2 * q))), 255, 0};
  return {255, ramp(std::cos(k * std::min(d - 3 * q, q))), 0};
}

ColourF TemperatureLegend::TemperatureToColourF(float t, bool clamp) const {
  if (clamp) t = std::clamp(t, std::min(minimum, maximum), std::max(minimum, maximum));
  const FaceColour c = TemperatureToColour(t);
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
}

// The bar stands with its top at y in the control's pixels (y downwards); its ticks rise from
// its lower edge and the values are written below it, 20 pixels down to their baseline.
void TemperatureLegend::Draw(FacePainter& painter) const {
  const float step = width > 0 ? (maximum - minimum) / static_cast<float>(width) : 0.0f;
  const int bottom = y + height;
  painter.DrawRectangle(x - 1, y, x + width + 1, bottom + 2, {255, 255, 255});
  float t = minimum;
  for (int i = 0; i < width; ++i) {
    painter.DrawLine({double(x + i), double(y)}, {double(x + i), double(bottom)}, TemperatureToColour(t), 0);
    t += step;
  }
  const FaceColour black{0, 0, 0};
  const int q = static_cast<int>(width * 0.25 + 0.5);
  for (int j = 1; j <= 3; ++j)
    painter.DrawLine({double(x + j * q), double(bottom)}, {double(x + j * q), double(bottom - (3 * height) / 5)},
                     black, 2);
  const int m = static_cast<int>((q + 1) * 0.5);
  for (int j = 0; j < 4; ++j)
    painter.DrawLine({double(x + m + j * q), double(bottom)}, {double(x + m + j * q), double(bottom - height / 2)},
                     black, 1);
  const int n = m / 2;
  for (int j = 0; j < 8; ++j)
    painter.DrawLine({double(x + n + j * m), double(bottom)}, {double(x + n + j * m), double(bottom - height / 3)},
                     black, 0);
  const int s = static_cast<int>(width * 0.125 + 0.5);
  const float labelStep = (maximum - minimum) * 0.125f;
  char texts[9][64];
  int widest = 0;
  float value = minimum;
  for (int j = 0; j <= 8; ++j) {
    std::snprintf(texts[j], sizeof texts[j], "%.1f", static_cast<double>(value));
    widest = std::max(widest, static_cast<int>(std::char_traits<char>::length(texts[j])));
    value += labelStep;
  }
  // All nine values when they have room; on a bar too short for that, every second or fourth
  // one, so that no two overlap.
  constexpr int kLabelFont = 15, kCharWidth = 9, kLabelGap = 4;
  int every = 1;
  while (every < 8 && s * every < widest * kCharWidth + kLabelGap) every *= 2;
  for (int j = 0; j <= 8; j += every) painter.DrawTextBottomCentre(x + j * s, bottom + 20, texts[j], kLabelFont, black);
}

namespace {
// Characters of a UTF-8 text (continuation bytes not counted).
int CharacterCount(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
constexpr int kCaptionFontHeight = 16;
}  // namespace

void TemperatureLegend::DrawWithCaption(FacePainter& painter, int left, int, int right, int) {
  const int n = CharacterCount(caption);
  SetCaptionPosition(13, 20);
  x = 8 * n + 26;
  y = 20;
  height = 15;
  width = (right - left) - 8 * n - 39;
  DrawCaption(painter);
  Draw(painter);
}

void TemperatureLegend::DrawCaption(FacePainter& painter) const {
  painter.DrawTextBottomLeft(captionX, captionY, caption, kCaptionFontHeight, {255, 255, 255});
}

void TemperatureLegend::DrawTemperatureLine(FacePainter& painter, float t, int x1, int y1, int x2, int y2) const {
  painter.DrawLine({double(x1), double(y1)}, {double(x2), double(y2)}, TemperatureToColour(t), 0);
}
