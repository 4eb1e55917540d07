#include "shading/ShadingServices.h"

#include "database/ShadingLayerServices.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerXml.h"

namespace fenrik::shading {

void RegisterShadingServices() {
  SetShadingLayerServices({CalcPerforatedOpenness, CalcWovenOpenness, ResolveBSDFPath, ReadXMLMaterialInfo});
  RegisterShadingLayerSource();
}

}  // namespace fenrik::shading
