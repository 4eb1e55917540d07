#include "base/CalcInputLimits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

namespace {

// A limit is found by table and column in any case, and only by the pair as written: a column of
// another table, a name cut short or run on, or the split between table and column moved finds
// nothing.
TEST(CalcInputLimits, FoundByTableAndColumnInAnyCase) {
  struct Case {
    const char* table;
    const char* column;
    bool found;
    double max;
  } cases[] = {
      {"Glass", "Thickness", true, 1000},      {"GLASS", "thickness", true, 1000},
      {"glass", "ThIcKnEsS", true, 1000},      {"SpectralData", "Wavelength", true, 1000},
      {"spectraldata", "TB", true, 1},         {"Conditions", "RadiationFlux", true, 1e5},
      {"Glass", "Thicknes", false, 0},         {"Glass", "Thicknesss", false, 0},
      {"Glas", "sThickness", false, 0},        {"GlassT", "hickness", false, 0},
      {"Gap", "Thickness", false, 0},          {"", "", false, 0},
      {"Glass", "", false, 0},                 {"GapList", "Thickness", true, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    const CalcInputLimit* limit = FindCalcInputLimit(c.table, c.column);
    ASSERT_EQ(limit != nullptr, c.found);
    if (!limit) continue;
    EXPECT_EQ(limit->max, c.max);
    // The entry of the table itself, whatever the case asked for.
    EXPECT_EQ(limit, FindCalcInputLimit(limit->table, limit->column));
  }
  // A key from a string that is not a literal, as the editors pass them.
  const std::string table = std::string("Glass"), column = std::string("Tsol");
  ASSERT_NE(FindCalcInputLimit(table, column), nullptr);
  EXPECT_EQ(FindCalcInputLimit(table, column)->max, 1);
}

// A row check finds each column in the set it checks: sets of the same table whose fields stand
// in another order, or lack one, each find theirs, also after other lists of columns were checked
// in between and after the sets were closed and others opened in their place.
TEST(CalcInputRowCheck, FindsTheColumnsOfEachSetItChecks) {
  std::random_device rd;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("fenrik_rowcheck_" + std::to_string(rd()) + "_" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  {
    fenrik::dao::DaoDatabase db;
    db.Create((dir / "lib.db").string());
    db.Execute("CREATE TABLE Glass (ID long, Thickness single, Tsol single)", fenrik::dao::dbFailOnError);
    db.Execute("INSERT INTO Glass (ID, Thickness, Tsol) VALUES (1, 4, 1.5)", fenrik::dao::dbFailOnError);
    const std::vector<std::string_view> columns = {"Thickness", "Tsol"};
    struct Case {
      const char* sql;
      bool refused;  // Tsol 1.5 is above its limit; Thickness 4 passes
    } cases[] = {
        {"SELECT ID, Thickness, Tsol FROM Glass", true},
        {"SELECT Tsol, ID FROM Glass", true},
        {"SELECT ID, Thickness FROM Glass", false},
        {"SELECT Thickness, Tsol FROM Glass", true},
    };
    const auto record = [] { return std::string("Glass 1"); };
    for (int round = 0; round < 3; ++round) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + ", round " + std::to_string(round));
        fenrik::dao::DaoRecordset rs(&db);
        rs.Open(fenrik::dao::dbOpenDynaset, c.sql);
        const std::string message = CalcInputRowCheck(rs, "Glass", columns).Check(rs, record);
        if (c.refused)
          EXPECT_EQ(message, "Glass 1: the column Tsol of the table Glass holds 1.5; it must be between 0 and 1.");
        else
          EXPECT_EQ(message, "");
        rs.Close();
      }
      // Other lists of columns checked in between, more than a thread keeps.
      fenrik::dao::DaoRecordset other(&db);
      other.Open(fenrik::dao::dbOpenDynaset, "SELECT Tsol FROM Glass");
      std::vector<std::string> names;
      for (int k = 0; k < 40; ++k) names.push_back("Missing" + std::to_string(k));
      for (const std::string& name : names)
        EXPECT_EQ(CalcInputRowCheck(other, "Glass", {"Thickness", name}).Check(other, record), "");
      other.Close();
    }
    // The values are read at each check, not kept with the columns.
    db.Execute("UPDATE Glass SET Tsol = 0.5", fenrik::dao::dbFailOnError);
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenDynaset, cases[1].sql);
    EXPECT_EQ(CalcInputRowCheck(rs, "Glass", columns).Check(rs, record), "");
    rs.Close();
    db.Close();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
