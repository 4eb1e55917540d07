#pragma once
// The chromogenic layer of a glazing system, found the same way by the glazing-system and window
// calculations and the reports: the layer whose glass is an electrochromic or thermochromic
// product, or whose glass is a measured state of such a product (the calculation of a state
// numbered 0 writes that state's own product into the base layer row; an imported state glass
// may carry the chromogenic type itself).
#include <cstdint>
#include <functional>

#include "glzsys/GlzSysRS.h"

struct ChromogenicLayerFound {
  int position = -1;           // 0-based layer position; -1 none
  std::int32_t productID = 0;  // glazing ID of the chromogenic product
  int kind = 0;                // kGlazingTypeElectrochromic, kGlazingTypeThermochromic or 0
  int count = 0;               // chromogenic layers found (more than 1 is an error)
};

// Of the system the recordset is positioned on (its base layer rows). onLayer, when given, is
// told each chromogenic layer as the walk meets it (count: the layers met so far).
ChromogenicLayerFound FindChromogenicLayer(CGlzSysRS& glzsys,
                                           const std::function<void(const ChromogenicLayerFound&)>& onLayer = {});
