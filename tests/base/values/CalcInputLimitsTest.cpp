#include "base/CalcInputLimits.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
