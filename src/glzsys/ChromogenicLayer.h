#pragma once
// The chromogenic layer of a glazing system, found the same way by the glazing-system and window
// calculations, the reports and the record traffic (see libraries/ChromogenicProduct.h).
#include <functional>

#include "glzsys/GlzSysRS.h"
#include "libraries/ChromogenicProduct.h"

// Of the system the recordset is positioned on (its base layer rows). onLayer, when given, is
// told each chromogenic layer as the walk meets it (count: the layers met so far).
ChromogenicLayerFound FindChromogenicLayer(CGlzSysRS& glzsys,
                                           const std::function<void(const ChromogenicLayerFound&)>& onLayer = {});
