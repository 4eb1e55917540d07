#pragma once
// The fewest rays per direction the cellular-shade generator is run with: the smallest count at
// which every standard cell's SHGC lies within 0.005 and its Tsol within 2 % of its converged
// value, whatever the generator's seed (at 800 rays: 0.0034 and 1.8 %; at 600: 0.0048 and 2.9 %).
// The setting HoneycombLvxScatRayCount takes no fewer.
inline constexpr int kMinHoneycombRayCount = 800;
