#pragma once
// The hole geometry of a perforated-screen layer (table PerforatedScreens, keyed by the layer's
// ID) and its directional optics for one band through the shade-optics library.
#include <cstdint>
#include <string>

#include "shading/ShadeDeviceRS.h"

class AngleBasis;
class DenseMatrix;

class CPerforatedScreenRS : public CShadeDeviceRS {
 public:
  explicit CPerforatedScreenRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_Type = 0;  // 0 circular, 1 square, 2 rectangular
  float m_DimX = 0;         // mm: radius (circular), side (square) or width (rectangular)
  float m_DimY = 0;         // mm: height (rectangular; square: as DimX)
  float m_SpacingX = 0;     // mm
  float m_SpacingY = 0;     // mm

  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;

  // The four matrices of one band for a sheet of the given thickness (mm). The library's
  // result (0 on success); a Type other than 0, 1, 2 shows "Type = <n> is not supported" and
  // gives -1 without a call.
  int CalcWavelengthProperties(const AngleBasis& basis, std::int32_t materialID, double tSolar, double rFront,
                               double rBack, double eFront, double eBack, double tIR, double thickness,
                               DenseMatrix& Tf, DenseMatrix& Tb, DenseMatrix& Rf, DenseMatrix& Rb,
                               bool reuseViewFactors = false, float* unusedTilt = nullptr);
};
