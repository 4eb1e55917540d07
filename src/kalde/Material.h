#pragma once
// Materials of a KALDE model: name, conductivity, per-side absorptivity and emissivity, the
// infrared transmittance, two optical tables indexed (i, j, k) each 0 or 1, a display colour
// (red in the low byte), a type (0 solid, 1 and 2 cavities with a cavity record, 3 without
// comparable properties) and state flags.
//
// Record (newest schema 16): 0xBB10, name, conductivity, absorptivity and emissivity of side
// 0, colour, type, absorptivity and emissivity of side 1, infrared transmittance, the
// temporary byte, flags, sixteen optical values (for j = 1 then 0, for k = 0 then 1:
// A(0,j,k), A(1,j,k), B(0,j,k), B(1,j,k)), then for the cavity types the cavity record.
// A document-local material (0x02) is written only with the store override 0x04.
#include <cstdint>
#include <memory>
#include <array>
#include <map>
#include <string>

#include "kalde/CavityGas.h"
#include "platform/archive/Archive.h"

class CMaterial : public fenrik::archive::CObject {
 public:
  static constexpr std::uint16_t kFlag01 = 0x01;
  static constexpr std::uint16_t kDocumentLocal = 0x02;
  static constexpr std::uint16_t kStoreOverride = 0x04;
  static constexpr std::uint16_t kFromLibraryFile = 0x08;
  static constexpr std::uint16_t kFlag10 = 0x10;

  // The object of a reader: conductivity 1.0, colour 0, not in the list.
  CMaterial();
  // A named material joins theMaterialList (which owns it from then on) when addToList is set.
  CMaterial(const char* name, float conductivity, std::uint32_t colour, bool addToList);
  ~CMaterial() override;
  CMaterial(const CMaterial&) = delete;
  CMaterial& operator=(const CMaterial&) = delete;

  void Serialize(fenrik::archive::CArchive& ar) override;
  const char* GetArchiveClassName() const override { return "CMaterial"; }
  std::uint16_t GetArchiveSchema() const override { return 1; }

  CMaterial& Copy(const CMaterial& other);
  // Takes the values and the cavity record of other (other no longer holds one).
  void TakeOver(CMaterial& other);

  std::string GetName() const { return m_name; }
  float GetConductivity(int = -1) const { return m_conductivity; }
  // Side 0 or 1; any other side raises std::out_of_range.
  float GetAbsorptivity(int side) const;
  float GetEmissivity(int side) const;
  float GetEffectiveEmissivity(int side) const;
  float GetIRTransmittance() const { return m_irTransmittance; }
  std::uint32_t GetColor() const { return m_colour; }
  int GetType() const { return m_type; }
  CavityRecord* GetCavity() const { return m_cavity.get(); }
  int GetChangeLevel() const { return m_changeLevel; }
  bool IsTemporary() const { return m_temporary; }
  std::uint16_t GetFlags() const { return m_flags; }
  int GetCavityFirstCode() const { return m_cavity ? static_cast<std::uint16_t>(m_cavity->firstCode) : 0; }
  int GetCavitySecondCode() const { return m_cavity ? static_cast<std::uint16_t>(m_cavity->secondCode) : 0; }
  // Indexes 0 or 1 each; any other raises std::out_of_range.
  float GetOpticalValueA(int i, int j, int k) const;
  float GetOpticalValueB(int i, int j, int k) const;

  bool IsSolid() const { return m_type == 0; }
  bool IsCavity() const { return m_type == 1 || m_type == 2; }
  bool IsCavityType1() const { return m_type == 1; }
  bool IsCavityType2() const { return m_type == 2; }
  bool IsType3() const { return m_type == 3; }
  bool IsCavitySecondCode45() const {
    return m_cavity && (GetCavitySecondCode() == 4 || GetCavitySecondCode() == 5);
  }
  bool IsCavityType1Code3() const { return m_type == 1 && GetCavitySecondCode() == 3; }
  bool HasFlag01() const { return (m_flags & kFlag01) != 0; }
  bool IsDocumentLocal() const { return (m_flags & kDocumentLocal) != 0; }
  bool IsStoreOverride() const { return (m_flags & kStoreOverride) != 0; }
  bool IsFromLibraryFile() const { return (m_flags & kFromLibraryFile) != 0; }

  bool IsValid() const;
  bool IsSame(const CMaterial& other) const;

  void SetName(const std::string& name, bool notify);
  void SetConductivity(float value);
  void SetAbsorptivity(int side, float value);
  void SetEmissivity(int side, float value);
  void SetIRTransmittance(float value);
  void SetColor(std::uint32_t colour);
  void SetSolid();
  void SetType3();
  CavityRecord* SetCavityType(int type);
  void SetType(int type) { m_type = type; }
  void SetChangeLevel(int level) { m_changeLevel = level; }
  void ResetChangeLevel() { m_changeLevel = 0; }
  void SetTemporary() { m_temporary = true; }
  void SetFlag01();
  void SetDocumentLocal() { SetFlagBits(kDocumentLocal, true); }
  // Marks the material imported from a model file (flag 0x02; the list is marked changed).
  void MarkImported() { SetDocumentLocal(); }
  void ClearDocumentLocal() { SetFlagBits(kDocumentLocal, false); }
  void SetStoreOverride() { SetFlagBits(kStoreOverride, true); }
  void ClearStoreOverride() { SetFlagBits(kStoreOverride, false); }
  void SetFromLibraryFile(bool flag) { SetFlagBits(kFromLibraryFile, flag); }
  void SetFlag10() { SetFlagBits(kFlag10, true); }
  void SetOpticalValueA(int i, int j, int k, float value);
  void SetOpticalValueB(int i, int j, int k, float value);
  // An optical table: the value of each key (i, j, k), each index 0 or 1.
  using OpticalTable = std::map<std::array<int, 3>, float>;
  // Replaces both tables: keys given take their values, keys not given 0 (so an empty table
  // gives the eight keys, each 0). A key with an index other than 0 or 1 throws
  // std::out_of_range and changes neither table.
  void SetOpticalTables(const OpticalTable& tableA, const OpticalTable& tableB);

 private:
  void Physical();
  void SetFlagBits(std::uint16_t bits, bool on);
  void SerializeOptical(fenrik::archive::CArchive& ar, bool olderOrder);

  int m_changeLevel = 0;
  std::string m_name;
  float m_conductivity = 1.0f;
  float m_absorptivity[2] = {0.5f, 0.5f};
  float m_emissivity[2] = {0.9f, 0.9f};
  float m_irTransmittance = 0;
  float m_opticalA[2][2][2] = {};
  float m_opticalB[2][2][2] = {};
  std::uint32_t m_colour = 0;
  int m_type = 0;
  std::unique_ptr<CavityRecord> m_cavity;
  std::uint16_t m_flags = 0;
  bool m_temporary = false;
};

// The colour value (red in the low byte) as 0xRRGGBB.
std::uint32_t ColorToRGBHex(std::uint32_t colour);
std::string MaterialTypeText(int code);
std::string CavityCodeText(int code);
