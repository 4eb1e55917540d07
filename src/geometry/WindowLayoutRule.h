#pragma once
// The rules a window's layout must meet, shared by the whole-window calculation and the window
// face, so that both accept and refuse the same windows: every frame section narrower than half
// the window's smaller side, glass left between the frames and bars of every lite in both
// directions, and no more panes in one face than it can hold.
#include <string>

namespace windowlayout {

// Whether a frame section of width leaves glass in a window of width x height: twice the section
// must stay below the smaller side.
inline bool SectionLeavesGlass(double section, double width, double height) {
  return 2.0 * section < (width < height ? width : height);
}

// The glass across each of the bars + 1 pieces of a lite whose glass spans span between its
// frames, with bars bars of barWidth across it; the lite is built and calculated only while
// this stays above 0. Its edge-of-glass bands are then at most half of it each.
inline double GlassBetweenBars(double span, int bars, double barWidth) {
  return (span - bars * (bars > 0 ? barWidth : 0.0)) / (bars + 1);
}
inline bool GlassRemains(double span, int bars, double barWidth) { return GlassBetweenBars(span, bars, barWidth) > 0; }

// The panes one lite may hold, (horizontal bars + 1) x (vertical bars + 1): a face of two lites
// this full builds in well under 2 GB. A window with a fuller lite is refused before its face is
// built, and is not calculated either.
inline constexpr long long kMaxLitePanes = 5000;
inline long long LitePaneCount(int horizontal, int vertical) {
  const long long h = horizontal > 0 ? horizontal : 0, v = vertical > 0 ? vertical : 0;
  return (h + 1) * (v + 1);
}
// "" within the limit; else "Lite <n> has <count> panes (<h> horizontal and <v> vertical bars),
// more than the 5000 a lite may hold."
std::string LitePaneLimitRefusal(int lite, int horizontal, int vertical);

}  // namespace windowlayout
