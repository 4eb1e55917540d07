/*
 * Reads environmental conditions with their condition rows, checks that the rows are usable and
 * converts them into the calculation engine's input blocks. The check and the conversion both look
 * up rows by parent ID and row index, and both can keep their outcome in a scope bound to the
 * calling thread. A kept outcome lasts while the stamp of the Conditions table stays the same. The
 * check belongs before the conversion, because the conversion passes over a missing row without
 * reporting it.
 */
#include "libraries/EnvCondRS.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/CalcInputLimits.h"
#include "base/LogFile.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "glzsys/records/F4EnvRecords.h"
#include "platform/archive/TextCodec.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/kelvor/Kelvor.h"

using namespace fenrik::dao;

namespace {
const StringTableRegistrar kEnvCondTexts = {
    {111, "Environmental Conditions"},
    {169, "U-factor: Inside"},
    {170, "U-factor: Outside"},
    {171, "SHGC: Inside"},
    {172, "SHGC: Outside"},
};

// N is deduced from the array, so the bound follows the table when a text is added. Negative
// values and values from N up give "": convection model 6 does, since that table ends at 5.
template <std::size_t N>
const char* TextAt(const char* const (&texts)[N], std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < N ? texts[i] : "";
}
}  // namespace

const char* ConvectionModelText(std::int32_t convectionModel) {
  // The order must follow the kConvection constants 0 to 5, which index this table directly.
  static const char* const kTexts[] = {"ASHRAE/NFRC Outside",        "ASHRAE/NFRC Inside",
                                       "Fixed convection coefficient", "Fixed combined coefficient",
                                       "Yazdanian-Klems",            "Kimura"};
  return TextAt(kTexts, convectionModel);
}

const char* RadiationModelText(std::int32_t radiationModel) {
  static const char* const kTexts[] = {"ASHRAE/NFRC", "Fixed linear coefficient"};
  return TextAt(kTexts, radiationModel);
}

const char* WindDirectionText(std::int32_t airDirection) {
  static const char* const kTexts[] = {"Windward", "Leeward"};
  return TextAt(kTexts, airDirection);
}

std::string ConditionRowText(int index) {
  return index >= 0 && index < 4 ? LoadResString(169 + static_cast<std::uint32_t>(index)) : std::string();
}

// Stored models and engine codes are numbered differently: stored 3 becomes code 1, while stored 2
// stays 2. passesHc decides both whether FillF4EnvCondRecord copies hc and whether CheckCalcInputs
// requires it.
EngineConvection EngineConvectionFor(std::int32_t convectionModel) {
  switch (convectionModel) {
    case kConvectionFixedCombined: return {1, true};
    case kConvectionFixedConvective: return {2, true};
    case kConvectionYazdanianKlems: return {-2, false};
    case kConvectionKimura: return {-3, false};
    default: return {0, false};  // the standard models and the custom coefficients
  }
}

double CalcFilmCoefficient(double windSpeed, int windDirection, int modelCode) {
  double zero = 0.0;
  double hc = 0.0;
  const std::int32_t direction = windDirection;
  const std::int32_t model = modelCode;
  // FILM delivers its result through hc.
  FILM(zero, zero, windSpeed, direction, hc, model);
  return hc;
}

// ---- CEnvCondRS ------------------------------------------------------------------------------

CEnvCondRS::CEnvCondRS(DaoDatabase* db) : CF5DaoRecordset(db) {
  // Must equal the number of fields bound in DoFieldExchange; the same holds for the 22 of
  // CConditionsRS.
  m_nFields = 8;
  m_nDefaultType = dbOpenDynaset;
  m_bCheckCacheForDirtyFields = false;
}


std::string CEnvCondRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from EnvCond where ID > 0" : "Select * from EnvCond";
}

void CEnvCondRS::DoFieldExchange(DaoFieldExchange* pFX) {
  DFX_Long(pFX, "ID", m_ID);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Long(pFX, "SHGCInside", m_SHGCInside);
  DFX_Long(pFX, "SHGCOutside", m_SHGCOutside);
  DFX_Long(pFX, "UvalInside", m_UvalInside);
  DFX_Long(pFX, "UvalOutside", m_UvalOutside);
}

void CEnvCondRS::SetID(std::int32_t id) {
  m_ID = id;
  UpdateAssignedField(&m_ID, true);
}

void CEnvCondRS::SetTimestamp(std::int32_t time) {
  m_Timestamp = time;
  MarkFieldDirty(&m_Timestamp, false);
}

// What a scope keeps of one record's condition rows.
struct EnvCondScope::Entry {
  // Compared as an address only; together with id it identifies the record.
  const void* database = nullptr;
  std::int32_t id = 0;
  fenrik::dao::DaoTableStamp conditions;  // the table when the values were read
  std::optional<std::array<F4EnvCondBlock, 2>> cases;
  bool passed = false;  // CheckCalcInputs found the rows usable
};

EnvCondScope::EnvCondScope() = default;

EnvCondScope::~EnvCondScope() = default;

// The scope's entry of the record, current or new; null without a scope or outside a transaction.
EnvCondScope::Entry* CEnvCondRS::ScopeEntry() {
  // A null result makes the callers read the rows afresh and keep nothing.
  EnvCondScope* scope = ThreadBinding<EnvCondScope>::Current();
  if (!scope || !m_pDatabase) return nullptr;
  const std::optional<DaoTableStamp> stamp = m_pDatabase->TableStamp("Conditions");
  if (!stamp) return nullptr;
  // Drops this database's entries as soon as the table stamp differs, so an edit to any condition
  // row discards what was kept. Entries of other databases stay.
  std::erase_if(scope->entries_, [&](const auto& e) { return e->database == m_pDatabase && e->conditions != *stamp; });
  for (const auto& e : scope->entries_)
    if (e->database == m_pDatabase && e->id == m_ID) return e.get();
  // The entries sit behind unique_ptr, so a returned pointer survives growth of the vector; it
  // ends when a later call erases the entry.
  auto& added = scope->entries_.emplace_back(std::make_unique<EnvCondScope::Entry>());
  added->database = m_pDatabase;
  added->id = m_ID;
  added->conditions = *stamp;
  return added.get();
}

void CEnvCondRS::FillF4EnvCondRecord(F4EnvCondRecord* out) {
  if (out == nullptr) return;
  *out = F4EnvCondRecord{};
  out->ID = m_ID;
  out->Status = m_Status;
  out->Timestamp = m_Timestamp;
  const std::u16string name = fenrik::text::Utf8ToUtf16(m_Name);
  // The limit counts UTF-16 units after the conversion, and a longer name is cut at 255.
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 255), out->Name.begin());
  // The stamp is taken before the rows are read (the reading may add missing rows).
  EnvCondScope::Entry* kept = ScopeEntry();
  // Only the two case blocks are kept, so the ID, status, timestamp and name are filled in before
  // this return.
  if (kept && kept->cases) {
    std::copy(kept->cases->begin(), kept->cases->end(), out->Case.begin());
    return;
  }

  // Two recordsets let the inside and outside rows of a case be current at the same time.
  CConditionsRS inside(m_pDatabase);
  CConditionsRS outside(m_pDatabase);
  inside.Open();
  outside.Open();
  for (int c = 0; c < 2; ++c) {
    // If either row of a case is missing, the whole block stays as the fresh record left it,
    // including the side whose row was found.
    F4EnvCondBlock& b = out->Case[static_cast<size_t>(c)];
    // A missing row reads as zeros; nothing is added.
    if (!inside.FindInside(m_ID, c) || !outside.FindOutside(m_ID, c)) continue;
    const EngineConvection in = EngineConvectionFor(inside.m_ConvectionModel);
    const EngineConvection ou = EngineConvectionFor(outside.m_ConvectionModel);
    b.Tout = outside.m_T;
    b.Tin = inside.m_T;
    b.WindSpeed = outside.m_AirSpeed;
    b.Solar = outside.m_RadiationFlux;
    b.Tsky = outside.m_Trad;
    b.Esky = outside.m_Erad;
    // A model that does not pass hc sends 0 whatever the row holds: a Kimura row with hc 26 gives
    // HcOut 0 and ModelOut -3.
    b.HcIn = in.passesHc ? inside.m_hc : 0.0f;
    b.HcOut = ou.passesHc ? outside.m_hc : 0.0f;
    b.ModelIn = in.code;
    b.ModelOut = ou.code;
    b.Trm = inside.m_Trad;
    b.Eroom = inside.m_Erad;
    b.WindDirection = outside.m_AirDirection;
  }
  inside.Close();
  outside.Close();
  if (kept) {
    kept->cases.emplace();
    std::copy_n(out->Case.begin(), 2, kept->cases->begin());
  }
}

std::string CEnvCondRS::CheckCalcInputs(const std::string& caller) {
  EnvCondScope::Entry* kept = ScopeEntry();
  if (kept && kept->passed) return {};
  const std::string self = caller + ", environmental conditions " + std::to_string(m_ID) + " (" + m_Name + ")";
  CConditionsRS rows(m_pDatabase);
  rows.Open();
  std::string message;
  // The breaks below leave only the inner loop; the test for an empty message ends the outer one,
  // so the first problem found is the one returned.
  for (int c = 0; c < 2 && message.empty(); ++c) {
    for (const bool inside : {true, false}) {
      const std::string row = self + ", " + ConditionRowText(2 * c + (inside ? 0 : 1)) + " row";
      if (!(inside ? rows.FindInside(m_ID, c) : rows.FindOutside(m_ID, c))) {
        // The message shows the stored 1-based Index: the outside row of case 1 has index 3 and is
        // reported as Index 4.
        message = row + ": the table Conditions holds no such row (ParentID " + std::to_string(m_ID) + ", Index " +
                  std::to_string(2 * c + (inside ? 0 : 1) + 1) + "); every condition row is needed.";
        break;
      }
      // Lists only the columns the engine will use. An outside row with a fixed coefficient needs
      // all six, an inside Kimura row just T, Trad and Erad.
      std::vector<std::string_view> columns = {"T", "Trad", "Erad"};
      if (!inside) columns.insert(columns.end(), {"AirSpeed", "RadiationFlux"});
      if (EngineConvectionFor(rows.m_ConvectionModel).passesHc) columns.push_back("hc");
      // The leading :: is required, because the member function of the same name hides the free
      // one here.
      message = ::CheckCalcInputs(rows, row, "Conditions", columns);
      if (!message.empty()) break;
    }
  }
  rows.Close();
  // Only a pass is kept. A refusal's text contains the caller's name, so it is built anew on each
  // call.
  if (kept && message.empty()) kept->passed = true;
  return message;
}

// ---- CConditionsRS ---------------------------------------------------------------------------

CConditionsRS::CConditionsRS(DaoDatabase* db) : CF5ListDaoRecordset(db) {
  m_nFields = 22;
  m_nDefaultType = dbOpenDynaset;
  m_bCheckCacheForDirtyFields = false;
}


void CConditionsRS::DoFieldExchange(DaoFieldExchange* pFX) {
  static const char* const kC[8] = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"};
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Single(pFX, "T", m_T);
  DFX_Single(pFX, "AirSpeed", m_AirSpeed);
  DFX_Short(pFX, "AirDirection", m_AirDirection);
  DFX_Single(pFX, "RadiationFlux", m_RadiationFlux);
  DFX_Single(pFX, "Trad", m_Trad);
  DFX_Single(pFX, "Erad", m_Erad);
  DFX_Single(pFX, "hc", m_hc);
  DFX_Single(pFX, "hr", m_hr);
  DFX_Long(pFX, "ConvectionModel", m_ConvectionModel);
  DFX_Long(pFX, "RadiationModel", m_RadiationModel);
  for (int i = 0; i < 8; ++i) DFX_Single(pFX, kC[i], m_C[i]);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
}

void CConditionsRS::SetParentID(std::int32_t id) {
  m_ParentID = id;
  UpdateAssignedField(&m_ParentID, true);
}

void CConditionsRS::SetIndex(int index) {
  m_Index = index + 1;
  UpdateAssignedField(&m_Index, true);
}

bool CConditionsRS::FindInside(std::int32_t envCondID, int calcCase, bool create) {
  // Case 1 gives index 2, which is stored as 3.
  return FindIndex(envCondID, 2 * calcCase, create);
}

bool CConditionsRS::FindOutside(std::int32_t envCondID, int calcCase, bool create) {
  return FindIndex(envCondID, 2 * calcCase + 1, create);
}

// A database error is logged and not passed on to the caller. It ends the loop, so rows after the
// failing one are not attempted.
void DeleteConditionRows(std::int32_t envCondID, DaoDatabase* db) {
  CConditionsRS rows(db);
  try {
    rows.Open();
    // create is false so that a missing row is skipped, not added just to be deleted.
    for (int index = 0; index < 4; ++index)
      if (rows.FindIndex(envCondID, index, false)) rows.Delete();
  } catch (const DaoException& e) {
    AddInfoToDefaultLog("Deleting the condition rows of environmental conditions " + std::to_string(envCondID) +
                        " failed: " + e.Description());
  }
  // Open itself may have thrown, so the recordset is closed only if it is open.
  if (rows.IsOpen()) rows.Close();
}
