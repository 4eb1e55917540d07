#pragma once
// The divider correlation over the rows of DividerEdge, for the calculation engine: the divider
// U-factor and the edge-of-glass U-factor next to a divider, from the centre-of-glass U-factor
// and the gap width of the glazing system.
#include <vector>

#include "glzsys/records/F4FrameRecords.h"

// What the correlation reads of the glazing system.
struct DividerEdgeGlazing {
  int layerCount = 1;
  float firstGapWidth = 0.0f;  // mm
  float totalGapWidth = 0.0f;  // m
  float uc = 0.0f;             // centre-of-glass U-factor, W/m2-K
};

// which 0: U = C5 + C6 g + C7 g^2 + C8 Uc + C9 Uc^2 (the divider); which 1: U = C1 + C2 g +
// C3 Uc + C4 Uc^2 (its edge of glass), with the row chosen by the divider's correlation number
// and the gap width g (mm). A correlation number of 0 or less, or one that no row carries, gives
// the divider's stored U_edge (which 1) or Uval (which 0).
// *outOfRange (when given) is set when the engine's message 127 is due: a gap width above every
// row of the correlation (the last row is used), or a negative width under row Type 2 (0 used).
float EvaluateDividerEdgeCorrelation(const std::vector<F4DividerEdgeRecord>& table, const F4FrameRecord& divider,
                                     int which, const DividerEdgeGlazing& glazing, bool* outOfRange = nullptr);
