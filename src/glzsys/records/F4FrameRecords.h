#pragma once
// The calculation engine's frame records: one per frame section of the window being calculated
// and one for the divider of a lite, filled from the frame and divider libraries, and the rows of
// the two edge-correlation tables. Plain values only, so records copy as they are.
#include <array>
#include <cstdint>

struct F4FrameRecord {
  std::int32_t ID = 0;
  std::int32_t Status = 0;
  std::int32_t Timestamp = 0;
  std::array<char16_t, 256> Name{};  // at most 255 characters, zero-terminated
  // 0 generic, 3 ASHRAE, 1 and 2 the other correlated sources, 10 values taken as they stand
  // (imported two-dimensional results); bit 0x4000 asks for the divider-edge correlation.
  std::int32_t Kind = 0;
  float Uval = 0.0f;    // frame (divider) U-factor, W/m2-K
  float U_edge = 0.0f;  // edge-of-glass U-factor, W/m2-K
  std::int32_t EdgeCorrelation = 0;  // -1 for kind 10
  float Pfd = 0.0f;                  // projected frame dimension, mm
  float Ucenter = 0.0f;              // centre-of-glass U-factor of the modelled glazing, W/m2-K
  float Igthick = 0.0f;              // thickness of the modelled glazing, mm
  float Abs = 0.0f;                  // solar absorptance
  // Interpolation table over two glazing thicknesses and two centre U-factors; a library
  // record stores its single values in every corner.
  std::array<float, 2> IgthickTable{};
  std::array<float, 4> UcenterTable{};
  std::array<float, 4> UvalTable{};
  std::array<float, 4> UedgeTable{};
  std::array<char16_t, 16> Info{};  // the first 15 characters of the record's info text
  float WettedLength = 0.0f;        // sun-exposed surface length, mm
};

// One row of FrameEdge: edge U = C1 + C2 Uc + C3 Uc^2 + C4 g + C5 g^2.
struct F4FrameEdgeRecord {
  std::int32_t ID = 0;
  std::array<char16_t, 256> Name{};
  std::array<float, 5> Coefficient{};
};

// One row of DividerEdge; several rows share one correlation number, each covering the gap
// widths up to GapMax (mm), in table order.
struct F4DividerEdgeRecord {
  std::int32_t EdgeCorrelation = 0;
  std::array<char16_t, 256> Name{};
  std::int32_t Type = 0;
  float GapMin = 0.0f;
  float GapMax = 0.0f;
  std::array<float, 9> Coefficient{};
};
