#pragma once
// Cavity gases of a KALDE model: a named mixture of up to ten pure gases, each with its
// molecular weight and coefficients of conductivity, viscosity and specific heat linear and
// quadratic in the temperature (kelvin); the three built-in gases; the gas record; and the
// cavity record by which a cavity material names its gas.
//
// Gas record (newest schema 2): 0xBB02, name, flags, count (32-bit), preset index, per
// component its code, name and eleven floats, then the mixture flag and value. A count above
// ten is refused. A document-local gas (0x02) is written only with the store override 0x04.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"

struct CGasMixData {
  std::int32_t code = 0;
  std::string name;
  float fraction = 0;
  float molecularWeight = 0;
  float conductivityA = 0, conductivityB = 0, conductivityC = 0;
  float viscosityA = 0, viscosityB = 0, viscosityC = 0;
  float specificHeatA = 0, specificHeatB = 0, specificHeatC = 0;
  std::int32_t listIndex = 0;  // working index, not stored

  // Molecular weight and the nine coefficients agree (name, code and fraction take no part).
  bool IsSameGas(const CGasMixData& other) const;
};

class CCavityGas;
// Adds each component of gas in use that componentList has no equal of (IsSameGas) to the
// list, counting them in added; every component's listIndex becomes its entry's position.
void CollectComponents(std::vector<CGasMixData>& componentList, CCavityGas& gas, int& added);

struct GasMixture {
  static constexpr int kMaxComponents = 10;

  std::int32_t count = 0;
  std::string name;
  std::int32_t presetIndex = 0;
  std::int32_t mixtureFlag = 0;
  float mixtureValue = 0;
  std::array<CGasMixData, kMaxComponents> components{};

  // The built-in gas 1 Air, 2 Argon or 3 Krypton; a negative index selects 1.
  void SetPreset(int index);
  // For readers of other records: an index outside 1..3 clears ok and selects Air.
  void SetPreset(int index, bool& ok);
};

class CCavityGas : public fenrik::archive::CObject {
 public:
  static constexpr std::uint16_t kDocumentLocal = 0x02;
  static constexpr std::uint16_t kStoreOverride = 0x04;
  static constexpr std::uint16_t kAutomatic = 0x08;

  // The object of a reader: no components, not in the list.
  CCavityGas() = default;
  // A new mixture: with a non-zero count it takes the source's components and name; with a
  // name it joins theCavityGasList, which owns it from then on.
  CCavityGas(const char* name, int count, const GasMixture* source);
  ~CCavityGas() override;
  CCavityGas(const CCavityGas&) = delete;
  CCavityGas& operator=(const CCavityGas&) = delete;

  void Serialize(fenrik::archive::CArchive& ar) override;
  const char* GetArchiveClassName() const override { return "CCavityGas"; }
  std::uint16_t GetArchiveSchema() const override { return 1; }

  void Copy(const CCavityGas& other);
  bool IsSame(const CCavityGas& other) const;
  // The code of the built-in gas this is (1 Air, 2 Argon, 3 Krypton: one component equal to
  // it, IsSameGas), 0 for any other gas.
  int GetGasCode() const;
  // Makes this the built-in gas of the code (any code but 2 and 3 gives Air).
  void SetPureGas(int code) { m_mixture.SetPreset(code == 2 || code == 3 ? code : 1); }
  // A vacuum gap: the gas, or its one component, is named Vacuum (case ignored).
  bool IsVacuum() const;

  std::string GetName() const { return m_mixture.name; }
  void SetName(const std::string& name, bool /*notify*/ = false) { m_mixture.name = name; }
  int GetCount() const { return m_mixture.count; }
  void SetCount(int count) { m_mixture.count = count; }
  int GetPresetIndex() const { return m_mixture.presetIndex; }
  int GetMixtureFlag() const { return m_mixture.mixtureFlag; }
  void SetMixtureFlag(int flag) { m_mixture.mixtureFlag = flag; }
  float GetMixtureValue() const { return m_mixture.mixtureValue; }
  void SetMixtureValue(float value) { m_mixture.mixtureValue = value; }
  GasMixture& GetMixture() { return m_mixture; }
  const GasMixture& GetMixture() const { return m_mixture; }
  // Component i (0..9: callers keep to that range).
  CGasMixData& Component(int i) { return m_mixture.components.at(static_cast<std::size_t>(i)); }
  const CGasMixData& Component(int i) const { return m_mixture.components.at(static_cast<std::size_t>(i)); }
  // The members of component i (0..9; std::out_of_range outside). Coefficient k 0..8 is
  // conductivity A, B, C, viscosity A, B, C, specific heat A, B, C.
  float GetFraction(int i) const { return Component(i).fraction; }
  void SetFraction(int i, float v) { Component(i).fraction = v; }
  float GetMolecularWeight(int i) const { return Component(i).molecularWeight; }
  void SetMolecularWeight(int i, float v) { Component(i).molecularWeight = v; }
  float GetCoefficient(int i, int k) const { return *CoefficientOf(const_cast<CCavityGas&>(*this).Component(i), k); }
  void SetCoefficient(int i, int k, float v) { *CoefficientOf(Component(i), k) = v; }
  int GetComponentCode(int i) const { return Component(i).code; }
  void SetComponentCode(int i, int code) { Component(i).code = code; }
  std::string GetComponentName(int i) const { return Component(i).name; }
  void SetComponentName(int i, const std::string& name) { Component(i).name = name; }

  std::uint16_t GetFlags() const { return m_flags; }
  bool IsDocumentLocal() const { return (m_flags & kDocumentLocal) != 0; }
  bool IsStoreOverride() const { return (m_flags & kStoreOverride) != 0; }
  bool IsAutomatic() const { return (m_flags & kAutomatic) != 0; }
  void SetDocumentLocal() { SetFlagBits(kDocumentLocal, true); }
  // Marks the gas imported from a model file (flag 0x02; such gases are never written back).
  void MarkImported() { SetDocumentLocal(); }
  void ClearDocumentLocal() { SetFlagBits(kDocumentLocal, false); }
  void SetStoreOverride() { SetFlagBits(kStoreOverride, true); }
  void ClearStoreOverride() { SetFlagBits(kStoreOverride, false); }
  void SetAutomatic(bool flag) { SetFlagBits(kAutomatic, flag); }

  int GetChangeLevel() const { return m_changeLevel; }
  void SetChangeLevel(int level) { m_changeLevel = level; }

 private:
  void SetFlagBits(std::uint16_t bits, bool on);
  static float* CoefficientOf(CGasMixData& c, int k) {
    float* const coefficients[9] = {&c.conductivityA, &c.conductivityB, &c.conductivityC,
                                    &c.viscosityA,    &c.viscosityB,    &c.viscosityC,
                                    &c.specificHeatA, &c.specificHeatB, &c.specificHeatC};
    if (k < 0 || k >= 9) throw std::out_of_range("gas coefficient index");
    return coefficients[k];
  }

  int m_changeLevel = 0;
  GasMixture m_mixture;
  std::uint16_t m_flags = 0;
};

// The cavity data of a cavity material: the gas by name, two codes and two emissivities.
// Stored inside the material's record, which passes its own schema to the reader.
struct CavityRecord {
  CavityRecord();

  std::int32_t firstCode = 0;
  std::int32_t secondCode = 0;
  std::string gasName;
  float emissivity1 = 0.9f;
  float emissivity2 = 0.9f;

  const std::string& GetGasName() const { return gasName; }
  void SetGasName(const std::string& name) { gasName = name; }
  int GetFirstCode() const { return firstCode; }
  void SetFirstCode(int code) { firstCode = code; }
  int GetSecondCode() const { return secondCode; }
  void SetSecondCode(int code) { secondCode = code; }
  float GetEmissivity1() const { return emissivity1; }
  void SetEmissivity1(float e) { emissivity1 = e; }
  float GetEmissivity2() const { return emissivity2; }
  void SetEmissivity2(float e) { emissivity2 = e; }

  void Copy(const CavityRecord& other);
  bool IsSame(const CavityRecord& other) const;
  void Serialize(fenrik::archive::CArchive& ar, int version);
};
