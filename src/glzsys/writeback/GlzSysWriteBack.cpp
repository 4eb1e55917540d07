// Not yet built: nothing is written back.
#include "glzsys/writeback/GlzSysWriteBack.h"

void WriteGlzSysAngularAndBsdf(CGlzSysRS&, F4GlzSysRecord&) {}
