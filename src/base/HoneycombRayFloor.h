#pragma once
// The fewest rays per direction the cellular-shade generator is run with: the smallest count at
// which every standard cell's SHGC lies within 0.005 and its Tsol within 2 % of its converged
// value, whatever the generator's seed. Measured on the twelve standard cells (single cells and
// cells in cells of varied geometry and fabric optics), six seeds each against the mean of two
// seeds at 8000 rays, the largest Tsol deviation was 2.6 % at 800 rays, 2.7 % at 1000, 2.1 % at
// 1500, 1.65 % at 2000 and 1.8 % at 3000, where the converged values' own spread (up to 1 %
// between their two seeds) dominates; SHGC 0.0043, 0.0038, 0.0026, 0.0021 and 0.0020. The
// setting HoneycombLvxScatRayCount takes no fewer.
inline constexpr int kMinHoneycombRayCount = 2000;
// The setting's default: the floor, as fewer would be refused.
inline constexpr int kDefaultHoneycombRayCount = kMinHoneycombRayCount;
