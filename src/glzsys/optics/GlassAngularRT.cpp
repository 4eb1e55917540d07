// The angular model for one point of a glass record of the library.
#include "glzsys/optics/AngularLayerData.h"
#include "glzsys/optics/FresnelLayer.h"
#include "libraries/GlassRS.h"

namespace {
// The records of the innermost live scope on this thread; null outside a scope, where each call
// reads the library.
thread_local std::vector<GlassRecordScope::Record>* activeRecords = nullptr;
}  // namespace

// The outer scope's list is kept before this one replaces it, so scopes can nest if they end in
// reverse order.
GlassRecordScope::GlassRecordScope() : previous_(activeRecords) { activeRecords = &records_; }

GlassRecordScope::~GlassRecordScope() { activeRecords = previous_; }

bool CalcGlassAngularRT(int glassID, double angleDeg, double wavelengthUm, double T0, double Rf0, double Rb0,
                        double lowerTolerance, double upperTolerance, double& T, double& Rf, double& Rb,
                        double& extinctionCoefficient) {
  GlassRecordScope::Record record;
  const GlassRecordScope::Record* kept = nullptr;
  if (activeRecords)
    for (const GlassRecordScope::Record& r : *activeRecords)
      if (r.id == glassID) kept = &r;
  if (kept) {
    // Copied, because the model below works on the local record in both cases.
    record = *kept;
  } else {
    CGlassRS glass;
    record.id = glassID;
    record.found = glass.SelectID(glassID);
    record.thickness = glass.m_Thickness;
    record.tsol = glass.m_Tsol;
    record.rsol1 = glass.m_Rsol1;
    record.rsol2 = glass.m_Rsol2;
    // Kept even when the ID was not found, so a missing glass is looked up just once per scope.
    if (activeRecords) activeRecords->push_back(record);
  }
  if (!record.found) return false;
  return CalcAngularLayerRT(record.thickness, wavelengthUm, T0, Rf0, Rb0, record.tsol, record.rsol1, record.rsol2,
                            lowerTolerance, upperTolerance, angleDeg, T, Rf, Rb, extinctionCoefficient);
}
