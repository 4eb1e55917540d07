#include "app/SubsystemServices.h"

#include "app/F5App.h"
#include "glzsys/GlzSysServices.h"
#include "glzsys/optics/EngineServices.h"
#include "kalde/KaldeDocument.h"
#include "mainframe/PrismoImport.h"
#include "shading/ShadingServices.h"
#include "shading/generation/CellularShadeGeneration.h"
#include "shading/kalde/KaldeRuns.h"
#include "window/WindowServices.h"

void RegisterCoreServices() {
  fenrik::shading::RegisterShadingServices();
  fenrik::shading::RegisterCellularShadeGeneration();
  RegisterGlzSysServices();
  RegisterWindowFrameServices();
  RegisterListCalcServices();
  RegisterKaldeServices();
  fenrik::shading::RegisterCellularKaldeServices();
  SetProgramTitleFunction([] { return theApp.m_strTitle; });
  // The glass import from the PRISMO database and the KORV update open it the way the
  // application does.
  librecords::SetOpticalDatabaseOpener([] { return theApp.OpenPrismoDatabase(); });
}
