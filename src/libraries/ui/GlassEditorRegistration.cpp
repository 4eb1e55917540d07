/*
 * Ties the glass and shade-material library types to factories that build the matching editor for
 * a given parent, each returned as the common record-view base.
 */
#include "libraries/ui/GlassEditorRegistration.h"

#include "libraries/ui/GlassEdit.h"
#include "libraries/ui/ShadingMaterialEdit.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/DetailedViews.h"

void RegisterGlassEditorViews() {
  RegisterDetailedView(kLibGlass, [](QWidget* parent) -> CF5DaoRecordView* { return new CGlassEdit(parent, false); });
  RegisterDetailedView(kLibShadeMaterial,
                       [](QWidget* parent) -> CF5DaoRecordView* { return new CShadingMaterialEdit(parent); });
}
