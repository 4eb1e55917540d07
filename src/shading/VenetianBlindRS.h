#pragma once
// The slat geometry of a venetian-blind shading layer (table VenetianBlinds, keyed by the
// layer's ID) and its directional optics for one band through the shade-optics library.
#include <cstdint>
#include <string>

#include "shading/ShadeDeviceRS.h"

class AngleBasis;
class CShadingLayerRS;
class DenseMatrix;

class CVenetianBlindRS : public CShadeDeviceRS {
 public:
  explicit CVenetianBlindRS(fenrik::dao::DaoDatabase* db = nullptr);

  float m_SlatWidth = 50;     // mm
  float m_SlatSpacing = 45;   // mm
  float m_SlatTilt = 0;       // degrees, 0 open, +/-90 closed
  float m_SlatCurvature = 0;  // radius, mm; 0 flat
  std::string m_TiltChoice;   // "90", "45", "0", "-45", "-90" or "CUSTOM"

  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;

  // The four matrices of one band (rotation 0 horizontal, 90 vertical). The library's result
  // (0 on success); the matrices are filled whatever the result.
  int CalcWavelengthProperties(const AngleBasis& basis, std::int32_t materialID, double tSolar, double rFront,
                               double rBack, double eFront, double eBack, double tIR, double rotation,
                               DenseMatrix& Tf, DenseMatrix& Tb, DenseMatrix& Rf, DenseMatrix& Rb,
                               bool reuseViewFactors, float* outTilt = nullptr);

  // The solar and the visible band of the layer's slat material, each band's four matrices
  // appended to path (after a line naming the layer) when path is not empty. outT, outRf,
  // outRb receive element (0, 0) of the solar Tf, Rf and Rb, outTilt the tilt used. The
  // result of the last band calculated (a failing band ends the loop).
  int ExportOpticalCalc(const AngleBasis& basis, const CShadingLayerRS& layer, double rotation, double* outT,
                        double* outRf, double* outRb, const std::string& path, float* outTilt = nullptr);
};
