// The angular model for one point of a glass record of the library.
#include "glzsys/optics/AngularSpectralData.h"
#include "glzsys/optics/FresnelLayer.h"
#include "libraries/GlassRS.h"

bool CalcGlassAngularRT(int glassID, double angleDeg, double wavelengthUm, double T0, double Rf0, double Rb0,
                        double lowerTolerance, double upperTolerance, double& T, double& Rf, double& Rb,
                        double& extinctionCoefficient) {
  CGlassRS glass;
  if (!glass.SelectID(glassID)) return false;
  return CalcAngularLayerRT(glass.m_Thickness, wavelengthUm, T0, Rf0, Rb0, glass.m_Tsol, glass.m_Rsol1, glass.m_Rsol2,
                            lowerTolerance, upperTolerance, angleDeg, T, Rf, Rb, extinctionCoefficient);
}
