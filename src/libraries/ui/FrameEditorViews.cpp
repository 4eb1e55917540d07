/*
 * Hands the main window factories that build a new frame or divider editor on request, passing on
 * the parent widget they are given.
 */
#include "libraries/ui/FrameEditorViews.h"

#include "libraries/ui/DividerEdit.h"
#include "libraries/ui/FrameEdit.h"
#include "mainframe/ui/DetailedViews.h"

void RegisterFrameEditorViews() {
  // Library types of the main window: 6 frames, 7 dividers.
  RegisterDetailedView(6, [](QWidget* parent) -> CF5DaoRecordView* { return new CFrameEdit(parent); });
  RegisterDetailedView(7, [](QWidget* parent) -> CF5DaoRecordView* { return new CDividerEdit(parent); });
}
