#pragma once
// The calculation engine's environmental-conditions record, filled from an EnvCond record and
// its four condition rows: one block for the U-factor case and one for the SHGC case.
#include <array>
#include <cstdint>

struct F4EnvCondBlock {
  float Tout = 0.0f;       // outdoor air temperature, degrees C
  float Tin = 0.0f;        // indoor air temperature, degrees C
  float WindSpeed = 0.0f;  // outdoor wind speed, m/s
  float Solar = 0.0f;      // outdoor direct solar radiation, W/m2
  float Tsky = 0.0f;       // outdoor effective (sky) temperature, degrees C
  float Esky = 0.0f;       // outdoor effective emissivity
  float HcIn = 0.0f;       // indoor coefficient for the fixed-coefficient codes, W/m2-K
  float HcOut = 0.0f;      // outdoor coefficient for the fixed-coefficient codes, W/m2-K
  // Boundary codes: 0 the standard models, 1 fixed combined coefficient, 2 fixed convection
  // coefficient, -2 Yazdanian-Klems, -3 Kimura.
  std::int32_t ModelIn = 0;
  std::int32_t ModelOut = 0;
  float Trm = 0.0f;    // indoor effective (room) temperature, degrees C
  float Eroom = 0.0f;  // indoor effective emissivity
  std::int32_t WindDirection = 0;  // 0 windward, 1 leeward
  std::array<std::uint8_t, 16> Reserved{};  // the engine's own
};

struct F4EnvCondRecord {
  std::int32_t ID = 0;
  std::int32_t Status = 0;
  std::int32_t Timestamp = 0;
  std::array<char16_t, 256> Name{};  // at most 255 characters, zero-terminated
  std::array<F4EnvCondBlock, 2> Case{};  // 0 U-factor, 1 SHGC
};
