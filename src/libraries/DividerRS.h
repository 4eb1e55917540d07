#pragma once
// The divider library (table divider, the frame record's layout), its edge correlations
// (DividerEdge) and the divider rows of a window's lites (DividerList).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/F5DaoRecordset.h"
#include "libraries/FrameRS.h"

class CF5Set;

class CDividerRS : public CFrameRS {
 public:
  // A new divider is "Suspended" (Type 1).
  explicit CDividerRS(fenrik::dao::DaoDatabase* db = nullptr);

  using CFrameRS::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::uint32_t GetTypeNameID() override { return 108; }

  void StoreCRResults(int count, const float* frameCR, const float* edgeCR) override;
  void DeleteCRResults() override;
  float GetFrameCR(int condition) override;
  float GetEdgeCR(int condition) override;
  int GetCRValues(int count, float* frameCR, float* edgeCR) override;

  // The divider U-factor and edge U-factor of a window lite into m_Uval and m_U_edge (in
  // memory only); 1 when something is missing (the members then unchanged), else 0.
  char CalcUValuesForWindow(int lite, CF5Set* window);

 protected:
  std::unique_ptr<CFrameKaldeResultsRS> NewCRResultsSet() override;
  std::string SelectIDsPrefix() const override { return "Select * from divider where ID IN ("; }
};

class CDividerEdgeRS : public CF5DaoRecordset {
 public:
  explicit CDividerEdgeRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ID = 0;
  std::int32_t m_EdgeCorrelation = 0;
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;
  std::string m_Name;
  std::int16_t m_Type = 0;
  float m_GapMin = 0.0f;
  float m_GapMax = 0.0f;
  float m_Coefficient[9] = {};

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[DividerEdge]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
};

class CDividerListRS : public CF5ListDaoRecordset {
 public:
  explicit CDividerListRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ParentID = 0;
  std::int32_t m_DividerID = 0;
  float m_Width = 0.0f;
  std::int16_t m_NHorizontal = 0;  // -1 automatic, 0 none, n
  std::int16_t m_NVertical = 0;
  std::int32_t m_DividerTimestamp = 0;
  std::int32_t m_Index = 0;  // stored 1-based
  float m_Area = 0.0f;
  float m_EdgeArea = 0.0f;
  float m_Uvalue = 0.0f;
  float m_EdgeUvalue = 0.0f;

  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[DividerList]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetID() override { return 0; }
  int GetIndex() override { return m_Index - 1; }
  std::vector<void*> GetResultFields() override { return {&m_Uvalue, &m_EdgeUvalue}; }
  std::int32_t GetParentID() override { return m_ParentID; }
  std::int32_t GetRefID() override { return m_DividerID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void SetRefID(std::int32_t id) override;
  void ClearFields() override;
};
