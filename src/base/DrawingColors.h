#pragma once
// Drawing colours of the window editor's picture (0x00BBGGRR values), loaded from the settings
// at start-up.
#include <cstdint>

struct CDrawingColors {
  std::uint32_t FrameColor = 255;
  std::uint32_t DividerColor = 255;
  std::uint32_t GlassColor = 16776960;
  std::uint32_t ShadowColor = 12632256;
  std::uint32_t Shadow2Color = 10658466;
};

extern CDrawingColors theDrawingColors;
