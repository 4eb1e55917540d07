#include "base/CalcInputLimits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/Units.h"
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
          EXPECT_EQ(message, "Glass 1: the solar transmittance (Tsol) is 1.5; it must be between 0 and 1.");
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

// A number outside its limits is named as the user knows the value, in the units shown, and the
// range named is one the value must lie in: its ends pass the same check. A value that is no
// number names the table and column it was read from.
TEST(CalcInputLimits, ARefusedNumberIsNamedInTheWordsAndUnitsShown) {
  using fenrik::dao::DaoVariant;
  struct Case {
    int units;
    const char* table;
    const char* column;
    double stored;
    const char* message;
  } cases[] = {
      {1, "GlzSys", "Height", 0, "GlzSys 5: the IG Height is 0 mm; it must be greater than 0 and at most 1000000 mm."},
      {0, "GlzSys", "Height", 0,
       "GlzSys 5: the IG Height is 0 inches; it must be greater than 0 and at most 39370 inches."},
      {0, "GlzSys", "Width", 2e6,
       "GlzSys 5: the IG Width is 78740.1574 inches; it must be greater than 0 and at most 39370 inches."},
      {1, "GlzSys", "Tilt", 200, "GlzSys 5: the Tilt is 200°; it must be between 0 and 180°."},
      {0, "Conditions", "T", -900,
       "GlzSys 5: the air temperature is -1588 F; it must be between -1408 and 1472 F."},
      {1, "Conditions", "T", -900, "GlzSys 5: the air temperature is -900 C; it must be between -800 and 800 C."},
      {0, "frame", "Uval", 0,
       "GlzSys 5: the Frame U-value is 0 Btu/h-ft2-F; it must be greater than 0 and at most 176.11 Btu/h-ft2-F."},
      {0, "Window", "Width", -1,
       "GlzSys 5: the Width is -0.0393700787 inches; it must be greater than 0 and at most 39370 inches."},
      {1, "Glass", "Tsol", 1.5, "GlzSys 5: the solar transmittance (Tsol) is 1.5; it must be between 0 and 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column + (c.units ? " SI" : " IP"));
    theUnitSystem = c.units;
    EXPECT_EQ(CheckCalcInputValue("GlzSys 5", c.table, c.column, DaoVariant(c.stored)), c.message);
    // The ends the message names, taken back to stored units, pass.
    const CalcInputLimit* l = FindCalcInputLimit(c.table, c.column);
    ASSERT_NE(l, nullptr);
    const double top = FromDisplayUnits(CalcInputShownLimit(l->max, l->quantity, false), l->quantity, 0);
    EXPECT_TRUE(WithinCalcInputLimit(c.table, c.column, top)) << top;
    if (!l->minExcluded) {
      const double bottom = FromDisplayUnits(CalcInputShownLimit(l->min, l->quantity, true), l->quantity, 0);
      EXPECT_TRUE(WithinCalcInputLimit(c.table, c.column, bottom)) << bottom;
    }
  }
  theUnitSystem = 0;
  EXPECT_EQ(CheckCalcInputValue("GlzSys 5", "GlzSys", "Height", DaoVariant(std::string("abc"))),
            "GlzSys 5: the column Height of the table GlzSys holds the text \"abc\"; a number is needed.");
  theUnitSystem = 1;
}

}  // namespace
