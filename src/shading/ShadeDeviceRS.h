#pragma once
// The base of the shade-device tables (VenetianBlinds, WovenShades, PerforatedScreens): a row
// keyed by its shading layer's ID, the infrared results the optics write back, and the shade-
// optics library's view-factor cache held for the record's life.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"
#include "platform/plyvex/ViewFactorBuffer.h"

namespace fenrik::shading {
struct ShadeDeviceCall;
}

class CShadeDeviceRS : public CF5DaoRecordset {
 public:
  CShadeDeviceRS(fenrik::dao::DaoDatabase* db, const char* table);
  ~CShadeDeviceRS() override;
  CShadeDeviceRS(const CShadeDeviceRS&) = delete;
  CShadeDeviceRS& operator=(const CShadeDeviceRS&) = delete;

  std::int32_t m_ID = 0;
  float m_Tir = 0;  // infrared transmittance of the layer (result)
  float m_E1 = 0;   // front emissivity (result)
  float m_E2 = 0;   // back emissivity (result)
  ViewFactorBufferHandle m_hViewFactors = nullptr;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::string GetDefaultDBName() override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;

 protected:
  // Front infrared transmittance, front and back emissivity of the call into Tir, E1, E2.
  void StoreInfraredResults(const fenrik::shading::ShadeDeviceCall& call);

 private:
  const char* m_pszTable;
};
