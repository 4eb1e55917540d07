#include "database/F5Database.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "database/SchemaV59.h"
#include "database/VersionRS.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/DaoVariant.h"

namespace {

const StringTableRegistrar kDatabaseTexts = {
    {32878, "Do you want to update the database %s from version %d to version %d? "},
    {32891, "This database appears to be a newer version (%d) than is supported by this version of the program. "},
};

std::function<void(CF5Database&)>& EdgeCorrelationLoader() {
  static std::function<void(CF5Database&)> loader;
  return loader;
}

// Fills the %s and %d of a message text in order. The texts come from the program's own
// table, but the values never become part of a format string.
std::string FillMessage(const std::string& text, const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd') &&
        next < values.size()) {
      out += values[next++];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The glazing-properties query of the PRISMO database, in the form the program reads.
const char* const kPrismoGlazingPropertiesSql =
    "SELECT GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, Appearance, "
    "[Manufacturers].[Manufacturer], [Coatings].[Coating_Name], [Coated_Side], [Film_Filename], "
    "[Substrate_FileName], [Materials].[MaterialName], [Acceptance], [TIR], [ef], [Source_ef], [eb], "
    "[Source_eb], [DataSources].[DataSource], [GlazingProperties].[Time_Created], [Database_Version], "
    "[Checksum_Date], [KORV_Checksum], [GlazingProperties].[Time_LastEdited], [Precalc_StandardName], "
    "[Precalc_Time], [Precalc_Tsol], [Precalc_Rfsol], [Precalc_Rbsol], [Precalc_Tvis], [Precalc_Rfvis], "
    "[Precalc_Rbvis], [Precalc_TCIEX], [Precalc_TCIEY], [Precalc_TCIEZ], [Precalc_RfCIEX], [Precalc_RfCIEY], "
    "[Precalc_RfCIEZ], [Precalc_Tdw], [Precalc_Tuv], [Precalc_TSPF], [GlazingProperties].[GlazingTypeID] "
    "FROM ((((DataSources RIGHT JOIN GlazingProperties ON DataSources.DataSourceID = "
    "GlazingProperties.DataSourceID) INNER JOIN Coatings ON Coatings.CoatingID = GlazingProperties.CoatingID) "
    "INNER JOIN GlazingTypes ON GlazingTypes.GlazingTypeID = GlazingProperties.GlazingTypeID) "
    "INNER JOIN Manufacturers ON Manufacturers.ManufacturerID = GlazingProperties.ManufacturerID) "
    "INNER JOIN Materials ON Materials.MaterialID = GlazingProperties.MaterialID "
    "WHERE ([GlazingTypes].[Type]=\"Monolithic\" Or [GlazingTypes].[Type]=\"Coated\" Or "
    "[GlazingTypes].[Type]=\"Film\" Or [GlazingTypes].[Type]=\"Applied Film\" Or "
    "[GlazingTypes].[Type]=\"Laminate\" Or [GlazingTypes].[Type]=\"Electrochromic\" Or "
    "[GlazingTypes].[Type]=\"Thermochromic\" Or [GlazingTypes].[Type]=\"Unknown\") AND "
    "[GlazingProperties].[Hidden]=No;";

}  // namespace

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

namespace {

CF5Database*& MainDatabasePointer() {
  static CF5Database* db = nullptr;
  return db;
}

CF5Database*& PrismoDatabasePointer() {
  static CF5Database* db = nullptr;
  return db;
}

}  // namespace

void CF5Database::SetEdgeCorrelationLoader(std::function<void(CF5Database&)> loader) {
  EdgeCorrelationLoader() = std::move(loader);
}

void CF5Database::Open(int kind, const std::string& name, bool exclusive, bool readOnly,
                       const std::string& connect) {
  fenrik::dao::DaoDatabase::Open(name, exclusive, readOnly, connect);
  if (kind != 1) {
    RewritePrismoQuery();
    return;
  }

  int stored = 0;
  std::int64_t storedAsWritten = 0;  // DBVersion as the file holds it, before it is taken as a long
  bool haveVersion = false;
  std::string versionText;  // a DBVersion that is no whole number, as stored
  {
    CVersionRS versionSet(this);
    try {
      versionSet.Open();
      if (!versionSet.IsEOF()) {
        stored = versionSet.m_DBVersion;
        const fenrik::dao::DaoVariant raw = versionSet.GetFieldValue("DBVersion");
        storedAsWritten = raw.IsNull() ? stored : raw.AsInt64();
        // A text or a fraction is no version: said as it stands, not read as a number.
        if (!raw.IsNull() && (!raw.IsNumeric() || raw.AsDouble() != static_cast<double>(raw.AsInt64())))
          versionText = raw.AsString();
        haveVersion = true;
      }
      versionSet.Close();
    } catch (const fenrik::dao::DaoException& e) {
      versionSet.Close();
      Close();
      // A database of some other program: it was opened, but it is no library.
      ShowMessage("The database " + name + " is not a library database: its DBInfo table cannot be read (" +
                  e.Description() + "); it was not opened and " + NotChanged() + ".");
      throw CF5DatabaseTrouble();
    }
  }
  // Without its version row nothing tells which upgrade steps the tables still need.
  if (!haveVersion) {
    ShowMessage("The database " + name + " has no version row in its DBInfo table; it was not opened and " + NotChanged() + ".");
    Close();
    throw CF5DatabaseTrouble();
  }
  // No schema ever had a version below 0, nor one beyond a long: such a number is damage, and
  // taking it for an old version would run every upgrade step over tables that have them all.
  if (!versionText.empty() || stored < 0 || storedAsWritten != stored) {
    ShowMessage("The database " + name + " holds the version " +
                (versionText.empty() ? std::to_string(storedAsWritten) : "\"" + versionText + "\"") +
                " in DBInfo.DBVersion, which is no version of a library database (0 to " +
                std::to_string(GetCurrentVersion()) + ", or above 1000 for version 23); it was not opened and " + NotChanged() + ".");
    Close();
    throw CF5DatabaseTrouble();
  }
  if (stored > 1000) stored = 23;
  // The tables must be those of the stored version: an upgrade over tables of another
  // version would write its values into the wrong columns.
  if (stored <= GetCurrentVersion()) {
    const auto missing = fenrik::database::MissingTablesOfVersion(*this, stored);
    if (!missing.empty()) {
      ShowMessage("The database " + name + " lacks tables of its version " + std::to_string(stored) + ": " +
                  JoinNames(missing) + ". It was not opened and " + NotChanged() + ".");
      Close();
      throw CF5DatabaseTrouble();
    }
  }

  // A database of a newer schema is refused in every mode, before anything is written to it.
  // From the command line an older one is upgraded without asking; interactively only a Yes
  // upgrades it (No and closing the question refuse).
  bool refused = false;
  if (stored > GetCurrentVersion()) {
    ShowMessage(FillMessage(LoadResString(32891), {std::to_string(stored)}));
    refused = true;
  } else if (stored < GetCurrentVersion() && !RunningProgram().m_bCommandLineMode) {
    const std::string question = FillMessage(
        LoadResString(32878), {name, std::to_string(stored), std::to_string(GetCurrentVersion())});
    refused = AskYesNo(question, false, false) != 1;
  }
  version = stored;
  if (refused) {
    Close();
    throw CF5DatabaseTrouble();
  }

  UpgradeSchema();
  // The calculation's tables follow the main database: another library opened beside an open
  // main one (an export target, an import's copy) must not replace them.
  CF5Database& main = GetMainDatabase();
  const bool besideMain = &main != this && main.IsOpen();
  if (EdgeCorrelationLoader() && !besideMain) EdgeCorrelationLoader()(*this);
}

void CF5Database::RewritePrismoQuery() {
  using fenrik::dao::DaoException;
  namespace code = fenrik::dao::DaoErrorCode;
  constexpr const char* kQuery = "qryF5_GlazingProperties";
  if (!HasQueryDef(kQuery)) {
    // A database made elsewhere (by hand, or by another program) lacks the program's saved
    // query: it gets it when it holds the tables the query reads and takes a new query; else it
    // is refused in words, closed, and nothing of it is used.
    const std::string path = GetName();
    std::vector<std::string> missing;
    for (const char* table : {"GlazingProperties", "GlazingTypes", "DataSources", "Coatings", "Manufacturers",
                              "Materials"})
      if (!HasTable(table)) missing.push_back(table);
    std::string why;
    if (!missing.empty()) {
      why = "it has no table " + JoinNames(missing) + ", which an optical-data database holds";
    } else {
      try {
        fenrik::dao::DaoQueryDef added(this);
        added.Create(kQuery, kPrismoGlazingPropertiesSql);
        added.Append();
        added.Close();
        AddInfoToDefaultLog("The optical-data database " + path + " had no saved query " + kQuery +
                            "; the program added it.");
        return;
      } catch (const DaoException& e) {
        why = "it lacks the program's saved query " + std::string(kQuery) + ", which could not be added (" +
              e.Description() + ")";
      }
    }
    Close();
    throw DaoException(code::ItemNotFound, "The file " + path + " cannot be used as an optical-data database: " +
                                               why + ".",
                       "FENRIK");
  }
  fenrik::dao::DaoQueryDef qd(this);
  qd.Open(kQuery);
  try {
    qd.SetSQL(kPrismoGlazingPropertiesSql);
  } catch (const fenrik::dao::DaoException&) {
    ShowMessage("trouble");
  }
  qd.Close();
}

std::string GetPrismoConnectString() {
  static const char* const kSection = "FENRIK7";
  static const char* const kKey = "P5DatabasePassword";
  // Asked only when the key is there, so that the getter never writes the default back.
  const std::string password =
      RunningProgram().m_IniFile.HasKey(kSection, kKey) ? RunningProgram().m_IniFile.GetString(kSection, kKey, "") : "ririvu";
  return ";pwd=" + password;
}

CF5Database& GetMainDatabase() {
  if (CF5Database* bound = MainDatabaseOnThread::Current()) return *bound;
  static CF5Database own;
  return MainDatabasePointer() ? *MainDatabasePointer() : own;
}

CF5Database& GetPrismoDatabase() {
  static CF5Database own;
  return PrismoDatabasePointer() ? *PrismoDatabasePointer() : own;
}

void SetMainDatabase(CF5Database* db) { MainDatabasePointer() = db; }
void SetPrismoDatabase(CF5Database* db) { PrismoDatabasePointer() = db; }
