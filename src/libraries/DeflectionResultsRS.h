#pragma once
// Results of a glazing system's deflection run: the glazing-system result row
// (GlzSysDeflectionResults, keyed by the glazing system's ID), its per-layer rows
// (GlassListDeflectionResults), the layer deflections (DeflectionLayerResults) and the deflected
// gap widths (DeflectionGapResults), the child rows keyed by ParentID and a 0-based layer or gap
// index stored 1-based.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/F5DaoRecordset.h"
#include "libraries/DeflectionInputRS.h"

struct F4GlzSysRecord;

// Status bit of a run that produced no SHGC.
inline constexpr std::int32_t kDeflectionStatusNoSHGC = 0x400;

class CDeflectionLayerResultsRS : public CF5ListDaoRecordset {
 public:
  explicit CDeflectionLayerResultsRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;
  float m_Deflection = 0.0f;      // U-factor run, mm
  float m_SHGCDeflection = 0.0f;  // SHGC run, mm
  DeflectionViewFactorBuffer m_ViewFactorBuffer;

  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[DeflectionLayerResults]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  int GetIndex() override { return m_Index - 1; }
  std::int32_t GetParentID() override { return m_ParentID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  std::vector<void*> GetResultFields() override { return {&m_Deflection, &m_SHGCDeflection}; }
};

class CDeflectionGapResultsRS : public CF5ListDaoRecordset {
 public:
  explicit CDeflectionGapResultsRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // the gap between layers Index and Index + 1
  float m_GapWidth = 0.0f;
  float m_SHGCGapWidth = 0.0f;
  DeflectionViewFactorBuffer m_ViewFactorBuffer;

  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[DeflectionGapResults]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  int GetIndex() override { return m_Index - 1; }
  std::int32_t GetParentID() override { return m_ParentID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  std::vector<void*> GetResultFields() override { return {&m_GapWidth, &m_SHGCGapWidth}; }
};

class CGlassListDeflectionResultsRS : public CF5ListDaoRecordset {
 public:
  explicit CGlassListDeflectionResultsRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;
  std::int32_t m_ID = 0;  // glass ID of the layer
  std::int32_t m_GlassTimestamp = 0;
  float m_AbsSol = 0.0f;
  float m_T1SHGC = 0.0f;
  float m_T1Uval = 0.0f;
  float m_T2SHGC = 0.0f;
  float m_T2Uval = 0.0f;
  std::int16_t m_Flip = 0;
  std::int16_t m_ShadeFlag = 0;
  float m_Keff = 0.0f;
  DeflectionViewFactorBuffer m_ViewFactorBuffer;

  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[GlassListDeflectionResults]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  int GetIndex() override { return m_Index - 1; }
  std::int32_t GetParentID() override { return m_ParentID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void ClearFields() override;
  std::vector<void*> GetResultFields() override {
    return {&m_T1Uval, &m_T2Uval, &m_T1SHGC, &m_T2SHGC, &m_AbsSol, &m_Keff};
  }
};

class CGlzSysDeflectionResultsRS : public CF5DaoRecordset {
 public:
  // The 59 single columns from Tilt to Width, in binding order.
  static const std::array<const char*, 59> kSingleColumns;

  explicit CGlzSysDeflectionResultsRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ID = 0;
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;
  std::string m_Name;
  std::int16_t m_NLayers = 0;
  std::array<float, 59> m_Single{};  // Height and Width 1.0 in a new row
  std::string m_BSDFPath;
  std::string m_Comment;
  std::int32_t m_EnvConditions = 0;
  std::int32_t m_EnvTimestamp = 0;
  std::int32_t m_Color = 0;
  std::string m_Manufacturer;
  std::string m_Certification;
  DeflectionViewFactorBuffer m_ViewFactorBuffer;

  // The single column of that name (std::out_of_range for any other name).
  float& Single(std::string_view column);

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetID() override { return m_ID; }
  // On a row being added, Height and Width also get their 1.0.
  void SetID(std::int32_t id) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  void SetTimestamp(std::int32_t time) override;
  std::string GetName() override { return m_Name; }
  std::int32_t GetStatus() override { return m_Status; }

  // Writes a deflection run's results from the engine record into the current row and its
  // child rows (created when missing). Never fails: a child row that cannot be written ends the
  // per-layer loop, the rows written so far stay.
  void StoreResults(F4GlzSysRecord& engine);
  void SetCalcFailed(bool failed);
  bool IsUpToDate() override { return (m_Status & kStatusOutOfDate) == 0; }
  std::vector<void*> GetResultFields() override;
  CF5RecordsetList GetResultRecordsets() override;

 private:
  void MarkResult(std::string_view column, float value);
};
