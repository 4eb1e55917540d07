#pragma once
// Registers the shading subsystem's functions for the schema upgrade, as the program does at
// start-up (the test links fenrik_shading).
#include "database/ShadingLayerServices.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerXml.h"

inline bool RegisterRealShadingLayerServices() {
  SetShadingLayerServices({fenrik::shading::CalcPerforatedOpenness, fenrik::shading::CalcWovenOpenness,
                           fenrik::shading::ResolveBSDFPath, fenrik::shading::ReadXMLMaterialInfo});
  return true;
}
