#pragma once
// Registers the shading subsystem's functions for the schema upgrade, as the program does at
// start-up (the test links fenrik_shading).
#include <utility>

#include "database/ShadingLayerServices.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerXml.h"

inline bool RegisterRealShadingLayerServices() {
  ShadingLayerServices services;
  services.perforatedOpenness = fenrik::shading::CalcPerforatedOpenness;
  services.wovenOpenness = fenrik::shading::CalcWovenOpenness;
  services.resolveBSDFPath = fenrik::shading::ResolveBSDFPath;
  services.readXMLMaterialInfo = fenrik::shading::ReadXMLMaterialInfo;
  SetShadingLayerServices(std::move(services));
  return true;
}
