/*
 * Gathers the registration of the library editors into one call: glass and frame views go through
 * their own registration functions, gap and EnvCond views are registered directly, and the
 * preferences page follows.
 */
#include "libraries/ui/LibraryEditors.h"

#include "libraries/ui/EnvCondEdit.h"
#include "libraries/ui/FrameEditorViews.h"
#include "libraries/ui/GapEdit.h"
#include "libraries/ui/GlassEditorRegistration.h"
#include "libraries/ui/P5Options.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/DetailedViews.h"

void RegisterLibraryEditors() {
  RegisterGlassEditorViews();
  RegisterFrameEditorViews();
  RegisterDetailedView(kLibGap, [](QWidget* parent) { return new CGapEdit(parent); });
  RegisterDetailedView(kLibEnvCond, [](QWidget* parent) { return new CEnvCondEdit(parent); });
  RegisterOpticalDataPage();
}
