#pragma once
// The layers of a glazing system: one row of GlassList per (system, layer position, state),
// naming a glass record or, with ShadeFlag set, a shading layer, with the layer's results.
#include <cstdint>
#include <string>
#include <vector>

#include "database/F5DaoRecordset.h"

class CGlassListRS : public CF5ListDaoRecordset {
 public:
  explicit CGlassListRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // stored 1-based
  std::int16_t m_ChromicsIndex = 0;
  std::int32_t m_ID = 0;  // Glass or ShadingLayer ID
  std::int32_t m_GlassTimestamp = 0;
  float m_AbsSol = 0;
  float m_T1SHGC = 0, m_T1Uval = 0, m_T2SHGC = 0, m_T2Uval = 0;
  std::int16_t m_Flip = 0;
  std::int16_t m_ShadeFlag = 0;
  float m_Keff = 0;

  using CF5ListDaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[GlassList]"; }
  int GetIndex() override { return m_Index - 1; }
  std::vector<void*> GetResultFields() override;
  std::int32_t GetParentID() override { return m_ParentID; }
  std::int32_t GetRefID() override { return m_ID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void SetRefID(std::int32_t id) override;
  void ClearFields() override;

  void SetChromicsIndex(std::int16_t index);
  std::int16_t GetChromicsIndex() const { return m_ChromicsIndex; }
  bool IsShadingLayer() const { return m_ShadeFlag != 0; }

  // Positions on the row (parentID, 0-based index, state); create adds it when missing, with
  // the reference ID of the state's row 0 (row 1 when index is 0), else 1, and Flip 0. A set
  // closed before the call is closed again.
  bool FindOrAddLayer(std::int32_t parentID, int index, int chromicsIndex, bool create);
  bool FindLayer(std::int32_t parentID, int index, int chromicsIndex) {
    return FindOrAddLayer(parentID, index, chromicsIndex, false);
  }
  bool FindOrAdd(std::int32_t parentID, int index, int chromicsIndex, bool create) {
    return FindOrAddLayer(parentID, index, chromicsIndex, create);
  }
  // storedIndex is the 1-based Index as stored.
  bool SelectLayer(std::int32_t parentID, int storedIndex, int chromicsIndex);
  // The state's rows of the 0-based indexes, every row of the state when indexes is empty.
  bool SelectLayers(std::int32_t parentID, const std::vector<int>& indexes, int chromicsIndex);
  void CopyLayerRow(CGlassListRS& source, std::int32_t srcParentID, std::int32_t newParentID, int index,
                    int chromicsIndex);
  // Every field after the three keys from source's current row.
  void CopyFieldsFrom(fenrik::dao::DaoRecordset* source);
  // Whether this row is a shading layer of type 4 (fritted glass).
  bool HasShadeOfKind4();
};
