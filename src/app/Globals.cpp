// Program-wide objects of the application. The application object is built at run time; its
// constructor asks for the running program of the shared services (built on first use), so that object, with the settings store that
// writes the INI file when destroyed, outlives it. The shared services' own objects are
// constant-initialized (base/Globals.cpp) and so outlive both.
#include "app/F5App.h"

CF5App theApp;
