#pragma once
// An open boundary segment carrying a boundary condition by name, optionally bound to the
// cavity polygon it bounds (its owner).
// Record (newest schema 9): 0xBB09, name (the plain name of a document-local condition),
// U-factor tag, enclosure marker, flags, the owner's identity (0 none), vertex list, enclosure
// number, reference point, cavity side, emissivity, temperature, ID, values A and B,
// auxiliary value, material side, emissivity source.
#include <memory>
#include <string>

#include "kalde/PolyShape.h"

class CPolyBC : public CPolyShape {
 public:
  explicit CPolyBC(CKaldeDoc* doc = nullptr, const char* name = nullptr);

  void Serialize(fenrik::archive::CArchive& ar) override;
  const char* GetArchiveClassName() const override { return "CPolyBC"; }
  std::uint16_t GetArchiveSchema() const override { return 2; }

  std::unique_ptr<CPolyShape> CreateNew(CKaldeDoc* doc) const override;
  float GetEmissivity() const override;
  std::uint32_t GetOutlineColor() const override;
  float GetPropertyValue() const override;

  // Everything of a segment but the owner and the generation flag.
  void CopySegmentFields(const CPolyBC& other);

  float GetTemperature() const;
  int GetBCType() const;
  std::string GetUFactorTag() const { return m_uFactorTag; }
  bool HasUFactorTag() const { return !m_uFactorTag.empty(); }
  CPolyShape* GetOwner() const { return m_owner; }
  void SetOwner(CPolyShape* owner) { m_owner = owner; }
  // The owner's identity as read from a file (0 none), until the document resolves it.
  std::uint32_t GetOwnerIdentity() const { return m_ownerIdentity; }
  int GetCavitySide() const { return m_cavitySide; }
  bool SetCavitySide(int value, bool check);
  bool SetEmissivity(float value, bool check);
  bool SetTemperature(float value, bool check);
  bool SetEnclosureMarker(int value, bool check);
  bool SetEmissivitySource(const std::string& name, bool check);
  bool SetUFactorTag(const std::string& name, bool check);
  void SetValueA(int v) { m_valueA = v; }
  void SetValueB(int v) { m_valueB = v; }
  float GetOwnEmissivity() const { return m_emissivity; }
  float GetOwnTemperature() const { return m_temperature; }
  int GetEnclosureMarker() const { return m_enclosureMarker; }
  int GetValueA() const { return m_valueA; }
  int GetValueB() const { return m_valueB; }
  int GetGenerationFlag() const { return m_generationFlag; }
  void SetGenerationFlag(int flag) { m_generationFlag = flag; }
  bool HasType2Condition() const;
  bool HasType6Condition() const;
  bool HasType7Condition() const;
  bool HasEnclosureCondition() const;
  bool IsEnclosureSegment() const;
  std::string GetStoredName() const;
  float GetHeatFlux() const;
  std::string GetEmissivitySource() const { return m_emissivitySource; }
  float GetSourceEmissivity() const;
  float GetSideEmissivity(int side) const;
  bool UsesRadiationModel1() const;
  bool UsesRadiationModel3() const;
  bool IsEnclosureBC() const;
  bool IsMarkedOrNotEnclosure() const;
  static std::uint32_t GetWhiteColor() { return 0xFFFFFF; }

 protected:
  void CopyOwnFields(const CPolyShape& source) override;

 private:
  friend class CKaldeDoc;
  friend class CPolyShape;
  int ConditionType() const;

  std::string m_uFactorTag;
  std::string m_emissivitySource;
  CPolyShape* m_owner = nullptr;
  std::uint32_t m_ownerIdentity = 0;
  float m_emissivity = 0.9f;
  std::int32_t m_enclosureMarker = 0;
  std::int32_t m_cavitySide = 0;
  float m_temperature = 0;
  std::int32_t m_valueA = 0;
  std::int32_t m_valueB = 0;
  std::int32_t m_generationFlag = 1;
};
