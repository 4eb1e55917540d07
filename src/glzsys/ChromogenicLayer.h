#pragma once
// The chromogenic layer of a glazing system, found the same way by the glazing-system and window
// calculations, the reports and the record traffic (see libraries/ChromogenicProduct.h).
#include "glzsys/GlzSysRS.h"
#include "libraries/ChromogenicProduct.h"

// Of the system the recordset is positioned on (its base layer rows).
ChromogenicLayerFound FindChromogenicLayer(CGlzSysRS& glzsys);
