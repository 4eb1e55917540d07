// The checks that run before a glazing system is calculated, and its validation texts.
// Not yet built: nothing is refused and nothing is reported.
#include "glzsys/GlzSysRS.h"

int CGlzSysRS::prepareCalc(int* layerID) {
  if (layerID) *layerID = -1;
  return 0;
}

std::string CGlzSysRS::GetRecordErrorsForID(std::int32_t) { return {}; }
std::string CGlzSysRS::GetReferenceErrorsForID(std::int32_t) { return {}; }
std::string CGlzSysRS::GetCalcWarningsForID(std::int32_t) { return {}; }
