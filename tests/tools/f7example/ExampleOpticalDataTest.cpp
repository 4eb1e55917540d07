// The example optical-data database: the build's copy is the one the program writes, it opens as
// the program opens its optical-data database, and its products import into a library through
// the Glass list's import with the optical values their flat spectra fix (a spectrum of one T and
// one R at every wavelength integrates to that T and R under any weighting).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ExampleLibrary.h"
#include "ExampleOpticalData.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "database/F5Database.h"
#include "mainframe/PrismoImport.h"
#include "platform/dao/DaoRecordset.h"
#include "../../app/startup/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using namespace fenrik::example;
using testing_support::TempFolder;

// The products of an optical-data database opened as the program opens one: NFRC_ID and name.
std::vector<std::pair<long long, std::string>> Products(CF5Database& db) {
  std::vector<std::pair<long long, std::string>> products;
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT NFRC_ID, ProductName FROM qryF5_GlazingProperties ORDER BY NFRC_ID");
  for (; !rs.IsEOF(); rs.MoveNext())
    products.emplace_back(rs.GetFieldValue(0).AsInt64(), rs.GetFieldValue(1).AsString());
  return products;
}

TEST(ExampleOpticalDataTest, TheBuildsDatabaseOpensAsTheProgramsAndImportsWithTheValuesItsSpectraFix) {
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  TempFolder folder;
  const fs::path written = folder.path() / "PRISMO.mdb";
  BuildExampleOpticalDatabase(written);
  EXPECT_THROW(BuildExampleOpticalDatabase(written), std::exception);  // never over an existing file
  EXPECT_TRUE(fs::exists(written));

  std::vector<std::pair<long long, std::string>> expected = {{kExampleElectrochromic, "Electrochromic 6 mm (guide)"}};
  for (int k = 0; k < 5; ++k)
    expected.emplace_back(kExampleFirstState + k, "EC state " + std::to_string(k) + " V (guide)");
  expected.emplace_back(kExampleClearGlass, "Clear 6 mm (example)");
  // The one the build put in the data folder and the one written here.
  const fs::path files[] = {EXAMPLE_OPTICAL_DATA, written};
  for (int i = 0; i < 2; ++i) {
    const fs::path& file = files[i];
    SCOPED_TRACE(file.string());
    // Opened on a copy: the open writes the program's form of the query into the file.
    const fs::path copy = folder.path() / ("copy-" + std::to_string(i) + ".mdb");
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    CF5Database optical;
    ASSERT_NO_THROW(optical.Open(2, copy.string(), false, false, ""));
    EXPECT_EQ(Products(optical), expected);
    optical.Close();
  }

  // Imported into a library as the Glass list imports from the optical-data database.
  const fs::path library = folder.path() / "library.mdb";
  BuildResult built;
  std::string error;
  ASSERT_TRUE(BuildExampleLibrary(EXAMPLE_SOURCE, library, &built, &error, 0.01, EXAMPLE_MODELS)) << error;
  CF5Database main;
  main.Open(1, library.string(), false, false, "");
  CF5Database optical;
  optical.Open(2, written.string(), false, false, "");
  SetPrismoDatabase(&optical);
  const int choice = RunningProgram().m_iP5DBChoice;
  RunningProgram().m_iP5DBChoice = 0;  // the standard database: NFRC IDs are the library IDs
  const auto imported = librecords::ImportRecordsFromPrismo(
      main, optical, {kExampleClearGlass, kExampleElectrochromic},
      {.askOverwrite = [](const std::string&) { return 1; }, .askNewID = {}});
  RunningProgram().m_iP5DBChoice = choice;
  SetPrismoDatabase(nullptr);
  EXPECT_FALSE(imported.stopped);
  struct Glass {
    std::int32_t id;
    float t, r;
  };
  std::vector<Glass> glasses = {{kExampleClearGlass, 0.8f, 0.08f}, {kExampleElectrochromic, kExampleStateT[0], kExampleReflectance}};
  for (int k = 0; k < 5; ++k) glasses.push_back({kExampleFirstState + k, kExampleStateT[k], kExampleReflectance});
  for (const Glass& g : glasses) {
    SCOPED_TRACE("glass " + std::to_string(g.id));
    fenrik::dao::DaoRecordset rs(&main);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT Tsol, Tvis, Rsol1, Rsol2, Rvis1 FROM Glass WHERE ID=" + std::to_string(g.id));
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_NEAR(rs.GetFieldValue(0).AsDouble(), g.t, 0.002);
    EXPECT_NEAR(rs.GetFieldValue(1).AsDouble(), g.t, 0.002);
    EXPECT_NEAR(rs.GetFieldValue(2).AsDouble(), g.r, 0.002);
    EXPECT_NEAR(rs.GetFieldValue(3).AsDouble(), g.r, 0.002);
    EXPECT_NEAR(rs.GetFieldValue(4).AsDouble(), g.r, 0.002);
  }
  optical.Close();
  main.Close();
}

}  // namespace
