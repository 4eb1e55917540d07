// The EnergyPlus exports of the example library as a user makes them with the program's batch
// switches: every file the library can give is written, each object fits the dictionary's
// definition of its class and names only objects of its own file, the divider's edge
// conductance ratio is the one its calculated edge U gives; an export that cannot be whole
// (a refused record, a disk that fills) leaves no file and ends the run with exit code 2.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ExampleLibrary.h"
#include "../../app/startup/ProgramRunner.h"
#include "../../reports/IdfDictionary.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::TempFolder;

double Number(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  double value = -1.0;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      value = sqlite3_column_double(s, 0);
    else
      ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return value;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The conductance between the surfaces of an element whose U includes the films of the
// program's EnergyPlus defaults (8 W/m2K inside, 30 outside): the films' resistances removed.
double SurfaceConductance(double u) { return 1.0 / (1.0 / u - 1.0 / 8.0 - 1.0 / 30.0); }

// One library for the whole suite, built and calculated once by the program.
class ExampleExportsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    library_ = folder_->path() / "example.mdb";
    std::string error;
    fenrik::example::BuildResult built;
    ASSERT_TRUE(fenrik::example::BuildExampleLibrary(EXAMPLE_SOURCE, library_, &built, &error, 0.01, EXAMPLE_MODELS)) << error;
    const auto run = RunProgram(F7_PROGRAM,
                                {"-db", library_.string(), "-idStart", "1", "-idStop", "1000000", "-calcGlz", "-calcWin",
                                 "-exit"},
                                folder_->path());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // A run of the program on the library; its own folder for what it writes.
  testing_support::RunResult Run(const std::string& kind, const std::string& type, int first, int last,
                                 const fs::path& output, const fs::path& log = {}) {
    std::vector<std::string> args = {"-db", library_.string()};
    if (!log.empty()) {
      // The trace is written when the settings turn the log on.
      const fs::path ini = folder_->path() / "logging.ini";
      std::ofstream(ini, std::ios::binary) << "[FENRIK7]\r\nCreateLogFile=1\r\n";
      args.insert(args.end(), {"-ini", ini.string(), "-log", log.string()});
    }
    args.insert(args.end(), {kind, type, kind == "-glzReport" ? "-GlzSysIDStart" : "-WindowIDStart", std::to_string(first),
                             kind == "-glzReport" ? "-GlzSysIDStop" : "-WindowIDStop", std::to_string(last), "-Output",
                             output.string(), "-exit"});
    return RunProgram(F7_PROGRAM, args, folder_->path());
  }
  // Every object of the file fits the dictionary; the file holds at least one object.
  static idftest::IdfFile CheckedFile(const fs::path& path) {
    const idftest::IdfFile f = idftest::ParseIdf(Read(path));
    EXPECT_FALSE(f.objects.empty()) << path;
    for (const std::string& e : idftest::CheckIdfFile(f)) ADD_FAILURE() << path.filename() << ": " << e;
    return f;
  }

  static TempFolder* folder_;
  static fs::path library_;
  TempFolder out;
};

TempFolder* ExampleExportsTest::folder_ = nullptr;
fs::path ExampleExportsTest::library_;

TEST_F(ExampleExportsTest, EveryExportOfTheLibraryFitsTheDictionary) {
  // Each unshaded glazing system alone (system 5 holds a blind: it goes through the BSDF form).
  for (const int system : {1, 2, 3, 4, 6, 7}) {
    SCOPED_TRACE("glazing system " + std::to_string(system));
    const fs::path base = out.path() / ("g" + std::to_string(system));
    const auto run = Run("-glzReport", "Energy Plus IDF", system, system, base.string() + ".idf");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const char* end : {"_Spec.idf", "_Avg.idf"}) {
      const idftest::IdfFile f = CheckedFile(base.string() + end);
      EXPECT_NE(f.Find("Construction", "GlzSys_" + std::to_string(system)), nullptr);
    }
  }
  // The shaded system in BSDF form.
  {
    const fs::path base = out.path() / "shaded";
    const fs::path log = folder_->path() / "bsdf.log";
    const auto run = Run("-glzReport", "Energy Plus BSDF IDF", 5, 5, base.string() + ".idf", log);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The export's trace, in order.
    const std::string trace = Read(log);
    std::size_t at = 0;
    for (const char* line : {"Starting CGlzSysRS::MakeReport(5, 1, 0)", "Entering FENRIKREPORT_ENERGY_PLUS_BSDF_IDF case block",
                             "Starting WriteEnergyPlusIDFFile(1, 5, 1)", "isComplexFenIDF: 1", "Write IDF File starts",
                             "WriteIDFReport starts", "WriteHeader starts", "WriteComplexShadeLayers init",
                             "glzList.Open()", "isGlzSysOnly, the else condition",
                             "WriteComplexShadeLayers calling WriteGlzSysComplexShadeLayers",
                             "WriteGlzSysComplexShadeLayers init", "WriteSpectralData init", "isComplexFenIDF.  Returning hr = S_OK in theory",
                             "WriteMatrixData starts", "Write IDF File succeeded"}) {
      const std::size_t found = trace.find(line, at);
      EXPECT_NE(found, std::string::npos) << line;
      if (found != std::string::npos) at = found;
    }
    const idftest::IdfFile f = CheckedFile(base.string() + "_Bsdf.idf");
    EXPECT_NE(f.Find("Construction:ComplexFenestrationState", "CFS_Glz_5"), nullptr);
    EXPECT_NE(f.Find("WindowMaterial:ComplexShade", "Shade_301_Layer"), nullptr);
  }
  // Every window, window 3 with its glazing bars, into one pair of files.
  const fs::path windows = out.path() / "windows";
  const fs::path log = folder_->path() / "windows.log";
  const auto run = Run("-windowReport", "Energy Plus IDF", 1, 3, windows.string() + ".idf", log);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const std::string trace = Read(log);
  for (const char* line : {"Starting CF5Set::MakeReport(4, 1, 0)", "Starting CF5Set::doMakeReport(4, 1, 0, 0)",
                           "!isComplexFenistrationReport(reportType)", "WriteFramesAndDividers init", "frameIndex < 0 skipping",
                           "line 1945 condRatio: ", "line 1964 condRatio_total: ", "line 1824 condRatio: ",
                           "line 1874 condRatio as written to report: ", "line 2006 condRatio: ", "!isGlzSysOnly",
                           "Calling WriteGlzSpectralData", "WriteGlzSpectralData init"})
    EXPECT_NE(trace.find(line), std::string::npos) << line;
  for (const char* end : {"_Spec.idf", "_Avg.idf"}) {
    SCOPED_TRACE(end);
    const idftest::IdfFile f = CheckedFile(windows.string() + end);
    ASSERT_EQ(f.All("WindowProperty:FrameAndDivider").size(), 3u);
    const idftest::IdfObject* barred =
        f.Find("WindowProperty:FrameAndDivider", "Single vision 1200 x 1500 with glazing bars_ wood (example)-Frame");
    ASSERT_NE(barred, nullptr);
    EXPECT_EQ(barred->fields.at(10), "Suspended");
    EXPECT_EQ(barred->fields.at(12), "1");
    EXPECT_EQ(barred->fields.at(13), "1");
    // The divider's edge conductance over the centre's, from the window's calculated rows.
    const double edgeU = Number(library_, "SELECT EdgeUvalue FROM DividerList WHERE ParentID = 3 AND [Index] = 1");
    const double centreU =
        Number(library_, "SELECT Uvalue FROM GlzSysList WHERE ParentID = 3 AND [Index] = 1 AND ChromicsIndex = 0");
    ASSERT_GT(edgeU, centreU);  // the bar's edge loses more than the centre of glass
    EXPECT_NEAR(barred->Number(17), SurfaceConductance(edgeU) / SurfaceConductance(centreU), 1e-5);
    EXPECT_NEAR(barred->Number(11), 0.025, 1e-9);
  }
  // The EnergyPlus data file of every window: the bar's ratio is the same real ratio.
  const fs::path data = out.path() / "windows.dat";
  const auto dataRun = Run("-windowReport", "Energy Plus", 1, 3, data);
  ASSERT_EQ(dataRun.exitCode, 0) << dataRun.errors;
  const std::string text = Read(data);
  const std::size_t window3 = text.rfind("DIVIDER DATA");
  ASSERT_NE(window3, std::string::npos);
  const std::size_t line = text.find(" System1", window3);
  ASSERT_NE(line, std::string::npos);
  // " System1         : width outside inside cond ratio ..."
  double width = 0, outside = 0, inside = 0, cond = 0, ratio = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + line, " System1 : %lf %lf %lf %lf %lf", &width, &outside, &inside, &cond, &ratio), 5)
      << text.substr(line, 120);
  const double edgeU = Number(library_, "SELECT EdgeUvalue FROM DividerList WHERE ParentID = 3 AND [Index] = 1");
  const double centreU =
      Number(library_, "SELECT Uvalue FROM GlzSysList WHERE ParentID = 3 AND [Index] = 1 AND ChromicsIndex = 0");
  EXPECT_NEAR(ratio, SurfaceConductance(edgeU) / SurfaceConductance(centreU), 5e-4);
  EXPECT_GT(ratio, 1.0);
}

// A run whose export cannot be whole writes no file: the shaded system in the plain form is
// refused, alone or after six systems that were written; files already there from an earlier
// export are left as they were, and nothing is left beside them.
TEST_F(ExampleExportsTest, ARefusedRecordWritesNoFileAndKeepsTheEarlierExport) {
  struct Case {
    const char* type;
    int first, last;
    std::vector<std::string> files;
  };
  const Case cases[] = {{"Energy Plus IDF", 1, 7, {"_Spec.idf", "_Avg.idf"}},
                        {"Energy Plus IDF", 5, 5, {"_Spec.idf", "_Avg.idf"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const fs::path base = out.path() / "refused";
    for (const std::string& end : c.files) std::ofstream(base.string() + end) << "an older export\n";
    const auto run = Run("-glzReport", c.type, c.first, c.last, base.string() + ".idf");
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out.path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"refused_Avg.idf", "refused_Spec.idf"}));
    for (const std::string& end : c.files) {
      std::ifstream in(base.string() + end);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older export\n") << end;
    }
  }
}

// The disk fills while the files are written (the process may write no file beyond 12 KB): no
// truncated or empty file is left, and the run says so with exit code 2.
TEST_F(ExampleExportsTest, ADiskThatFillsLeavesNoFile) {
  const fs::path base = out.path() / "full";
  const std::string errors = (out.path() / "stderr.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(errors.c_str(), "w", stderr)) _exit(127);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of ending the process
    const rlimit limit{12 * 1024, 12 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string db = library_.string(), output = base.string() + ".idf", program = F7_PROGRAM;
    std::vector<const char*> argv = {program.c_str(), "-db", db.c_str(), "-windowReport", "Energy Plus IDF",
                                     "-WindowIDStart", "1", "-WindowIDStop", "3", "-Output", output.c_str(), "-exit",
                                     nullptr};
    execv(program.c_str(), const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << Read(errors);
  EXPECT_FALSE(fs::exists(base.string() + "_Spec.idf"));
  EXPECT_FALSE(fs::exists(base.string() + "_Avg.idf"));
  for (const auto& entry : fs::directory_iterator(out.path()))
    EXPECT_EQ(entry.path().filename(), "stderr.txt") << entry.path();
}

}  // namespace
