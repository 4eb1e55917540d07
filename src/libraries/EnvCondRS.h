#pragma once
// Environmental conditions (table EnvCond) with their four condition rows (table Conditions):
// row 0 U-factor inside, 1 U-factor outside, 2 SHGC inside, 3 SHGC outside, so the inside row
// of calculation case c (0 U-factor, 1 SHGC) is 2c and the outside row 2c + 1.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ThreadBinding.h"
#include "database/F5DaoRecordset.h"

struct F4EnvCondRecord;

// ConvectionModel values.
inline constexpr std::int32_t kConvectionAshraeOutside = 0;
inline constexpr std::int32_t kConvectionAshraeInside = 1;
inline constexpr std::int32_t kConvectionFixedConvective = 2;
inline constexpr std::int32_t kConvectionFixedCombined = 3;
inline constexpr std::int32_t kConvectionYazdanianKlems = 4;
inline constexpr std::int32_t kConvectionKimura = 5;
inline constexpr std::int32_t kConvectionCustom = 6;

// The texts the editor shows for the models and the rows: the convection model ("Kimura" for
// kConvectionKimura; "" for the custom coefficients, which the model list does not offer, and
// for any other value), the radiation model (0 "ASHRAE/NFRC", 1 "Fixed linear coefficient"),
// the wind direction (0 "Windward", 1 "Leeward") and the condition row by Index 0 to 3
// ("U-factor: Inside" ... "SHGC: Outside"; string-table texts 169 to 172).
const char* ConvectionModelText(std::int32_t convectionModel);
const char* RadiationModelText(std::int32_t radiationModel);
const char* WindDirectionText(std::int32_t airDirection);
std::string ConditionRowText(int index);

// The engine's boundary code of a convection model, and whether the row's hc goes with it.
struct EngineConvection {
  std::int32_t code = 0;
  bool passesHc = false;
};
EngineConvection EngineConvectionFor(std::int32_t convectionModel);

// While one lives on a thread, what FillF4EnvCondRecord and CheckCalcInputs read of a record's
// condition rows there is kept per record and read once: a run over many windows or glazing
// systems that share a few records. It serves inside a transaction while the table Conditions
// is unchanged (DaoDatabase::TableStamp); a check that refused is made again in full.
class EnvCondScope {
 public:
  EnvCondScope();
  ~EnvCondScope();
  EnvCondScope(const EnvCondScope&) = delete;
  EnvCondScope& operator=(const EnvCondScope&) = delete;
  struct Entry;

 private:
  friend class CEnvCondRS;
  std::vector<std::unique_ptr<Entry>> entries_;
  ThreadBinding<EnvCondScope> bound_{this};
};

class CEnvCondRS : public CF5DaoRecordset {
 public:
  explicit CEnvCondRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::string m_Name;
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;
  std::int32_t m_SHGCInside = 0;
  std::int32_t m_SHGCOutside = 0;
  std::int32_t m_UvalInside = 0;
  std::int32_t m_UvalOutside = 0;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::uint32_t GetTypeNameID() override { return 111; }
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  void SetTimestamp(std::int32_t time) override;
  std::string GetName() override { return m_Name; }

  // Copies the current record and its four condition rows into the engine's record (a missing
  // row as zeros; the calculation refuses such a record first, see CheckCalcInputs).
  void FillF4EnvCondRecord(F4EnvCondRecord* out);
  // "" when the four condition rows are there and hold usable values (see CheckCalcInputs),
  // otherwise the message of the first missing row or refused value, after "<caller>,
  // environmental conditions <id> (<name>)". It adds no row.
  std::string CheckCalcInputs(const std::string& caller);

 private:
  EnvCondScope::Entry* ScopeEntry();
};

class CConditionsRS : public CF5ListDaoRecordset {
 public:
  explicit CConditionsRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // stored 1-based
  float m_T = 0.0f;
  float m_AirSpeed = 0.0f;
  std::int16_t m_AirDirection = 0;  // 0 windward, 1 leeward
  float m_RadiationFlux = 0.0f;
  float m_Trad = 0.0f;
  float m_Erad = 0.0f;
  float m_hc = 0.0f;
  float m_hr = 0.0f;
  std::int32_t m_ConvectionModel = 0;
  std::int32_t m_RadiationModel = 0;
  float m_C[8] = {};
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;

  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[Conditions]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  int GetIndex() override { return m_Index - 1; }
  std::int32_t GetParentID() override { return m_ParentID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;

  // Position on the inside (outside) row of a calculation case; false when the record has no such
  // row (added only with create: reading or checking a record adds no row to it).
  bool FindInside(std::int32_t envCondID, int calcCase, bool create = false);
  bool FindOutside(std::int32_t envCondID, int calcCase, bool create = false);
};

// Deletes the four condition rows of a record (on the main database when db is null).
void DeleteConditionRows(std::int32_t envCondID, fenrik::dao::DaoDatabase* db = nullptr);

// Convection coefficient (W/m2-K) of the wind-driven models from the thermal solver's film
// routine: model code 0 (ASHRAE/NFRC outside) or -3 (Kimura), wind direction 0 windward,
// 1 leeward.
double CalcFilmCoefficient(double windSpeed, int windDirection, int modelCode);
