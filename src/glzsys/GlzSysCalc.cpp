// The glazing-system calculation driver. Not yet built: every calculation is refused.
#include "app/base/MessageRoutines.h"
#include "glzsys/GlzSysRS.h"

int CGlzSysRS::Calc(bool, bool, char16_t*) {
  ShowMessage("This build cannot calculate glazing systems yet.");
  return -1;
}

int CGlzSysRS::doCalc(bool, bool, bool, char16_t*) { return -1; }
