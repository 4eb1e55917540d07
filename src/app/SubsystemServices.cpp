#include "app/SubsystemServices.h"

#include <algorithm>

#include "app/F5App.h"
#include "mainframe/MainFrameServices.h"
#include "database/ShadingLayerServices.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "database/F5Database.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/EdgeCorrelationTables.h"
#include "glzsys/engine/Psychrometrics.h"
#include "glzsys/engine/WindowCombination.h"
#include "glzsys/optics/EngineOptics.h"
#include "glzsys/optics/EngineServices.h"
#include "libraries/FrameCalcServices.h"
#include "libraries/ui/FrameEditorViews.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerXml.h"
#include "window/WindowServices.h"
#include "libraries/ui/EnvCondEdit.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/GlassEditorRegistration.h"
#include "libraries/ui/P5Options.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/DetailedViews.h"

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
  bool HasCommand(int id) const override { return id == 32780 || id == 32898; }
  void RunCommand(int id) override {
    if (id == 32780) theApp.OnPreferences();
    else if (id == 32898) theApp.OnTutorials();
  }
};

}  // namespace

void RegisterApplicationServices() {
  static ApplicationServicesOfTheApp services;
  SetApplicationServices(&services);
}

void RegisterEngineServices() {
  // The glass library's one-layer optical run.
  theRunF4CalcForGlzSys = &RunGlassLayerOptics;
  // The optical calculation of every angle, and the title the engine's files carry.
  RegisterEngineOptics();
  SetProgramTitleFunction([] { return theApp.m_strTitle; });
  // The edge correlations read at each database open. The GapProperties rebuild of the same
  // step is left out for now: a blank library has no rows there, so every first open would
  // rewrite the file.
  CF5Database::SetEdgeCorrelationLoader(ReadEdgeCorrelationTables);

  // What the frame and divider records ask of the glazing-system calculation.
  FrameCalcServices& s = GetFrameCalcServices();
  s.glazingSystemValues = [](std::int32_t id) -> std::optional<FrameGlazingSystemValues> {
    CGlzSysRS rs;
    if (!rs.SelectState(id, 0)) return std::nullopt;
    return FrameGlazingSystemValues{rs.m_UvalCenterWinter, rs.m_Thickness};
  };
  s.mapGlazingSystem = [](std::int32_t id, std::int32_t chromicsIndex) {
    CGlzSysRS rs;
    if (!rs.SelectState(id, std::max(chromicsIndex, 0))) return false;
    return !rs.MapF4(&TheF4Model().Current, 0, true, false, nullptr, false, chromicsIndex < 0);
  };
  s.calcFrameEdgeU = [](F4FrameRecord* frame, bool show, float uc) { return CalcFrameEdgeU(frame, show, uc); };
  s.calcDividerEdgeU = [](F4FrameRecord* divider, int which, float gapWidth, float uc) {
    return CalcDividerEdgeU(divider, which, gapWidth, uc);
  };
  s.totalGapWidth = [] { return GetTotalGapWidth(TheF4Model().Current, nullptr); };
  s.frameRecord = [](int) { return &TheF4Model().FrameWork[0]; };
  s.dividerRecord = [] { return &TheF4Model().FrameWork[2]; };
  s.calcDewPoint = [](float t, float rh) { return CalcDewPoint(t, rh); };
}

// The detailed views of the component libraries and the Optical Data page of the preferences.
void RegisterLibraryEditors() {
  RegisterGlassEditorViews();
  RegisterFrameEditorViews();
  RegisterDetailedView(kLibGap, [](QWidget* parent) { return new CGapEdit(parent); });
  RegisterDetailedView(kLibEnvCond, [](QWidget* parent) { return new CEnvCondEdit(parent); });
  RegisterOpticalDataPage();
  // The page reopens the PRISMO database the way the application opens it (with its fallback
  // to the default file and its file chooser).
  SetPrismoDatabaseOpener([] { return theApp.OpenPrismoDatabase(); });
}

void RegisterSubsystemServices() {
  RegisterShadingLayerServices();
  RegisterLibraryEditors();
  RegisterApplicationServices();
  RegisterEngineServices();
  fenrik::shading::RegisterShadingLayerSource();
  RegisterBsdfPathOpticalCalcs();
  RegisterWindowFrameServices();
}
