#pragma once
// The hole geometry of a perforated-screen layer (table PerforatedScreens, keyed by the layer's
// ID) and its directional optics for one band through the shade-optics library.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"
#include "platform/plyvex/ViewFactorBuffer.h"

class AngleBasis;
class DenseMatrix;

class CPerforatedScreenRS : public CF5DaoRecordset {
 public:
  explicit CPerforatedScreenRS(fenrik::dao::DaoDatabase* db = nullptr);
  ~CPerforatedScreenRS() override;
  CPerforatedScreenRS(const CPerforatedScreenRS&) = delete;
  CPerforatedScreenRS& operator=(const CPerforatedScreenRS&) = delete;

  std::int32_t m_ID = 0;
  std::int32_t m_Type = 0;  // 0 circular, 1 square, 2 rectangular
  float m_DimX = 0;         // mm: radius (circular), side (square) or width (rectangular)
  float m_DimY = 0;         // mm: height (rectangular; square: as DimX)
  float m_SpacingX = 0;     // mm
  float m_SpacingY = 0;     // mm
  float m_Tir = 0;          // results of the optics
  float m_E1 = 0;
  float m_E2 = 0;

  // Kept for the record's life; the library does not use it.
  ViewFactorBufferHandle m_hViewFactors = nullptr;

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::string GetDefaultDBName() override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;

  // The four matrices of one band for a sheet of the given thickness (mm). The library's
  // result (0 on success); a Type other than 0, 1, 2 shows "Type = <n> is not supported" and
  // gives -1 without a call.
  int CalcWavelengthProperties(const AngleBasis& basis, std::int32_t materialID, double tSolar, double rFront,
                               double rBack, double eFront, double eBack, double tIR, double thickness,
                               DenseMatrix& Tf, DenseMatrix& Tb, DenseMatrix& Rf, DenseMatrix& Rb,
                               bool reuseViewFactors = false, float* unusedTilt = nullptr);
};
