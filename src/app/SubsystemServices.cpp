#include "app/SubsystemServices.h"

#include "app/F5App.h"
#include "mainframe/MainFrameServices.h"

#include "database/ShadingLayerServices.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerXml.h"

void RegisterShadingLayerServices() {
  SetShadingLayerServices({fenrik::shading::CalcPerforatedOpenness, fenrik::shading::CalcWovenOpenness,
                           fenrik::shading::ResolveBSDFPath, fenrik::shading::ReadXMLMaterialInfo});
}

namespace {

// The main window's view of the application object.
class ApplicationServicesOfTheApp : public ApplicationServices {
 public:
  void CloseDatabase() override { theApp.CloseDatabase(); }
  bool OpenMainDatabase(const std::string& path) override {
    theApp.m_strMainDatabasePath = path;
    return theApp.DBOpen(1, theApp.m_F5Database, theApp.m_strMainDatabasePath, "", "", "", false);
  }
  bool IsDatabaseOpening() const override { return theApp.m_iDatabaseOpening != 0; }
  void SetDatabaseOpening(bool opening) override { theApp.m_iDatabaseOpening = opening ? 1 : 0; }
  int GetVisualStyle() const override { return theApp.m_iVisualStyle; }
  void SetVisualStyle(int look) override { theApp.m_iVisualStyle = look; }
  std::string GetTitle() const override { return theApp.m_strTitle; }
};

}  // namespace

void RegisterApplicationServices() {
  static ApplicationServicesOfTheApp services;
  SetApplicationServices(&services);
}

void RegisterSubsystemServices() {
  RegisterShadingLayerServices();
  RegisterApplicationServices();
}
