#pragma once
// Boundary conditions of a KALDE model: the condition object with its archive record, its
// comparison, validity and classification rules, and the one program-wide list theBCList.
//
// Record (newest schema 7): 0xBB07, name, type, H, HeatFLux, Temperature, RGBColor, Tr, Hr,
// Ei, Viewfactor, the three has-function words, RadiationModel, the function records in use,
// the convection, flux and radiation flags, flags, the constant-temperature flag, the owner
// marker, EmisModifier, relative humidity. A document-local condition (flag 0x02) is written
// only with the store-override flag 0x04, and then under its plain name.
#include <cstdint>
#include <string>

#include "kalde/KaldeItemList.h"
#include "platform/archive/Archive.h"

class CKaldeDoc;

// Sixteen coefficients, a kind and a text; stored, copied and compared, never evaluated.
struct BCFunctionRecord {
  float coefficients[16] = {};
  std::int32_t kind = 0;
  std::string text;

  bool IsSame(const BCFunctionRecord& other) const;
  void Serialize(fenrik::archive::CArchive& ar);
};

class CBoundaryCondition : public fenrik::archive::CObject {
 public:
  static constexpr std::uint16_t kDocumentLocal = 0x02;
  static constexpr std::uint16_t kStoreOverride = 0x04;
  static constexpr std::uint16_t kAutomatic = 0x08;

  // The object of a reader: empty name, type 0, convection flag set; not in the list.
  CBoundaryCondition();
  // A named condition joins theBCList, which owns it from then on.
  CBoundaryCondition(const char* name, std::uint16_t type, float temperature, float h, float heatFlux,
                     std::uint32_t rgbColor);
  ~CBoundaryCondition() override;
  CBoundaryCondition(const CBoundaryCondition&) = delete;
  CBoundaryCondition& operator=(const CBoundaryCondition&) = delete;

  void Serialize(fenrik::archive::CArchive& ar) override;
  const char* GetArchiveClassName() const override { return "CBoundaryCondition"; }
  std::uint16_t GetArchiveSchema() const override { return 2; }

  // Every value but owner and use count.
  void Copy(const CBoundaryCondition& other);
  bool IsSame(const CBoundaryCondition& other) const;
  bool IsAdiabatic() const;
  bool IsValid() const;
  float GetDewPoint() const;

  bool HasRadiation() const;
  bool UsesRadiationModel1() const;
  bool UsesRadiationModel3() const;
  bool IsEnclosureBC() const;
  bool IsType2() const { return m_type == 2; }
  bool IsType6() const { return m_type == 6; }
  bool IsType7() const { return m_type == 7; }
  bool UsesHFunction() const { return m_convectionFlag && m_hasHFunction; }
  bool UsesFluxFunction() const { return m_fluxFlag && m_hasFluxFunction; }
  bool UsesTemperatureFunction() const { return (m_constantTemperatureFlag || m_convectionFlag) && m_hasTemperatureFunction; }

  std::string GetName() const { return m_name; }
  std::uint16_t GetType() const { return m_type; }
  float GetH() const { return m_h; }
  float GetHeatFlux() const { return m_heatFlux; }
  float GetHr() const { return m_hr; }
  float GetTemperature() const { return m_temperature; }
  std::uint32_t GetColor() const { return m_rgbColor; }
  float GetTr() const { return m_tr; }
  float GetEi() const { return m_ei; }
  float GetViewfactor() const { return m_viewfactor; }
  float GetEmisModifier() const { return m_emisModifier; }
  float GetRelativeHumidity() const { return m_relativeHumidity; }
  std::int32_t GetRadiationModel() const { return m_radiationModel; }
  std::int32_t GetConvectionFlag() const { return m_convectionFlag; }
  std::int32_t GetFluxFlag() const { return m_fluxFlag; }
  std::int32_t GetRadiationFlag() const { return m_radiationFlag; }
  std::int32_t GetConstantTemperatureFlag() const { return m_constantTemperatureFlag; }
  std::int32_t GetHasHFunction() const { return m_hasHFunction; }
  std::int32_t GetHasTemperatureFunction() const { return m_hasTemperatureFunction; }
  std::int32_t GetHasFluxFunction() const { return m_hasFluxFunction; }
  int GetChangeLevel() const { return m_changeLevel; }
  std::uint16_t GetFlags() const { return m_flags; }
  BCFunctionRecord* GetHFunction() { return &m_hFunction; }
  BCFunctionRecord* GetTemperatureFunction() { return &m_temperatureFunction; }
  BCFunctionRecord* GetFluxFunction() { return &m_fluxFunction; }
  bool IsDocumentLocal() const { return (m_flags & kDocumentLocal) != 0; }
  bool IsStoreOverride() const { return (m_flags & kStoreOverride) != 0; }
  bool IsAutomatic() const { return (m_flags & kAutomatic) != 0; }
  bool HasGlazingMarker() const { return (m_flags & 0x10) != 0; }

  // The owning document (null: shared by all models), compared only by identity.
  const CKaldeDoc* GetOwner() const { return m_owner; }
  void SetOwner(const CKaldeDoc* owner) { m_owner = owner; }
  // The owner marker of the last record read (0 or 1); the reading document decides which
  // document it stands for.
  int GetOwnerMarker() const { return m_ownerMarker; }
  int m_useCount = 0;

  void SetType(std::uint16_t type);
  void SetH(float v);
  void SetHeatFlux(float v);
  void SetHr(float v);
  void SetTemperature(float v);
  void SetTr(float v);
  void SetEi(float v);
  void SetViewfactor(float v);
  void SetRadiationModel(std::int32_t v);
  void SetConvectionFlag(std::int32_t v);
  void SetFluxFlag(std::int32_t v);
  void SetRadiationFlag(std::int32_t v);
  void SetConstantTemperatureFlag(std::int32_t v);
  void SetHasHFunction(std::int32_t v);
  void SetHasTemperatureFunction(std::int32_t v);
  void SetHasFluxFunction(std::int32_t v);
  void SetColor(std::uint32_t color);
  void SetName(const std::string& name, bool notify);
  void SetEmisModifier(float v) { m_emisModifier = v; }
  void SetRelativeHumidity(float v) { m_relativeHumidity = v; }
  void SetChangeLevel(int level) { m_changeLevel = level; }
  void ResetChangeLevel() { m_changeLevel = 0; }
  void SetDocumentLocal();
  // Marks the condition imported from a model file (the document-local flag 0x02).
  void MarkImported() { SetDocumentLocal(); }
  void ClearDocumentLocal();
  void SetStoreOverride();
  void ClearStoreOverride();
  void SetAutomatic(bool flag);
  void SetGlazingMarker(int single);

 private:
  void Physical();
  void SetFlagBits(std::uint16_t bits, bool on);

  const CKaldeDoc* m_owner = nullptr;
  int m_ownerMarker = 0;
  int m_changeLevel = 0;
  std::string m_name;
  std::uint16_t m_type = 0;
  float m_heatFlux = 0;
  float m_h = 0;
  float m_hr = 0;
  float m_temperature = 0;
  std::uint32_t m_rgbColor = 0;
  float m_tr = 0;
  float m_ei = 1.0f;
  float m_viewfactor = 1.0f;
  std::int32_t m_hasHFunction = 0;
  std::int32_t m_hasTemperatureFunction = 0;
  std::int32_t m_hasFluxFunction = 0;
  BCFunctionRecord m_temperatureFunction;
  BCFunctionRecord m_hFunction;
  BCFunctionRecord m_fluxFunction;
  std::int32_t m_convectionFlag = 1;
  std::int32_t m_fluxFlag = 0;
  std::int32_t m_radiationFlag = 0;
  std::int32_t m_constantTemperatureFlag = 0;
  float m_emisModifier = 1.0f;
  std::int32_t m_radiationModel = 0;
  std::uint16_t m_flags = 0;
  float m_relativeHumidity = 50.0f;
};

class CBCList : public kalde::KaldeItemList<CBoundaryCondition> {
 public:
  void AddCondition(CBoundaryCondition* condition) { Append(condition); }
  // The first condition named exactly so whose owner is null or the given document.
  CBoundaryCondition* FindForDocument(const std::string& name, const CKaldeDoc* document) const;
  CBoundaryCondition* Find(const std::string& name, const CKaldeDoc* document) const {
    return FindForDocument(name, document);
  }

  float GetH(const std::string& name, const CKaldeDoc* document) const;
  float GetHeatFlux(const std::string& name, const CKaldeDoc* document) const;
  float GetTemperature(const std::string& name, const CKaldeDoc* document) const;
  float GetEmissivity(const std::string& name, const CKaldeDoc* document) const;
  int GetType(const std::string& name, const CKaldeDoc* document) const;
  std::uint32_t GetColor(const std::string& name, const CKaldeDoc* document) const;
  bool HasRadiation(const std::string& name, const CKaldeDoc* document) const;
  bool UsesRadiationModel1(const std::string& name, const CKaldeDoc* document) const;
  bool UsesRadiationModel3(const std::string& name, const CKaldeDoc* document) const;
  bool GetConvectionFlag(const std::string& name, const CKaldeDoc* document) const;
  bool IsEnclosureBC(const std::string& name, const CKaldeDoc* document) const;
  bool IsHeatTransferBC(const std::string& name, const CKaldeDoc* document) const;

  // The name of the first condition of that type, made (and listed) when there is none.
  std::string GetType2BCName();
  std::string GetType6BCName();
  std::string GetType7BCName();

  void Remove(CBoundaryCondition* condition);
  void Remove(const std::string& name, const CKaldeDoc* document) { Remove(Find(name, document)); }
  // Removes and deletes the condition FindForDocument finds (the next one becomes current when
  // it was the current one).
  void RemoveNamed(const std::string& name, const CKaldeDoc* document) { Remove(FindForDocument(name, document)); }
  void DeleteAll();
  CBoundaryCondition* GetCurrent() const { return m_current; }
  void SetCurrent(CBoundaryCondition* condition) { m_current = condition; }

  std::string CopyForModel(CBoundaryCondition* condition, const std::string& modelName);
  void RemoveModelConditions(const std::string& modelName);
  bool IsValid() const;

  // Conditions have no library file: loading always fails and there are no defaults.
  int LoadLibrary(int /*prompt*/, int /*clear*/) { return -1; }
  void CreateDefaults() {}

 private:
  CBoundaryCondition* m_current = nullptr;
};

extern CBCList theBCList;
// The dew point routine of the psychrometric module (temperature degrees C, humidity 0..1);
// registered at start-up by the glazing-system calculation.
void SetKaldeDewPointFunction(float (*function)(float temperature, float relativeHumidity));
