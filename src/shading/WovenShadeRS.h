#pragma once
// The thread geometry of a woven-shade layer (table WovenShades, keyed by the layer's ID) and
// its directional optics for one band through the shade-optics library.
#include <cstdint>
#include <optional>
#include <string>

#include "shading/ShadeDeviceRS.h"

class AngleBasis;
class CShadingLayerRS;
class DenseMatrix;

class CWovenShadeRS : public CShadeDeviceRS {
 public:
  explicit CWovenShadeRS(fenrik::dao::DaoDatabase* db = nullptr);

  float m_ThreadDiameter = 2.0f;  // mm
  float m_ThreadSpacing = 5.0f;   // mm, between thread centres
  float m_ShadeThickness = 5.0f;  // mm

  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;

  // The four matrices of one band; the thread material's solar transmittance and infrared
  // transmittance come from its ShadeMaterial row. The library's result (0 on success).
  int CalcWavelengthProperties(const AngleBasis& basis, std::int32_t materialID, double rFront, double rBack,
                               double eFront, double eBack, DenseMatrix& Tf, DenseMatrix& Tb, DenseMatrix& Rf,
                               DenseMatrix& Rb);

  // The solar band (the material's front and back solar reflectances) and the visible band of
  // the layer's thread material, each band's four matrices appended to csvPath (after a line
  // naming the layer) when it is not empty. outTb, outRf, outRb receive element (0, 0) of the
  // solar Tb, Rf and Rb. The result of the last band calculated (a failing band ends it).
  int CalcOpticalMatrices(const AngleBasis& basis, const CShadingLayerRS& layer, double* outTb, double* outRf,
                          double* outRb, const std::string& csvPath);

 private:
  // The thread material's solar and infrared transmittances, read once for all the bands of a
  // calculation (a device record lives for one calculation).
  struct MaterialValues {
    std::int32_t id = 0;
    double tSolar = 0.0, tIR = 0.0;
  };
  std::optional<MaterialValues> m_material;
  const MaterialValues& Material(std::int32_t materialID);
};
