// Bad command lines and bad batch files given to the built program, as a new user would type
// them: each is refused or warned about by name, with its exit code, and a refused run leaves
// the library as it was, byte for byte.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// Matches may overlap, as the search resumes one character after the start of the last match, not
// after its end: Count("aaa", "aa") is 2. The tests compare the result with 1u, so a message that
// is missing and a message printed twice both fail.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The name has to be the one the library holds for this glass, or good batches would warn too: the
// case that writes "Clear 3 mm" expects a warning that quotes "Clear 3mm" as the database's name.
const xmlbatch_test::Layer kClear{101, "Clear 3mm"};

// SetUp builds one calculated library per test and keeps its bytes in pristine. Run writes those
// bytes back before starting the program, so the runs inside one test don't depend on each other,
// and comparing the file with pristine afterwards shows whether that run changed it.
class BadInputProgramTest : public ::testing::Test {
 protected:
  // The folders are redirected and the data files installed before the first run of the program. A
  // failed ASSERT here ends SetUp, and GoogleTest then skips the test body, so no case runs
  // against a half-made library.
  void SetUp() override {
    // This fixes the folder names used below: "config", "shared", "installed" and "registry" under
    // root are the ones PointFoldersAt puts into the variables, so a name changed there must be
    // changed here as well.
    testing_support::PointFoldersAt(root.path());
    // With CreateLogFile=1 the program also keeps a log of its own when no -log switch is given;
    // the default log test relies on this. Run leaves this file alone, so a test that rewrites it
    // affects its own later runs.
    WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\n");
    xmlbatch_test::MakeLibrary(lib);
    xmlbatch_test::InstallDataFiles(root.path() / "installed");
    // Systems 1 and 2, calculated: the library every case starts from.
    WriteFile(root.path() / "good.xml", Input(GlzSys(1, {kClear}) + GlzSys(2, {kClear, kClear})));
    // The database and batch names are relative, and the tests resolve them against the folder
    // passed last. A run that isn't clean stops the test here, because every later comparison
    // starts from its result.
    const RunResult made = RunProgram(F7_PROGRAM, {"-db", "lib.mdb", "-xml", "good.xml", "-exit"}, root.path());
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    // Taken after the calculation, so the snapshot holds systems 1 and 2 with their results. A
    // batch that adds system 3 therefore changes the file.
    pristine = ReadFile(lib);
    fs::create_directories(root.path() / "folder");
    // Reading /dev/zero has no end, so a program that tried to read this "database" would not come
    // back with an error. The case passes only if the kind of file is checked first.
    fs::create_symlink("/dev/zero", root.path() / "zero.mdb");
    WriteFile(root.path() / "plain.txt", "not a folder\n");
    // An SQLite database of some other program.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((root.path() / "other.sqlite").c_str(), &other), SQLITE_OK);
    // The statement is what gives the file its content, since sqlite3_open alone writes nothing.
    // The result is a real SQLite database without a DBInfo table, so the refusal has to come from
    // looking for that table and not from a broken file.
    sqlite3_exec(other, "CREATE TABLE Things (x INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  // Runs the program in the test folder with the library as it was made.
  RunResult Run(const std::vector<std::string>& args) {
    // Written back even after a run that should change nothing, so one failing case doesn't make
    // the following ones fail too. Other files, such as batch.xml, out.csv and the default log,
    // are not reset here; the tests that use them do it themselves.
    WriteFile(lib, pristine);
    // Without this, Log() could find a message left by an earlier run. Removing a file that isn't
    // there is no error, which matters for runs that wrote no log.
    fs::remove(root.path() / "run.log");
    // Drops what an earlier run may have stored in the redirected registry folder, so that a
    // remembered setting can't influence the next case.
    fs::remove_all(root.path() / "registry");
    return RunProgram(F7_PROGRAM, args, root.path());
  }
  // Reads the file that "-log run.log" names. If the run wrote none, ReadFile gives an empty
  // string, so a search for a message fails as an ordinary test failure.
  std::string Log() { return ReadFile(root.path() / "run.log"); }
  TempFolder root;
  // Initialised from root, so it must stay declared after it: members are built in the order of
  // their declaration.
  fs::path lib = root.path() / "lib.mdb";
  std::string pristine;
};

struct Case {
  std::vector<std::string> args;  // after "-log run.log"; "-exit" follows
  int exitCode;
  // Often just a fragment of the message. It must occur exactly once on standard error, so it has
  // to be long enough not to match some other line of the same run.
  std::string says;      // on standard error and in the log
  bool libraryUnchanged;
  // False for the cases whose own -log switch names a place that can't be written. They come after
  // the "-log run.log" that the loop puts in front, and run.log is not searched for them.
  bool logWritten = true;
};

}  // namespace

TEST_F(BadInputProgramTest, BadCommandLinesAreRefusedOrWarnedByName) {
  // Stops just before the quoted value, so each case appends the value as it was typed, quotes
  // included. The limits are those of a 32-bit signed integer, which is why 2147483648, one above
  // the top, is among the refused values.
  const std::string number = "needs a whole number from -2147483648 to 2147483647, but its value is ";
  // Appended in the first case only, which thereby checks the whole sentence from "The switch" to
  // the full stop; the others check the part that differs.
  const std::string ends = "; the run ends here and nothing after it was done.";
  // Two characters of "-x" and 100000 of "y" make the 100002 that the shortened message must
  // report. One case checks how that message begins and another how it ends.
  const std::string longSwitch = "-x" + std::string(100000, 'y');
  // Some rows depend on details. A lone "-idStart" meets the "-exit" that the loop appends, so the
  // message quotes "-exit" as the argument after it, while "-5" after -delay is taken as a value
  // and refused for its range. The literal "\xFF" "c" is split because the hex escape would
  // otherwise take in the c. Its newline and the bytes 01 and FF are expected to be left out of
  // the message, which leaves "-abc".
  const std::vector<Case> cases = {
      // values that are not whole numbers in range: refused, nothing done
      {{"-db", "lib.mdb", "-idStart", "abc", "-idStop", "7", "-calcGlz"}, 2, "The switch -idStart " + number + "\"abc\"" + ends, true},
      {{"-db", "lib.mdb", "-idStart", "1e99", "-calcGlz"}, 2, "-idStart " + number + "\"1e99\"", true},
      {{"-db", "lib.mdb", "-idStart", "3.5", "-idStop", "7", "-calcGlz"}, 2, "-idStart " + number + "\"3.5\"", true},
      {{"-db", "lib.mdb", "-idStart", "12abc", "-calcGlz"}, 2, "-idStart " + number + "\"12abc\"", true},
      {{"-db", "lib.mdb", "-idStart", "", "-calcGlz"}, 2, "-idStart " + number + "\"\"", true},
      {{"-db", "lib.mdb", "-idStart", "99999999999", "-calcGlz"}, 2, "-idStart " + number + "\"99999999999\"", true},
      {{"-db", "lib.mdb", "-idStart", "2147483648", "-calcGlz"}, 2, "-idStart " + number + "\"2147483648\"", true},
      {{"-db", "lib.mdb", "-idStart", "+-3", "-calcGlz"}, 2, "-idStart " + number + "\"+-3\"", true},
      {{"-db", "lib.mdb", "-idStart", "5 6", "-calcGlz"}, 2, "-idStart " + number + "\"5 6\"", true},
      {{"-db", "lib.mdb", "-IDSTART", "one", "-calcGlz"}, 2, "The switch -IDSTART " + number + "\"one\"", true},
      {{"-db", "lib.mdb", "-idStop", "abc", "-calcGlz"}, 2, "-idStop " + number + "\"abc\"", true},
      {{"-db", "lib.mdb", "-idStop", "0x10", "-calcWin"}, 2, "-idStop " + number + "\"0x10\"", true},
      {{"-db", "lib.mdb", "-delay", "-5", "-calcGlz"}, 2,
       "The switch -delay needs a whole number from 0 to 2147483647, but its value is \"-5\"", true},
      {{"-db", "lib.mdb", "-delay", "1.5", "-calcGlz"}, 2, "-delay needs a whole number from 0 to 2147483647", true},
      {{"-db", "lib.mdb", "-ChromogenicStateIndex", "last", "-calcGlz"}, 2, "-ChromogenicStateIndex " + number + "\"last\"", true},
      {{"-db", "lib.mdb", "-DBExportTable", "GlzSys", "-DBExportIDStart", "1x", "-DBExportXML", "out.xml"}, 2,
       "-DBExportIDStart " + number + "\"1x\"", true},
      {{"-db", "lib.mdb", "-DBExportTable", "GlzSys", "-DBExportIDStop", " ", "-DBExportXML", "out.xml"}, 2,
       "-DBExportIDStop " + number + "\" \"", true},
      {{"-db", "lib.mdb", "-windowReport", "Detailed", "-WindowIDStart", "a", "-WindowIDStop", "2", "-Output", "r.txt"}, 2,
       "The switch -WindowIDStart " + number + "\"a\"", true},
      {{"-db", "lib.mdb", "-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "2.0", "-Output", "r.txt"}, 2,
       "The switch -GlzSysIDStop " + number + "\"2.0\"", true},
      // a switch without its value
      {{"-db", "lib.mdb", "-idStart"}, 2, "The switch -idStart needs a value, but the argument after it, \"-exit\", is itself a switch", true},
      {{"-db", "lib.mdb", "-xml"}, 2, "The switch -xml needs a value", true},
      // unknown switches: named, skipped, a warning
      {{"-db", "lib.mdb", "-frobnicate"}, 1, "Unknown switch \"-frobnicate\" was skipped.", true},
      {{"-db", "lib.mdb", longSwitch}, 1, "Unknown switch \"-xyyyy", true},
      {{"-db", "lib.mdb", longSwitch}, 1, "... (100002 characters)\" was skipped.", true},
      {{"-db", "lib.mdb", "-DBExportIDs", "5"}, 1, "Unknown switch \"-DBExportIDs\" was skipped.", true},
      {{"stray", "-db", "lib.mdb", "-frobnicate"}, 1, "Unknown switch \"-frobnicate\" was skipped.", true},
      {{"-db", "lib.mdb", "/frobnicate"}, 1, "Unknown switch \"/frobnicate\" was skipped.", true},
      {{"-db", "lib.mdb", "-"}, 1, "Unknown switch \"-\" was skipped.", true},
      {{"-db", "lib.mdb", "-calcGlzz"}, 1, "Unknown switch \"-calcGlzz\" was skipped.", true},
      {{"-db", "lib.mdb", "-a\nb\x01\xFF" "c"}, 1, "Unknown switch \"-abc\" was skipped.", true},
      // runs that calculate nothing say why
      {{"-db", "lib.mdb", "-idStart", "5", "-idStop", "3", "-calcGlz"}, 1,
       "The switch -calcGlz calculated no glazing system: -idStop 3 is below -idStart 5.", true},
      {{"-db", "lib.mdb", "-idStart", "5", "-idStop", "3", "-calcWin"}, 1,
       "The switch -calcWin calculated no window: -idStop 3 is below -idStart 5.", true},
      {{"-db", "lib.mdb", "-idStart", "900", "-calcGlz"}, 1,
       "The switch -calcGlz found no glazing system with an ID from 900 to 2147483647; nothing was calculated.", true},
      {{"-db", "lib.mdb", "-calcWin"}, 1,
       "The switch -calcWin found no window with an ID from 1 to 2147483647; nothing was calculated.", true},
      {{"-calcGlz"}, 2, "The switch -calcGlz needs a library database opened by an earlier -db switch", true},
      // a log that cannot be written
      {{"-db", "lib.mdb", "-log", "plain.txt/run.log"}, 2, "plain.txt/run.log cannot be written (", true, false},
      {{"-db", "lib.mdb", "-log", "plain.txt/run.log"}, 2, "plain.txt is not a folder", true, false},
      {{"-db", "lib.mdb", "-log", "folder"}, 2, "/folder cannot be written (it is a folder)", true, false},
      {{"-db", "lib.mdb", "-log", "/proc/fenrik-run.log"}, 2,
       "The log file /proc/fenrik-run.log cannot be written (it cannot be opened for writing: ", true, false},
      // library databases that cannot be opened, named with the cause
      {{"-db", "missing.mdb", "-calcGlz"}, 2, "Could not find file '" + (root.path() / "missing.mdb").string() + "'.", true},
      {{"-db", "folder", "-calcGlz"}, 2, "/folder cannot be opened: it is a folder, not a database file.", true},
      {{"-db", "zero.mdb", "-calcGlz"}, 2, "/zero.mdb cannot be opened: it is not a regular file (a device, a pipe or a socket).", true},
      {{"-db", "/dev/null", "-calcGlz"}, 2, "The database /dev/null cannot be opened: it is not a regular file", true},
      {{"-db", "other.sqlite", "-calcGlz"}, 2, "/other.sqlite is not a library database: its DBInfo table cannot be read", true},
      // batch files that are not there
      {{"-db", "lib.mdb", "-xml", "missing.xml"}, 2, "missing.xml doesn't exist", true},
      {{"-db", "lib.mdb", "-xml", "folder"}, 2, "folder is a folder, not a batch file", true},
      {{"-db", "lib.mdb", "-xml", "/dev/null"}, 2, "/dev/null is not a regular file (a device, a pipe or a socket)", true},
      {{"-db", "lib.mdb", "-xml", "/dev/zero"}, 2, "/dev/zero is not a regular file (a device, a pipe or a socket)", true},
      {{"-xml", "good.xml"}, 2, "The switch -xml needs a library database opened by an earlier -db switch", true},
      {{"-db", "lib.mdb", "-ini", "missing.ini", "-calcGlz"}, 2, "Invalid INI file specified with -ini switch", true},
  };
  // A loop over an emptied table would pass without testing anything; this stops that from going
  // unnoticed.
  ASSERT_GE(cases.size(), 40u);
  for (const Case& c : cases) {
    // The log switch goes first because a refused run ends at the bad switch and does nothing
    // after it; placed later, it would not be reached and the message would be missing from
    // run.log.
    std::vector<std::string> args{"-log", "run.log"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-exit");
    std::string shown;
    // Cuts arguments to 40 characters for the failure trace, which would otherwise carry the
    // 100002 characters of longSwitch.
    for (const std::string& a : c.args) shown += (a.size() > 40 ? a.substr(0, 40) + "..." : a) + " ";
    SCOPED_TRACE(shown);
    const RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_EQ(Count(run.errors, c.says), 1u) << run.errors;
    if (c.logWritten) EXPECT_NE(Log().find(c.says), std::string::npos) << Log();
    // Compared inside EXPECT_TRUE and not with EXPECT_EQ, which would print both databases in full
    // when they differ.
    if (c.libraryUnchanged) EXPECT_TRUE(ReadFile(lib) == pristine) << "the library was changed";
  }
}

// The log the settings ask for (CreateLogFile=1) that cannot be written is named, as a -log file
// is, and the run ends with an error; a pipe there used to be skipped without a word (exit 0).
TEST_F(BadInputProgramTest, ADefaultLogThatCannotBeWrittenIsNamed) {
  // The default log's place: "shared" is the folder that PointFoldersAt sets as
  // FENRIK_SHARED_DATA_DIR.
  const fs::path log = root.path() / "shared" / "f7.log";
  const struct {
    const char* what;
    // Puts the obstacle at the log's path. The lambdas return void because ASSERT_EQ needs that; a
    // failed assertion leaves the lambda only, and the loop goes on.
    std::function<void()> make;
    const char* says;
  } kinds[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }, "it is not a regular file (a device, a pipe or a socket)"},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", log); }, "it is not a regular file"},
      {"a link to nothing", [&] { fs::create_symlink("nothing-here", log); }, "which does not exist"},
      {"a folder", [&] { fs::create_directories(log); }, "it is a folder"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    // (The fixture's first run wrote the log.)
    fs::remove_all(log);
    fs::create_directories(log.parent_path());
    kind.make();
    // There is no -log switch here, so the log in question is the one the settings ask for. The
    // calculation itself is valid, which means that exit code 2 can only come from the log.
    const RunResult run = Run({"-db", "lib.mdb", "-idStart", "1", "-idStop", "1", "-calcGlz", "-exit"});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_EQ(Count(run.errors, "The log file " + log.string() + " cannot be written ("), 1u) << run.errors;
    EXPECT_EQ(Count(run.errors, kind.says), 1u) << run.errors;
    // symlink_status looks at the link itself and doesn't follow it. A regular file at this path
    // would mean that the program had removed the pipe, link or folder and put its own log there.
    EXPECT_EQ(fs::symlink_status(log).type() == fs::file_type::regular, false) << "the obstacle was replaced";
    // Clears the path for the next kind and, after the last one, for the run that must succeed.
    // For the links, remove_all deletes the link and not its target, so /dev/null is not touched.
    fs::remove_all(log);
  }
  // A log file that can be written takes the run's lines, and nothing is said about it.
  const RunResult run = Run({"-db", "lib.mdb", "-idStart", "1", "-idStop", "1", "-calcGlz", "-exit"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Count(run.errors, "cannot be written"), 0u) << run.errors;
  EXPECT_NE(ReadFile(log).find("ParseF5CommandLine starts."), std::string::npos);
}

// A setting that cannot be read is named once, with the default used, in the log and on
// standard error of a batch run, which ends with a warning; the run goes on with the default.
TEST_F(BadInputProgramTest, UnreadableSettingsAreNamedOnceWithTheirDefault) {
  // Replaces the fixture's settings file, keeping CreateLogFile=1 so that CalcThreads is the only
  // difference.
  WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\nCalcThreads=abc\r\n");
  const std::string says = "The setting CalcThreads in section FENRIK7 holds \"abc\", which cannot be read; its default 0 is used.";
  const RunResult run = Run({"-log", "run.log", "-db", "lib.mdb", "-idStart", "1", "-idStop", "2", "-calcGlz", "-exit"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_EQ(Count(run.errors, says), 1u) << run.errors;
  EXPECT_NE(Log().find(says), std::string::npos) << Log();
  // both systems were calculated with the default thread count
  fenrik::dao::DaoDatabase db;
  db.Open(lib.string(), false, true);
  EXPECT_EQ(xmlbatch_test::Rows(db, "SELECT ID FROM GlzSys WHERE ID > 0 AND ChromicsIndex = 0 AND UvalCenterWinter > 5.5"),
            "1\n");

  // read again from an -ini file the batch names: named there as well, still once
  WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\n");
  // The main settings file is good again at this point, so the warning about DisplayPrecision can
  // only come from reading bad.ini.
  WriteFile(root.path() / "bad.ini", "[FENRIK7]\r\nCreateLogFile=1\r\nDisplayPrecision=three\r\n");
  const RunResult again = Run({"-log", "run.log", "-ini", "bad.ini", "-db", "lib.mdb", "-exit"});
  const std::string precision =
      "The setting DisplayPrecision in section FENRIK7 holds \"three\", which cannot be read; its default 3 is used.";
  // This run calculates nothing and its switches are all valid, so the warning code 1 stands for
  // the unreadable setting alone.
  EXPECT_EQ(again.exitCode, 1) << again.errors;
  EXPECT_EQ(Count(again.errors, precision), 1u) << again.errors;
}

TEST_F(BadInputProgramTest, BadBatchFilesAreRefusedByName) {
  const std::string good = Input(GlzSys(3, {kClear}));
  // Changes the first occurrence only. If the text to replace is missing, because the fixture's
  // output has changed, the result is a "(not found: ...)" string that isn't XML, so the case
  // fails with a hint and doesn't quietly test the good file.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string xml = good;
    const auto at = xml.find(from);
    return at == std::string::npos ? std::string("(not found: " + from + ")") : xml.replace(at, from.size(), to);
  };
  const std::string body = GlzSys(3, {kClear});
  const std::string noDeclaration = "<F6XMLInput>\n  <GlazingSystems>\n" + body + "  </GlazingSystems>\n</F6XMLInput>\n";
  struct BatchCase {
    const char* what;
    std::string xml;
    int exitCode;
    std::string says;
    // False only for the glass name that differs: that is a warning, after which the system may
    // still be stored, so the file isn't compared.
    bool libraryUnchanged;
  };
  // The bad bytes are invalid for different reasons. E8 announces a three-byte UTF-8 character,
  // but the "m" after it can't continue one; C0 AF is "/" spelt in two bytes where one is enough,
  // which UTF-8 forbids. The unknown encoding is expected in lower case although the file writes
  // it in capitals.
  const std::vector<BatchCase> cases = {
      {"two root elements", good + "<F6XMLInput>\n  <GlazingSystems>\n" + GlzSys(4, {kClear}) + "  </GlazingSystems>\n</F6XMLInput>\n",
       2, "line 9: a second root element <F6XMLInput> follows the first; a batch file has one root element, F6XMLInput", true},
      {"ISO-8859-1 bytes under UTF-8", replaced("Name=\"System 3\"", "Name=\"Syst\xE8me 3\""), 2,
       "line 4: the text is not valid UTF-8, the encoding the file declares", true},
      {"ISO-8859-1 bytes without a declaration", [&] {
         std::string xml = noDeclaration;
         return xml.replace(xml.find("System 3"), 8, "Syst\xE8me 3");
       }(),
       2, "line 3: the text is not valid UTF-8, the encoding the file uses, as it declares none", true},
      {"invalid UTF-8 in a comment", replaced("<F6XMLInput>", "<F6XMLInput>\n<!-- caf\xE9 -->"), 2,
       "line 3: the text is not valid UTF-8", true},
      {"an overlong UTF-8 form", replaced("System 3", "System \xC0\xAF"), 2, "line 4: the text is not valid UTF-8", true},
      {"an encoding the program does not read", replaced("encoding=\"UTF-8\"", "encoding=\"EBCDIC-US\""), 2,
       "line 1: the encoding \"ebcdic-us\" is not one this program reads", true},
      {"an empty name", replaced("Name=\"System 3\"", "Name=\"\""), 2,
       "XML GlzSys (ID=3) has no Name: a glazing system needs one", true},
      {"a name of blanks", replaced("Name=\"System 3\"", "Name=\"   \""), 2, "XML GlzSys (ID=3) has no Name", true},
      {"no name", replaced("Name=\"System 3\"", ""), 2, "XML GlzSys (ID=3) has no Name", true},
      {"an element not closed", replaced("</GlazingSystems>", "</GlazingSystem>"), 2, "Failed to open file batch.xml: line ", true},
      {"text after the root element", good + "garbage\n", 2, "line 9: text outside the root element F6XMLInput", true},
      {"text before the root element", replaced("<F6XMLInput>", "garbage <F6XMLInput>"), 2,
       "line 2: text outside the root element F6XMLInput", true},
      {"an empty file", "", 2, "Failed to open file batch.xml: line 1: No document element found", true},
      {"another root element", "<?xml version=\"1.0\"?>\n<F7XMLInput/>\n", 2, "its root element is not F6XMLInput", true},
      {"no ID", replaced("ID=\"3\" ", ""), 2, "GlzSys Id is missed", true},
      {"an ID that is not a number", replaced("ID=\"3\"", "ID=\"three\""), 2, "GlzSys ID", true},
      {"an ID of a default record", replaced("ID=\"3\"", "ID=\"-1\""), 2, "XML GlzSys ID (-1) must be a positive number", true},
      {"no layers", replaced("NumberOfLayers=\"1\"", "NumberOfLayers=\"0\""), 2,
       "XML number of glazing system layers (0) must be at least 1", true},
      {"too many layers", replaced("NumberOfLayers=\"1\"", "NumberOfLayers=\"101\""), 2,
       "XML number of glazing system layers (101) exceeds program limit", true},
      {"a height that is not a number", replaced("Height=\"1000\"", "Height=\"tall\""), 2, "Height", true},
      {"no GlazingSystems group", "<?xml version=\"1.0\"?>\n<F6XMLInput/>\n", 1, "holds no GlazingSystems group: there is nothing to do.", true},
      {"a group without systems", Input(""), 1, "holds a GlazingSystems group without a GlzSys element: there is nothing to do.", true},
      {"a glass name that differs", replaced("Name=\"Clear 3mm\"", "Name=\"Clear 3 mm\""), 1, "Warning: XML (Clear 3 mm) and database (Clear 3mm)", false},
  };
  ASSERT_GE(cases.size(), 20u);
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file name is reused, and Run doesn't reset it, so it has to be written before each
    // run. Some expected messages contain "batch.xml" itself.
    WriteFile(root.path() / "batch.xml", c.xml);
    const RunResult run = Run({"-log", "run.log", "-db", "lib.mdb", "-xml", "batch.xml", "-exit"});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_EQ(Count(run.errors, c.says), 1u) << run.errors;
    EXPECT_NE(Log().find(c.says), std::string::npos) << Log();
    if (c.libraryUnchanged) EXPECT_TRUE(ReadFile(lib) == pristine) << "the library was changed";
  }
}

// What the reader would pass over or take for something else (an attribute given twice, a
// misspelt or misplaced attribute, an element it does not know, a flag of 2, an empty
// AutoOverwrite, a reference to a character no text holds) refuses the file by its line, with
// the library left as it was, byte for byte.
TEST_F(BadInputProgramTest, UnknownDuplicateAndImpossibleBatchInputIsRefusedByLine) {
  const std::string body = GlzSys(3, {kClear});
  // Takes the text as an argument, unlike its namesake in the test above, so that calls can be
  // nested to make several changes to one file, as the accepted file at the end does.
  const auto replaced = [&](const std::string& xml, const std::string& from, const std::string& to) {
    std::string copy = xml;
    const auto at = copy.find(from);
    return at == std::string::npos ? std::string("(not found: " + from + ")") : copy.replace(at, from.size(), to);
  };
  const std::string good = Input(body);
  // The version decides which characters are allowed: a reference to character 1 is an error in
  // XML 1.0 but legal in 1.1, while character 0 is legal in neither. The same "&#1;" is therefore
  // refused in the table and accepted in the file after it.
  const std::string xml11 = replaced(good, "version=\"1.0\"", "version=\"1.1\"");
  // Has no exit code and no library flag, since the loop expects exit code 2 and an untouched
  // library for every row.
  struct BatchCase {
    const char* what;
    std::string xml;
    std::string says;
  };
  const std::vector<BatchCase> cases = {
      {"a tilt given twice", replaced(good, "Tilt=\"90\"", "Tilt=\"90\" Tilt=\"45\""),
       "line 4: the element <GlzSys> gives the attribute Tilt more than once"},
      {"a tilt given again on the next line", replaced(good, "Tilt=\"90\"", "Tilt=\"90\"\n         Tilt=\"45\""),
       "line 5: the element <GlzSys> gives the attribute Tilt more than once"},
      {"a name cut by &#0; under XML 1.1", replaced(xml11, "Name=\"System 3\"", "Name=\"Sys&#0;tem 3\""),
       "line 4: the attribute Name of <GlzSys> holds the character reference &#0;, a character XML 1.1 text cannot hold"},
      {"&#x0; under XML 1.0", replaced(good, "Name=\"System 3\"", "Name=\"Sys&#x0;tem 3\""),
       "line 4: the attribute Name of <GlzSys> holds the character reference &#x0;"},
      {"a control character under XML 1.0", replaced(good, "Name=\"System 3\"", "Name=\"Sys&#1;tem 3\""),
       "holds the character reference &#1;, a character XML 1.0 text cannot hold"},
      {"a layer flipped 2", replaced(good, "Flipped=\"0\"", "Flipped=\"2\""),
       "XML GlzSys (ID=3) GlassLayer attribute Flipped (\"2\") must be 0 or 1 (line 5)"},
      {"a shade flag of -1", replaced(good, "ShadeFlag=\"0\"", "ShadeFlag=\"-1\""),
       "XML GlzSys (ID=3) GlassLayer attribute ShadeFlag (\"-1\") must be 0 or 1 (line 5)"},
      {"a misspelt tilt", replaced(good, "Tilt=\"90\"", "Tilt=\"90\" Tlit=\"45\""),
       "line 4: the element <GlzSys> has no attribute Tlit (it takes ID, Name, Height, Width, "
       "EnvironmentalConditions, Tilt, NumberOfLayers, Comment, CsvOutputPath, BsdfOutputPath and "
       "ChromogenicStateIndex); it is refused rather than passed over"},
      {"CsvOutputPath on CalcOptions", Input(body, "CsvOutputPath=\"out.csv\""),
       "line 3: the element <CalcOptions> has no attribute CsvOutputPath"},
      {"an empty AutoOverwrite", Input(body, "AutoOverwrite=\"\""),
       "line 3: the attribute AutoOverwrite of <CalcOptions> is empty; write \"Yes\" or \"No\""},
      {"an unknown element in a system", replaced(good, "    </GlzSys>", "      <GlassLayr Layer=\"1\"/>\n    </GlzSys>"),
       "line 6: the element <GlassLayr> is not one the program reads in <GlzSys>, which holds GlassLayer and "
       "GapLayer; it is refused rather than passed over"},
      {"an unknown element under the root", replaced(good, "  <GlazingSystems>", "  <Options/>\n  <GlazingSystems>"),
       "line 3: the element <Options> is not one the program reads in <F6XMLInput>, which holds CalcOptions and "
       "GlazingSystems"},
      {"a system outside its group", replaced(good, "  <GlazingSystems>", "  " + GlzSys(4, {kClear}) + "  <GlazingSystems>"),
       "line 3: the element <GlzSys> is not one the program reads in <F6XMLInput>"},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(root.path() / "batch.xml", c.xml);
    const RunResult run = Run({"-log", "run.log", "-db", "lib.mdb", "-xml", "batch.xml", "-exit"});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_EQ(Count(run.errors, c.says), 1u) << run.errors;
    EXPECT_NE(Log().find(c.says), std::string::npos) << Log();
    EXPECT_TRUE(ReadFile(lib) == pristine) << "the library was changed";
  }
  // Declarations of name spaces, a 1.1 file's control character, "No" and a flag of 1 are
  // taken.
  WriteFile(root.path() / "batch.xml",
            replaced(replaced(replaced(xml11, "<F6XMLInput>", "<F6XMLInput xmlns:xsi=\"urn:example:instance\">"),
                              "Name=\"System 3\"", "Name=\"Sys&#1;tem 3\""),
                     "Flipped=\"0\"", "Flipped=\"1\"") +
                "");
  RunResult run = Run({"-log", "run.log", "-db", "lib.mdb", "-xml", "batch.xml", "-exit"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  WriteFile(root.path() / "batch.xml", Input(body, "AutoOverwrite=\"No\" bsdfCalc=\"no\""));
  // Run puts the library back first, so system 3 is new again whatever the run before stored, and
  // AutoOverwrite="No" meets no existing record.
  run = Run({"-log", "run.log", "-db", "lib.mdb", "-xml", "batch.xml", "-exit"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
}

// A file that declares ISO-8859-1 (or Windows-1252) is read in that encoding: the name is stored
// as UTF-8, the same as the name of a UTF-8 file.
TEST_F(BadInputProgramTest, DeclaredEightBitEncodingsAreReadAsUtf8Names) {
  const std::string utf8 = Input(GlzSys(3, {kClear}));
  struct EncodingCase {
    const char* declaration;
    std::string name;
  };
  // The bytes after "Syst" differ by encoding: è is C3 A8 in UTF-8 and E8 in the other two. The
  // last character is the euro sign in the first and third rows, as 80 is its code in
  // Windows-1252, but the currency sign in ISO-8859-1.
  const EncodingCase cases[] = {
      {"UTF-8", "Syst\xC3\xA8me \xE2\x82\xAC"},
      {"ISO-8859-1", "Syst\xE8me \xA4"},
      {"windows-1252", "Syst\xE8me \x80"},
  };
  // Filled in the order of cases, so index 0 is UTF-8, 1 is ISO-8859-1 and 2 is windows-1252; the
  // checks after the loop depend on that order.
  std::vector<std::string> stored;
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.declaration);
    std::string xml = utf8;
    // The first "UTF-8" in the text is the one in the declaration, and 5 is its length.
    // Declaration and name are changed together so that the bytes match the encoding the file
    // claims.
    xml.replace(xml.find("UTF-8"), 5, c.declaration);
    xml.replace(xml.find("System 3"), 8, c.name);
    WriteFile(root.path() / "batch.xml", xml);
    const RunResult run = Run({"-log", "run.log", "-db", "lib.mdb", "-xml", "batch.xml", "-exit"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // Local to the loop body, so the object is gone before the next Run overwrites the library
    // file.
    fenrik::dao::DaoDatabase db;
    db.Open(lib.string(), false, true);
    stored.push_back(xmlbatch_test::Rows(db, "SELECT Name FROM GlzSys WHERE ID = 3 AND ChromicsIndex = 0"));
  }
  // the euro sign of the UTF-8 file is U+20AC; ISO-8859-1 0xA4 is the currency sign U+00A4
  EXPECT_EQ(stored[0], "Syst\xC3\xA8me \xE2\x82\xAC\n");
  EXPECT_EQ(stored[1], "Syst\xC3\xA8me \xC2\xA4\n");
  // Both rows spell the same name, so they must be stored as the same bytes: 80 has become E2 82
  // AC and E8 has become C3 A8.
  EXPECT_EQ(stored[2], stored[0]);
}

// A glazing system's ChromogenicStateIndex is a whole number or nothing: a value that is not
// wholly one (a number with text after it, a decimal, a word, an empty or blank value) refuses
// the system by the attribute's name, with nothing stored or written for it. -1 (the switching
// state) and a state number are taken.
TEST_F(BadInputProgramTest, AChromogenicStateIndexThatIsNotWhollyAWholeNumberIsRefusedByName) {
  const std::string csv = (root.path() / "out.csv").string();
  // Each batch also asks for a CSV, which lets the refusal be checked in two places: the library
  // and the file system.
  const auto batch = [&](const std::string& value) {
    return Input(GlzSys(3, {kClear}, "CsvOutputPath=\"" + csv + "\" ChromogenicStateIndex=\"" + value + "\""));
  };
  // "-1e0" and "0x2" stand for whole numbers in other notations and are refused all the same. The
  // empty string shows that an attribute given without a value isn't treated as one left out.
  for (const std::string value : {"2x", "", "1.5", "abc", "   ", "-1e0", "0x2", "2 3"}) {
    SCOPED_TRACE("ChromogenicStateIndex=\"" + value + "\"");
    // Run doesn't delete the CSV, so it is removed here; otherwise a file left from before would
    // look like one this run wrote.
    fs::remove(csv);
    WriteFile(root.path() / "batch.xml", batch(value));
    const RunResult run = Run({"-log", "run.log", "-db", "lib.mdb", "-xml", "batch.xml", "-exit"});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    // Stops before the reason, so the rows can share it. The value has to appear exactly as given,
    // blanks included.
    const std::string says = "XML GlzSys (ID=3) attribute ChromogenicStateIndex (\"" + value + "\") ";
    EXPECT_EQ(Count(run.errors, says), 1u) << run.errors;
    EXPECT_NE(Log().find(says), std::string::npos) << Log();
    EXPECT_TRUE(ReadFile(lib) == pristine) << "the library was changed";
    EXPECT_FALSE(fs::exists(csv)) << "a CSV was written";
  }
  // Blanks around a number are accepted, as " 0 " shows, while blanks alone were refused above.
  for (const std::string value : {"-1", "1", " 0 "}) {
    SCOPED_TRACE("ChromogenicStateIndex=\"" + value + "\"");
    WriteFile(root.path() / "batch.xml", batch(value));
    const RunResult run = Run({"-log", "run.log", "-db", "lib.mdb", "-xml", "batch.xml", "-exit"});
    EXPECT_EQ(Count(run.errors, "attribute ChromogenicStateIndex"), 0u) << run.errors;
    // The check is turned round here: the bytes must differ from pristine, because an accepted
    // value that stored nothing would also print no message about the attribute.
    EXPECT_FALSE(ReadFile(lib) == pristine) << "the system was not stored";
    fs::remove(csv);
  }
}
