// The -xml switch of the built program, run in temporary folders without a display.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../startup/ProgramRunner.h"
#include "../startup/TestFolders.h"
#include "../../support/SqliteDump.h"
#include "XmlBatchFixture.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempFolder;
using testing_support::WriteFile;
using xmlbatch_test::GlzSys;
using xmlbatch_test::Input;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A one-pane system whose attribute name holds text instead of its value.
std::string WithAttribute(const std::string& name, const std::string& text) {
  std::string xml = Input(GlzSys(1, {{101, "Clear 3mm"}}));
  const std::string key = " " + name + "=\"";
  const auto at = xml.find(key);
  const auto end = xml.find('"', at + key.size());
  return xml.replace(at + key.size(), end - at - key.size(), text);
}

class XmlBatchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\n");
    xmlbatch_test::MakeLibrary(lib);
    xmlbatch_test::InstallDataFiles(root.path() / "installed");
  }
  RunResult Run(const std::string& xml, bool withDatabase = true) {
    fs::remove_all(root.path() / "registry");
    fs::remove(root.path() / "run.log");
    if (!xml.empty()) WriteFile(root.path() / "batch.xml", xml);
    if (!withDatabase) return RunProgram(F7_PROGRAM, {"-xml", "batch.xml", "-log", "run.log", "-exit"}, root.path());
    return RunProgram(F7_PROGRAM, {"-db", "lib.mdb", "-xml", "batch.xml", "-log", "run.log", "-exit"}, root.path());
  }
  std::string Tables() {
    fenrik::dao::DaoDatabase db;
    db.Open(lib.string(), false, true);
    return xmlbatch_test::WrittenTables(db);
  }
  std::string Log() { return ReadFile(root.path() / "run.log"); }
  TempFolder root;
  fs::path lib = root.path() / "lib.mdb";
};

}  // namespace

TEST_F(XmlBatchProgramTest, TheSystemsOfAFileAreStoredAndCalculated) {
  // Clear 3 mm glass alone and twice with 12.7 mm of air, under NFRC 100/200 conditions.
  const xmlbatch_test::Layer clear{101, "Clear 3mm"};
  const RunResult run = Run(Input(GlzSys(1, {clear}) + GlzSys(2, {clear, clear})));
  const std::string log = Log();
  EXPECT_EQ(run.exitCode, 0) << log;
  EXPECT_TRUE(Has(log, "ProcessXML starts.")) << log;
  EXPECT_TRUE(Has(log, "ProcessXML successed.")) << log;
  EXPECT_TRUE(Has(log, "ParseF5CommandLine finishes.")) << log;
  fenrik::dao::DaoDatabase db;
  db.Open(lib.string(), false, true);
  EXPECT_EQ(xmlbatch_test::Rows(db, "SELECT ID, Name, NLayers, Status FROM GlzSys WHERE ID > 0 AND ChromicsIndex = 0"),
            "1|System 1|1|0\n2|System 2|2|0\n");
  const auto value = [&](const std::string& select) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, select);
    return rs.IsEOF() ? -1.0 : rs.GetFieldValue(0).AsDouble();
  };
  // The published centre-of-glass values of clear glazing: U 5.9 and 2.7 W/m2K, SHGC 0.86 and
  // 0.76; a single pane transmits its own solar transmittance.
  EXPECT_NEAR(value("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 1"), 5.9, 0.1);
  EXPECT_NEAR(value("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 2"), 2.73, 0.1);
  EXPECT_NEAR(value("SELECT SHGC FROM GlzSys WHERE ID = 1"), 0.86, 0.01);
  EXPECT_NEAR(value("SELECT SHGC FROM GlzSys WHERE ID = 2"), 0.76, 0.01);
  EXPECT_NEAR(value("SELECT Tsol FROM GlzSys WHERE ID = 1"), 0.834, 0.002);
}

// A venetian blind from the file has no top or bottom openings (the input has none): it is
// calculated as a blind over a closed cavity, its results between the bare double glazing's
// and those of the same blind closed, of slats that let no sun through.
TEST_F(XmlBatchProgramTest, AShadedSystemOfTheFileIsCalculatedBetweenBareAndOpaque) {
  const std::string shades =
      "<ShadingLayer>"
      "<ShadeLayer Id=\"500\" Name=\"Blind\" Type=\"0\" ShadeMaterialId=\"600\" PermeabilityFactor=\"0.3\"/>"
      "<VenetianBlind Id=\"500\" SlatWidth=\"16\" SlatSpacing=\"12\" SlatTilt=\"45\" SlatCurvature=\"0\"/>"
      "<ShadeLayer Id=\"501\" Name=\"Closed blind\" Type=\"0\" ShadeMaterialId=\"600\" PermeabilityFactor=\"0\"/>"
      "<VenetianBlind Id=\"501\" SlatWidth=\"16\" SlatSpacing=\"12\" SlatTilt=\"90\" SlatCurvature=\"0\"/>"
      "<ShadeMaterial Id=\"600\" Name=\"White slat\" Thickness=\"0.2\" Tsol=\"0\" Tsol2=\"0\" Rsol1=\"0.7\" "
      "Rsol2=\"0.7\" Tvis=\"0\" Tvis2=\"0\" Rvis1=\"0.7\" Rvis2=\"0.7\" Tir=\"0\" Emis1=\"0.9\" Emis2=\"0.9\" "
      "Conductivity=\"160\"/>"
      "</ShadingLayer>";
  const xmlbatch_test::Layer clear{101, "Clear 3mm"};
  const RunResult run = Run(Input(shades + GlzSys(2, {clear, clear}) + GlzSys(3, {clear, clear, {500, "Blind", true}}) +
                                  GlzSys(4, {clear, clear, {501, "Closed blind", true}})));
  const std::string log = Log();
  ASSERT_EQ(run.exitCode, 0) << log;
  fenrik::dao::DaoDatabase db;
  db.Open(lib.string(), false, true);
  EXPECT_EQ(xmlbatch_test::Rows(db, "SELECT ParentID, [Index], ID, At, Ab FROM ShadeList ORDER BY ParentID"),
            "3|3|500|0|0\n4|3|501|0|0\n");
  const auto value = [&](const std::string& column, int id) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT " + column + " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id));
    return rs.IsEOF() ? -1.0 : rs.GetFieldValue(0).AsDouble();
  };
  for (int id : {2, 3, 4}) EXPECT_EQ(static_cast<long long>(value("Status", id)) & 0x10, 0) << id;
  // An indoor blind lets less sun in than the bare glazing and more than the closed blind.
  EXPECT_LT(value("SHGC", 3), value("SHGC", 2));
  EXPECT_GT(value("SHGC", 3), value("SHGC", 4));
  EXPECT_LT(value("Tsol", 3), value("Tsol", 2));
  EXPECT_GT(value("Tsol", 3), value("Tsol", 4));
  EXPECT_NEAR(value("Tsol", 4), 0.0, 0.01);
  // The closed cavity adds its resistance: the U-factor falls below the bare glazing's.
  EXPECT_LT(value("UvalCenterWinter", 3), value("UvalCenterWinter", 2));
  EXPECT_GT(value("UvalCenterWinter", 3), 0.5);
}

TEST_F(XmlBatchProgramTest, AShadeWithoutItsBsdfFileIsStoredAndItsSystemRefused) {
  const std::string shade =
      "<ShadingLayer><ShadeLayer Id=\"500\" Name=\"Roller\" Type=\"2\" ShadeMaterialId=\"600\" "
      "BsdfPath=\"missing/roller.xml\"/><ShadeMaterial Id=\"600\" Name=\"Fabric\" Thickness=\"1\" Tsol=\"0.1\" "
      "Rsol1=\"0.5\" Rsol2=\"0.5\" Emis1=\"0.9\" Emis2=\"0.9\" Conductivity=\"0.1\"/></ShadingLayer>";
  const RunResult run = Run(Input(shade + GlzSys(1, {{101, "Clear 3mm"}, {500, "Roller", true}})));
  const std::string log = Log();
  EXPECT_EQ(run.exitCode, 2) << log;
  fenrik::dao::DaoDatabase db;
  db.Open(lib.string(), false, true);
  EXPECT_EQ(xmlbatch_test::Rows(db, "SELECT ID, Name, Type, BSDFPath FROM ShadingLayer WHERE ID > 0"),
            "500|Roller|2|missing/roller.xml\n");
  EXPECT_EQ(xmlbatch_test::Rows(db, "SELECT ParentID, [Index], ID FROM ShadeList"), "1|2|500\n");
  EXPECT_TRUE(Has(log, "missing/roller.xml doesn't exist.")) << log;
}

TEST_F(XmlBatchProgramTest, RefusedFilesEndWithCode2AndLeaveTheLibraryAsItWas) {
  struct Case {
    const char* what;
    std::string xml;  // empty: no file
    bool withDatabase;
    std::string logged;
  };
  const Case cases[] = {
      {"malformed", "<?xml version=\"1.0\"?>\n<F6XMLInput>\n  <GlazingSystems>\n    <GlzSys ID=\"1\">\n"
                    "  </GlazingSystems>\n</F6XMLInput>\n",
       true, "Failed to open file batch.xml: line 5: "},
      {"missing", "", true, "batch.xml doesn't exist"},
      {"no database", Input(GlzSys(1, {{101, "Clear 3mm"}})), false,
       "The switch -xml needs a library database opened by an earlier -db switch"},
      // Numbers the file does not hold as numbers: nothing stored, nothing calculated.
      {"a tilt as text", WithAttribute("Tilt", "abc"), true,
       "XML GlzSys (ID=1) attribute Tilt (\"abc\") is not a number"},
      {"a width too small to store", WithAttribute("Width", "1e-45"), true,
       "XML GlzSys (ID=1) attribute Width (\"1e-45\") is out of range"},
      {"a height too small to store", WithAttribute("Height", "1e-45"), true,
       "XML GlzSys (ID=1) attribute Height (\"1e-45\") is out of range"},
  };
  const std::string before = Tables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root.path() / "batch.xml");
    const RunResult run = Run(c.xml, c.withDatabase);
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_TRUE(Has(Log(), c.logged)) << Log();
    EXPECT_FALSE(Has(Log(), "ProcessXML successed.")) << Log();
    EXPECT_EQ(Tables(), before);
  }
}

#ifdef FENRIK_EXAMPLE_LIBRARY
// WriteEPlusBSDFIDF stores the systems and writes them, on the matrix path, into
// output/f7_Bsdf.idf beside the program, replacing an earlier file; every matrix the complex
// fenestration state names is in the file. The file is whole or as it was: a system it cannot
// hold (six layers, where a complex fenestration state names five) after one it holds leaves the
// earlier file as it was, and the run ends with exit code 2. (One test: both runs write the
// one file beside the program.) The matrices need measured spectra: the systems are made of the
// example library's clear float, which has them.
TEST_F(XmlBatchProgramTest, WriteEPlusBsdfIdfWritesAWholeFileBesideTheProgramOrNone) {
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, lib, fs::copy_options::overwrite_existing);
  const fs::path file = fs::path(F7_PROGRAM).parent_path() / "output" / "f7_Bsdf.idf";
  fs::create_directories(file.parent_path());
  const xmlbatch_test::Layer clear{102, "Clear float 4 mm (example)"};
  const std::string options = "WriteEPlusBSDFIDF=\"Yes\" SpecularMatrixCalc=\"Yes\"";
  // IDs beyond the library's own systems.
  WriteFile(file, "old");
  RunResult run = Run(Input(GlzSys(50, {clear, clear}), options));
  EXPECT_EQ(run.exitCode, 0) << Log();
  const std::string text = ReadFile(file);
  EXPECT_FALSE(Has(text, "old"));
  EXPECT_TRUE(Has(text, "Construction:ComplexFenestrationState,\r\nCFS_Glz_50,")) << text.substr(0, 400);
  for (const char* matrix : {"CFS_Glz_50_Basis,", "CFS_Glz_50_TfSol,", "CFS_Glz_50_RbSol,", "CFS_Glz_50_Tfvis,",
                             "CFS_Glz_50_Rbvis,", "CFS_Glz_50_Layer_1_fAbs,", "CFS_Glz_50_Layer_2_bAbs,"})
    EXPECT_TRUE(Has(text, std::string("Matrix:TwoDimension,\r\n") + matrix)) << matrix;

  run = Run(Input(GlzSys(60, {clear, clear}) + GlzSys(61, std::vector<xmlbatch_test::Layer>(6, clear)), options));
  EXPECT_EQ(run.exitCode, 2) << Log();
  EXPECT_EQ(ReadFile(file), text);
  EXPECT_TRUE(Has(Log(), "Glazing system 61 (System 61) has 6 layers")) << Log();
  EXPECT_FALSE(Has(Log(), "Glazing system 60 has no BSDF results")) << Log();

  // The batch file is an input of its run: as the file the export writes it is refused by name,
  // and stays as it was.
  const std::string batch = Input(GlzSys(62, {clear, clear}), options);
  WriteFile(file, batch);
  fs::remove(root.path() / "run.log");
  run = RunProgram(F7_PROGRAM, {"-db", "lib.mdb", "-xml", file.string(), "-log", "run.log", "-exit"}, root.path());
  EXPECT_EQ(run.exitCode, 2) << Log();
  EXPECT_EQ(ReadFile(file), batch);
  EXPECT_TRUE(Has(Log(), "is the batch file " + fs::canonical(file).string() + " of the switch -xml")) << Log();
  fs::remove(file);
}
#endif

// A system the library refuses to store, table by table (a rule of the file on each table the
// run writes, as a trigger's RAISE(ABORT)): the run ends with an error and every row of the
// library is as it was. (A file's systems are stored and calculated one after the other, each
// whole: the file holds one.)
TEST_F(XmlBatchProgramTest, ASystemTheLibraryRefusesToStoreLeavesEveryRowAsItWas) {
  const xmlbatch_test::Layer clear{101, "Clear 3mm"};
  const std::string xml = Input(GlzSys(2, {clear, clear}));
  const fs::path pristine = root.path() / "pristine.mdb";
  fs::copy_file(lib, pristine);
  const std::vector<std::string> before = testing_support::SqliteDump(pristine);
  ASSERT_EQ(Run(xml).exitCode, 0) << Log();
  // The tables the run writes.
  std::set<std::string> written;
  {
    const std::vector<std::string> after = testing_support::SqliteDump(lib);
    const std::set<std::string> a(before.begin(), before.end()), b(after.begin(), after.end());
    for (const auto* side : {&a, &b})
      for (const std::string& row : *side)
        if (!(side == &a ? b : a).count(row)) written.insert(row.substr(0, row.find(':')));
  }
  ASSERT_TRUE(written.count("GlzSys") && written.count("GlassList") && written.count("GapList"));
  for (const std::string& table : written) {
    SCOPED_TRACE("writes of " + table + " refused");
    fs::copy_file(pristine, lib, fs::copy_options::overwrite_existing);
    std::string rule;
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
      rule += std::string("CREATE TRIGGER refuse_") + event + " BEFORE " + event + " ON [" + table +
              "] BEGIN SELECT RAISE(ABORT, 'refused by the table rule'); END;";
    {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(lib.c_str(), &raw), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(raw, rule.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
      sqlite3_close(raw);
    }
    const RunResult run = Run(xml);
    EXPECT_NE(run.exitCode, 0) << Log();
    EXPECT_FALSE(Has(Log(), "ProcessXML successed.")) << Log();
    EXPECT_TRUE(testing_support::SqliteDump(lib) == before);
  }
}
