// The BSDF generation of a cellular shade: the input checksum and the two checksum policies,
// full runs of a small cell through the generator, failing generators that must leave the
// former result alone, and Cancel, which must leave no process of the generator behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "CellularShadeXml.h"
#include "ProgramRun.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"
#include "base/HoneycombRayFloor.h"
#include "base/ScriptedUserInterface.h"
#include "base/Utilities.h"
#include "platform/paths/Paths.h"
#include "glzsys/bsdf/BsdfLayerFile.h"
#include "kalde/ShadeBoundaryModel.h"
#include "shading/generation/CellularShadeGeneration.h"
#include "shading/generation/LvxScat.h"
#include "shading/generation/LvxScatWithProgressBar.h"

namespace {

using namespace testing_support;
using testing_support::SpawnProgram;
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LvxScatProgress, ElapsedTimeInMinutesAndSeconds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "Elapsed time: 0:00"},       {9.99, "Elapsed time: 0:09"},   {75.4, "Elapsed time: 1:15"},
      {603, "Elapsed time: 10:03"},    {3599, "Elapsed time: 59:59"},  {3725, "Elapsed time: 62:05"},
      {-1, "Time estimate not available."},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatElapsedTime("Elapsed time: ", c.seconds), c.text) << c.seconds;
}

// A band cancelled while it runs: the runner posts the cancel, starts no further band, and
// still ends with the all-bands message.
TEST(LvxScatProgress, ACancelledRunStillPostsTheEndOfAllBands) {
  const fs::path folder = fs::temp_directory_path() / ("fenrik-runstuff-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::vector<LvxScatBandRun> runs;
  for (const char* name : {"solar", "visible"})
    runs.push_back({name, "/bin/sh", {"-c", "sleep 60"}, (folder / (std::string(name) + ".xml")).string(),
                    (folder / (std::string(name) + ".err")).string()});
  std::vector<int> statuses;
  std::vector<std::string> texts;
  std::atomic<bool> started{false};
  ProcessRunner::runStuff(
      runs,
      [&](int status, double, const std::string& text) {
        statuses.push_back(status);
        texts.push_back(text);
      },
      [&] { return started.load(); }, [&](int) { started = true; });
  EXPECT_EQ(statuses, (std::vector<int>{RUNNING, CANCELED, FINISHED_ALL_WAVELENGTHS}));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2], "Finished running LvxScat on all wavelengths.");
  fs::remove_all(folder);
}

// The runner's log: a band that cannot be started and a band cancelled while it runs each
// leave the lines that say how far the runner got, in the order it got there.
TEST(LvxScatProgress, TheRunnerLogsTheFailedStartAndTheCancel) {
  const fs::path folder = fs::temp_directory_path() / ("fenrik-runstuff-log-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const bool savedCreate = thePreferences.CreateLogFile;
  const std::string savedOverride = GetLogPathOverride();
  thePreferences.CreateLogFile = true;
  SetLogPathOverride((folder / "run.log").string());
  auto band = [&](const char* name, const std::string& program) {
    return LvxScatBandRun{name, program, {"-c", "sleep 60"}, (folder / (std::string(name) + ".xml")).string(),
                          (folder / (std::string(name) + ".err")).string()};
  };
  std::vector<int> statuses;
  auto status = [&](int s, double, const std::string&) { statuses.push_back(s); };
  ProcessRunner::runStuff({band("solar", (folder / "no-such-program").string()), band("visible", "/bin/sh")}, status,
                          [] { return false; }, nullptr);
  std::atomic<bool> started{false};
  ProcessRunner::runStuff({band("solar", "/bin/sh"), band("visible", "/bin/sh")}, status,
                          [&] { return started.load(); }, [&](int) { started = true; });
  CloseCachedLogHandles();
  SetLogPathOverride(savedOverride);
  thePreferences.CreateLogFile = savedCreate;
  // The failed start ends the runner at once, without the all-bands message.
  EXPECT_EQ(statuses, (std::vector<int>{RUNNING, HADERROR, RUNNING, CANCELED, FINISHED_ALL_WAVELENGTHS}));
  const std::string log = Read(folder / "run.log");
  std::size_t at = 0;
  for (const char* line : {"Error in command: ", "Finished HADERROR callback", "Finished closing process handle",
                           "Cancel detected in ProcessRunner::runStuff",
                           "Finished canceled callback in ProcessRunner::runStuff",
                           "Finished FINISHED_ALL_WAVELENGTHS callback for ProcessRunner::runStuff"}) {
    const std::size_t next = log.find(line, at);
    EXPECT_NE(next, std::string::npos) << line << "\n" << log;
    if (next != std::string::npos) at = next;
  }
  fs::remove_all(folder);
}

// The merged result's frame keeps the band file's element, material and geometry and drops
// what the generator wrote after the geometry inside the layer.
// A band's run: the options, the sample's extent, "+mgf" for an MGF geometry only, the generator's
// folder in LVXPATH, and no result of an earlier request left to stand in for this one's.
TEST(LvxScatBandRuns, ABandRunNamesItsExtentGeometryAndSearchPath) {
  const fs::path dir = fs::temp_directory_path() / ("fenrik-batch-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    bool scene;
    std::vector<std::string> tail;
  };
  const std::string geometry = (dir / "SOLAR.rad").string();
  const Case cases[] = {{true, {geometry}}, {false, {"+mgf", geometry}}};
  for (const Case& c : cases) {
    std::ofstream(dir / "SOLAR.xml") << "<old/>";
    std::ofstream(dir / "SOLAR.log") << "old";
    LvxScat lvx;
    LvxScatBandRun run;
    ASSERT_TRUE(lvx.writeBatchFile("/opt/lvx", run, geometry, (dir / "SOLAR.xml").string(), (dir / "SOLAR.log").string(),
                                   0.02, 0.01, {"+f", "-r", "-ad 400"}, 20, c.scene));
    std::vector<std::string> expected = {"+f", "-r", "-ad 400", "-c", "20", "-dim", "-.001", ".001",
                                         "-0.005", "0.005", "-0.02", "0"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(run.args, expected) << c.scene;
    EXPECT_EQ(run.name, "SOLAR.rad");
    EXPECT_EQ(run.environment, (std::vector<std::pair<std::string, std::string>>{{"LVXPATH", ".:/opt/lvx"}}));
    EXPECT_FALSE(fs::exists(dir / "SOLAR.xml"));
    EXPECT_FALSE(fs::exists(dir / "SOLAR.log"));
  }
  // A stale result that cannot be removed refuses the run.
  fs::create_directories(dir / "SOLAR.xml" / "inside");
  LvxScat lvx;
  LvxScatBandRun run;
  EXPECT_FALSE(lvx.writeBatchFile("/opt/lvx", run, geometry, (dir / "SOLAR.xml").string(), (dir / "SOLAR.log").string(),
                                  0.02, 0.01, {}, 20, true));
  fs::remove_all(dir);
}

TEST(LvxScatResult, TheSkeletonKeepsTheFrameAndDropsTheBandData) {
  const struct {
    const char* what;
    const char* band;
    const char* skeleton;
  } cases[] = {
      {"data after the geometry",
       "<WindowElement><Optical><Layer><Material><Name>m</Name></Material><Geometry><Format>x</Format></Geometry>"
       "<DataDefinition/><WavelengthData>1</WavelengthData></Layer></Optical><Checksum>1</Checksum></WindowElement>",
       "<WindowElement><Optical><Layer><Material><Name>m</Name></Material><Geometry><Format>x</Format></Geometry>"
       "</Layer></Optical><Checksum>1</Checksum></WindowElement>"},
      {"nothing after the geometry", "<A><Layer><Geometry/>x</Geometry></Layer></A>", "<A><Layer><Geometry/>x</Geometry></Layer></A>"},
      {"the first of each marker counts", "<L></Geometry>a</Geometry>b</Layer>c</Layer>", "<L></Geometry></Layer>c</Layer>"},
      {"no geometry", "<WindowElement><Layer></Layer></WindowElement>", ""},
      {"no end of the layer", "<WindowElement><Layer><Geometry></Geometry>", ""},
      {"the layer ends before the geometry", "<A></Layer><Geometry></Geometry>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(makeResultSkeleton(c.band), c.skeleton) << c.what;
}

TEST(LvxScatChecksum, IsTheHashOfTheTextReadLineByLine) {
  const fs::path folder = fs::temp_directory_path() / ("lvxscat-sum-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const auto sumOf = [&](const std::string& bytes) {
    WriteText((folder / "in.xml").string(), bytes);
    return LvxScatInputChecksum(ReadInputText((folder / "in.xml").string()));
  };
  EXPECT_EQ(sumOf(""), 2654435779u);
  EXPECT_EQ(sumOf("abc"), 1244710102u);
  EXPECT_EQ(ReadInputText((folder / "in.xml").string()), "abc\n");
  // Line ends do not matter, a final line end and any other character do.
  EXPECT_EQ(sumOf("<a>\r\n<b/>\r\n"), sumOf("<a>\n<b/>\n"));
  EXPECT_NE(sumOf("<a>\n<b/>\n"), sumOf("<a>\n<b/>"));
  EXPECT_NE(sumOf("<a>\n<b/>"), sumOf("<a>\n<b />"));
  // A missing file hashes as the empty text.
  EXPECT_EQ(LvxScatInputChecksum(ReadInputText((folder / "none.xml").string())), 0u);
  // Characters count as their UTF-16 code units: e acute is one unit (233).
  std::uint32_t seed = 0;
  for (const std::uint32_t c : {233u, 10u}) seed ^= c + 0x9E3779B9u + (seed << 6) + (seed >> 2);
  EXPECT_EQ(sumOf("\xC3\xA9"), seed);
  fs::remove_all(folder);
}

TEST(LvxScatChecksum, SplitNumbersConvertsEveryPieceAsAWhole) {
  EXPECT_EQ(SplitNumbers("1, 2,,3\t4 \n5", "\t ,"), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(SplitNumbers("", "\t ,"), std::vector<double>{});
  EXPECT_EQ(SplitNumbers("-1.5e-3", ","), std::vector<double>{-1.5e-3});
  EXPECT_THROW(SplitNumbers("1, 2x, 3", "\t ,"), std::invalid_argument);
  EXPECT_EQ(SplitGeneratorOptions("+f +b -r \"-ad 400 -lw 0.001\""),
            (std::vector<std::string>{"+f", "+b", "-r", "-ad 400 -lw 0.001"}));
}

// Each policy on each state of the result file: (run, result) and whether the user was asked.
TEST(LvxScatChecksum, PoliciesOnEveryStateOfTheResult) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  const fs::path folder = fs::temp_directory_path() / ("lvxscat-policy-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string output = (folder / "cell_LvxScat.xml").string();
  const std::uint32_t sum = 12345;
  struct Case {
    const char* state;
    const char* file;  // null: no file
    int answer;        // timed answer: 1 OK, 2 Cancel, 0 time runs out
    bool stale;        // the policy of the calculation
    checksumFlowControl expected;
    const char* asked;  // the question, or null
  };
  const char* q1 = "Valid optical results do not exist for this file.  Do you wish to run calculations now?  This may take a while.";
  const char* q2 = "Valid optical results already exist for this file.  Re-run the optical calculations anyway?";
  const char* current = "<WindowElement><Optical/><Checksum>12345</Checksum></WindowElement>";
  const char* other = "<WindowElement><Checksum>54321</Checksum></WindowElement>";
  const char* none = "<WindowElement><Optical/></WindowElement>";
  const char* bad = "<WindowElement><Checksum>abc</Checksum></WindowElement>";
  const Case cases[] = {
      {"missing, yes", nullptr, 1, true, {true, true}, q1},
      {"missing, time out", nullptr, 0, true, {true, true}, q1},
      {"missing, no", nullptr, 2, true, {false, false}, q1},
      {"not xml, no", "garbage", 2, true, {false, false}, q1},
      {"no checksum", none, 1, true, {false, true}, nullptr},
      {"stale, yes", other, 1, true, {true, true}, q1},
      {"stale, no", other, 2, true, {false, false}, q1},
      {"checksum not a number", bad, 2, true, {false, false}, q1},
      {"current", current, 1, true, {false, true}, nullptr},
      {"page: missing", nullptr, 1, false, {true, true}, nullptr},
      {"page: no checksum", none, 1, false, {true, true}, nullptr},
      {"page: stale", other, 1, false, {true, true}, nullptr},
      {"page: current, yes", current, 1, false, {true, true}, q2},
      {"page: current, time out", current, 0, false, {false, true}, q2},
      {"page: current, no", current, 2, false, {false, true}, q2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    fs::remove(output);
    if (c.file) WriteText(output, c.file);
    ui.calls.clear();
    ui.timedAnswers = {c.answer};
    const checksumFlowControl flow = c.stale ? AskToGenerateWhenStale(sum, output) : AskToRegenerateWhenCurrent(sum, output);
    EXPECT_EQ(flow, c.expected);
    const auto asked = ui.CallsOf("TimedMessageBox");
    if (c.asked) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].text, c.asked);
    } else {
      EXPECT_TRUE(asked.empty());
    }
  }
  fs::remove_all(folder);
}

// ---- Runs ------------------------------------------------------------------------------------

std::atomic<ProgressDlg*> theCancelTarget{nullptr};
std::atomic<int> theStartedBands{0};
// The message pump of the waiting loop: presses Cancel once a band runs.
void CancelWhenRunning() {
  if (theStartedBands > 0 && theCancelTarget) {
    theCancelTarget.load()->OnCancel();
    theCancelTarget = nullptr;
  }
}

class LvxScatRunTest : public ::testing::Test {
 protected:
  ScriptedUserInterface ui;
  ScopedUserInterface scope{ui};
  fs::path folder = fs::temp_directory_path() / ("lvxscat-run-" + std::to_string(::getpid()));
  std::string input = (folder / "cell.xml").string();
  std::string output = (folder / "cell_LvxScat.xml").string();
  std::string savedDatabase = RunningProgram().m_strMainDatabasePath;
  ProgressDlg dlg;
  ProgressDlg* savedDlg = theProgressDlg;
  std::mutex pidMutex;
  std::vector<int> pids;

  LvxScatRunTest() {
    fs::remove_all(folder);
    fs::create_directories(folder);
    RunningProgram().m_strMainDatabasePath = (folder / "lib.db").string();
    Set("HoneycombLvxScatPath", fs::path(LVXSCAT_PROGRAM).parent_path().string());
    Set("HoneycombLvxScatParams", "+f +b -seed 7 -r \"-ad 400 -lw 0.001\"");
    Set("NumberOfStackedHoneycombCells", "3");
    theProgressDlg = &dlg;
    theStartedBands = 0;
  }
  ~LvxScatRunTest() override {
    SetMessagePump(nullptr);
    theCancelTarget = nullptr;
    theProgressDlg = savedDlg;
    RunningProgram().m_strMainDatabasePath = savedDatabase;
    Set("HoneycombLvxScatPath", "");
    Set("HoneycombLvxScatParams", kLvxScatDefaultParams);
    Set("NumberOfStackedHoneycombCells", "10");
    fs::remove_all(folder);
  }
  static void Set(const std::string& key, const std::string& value) {
    RunningProgram().m_IniFile.SetString("FENRIK7", key, value);
  }
  bool Generate(LvxScatWithProgressBar& front, const LvxScatChecksumPolicy& policy, int rays = 20) {
    front.setBandStartedHook([this](int pid) {
      std::lock_guard<std::mutex> lock(pidMutex);
      pids.push_back(pid);
      ++theStartedBands;
    });
    return front.createBSDF(input, output, 0.05f, nullptr, policy, rays);
  }
  std::size_t Started() {
    std::lock_guard<std::mutex> lock(pidMutex);
    return pids.size();
  }
  // A stand-in generator: a script in a folder of its own, which the setting then names.
  void UseScript(const std::string& body) {
    const fs::path dir = folder / "bin";
    fs::create_directories(dir);
    WriteText((dir / "lvxscat").string(), "#!/bin/sh\n" + body);
    fs::permissions(dir / "lvxscat", fs::perms::owner_all);
    Set("HoneycombLvxScatPath", dir.string());
  }
  std::string Messages() const {
    std::string all;
    for (const auto& c : ui.CallsOf("MessageBox")) all += c.text + "\n";
    return all;
  }
};

double Hemispherical(const DenseMatrix& m, const AngleBasis& basis, int c) {
  double sum = 0.0;
  for (int k = 0; k < basis.patchTotal; ++k) sum += m[k][c] * basis.lambdas[static_cast<std::size_t>(k)];
  return sum;
}

TEST_F(LvxScatRunTest, ASmallCellIsGeneratedAndKeptWhileItsInputIsUnchanged) {
  WriteText(input, SingleCellXml({0.6, 0.0, 0.2, 0.0}));
  LvxScatWithProgressBar front;
  ASSERT_TRUE(Generate(front, AskToRegenerateWhenCurrent)) << Messages();
  EXPECT_EQ(Started(), 3u);  // Solar, Visible, TIR
  EXPECT_EQ(Messages(), "");
  EXPECT_FALSE(dlg.IsVisible());

  // The file reads back through the shading layer's BSDF reader on the full Klems basis.
  BsdfLayerData data;
  ASSERT_EQ(LoadBsdfLayerFile(output, 0.0, data), 0) << Messages();
  EXPECT_EQ(data.basis.patchTotal, 145);
  ASSERT_EQ(data.sets.size(), 4u);  // Visible and Solar, two wavelengths each
  for (const BsdfMatrixSet& set : data.sets) {
    // Light passes the cell only through its fabric (20 % diffuse per wall): little but some.
    double mean = 0.0;
    for (int c = 0; c < data.basis.patchTotal; ++c) mean += Hemispherical(set.Tf, data.basis, c) / data.basis.patchTotal;
    EXPECT_GT(mean, 0.005);
    EXPECT_LT(mean, 0.3);
    for (int c = 0; c < data.basis.patchTotal; ++c) {
      const double front = Hemispherical(set.Tf, data.basis, c) + Hemispherical(set.Rf, data.basis, c);
      const double back = Hemispherical(set.Tb, data.basis, c) + Hemispherical(set.Rb, data.basis, c);
      EXPECT_LE(front, 1.0 + 1e-9) << "patch " << c;
      EXPECT_LE(back, 1.0 + 1e-9) << "patch " << c;
    }
  }
  // Material values, permeability and checksum.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(output.c_str()));
  const pugi::xml_node material = doc.child("WindowElement").child("Optical").child("Layer").child("Material");
  const double tir = material.child("TIR").text().as_double(-1);
  const double ef = material.child("EmissivityFront").text().as_double(-1);
  EXPECT_GE(tir, 0.0);
  EXPECT_GT(ef, 0.3);
  EXPECT_LE(tir + ef, 1.0 + 1e-9);
  EXPECT_FLOAT_EQ(material.child("PermeabilityFactor").text().as_float(), 0.05f);
  std::uint32_t stored = 0;
  ASSERT_EQ(ReadResultChecksum(output, stored), LvxScatResultState::Checksum);
  EXPECT_EQ(stored, LvxScatInputChecksum(ReadInputText(input)));
  const std::string first = Read(output);

  // Unchanged input: the calculation takes the result without running the generator; the page
  // asks and, when the time runs out, keeps it too.
  EXPECT_TRUE(Generate(front, AskToGenerateWhenStale));
  ui.timedAnswers = {0};
  EXPECT_TRUE(Generate(front, AskToRegenerateWhenCurrent));
  EXPECT_EQ(Started(), 3u);
  EXPECT_EQ(Read(output), first);

  // The same seed gives the same file.
  ui.timedAnswers = {1};
  ASSERT_TRUE(Generate(front, AskToRegenerateWhenCurrent));
  EXPECT_EQ(Started(), 6u);
  EXPECT_EQ(Read(output), first);
}

// The generator finds its own files through LVXPATH: the current folder, then its own folder.
TEST_F(LvxScatRunTest, TheGeneratorRunsWithItsFolderInLvxPath) {
  WriteText(input, SingleCellXml());
  const fs::path seen = folder / "lvxpath.txt";
  UseScript("printf '%s' \"$LVXPATH\" > '" + seen.string() + "'\nexit 3\n");
  LvxScatWithProgressBar front;
  EXPECT_FALSE(Generate(front, AskToGenerateWhenStale));
  EXPECT_EQ(Read(seen), ".:" + (folder / "bin").string());
}

TEST_F(LvxScatRunTest, AFailingGeneratorKeepsTheFormerResultAndFails) {
  WriteText(input, SingleCellXml());
  LvxScatWithProgressBar front;
  ASSERT_TRUE(Generate(front, AskToRegenerateWhenCurrent)) << Messages();
  const std::string former = Read(output);
  // The input changes, so the result is stale; each stand-in below must leave it as it was,
  // although the band files of the good run are still in the work folder.
  WriteText(input, SingleCellXml({0.3, 0.0, 0.4, 0.0}));
  struct Case {
    const char* name;
    const char* script;
  };
  for (const Case& c : {Case{"exits with 3", "echo broken >&2\nexit 3\n"}, Case{"writes nothing", "exit 0\n"},
                        Case{"writes half a file", "echo '<WindowElement><Optical><Layer>'\nexit 0\n"}}) {
    SCOPED_TRACE(c.name);
    UseScript(c.script);
    ui.calls.clear();
    EXPECT_FALSE(Generate(front, AskToRegenerateWhenCurrent));
    EXPECT_EQ(Read(output), former);
    EXPECT_NE(Messages().find("LvxScat error:  The BSDF of " + input + " could not be generated."), std::string::npos)
        << Messages();
    if (std::string(c.name) == "exits with 3") {
      EXPECT_NE(Messages().find("Error running: Solar.mgf (broken)"), std::string::npos) << Messages();
    }
    EXPECT_FALSE(fs::exists(output + ".part"));
  }
  // A generator that is not there at all, with nobody to choose another.
  Set("HoneycombLvxScatPath", (folder / "nowhere").string());
  RunningProgram().m_bBatchRunning = true;
  ui.calls.clear();
  const bool generated = Generate(front, AskToRegenerateWhenCurrent);
  RunningProgram().m_bBatchRunning = false;
  if (!fs::exists(fs::path(fenrik::paths::ProgramFile()).parent_path() / "lvxscat")) {
    EXPECT_FALSE(generated);
    EXPECT_EQ(Read(output), former);
  }
}

bool Ended(int pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  // A killed process that its new parent has not reaped yet is a zombie: ended too.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

TEST_F(LvxScatRunTest, CancelEndsTheGeneratorsWholeProcessGroup) {
  WriteText(input, SingleCellXml());
  const fs::path childPid = folder / "child.pid";
  // A band that starts a helper of its own and waits for it.
  UseScript("sleep 120 &\necho $! > '" + childPid.string() + "'\nwait\n");
  WriteText(output, "<WindowElement><Checksum>1</Checksum></WindowElement>");
  const std::string former = Read(output);
  theCancelTarget = &dlg;
  SetMessagePump(&CancelWhenRunning);
  LvxScatWithProgressBar front;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Generate(front, AskToRegenerateWhenCurrent));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(Started(), 1u);
  EXPECT_EQ(Read(output), former);
  // Neither the band's process nor the helper it started is left.
  int helper = 0;
  for (int i = 0; i < 3000 && !helper; ++i) {
    std::ifstream(childPid) >> helper;
    if (!helper) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<int> all = pids;
  if (helper) all.push_back(helper);
  EXPECT_EQ(all.size(), 2u);
  for (const int pid : all) {
    bool ended = false;
    for (int i = 0; i < 3000 && !(ended = Ended(pid)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ended) << "process " << pid << " still runs";
    if (!ended) kill(pid, SIGKILL);
  }
}

// Band files merged into one result: the solar band's blocks relabelled (its name in any
// case), the infrared band's values integrated and written into the material, the permeability
// into the openness element the file already has, the checksum last.
TEST_F(LvxScatRunTest, TheResultMergesTheBandsAndIntegratesTheInfrared) {
  // A sheet across the whole cell that reflects half and transmits a quarter, diffusely.
  const std::string sheet = (folder / "sheet.mgf").string();
  WriteText(sheet, "m sheet =\nrd 0.5\ntd 0.25\nm\nm sheet\n"
                   "v a =\np -1 -1 -0.01\nv b =\np 1 -1 -0.01\nv c =\np 1 1 -0.01\nv d =\np -1 1 -0.01\nf a b c d\n");
  const fs::path band = folder / "band.xml";
  const auto run = SpawnProgram(LVXSCAT_PROGRAM,
                                {"+f", "+b", "-seed", "3", "-c", "200", "-dim", "-.001", ".001", "-0.01", "0.01",
                                 "-0.02", "0", "+mgf", sheet},
                                (folder / "err.txt").string(), band.string());
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  std::string text = Read(band);
  const std::size_t material = text.find("</Material>");
  ASSERT_NE(material, std::string::npos);
  text.insert(material, "<EffectiveOpennessFraction>0.5</EffectiveOpennessFraction>");
  std::vector<std::string> bands;
  for (const char* name : {"solar.xml", "Visible.xml", "tir.xml", "TIR.xml"}) {
    WriteText((folder / name).string(), text);
    bands.push_back((folder / name).string());
  }
  WriteText(output, "former");
  LvxScat lvx;
  std::vector<int> statuses;
  ASSERT_TRUE(lvx.createResultFile(bands, output, 0.125f, [&](LvxScatProgressInfo i) { statuses.push_back(i.m_status); }));
  EXPECT_EQ(statuses, std::vector<int>{GENERATING_RESULTS});

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(output.c_str()));
  const pugi::xml_node layer = doc.child("WindowElement").child("Optical").child("Layer");
  // solar.xml, Visible.xml and tir.xml (not the infrared band: the name's case matters) give
  // four blocks each; the last child of the layer is the infrared band's data definition.
  std::vector<std::string> wavelengths;
  for (const pugi::xml_node data : layer.children("WavelengthData")) wavelengths.push_back(data.child_value("Wavelength"));
  ASSERT_EQ(wavelengths.size(), 12u);
  EXPECT_EQ(wavelengths[0], "Solar");
  EXPECT_EQ(wavelengths[4], "Visible");
  EXPECT_EQ(wavelengths[8], "Visible");
  const pugi::xml_node solar = layer.child("WavelengthData");
  EXPECT_STREQ(solar.child_value("SourceSpectrum"), "ASTM 891 direct 1.5 atmospherep");
  EXPECT_STREQ(solar.child_value("DetectorSpectrum"), "Flat");
  EXPECT_STREQ(layer.last_child().name(), "DataDefinition");
  const pugi::xml_node m = layer.child("Material");
  EXPECT_FLOAT_EQ(m.child("EffectiveOpennessFraction").text().as_float(), 0.125f);
  EXPECT_FALSE(m.child("PermeabilityFactor"));
  // The sheet's infrared values: a quarter through, half back, so an emissivity of a quarter.
  EXPECT_NEAR(m.child("TIR").text().as_double(), 0.25, 0.02);
  EXPECT_NEAR(m.child("EmissivityFront").text().as_double(), 0.25, 0.02);
  EXPECT_NEAR(m.child("EmissivityBack").text().as_double(), 0.25, 0.02);
  EXPECT_EQ(std::string(m.child_value("TIR")).size() >= 10, true);  // 17 significant digits
  EXPECT_STREQ(doc.child("WindowElement").last_child().name(), "Checksum");

  // A cancelled request writes nothing.
  WriteText(output, "former");
  lvx.cancelled = true;
  EXPECT_FALSE(lvx.createResultFile(bands, output, 0.125f, [](LvxScatProgressInfo) {}));
  EXPECT_EQ(Read(output), "former");
  // Without an infrared band nothing is written either.
  LvxScat other;
  EXPECT_FALSE(other.createResultFile({bands[0], bands[1]}, output, 0.1f, [](LvxScatProgressInfo) {}));
  EXPECT_EQ(Read(output), "former");
}

// A KALDE model's shade: one scene file per band from its segments, run as scenes.
TEST_F(LvxScatRunTest, AKaldeModelIsGeneratedFromItsScenes) {
  const std::string kldx = (folder / "cell.KLDX").string();
  WriteText(kldx, "<KALDE-XML/>\n");
  ShadeBoundaryModel model;
  const double extent[6] = {-0.01, 0.0, -0.01, 0.01, -0.01, 0.0};
  std::copy(extent, extent + 6, model.extent);
  ShadeBoundarySegment s;
  s.id = 7;
  s.x[0] = s.x[1] = -0.005f;
  s.y[0] = -0.01f;
  s.y[1] = 0.01f;
  const double grey[7] = {0.5, 0.5, 0.5, 0.0, 0.0, 0.5, 0.0};
  std::copy(grey, grey + 7, s.solar);
  std::copy(grey, grey + 7, s.visible);
  std::copy(grey, grey + 7, s.infrared);
  model.segments.push_back(s);
  LvxScatWithProgressBar front;
  front.setBandStartedHook([this](int) { ++theStartedBands; });
  ASSERT_TRUE(front.createBSDF(kldx, (folder / "cell_LvxScat.xml").string(), 0.0f, &model, AskToGenerateWhenStale, 20))
      << Messages();
  EXPECT_EQ(theStartedBands, 3);
  const fs::path work = folder / "LvxScat";
  EXPECT_EQ(Read(work / "SOLAR.rad"),
            "void trans trans_segment_7\n0 0 7\n0.500000 0.500000 0.500000 0.000000 0.000000 0.500000 0.000000\n\n"
            "void mixfunc segment_7\n4 trans_segment_7 void if(Rdot,1,0) .\n0\n0\n\n"
            "segment_7 polygon polygon_7\n0 0 12\n"
            "1 -0.010000 -0.005000 1 0.010000 -0.005000 -1 0.010000 -0.005000 -1 -0.010000 -0.005000\n\n");
  for (const char* name : {"SOLAR.xml", "VISIBLE.xml", "TIR.xml"}) EXPECT_TRUE(fs::exists(work / name)) << name;
  BsdfLayerData data;
  ASSERT_EQ(LoadBsdfLayerFile((folder / "cell_LvxScat.xml").string(), 0.0, data), 0) << Messages();
  EXPECT_EQ(data.basis.patchTotal, 145);
}

// The service the cellular-shade page calls: its policy asks before regenerating a current
// result, and the calculation's takes it without asking.
TEST_F(LvxScatRunTest, TheRegisteredServiceKeepsEachCallersPolicy) {
  WriteText(input, SingleCellXml());
  BsdfGenerationRequest request;
  request.inputPath = input;
  request.outputPath = output;
  request.permeabilityFactor = 0.02f;
  request.policy = BsdfChecksumPolicy::AskToRegenerateWhenCurrent;
  request.rayCount = kMinHoneycombRayCount;
  ASSERT_TRUE(fenrik::shading::GenerateCellularShadeBsdf(request)) << Messages();
  EXPECT_TRUE(ui.CallsOf("TimedMessageBox").empty());
  const auto written = fs::last_write_time(output);
  ui.timedAnswers = {2};
  EXPECT_TRUE(fenrik::shading::GenerateCellularShadeBsdf(request));
  ASSERT_EQ(ui.CallsOf("TimedMessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("TimedMessageBox")[0].text,
            "Valid optical results already exist for this file.  Re-run the optical calculations anyway?");
  request.policy = BsdfChecksumPolicy::AskToGenerateWhenStale;
  EXPECT_TRUE(fenrik::shading::GenerateCellularShadeBsdf(request));
  EXPECT_EQ(ui.CallsOf("TimedMessageBox").size(), 1u);
  EXPECT_EQ(fs::last_write_time(output), written);
  // A layer of type 2 whose file describes a cellular shade has a generated BSDF on the basis
  // of the generated file; another BSDF file has not.
  ShadingLayerInfo layer;
  layer.Type = kShadingLayerTypeBsdfFile;
  layer.BSDFPath = layer.AbsoluteBSDFPath = input;
  EXPECT_TRUE(fenrik::shading::HasGeneratedCellularBsdf(layer));
  layer.OpticsBSDFPath = output;
  EXPECT_EQ(fenrik::shading::ReadLayerBsdfBasis(layer), std::optional<std::string>(GetBasisXmlName(AngleBasis::kFull)));
  layer.BSDFPath = layer.AbsoluteBSDFPath = output;
  EXPECT_FALSE(fenrik::shading::HasGeneratedCellularBsdf(layer));
  layer.Type = kShadingLayerTypeKaldeModel;
  EXPECT_TRUE(fenrik::shading::HasGeneratedCellularBsdf(layer));
  layer.BSDFPath.clear();
  EXPECT_FALSE(fenrik::shading::HasGeneratedCellularBsdf(layer));
}


// The worker of a generation: the inputs are written before it exists, it runs nothing until it
// is resumed, and the result file is there once it has been joined.
TEST_F(LvxScatRunTest, TheWorkerRunsTheBandsAndWritesTheResultOnlyOnceResumed) {
  WriteText(input, SingleCellXml());
  LvxScat lvx;
  std::mutex postMutex;
  std::vector<int> statuses;
  lvx.setPostTarget([&](LvxScatProgressInfo info) {
    std::lock_guard<std::mutex> lock(postMutex);
    statuses.push_back(info.m_status);
  });
  std::atomic<int> bands{0};
  auto [ok, worker] = lvx.createBSDFInThread(input, output, 0.05f, nullptr, 20, [&](int) { ++bands; });
  ASSERT_TRUE(ok) << Messages();
  ASSERT_NE(worker, nullptr);
  // The generator's inputs are written on this thread; nothing runs yet.
  const fs::path work = folder / "LvxScat";
  for (const char* name : {"Solar.mgf", "Visible.mgf", "TIR.mgf"}) EXPECT_TRUE(fs::exists(work / name)) << name;
  EXPECT_EQ(worker->exitCode(), LvxScatWorker::kStillActive);
  EXPECT_EQ(bands, 0);
  EXPECT_FALSE(fs::exists(output));

  EXPECT_TRUE(worker->resume());
  EXPECT_FALSE(worker->resume());
  worker->join();
  EXPECT_EQ(worker->exitCode(), 0);
  EXPECT_EQ(bands, 3);
  EXPECT_TRUE(lvx.resultWritten());
  BsdfLayerData data;
  ASSERT_EQ(LoadBsdfLayerFile(output, 0.0, data), 0) << Messages();
  EXPECT_EQ(data.basis.patchTotal, 145);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), PRE_RUN_INFO);
  EXPECT_EQ(statuses.back(), GENERATING_RESULTS);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), FINISHED_WAVELENGTH), 3);
}

// A worker that is never resumed runs none of its tasks, however it goes.
TEST_F(LvxScatRunTest, AWorkerThatIsNotResumedRunsNothing) {
  WriteText(input, SingleCellXml());
  std::atomic<int> bands{0};
  {
    LvxScat lvx;
    auto created = lvx.createBSDFInThread(input, output, 0.05f, nullptr, 20, [&](int) { ++bands; });
    ASSERT_TRUE(created.first) << Messages();
    created.second->join();  // returns at once: it would never end
    EXPECT_EQ(created.second->exitCode(), LvxScatWorker::kStillActive);
  }
  EXPECT_EQ(bands, 0);
  EXPECT_FALSE(fs::exists(output));
}

// Inputs that cannot be written end the request with the error, after its message, and no
// worker is started; the former result stays.
TEST_F(LvxScatRunTest, AFailedPreCalculationStartsNoWorker) {
  struct Case {
    const char* name;
    std::function<std::string()> prepare;  // answers the input path
    const char* message;
  };
  const Case cases[] = {
      {"the work folder is a file",
       [&] {
         WriteText(input, SingleCellXml());
         WriteText((folder / "LvxScat").string(), "not a folder\n");
         return input;
       },
       "LvxScat error:  Error attempting to create the folder "},
      {"a KALDE model that cannot be read",
       [&] {
         const std::string kldx = (folder / "broken.kldx").string();
         WriteText(kldx, "this is not a model\n");
         return kldx;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder / "LvxScat");
    WriteText(output, "<WindowElement><Checksum>1</Checksum></WindowElement>");
    const std::string former = Read(output);
    ui.calls.clear();
    const std::string path = c.prepare();
    LvxScat lvx;
    std::atomic<int> bands{0};
    bool threw = false;
    try {
      (void)lvx.createBSDFInThread(path, output, 0.05f, nullptr, 20, [&](int) { ++bands; });
    } catch (int) {
      threw = true;
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(bands, 0);
    EXPECT_EQ(Read(output), former);
    EXPECT_FALSE(lvx.resultWritten());
    EXPECT_FALSE(Messages().empty());
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    // The front end answers false for the same input and starts no band either.
    LvxScatWithProgressBar front;
    ui.calls.clear();
    front.setBandStartedHook([&](int) { ++bands; });
    EXPECT_FALSE(front.createBSDF(path, output, 0.05f, nullptr, AskToRegenerateWhenCurrent, 20));
    EXPECT_EQ(bands, 0);
    EXPECT_FALSE(Messages().empty());
    EXPECT_EQ(Read(output), former);
  }
}

}  // namespace

namespace {
// Runs read in a child process: its exit code, or -1 when it was still waiting after half a
// minute (the child is then ended).
int InChild(const std::function<int()>& read) {
  const pid_t pid = fork();
  if (pid == 0) _exit(read());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

// The generated result beside a shade's description is read back only as a regular file: a
// pipe, a device or a folder of its name is no result, at once. A pipe used to keep the read
// waiting for ever (and -calcGlz with it).
TEST(LvxScatResultFile, AResultThatIsNotARegularFileIsNoResultAndIsNotWaitedOn) {
  char pattern[] = "/tmp/fenrik-lvxscat-result-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  ASSERT_EQ(mkfifo((dir / "cell_LvxScat.xml").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero_LvxScat.xml");
  fs::create_directory(dir / "folder_LvxScat.xml");
  for (const char* name : {"cell_LvxScat.xml", "zero_LvxScat.xml", "folder_LvxScat.xml"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    EXPECT_EQ(InChild([&] {
                std::uint32_t checksum = 0;
                return static_cast<int>(ReadResultChecksum(path, checksum));
              }),
              static_cast<int>(LvxScatResultState::NoResult));
  }
  fs::remove_all(dir);
}
