#pragma once
// One measured state of a chromogenic glass layer, as read from the Chromogenics table of the
// layer's glazing product.
#include <cstdint>
#include <string>
#include <vector>

struct ChromogenicState {
  bool Valid = false;
  std::int32_t Index = 0;     // the state's ChromicsIndex in GlzSys and GlassList
  std::int32_t GlzID = 0;     // glazing product of the state
  std::int32_t GlassID = -1;  // glass record of that product, -1 when there is none
  float PropertyValue = 0.0f; // switching value at which the state was measured
  std::string PropertyType;
};

using ChromogenicStateList = std::vector<ChromogenicState>;

// Empties states and resets switching (not valid, GlzID 0, glass ID -1, value 0, no type).
void ResetChromogenicStateList(ChromogenicStateList& states, ChromogenicState& switching);
// Reads the states of glazing product glazingID in Index order; the row of Index -1 becomes the
// switching state (glass ID -1: its optics are interpolated). The number of states read, -1
// when the Chromogenics rows cannot be read, 0 when the glazing-properties records cannot.
int LoadChromogenicStates(std::int32_t glazingID, ChromogenicStateList& states, ChromogenicState& switching);
