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
