#include "geometry/WindowLayoutRule.h"

namespace windowlayout {

std::string LitePaneLimitRefusal(int lite, int horizontal, int vertical) {
  const long long count = LitePaneCount(horizontal, vertical);
  if (count <= kMaxLitePanes) return {};
  return "Lite " + std::to_string(lite + 1) + " has " + std::to_string(count) + " panes (" + std::to_string(horizontal) +
         " horizontal and " + std::to_string(vertical) + " vertical bars), more than the " +
         std::to_string(kMaxLitePanes) + " a lite may hold.";
}

}  // namespace windowlayout
