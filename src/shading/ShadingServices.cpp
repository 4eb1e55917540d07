#include "shading/ShadingServices.h"

#include "database/ShadingLayerServices.h"
#include "mainframe/PrismoImport.h"
#include "shading/FrittedGlassRS.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerXml.h"
#include "shading/ShadingMaterialRS.h"

namespace fenrik::shading {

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
  SetShadingLayerServices(std::move(services));
  RegisterShadingLayerSource();
  // The import from the optical-data database writes shade materials through their recordset.
  librecords::SetShadeMaterialRecordsetMaker(
      [](fenrik::dao::DaoDatabase* db) -> std::unique_ptr<CGlassRS> { return std::make_unique<CShadingMaterialRS>(db); });
}

}  // namespace fenrik::shading
