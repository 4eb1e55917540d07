#include "geometry/WindowLayoutRule.h"

#include <cstdio>

namespace windowlayout {

std::string LitePaneLimitRefusal(int lite, int horizontal, int vertical) {
  const long long count = LitePaneCount(horizontal, vertical);
  if (count <= kMaxLitePanes) return {};
  return "Lite " + std::to_string(lite + 1) + " has " + std::to_string(count) + " panes (" + std::to_string(horizontal) +
         " horizontal and " + std::to_string(vertical) + " vertical bars), more than the " +
         std::to_string(kMaxLitePanes) + " a lite may hold.";
}

std::string LiteBarsRefusal(int lite, int horizontal, int vertical) {
  if (std::string full = LitePaneLimitRefusal(lite, horizontal, vertical); !full.empty()) return full;
  const int counts[2] = {vertical, horizontal};
  const char* what[2] = {"vertical", "horizontal"};
  for (int k = 0; k < 2; ++k)
    if (counts[k] > kMaxBarsPerDirection) {
      char text[200];
      std::snprintf(text, sizeof text, "Lite %d has %d %s bars, more than the %d a lite may hold each way.", lite + 1,
                    counts[k], what[k], kMaxBarsPerDirection);
      return text;
    }
  return {};
}

namespace {

// The first rule the lite breaks; "" when it keeps them all.
std::string LiteRefusal(int lite, const LiteGlass& g) {
  const int n = lite + 1;
  if (std::string full = LiteBarsRefusal(lite, g.bars.horizontal, g.bars.vertical); !full.empty()) return full;
  char text[400];
  const int counts[2] = {g.bars.vertical, g.bars.horizontal};
  const char* what[2] = {"vertical", "horizontal"};
  const double span[2] = {g.Width(), g.Height()};
  const double piece[2] = {g.PieceWidth(), g.PieceHeight()};
  const char* across[2] = {"wide", "high"};
  for (int k = 0; k < 2; ++k) {
    if (piece[k] >= kMinGlassSize) continue;
    if (counts[k] > 0 && span[k] >= kMinGlassSize)
      std::snprintf(text, sizeof text,
                    "Lite %d has more %s dividers than fit: %d dividers %.1f mm wide leave its glass pieces %.4g mm %s "
                    "in its %.1f mm between the frames, less than the %g mm glass needs.",
                    n, what[k], counts[k], g.bars.width, piece[k], across[k], span[k], kMinGlassSize);
    else
      std::snprintf(text, sizeof text,
                    "Lite %d has no glass: its frames leave it %.4g mm %s, less than the %g mm glass needs.", n,
                    span[k], across[k], kMinGlassSize);
    return text;
  }
  return {};
}

}  // namespace

WindowLites LayOutLites(int across, int up, double W, double H, const double* f, const LiteBars* bars) {
  WindowLites w;
  if (across == 2) {
    // Side by side: the lites' glass equally wide, each lite between its own header and sill.
    w.count = 2;
    const double glass = (W - f[1] - f[4] - f[3]) / 2;
    w.split = f[1] + glass + f[3] / 2;
    w.lite[0] = {f[1], f[5], f[1] + glass, H - f[0], bars[0]};
    w.lite[1] = {w.split + f[3] / 2, f[6], W - f[4], H - f[2], bars[1]};
  } else if (up == 2) {
    // Stacked: the lites' glass equally high; lite 0, the upper, between the upper jambs.
    w.count = 2;
    const double glass = (H - f[0] - f[6] - f[3]) / 2;
    w.split = f[6] + glass + f[3] / 2;
    w.lite[0] = {f[1], w.split + f[3] / 2, W - f[2], H - f[0], bars[0]};
    w.lite[1] = {f[4], f[6], W - f[5], f[6] + glass, bars[1]};
  } else {
    w.lite[0] = {f[1], f[3], W - f[2], H - f[0], bars[0]};
  }
  for (int l = 0; l < w.count && w.refusal.empty(); ++l) {
    w.refusal = LiteRefusal(l, w.lite[l]);
    if (!w.refusal.empty()) w.refusedLite = l;
  }
  return w;
}

}  // namespace windowlayout
