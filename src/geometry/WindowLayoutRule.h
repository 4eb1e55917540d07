#pragma once
// The lites of a window, laid out once for the whole-window calculation and the window face, so
// that both see the same glass and accept and refuse the same windows: the glass rectangle of
// each lite between its frames (two lites have equal glass, the member between them wherever
// that puts it), its own bars, and the rules every lite must meet: every frame section narrower
// than half the window's smaller side, glass of at least 1 mm each way in every piece between
// the frames and bars, at most 1,000 bars each way and no more panes in one lite than a face can
// hold; and the size a window may have and the widths its sections may have, the limits the
// calculation checks its stored values against.
#include <string>

namespace windowlayout {

// The report name of frame section index (0-based) of a window of across x up lites: "Header",
// "Left Jamb", ... ("frame section <index + 1>" beyond the layout's sections).
std::string SectionName(int across, int up, int index);

// "" when the window's width and height are within the limits of its stored size (the
// calculation's: greater than 0 and at most 1,000,000 mm); else "The window is <w> x <h> mm: ...".
std::string WindowSizeRefusal(double width, double height);
// "" when the frame section index is a width the calculation takes (within the limits of a
// frame's projected dimension) and one that leaves glass; else "The <name> (frame section <n>)
// is <w> mm wide, ...".
std::string SectionRefusal(int across, int up, int index, double section, double width, double height);

// Whether a frame section of width leaves glass in a window of width x height: twice the section
// must stay below the smaller side.
inline bool SectionLeavesGlass(double section, double width, double height) {
  return 2.0 * section < (width < height ? width : height);
}

// The glass across each of the bars + 1 pieces of a lite whose glass spans span between its
// frames, with bars bars of barWidth across it. Its edge-of-glass bands are at most half of it
// each.
inline double GlassBetweenBars(double span, int bars, double barWidth) {
  return (span - bars * (bars > 0 ? barWidth : 0.0)) / (bars + 1);
}

// The least glass, in mm each way, of any piece between frames and bars: thinner slivers are no
// glass a face can be drawn of or an area reckoned with, and both refuse them.
inline constexpr double kMinGlassSize = 1.0;
inline bool GlassRemains(double span, int bars, double barWidth) {
  return GlassBetweenBars(span, bars, barWidth) >= kMinGlassSize;
}

// The bars a lite may hold each way.
inline constexpr int kMaxBarsPerDirection = 1000;

// The panes one lite may hold, (horizontal bars + 1) x (vertical bars + 1). A window with a
// fuller lite is refused before its face is built, and is not calculated either.
inline constexpr long long kMaxLitePanes = 5000;
inline long long LitePaneCount(int horizontal, int vertical) {
  const long long h = horizontal > 0 ? horizontal : 0, v = vertical > 0 ? vertical : 0;
  return (h + 1) * (v + 1);
}
// "" within the limit; else "Lite <n> has <count> panes (<h> horizontal and <v> vertical bars),
// more than the 5000 a lite may hold."
std::string LitePaneLimitRefusal(int lite, int horizontal, int vertical);
// The limits on the counts alone, before any width is known: the pane limit, then "Lite <n> has
// <count> vertical bars, more than the 1000 a lite may hold each way."; "" within both.
std::string LiteBarsRefusal(int lite, int horizontal, int vertical);

// The bars of one lite: counts (below 1: none) and their width, mm.
struct LiteBars {
  int horizontal = 0, vertical = 0;
  double width = 0;
};

// The glass of one lite between its frames (and the member between two lites), mm, from the
// window's bottom-left corner, y up; and its bars.
struct LiteGlass {
  double left = 0, bottom = 0, right = 0, top = 0;
  LiteBars bars;
  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
  double Area() const { return Width() * Height(); }
  bool HasBars() const { return bars.horizontal > 0 || bars.vertical > 0; }
  // The glass of each piece between the bars, across and up.
  double PieceWidth() const { return GlassBetweenBars(Width(), bars.vertical, HasBars() ? bars.width : 0.0); }
  double PieceHeight() const { return GlassBetweenBars(Height(), bars.horizontal, HasBars() ? bars.width : 0.0); }
};

// The lites of a window of across x up lites (1 x 1, 2 x 1 side by side, 1 x 2 stacked), with
// the frame widths by frame section (4 for one lite: header, left jamb, right jamb, sill; 7 for
// two: side by side left header, left jamb, right header, mullion, right jamb, left sill, right
// sill; stacked header, upper left jamb, upper right jamb, mullion, lower left jamb, lower right
// jamb, sill) and the bars of each lite. Lite 0 is the left or the upper lite.
struct WindowLites {
  int count = 1;
  LiteGlass lite[2];
  // The centre line of the member between two lites: x (side by side) or y (stacked).
  double split = 0;
  // The first rule the window or a lite breaks, in the same words for the calculation and the
  // face: "" when they keep them all. refusedLite is -1 when the window's size or one of its
  // sections breaks it.
  std::string refusal;
  int refusedLite = -1;
};
// The window's size is checked first, then its sections (by index), then each lite.
WindowLites LayOutLites(int across, int up, double width, double height, const double* sections,
                        const LiteBars* bars);

}  // namespace windowlayout
