// The whole-window calculation driver. Not yet built: every calculation is refused.
#include "app/base/MessageRoutines.h"
#include "window/F5Set.h"

int CF5Set::Calc(bool, char16_t*) {
  ShowMessage("This build cannot calculate whole windows yet.");
  return -1;
}
