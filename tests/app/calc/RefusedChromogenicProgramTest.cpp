// Libraries whose chromogenic systems, windows and key columns were changed by hand after a first
// calculation, run through -calcGlz and -calcWin by the program file: each change is refused by
// name with exit code 2, and the library is left as it was but for the out-of-date bits. Products
// numbered from 0 and from 1, electrochromic with its switching state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../glzsys/GlzSysCalcFixture.h"
#include "../../support/ProgramRun.h"
#include "../../support/SqliteDump.h"
#include "../../window/WindowTestLibrary.h"

namespace {

using namespace glzsystest;
namespace fs = std::filesystem;

constexpr int kProduct = 40, kStates = 41;      // the product's own glass and its five state glasses
constexpr int kSystem = 96, kPlainSystem = 97;  // product / 12.7 air / flat clear; the same without states
constexpr int kWindow = 1, kPlainWindow = 2, kFrame = 901;

class RefusedChromogenicProgramTest : public GlzSysCalcFixture, public ::testing::WithParamInterface<int> {
 protected:
  windowtest::WindowRows rows{lib};

  RefusedChromogenicProgramTest() {
    lib.db.BeginTrans();
    AddChromogenicStateGlasses(kStates, "State T ");
    testing_support::ChromogenicProduct product;
    product.glass = kProduct;
    product.states = kStates;
    product.first = GetParam();
    product.values = {0, 1, 2, 3, 4};
    product.switching = 1.5f;
    AddChromogenicProduct(product, "Electrochromic");
    // Chromogenic option and its switching state.
    AddWindowGlazing(kSystem, {kProduct, kFlatClear3}, -1, 12.7f, "Switching");
    lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID = " + std::to_string(kSystem));
    AddWindowGlazing(kPlainSystem, {kFlatClear3, kFlatClear3}, -1, 12.7f, "Plain");
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 50.0f + 10.0f * s});
    rows.AddWindowWithLites(kWindow, 102, 1000, 1500, {{kSystem}}, 0, [](int s) { return kFrame + s % 4; });
    rows.AddWindowWithLites(kPlainWindow, 102, 1000, 1500, {{kPlainSystem}}, 0, [](int s) { return kFrame + s % 4; });
    lib.db.CommitTrans();
  }

  fs::path File() const { return lib.dir.path / "lib.db"; }
  struct Run {
    int exitCode = -1;
    std::string said;
  };
  // -calcGlz of the systems, then -calcWin of the windows.
  Run Calc() {
    const fs::path folder = lib.dir.path;
    fs::remove(folder / "run.log");
    Run run;
    run.exitCode = testing_support::RunF7InFolder(
        folder, {"-log", "run.log", "-db", File().string(), "-idStart", std::to_string(kSystem), "-idStop",
                 std::to_string(kPlainSystem), "-calcGlz", "-idStart", std::to_string(kWindow), "-idStop",
                 std::to_string(kPlainWindow), "-calcWin", "-exit"});
    run.said = testing_support::TextWithoutBanner(folder / "stderr.txt");
    return run;
  }
  std::vector<std::string> Dump() const {
    return testing_support::SqliteDump(File(), {.withoutStamps = true, .withoutOutOfDate = true});
  }
  bool OutOfDate(const std::string& table, int id) {
    const std::string status = lib.Text("SELECT Status FROM [" + table + "] WHERE ID = " + std::to_string(id) +
                                        " AND ChromicsIndex = 0");
    return !status.empty() && (std::stoll(status) & kStatusOutOfDate) != 0;
  }
};

std::string Difference(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::string text;
  for (size_t i = 0; i < std::min<size_t>(gone.size(), 4); ++i) text += "  was: " + gone[i].substr(0, 240) + "\n";
  for (size_t i = 0; i < std::min<size_t>(added.size(), 4); ++i) text += "  now: " + added[i].substr(0, 240) + "\n";
  return text;
}

// Each change below, made to a calculated library, refuses the record it belongs to (and the
// window on it) by name; nothing is written but the out-of-date bits.
TEST_P(RefusedChromogenicProgramTest, AChangedRecordIsRefusedByNameAndNothingIsWritten) {
  const int first = GetParam();
  const std::string product = std::to_string(100 + kProduct), sys = std::to_string(kSystem),
                    plain = std::to_string(kPlainSystem), state = std::to_string(first + 2);
  struct Case {
    std::string what;
    std::vector<std::string> sql;
    int refused;                     // the system refused (the window on it is refused too); 0: the window alone
    std::vector<std::string> said;   // parts of the refusal
  } const cases[] = {
      {"the plain layer's base row deleted",
       {"DELETE FROM GlassList WHERE ParentID = " + sys + " AND ChromicsIndex = 0 AND [Index] = 2"},
       kSystem,
       {"Glazing system " + sys + " has no layer 2."}},
      {"the plain layer's base row deleted from a plain system",
       {"DELETE FROM GlassList WHERE ParentID = " + plain + " AND ChromicsIndex = 0 AND [Index] = 2"},
       kPlainSystem,
       {"Glazing system " + plain + " has no layer 2."}},
      {"a state's row of the product deleted",
       {"DELETE FROM Chromogenics WHERE ParentID = " + product + " AND [Index] = " + state},
       kSystem,
       {"Glazing system " + sys + " (Switching)", "row of state " + state, "glazing product " + product}},
      {"a state row's ChromicsIndex with a fraction",
       {"UPDATE GlzSys SET ChromicsIndex = " + state + ".25 WHERE ID = " + sys + " AND ChromicsIndex = " + state},
       kSystem,
       {"Glazing system " + sys, "column ChromicsIndex of the table GlzSys", state + ".25"}},
      {"a state layer row's ChromicsIndex with a fraction",
       {"UPDATE GlassList SET ChromicsIndex = " + state + ".25 WHERE ParentID = " + sys + " AND ChromicsIndex = " +
        state + " AND [Index] = 1"},
       kSystem,
       {"Glazing system " + sys, "column ChromicsIndex of the table GlassList", state + ".25"}},
      {"a layer that says it is a shade, with no shade",
       {"UPDATE GlassList SET ShadeFlag = 1 WHERE ParentID = " + plain + " AND [Index] = 2"},
       kPlainSystem,
       {"Glazing system " + plain, "ShadeList"}},
      {"a state's layer that says it is a shade, with no shade",
       {"UPDATE GlassList SET ShadeFlag = 1 WHERE ParentID = " + sys + " AND [Index] = 2"},
       kSystem,
       {"Glazing system " + sys, "ShadeList"}},
      {"the conditions of a system with a fraction",
       {"UPDATE GlzSys SET EnvConditions = 5.25 WHERE ID = " + plain},
       kPlainSystem,
       {"Glazing system " + plain, "column EnvConditions of the table GlzSys", "5.25"}},
      {"the conditions of a chromogenic system with a fraction",
       {"UPDATE GlzSys SET EnvConditions = 5.25 WHERE ID = " + sys},
       kSystem,
       {"Glazing system " + sys, "column EnvConditions of the table GlzSys", "5.25"}},
      {"a state's product with a fraction",
       {"UPDATE Chromogenics SET GlzID = GlzID + 0.25 WHERE ParentID = " + product + " AND [Index] = " + state},
       kSystem,
       {"column GlzID of the table Chromogenics"}},
      {"a state's number with a fraction",
       {"UPDATE Chromogenics SET [Index] = " + state + ".25 WHERE ParentID = " + product + " AND [Index] = " + state},
       kSystem,
       {"column Index of the table Chromogenics"}},
      {"a window's state row with a fraction",
       {"UPDATE Window SET ChromicsIndex = " + state + ".25 WHERE ID = " + std::to_string(kWindow) +
        " AND ChromicsIndex = " + state},
       0,
       {"Window " + std::to_string(kWindow), "column ChromicsIndex of the table Window"}},
  };
  const Run clean = Calc();
  ASSERT_LE(clean.exitCode, 1) << clean.said;
  const fs::path calculated = lib.dir.path / "calculated.db";
  fs::copy_file(File(), calculated, fs::copy_options::overwrite_existing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::copy_file(calculated, File(), fs::copy_options::overwrite_existing);
    for (const std::string& sql : c.sql) lib.Run(sql);
    const std::vector<std::string> before = Dump();
    const Run run = Calc();
    EXPECT_EQ(run.exitCode, 2) << run.said;
    for (const std::string& part : c.said) EXPECT_NE(run.said.find(part), std::string::npos) << part << "\n" << run.said;
    // Said why: never a bare "could not be calculated" for a system.
    for (int id : {kSystem, kPlainSystem})
      EXPECT_EQ(run.said.find("Glazing system " + std::to_string(id) + " could not be calculated."), std::string::npos)
          << run.said;
    const std::vector<std::string> after = Dump();
    EXPECT_TRUE(after == before) << Difference(before, after);
    if (c.refused) EXPECT_TRUE(OutOfDate("GlzSys", c.refused));
  }
}

// The check the lists' Calc and the window's make before a system is calculated names the row a
// system lacks, by its layer or gap, as the calculation does: a chromogenic system whose layer
// row was deleted used to be refused with "Too few gaps or panes found in database" (thrown),
// which named neither. Each row of each system, the chromogenic layer's too.
TEST_P(RefusedChromogenicProgramTest, TheRecordCheckNamesTheLayerOrGapARowIsMissingFor) {
  struct Case {
    int system;
    std::string sql;
    std::string said;
  };
  const std::string sys = std::to_string(kSystem), plain = std::to_string(kPlainSystem);
  const Case cases[] = {
      {kSystem, "DELETE FROM GlassList WHERE ParentID = " + sys + " AND ChromicsIndex = 0 AND [Index] = 1",
       "Glazing system " + sys + " has no layer 1."},
      {kSystem, "DELETE FROM GlassList WHERE ParentID = " + sys + " AND ChromicsIndex = 0 AND [Index] = 2",
       "Glazing system " + sys + " has no layer 2."},
      {kPlainSystem, "DELETE FROM GlassList WHERE ParentID = " + plain + " AND ChromicsIndex = 0 AND [Index] = 1",
       "Glazing system " + plain + " has no layer 1."},
      {kSystem, "DELETE FROM GapList WHERE ParentID = " + sys, "Glazing system " + sys + " has no gap 1."},
      {kPlainSystem, "DELETE FROM GapList WHERE ParentID = " + plain, "Glazing system " + plain + " has no gap 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    lib.db.BeginTrans();
    lib.Run(c.sql);
    CGlzSysRS rs(&lib.db);
    std::string errors;
    EXPECT_NO_THROW(errors = rs.GetRecordErrorsForID(c.system));
    EXPECT_EQ(errors, c.said);
    lib.db.Rollback();
  }
  // Whole, each system passes the check.
  for (const int id : {kSystem, kPlainSystem}) {
    CGlzSysRS rs(&lib.db);
    EXPECT_EQ(rs.GetRecordErrorsForID(id), "") << id;
  }
}

INSTANTIATE_TEST_SUITE_P(StatesNumberedFrom, RefusedChromogenicProgramTest, ::testing::Values(0, 1));

}  // namespace
