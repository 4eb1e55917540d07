// The KORV update on a library and a KORV database the test builds: what is added, updated,
// kept and removed, the conflict questions, and that a cancel, a failure or a refused statement
// anywhere leaves the library file as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/RefusedStatement.h"
#include "platform/dao/DaoConnection.h"
#include "../support/SqliteDump.h"
#include "../support/TestLibraryDatabase.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoException.h"
#include "base/ScriptedUserInterface.h"
#include "database/F5Database.h"
#include "glzsys/GlzSysServices.h"
#include "libraries/GlassRS.h"
#include "libraries/PrismoDatabase.h"
#include "mainframe/KorvUpdate.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/PrismoImport.h"
#include "shading/ShadingServices.h"

namespace fs = std::filesystem;
using librecords::KorvChoices;
using librecords::KorvLists;
using librecords::KorvOutcome;
using librecords::KORVUpdater;
using librecords::KorvUpdateQuestions;

namespace {

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class KorvUpdate : public ::testing::Test {
 protected:
  testing_support::LibraryDb lib;
  CF5Database korv;
  fs::path korvFile = lib.dir.path / "korv.db";
  ScriptedUserInterface ui;
  ScopedUserInterface scoped{ui};

  KorvUpdate() {
    RegisterGlzSysServices();
    RunningProgram().m_strP5StandardsPath.clear();
    CreatePrismoDatabase(korvFile);
    korv.Open(2, korvFile.string(), false, false, "");
    SetPrismoDatabase(&korv);
    // The version table of a published KORV database: every row a dot-separated version.
    Korv("CREATE TABLE DatabaseInfo (Version_ID text(50))");
    for (const char* sql : {"INSERT INTO DatabaseInfo VALUES ('14.1')", "INSERT INTO DatabaseInfo VALUES ('not a version')",
                            "INSERT INTO DatabaseInfo VALUES ('14.2.3')", "INSERT INTO DatabaseInfo VALUES ('9.9.9')"})
      Korv(sql);
  }
  ~KorvUpdate() override {
    SetPrismoDatabase(nullptr);
    korv.Close();
  }

  void Korv(const std::string& sql) { korv.Execute(sql, fenrik::dao::dbFailOnError); }

  // A KORV record with flat spectra (T t, R r) and its checksum as KORV publishes it.
  void AddKorv(int glazingID, int nfrc, const std::string& name, float t, float r, const std::string& version = "14.2",
               int type = 2) {
    char sql[1024];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, "
                  "ManufacturerID, CoatingID, MaterialID, Acceptance, TIR, ef, eb, DataSourceID, Database_Version, "
                  "KORV_Checksum, GlazingTypeID, Hidden) VALUES (%d, '%s.dat', 'Product %s', %d, 4.0, 1.0, 1, 1, 1, "
                  "'#', 0.0, 0.84, 0.84, 1, '%s', 0, %d, No)",
                  glazingID, name.c_str(), name.c_str(), nfrc, version.c_str(), type);
    Korv(sql);
    SetSpectra(glazingID, t, r);
  }
  void SetSpectra(int glazingID, float t, float r) {
    Korv("DELETE FROM SpectralData WHERE GlazingID=" + std::to_string(glazingID));
    for (int k = 1; k <= 12; ++k) {
      char sql[512];
      std::snprintf(sql, sizeof sql,
                    "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, "
                    "Tb) VALUES (%d, %d, 1, %.9g, 0, %.9g, %.9g, %.9g, %.9g)",
                    glazingID, k, 0.3 + 2.2 * (k - 1) / 11.0, t, r, r, t);
      Korv(sql);
    }
    // The published checksum, by the program's own checksum over the row and its spectra.
    DaoRecordsetNfrc(glazingID);
  }
  void DaoRecordsetNfrc(int glazingID) {
    fenrik::dao::DaoRecordset rs(&korv);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT NFRC_ID FROM GlazingProperties WHERE GlazingID=" +
                                             std::to_string(glazingID));
    ASSERT_FALSE(rs.IsEOF());
    CGlassRS sum(&korv);
    sum.m_ID = rs.GetFieldValue(0).AsLong();
    Korv("UPDATE GlazingProperties SET KORV_Checksum=" + std::to_string(sum.CalcChecksum()) +
         " WHERE GlazingID=" + std::to_string(glazingID));
  }
  void AddState(int parentGlazing, int index, int stateGlazing, float value) {
    Korv("INSERT INTO Chromogenics (ParentID, [Index], GlzID, PropertyValue, PropertyType, GlazingTypeID) VALUES (" +
         std::to_string(parentGlazing) + ", " + std::to_string(index) + ", " + std::to_string(stateGlazing) + ", " +
         std::to_string(value) + ", 'Voltage', 9)");
  }

  // Runs the update with scripted answers; the conflict answers are taken in order.
  librecords::KorvUpdateResult Update(std::optional<KorvChoices> choices, std::vector<int> conflictAnswers = {},
                                      int cancelAtStep = -1, KorvLists* seen = nullptr) {
    KorvUpdateQuestions q;
    int steps = 0;
    q.progress = [&, cancelAtStep](const std::string&, double) { return cancelAtStep < 0 || ++steps < cancelAtStep; };
    q.confirm = [&](const std::string&, const KorvLists& lists) {
      if (seen) *seen = lists;
      return choices;
    };
    q.askConflict = [&](const std::string&) {
      const int a = conflictAnswers.empty() ? 0 : conflictAnswers.front();
      if (!conflictAnswers.empty()) conflictAnswers.erase(conflictAnswers.begin());
      return a;
    };
    return KORVUpdater(lib.db, korv, q).Run();
  }
  std::string Text(const std::string& sql) { return lib.Text(sql); }
  long long Count(const std::string& sql) { return lib.Count(sql); }
  std::string LibraryBytes() { return FileBytes(lib.dir.path / "lib.db"); }
  // A statement the library's SQL dialect has no words for, on a connection of its own.
  void RawSql(const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((lib.dir.path / "lib.db").string().c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
};

TEST(KorvVersion, ParseVersionReadsUpToThreeWholeNumbers) {
  struct Case {
    const char* text;
    const char* version;  // nullptr: not a version
  };
  for (const Case& c : {Case{"14.1.2", "14.1.2"}, Case{"14", "14.0.0"}, Case{"14.2", "14.2.0"},
                        Case{"14.2.3.9", "14.2.3"}, Case{"", nullptr}, Case{"14.x", nullptr}, Case{"-1.2.3", nullptr},
                        Case{"v14.1", nullptr}}) {
    SCOPED_TRACE(c.text);
    const auto v = KORVUpdater::ParseVersion(c.text);
    ASSERT_EQ(v.has_value(), c.version != nullptr);
    if (v) EXPECT_EQ(v->ToString(), c.version);
  }
}

// Imports of the update are of the standard (KORV) database for as long as the updater lives;
// the user's choice of optical-data database is back afterwards.
TEST_F(KorvUpdate, TheStandardDatabaseIsChosenWhileTheUpdaterLives) {
  const int saved = RunningProgram().m_iP5DBChoice;
  RunningProgram().m_iP5DBChoice = 1;
  int during = -1;
  {
    KORVUpdater updater(lib.db, korv);
    during = RunningProgram().m_iP5DBChoice;
    updater.Run();
  }
  EXPECT_EQ(during, 0);
  EXPECT_EQ(RunningProgram().m_iP5DBChoice, 1);
  RunningProgram().m_iP5DBChoice = saved;
}

TEST_F(KorvUpdate, VersionIsTheHighestReadableOne) {
  EXPECT_EQ(KORVUpdater::GetKorvVersion(korv), "14.2.3");
  Korv("DELETE FROM DatabaseInfo WHERE Version_ID <> 'not a version'");
  EXPECT_EQ(KORVUpdater::GetKorvVersion(korv), "");
  // Without a version nothing is touched and the update says so.
  AddKorv(1, 101, "clear", 0.83f, 0.08f);
  const std::string before = LibraryBytes();
  const auto result = Update(KorvChoices{true, true, true});
  EXPECT_EQ(result.outcome, KorvOutcome::Failed);
  EXPECT_NE(result.message.find("no version"), std::string::npos) << result.message;
  EXPECT_TRUE(LibraryBytes() == before);
}

TEST_F(KorvUpdate, AddsUpdatesRemovesAndKeepsWhatItShould) {
  // KORV: a clear glass, a tinted glass, a switchable glass (3 states: itself and two more
  // records), and the ID of a user's own glass.
  AddKorv(1, 101, "clear", 0.83f, 0.08f);
  AddKorv(2, 102, "tinted", 0.45f, 0.06f);
  AddKorv(3, 103, "ec-light", 0.60f, 0.10f, "14.2", 9);
  AddKorv(4, 104, "ec-mid", 0.30f, 0.10f, "14.2", 9);
  AddKorv(5, 105, "ec-dark", 0.05f, 0.10f, "14.2", 9);
  AddState(3, 0, 3, 0.0f);
  AddState(3, 1, 4, 1.5f);
  AddState(3, 2, 5, 3.0f);
  AddKorv(6, 106, "theirs", 0.70f, 0.07f);
  // The library: the user's glass 106, a withdrawn KORV glass 190 with its optical data, and a
  // user glass 5 that KORV does not know.
  lib.Run("INSERT INTO Glass (ID, Status, Name, ProductName, Source, SpectralData) VALUES (106, 0, 'Mine', 'My own', "
          "'User', 0)");
  lib.Run("INSERT INTO Glass (ID, Status, Name, ProductName, Source, SpectralData) VALUES (190, 256, 'Old', 'Gone', "
          "'KORV v13.0', 1)");
  lib.Run("INSERT INTO GlazingProperties (NFRC_ID, ProductName) VALUES (190, 'Gone')");
  lib.Run("INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, T, Rf, Rb) SELECT GlazingID, "
          "1, 1, 0.5, 0.5, 0.1, 0.1 FROM GlazingProperties WHERE NFRC_ID=190");
  lib.Run("INSERT INTO Glass (ID, Status, Name, Source, SpectralData) VALUES (5, 0, 'Plain user glass', 'User', 0)");

  KorvLists lists;
  auto result = Update(KorvChoices{true, true, true}, {0}, -1, &lists);
  ASSERT_EQ(result.outcome, KorvOutcome::Updated) << result.message;
  EXPECT_EQ(lists.added, (std::vector<std::int32_t>{101, 102, 103, 104, 105}));
  EXPECT_EQ(lists.removed, std::vector<std::int32_t>{190});
  EXPECT_TRUE(lists.changed.empty());
  EXPECT_EQ(lists.conflicts, std::vector<std::int32_t>{106});
  EXPECT_EQ(result.message,
            "Local database successfully updated to KORV version 14.2.3.\n\n5 records added \n1 records removed \n"
            "0 records updated, and 1 records skipped.");
  // Added: named from KORV, protected, KORV-sourced, optical values calculated from the spectra.
  EXPECT_EQ(Text("SELECT Name FROM Glass WHERE ID=102"), "tinted.dat");
  EXPECT_EQ(Text("SELECT Source FROM Glass WHERE ID=102"), "KORV v14.2");
  EXPECT_EQ(std::stoi(Text("SELECT Status FROM Glass WHERE ID=102")) & 0x100, 0x100);
  EXPECT_NEAR(std::stod(Text("SELECT Tsol FROM Glass WHERE ID=102")), 0.45, 1e-3);
  EXPECT_NEAR(std::stod(Text("SELECT Tsol FROM Glass WHERE ID=101")), 0.83, 1e-3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData s JOIN GlazingProperties g ON s.GlazingID=g.GlazingID WHERE "
                  "g.NFRC_ID=101"),
            12);
  // The switchable glass: three Chromogenics rows of its own glazing, pointing at the states.
  const std::string parent = Text("SELECT GlazingID FROM GlazingProperties WHERE NFRC_ID=103");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Chromogenics WHERE ParentID=" + parent), 3);
  EXPECT_EQ(Text("SELECT GlzID FROM Chromogenics WHERE ParentID=" + parent + " AND [Index]=2"),
            Text("SELECT GlazingID FROM GlazingProperties WHERE NFRC_ID=105"));
  // Kept: the user's conflicting glass (answered No) and the glass KORV does not know.
  EXPECT_EQ(Text("SELECT Name FROM Glass WHERE ID=106"), "Mine");
  EXPECT_EQ(Text("SELECT Name FROM Glass WHERE ID=5"), "Plain user glass");
  // Removed with its optical data.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=190"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlazingProperties WHERE NFRC_ID=190"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE Wavelength=0.5 AND T=0.5"), 0);

  // Nothing more to do but the conflict.
  result = Update(KorvChoices{true, true, true}, {0}, -1, &lists);
  EXPECT_EQ(lists.conflicts, std::vector<std::int32_t>{106});
  EXPECT_TRUE(lists.added.empty() && lists.changed.empty() && lists.removed.empty());

  // KORV moves on: tinted changes its data, clear only its version, a new glass comes, the
  // switchable glass is withdrawn with its states.
  SetSpectra(2, 0.40f, 0.06f);
  Korv("UPDATE GlazingProperties SET Database_Version='14.3' WHERE NFRC_ID=101");
  AddKorv(7, 107, "new", 0.75f, 0.07f);
  Korv("DELETE FROM Chromogenics");
  Korv("DELETE FROM GlazingProperties WHERE NFRC_ID IN (103, 104, 105)");

  // Cancel in the dialog, and Cancel during any scan or pass: the file is as it was.
  const std::string before = LibraryBytes();
  result = Update(std::nullopt, {}, -1, &lists);
  EXPECT_EQ(result.outcome, KorvOutcome::Cancelled);
  EXPECT_EQ(result.message, "Update canceled.  Changes have been rolled-back to previous state.");
  EXPECT_EQ(lists.changed, (std::vector<std::int32_t>{101, 102}));
  EXPECT_EQ(lists.added, std::vector<std::int32_t>{107});
  EXPECT_EQ(lists.removed, (std::vector<std::int32_t>{103, 104, 105}));
  EXPECT_TRUE(LibraryBytes() == before);
  for (int step : {2, 12, 20, 24, 27, 35, 40}) {
    SCOPED_TRACE(step);
    result = Update(KorvChoices{true, true, true}, {0}, step);
    EXPECT_EQ(result.outcome, KorvOutcome::Cancelled);
    EXPECT_TRUE(LibraryBytes() == before);
  }
  // Cancel in a conflict question.
  result = Update(KorvChoices{true, true, true}, {-1});
  EXPECT_EQ(result.outcome, KorvOutcome::Cancelled);
  EXPECT_TRUE(LibraryBytes() == before);

  // A failure while the chromogenic states are written fails the whole update: nothing of
  // the run stays, and it does not say "successfully". Here the library refuses every new
  // Chromogenics row.
  RawSql("CREATE TRIGGER refuse_states BEFORE INSERT ON Chromogenics BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const std::string armed = LibraryBytes();
  AddKorv(8, 108, "ec2-light", 0.6f, 0.1f, "14.3", 9);
  AddKorv(9, 109, "ec2-dark", 0.1f, 0.1f, "14.3", 9);
  AddState(8, 0, 8, 0.0f);
  AddState(8, 1, 9, 2.0f);
  result = Update(KorvChoices{true, true, true}, {0});
  EXPECT_EQ(result.outcome, KorvOutcome::Failed);
  EXPECT_EQ(result.message.find("successfully"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("rolled-back"), std::string::npos) << result.message;
  EXPECT_TRUE(LibraryBytes() == armed);
  RawSql("DROP TRIGGER refuse_states");
  Korv("DELETE FROM Chromogenics WHERE ParentID=8");
  Korv("DELETE FROM GlazingProperties WHERE NFRC_ID IN (108, 109)");

  // Only update and remove chosen; the conflict replaced this time.
  result = Update(KorvChoices{false, true, true}, {1});
  ASSERT_EQ(result.outcome, KorvOutcome::Updated) << result.message;
  EXPECT_EQ(result.message,
            "Local database successfully updated to KORV version 14.2.3.\n\n3 records removed \n"
            "3 records updated, and 0 records skipped.");
  EXPECT_NEAR(std::stod(Text("SELECT Tsol FROM Glass WHERE ID=102")), 0.40, 1e-3);
  EXPECT_EQ(Text("SELECT Source FROM Glass WHERE ID=101"), "KORV v14.3");
  EXPECT_EQ(Text("SELECT Name FROM Glass WHERE ID=106"), "theirs.dat");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID IN (103, 104, 105)"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Chromogenics"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=107"), 0);  // add was not chosen
  // The changed records now match KORV's checksums: nothing is listed as changed any more.
  result = Update(KorvChoices{true, true, true}, {}, -1, &lists);
  EXPECT_TRUE(lists.changed.empty());
  EXPECT_TRUE(lists.conflicts.empty());
  EXPECT_EQ(lists.added, std::vector<std::int32_t>{107});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=107"), 1);
  result = Update(KorvChoices{true, true, true});
  EXPECT_EQ(result.outcome, KorvOutcome::UpToDate);
  EXPECT_EQ(result.message, "Your glass library is up to date (14.2.3).  No updates need to be performed.");
}

TEST_F(KorvUpdate, YesToAllReplacesEveryLaterConflictWithoutAsking) {
  const char* const names[] = {"k0", "k1", "k2"};
  for (int i = 0; i < 3; ++i) {
    AddKorv(10 + i, 110 + i, names[i], 0.8f, 0.08f);
    lib.Run("INSERT INTO Glass (ID, Status, Name, Source) VALUES (" + std::to_string(110 + i) + ", 0, 'user', 'User')");
  }
  KorvUpdateQuestions q;
  int asked = 0;
  q.askConflict = [&](const std::string& text) {
    ++asked;
    EXPECT_NE(text.find("Existing: 110 user"), std::string::npos) << text;
    EXPECT_NE(text.find("Replace with: 110 k0.dat Product k0"), std::string::npos) << text;
    return 2;
  };
  q.confirm = [](const std::string&, const KorvLists& lists) {
    // Conflicts alone: update starts unticked, the user ticks it.
    EXPECT_TRUE(lists.changed.empty());
    return std::optional<KorvChoices>(KorvChoices{false, true, false});
  };
  const auto result = KORVUpdater(lib.db, korv, q).Run();
  ASSERT_EQ(result.outcome, KorvOutcome::Updated) << result.message;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE Source='KORV v14.2' AND ID BETWEEN 110 AND 112"), 3);
}

// The engine's lock limit (dbMaxLocksPerFile) is 50000 rows while the update runs and 9500 after
// every way out of it: up to date, updated, cancelled in a scan, cancelled at the question, and
// failed.
TEST_F(KorvUpdate, TheLockLimitIsRaisedForTheRunAndSetBackAfterEveryWayOut) {
  using fenrik::dao::DaoEngine::GetOption;
  using fenrik::dao::DaoEngine::SetOption;
  using fenrik::dao::dbMaxLocksPerFile;
  AddKorv(1, 101, "clear", 0.83f, 0.08f);
  struct Case {
    const char* name;
    std::function<std::optional<KorvChoices>()> answer;  // at the confirmation
    int cancelAtStep;
    KorvOutcome outcome;
  };
  const std::vector<Case> cases = {
      {"updated", [] { return KorvChoices{true, true, true}; }, -1, KorvOutcome::Updated},
      {"up to date", [] { return KorvChoices{true, true, true}; }, -1, KorvOutcome::UpToDate},
      {"cancelled in a scan", [] { return KorvChoices{true, true, true}; }, 1, KorvOutcome::Cancelled},
      {"cancelled at the question", [] { return std::optional<KorvChoices>(); }, -1, KorvOutcome::Cancelled},
      {"failed", []() -> std::optional<KorvChoices> { throw std::runtime_error("disk full"); }, -1, KorvOutcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) != "up to date") {
      // Something to do again: the record withdrawn from the library.
      lib.Run("DELETE FROM Glass WHERE ID = 101");
      lib.Run("DELETE FROM GlazingProperties WHERE NFRC_ID = 101");
    }
    SetOption(dbMaxLocksPerFile, 777);
    std::vector<std::int32_t> seen;
    KorvUpdateQuestions q;
    int steps = 0;
    q.progress = [&](const std::string&, double) {
      seen.push_back(GetOption(dbMaxLocksPerFile));
      return c.cancelAtStep < 0 || ++steps < c.cancelAtStep;
    };
    q.confirm = [&](const std::string&, const KorvLists&) {
      seen.push_back(GetOption(dbMaxLocksPerFile));
      return c.answer();
    };
    const auto result = KORVUpdater(lib.db, korv, q).Run();
    EXPECT_EQ(result.outcome, c.outcome) << result.message;
    ASSERT_FALSE(seen.empty());
    for (std::int32_t during : seen) EXPECT_EQ(during, fenrik::dao::DaoEngine::kUnlimitedLocksPerFile);
    EXPECT_EQ(GetOption(dbMaxLocksPerFile), 9500);
  }
  SetOption(dbMaxLocksPerFile, 9500);
}

// An update whose one transaction changes far more rows than any lock limit the engine had
// (six KORV glasses of 9,000 spectral rows each: 54,000 rows to copy, beyond 50,000 and the
// usual 9500) adds every glass whole, and the limit is back at 9500 afterwards.
TEST_F(KorvUpdate, AnUpdateOfManyRowsIsAppliedWhole) {
  constexpr int kRows = 9000;
  for (int g = 1; g <= 6; ++g) AddKorv(g, 100 + g, "glass" + std::to_string(g), 0.50f + 0.05f * g, 0.08f);
  {
    // The spectra written beside the program: quicker than a statement a row.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(korvFile.string().c_str(), &raw), SQLITE_OK);
    const std::string sql =
        "BEGIN; DELETE FROM SpectralData; "
        "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < " + std::to_string(kRows) + ") "
        "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, Tb) "
        "SELECT g.GlazingID, k.n, 1, 0.3 + 2.2 * (k.n - 1) / " + std::to_string(kRows - 1) +
        ".0, 0, 0.6, 0.08, 0.08, 0.6 FROM GlazingProperties g, k; COMMIT;";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
  for (int g = 1; g <= 6; ++g) DaoRecordsetNfrc(g);
  std::string shown;
  KorvUpdateQuestions q;
  q.message = [&](const std::string& text) { shown = text; };
  const auto added = KORVUpdater(lib.db, korv, q).Run();
  EXPECT_EQ(added.outcome, KorvOutcome::Updated) << added.message << shown;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID BETWEEN 101 AND 106"), 6);
  EXPECT_GE(Count("SELECT COUNT(*) FROM SpectralData"), 6 * kRows) << "every spectrum copied whole";
  EXPECT_EQ(fenrik::dao::DaoEngine::GetOption(fenrik::dao::dbMaxLocksPerFile), 9500);
}

// A failure in the middle of a run (here: thrown where the user confirms the update) rolls the
// library back and ends with the message and the log line of its kind: a database error with
// its source, the lock limit of one transaction, any other error, and one of no known kind.
TEST_F(KorvUpdate, EveryKindOfFailureIsRolledBackReportedAndLogged) {
  AddKorv(1, 101, "clear", 0.83f, 0.08f);
  const fs::path log = lib.dir.path / "korv-update.log";
  const bool savedLogging = thePreferences.CreateLogFile;
  const std::string savedLog = GetLogPathOverride();
  thePreferences.CreateLogFile = true;
  SetLogPathOverride(log.string());
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string message, logLine;
  };
  const std::string contact = "Changes have been rolled-back to previous state.  Please contact VARN technical support at: ";
  const std::vector<Case> cases = {
      {"database error", [] { throw fenrik::dao::DaoException(3022, "Duplicate key", "DAO.Recordset"); },
       "Error trying to update KORV.  Error: Duplicate key Source: DAO.Recordset " + contact,
       "CDaoException thrown in KORV update.  Database was open = 1 m_lErrorCode = 3022 m_strDescription = "
       "Duplicate key Source: DAO.Recordset"},
      {"lock limit", [] { throw fenrik::dao::DaoException(3052, "File sharing lock count exceeded", "DAO.Workspace"); },
       "Error trying to update KORV. Exceeded maximum number of KORV records that can be updated at one time.  " +
           contact,
       "m_lErrorCode = 3052"},
      {"standard error", [] { throw std::runtime_error("disk full"); },
       "Error trying to update KORV.  disk full  " + contact,
       "std::exception thrown in KORV update.  Database was open = 1 what = disk full"},
      {"unknown error", [] { throw 42; }, "Error trying to update KORV.  " + contact,
       "Unknown error in KORV update.  Database was open = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = LibraryBytes();
    KorvUpdateQuestions q;
    std::string shown;
    q.confirm = [&](const std::string&, const KorvLists&) -> std::optional<KorvChoices> {
      c.fail();
      return std::nullopt;
    };
    q.message = [&](const std::string& text) { shown = text; };
    const auto result = KORVUpdater(lib.db, korv, q).Run();
    EXPECT_EQ(result.outcome, KorvOutcome::Failed);
    EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=101"), 0);
    EXPECT_TRUE(LibraryBytes() == before);
    CloseCachedLogHandles();
    std::ifstream in(log);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find(c.logLine), std::string::npos) << written;
  }
  SetLogPathOverride(savedLog);
  thePreferences.CreateLogFile = savedLogging;
  CloseCachedLogHandles();
}

}  // namespace

// Importing from the optical-data database: the same fixture file serves as the PRISMO
// database of the program.
namespace {

class PrismoImport : public KorvUpdate {
 protected:
  PrismoImport() {
    AddKorv(1, 101, "clear", 0.83f, 0.08f);
    AddKorv(2, 102, "tinted", 0.45f, 0.06f);
    AddKorv(3, 103, "ec-light", 0.60f, 0.10f, "14.2", 9);
    AddKorv(4, 104, "ec-mid", 0.30f, 0.10f, "14.2", 9);
    AddKorv(5, 105, "ec-dark", 0.05f, 0.10f, "14.2", 9);
    AddState(3, 0, 3, 0.0f);
    AddState(3, 1, 4, 1.5f);
    AddState(3, 2, 5, 3.0f);
    RunningProgram().m_iP5DBChoice = 0;
  }
  ~PrismoImport() override { RunningProgram().m_iP5DBChoice = savedChoice; }
  int savedChoice = RunningProgram().m_iP5DBChoice;
};

TEST_F(PrismoImport, StandardDatabaseKeepsTheIdsAndBringsChromogenicStates) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> chosen;
    std::vector<std::int32_t> imported;  // the chosen records' import order
  };
  const Case cases[] = {
      {"plain and switchable", {101, 103}, {101, 103}},
      {"one state brings its parent and the other states", {104}, {104, 103}},
      {"unknown IDs are skipped", {999, 102}, {102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib.Run("DELETE FROM Glass WHERE ID > 0");
    lib.Run("DELETE FROM GlazingProperties WHERE NFRC_ID > 0");
    lib.Run("DELETE FROM Chromogenics");
    const auto result = librecords::ImportRecordsFromPrismo(lib.db, korv, c.chosen);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.imported, c.imported);
    for (std::int32_t id : c.imported) {
      EXPECT_EQ(Text("SELECT Source FROM Glass WHERE ID=" + std::to_string(id)), "KORV v14.2");
      EXPECT_EQ(std::stoi(Text("SELECT Status FROM Glass WHERE ID=" + std::to_string(id))) & 0x100, 0x100);
    }
    const bool switchable = std::find(c.imported.begin(), c.imported.end(), 103) != c.imported.end();
    if (switchable) {
      EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID IN (103, 104, 105)"), 3);
      const std::string parent = Text("SELECT GlazingID FROM GlazingProperties WHERE NFRC_ID=103");
      EXPECT_EQ(Count("SELECT COUNT(*) FROM Chromogenics WHERE ParentID=" + parent), 3);
      EXPECT_NEAR(std::stod(Text("SELECT Tsol FROM Glass WHERE ID=105")), 0.05, 1e-3);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=999"), 0);
  }
}

TEST_F(PrismoImport, UserDatabaseAsksOneIdAndCountsOnFromIt) {
  RunningProgram().m_iP5DBChoice = 1;
  librecords::CopyQuestions q;
  int asked = 0;
  q.askNewID = [&](int type, const std::string& prompt, std::int32_t proposed) {
    ++asked;
    EXPECT_EQ(type, kLibGlass);
    EXPECT_EQ(prompt, "You need to define an ID for Prismo User database records.");
    EXPECT_EQ(proposed, 101);
    return 500;
  };
  const auto result = librecords::ImportRecordsFromPrismo(lib.db, korv, {101, 102, 101}, q);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(result.imported, (std::vector<std::int32_t>{500, 501}));
  EXPECT_EQ(Text("SELECT Name FROM Glass WHERE ID=501"), "tinted.dat");
  // Records of the user database are not KORV's: not protected.
  EXPECT_EQ(std::stoi(Text("SELECT Status FROM Glass WHERE ID=500")) & 0x100, 0);
  EXPECT_NEAR(std::stod(Text("SELECT Tsol FROM Glass WHERE ID=501")), 0.45, 1e-3);
}

TEST_F(PrismoImport, AnExistingRecordIsReplacedOnlyWhenTheAnswerIsYes) {
  for (int answer : {0, 1, -1}) {
    SCOPED_TRACE(answer);
    lib.Run("DELETE FROM Glass WHERE ID > 0");
    lib.Run("INSERT INTO Glass (ID, Status, Name, Source) VALUES (102, 0, 'Mine', 'User')");
    librecords::CopyQuestions q;
    std::string question;
    q.askOverwrite = [&](const std::string& text) {
      question = text;
      return answer;
    };
    const auto result = librecords::ImportRecordsFromPrismo(lib.db, korv, {102, 101}, q);
    EXPECT_EQ(question, "Record 102 already exists. Overwrite it?");
    EXPECT_EQ(Text("SELECT Name FROM Glass WHERE ID=102"), answer == 1 ? "tinted.dat" : "Mine");
    // Cancel ends the run; No skips the record only.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=101"), answer < 0 ? 0 : 1);
    EXPECT_EQ(result.stopped, answer < 0);
  }
}

// A damaged optical-data file: its spectra table is gone. The first record cannot be
// imported, so nothing is written and the run stops; the library file is unchanged.
TEST_F(PrismoImport, ADamagedFileChangesNothing) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(korvFile.string().c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE SpectralData", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  const std::string before = LibraryBytes();
  const auto result = librecords::ImportRecordsFromPrismo(lib.db, korv, {101, 103});
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.imported.empty());
  EXPECT_TRUE(LibraryBytes() == before);
  EXPECT_FALSE(ui.CallsOf("MessageBox").empty());
  // A file that is no database at all cannot be opened as one.
  const fs::path junk = lib.dir.path / "junk.mdb";
  std::ofstream(junk) << "this is not a database file, only some text that pretends to be one";
  CF5Database other;
  EXPECT_ANY_THROW(other.Open(2, junk.string(), false, true, ""));
  EXPECT_TRUE(LibraryBytes() == before);
}

// Shade materials come from the same database into their own table: diffusing (Specularity 1),
// their optical values calculated from the spectra, never a chromogenic state with them, never
// over a glass of the same ID, and an existing one replaced only after Yes.
TEST_F(PrismoImport, ShadeMaterialsComeInAsDiffusingRecordsOfTheirOwnTable) {
  fenrik::shading::RegisterShadingServices();
  lib.Run("INSERT INTO Glass (ID, Status, Name, Source) VALUES (101, 0, 'My glass', 'User')");
  lib.Run("INSERT INTO ShadeMaterial (ID, Status, Name, Source, Specularity) VALUES (104, 0, 'My sheet', 'User', 0)");
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    librecords::CopyQuestions q;
    std::vector<std::string> questions;
    q.askOverwrite = [&](const std::string& text) {
      questions.push_back(text);
      return answer;
    };
    const auto result = librecords::ImportRecordsFromPrismo(lib.db, korv, {101, 102, 103, 104}, q, kLibShadeMaterial);
    EXPECT_FALSE(result.stopped);
    // The second run finds the first run's records as well.
    std::vector<std::string> asked;
    for (int id : answer ? std::vector<int>{102, 103, 104} : std::vector<int>{104})
      asked.push_back("Record " + std::to_string(id) + " already exists. Overwrite it?");
    EXPECT_EQ(questions, asked);
    // 101 belongs to a glass of the library: neither record changes.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ShadeMaterial WHERE ID=101"), 0);
    EXPECT_EQ(Text("SELECT Name FROM Glass WHERE ID=101"), "My glass");
    const std::vector<std::int32_t> written = answer ? std::vector<std::int32_t>{102, 103, 104}
                                                     : std::vector<std::int32_t>{102, 103};
    EXPECT_EQ(result.imported, written);
    struct Expect {
      int id;
      double t;
    };
    for (const Expect& e : {Expect{102, 0.45}, Expect{103, 0.60}, Expect{104, 0.30}}) {
      if (e.id == 104 && !answer) continue;
      SCOPED_TRACE(e.id);
      const std::string where = " FROM ShadeMaterial WHERE ID=" + std::to_string(e.id);
      EXPECT_EQ(Text("SELECT Specularity" + where), "1");
      EXPECT_EQ(Text("SELECT SpectralData" + where), "1");
      EXPECT_EQ(Text("SELECT Source" + where), "KORV v14.2");
      EXPECT_EQ(std::stoi(Text("SELECT Status" + where)) & 0x100, 0x100);
      EXPECT_NEAR(std::stod(Text("SELECT Tsol1_d" + where)), e.t, 1e-3);
      EXPECT_NEAR(std::stod(Text("SELECT Rsol1_d" + where)), 0.10 - (e.id == 102 ? 0.04 : 0.0), 1e-3);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID=(SELECT GlazingID FROM GlazingProperties "
                      "WHERE NFRC_ID=" + std::to_string(e.id) + ")"),
                12);
    }
    if (!answer) {
      EXPECT_EQ(Text("SELECT Name FROM ShadeMaterial WHERE ID=104"), "My sheet");
    }
    // The switchable record 103 brings no states: no glass records, no Chromogenics rows.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID IN (103, 104, 105)"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Chromogenics"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ShadeMaterial WHERE ID=105"), 0);
  }
}

// A damaged optical-data file or a cancelled question leaves the shade-material library as it
// was, byte for byte.
TEST_F(PrismoImport, ShadeMaterialImportThatFailsOrIsCancelledChangesNothing) {
  fenrik::shading::RegisterShadingServices();
  lib.Run("INSERT INTO ShadeMaterial (ID, Status, Name, Source, Specularity) VALUES (102, 0, 'My sheet', 'User', 0)");
  const std::string before = LibraryBytes();
  librecords::CopyQuestions q;
  q.askOverwrite = [](const std::string&) { return -1; };
  auto result = librecords::ImportRecordsFromPrismo(lib.db, korv, {102, 101}, q, kLibShadeMaterial);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.imported.empty());
  EXPECT_TRUE(LibraryBytes() == before);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(korvFile.string().c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE SpectralData", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  result = librecords::ImportRecordsFromPrismo(lib.db, korv, {101, 102}, {}, kLibShadeMaterial);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.imported.empty());
  EXPECT_TRUE(LibraryBytes() == before);
}

// A fritted glass: its own front spectra, the back transmittance of the layer chosen for Tb,
// Specularity 5. A Tb layer that is not in the database keeps nothing of the frit.
TEST_F(PrismoImport, AFritTakesItsBackTransmittanceFromTheChosenLayer) {
  const std::string before = LibraryBytes();
  auto result = librecords::ImportFritFromPrismo(lib.db, korv, 102, 999);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(LibraryBytes() == before);

  result = librecords::ImportFritFromPrismo(lib.db, korv, 102, 101);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.imported, (std::vector<std::int32_t>{102}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID=101"), 0);
  EXPECT_EQ(Text("SELECT Specularity FROM Glass WHERE ID=102"), "5");
  const std::string glazing = Text("SELECT GlazingID FROM GlazingProperties WHERE NFRC_ID=102");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID=" + glazing), 12);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID=" + glazing + " AND ABS(Tb - 0.83) < 1e-6"), 12);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID=" + glazing + " AND ABS(T - 0.45) < 1e-6"), 12);
  EXPECT_NEAR(std::stod(Text("SELECT Tsol FROM Glass WHERE ID=102")), 0.45, 1e-3);
  EXPECT_NEAR(std::stod(Text("SELECT Tsol2 FROM Glass WHERE ID=102")), 0.83, 1e-3);
}

}  // namespace

// The KORV update and the import of an optical-data record, refused at any statement that writes
// a row of the library: each fails, closes its transaction, and leaves every row as it was.
TEST_F(PrismoImport, AnUpdateOrImportRefusedAtAnyStatementLeavesTheLibraryAsItWas) {
  // The library holds a withdrawn KORV glass the update removes and a user's glass it replaces.
  lib.Run("INSERT INTO Glass (ID, Status, Name, ProductName, Source, SpectralData) VALUES (190, 256, 'Old', 'Gone', "
          "'KORV v13.0', 1)");
  lib.Run("INSERT INTO GlazingProperties (NFRC_ID, ProductName) VALUES (190, 'Gone')");
  lib.Run("INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, T, Rf, Rb) SELECT GlazingID, "
          "1, 1, 0.5, 0.5, 0.1, 0.1 FROM GlazingProperties WHERE NFRC_ID=190");
  lib.Run("INSERT INTO Glass (ID, Status, Name, Source, SpectralData) VALUES (102, 0, 'Mine', 'User', 0)");
  struct Command {
    const char* what;
    std::function<void()> run;
  };
  const auto import = [&](std::vector<std::int32_t> ids) {
    librecords::CopyQuestions q;
    q.askOverwrite = [](const std::string&) { return 1; };
    librecords::ImportRecordsFromPrismo(lib.db, korv, ids, q);
  };
  const Command commands[] = {
      {"the KORV update, the conflict replaced", [&] { Update(KorvChoices{true, true, true}, {1}); }},
      // The import is whole for each record: a switchable glass comes with its states.
      {"the import of a glass over the user's", [&] { import({102}); }},
      {"the import of a switchable glass", [&] { import({103}); }},
  };
  const fs::path file = lib.dir.path / "lib.db";
  const fs::path pristine = lib.dir.path / "pristine.db";
  lib.db.Close();
  fs::copy_file(file, pristine);
  const auto fresh = [&] {
    if (lib.db.IsOpen()) lib.db.Close();
    fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
    lib.db.fenrik::dao::DaoDatabase::Open(file.string());
  };
  const std::vector<std::string> before = testing_support::SqliteDump(pristine);
  for (const Command& c : commands) {
    SCOPED_TRACE(c.what);
    fresh();
    std::set<int> statements;
    {
      testing_support::RefusedStatement rule(lib.db.Connection()->Db());
      rule.Arm(0);
      c.run();
      statements = rule.RowWritingStatements();
    }
    lib.db.Close();
    ASSERT_FALSE(testing_support::SqliteDump(file) == before) << "the command changed nothing";
    ASSERT_FALSE(statements.empty());
    for (int nth : statements) {
      fresh();
      std::string text;
      {
        testing_support::RefusedStatement rule(lib.db.Connection()->Db());
        rule.Arm(nth);
        try {
          c.run();
        } catch (const std::exception&) {
          // What the refused command left is what counts.
        }
        ASSERT_TRUE(rule.Refused()) << nth;
        text = rule.Text(nth);
      }
      SCOPED_TRACE("statement " + std::to_string(nth) + " refused: " + text);
      EXPECT_EQ(lib.db.TransactionDepth(), 0) << "a transaction was left open";
      lib.db.Close();
      EXPECT_TRUE(testing_support::SqliteDump(file) == before);
    }
  }
  lib.db.fenrik::dao::DaoDatabase::Open(file.string());
}
