// Program-wide objects of the shared services. Most are constant-initialized (constinit or a
// constant), so they exist before any code of the program runs, whatever the translation unit
// or library that uses them, and they are destroyed after every object built at run time. The
// running program (settings store and paths) is built on first use: the application object
// asks for it while it is constructed, so it outlives the application object, and its settings
// store writes the INI file when it is destroyed at the very end.
#include "platform/StaticInit.h"
#include "base/DialogFormat.h"
#include "base/DrawingColors.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"

FENRIK_EARLY_INIT CPreferences thePreferences;
constinit CDrawingColors theDrawingColors;
constinit ProgressDlg* theProgressDlg = nullptr;
constinit std::FILE* theDebugOutputFile = nullptr;
constinit bool theVerboseExport = false;
// Read by the dialogs only, never while objects of static duration are built or destroyed.
CDialogFormatArray theDialogFormats;

CRunningProgram& RunningProgram() {
  static CRunningProgram program;
  return program;
}
