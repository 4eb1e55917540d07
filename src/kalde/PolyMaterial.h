#pragma once
// A closed polygon of one material, glazing layer or glazing gap, with the cavity record of a
// frame cavity when its material is one.
// Record (newest schema 14): 0xBB0E, name (the plain name of a document-local material),
// type | glazing-system number << 8, closed, vertex list, conductivity, second value,
// reference point, flags, identity, enclosure number, the cavity record when flag 0x10 is
// set, ID, layer number, parent ID, the string list.
#include <memory>

#include "kalde/PolyCavityRecord.h"
#include "kalde/PolyShape.h"

class CMaterial;

class CPolyMaterial : public CPolyShape {
 public:
  explicit CPolyMaterial(CKaldeDoc* doc = nullptr, const char* name = nullptr);
  ~CPolyMaterial() override;

  void Serialize(fenrik::archive::CArchive& ar) override;
  const char* GetArchiveClassName() const override { return "CPolyMaterial"; }
  std::uint16_t GetArchiveSchema() const override { return 2; }

  std::unique_ptr<CPolyShape> CreateNew(CKaldeDoc* doc) const override;
  std::uint32_t GetFillColor() const override;
  std::uint32_t GetOutlineColor() const override;
  bool HasMaterialKind3() const override;
  float GetPropertyValue() const override;

  PolyCavityRecord* GetCavityData(bool create, const CMaterial* material);
  // The cavity data record, made with the material's defaults (or the plain ones) when missing.
  PolyCavityRecord* CreateCavityData(const CMaterial* material);
  const PolyCavityRecord* GetCavityData() const { return m_cavity.get(); }
  void SetCavityData(std::unique_ptr<PolyCavityRecord> data, const CMaterial* material);
  void CopyCavityData(CPolyMaterial& other);
  bool IsCavityShape() const;
  bool IsCavityMaterialShape() const;
  bool IsFrameCavityModel1() const;
  bool IsCavityCode45Shape() const;
  float GetCavityTemperature1() const;
  float GetCavityTemperature2() const;
  float GetCavityMeanTemperature() const;
  float GetCavityEmissivity1() const;
  float GetCavityEmissivity2() const;
  float CalculateCavity(float a, float b, float c);
  std::string GetStoredName() const;

  // The numbering of glazing layers of files without layer numbers runs from one record to
  // the next; every read of a model starts it afresh.
  static void ResetLayerNumbering();

 protected:
  void CopyOwnFields(const CPolyShape& source) override;

 private:
  const CMaterial* NamedMaterial() const;
  std::unique_ptr<PolyCavityRecord> m_cavity;
};
