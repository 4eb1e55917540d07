#pragma once
// The gap library: gap records (pure gases, mixtures, vacuum gaps), the components of each
// mixture, the support pillars of vacuum gaps, the gaps of each glazing system and the
// derived table of computed gap properties.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/F5DaoRecordset.h"

struct F4GasRecord;

inline constexpr int kMaxGasComponents = 10;

// How far the shares of a mixture, stored as singles, may miss 1 in all: the calculation refuses
// a mixture beyond it, and the gas editor does not save one.
inline constexpr float kMixtureShareTolerance = 1e-4f;

// The highest pressure of a vacuum gap (Pa), the setting VacuumMaxPressure: the limit the gas
// editor and the calculation both hold a gas to.
float VacuumMaxPressure();

class CGapRS : public CF5DaoRecordset {
 public:
  explicit CGapRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;
  std::string m_Name;
  std::int16_t m_nGasses = 0;
  float m_MolecularWeight = 0;
  float m_ConductivityA = 0, m_ConductivityB = 0, m_ConductivityC = 0;
  float m_CpA = 0, m_CpB = 0, m_CpC = 0;
  float m_ViscosityA = 0, m_ViscosityB = 0, m_ViscosityC = 0;
  float m_Pressure = 0;
  float m_SpecificHeatRatio = 0;
  std::int32_t m_PillarID = 0;
  std::string m_Comment;
  std::string m_Certification;
  bool m_Vacuum = false;
  std::int32_t m_PillarTimestamp = 0;

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::uint32_t GetTypeNameID() override { return 222; }
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  void SetTimestamp(std::int32_t time) override;
  std::string GetName() override { return m_Name; }
  std::string GetRecordErrors() override { return GetRecordErrorsForID(m_ID); }
  std::string GetRecordErrorsForID(std::int32_t id) override;
  // A pure gas with mixture rows, a mixture with a mixture as a component or with fractions that
  // do not add up to 100%: the text naming gap, table and column (and the components with their
  // shares); empty when there is none.
  static std::string GasMixtureErrors(fenrik::dao::DaoDatabase* db, std::int32_t id, const std::string& name,
                                      int nGasses);
  // The limit between a vacuum and a gas the editor holds a record to, for the calculation: a gas
  // that is no vacuum (pure or mixed) has at least maxVacuum Pa, a vacuum gap less. The text naming
  // the record (record: how the message names it), the column and the limit; empty within it.
  std::string VacuumPressureErrors(const std::string& record, float maxVacuum) const;
  void SetPillarTimestamp(std::int32_t time);
  std::int32_t GetPillarTimestamp() const { return m_PillarTimestamp; }

  // The gas components of the current record: a pure gas or vacuum gap gives one component
  // of fraction 1 from the row itself, a mixture its listed components (arrays of 10).
  void LoadGasComponents(int& count, float* fraction, float* conA, float* conB, float* conC,
                         float* visA, float* visB, float* visC, float* cpA, float* cpB,
                         float* cpC, float* molWeight);
  void FillF4GasRecord(F4GasRecord& out);
  // The molecular weight of a mixture, the mean of its components' weighted by their mole
  // fractions; 0 when it has no component with a share.
  float MixtureMolecularWeight();
  // Standard properties at 0 degrees C and 101325 Pa; the gas routine's status.
  int CalcStandardProperties(float& conductivity, float& viscosity, float& density,
                             float& specificHeat, float& prandtl);
  int CalcDoe2Properties(float& con, float& dcon, float& visc, float& dvisc, float& dens,
                         float& ddens, float& pr, float& dpr);
  // The fraction of the component at 0-based position index (its row created when missing).
  void SetMixturePercentage(int index, float fraction);
  // Components (gap ID, fraction) edited but not yet stored: while set, the mixture's
  // properties come from them and not from its GapMixtures rows.
  std::optional<std::vector<std::pair<std::int32_t, float>>> m_pendingMixture;
  // Stores components as the record's GapMixtures rows (positions 0..n-1), removing the rows
  // after them.
  void WriteMixtureRows(const std::vector<std::pair<std::int32_t, float>>& components);
  void SetOutOfDate(bool on);
  // Marks the record out of date when its pillar is missing or changed since it was chosen.
  void UpdatePillarStatus();
};

class CGapMixRS : public CF5ListDaoRecordset {
 public:
  explicit CGapMixRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // stored 1-based
  float m_Percentage = 0;    // fraction 0..1
  std::int32_t m_GapID = 0;

  using CF5ListDaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[GapMixtures]"; }
  int GetIndex() override { return m_Index - 1; }
  std::int32_t GetParentID() override { return m_ParentID; }
  std::int32_t GetRefID() override { return m_GapID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void SetRefID(std::int32_t id) override;
  void SetPercentage(float fraction);
};

class CGapListRS : public CF5ListDaoRecordset {
 public:
  explicit CGapListRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // stored 1-based
  std::int32_t m_ID = 0;
  std::int32_t m_GasTimestamp = 0;
  float m_Thickness = 0;  // mm
  float m_Keff = 0;
  float m_Vvent = 0;
  float m_Tvent = 0;
  std::int16_t m_Ventilated = 0;
  float m_Keff_NoPillar = 0;

  using CF5ListDaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[gaplist]"; }
  int GetIndex() override { return m_Index - 1; }
  std::vector<void*> GetResultFields() override { return {&m_Keff, &m_Keff_NoPillar}; }
  std::int32_t GetParentID() override { return m_ParentID; }
  std::int32_t GetRefID() override { return m_ID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void SetRefID(std::int32_t id) override;
  void ClearFields() override;
};

class CGapPillarRS : public CF5DaoRecordset {
 public:
  explicit CGapPillarRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::string m_Name;
  std::int32_t m_Type = 0;  // 0 circular
  float m_Radius = 0;       // mm
  float m_Spacing = 0;      // mm
  std::string m_Manufacturer;
  std::string m_Comment;
  std::int32_t m_Timestamp = 0;
  float m_Conductivity = 0;  // W/m-K

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  void SetTimestamp(std::int32_t time) override;
  std::string GetName() override { return m_Name; }
};

class CGapPropertiesRS : public CF5DaoRecordset {
 public:
  explicit CGapPropertiesRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::string m_Name;
  std::string m_Type;
  float m_Conductivity = 0, m_Viscosity = 0, m_Cp = 0, m_Density = 0, m_Prandtl = 0, m_Conductance = 0;

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[GapProperties]"; }
};

// Deletes the GapMixtures rows of a gap at positions 0 to 9 (of the main database when db is
// null).
void DeleteGapMixtureRows(std::int32_t gapID, fenrik::dao::DaoDatabase* db = nullptr);
