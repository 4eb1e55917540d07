// Runs the built program file in temporary folders, without a display.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ExpectedKeys.h"
#include "ProgramRunner.h"
#include "TestFolders.h"
#include "../../support/PipeServer.h"
#include "../../support/ProgramRun.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {
class ProgramRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    ini = root.path() / "config" / "f7.ini";
  }
  TempFolder root;
  fs::path ini;
};
}  // namespace

TEST_F(ProgramRunTest, BatchRunWithExitLogsAndWritesEverySetting) {
  WriteFile(ini, "[FENRIK7]\r\nCreateLogFile=1\r\n");
  const RunResult run = RunProgram(F7_PROGRAM, {"-log", "run.log", "-exit"}, root.path());
  EXPECT_EQ(run.exitCode, 0) << run.errors;

  const std::string log = ReadFile(root.path() / "run.log");
  for (const char* line : {"******************** VARNHOLT LAB FENRIK v", "Initializing FENRIK starts.",
                           "ParseF5CommandLine starts.", "ParseF5CommandLine finishes.",
                           "Exiting FENRIK begins."}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  const std::string settings = ReadFile(ini);
  for (const std::string& key : ReadKeys()) {
    EXPECT_NE(settings.find("\r\n" + key + "="), std::string::npos) << key;
  }
  EXPECT_NE(settings.find("CreateLogFile=1\r\n"), std::string::npos);
}

// A settings file of UTF-16 text or random bytes found at start-up is named and not taken: every
// setting keeps its default, the run ends with a warning (exit code 1), and the file is never
// written over with what was read of it.
TEST_F(ProgramRunTest, ASettingsFileThatIsNotTextIsNamedAndLeftAsItIs) {
  const std::u16string wide = u"\uFEFF[FENRIK7]\r\nCreateLogFile=1\r\n";
  std::string random;
  for (int i = 0; i < 300; ++i) random += static_cast<char>((i * 131 + 7) & 0xFF);
  for (const std::string& bytes :
       {std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2), random}) {
    WriteFile(ini, bytes);
    const RunResult run = RunProgram(F7_PROGRAM, {"-exit"}, root.path());
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("The settings file " + ini.string() + " is not a settings file: "), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("the file is left as it is."), std::string::npos) << run.errors;
    EXPECT_EQ(ReadFile(ini), bytes);
  }
}

// A registry file that is a pipe (or a device, or a folder) is named at start-up and the run
// ends as for a damaged registry file (exit code 3), the pipe left in place: it used to keep
// every run waiting for ever. (Should the program wait on the pipe after all, a writer comes and
// goes at once, and the pipe reads as an empty file.)
TEST_F(ProgramRunTest, ARegistryFileThatIsNoRegularFileIsNamedAndNotWaitedOn) {
  const fs::path machine = root.path() / "registry" / "machine.reg";
  fs::create_directories(machine.parent_path());
  const struct {
    const char* what;
    std::function<void()> make;
    const char* says;
  } cases[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(machine.c_str(), 0600), 0); }, " is not a regular file"},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", machine); }, " is not a regular file"},
      {"a folder", [&] { fs::create_directories(machine); }, " is a folder, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    std::optional<testing_support::PipeServer> server;
    if (fs::status(machine).type() == fs::file_type::fifo) server.emplace(machine);
    const RunResult run = RunProgram(F7_PROGRAM, {"-exit"}, root.path());
    server.reset();
    EXPECT_EQ(run.exitCode, 3) << run.errors;
    EXPECT_NE(run.errors.find(machine.string() + c.says), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::exists(fs::symlink_status(machine)));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(machine)));
    fs::remove(machine);
  }
}

TEST_F(ProgramRunTest, MissingIniFileGivesItsMessageAndExitCode2) {
  WriteFile(ini, "[FENRIK7]\r\nCreateLogFile=1\r\n");
  const RunResult run =
      RunProgram(F7_PROGRAM, {"-log", "run.log", "-ini", "missing.ini", "-exit"}, root.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("Invalid INI file specified with -ini switch in command line."),
            std::string::npos)
      << run.errors;
  EXPECT_NE(ReadFile(root.path() / "run.log")
                .find("Invalid INI file specified with -ini switch in command line."),
            std::string::npos);
}

TEST_F(ProgramRunTest, AFreshInstallationCreatesItsSettingsFile) {
  const RunResult run = RunProgram(F7_PROGRAM, {"-exit"}, root.path());
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(fs::is_regular_file(ini));
  EXPECT_NE(ReadFile(ini).find("[FENRIK7]\r\n"), std::string::npos);
}

TEST_F(ProgramRunTest, WithoutExitTheInteractiveStartUpCannotFinishInThisBuild) {
  WriteFile(ini, "[FENRIK7]\r\nCreateLogFile=1\r\n");
  const RunResult run = RunProgram(F7_PROGRAM, {"-log", "run.log"}, root.path());
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.errors.find("no display is available"), std::string::npos) << run.errors;
  const std::string log = ReadFile(root.path() / "run.log");
  EXPECT_EQ(log.find("Initializing FENRIK finishes."), std::string::npos);
}

TEST_F(ProgramRunTest, WithoutArgumentsOrDisplayTheDefaultDatabaseIsStillCreated) {
  const RunResult run = RunProgram(F7_PROGRAM, {}, root.path());
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.errors.find("no display is available"), std::string::npos) << run.errors;
  EXPECT_TRUE(fs::is_regular_file(root.path() / "programdata" / "f7.mdb")) << run.errors;
}

// The help is printed and the run ends there: nothing is read, created or opened, and no
// window follows (without a display the interactive start-up would fail with exit code 3).
TEST_F(ProgramRunTest, HelpPrintsTheSwitchesAndEnds) {
  for (const char* asked : {"-help", "/HELP", "--help", "-?"}) {
    SCOPED_TRACE(asked);
    const fs::path out = root.path() / "help.txt";
    const auto run = testing_support::SpawnProgram(F7_PROGRAM, {"-db", "lib.mdb", asked}, (root.path() / "err.txt").string(),
                                                   out.string());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::string help = ReadFile(out);
    EXPECT_EQ(help.rfind("Usage: f7 [switches]\n", 0), 0u) << help;
    for (const char* line : {"  -help ", "  -db <path> ", "  -calcGlz ", "  -exit "})
      EXPECT_NE(help.find(line), std::string::npos) << line;
    EXPECT_FALSE(fs::exists(ini));
    EXPECT_FALSE(fs::exists(root.path() / "programdata" / "f7.mdb"));
  }
}

TEST_F(ProgramRunTest, AFailedSwitchEndsTheRunWithAnError) {
  // A database that cannot be opened ends the batch run with exit code 2.
  const RunResult run = RunProgram(F7_PROGRAM, {"-db", "lib.mdb", "-exit"}, root.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("Could not find file"), std::string::npos) << run.errors;
}

namespace {
// Makes path unwritable (on) or writable again (off): by its permissions, or for root, whom
// they do not stop, by the immutable flag. False when that cannot be done here.
bool MakeReadOnly(const fs::path& path, bool on) {
  if (::geteuid() == 0)
    return std::system(("chattr " + std::string(on ? "+i" : "-i") + " '" + path.string() + "' 2>/dev/null").c_str()) == 0;
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  on ? fs::perm_options::remove : fs::perm_options::add, ec);
  return !ec;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}
}  // namespace

// Settings the run changed (here: the keys the program adds to a file that lacks them) that
// cannot be written back are named with the settings file and the cause, once, on standard error
// and in the log; the earlier file is left byte for byte, and the exit code is the one the run's
// work made. Settings that did not change are not written, so a read-only folder says nothing.
TEST_F(ProgramRunTest, SettingsThatCannotBeWrittenBackAreNamedAndTheFileIsKept) {
  const fs::path folder = ini.parent_path();
  const std::string says = "The settings file " + ini.string() + " could not be written (";
  struct Case {
    std::string earlier;  // the settings file before the run
    std::vector<std::string> args;
    int exitCode;
  };
  const std::string logged = "[FENRIK7]\r\nCreateLogFile=1\r\n";
  const Case runs[] = {{logged, {"-log", "run.log", "-exit"}, 0},
                       {logged, {"-log", "run.log", "-frobnicate", "-exit"}, 1},
                       {logged, {"-log", "run.log", "-idStart", "abc", "-exit"}, 2},
                       {"[FENRIK7]\r\nCreateLogFile=0\r\nUnitSystem=1\r\n", {"-log", "run.log", "-delay", "0", "-exit"}, 0}};
  for (const Case& c : runs) {
    SCOPED_TRACE(c.args[2] + " after " + c.earlier);
    WriteFile(ini, c.earlier);
    fs::remove(root.path() / "run.log");
    if (!MakeReadOnly(ini, true) || !MakeReadOnly(folder, true)) {
      MakeReadOnly(folder, false);
      MakeReadOnly(ini, false);
      GTEST_SKIP() << "the settings folder cannot be made read-only here";
    }
    const RunResult run = RunProgram(F7_PROGRAM, c.args, root.path());
    MakeReadOnly(folder, false);
    MakeReadOnly(ini, false);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_EQ(Occurrences(run.errors, says), 1u) << run.errors;
    EXPECT_EQ(Occurrences(ReadFile(root.path() / "run.log"), says), 1u) << ReadFile(root.path() / "run.log");
    EXPECT_TRUE(ReadFile(ini) == c.earlier) << ReadFile(ini);
  }

  // A folder that takes no new file, with a file that can be written: the file is written in
  // its place, and nothing is said.
  ASSERT_TRUE(MakeReadOnly(folder, true));
  RunResult run = RunProgram(F7_PROGRAM, {"-exit"}, root.path());
  MakeReadOnly(folder, false);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Occurrences(run.errors, "could not be written"), 0u) << run.errors;
  const std::string full = ReadFile(ini);
  for (const std::string& key : ReadKeys()) EXPECT_NE(full.find("\r\n" + key + "="), std::string::npos) << key;

  // Nothing changed: nothing is written, and a read-only folder says nothing.
  ASSERT_TRUE(MakeReadOnly(ini, true) && MakeReadOnly(folder, true));
  run = RunProgram(F7_PROGRAM, {"-exit"}, root.path());
  MakeReadOnly(folder, false);
  MakeReadOnly(ini, false);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Occurrences(run.errors, "could not be written"), 0u) << run.errors;
  EXPECT_TRUE(ReadFile(ini) == full);
}

// A file-size limit hit while the settings are written back (as a full disk would be) is named
// with the cause; the earlier file is kept whole, by the temporary file beside it and by the
// rewrite in place of a folder that takes no new file alike, and the exit code is the run's.
TEST_F(ProgramRunTest, ASettingsWriteStoppedByAFileSizeLimitKeepsTheEarlierFile) {
  const std::string earlier = "[FENRIK7]\r\nCreateLogFile=0\r\n";
  const fs::path folder = ini.parent_path();
  const std::string says = "The settings file " + ini.string() + " could not be written (";
  for (const bool folderLocked : {false, true}) {
    SCOPED_TRACE(folderLocked ? "a folder that takes no new file" : "through a temporary file");
    WriteFile(ini, earlier);
    // A run without the limit makes what the program keeps besides the settings (the registry).
    fs::remove_all(root.path() / "registry");
    ASSERT_EQ(RunProgram(F7_PROGRAM, {"-frobnicate", "-exit"}, root.path()).exitCode, 1);
    WriteFile(ini, earlier);
    if (folderLocked && !MakeReadOnly(folder, true)) GTEST_SKIP() << "the folder cannot be made read-only here";
    // The limit holds for the program the test starts (it inherits it); the test's own is put back.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
    rlimit limited = before;
    limited.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const RunResult run = RunProgram(F7_PROGRAM, {"-frobnicate", "-exit"}, root.path());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    if (folderLocked) MakeReadOnly(folder, false);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_EQ(Occurrences(run.errors, says), 1u) << run.errors;
    EXPECT_EQ(Occurrences(run.errors, "File too large"), 1u) << run.errors;
    EXPECT_TRUE(ReadFile(ini) == earlier) << ReadFile(ini).size() << " bytes";
    int entries = 0;
    for (const auto& e : fs::directory_iterator(folder)) entries += e.path().filename() != "machine.reg" && e.path().filename() != "user.reg";
    EXPECT_EQ(entries, 1) << "a temporary file was left behind";
  }
}
