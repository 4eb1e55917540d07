#pragma once
// The thread geometry of a woven-shade layer (table WovenShades, keyed by the layer's ID) and
// its directional optics for one band through the shade-optics library.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"
#include "platform/plyvex/ViewFactorBuffer.h"

class AngleBasis;
class DenseMatrix;

class CWovenShadeRS : public CF5DaoRecordset {
 public:
  explicit CWovenShadeRS(fenrik::dao::DaoDatabase* db = nullptr);
  ~CWovenShadeRS() override;
  CWovenShadeRS(const CWovenShadeRS&) = delete;
  CWovenShadeRS& operator=(const CWovenShadeRS&) = delete;

  std::int32_t m_ID = 0;
  float m_ThreadDiameter = 2.0f;  // mm
  float m_ThreadSpacing = 5.0f;   // mm, between thread centres
  float m_ShadeThickness = 5.0f;  // mm
  float m_Tir = 0;                // results of the optics
  float m_E1 = 0;
  float m_E2 = 0;

  ViewFactorBufferHandle m_hViewFactors = nullptr;

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::string GetDefaultDBName() override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;

  // The four matrices of one band; the thread material's solar transmittance and infrared
  // transmittance come from its ShadeMaterial row. The library's result (0 on success).
  int CalcWavelengthProperties(const AngleBasis& basis, std::int32_t materialID, double rFront, double rBack,
                               double eFront, double eBack, DenseMatrix& Tf, DenseMatrix& Tb, DenseMatrix& Rf,
                               DenseMatrix& Rb);
};
