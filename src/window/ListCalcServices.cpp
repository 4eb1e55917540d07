// The calculations the library lists run for many records at once: glazing systems and
// windows of the main database, each found by its ID and calculated as its editor would.
#include "database/F5Database.h"
#include "glzsys/GlzSysRS.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "window/F5Set.h"
#include "window/WindowServices.h"

void RegisterListCalcServices() {
  librecords::SetRecordCalc(kLibGlzSys, [](std::int32_t id) {
    CGlzSysRS rs(&GetMainDatabase());
    rs.Open();
    if (!rs.FindID(id)) return -1;
    return rs.Calc(true, false, nullptr);
  });
  librecords::SetRecordCalc(kLibWindow, [](std::int32_t id) {
    CF5Set rs(&GetMainDatabase());
    rs.Open();
    if (!rs.FindID(id)) return -1;
    return rs.Calc(false, nullptr);
  });
}
