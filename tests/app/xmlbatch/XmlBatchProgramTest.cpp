// The -xml switch of the built program, run in temporary folders without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../startup/ProgramRunner.h"
#include "../startup/TestFolders.h"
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

class XmlBatchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\n");
    xmlbatch_test::MakeLibrary(lib);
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
  const std::vector<xmlbatch_test::Layer> layers = {{101, "Clear 3mm"}, {102, "Low-e 4mm"}};
  const RunResult run = Run(Input(GlzSys(1, layers) + GlzSys(2, layers, "", {2})));
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "ProcessXML starts.")) << log;
  EXPECT_TRUE(Has(log, "ProcessXML successed.")) << log;
  EXPECT_TRUE(Has(log, "ParseF5CommandLine finishes.")) << log;
  fenrik::dao::DaoDatabase db;
  db.Open(lib.string(), false, true);
  EXPECT_EQ(xmlbatch_test::Rows(db, "SELECT ID, Name, NLayers FROM GlzSys WHERE ID > 0 AND ChromicsIndex = 0"),
            "1|System 1|2\n2|System 2|2\n");
  EXPECT_EQ(xmlbatch_test::Rows(db, "SELECT ParentID, ID FROM GapList ORDER BY ParentID"), "1|1\n2|2\n");
  EXPECT_EQ(run.exitCode, 2) << log;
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
      {"missing", "", true, "batch.xml doesn't exit"},
      {"no database", Input(GlzSys(1, {{101, "Clear 3mm"}})), false,
       "The switch -xml needs a library database opened by an earlier -db switch"},
      {"IDF output", Input(GlzSys(1, {{101, "Clear 3mm"}}), "WriteEPlusBSDFIDF=\"yes\""), true,
       "WriteEPlusBSDFIDF cannot be carried out"},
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
