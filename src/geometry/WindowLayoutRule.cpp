/*
 * Places the glass of a window with one or two lites between its frame sections and words the
 * refusal when a rule is broken. LayOutLites checks the window's size, then each section, then
 * works out the rectangles and checks each lite's bars and glass. The checks return an empty
 * string when all is well, and the first other text ends the work, so their order decides which
 * message is shown.
 */
#include "geometry/WindowLayoutRule.h"

#include <cmath>
#include <cstdio>

#include "base/CalcInputLimits.h"

namespace windowlayout {

namespace {
// The order in these three tables is the index order of the widths LayOutLites reads from f; a
// name moved here would put the wrong section in a message.
const char* const kOneLite[] = {"Header", "Left Jamb", "Right Jamb", "Sill"};
const char* const kSideBySide[] = {"Left Header", "Left Jamb", "Right Header", "Mullion",
                                   "Right Jamb",  "Left Sill", "Right Sill"};
const char* const kStacked[] = {"Header",          "Upper Left Jamb",  "Upper Right Jamb", "Mullion",
                                "Lower Left Jamb", "Lower Right Jamb", "Sill"};

// Whether value is within the calculation's limits of the column; the text of the limits in
// range. A column the table of limits does not know only needs to be finite.
bool WithinLimit(const char* table, const char* column, double value, std::string& range) {
  const CalcInputLimit* limit = FindCalcInputLimit(table, column);
  range = limit ? CalcInputRangeText(*limit, limit->min, limit->max) : std::string("a finite number");
  return WithinCalcInputLimit(table, column, value);
}

std::string Number(double v) {
  char text[40];
  // Nine digits keep a value just over a limit readable: 1000000.5 prints in full, where plain %g
  // would give 1e+06.
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}
}  // namespace

std::string SectionName(int across, int up, int index) {
  const bool two = across == 2 || up == 2;
  // Two lites across win over two up, the same choice as in LayOutLites.
  const char* const* names = across == 2 ? kSideBySide : up == 2 ? kStacked : kOneLite;
  if (index < 0 || index >= (two ? 7 : 4)) return "frame section " + std::to_string(index + 1);
  return names[index];
}

std::string WindowSizeRefusal(double width, double height) {
  std::string wide, high;
  const bool w = WithinLimit("Window", "Width", width, wide), h = WithinLimit("Window", "Height", height, high);
  if (w && h) return {};
  // When both sizes are out of range, only the width is named.
  return "The window is " + Number(width) + " x " + Number(height) + " mm: its " + (w ? "height" : "width") +
         " must be " + (w ? high : wide) + " mm.";
}

std::string SectionRefusal(int across, int up, int index, double section, double width, double height) {
  const std::string name = "The " + SectionName(across, up, index) + " (frame section " + std::to_string(index + 1) + ")";
  std::string range;
  if (!WithinLimit("frame", "Pfd", section, range))
    return name + " is " + Number(section) + " mm wide: the width of a frame section must be " + range + " mm.";
  // Reached only by a width within the limits. In a window 600 x 1200, a section of 300 is refused
  // because twice 300 is not below 600.
  if (SectionLeavesGlass(section, width, height)) return {};
  char text[200];
  std::snprintf(text, sizeof text, " is %.1f mm wide, which leaves no glass in a window of %g x %g mm.", section, width,
                height);
  return name + text;
}

std::string LitePaneLimitRefusal(int lite, int horizontal, int vertical) {
  const long long count = LitePaneCount(horizontal, vertical);
  // Exactly the limit still passes: 49 and 99 bars make 50 * 100 = 5000 panes, while 70 each way
  // make 5041 and are refused.
  if (count <= kMaxLitePanes) return {};
  return "Lite " + std::to_string(lite + 1) + " has " + std::to_string(count) + " panes (" + std::to_string(horizontal) +
         " horizontal and " + std::to_string(vertical) + " vertical bars), more than the " +
         std::to_string(kMaxLitePanes) + " a lite may hold.";
}

std::string LiteBarsRefusal(int lite, int horizontal, int vertical) {
  if (std::string full = LitePaneLimitRefusal(lite, horizontal, vertical); !full.empty()) return full;
  const int counts[2] = {vertical, horizontal};
  const char* what[2] = {"vertical", "horizontal"};
  // The pane limit does not cover this case: 1001 vertical bars alone make just 1002 panes, but
  // break the limit for one direction.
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
  // The divider width is checked only when there are bars, so a stored width without bars refuses
  // nothing.
  if (std::string range; g.HasBars() && !WithinLimit("divider", "Pfd", g.bars.width, range))
    return "Lite " + std::to_string(n) + " has dividers " + Number(g.bars.width) + " mm wide: the width of a divider must be " +
           range + " mm.";
  char text[400];
  const int counts[2] = {g.bars.vertical, g.bars.horizontal};
  const char* what[2] = {"vertical", "horizontal"};
  const double span[2] = {g.Width(), g.Height()};
  const double piece[2] = {g.PieceWidth(), g.PieceHeight()};
  const char* across[2] = {"wide", "high"};
  for (int k = 0; k < 2; ++k) {
    if (piece[k] >= kMinGlassSize) continue;
    // Decides what to blame. If the frames leave enough glass, the dividers take it up: ten of 50
    // mm in 500 mm leave pieces of 0 mm. Otherwise the frames are named, even if there are bars.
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

// f must hold 4 widths for one lite or 7 for two, and bars one entry for each lite. A refused size
// or section returns before any rectangle is set; a refused lite leaves the rectangles filled in.
WindowLites LayOutLites(int across, int up, double W, double H, const double* f, const LiteBars* bars) {
  WindowLites w;
  if (w.refusal = WindowSizeRefusal(W, H); !w.refusal.empty()) return w;
  const int sectionCount = across == 2 || up == 2 ? 7 : 4;
  for (int i = 0; i < sectionCount; ++i)
    if (w.refusal = SectionRefusal(across, up, i, f[i], W, H); !w.refusal.empty()) return w;
  if (across == 2) {
    // Side by side: the lites' glass equally wide, each lite between its own header and sill.
    w.count = 2;
    // Equal glass can put the mullion off centre: with W = 1320, jambs of 50 and 70 and a mullion
    // of 100, each glass is 550 wide and split is 650, not 660.
    const double glass = (W - f[1] - f[4] - f[3]) / 2;
    w.split = f[1] + glass + f[3] / 2;
    w.lite[0] = {f[1], f[5], f[1] + glass, H - f[0], bars[0]};
    w.lite[1] = {w.split + f[3] / 2, f[6], W - f[4], H - f[2], bars[1]};
  } else if (up == 2) {
    // Stacked: the lites' glass equally high; lite 0, the upper, between the upper jambs.
    w.count = 2;
    // With H = 1200, header 60, sill 40 and mullion 100, each glass is 500 high; the lower runs
    // from 40 to 540, split is 590, and the upper runs from 640 to 1140.
    const double glass = (H - f[0] - f[6] - f[3]) / 2;
    w.split = f[6] + glass + f[3] / 2;
    w.lite[0] = {f[1], w.split + f[3] / 2, W - f[2], H - f[0], bars[0]};
    w.lite[1] = {f[4], f[6], W - f[5], f[6] + glass, bars[1]};
  } else {
    w.lite[0] = {f[1], f[3], W - f[2], H - f[0], bars[0]};
  }
  // Sections that pass one by one can still be too wide together: two jambs and a mullion of 250
  // each in a 600 mm width give glass of -75, which LiteRefusal turns away.
  for (int l = 0; l < w.count && w.refusal.empty(); ++l) {
    w.refusal = LiteRefusal(l, w.lite[l]);
    if (!w.refusal.empty()) w.refusedLite = l;
  }
  return w;
}

}  // namespace windowlayout
