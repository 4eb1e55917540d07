// Program-wide objects of the application core, defined in one place so that they are built
// in this order before the program starts and destroyed in the reverse order at its end:
// the collected messages buffer, the preferences record, the application object (whose
// settings store writes the INI file when it is destroyed) and the start-up's own objects.
// The log writer's override and handle cache live with the writer (LogFile.cpp).
#include "app/F5App.h"
#include "app/Preferences.h"
#include "app/ProgressDlg.h"

CPreferences thePreferences;
CF5App theApp;
CDrawingColors theDrawingColors;
std::FILE* theDebugOutputFile = nullptr;
bool theVerboseExport = false;
ProgressDlg* theProgressDlg = nullptr;
