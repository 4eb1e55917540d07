#include "app/SubsystemServices.h"

#include "database/ShadingLayerServices.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerXml.h"
#include "window/WindowServices.h"

void RegisterShadingLayerServices() {
  SetShadingLayerServices({fenrik::shading::CalcPerforatedOpenness, fenrik::shading::CalcWovenOpenness,
                           fenrik::shading::ResolveBSDFPath, fenrik::shading::ReadXMLMaterialInfo});
}

void RegisterSubsystemServices() {
  RegisterShadingLayerServices();
  RegisterWindowFrameServices();
}
