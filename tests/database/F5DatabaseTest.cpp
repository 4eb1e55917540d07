// Opening library databases: the version check with its questions and refusals, the saved
// queries rewritten at open, the PRISMO query rewrite and the column rename of CTabDef.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>
#include <string>

#include "TestSupport.h"
#include "base/RunningProgram.h"
#include "base/MessageRoutines.h"
#include "base/ScriptedUserInterface.h"
#include "database/F5Database.h"
#include "database/TabDef.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/dao/DaoTableDef.h"

namespace fs = std::filesystem;
using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoException;
using fenrik::dao::dbFailOnError;

namespace {

std::optional<long long> StoredVersion(const std::string& file) {
  DaoDatabase db;
  db.Open(file, false, true);
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT DBVersion FROM DBInfo");
  std::optional<long long> v;
  if (!rs.IsEOF()) v = rs.GetFieldValue(0).AsInt64();
  return v;
}

void SetStoredVersion(const std::string& file, std::optional<int> v) {
  DaoDatabase db;
  db.Open(file);
  db.Execute("DELETE FROM DBInfo", dbFailOnError);
  if (v) db.Execute("INSERT INTO DBInfo (DBVersion) VALUES (" + std::to_string(*v) + ")", dbFailOnError);
}

struct CommandLineMode {
  bool saved = RunningProgram().m_bCommandLineMode;
  explicit CommandLineMode(bool on) { RunningProgram().m_bCommandLineMode = on; }
  ~CommandLineMode() { RunningProgram().m_bCommandLineMode = saved; }
};

enum class Outcome { Opened, Refused, Upgraded };

}  // namespace

// The version check, by stored version, mode and answer.
TEST(F5DatabaseOpen, VersionCheck) {
  struct Case {
    const char* what;
    std::optional<int> stored;  // nullopt: DBInfo has no row
    bool commandLine;
    std::optional<YesNoAnswer> answer;  // nullopt: no question expected
    const char* questionFrom;           // the version the question names
    bool tooNewMessage;
    Outcome outcome;
  };
  const Case cases[] = {
      {"current", 59, false, std::nullopt, nullptr, false, Outcome::Opened},
      {"older, No", 58, false, YesNoAnswer::No, "58", false, Outcome::Refused},
      {"older, question closed", 58, false, YesNoAnswer::Closed, "58", false, Outcome::Refused},
      {"older, Yes", 58, false, YesNoAnswer::Yes, "58", false, Outcome::Upgraded},
      // 23 is not the version of these tables: refused before the question, as a DBInfo
      // without its row is
      {"above 1000 read as 23", 1001, false, std::nullopt, nullptr, false, Outcome::Refused},
      {"empty DBInfo", std::nullopt, false, std::nullopt, nullptr, false, Outcome::Refused},
      {"newer", 60, false, std::nullopt, nullptr, true, Outcome::Refused},
      {"1000 is newer", 1000, false, std::nullopt, nullptr, true, Outcome::Refused},
      {"newer from the command line", 60, true, std::nullopt, nullptr, true, Outcome::Refused},
      {"older from the command line", 58, true, std::nullopt, nullptr, false, Outcome::Upgraded},
      {"current from the command line", 59, true, std::nullopt, nullptr, false, Outcome::Opened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbtest::TempFolder dir;
    const std::string file = dir.Blank().string();
    SetStoredVersion(file, c.stored);
    {
      DaoDatabase db;  // a saved query is missing: an accepted open puts it back
      db.Open(file);
      db.DeleteQueryDef("GlassQuery");
    }
    ScriptedUserInterface ui;
    if (c.answer) ui.yesNoAnswers.push_back(*c.answer);
    ScopedUserInterface scoped(ui);
    CommandLineMode mode(c.commandLine);

    CF5Database db;
    Outcome got = Outcome::Opened;
    try {
      db.Open(1, file, false, false, "");
    } catch (const CF5DatabaseTrouble&) {
      got = Outcome::Refused;
    }
    if (got == Outcome::Opened && c.stored && *c.stored < 59) got = Outcome::Upgraded;
    EXPECT_EQ(got, c.outcome);
    EXPECT_EQ(db.IsOpen(), c.outcome != Outcome::Refused);

    const auto questions = ui.CallsOf("AskYesNo");
    if (c.questionFrom) {
      ASSERT_EQ(questions.size(), 1u);
      EXPECT_EQ(questions[0].text, std::string("Do you want to update the database ") + file + " from version " +
                                       c.questionFrom + " to version 59? ");
    } else {
      EXPECT_TRUE(questions.empty());
    }
    const auto boxes = ui.CallsOf("MessageBox");
    if (c.tooNewMessage) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "This database appears to be a newer version (" + std::to_string(*c.stored) +
                                   ") than is supported by this version of the program. ");
    } else if (c.outcome == Outcome::Upgraded && !c.commandLine) {
      // The upgrade ends with its message (its steps are tested with the upgrade).
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text.rfind("Database has been updated from version 58 to version 59.", 0), 0u);
    } else if (c.what == std::string("above 1000 read as 23") || !c.stored) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(c.stored ? "lacks tables of its version 23: Gas," : "has no version row"),
                std::string::npos) << boxes[0].text;
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    db.Close();

    // Nothing but an accepted open at the current version writes to the file.
    DaoDatabase check;
    check.Open(file, false, true);
    EXPECT_EQ(check.HasQueryDef("GlassQuery"), c.outcome != Outcome::Refused);
    check.Close();
    EXPECT_EQ(StoredVersion(file), c.outcome == Outcome::Upgraded ? std::optional<long long>(59)
                                   : c.stored                      ? std::optional<long long>(*c.stored)
                                                                   : std::nullopt);
    if (c.outcome != Outcome::Refused) {
      EXPECT_EQ(db.version, 59);
    }
  }
}

// An export target or an import's copy opened beside the main database leaves the main
// database's edge-correlation tables in use.
TEST(F5DatabaseOpen, ALibraryOpenedBesideTheMainOneKeepsTheMainCorrelations) {
  dbtest::TempFolder dir;
  const std::string mainFile = dir.Blank().string();
  const std::string other = dir.Blank("other.db").string();
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  CF5Database main, beside;
  std::vector<const CF5Database*> loaded;
  CF5Database::SetEdgeCorrelationLoader([&](CF5Database& d) { loaded.push_back(&d); });
  SetMainDatabase(&main);
  main.Open(1, mainFile, false, false, "");
  beside.Open(1, other, false, false, "");
  beside.Close();
  main.Close();
  SetMainDatabase(nullptr);
  CF5Database::SetEdgeCorrelationLoader(nullptr);
  EXPECT_EQ(loaded, std::vector<const CF5Database*>{&main});
}

TEST(F5DatabaseOpen, SavedQueriesComeBackWithTheirText) {
  dbtest::TempFolder dir;
  const std::string file = dir.Blank().string();
  {
    DaoDatabase db;
    db.Open(file);
    for (const auto& q : fenrik::database::SchemaV59OpenQueries()) db.DeleteQueryDef(std::string(q.name));
    fenrik::dao::DaoQueryDef qd(&db);
    qd.Create("FrameQuery", "SELECT 1 AS x");
    qd.Append();
  }
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  CF5Database db;
  int loaderCalls = 0;
  CF5Database::SetEdgeCorrelationLoader([&](CF5Database& d) { loaderCalls += (&d == &db); });
  db.Open(1, file, false, false, "");
  CF5Database::SetEdgeCorrelationLoader(nullptr);
  EXPECT_EQ(loaderCalls, 1);
  fenrik::dao::DaoQueryDef qd(&db);
  for (const char* name : {"WindowQuery", "GlzSysQuery", "FrameQuery", "GlassQuery", "qryF5_GlazingProperties",
                           "qryF7_GlazingProperties", "ShadeQuery", "ShadeMaterialQuery"}) {
    qd.Open(name);
    EXPECT_NE(qd.GetSQL().find("SELECT"), std::string::npos) << name;
    EXPECT_NE(qd.GetSQL(), "SELECT 1 AS x") << name;
  }
  qd.Open("FrameQuery");
  EXPECT_EQ(qd.GetSQL(),
            "SELECT frame.ID, frame.Name AS Name, frame.Source, frame.Type, frame.Uval AS [Frame~Uvalue], "
            "frame.U_edge AS [Edge~Uvalue], frame.EdgeCorrelation AS [Edge~Correlation], frame.Igthick AS "
            "[Glazing~Thickness], frame.Pfd, frame.Abs, frame.Color, frame.Timestamp, frame.Status FROM frame "
            "WHERE frame.ID>0;");
  EXPECT_TRUE(ui.calls.empty());  // the current version is opened silently
  EXPECT_EQ(StoredVersion(file), 59);
}

TEST(F5DatabaseOpen, DatabaseWithoutDBInfoIsRefused) {
  dbtest::TempFolder dir;
  const std::string file = dir.Blank().string();
  {
    DaoDatabase db;
    db.Open(file);
    db.Execute("DROP TABLE DBInfo", dbFailOnError);
  }
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  CF5Database db;
  EXPECT_THROW(db.Open(1, file, false, false, ""), CF5DatabaseTrouble);
  EXPECT_FALSE(db.IsOpen());
  EXPECT_THROW(db.Open(1, (dir.path / "missing.db").string(), false, false, ""), DaoException);
}

namespace {

// A small database laid out as the PRISMO database is.
std::string MakePrismoDatabase(const dbtest::TempFolder& dir, bool withQuery) {
  const std::string file = (dir.path / "prismo.db").string();
  DaoDatabase db;
  db.Create(file);
  for (const char* sql : {
           "CREATE TABLE DataSources (DataSourceID long, DataSource text(255), PRIMARY KEY(DataSourceID))",
           "CREATE TABLE Coatings (CoatingID long, Coating_Name text(255), PRIMARY KEY(CoatingID))",
           "CREATE TABLE GlazingTypes (GlazingTypeID long, Type text(50), PRIMARY KEY(GlazingTypeID))",
           "CREATE TABLE Manufacturers (ManufacturerID long, Manufacturer text(255), PRIMARY KEY(ManufacturerID))",
           "CREATE TABLE Materials (MaterialID long, MaterialName text(255), PRIMARY KEY(MaterialID))",
           "CREATE TABLE GlazingProperties (GlazingID long, FileName text(255), ProductName text(255), NFRC_ID long, "
           "Thickness single, Conductivity single, Appearance text(255), ManufacturerID long, CoatingID long, "
           "Coated_Side text(255), Film_Filename text(255), Substrate_FileName text(255), MaterialID long, "
           "Acceptance text(255), TIR single, ef single, Source_ef text(255), eb single, Source_eb text(255), "
           "DataSourceID long, Time_Created Date, Database_Version text(255), Checksum_Date Date, KORV_Checksum long, "
           "Time_LastEdited Date, Precalc_StandardName text(255), Precalc_Time Date, Precalc_Tsol single, "
           "Precalc_Rfsol double, Precalc_Rbsol double, Precalc_Tvis single, Precalc_Rfvis single, "
           "Precalc_Rbvis single, Precalc_TCIEX single, Precalc_TCIEY single, Precalc_TCIEZ single, "
           "Precalc_RfCIEX single, Precalc_RfCIEY single, Precalc_RfCIEZ single, Precalc_Tdw single, "
           "Precalc_Tuv single, Precalc_TSPF single, GlazingTypeID long, Hidden bit, PRIMARY KEY(GlazingID))",
           "INSERT INTO Coatings VALUES (1, 'none')",
           "INSERT INTO Manufacturers VALUES (1, 'Maker')",
           "INSERT INTO Materials VALUES (1, 'Glass')",
           "INSERT INTO GlazingTypes VALUES (2, 'Monolithic')",
           "INSERT INTO GlazingTypes VALUES (8, 'Glazing System')",
           "INSERT INTO GlazingProperties (GlazingID, NFRC_ID, ManufacturerID, CoatingID, MaterialID, DataSourceID, "
           "GlazingTypeID, Hidden) VALUES (1, 101, 1, 1, 1, 7, 2, No)",
           "INSERT INTO GlazingProperties (GlazingID, NFRC_ID, ManufacturerID, CoatingID, MaterialID, DataSourceID, "
           "GlazingTypeID, Hidden) VALUES (2, 102, 1, 1, 1, 7, 2, Yes)",
           "INSERT INTO GlazingProperties (GlazingID, NFRC_ID, ManufacturerID, CoatingID, MaterialID, DataSourceID, "
           "GlazingTypeID, Hidden) VALUES (3, 103, 1, 1, 1, 7, 8, No)",
       })
    db.Execute(sql, dbFailOnError);
  if (withQuery) {
    fenrik::dao::DaoQueryDef qd(&db);
    qd.Create("qryF5_GlazingProperties", "SELECT * FROM GlazingProperties");
    qd.Append();
  }
  return file;
}

// The rows of the saved query of a database MakePrismoDatabase made, read from rs (opened on the
// query) to its end: the program's 43 columns, and of the rows only glass 101. Hidden rows and
// glazing types the program does not read are left out; a row without a data source stays (the
// outer join).
void ExpectTheProgramsRows(fenrik::dao::DaoRecordset& rs) {
  EXPECT_EQ(rs.GetFieldCount(), 43);
  std::vector<long long> ids;
  for (; !rs.IsEOF(); rs.MoveNext()) ids.push_back(rs.GetFieldValue("NFRC_ID").AsInt64());
  EXPECT_EQ(ids, std::vector<long long>{101});
}

}  // namespace

TEST(F5DatabaseOpen, PrismoQueryIsRewritten) {
  dbtest::TempFolder dir;
  const std::string file = MakePrismoDatabase(dir, true);
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  CF5Database db;
  db.Open(2, file, false, false, ";pwd=secret");
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_EQ(db.GetConnect().find("secret"), std::string::npos);
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "qryF5_GlazingProperties");
  ExpectTheProgramsRows(rs);
  EXPECT_EQ(rs.GetFieldInfo(7).name, "Manufacturer");
}

// An optical-data database made without the program's saved query (by hand, or by another
// program): one that holds the tables the query reads gets the query and reads as one that had
// it; one that lacks a table, or whose file takes no new query, is refused in words that name
// the file and why, and is closed.
TEST(F5DatabaseOpen, PrismoWithoutItsQueryGetsItOrIsRefusedInWords) {
  struct Case {
    const char* what;
    const char* drop;  // a table dropped after the database was made, or nullptr
    bool readOnly;     // opened read-only
    const char* refusal;  // nullptr: the query is added
  };
  const Case cases[] = {
      {"every table there", nullptr, false, nullptr},
      {"no Materials table", "Materials", false, "it has no table Materials, which an optical-data database holds"},
      {"no GlazingProperties table", "GlazingProperties", false,
       "it has no table GlazingProperties, which an optical-data database holds"},
      {"opened read-only", nullptr, true,
       "it lacks the program's saved query qryF5_GlazingProperties, which could not be added"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbtest::TempFolder dir;
    const std::string file = MakePrismoDatabase(dir, false);
    if (c.drop) {
      DaoDatabase made;
      made.Open(file);
      made.Execute(std::string("DROP TABLE ") + c.drop, dbFailOnError);
      made.Close();
    }
    ScriptedUserInterface ui;
    ScopedUserInterface scoped(ui);
    CF5Database db;
    if (!c.refusal) {
      ASSERT_NO_THROW(db.Open(2, file, false, false, ""));
      EXPECT_TRUE(ui.calls.empty());
      // Read as the program reads a database that had the query: the same rows as there.
      fenrik::dao::DaoRecordset rs(&db);
      rs.Open(fenrik::dao::dbOpenSnapshot, "qryF5_GlazingProperties");
      ExpectTheProgramsRows(rs);
      rs.Close();
      db.Close();
      // Kept in the file: the next open finds it.
      DaoDatabase again;
      again.Open(file);
      EXPECT_TRUE(again.HasQueryDef("qryF5_GlazingProperties"));
      continue;
    }
    try {
      db.Open(2, file, false, c.readOnly, "");
      ADD_FAILURE() << "the database was taken";
    } catch (const DaoException& e) {
      const std::string text = e.Description();
      EXPECT_EQ(text.rfind("The file " + fs::canonical(file).string() + " cannot be used as an optical-data database: ",
                           0),
                0u)
          << text;
      EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
      EXPECT_EQ(text.find("not found in this collection"), std::string::npos) << text;
    }
    EXPECT_FALSE(db.IsOpen());
  }
}

TEST(TabDef, RenameOfAMissingColumnIsShownAndChangesNothing) {
  dbtest::TempFolder dir;
  const std::string file = dir.Blank().string();
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  DaoDatabase db;
  db.Open(file);
  CTabDef td(&db);
  td.Open("GapList");
  const short before = td.GetFieldCount();
  td.RenameField("NoSuchColumn", "Other");
  EXPECT_EQ(td.GetFieldCount(), before);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_FALSE(ui.CallsOf("MessageBox")[0].text.empty());

  td.RenameField("Keff_NoPillar", "Keff_PillarCell");
  EXPECT_EQ(td.GetFieldInfo(9).name, "Keff_PillarCell");
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
}

TEST(PrismoConnect, PasswordComesFromTheSettingsAndIsNotWrittenBack) {
  EXPECT_FALSE(RunningProgram().m_IniFile.HasKey("FENRIK7", "P5DatabasePassword"));
  EXPECT_EQ(GetPrismoConnectString(), ";pwd=ririvu");
  EXPECT_FALSE(RunningProgram().m_IniFile.HasKey("FENRIK7", "P5DatabasePassword"));
  RunningProgram().m_IniFile.SetString("FENRIK7", "P5DatabasePassword", "other");
  EXPECT_EQ(GetPrismoConnectString(), ";pwd=other");
  // The database keeps its connect string without the password.
  dbtest::TempFolder dir;
  const std::string file = dir.Blank().string();
  DaoDatabase db;
  db.Open(file, false, true, GetPrismoConnectString());
  EXPECT_EQ(db.GetConnect().find("other"), std::string::npos);
}
