#include "shading/ShadingServices.h"

#include "database/ShadingLayerServices.h"
#include "mainframe/PrismoImport.h"
#include "shading/FrittedGlassRS.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerXml.h"
#include "shading/ShadingMaterialRS.h"
#include "shading/PerforatedScreenRS.h"
#include "shading/VenetianBlindRS.h"
#include "shading/WovenShadeRS.h"
#include "platform/plyvex/Plyvex.h"

#include <cmath>

namespace fenrik::shading {

namespace {

// The device row of layer id, or the template's when the layer has none: its editor makes the row
// from the template when it opens the layer.
template <class RS>
bool OpenDevice(RS& device, std::int32_t id) {
  device.Open();
  if (device.FindID(id)) return true;
  device.Close();
  device.Open(fenrik::dao::dbOpenDynaset, device.GetDefaultSQL(false));
  return device.FindID(-1);
}

// The permeability the geometry of layer id gives, as its editor's device page reports it;
// false for a layer whose permeability is typed or read from a file.
bool GeometryPermeability(fenrik::dao::DaoDatabase& db, const CShadingLayerRS& layer, double& value) {
  switch (layer.m_Type) {
    case SHADETYPE_VENETIAN_HORIZONTAL:
    case SHADETYPE_VENETIAN_VERTICAL: {
      CVenetianBlindRS blind(&db);
      if (!OpenDevice(blind, layer.m_ID)) return false;
      float thickness = 0;
      CShadingMaterialRS material(&db);
      material.Open();
      if (material.FindID(layer.m_ShadeMaterialID)) thickness = material.m_Thickness;
      value = openness(blind.m_SlatTilt, blind.m_SlatSpacing, thickness, blind.m_SlatCurvature, blind.m_SlatWidth);
      return true;
    }
    case SHADETYPE_WOVEN: {
      CWovenShadeRS woven(&db);
      if (!OpenDevice(woven, layer.m_ID)) return false;
      value = woven.m_ThreadSpacing > 0 ? CalcWovenOpenness(woven.m_ThreadDiameter, woven.m_ThreadSpacing) : 0.0;
      return true;
    }
    case SHADETYPE_PERFORATED: {
      CPerforatedScreenRS screen(&db);
      if (!OpenDevice(screen, layer.m_ID)) return false;
      const double a = static_cast<double>(screen.m_SpacingX) * screen.m_SpacingY;
      value = a > 0 ? CalcPerforatedOpenness(screen.m_Type, screen.m_SpacingX, screen.m_SpacingY, screen.m_DimX,
                                             screen.m_DimY)
                    : 0.0;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void StoreDerivedValues(fenrik::dao::DaoDatabase& db, std::int32_t id) {
  CShadingLayerRS layer(&db);
  layer.Open();
  if (!layer.FindID(id)) return;
  double value = 0;
  if (!GeometryPermeability(db, layer, value)) return;
  // The editor's tolerance: a stored value it would not replace stays as it is.
  if (std::fabs(value - layer.m_PermeabilityFactor) <= 0.001) return;
  layer.Edit();
  layer.m_PermeabilityFactor = static_cast<float>(value);
  layer.MarkFieldDirty(&layer.m_PermeabilityFactor, true);
  layer.Update();
}

void RegisterShadingServices() {
  ShadingLayerServices services;
  services.perforatedOpenness = CalcPerforatedOpenness;
  services.wovenOpenness = CalcWovenOpenness;
  services.resolveBSDFPath = ResolveBSDFPath;
  services.readXMLMaterialInfo = ReadXMLMaterialInfo;
  services.deleteAssociatedShadeMaterial = [](fenrik::dao::DaoDatabase& db, std::int32_t id) {
    CShadingLayerRS(&db).DeleteAssociatedShadeMaterial(id);
  };
  services.offerDeleteUnusedFritComponent = [](fenrik::dao::DaoDatabase& db, std::int32_t id) {
    OfferDeleteUnusedFritComponent(&db, id);
  };
  services.storeDerivedValues = StoreDerivedValues;
  SetShadingLayerServices(std::move(services));
  RegisterShadingLayerSource();
  // The import from the optical-data database writes shade materials through their recordset.
  librecords::SetShadeMaterialRecordsetMaker(
      [](fenrik::dao::DaoDatabase* db) -> std::unique_ptr<CGlassRS> { return std::make_unique<CShadingMaterialRS>(db); });
}

}  // namespace fenrik::shading
