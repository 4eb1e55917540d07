// Every command of the lists that writes more than one statement (New, Copy, Delete, Calc,
// Export, Import) is whole or does nothing: run against a library whose table rule refuses the
// Nth statement that writes a row, for every N the command reaches, it fails and leaves a full
// dump of the library (and of the library it writes to) as it was; a refused calculation
// changes no row but the out-of-date bit it sets.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LibraryFixture.h"
#include "RefusedStatement.h"
#include "SqliteDump.h"
#include "database/SchemaV59.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/GapPropertiesTable.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"
#include "platform/dao/DaoConnection.h"
#include "platform/dao/DaoDatabase.h"

using mainframe_test::LibraryFixture;
using testing_support::RefusedStatement;

namespace {

namespace fs = std::filesystem;

// Rows the fixture's library lacks that the commands below reach: a gap with its mixture rows, a
// window with frame and divider rows, a glazing system with deflection rows, a shading layer
// with its device row and material.
void AddRecords(fenrik::dao::DaoDatabase& db) {
  for (const char* sql : {
           "INSERT INTO gap (ID,Name,nGasses,Vacuum,PillarID,Status) VALUES (60,'Argon mix',2,0,0,0)",
           "INSERT INTO GapMixtures (ParentID,[Index],GapID,Percentage) VALUES (60,1,1,90)",
           "INSERT INTO GapMixtures (ParentID,[Index],GapID,Percentage) VALUES (60,2,2,10)",
           "INSERT INTO frame (ID,Name,Uval,Status) VALUES (1,'Wood',2.3,0)",
           "INSERT INTO frame (ID,Name,Uval,Status) VALUES (4,'Alu sill',5.1,0)",
           "INSERT INTO divider (ID,Name,Status) VALUES (9,'Muntin',0)",
           "INSERT INTO FrameList ([ParentID],[Index],[FrameID]) VALUES (1,2,4)",
           "INSERT INTO DividerList ([ParentID],[Index],[DividerID],[NHorizontal],[NVertical]) VALUES (1,1,9,1,1)",
           "INSERT INTO ShadeMaterial (ID,Name,Status) VALUES (7,'Slat white',0)",
           "INSERT INTO ShadingLayer (ID,Name,Type,ShadeMaterialID,Status) VALUES (5,'Blind',0,7,0)",
           "INSERT INTO VenetianBlinds (ID,SlatWidth,SlatSpacing,SlatTilt) VALUES (5,16,12,45)",
           "UPDATE GlzSys SET ModelOptions = 1 WHERE ID = 2",
           "INSERT INTO DeflectionInput (ID,InputType) VALUES (2,0)",
           "INSERT INTO DeflectionInputPressureTemp (ID) VALUES (2)",
           "INSERT INTO GlassListDeflectionResults (ParentID,[Index]) VALUES (2,1)",
           "INSERT INTO GlassListDeflectionResults (ParentID,[Index]) VALUES (2,2)",
       })
    db.Execute(sql, fenrik::dao::dbFailOnError);
  // The gas properties listed beside the gaps, as the gaps give them: every command that
  // changes a gap keeps them so, in its own transaction.
  RebuildGapPropertiesTable(&db);
}

sqlite3* Handle(fenrik::dao::DaoDatabase& db) { return db.Connection()->Db(); }

// A record calculation that writes its results in three statements (the list's Calc, its
// stand-in engine).
int ThreePartCalc(std::int32_t id) {
  auto& db = GetMainDatabase();
  const std::string key = " WHERE ID=" + std::to_string(id) + " AND ChromicsIndex=0";
  db.Execute("UPDATE GlzSys SET UvalCenterWinter=1.25" + key, fenrik::dao::dbFailOnError);
  db.Execute("UPDATE GlzSys SET SHGC=0.33" + key, fenrik::dao::dbFailOnError);
  db.Execute("UPDATE GlzSys SET Status = Status & ~16" + key, fenrik::dao::dbFailOnError);
  return 0;
}

struct Command {
  std::string what;
  // Runs the command on the main library; target: the library it exports into, or null.
  std::function<void(fenrik::dao::DaoDatabase* target)> run;
  bool exports = false;    // writes into the target library, not the main one
  bool calculates = false; // may set the out-of-date bit of what it calculated
};

const std::vector<Command>& Commands() {
  using librecords::DeleteLibraryRecord;
  using librecords::DuplicateLibraryRecord;
  static const std::vector<Command> commands = [] {
    std::vector<Command> c;
    auto& db = GetMainDatabase;
    for (int type : {kLibWindow, kLibGlass, kLibGap, kLibGlzSys, kLibEnvCond, kLibFrame, kLibDivider,
                     kLibShadingLayer, kLibShadeMaterial})
      c.push_back({"New of library " + std::to_string(type), [type, &db](auto*) { DuplicateLibraryRecord(db(), type, -1, 500, false); }});
    c.push_back({"Copy of a glazing system", [&db](auto*) { DuplicateLibraryRecord(db(), kLibGlzSys, 2, 7, false); }});
    c.push_back({"Copy of a glazing system onto another, overwritten",
                 [&db](auto*) { DuplicateLibraryRecord(db(), kLibGlzSys, 2, 1, true); }});
    c.push_back({"Copy of a window onto another, overwritten",
                 [&db](auto*) { DuplicateLibraryRecord(db(), kLibWindow, 1, 3, true); }});
    c.push_back({"Copy of a gap mixture", [&db](auto*) { DuplicateLibraryRecord(db(), kLibGap, 60, 61, false); }});
    c.push_back({"Copy of a shading layer", [&db](auto*) { DuplicateLibraryRecord(db(), kLibShadingLayer, 5, 6, false); }});
    c.push_back({"Copy of a glass", [&db](auto*) { DuplicateLibraryRecord(db(), kLibGlass, 2, 9, false); }});
    c.push_back({"Delete of a glazing system a window uses", [&db](auto*) { DeleteLibraryRecord(db(), kLibGlzSys, 1); }});
    c.push_back({"Delete of a glass systems use", [&db](auto*) { DeleteLibraryRecord(db(), kLibGlass, 2); }});
    c.push_back({"Delete of a window", [&db](auto*) { DeleteLibraryRecord(db(), kLibWindow, 1); }});
    c.push_back({"Delete of a gap mixture", [&db](auto*) { DeleteLibraryRecord(db(), kLibGap, 60); }});
    c.push_back({"Calc of one glazing system",
                 [&db](auto*) {
                   librecords::SetRecordCalc(kLibGlzSys, ThreePartCalc);
                   librecords::BulkCalc(db(), kLibGlzSys, {2}, {});
                   librecords::SetRecordCalc(kLibGlzSys, nullptr);
                 },
                 false, true});
    for (int type : {kLibWindow, kLibGlzSys}) {
      c.push_back({"Export of a record with its tree",
                   [type, &db](fenrik::dao::DaoDatabase* target) {
                     librecords::RecordCopier copier(db(), *target, db().GetName(), target->GetName(), false);
                     copier.CopyRecords(type, {1});
                   },
                   true});
    }
    // The import of a record from another library over the one of its ID: the source is the
    // library itself, the record renamed there.
    for (int type : {kLibWindow, kLibGlzSys}) {
      c.push_back({"Import of a record over the one of its ID",
                   [type, &db](fenrik::dao::DaoDatabase* target) {
                     const fs::path source = fs::path(target->GetName()).parent_path() / "source.mdb";
                     fs::copy_file(db().GetName(), source, fs::copy_options::overwrite_existing);
                     sqlite3* raw = nullptr;
                     sqlite3_open(source.c_str(), &raw);
                     sqlite3_exec(raw, "UPDATE Window SET Name = 'Imported' WHERE ID = 1; "
                                       "UPDATE GlzSys SET Name = 'Imported' WHERE ID = 1;",
                                  nullptr, nullptr, nullptr);
                     sqlite3_close(raw);
                     librecords::CopyQuestions questions;
                     questions.askOverwrite = [](const std::string&) { return 1; };
                     librecords::ImportRecordsFromDatabase(db(), db().GetName(), type, {1}, source.string(), false,
                                                           questions);
                   }});
    }
    return c;
  }();
  return commands;
}

// The dumps of the main library and of the export target.
struct Dumps {
  std::vector<std::string> main, target;
  bool operator==(const Dumps&) const = default;
};

// The out-of-date bit of every row of the tables with results, by table and rowid.
std::map<std::string, bool> OutOfDateBits(const fs::path& file) {
  std::map<std::string, bool> bits;
  sqlite3* raw = nullptr;
  sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  for (const char* table : {"GlzSys", "Window"}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, (std::string("SELECT rowid, Status FROM ") + table).c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      bits[std::string(table) + ":" + std::to_string(sqlite3_column_int64(st, 0))] = (sqlite3_column_int64(st, 1) & 16) != 0;
    sqlite3_finalize(st);
  }
  sqlite3_close(raw);
  return bits;
}

// One run of a command on a fresh library with statement nth refused (0: none): the dumps before
// and after, which statements wrote rows, and whether the refusal came.
struct Outcome {
  Dumps before, after;
  // The main library without the out-of-date bits, and the bits.
  std::vector<std::string> beforeWithoutBits, afterWithoutBits;
  std::map<std::string, bool> bitsBefore, bitsAfter;
  std::set<int> writing;
  bool refused = false;
  int depthAfter = 0;
  // The gas properties of the library (and of the export target) are what its gaps give.
  bool derivedCurrent = false;
};

Outcome RunRefusing(const Command& command, int nth) {
  Outcome out;
  LibraryFixture fixture;
  auto& db = GetMainDatabase();
  AddRecords(db);
  const fs::path targetPath = fixture.folder / "export.mdb";
  static const fs::path blank = [] {
    const fs::path p = fs::temp_directory_path() / ("fenrik-refused-blank-" + std::to_string(::getpid()) + ".mdb");
    fs::remove(p);
    fenrik::database::CreateBlankDatabase(p, false);
    return p;
  }();
  fs::copy_file(blank, targetPath);
  fenrik::dao::DaoDatabase target;
  target.Open(targetPath.string());
  RebuildGapPropertiesTable(&target);
  const testing_support::SqliteDumpOptions all{};
  out.before = {testing_support::SqliteDump(fixture.file, all), testing_support::SqliteDump(targetPath, all)};
  testing_support::SqliteDumpOptions withoutBits;
  withoutBits.withoutOutOfDate = true;
  out.beforeWithoutBits = testing_support::SqliteDump(fixture.file, withoutBits);
  out.bitsBefore = OutOfDateBits(fixture.file);
  {
    RefusedStatement rule(Handle(command.exports ? target : db));
    rule.Arm(nth);
    try {
      command.run(&target);
    } catch (const std::exception&) {
      // A refused command may say so by throwing; what it left is what counts.
    }
    out.writing = rule.RowWritingStatements();
    out.refused = rule.Refused();
    out.depthAfter = db.TransactionDepth() + target.TransactionDepth();
  }
  out.derivedCurrent = GapPropertiesTableIsCurrent(&db) && (!command.exports || GapPropertiesTableIsCurrent(&target));
  target.Close();
  db.Close();
  out.after = {testing_support::SqliteDump(fixture.file, all), testing_support::SqliteDump(targetPath, all)};
  out.afterWithoutBits = testing_support::SqliteDump(fixture.file, withoutBits);
  out.bitsAfter = OutOfDateBits(fixture.file);
  return out;
}

// The rows only one of two dumps holds, for the message.
std::string Difference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::string text;
  const std::set<std::string> a(before.begin(), before.end()), b(after.begin(), after.end());
  for (const std::string& row : a)
    if (!b.count(row)) text += "\n  lost:  " + row.substr(0, 160);
  for (const std::string& row : b)
    if (!a.count(row)) text += "\n  added: " + row.substr(0, 160);
  return text.empty() && before.size() != after.size() ? "\n  a row twice" : text;
}

}  // namespace

TEST(RefusedStatementTest, EveryWritingCommandRefusedAtAnyStatementLeavesTheLibraryAsItWas) {
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.what);
    const Outcome whole = RunRefusing(command, 0);
    ASSERT_FALSE(whole.writing.empty()) << "the command wrote nothing";
    EXPECT_FALSE(whole.after == whole.before) << "the command changed nothing";
    EXPECT_TRUE(whole.derivedCurrent) << "the gas properties are not what the gaps give";
    for (int nth : whole.writing) {
      SCOPED_TRACE("statement " + std::to_string(nth) + " of " + std::to_string(*whole.writing.rbegin()) + " refused");
      const Outcome refused = RunRefusing(command, nth);
      ASSERT_TRUE(refused.refused);
      EXPECT_EQ(refused.depthAfter, 0) << "a transaction was left open";
      if (!command.calculates) {
        EXPECT_TRUE(refused.after == refused.before)
            << Difference(refused.before.main, refused.after.main) << Difference(refused.before.target, refused.after.target);
      } else {
        // A refused calculation changes no row but the out-of-date bit it sets.
        EXPECT_TRUE(refused.after.target == refused.before.target)
            << Difference(refused.before.target, refused.after.target);
        EXPECT_TRUE(refused.afterWithoutBits == refused.beforeWithoutBits)
            << Difference(refused.beforeWithoutBits, refused.afterWithoutBits);
        for (const auto& [row, bit] : refused.bitsBefore)
          if (bit) EXPECT_TRUE(refused.bitsAfter.count(row) && refused.bitsAfter.at(row)) << row << " was marked current";
      }
    }
  }
}
