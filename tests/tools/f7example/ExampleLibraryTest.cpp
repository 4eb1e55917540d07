// The example library: the clear float model against the published values it was fitted to,
// energy conservation of the written spectra, a build that fails leaves nothing behind, and
// every glazing system and window of the library calculates in the program with sensible
// numbers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ExampleLibrary.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "kalde/KaldeDocument.h"
#include "window/F5Set.h"
#include "window/WindowFaceSource.h"
#include "../../app/startup/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using fenrik::example::BuildExampleLibrary;
using fenrik::example::BuildResult;
using testing_support::RunProgram;
using testing_support::TempFolder;

// Rows of a query on a library file, each as its columns' text (NULL as "").
std::vector<std::vector<std::string>> Rows(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::vector<std::string>> rows;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << file;
    return rows;
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
  } else {
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const auto* text = sqlite3_column_text(s, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

double Number(const fs::path& file, const std::string& sql) {
  const auto rows = Rows(file, sql);
  EXPECT_EQ(rows.size(), 1u) << sql;
  return rows.empty() ? 0.0 : std::stod(rows[0][0]);
}

class ExampleLibraryTest : public ::testing::Test {
 protected:
  TempFolder folder;
  fs::path library = folder.path() / "example.mdb";
  BuildResult built;
  std::string error;
};

TEST_F(ExampleLibraryTest, ClearFloatFromTheModelMeetsThePublishedValuesAndConservesEnergy) {
  ASSERT_TRUE(BuildExampleLibrary(EXAMPLE_SOURCE, library, &built, &error, 0.01, EXAMPLE_MODELS)) << error;
  ASSERT_EQ(built.glasses.size(), 5u);
  int targets = 0;
  for (std::size_t i = 0; i < built.glasses.size(); ++i) {
    const auto& g = built.glasses[i];
    // What the program's optics computed from the written spectrum is what the record holds.
    const std::string where = " FROM Glass WHERE ID = " + std::to_string(g.glassID);
    EXPECT_NEAR(Number(library, "SELECT Tsol" + where), built.tsol[i], 1e-6);
    EXPECT_NEAR(Number(library, "SELECT Tvis" + where), built.tvis[i], 1e-6);
    if (g.targetTsol) {
      EXPECT_NEAR(built.tsol[i], *g.targetTsol, 0.01) << "glass " << g.glassID;
      ++targets;
    }
    if (g.targetTvis) {
      EXPECT_NEAR(built.tvis[i], *g.targetTvis, 0.01) << "glass " << g.glassID;
    }
    // Every wavelength: 0 <= T, R and T + R <= 1 (what is not passed or reflected is absorbed).
    const auto spectrum = Rows(library, "SELECT Wavelength, T, Rf, Rb, Tb FROM SpectralData WHERE GlazingID = " +
                                            std::to_string(g.glazingID) + " ORDER BY WavelengthIndex");
    ASSERT_EQ(spectrum.size(), 441u);
    for (const auto& row : spectrum) {
      const double t = std::stod(row[1]), rf = std::stod(row[2]), rb = std::stod(row[3]), tb = std::stod(row[4]);
      EXPECT_GE(t, 0.0);
      EXPECT_GE(rf, 0.0);
      EXPECT_LE(t + rf, 1.0 + 1e-6) << "at " << row[0] << " um";
      EXPECT_LE(tb + rb, 1.0 + 1e-6) << "at " << row[0] << " um";
    }
  }
  EXPECT_EQ(targets, 2) << "the 3 mm and 6 mm glasses carry the published values";
  // Thicker glass of the same kind passes less of the sun, and the surface loss alone
  // (two faces of n ~ 1.52, about 8 %) bounds every transmittance.
  for (std::size_t i = 1; i < built.tsol.size(); ++i) EXPECT_LT(built.tsol[i], built.tsol[i - 1]);
  EXPECT_LT(built.tvis.front(), 0.925);
}

TEST_F(ExampleLibraryTest, TheSlabModelIsFresnelWithMultipleReflections) {
  fenrik::example::SodaLimeModel clear{1.5, 0, 0, 0, 0, 1, 1, 0, 1};
  // A non-absorbing slab of n = 1.5: each face reflects 0.04, the slab 2r / (1 + r).
  const auto o = fenrik::example::SlabAt(clear, 6.0, 0.55);
  EXPECT_NEAR(o.r, 2 * 0.04 / 1.04, 1e-12);
  EXPECT_NEAR(o.t + o.r, 1.0, 1e-12);
  // With absorption, thickness d2 = 2 d1 squares the internal transmittance.
  clear.Base = 0.05;
  const auto thin = fenrik::example::SlabAt(clear, 2.0, 0.55), thick = fenrik::example::SlabAt(clear, 4.0, 0.55);
  EXPECT_LT(thick.t, thin.t);
  EXPECT_GT(thin.r, thick.r - 1e-12);
  EXPECT_LT(thin.t + thin.r, 1.0);
}

TEST_F(ExampleLibraryTest, AFailedBuildLeavesTheOldFileAndSaysWhy) {
  std::ofstream(library) << "previous";
  // A tolerance no model meets: the build is refused and the file stays as it was.
  EXPECT_FALSE(BuildExampleLibrary(EXAMPLE_SOURCE, library, nullptr, &error, 1e-9));
  EXPECT_NE(error.find("misses its target"), std::string::npos) << error;
  // A source without the model, and one whose SQL does not run.
  const fs::path broken = folder.path() / "broken.sql";
  std::ofstream(broken) << "INSERT INTO Glass (ID) VALUES (900);";
  EXPECT_FALSE(BuildExampleLibrary(broken, library, nullptr, &error));
  EXPECT_NE(error.find("soda-lime model"), std::string::npos) << error;
  std::ofstream(broken) << "INSERT INTO NoSuchTable VALUES (1);";
  EXPECT_FALSE(BuildExampleLibrary(broken, library, nullptr, &error));
  EXPECT_NE(error.find("NoSuchTable"), std::string::npos) << error;
  std::ifstream in(library);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "previous");
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

TEST_F(ExampleLibraryTest, EveryGlazingSystemAndWindowCalculatesInTheProgram) {
  ASSERT_TRUE(BuildExampleLibrary(EXAMPLE_SOURCE, library, &built, &error, 0.01, EXAMPLE_MODELS)) << error;
  const auto run = RunProgram(F7_PROGRAM,
                              {"-db", library.string(), "-idStart", "1", "-idStop", "1000000", "-calcGlz", "-calcWin",
                               "-log", "calc.log", "-exit"},
                              folder.path());
  EXPECT_EQ(run.exitCode, 0) << run.errors;

  // Every record was calculated: none marked failed, every one with a U-factor.
  for (const auto& row : Rows(library, "SELECT ID, Status, UvalCenterWinter, SHGC FROM GlzSys WHERE ID > 0")) {
    EXPECT_EQ(std::stoi(row[1]) & 0x10, 0) << "glazing system " << row[0];
    EXPECT_GT(std::stod(row[2]), 0.3) << "glazing system " << row[0];
    EXPECT_GT(std::stod(row[3]), 0.0) << "glazing system " << row[0];
  }
  // Clear 3 mm single glazing under NFRC conditions, and the double argon low-e.
  EXPECT_GE(Number(library, "SELECT UvalCenterWinter FROM GlzSys WHERE ID = 1"), 5.8);
  EXPECT_LE(Number(library, "SELECT UvalCenterWinter FROM GlzSys WHERE ID = 1"), 6.0);
  EXPECT_GE(Number(library, "SELECT SHGC FROM GlzSys WHERE ID = 1"), 0.84);
  EXPECT_LE(Number(library, "SELECT SHGC FROM GlzSys WHERE ID = 1"), 0.88);
  EXPECT_LT(Number(library, "SELECT UvalCenterWinter FROM GlzSys WHERE ID = 3"), 1.8);
  // More panes and lower emissivity: each step lowers U.
  EXPECT_LT(Number(library, "SELECT UvalCenterWinter FROM GlzSys WHERE ID = 4"),
            Number(library, "SELECT UvalCenterWinter FROM GlzSys WHERE ID = 3"));
  EXPECT_LT(Number(library, "SELECT UvalCenterWinter FROM GlzSys WHERE ID = 3"),
            Number(library, "SELECT UvalCenterWinter FROM GlzSys WHERE ID = 2"));
  // The blind cuts the solar gain of the same double glazing.
  EXPECT_LT(Number(library, "SELECT SHGC FROM GlzSys WHERE ID = 5"),
            Number(library, "SELECT SHGC FROM GlzSys WHERE ID = 2"));

  // Each window's U lies between its glazing's centre U and its frames' U.
  const auto windows = Rows(library, "SELECT ID, UvalWinter, Status FROM Window WHERE ID > 0");
  ASSERT_EQ(windows.size(), 4u);
  for (const auto& w : windows) {
    const std::string id = w[0];
    const double u = std::stod(w[1]);
    EXPECT_EQ(std::stoi(w[2]) & 0x10, 0) << "window " << id;
    const double glazing = Number(library, "SELECT MIN(g.UvalCenterWinter) FROM GlzSysList l JOIN GlzSys g ON "
                                           "g.ID = l.GlzSysID AND g.ChromicsIndex = 0 WHERE l.ParentID = " + id);
    const double frame = Number(library, "SELECT MAX(f.Uval) FROM FrameList l JOIN frame f ON f.ID = l.FrameID "
                                         "WHERE l.ParentID = " + id);
    EXPECT_GT(u, std::min(glazing, frame)) << "window " << id;
    EXPECT_LT(u, std::max(glazing, frame)) << "window " << id;
  }
}

// The modelled frame and divider carry the stand-in's results as the import stores them, and
// the window built of them gets a condensation resistance from their tag temperatures: between
// 0 and 100, and no higher than its frame's own CR from the stored frame values.
// A new window copies the template window: its frame sections take the frame of the library's
// first window of the same type, not the first frame of the list (aluminium without a break).
TEST_F(ExampleLibraryTest, ANewWindowIsFramedAsTheFirstWindowOfItsType) {
  ASSERT_TRUE(BuildExampleLibrary(EXAMPLE_SOURCE, library, &built, &error, 0.01, EXAMPLE_MODELS)) << error;
  const auto first = Rows(library,
                          "SELECT f.FrameID FROM FrameList f JOIN Window w ON w.ID = f.ParentID AND w.ChromicsIndex = 0 "
                          "WHERE w.ID > 0 AND w.WintypeID = (SELECT WintypeID FROM Window WHERE ID = -1) "
                          "ORDER BY w.ID, f.[Index] LIMIT 1");
  ASSERT_EQ(first.size(), 1u);
  const auto frames = Rows(library, "SELECT DISTINCT FrameID FROM FrameList WHERE ParentID = -1");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][0], first[0][0]);
  EXPECT_NE(frames[0][0], Rows(library, "SELECT MIN(ID) FROM frame WHERE ID > 0")[0][0]);
  EXPECT_NE(Rows(library, "SELECT Name FROM frame WHERE ID = " + frames[0][0])[0][0].find("PVC"), std::string::npos);
}

TEST_F(ExampleLibraryTest, TheModelledWindowsCondensationResistanceComesFromItsFramesModels) {
  ASSERT_TRUE(BuildExampleLibrary(EXAMPLE_SOURCE, library, &built, &error, 0.01, EXAMPLE_MODELS)) << error;
  for (const char* model : {"example-kalde-frame.kld", "example-kalde-divider.kld"})
    EXPECT_TRUE(fs::exists(folder.path() / model)) << model << " beside the library";
  const auto frame = Rows(library, "SELECT Source, Uval, U_edge, Pfd, Ucenter, Igthick FROM frame WHERE ID = 5");
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0][0], "2") << "imported from its model";
  // A softwood section: between the published 1.5 and 2.5 W/m2K of wood frames.
  EXPECT_GT(std::stod(frame[0][1]), 1.0);
  EXPECT_LT(std::stod(frame[0][1]), 2.5);
  EXPECT_GT(std::stod(frame[0][2]), 0.0);
  EXPECT_DOUBLE_EQ(std::stod(frame[0][3]), 60.0);
  EXPECT_DOUBLE_EQ(std::stod(frame[0][5]), 24.0);
  EXPECT_EQ(Rows(library, "SELECT Source FROM divider WHERE ID = 3")[0][0], "2");
  const auto frameRows = Rows(library, "SELECT FrameCR1, FrameCR2, FrameCR3 FROM FrameKaldeResults WHERE ID = 5");
  ASSERT_EQ(frameRows.size(), 1u);
  ASSERT_EQ(Rows(library, "SELECT ID FROM DividerKaldeResults WHERE ID = 3").size(), 1u);

  const auto run = RunProgram(F7_PROGRAM,
                              {"-db", library.string(), "-idStart", "1", "-idStop", "1000000", "-calcGlz", "-calcWin",
                               "-log", "calc.log", "-exit"},
                              folder.path());
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const auto window = Rows(library, "SELECT Status, CI FROM Window WHERE ID = 4");
  ASSERT_EQ(window.size(), 1u);
  EXPECT_EQ(std::stoi(window[0][0]) & 0x200, 0) << "a CR is available";
  const double ci = std::stod(window[0][1]);
  EXPECT_GT(ci, 0.0);
  EXPECT_LE(ci, 100.0);
  double index = 0;
  for (const std::string& v : frameRows[0]) index += std::stod(v) / 3.0;
  EXPECT_LE(ci, (1.0 - std::cbrt(index)) * 100.0 + 1e-3);
  // The windows of typed-in frames have none.
  EXPECT_NE(std::stoi(Rows(library, "SELECT Status FROM Window WHERE ID = 1")[0][0]) & 0x200, 0);
}

// The temperature view's face of the modelled window builds from its frames' and bars' model
// files, and its U-value areas cover the window once; a window of typed-in frames has no face.
TEST_F(ExampleLibraryTest, TheModelledWindowsFaceBuildsFromItsModelFiles) {
  ASSERT_TRUE(BuildExampleLibrary(EXAMPLE_SOURCE, library, &built, &error, 0.01, EXAMPLE_MODELS)) << error;
  RegisterKaldeServices();
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(library.string());
  const std::string savedPath = RunningProgram().m_strMainDatabasePath;
  RunningProgram().m_strMainDatabasePath = library.string();
  SetMainDatabase(&db);
  {
    CF5Set w(&db);
    w.Open();
    ASSERT_TRUE(w.FindIndex(4, 0, false));
    CSingleSurfaceWindow face;
    std::string message;
    EXPECT_EQ(BuildWindowFace(w, face, message), 1) << message;
    double area = 0;
    for (const CUArea* a : face.UValueAreas()) area += a->Area();
    EXPECT_NEAR(area, 1200.0 * 1500.0, 1e-6 * 1200 * 1500);
    ASSERT_TRUE(w.FindIndex(3, 0, false));
    CSingleSurfaceWindow typed;
    EXPECT_EQ(BuildWindowFace(w, typed, message), 0);
    EXPECT_NE(message.find("KALDE"), std::string::npos) << message;
    w.Close();
  }
  SetMainDatabase(nullptr);
  db.Close();
  RunningProgram().m_strMainDatabasePath = savedPath;
}

}  // namespace
