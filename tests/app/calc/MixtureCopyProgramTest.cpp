// A glazing system on a mixture of user gases or on a vacuum gap of a user pillar, calculated, is
// copied into another library (through an export database and its import, or straight from
// library to library) whose gases and pillar under the same IDs are missing, other ones or the
// same ones: in the target its stored results are current and a fresh calculation there gives the
// source's U-factor and SHGC.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "../../support/ExampleLibraryCopy.h"
#include "../../support/LibraryRecordCopy.h"
#include "../../support/ProgramRun.h"
#include "../../support/TestLibraryDatabase.h"
#include "database/ResultCurrency.h"
#include "database/SchemaV59.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"
#include "platform/dao/DaoDatabase.h"

namespace {

namespace fs = std::filesystem;
using resultcurrency::ResultTable;
using testing_support::StoredNumber;

void Execute(const fs::path& db, const std::vector<std::string>& statements) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  for (const std::string& sql : statements) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
    sqlite3_free(error);
  }
  sqlite3_close(handle);
}

// A copy of row `from` of table (Gap or VacuumGapPillar) of the example library as row `to`, a
// user record named name, with more changes when given.
std::vector<std::string> RowCopy(const std::string& table, int from, int to, const std::string& name,
                                 const std::string& more = "") {
  return {"CREATE TEMP TABLE g AS SELECT * FROM " + table + " WHERE ID = " + std::to_string(from),
          "UPDATE g SET ID = " + std::to_string(to) + ", Name = '" + name + "'" +
              (table == "Gap" ? ", Status = 0" : "") + more,
          "INSERT INTO " + table + " SELECT * FROM g", "DROP TABLE g"};
}
std::vector<std::string> GasCopy(int from, int to, const std::string& name) { return RowCopy("Gap", from, to, name); }

// The user pillar 5 (pillar 1 at half its spacing) and the vacuum gap 310 on it.
std::vector<std::string> OwnPillar() {
  std::vector<std::string> all = RowCopy("VacuumGapPillar", 1, 5, "Own pillar", ", Spacing = Spacing / 2");
  for (const auto& s : RowCopy("Gap", 300, 310, "Own vacuum", ", PillarID = 5")) all.push_back(s);
  return all;
}

// The user gases 400 (air) and 401 (argon) and their mixture 410 (10 % / 90 %).
std::vector<std::string> OwnGases() {
  std::vector<std::string> all = GasCopy(100, 400, "Own air");
  for (const auto& s : GasCopy(101, 401, "Own argon")) all.push_back(s);
  for (const auto& s : GasCopy(107, 410, "Own air/argon")) all.push_back(s);
  all.push_back("INSERT INTO GapMixtures (ParentID, [Index], GapID, Percentage) VALUES (410, 1, 400, 0.1)");
  all.push_back("INSERT INTO GapMixtures (ParentID, [Index], GapID, Percentage) VALUES (410, 2, 401, 0.9)");
  return all;
}

class MixtureCopyProgramTest : public ::testing::Test {
 protected:
  testing_support::TempFolder dir;

  fs::path Library(const std::string& name, const std::vector<std::string>& statements) {
    const fs::path folder = dir.path / name;
    fs::create_directories(folder);
    const fs::path db = testing_support::CopyExampleLibrary(folder, "lib.mdb");
    Execute(db, statements);
    return db;
  }

  int Calc(const fs::path& db, std::int32_t id) {
    testing_support::WriteCalcThreads(db.parent_path(), 2);
    return testing_support::RunF7InFolder(db.parent_path(), {"-db", db.string(), "-idStart", std::to_string(id),
                                                             "-idStop", std::to_string(id), "-calcGlz", "-exit"});
  }

  // Copies glazing system id of from into to, as an import into the open library or an export.
  static std::int32_t CopySystem(const fs::path& from, const fs::path& to, std::int32_t id, bool intoOpenLibrary) {
    return testing_support::CopyLibraryRecord(from, to, kLibGlzSys, id, intoOpenLibrary);
  }

  // Imports glazing system id of the export database from into the library to as the list's
  // Import does: the ID the copy took there (the largest, as the target's own 3 and 6 are taken).
  static std::int32_t ImportSystem(const fs::path& from, const fs::path& to, std::int32_t id) {
    fenrik::dao::DaoDatabase dst;
    dst.Open(to.string());
    const int copied = librecords::ImportRecordsFromDatabase(dst, to.string(), kLibGlzSys, {id}, from.string(), true,
                                                             testing_support::NoOverwriteAnswers());
    dst.Close();
    return copied == 1 ? static_cast<std::int32_t>(StoredNumber(to, "SELECT MAX(ID) FROM GlzSys")) : -1;
  }

  static bool Current(const fs::path& db, std::int32_t id) {
    fenrik::dao::DaoDatabase d;
    d.Open(db.string(), false, true);
    const std::string why = resultcurrency::WhyNotCurrent(d, ResultTable::GlazingSystem, id, 0);
    d.Close();
    EXPECT_EQ(why, "");
    return why.empty();
  }
};

TEST_F(MixtureCopyProgramTest, ACopiedSystemOnAMixtureOrAVacuumGapCalculatesAsInItsSourceWhateverTheTargetHoldsUnderTheirIds) {
  // Systems 3 and 6 of the example library, the gap of 3 on the user mixture 410, of 6 on the
  // vacuum gap 310 of the user pillar 5.
  std::vector<std::string> source = OwnGases();
  for (const auto& s : OwnPillar()) source.push_back(s);
  source.push_back("UPDATE GapList SET ID = 410 WHERE ParentID = 3");
  source.push_back("UPDATE GapList SET ID = 310, Thickness = 0.2 WHERE ParentID = 6");
  const fs::path src = Library("source", source);
  std::map<int, std::pair<double, double>> results;  // by system: U, SHGC
  for (const int system : {3, 6}) {
    ASSERT_EQ(Calc(src, system), 0);
    ASSERT_TRUE(Current(src, system));
    const std::string row = " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(system);
    results[system] = {StoredNumber(src, "SELECT UvalCenterWinter" + row), StoredNumber(src, "SELECT SHGC" + row)};
    ASSERT_GT(results[system].first, 0.2);
    ASSERT_GT(results[system].second, 0.05);
  }

  struct Target {
    const char* name;
    std::vector<std::string> statements;
  };
  std::vector<std::string> other = GasCopy(102, 400, "Their krypton");
  for (const auto& s : GasCopy(103, 401, "Their xenon")) other.push_back(s);
  for (const auto& s : RowCopy("VacuumGapPillar", 1, 5, "Their pillar", ", Spacing = Spacing * 2")) other.push_back(s);
  std::vector<std::string> same = OwnGases();
  for (const auto& s : OwnPillar()) same.push_back(s);
  for (const char* s : {"DELETE FROM Gap WHERE ID IN (310, 410)", "DELETE FROM GapMixtures WHERE ParentID = 410"})
    same.push_back(s);
  const Target targets[] = {
      {"the target lacks the gases", {}},
      {"the target holds other gases under their IDs", other},
      {"the target holds the same gases", same},
  };
  for (const auto& [system, result] : results)
  for (const Target& t : targets) {
    for (const bool throughExport : {true, false}) {
      const auto [u, shgc] = result;
      SCOPED_TRACE("system " + std::to_string(system) + ", " + t.name +
                   (throughExport ? ", exported and imported" : ", library to library"));
      const std::string name = std::string(throughExport ? "export-" : "direct-") + std::to_string(system) + "-" +
                               std::to_string(&t - targets);
      const fs::path dst = Library(name, t.statements);
      std::int32_t id = system;
      if (throughExport) {
        const fs::path exported = dst.parent_path() / "export.mdb";
        fenrik::database::CreateBlankDatabase(exported, false);
        id = CopySystem(src, exported, id, false);
        ASSERT_GE(id, 0);
        id = ImportSystem(exported, dst, id);
      } else {
        id = CopySystem(src, dst, id, true);
      }
      ASSERT_GT(id, 0);
      // The target's own gases stay as they were.
      if (&t == &targets[1])
        EXPECT_EQ(StoredNumber(dst, "SELECT COUNT(*) FROM Gap WHERE ID = 400 AND Name = 'Their krypton'") +
                      StoredNumber(dst, "SELECT COUNT(*) FROM VacuumGapPillar WHERE ID = 5 AND Name = 'Their pillar'"),
                  2);
      // The copy names the gases as the target holds them: its results are current there ...
      EXPECT_TRUE(Current(dst, id));
      EXPECT_NEAR(
          StoredNumber(dst, "SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)),
          u, 1e-6);
      // ... and calculated again there they are the source's.
      const int calculated = Calc(dst, id);
      EXPECT_EQ(calculated, 0) << testing_support::TextWithoutBanner(dst.parent_path() / "stderr.txt");
      if (calculated != 0) continue;
      const std::string row = " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id);
      EXPECT_NEAR(StoredNumber(dst, "SELECT UvalCenterWinter" + row), u, 1e-5 * u);
      EXPECT_NEAR(StoredNumber(dst, "SELECT SHGC" + row), shgc, 1e-5);
      EXPECT_TRUE(Current(dst, id));
    }
  }
}

// The user edits glass 102 (or gas 101) of their library and imports system 2 (or mixture 107)
// from a copy of the original library. Asked about the edited record they answer No (a protected
// one is not asked about), and it comes in under a new ID; their own system 2 (mixture 107), whose
// row equals the source's, is built from their edited record and so is not the same record: it is
// asked about like any other record the import would replace, and, answered No, keeps its layers
// (its gases) and its results; the import comes in beside it, built from the imported copy.
TEST_F(MixtureCopyProgramTest, AnImportAsksAboutARecordOfTheSameRowThatIsBuiltFromAnEditedRecord) {
  struct Case {
    const char* what;
    int type;
    std::int32_t id;
    const char* edit;
    const char* builtFrom;  // the rows of the record that name what it is built from, by {id}
    const char* edited;     // the ID of the edited record
  };
  const Case cases[] = {
      {"system 2 on the edited glass 102", kLibGlzSys, 2, "UPDATE Glass SET Name = 'Edited', Tsol = Tsol * 0.9 WHERE ID = 102",
       "SELECT group_concat(ID) FROM (SELECT ID FROM GlassList WHERE ChromicsIndex = 0 AND ParentID = {id} ORDER BY [Index])", "102"},
      {"mixture 107 of the edited gas 101", kLibGap, 107, "UPDATE Gap SET Name = 'Edited' WHERE ID = 101",
       "SELECT group_concat(GapID) FROM (SELECT GapID FROM GapMixtures WHERE ParentID = {id} ORDER BY [Index])", "101"},
  };
  const fs::path original = Library("original", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path mine = Library(std::string("mine-") + std::to_string(&c - cases), {c.edit});
    const auto rows = [&](const fs::path& db, std::int32_t id) {
      std::string sql = c.builtFrom;
      sql.replace(sql.find("{id}"), 4, std::to_string(id));
      sqlite3* handle = nullptr;
      sqlite3_open(db.c_str(), &handle);
      sqlite3_stmt* st = nullptr;
      std::string text;
      if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
          sqlite3_column_text(st, 0))
        text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
      sqlite3_close(handle);
      return text;
    };
    const std::string before = rows(mine, c.id);
    const std::string table = c.type == kLibGap ? "Gap" : "GlzSys";
    const double largest = StoredNumber(mine, "SELECT MAX(ID) FROM " + table);
    const double u = StoredNumber(mine, "SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = 2");
    std::vector<std::string> asked;
    {
      fenrik::dao::DaoDatabase dst;
      dst.Open(mine.string());
      librecords::CopyQuestions q;
      q.askOverwrite = [&](const std::string& question) {
        asked.push_back(question);
        return 0;
      };
      q.askNewID = [](int, const std::string&, std::int32_t proposed) { return proposed; };
      EXPECT_EQ(librecords::ImportRecordsFromDatabase(dst, mine.string(), c.type, {c.id}, original.string(), true, q), 1);
      dst.Close();
    }
    // A protected record (the example's published gases) is never offered for overwriting: it is
    // left as it is without a question, and the import takes a new ID.
    const bool protectedRecord =
        static_cast<std::int64_t>(
            StoredNumber(mine, "SELECT Status FROM " + table + " WHERE ID = " + std::to_string(c.id))) &
        0x100;
    if (!protectedRecord) {
      ASSERT_EQ(asked.size(), 2u);
      EXPECT_NE(asked.back().find(" Record " + std::to_string(c.id) + " already exists"), std::string::npos)
          << asked.back();
    }
    // The user's record as they left it.
    EXPECT_EQ(rows(mine, c.id), before);
    EXPECT_EQ(StoredNumber(mine, "SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = 2"), u);
    // The import beside it, built from the imported copy of the edited record.
    const auto copy = static_cast<std::int32_t>(StoredNumber(mine, "SELECT MAX(ID) FROM " + table));
    ASSERT_GT(copy, largest);
    EXPECT_NE(before.find(c.edited), std::string::npos) << before;
    EXPECT_EQ(rows(mine, copy).find(c.edited), std::string::npos) << rows(mine, copy);
  }
}

}  // namespace
