// The matrix (BSDF) optical path and the scalar path describe the same physics for specular
// layers: through the program file, -calcGlz of every unshaded system of the example library
// gives the same Tsol, Tvis and SHGC on both, for glass with measured spectra and glass given by
// its integrated values alone (coated and uncoated, beside spectral glass or only among its
// kind), with the layers as built and with every layer flipped.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../../support/ProgramRun.h"
#include "../../support/TestLibraryDatabase.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

namespace {

namespace fs = std::filesystem;

struct Results {
  double tsol = 0, tvis = 0, shgc = 0;
};

// Tsol, Tvis and SHGC of every system without a shading layer, by ID.
std::map<int, Results> UnshadedResults(const fs::path& db) {
  fenrik::dao::DaoDatabase d;
  d.Open(db.string(), false, true);
  fenrik::dao::DaoRecordset rs(&d);
  rs.Open(fenrik::dao::dbOpenSnapshot,
          "SELECT ID, Tsol, Tvis, SHGC FROM GlzSys WHERE ID > 0 AND ChromicsIndex = 0 AND ID NOT IN "
          "(SELECT ParentID FROM GlassList WHERE ShadeFlag <> 0)");
  std::map<int, Results> results;
  for (; !rs.IsEOF(); rs.MoveNext())
    results[std::stoi(rs.GetFieldValue(0).AsString())] = {std::stod(rs.GetFieldValue(1).AsString()),
                                                          std::stod(rs.GetFieldValue(2).AsString()),
                                                          std::stod(rs.GetFieldValue(3).AsString())};
  rs.Close();
  d.Close();
  return results;
}

class MatrixPathAgreesTest : public ::testing::Test {
 protected:
  testing_support::TempFolder dir;

  // -calcGlz of every system of a copy of library, on the matrix path or the scalar path.
  std::map<int, Results> Calculate(const fs::path& library, bool matrix, std::string& log) {
    const fs::path db = dir.path / (matrix ? "matrix.db" : "scalar.db");
    fs::copy_file(library, db, fs::copy_options::overwrite_existing);
    std::ofstream(dir.path / "run.ini") << "[FENRIK7]\r\nSpecularMatrixOpticalCalc=" << (matrix ? 1 : 0)
                                        << "\r\nMatrixBasis=0\r\nCalcThreads=2\r\n";
    fs::remove(dir.path / "run.log");
    const int exitCode = testing_support::RunF7InFolder(
        dir.path, {"-ini", "run.ini", "-log", "run.log", "-db", db.string(), "-idStart", "1", "-idStop", "1000",
                   "-calcGlz", "-exit"});
    log = testing_support::TextWithoutBanner(dir.path / "run.log");
    EXPECT_EQ(exitCode, 0) << log;
    return UnshadedResults(db);
  }
};

TEST_F(MatrixPathAgreesTest, EveryUnshadedSystemGivesTheSameResultsOnBothPaths) {
  const struct {
    const char* what;
    std::vector<std::string> changes;
  } cases[] = {
      {"the example library", {}},
      {"every layer flipped", {"UPDATE GlassList SET Flip = 1 - Flip WHERE ShadeFlag = 0"}},
      // Glass without spectra beside glass with them, and systems of such glass alone: the bronze
      // tint (uncoated) in the double, the hard low-e (coated) outdoors in the triple, the soft
      // low-e in place of the clear of the hard low-e double.
      {"glass without spectra in more places",
       {"UPDATE GlassList SET ID = 121 WHERE ParentID = 2 AND Index = 1",
        "UPDATE GlassList SET ID = 111 WHERE ParentID = 4 AND Index = 1",
        "UPDATE GlassList SET ID = 112 WHERE ParentID = 6 AND Index = 1"}},
      // An uncoated glass whose sides reflect a little differently (0.003 and 0.004 apart).
      {"bronze with sides of their own, flipped and in more places",
       {"UPDATE Glass SET Rsol2 = 0.053, Rvis2 = 0.054 WHERE ID = 121",
        "UPDATE GlassList SET Flip = 1 WHERE ParentID = 7 AND Index = 1",
        "UPDATE GlassList SET ID = 121 WHERE ParentID = 2 AND Index = 2",
        "UPDATE GlassList SET ID = 121 WHERE ParentID = 6 AND Index = 1"}},
      {"those flipped",
       {"UPDATE GlassList SET ID = 121 WHERE ParentID = 2 AND Index = 1",
        "UPDATE GlassList SET ID = 111 WHERE ParentID = 4 AND Index = 1",
        "UPDATE GlassList SET ID = 112 WHERE ParentID = 6 AND Index = 1",
        "UPDATE GlassList SET Flip = 1 - Flip WHERE ShadeFlag = 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path library = dir.path / "library.db";
    fs::copy_file(FENRIK_EXAMPLE_LIBRARY, library, fs::copy_options::overwrite_existing);
    {
      fenrik::dao::DaoDatabase d;
      d.Open(library.string());
      for (const std::string& sql : c.changes) d.Execute(sql);
      d.Close();
    }
    std::string scalarLog, matrixLog;
    const std::map<int, Results> scalar = Calculate(library, false, scalarLog);
    const std::map<int, Results> matrix = Calculate(library, true, matrixLog);
    ASSERT_EQ(scalar.size(), 6u) << scalarLog;  // systems 1 to 4, 6 and 7
    ASSERT_EQ(matrix.size(), scalar.size()) << matrixLog;
    for (const auto& [id, s] : scalar) {
      SCOPED_TRACE("system " + std::to_string(id));
      const Results& m = matrix.at(id);
      EXPECT_NEAR(m.tsol, s.tsol, 1e-3);
      EXPECT_NEAR(m.tvis, s.tvis, 1e-3);
      EXPECT_NEAR(m.shgc, s.shgc, 1e-3);
      // Agreement of two runs that stored nothing would say nothing.
      EXPECT_GT(s.tsol, 0.1);
      EXPECT_GT(s.tvis, 0.1);
    }
  }
}

}  // namespace
