/*
 * Exercises settings and command-line handling inside the test process, against the application's
 * global objects rather than a child program. The settings tests put text into the ini store, have
 * it read into the global preferences, and then compare the parsed values, the store's text and
 * the messages. The command-line tests hand a list of switches to the parser and look at the
 * returned flag, the exit code, the collected messages and the files left behind. Because these
 * objects outlive a test, the fixture resets them before and after, and a test that changes
 * something the fixture does not reset has to put it back itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/F5App.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/ScriptedUserInterface.h"
#include "base/SettingRanges.h"
#include "base/Units.h"
#include "database/SchemaV59.h"
#include "ExpectedKeys.h"
#include "TestFolders.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

namespace {
// Also the base of the command-line fixture, so what is reset here holds for those tests too.
// theVerboseExport is not among it, which is why the tests that switch it on set it to false at
// their end.
class StartUpTest : public ::testing::Test {
 protected:
  // The unit system is a global of its own and not a member of CPreferences, so replacing the
  // preferences does not reset it and it needs its own assignment. The exit code is zeroed because
  // several tests compare it after a single run without setting it first.
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    thePreferences = CPreferences();
    theUnitSystem = 1;
    theApp.m_nExitCode = 0;
    theApp.m_IniFile.Load((root.path() / "f7.ini").string());
    CloseCachedLogHandles();
    SetLogPathOverride("");
  }
  // GoogleTest runs this before the fixture's members are destroyed, so the log handles are closed
  // and the store is taken off its path while root still exists. The messages are cleared before
  // ShowCollectedMessages, which leaves it none of the test's messages to show.
  void TearDown() override {
    ClearCollectedMessages();
    ShowCollectedMessages();
    CloseCachedLogHandles();
    SetLogPathOverride("");
    thePreferences = CPreferences();
    theApp.m_IniFile.Load("");
  }
  std::string Ini(const char* key) { return theApp.m_IniFile.GetString("FENRIK7", key, "<none>"); }

  // The order of these three matters: installed is built from ui, so ui must be declared before
  // it, and destruction in reverse order ends the installation before ui goes.
  TempFolder root;
  ScriptedUserInterface ui;
  ScopedUserInterface installed{ui};
};
}  // namespace

// Reading is also what fills the store: a key that is absent is added with its default as text.
// The numbers carry six decimals of a float, so 38.1 shows as 38.099998 and 19.05 as 19.049999.
TEST_F(StartUpTest, AnEmptyStoreReceivesEveryKeyWithItsDefault) {
  theApp.ReadSettings();
  for (const std::string& key : ReadKeys()) {
    EXPECT_TRUE(theApp.m_IniFile.HasKey("FENRIK7", key)) << key;
  }
  EXPECT_EQ(Ini("GenericDividerUval"), "2.271306");
  EXPECT_EQ(Ini("GenericDividerPDD1"), "19.049999");
  EXPECT_EQ(Ini("GenericDividerWettedLength2"), "38.099998");
  EXPECT_EQ(Ini("NominalMax7"), "-1.000000");
  EXPECT_EQ(Ini("DebugOutputFilename"), "F7Debug.dat");
  EXPECT_EQ(Ini("UnitSystem"), "1");
  // The setting is held in W/m2-K: 2.271306 times 0.1761101732 gives 0.4000001, within the
  // tolerance of 1e-6.
  EXPECT_NEAR(thePreferences.GenericDividerUval * 0.1761101732, 0.4, 1e-6);  // 0.4 Btu/h-ft2-F
  // 1.5 times 25.4 is 38.1 mm. The float nearest to 38.1 lies about 1.5e-6 below it, so a
  // tolerance of 1e-6 would be too tight here.
  EXPECT_NEAR(thePreferences.GenericDividerPDD2, 38.1, 1e-4);                 // 1.5 in
  EXPECT_TRUE(thePreferences.EnableShadingSystems);
}

// The corrections apply to the values in memory: a ratio of -2 becomes 1, and a ratio of 0 turns
// its flag off. The yes/no setting given as 0.5 counts as on, which cutting it to a whole number
// first would lose.
TEST_F(StartUpTest, AdjustmentsOnReading) {
  theApp.m_IniFile.SetString("FENRIK7", "FrameLpToLsRatio", "-2");
  theApp.m_IniFile.SetString("FENRIK7", "UseNominalGlassThickness", "0.5");
  theApp.m_IniFile.SetString("FENRIK7", "KaldeLpToLsRatio", "0");
  theApp.m_IniFile.SetString("FENRIK7", "UnitSystem", "0");
  theApp.ReadSettings();
  EXPECT_FLOAT_EQ(thePreferences.FrameLpToLsRatio, 1.0f);
  EXPECT_TRUE(thePreferences.UseNominalGlassThickness);
  EXPECT_FALSE(thePreferences.KaldeLpToLsRatioFlag);
  EXPECT_EQ(theUnitSystem, 0);
  EXPECT_EQ(Ini("FrameLpToLsRatio"), "-2");  // never written back
}

// One bad value must not stop the reading, so good values (7 and 2) are mixed with the bad ones.
// UnitSystem is refused before CreateLogFile has been read, yet its message is expected in the
// log, so it has to be kept until logging is on.
TEST_F(StartUpTest, AnUnreadableValueTakesItsDefaultAndTheRestIsStillRead) {
  // Logging starts switched off, so that only the stored "1" can turn it on during the reading.
  thePreferences.CreateLogFile = false;
  SetLogPathOverride((root.path() / "read.log").string());
  theApp.m_IniFile.SetString("FENRIK7", "UnitSystem", "metric");  // read before the log is on
  theApp.m_IniFile.SetString("FENRIK7", "CreateLogFile", "1");
  theApp.m_IniFile.SetString("FENRIK7", "NVisibleBands", "four");
  theApp.m_IniFile.SetString("FENRIK7", "SpectralWeightVisible", "lots");
  theApp.m_IniFile.SetString("FENRIK7", "NIRBands", "7");
  theApp.m_IniFile.SetString("FENRIK7", "ChromgenicStateIndex_OutputFile", "2");
  // A value that is neither the default nor the stored text: finding 4 afterwards shows that the
  // reader assigned the default, not that the field was left alone.
  thePreferences.NVisibleBands = 99;
  theApp.ReadSettings();
  EXPECT_EQ(theUnitSystem, 1);
  EXPECT_EQ(thePreferences.NVisibleBands, 4);
  EXPECT_FLOAT_EQ(thePreferences.SpectralWeightVisible, 0.49f);
  EXPECT_EQ(thePreferences.NIRBands, 7);
  EXPECT_EQ(thePreferences.ChromgenicStateIndex_OutputFile, 2);
  const std::string log = ReadFile(root.path() / "read.log");
  EXPECT_NE(log.find("The setting UnitSystem"), std::string::npos) << log;
  EXPECT_NE(log.find("The setting NVisibleBands in section FENRIK7 holds \"four\""), std::string::npos);
  EXPECT_NE(log.find("The setting SpectralWeightVisible"), std::string::npos);
}

// Every setting the reader reads has its range in the one table, and the table's default is the
// reader's: the text an empty store receives, which its own range takes.
TEST_F(StartUpTest, EveryKeyReadHasARangeThatTakesItsDefault) {
  theApp.ReadSettings();
  // These settings hold free text such as paths and file names, so they are left out of the range
  // check below.
  const std::vector<std::string> texts = {"P5StandardsPath", "ExportDBFilename", "ExportFilename",
                                          "ImportDBFilename", "DebugOutputFilename"};
  for (const std::string& key : ReadKeys()) {
    if (std::find(texts.begin(), texts.end(), key) != texts.end()) continue;
    SCOPED_TRACE(key);
    const SettingRange* range = FindSettingRange("FENRIK7", key);
    // Must stop the test on failure, because the range is dereferenced in the next lines.
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(Ini(key.c_str()), range->defaultText);
    EXPECT_TRUE(SettingValueInRange(*range, range->defaultText).has_value());
  }
  // Goes over the table itself, which also covers a row whose key ReadKeys does not list.
  for (const SettingRange& range : AllSettingRanges())
    EXPECT_TRUE(SettingValueInRange(range, range.defaultText).has_value()) << range.key;
}

// A value outside its setting's range, or not strictly a number of its kind, is named with its
// section, key and range, and the setting's default is used; the rest is read as it stands.
TEST_F(StartUpTest, SettingsOutsideTheirRangeAreNamedAndReplacedByTheirDefault) {
  // A row whose says is null holds a value that must be accepted without a message; the other rows
  // must be refused. To add a row, give the default as expected when the text is bad, and the
  // parsed number when it is good.
  const struct {
    const char* key;
    const char* text;
    const char* says;  // what the message names after the key
    // A function and not a value, because the setting has to be looked at after ReadSettings has
    // run for the row. It also brings int and float settings to one type for the comparison.
    std::function<double()> field;
    double expected;
  } cases[] = {
      {"CalcThreads", "-1", "is outside its range; its default 0 is used. It takes a whole number from 0 to 2147483647.",
       [] { return thePreferences.CalcThreads; }, 0},
      {"CalcThreads", "4abc", "cannot be read; its default 0 is used.", [] { return thePreferences.CalcThreads; }, 0},
      {"CalcThreads", "0x10", "cannot be read", [] { return thePreferences.CalcThreads; }, 0},
      {"CalcThreads", "1e3", "cannot be read", [] { return thePreferences.CalcThreads; }, 0},
      {"KELVORStandard", "99", "It takes a whole number from -1 to 3.", [] { return thePreferences.KELVORStandard; }, 1},
      {"DefaultFrameAbs", "5", "It takes a number from 0 to 1.", [] { return thePreferences.DefaultFrameAbs; }, 0.3},
      {"FrameLpToLsRatio", "nan", "cannot be read", [] { return thePreferences.FrameLpToLsRatio; }, 1},
      {"UnitSystem", "99", "It takes a whole number from 0 to 1.", [] { return theUnitSystem; }, 1},
      {"DisplayPrecision", "-5", "It takes a whole number from 0 to 8.", [] { return thePreferences.DisplayPrecision; }, 3},
      {"DisplayPrecision", "99", "is outside its range", [] { return thePreferences.DisplayPrecision; }, 3},
      {"DisplayPrecision", "1000000000", "is outside", [] { return thePreferences.DisplayPrecision; }, 3},
      {"NVisibleBands", "-3", "from 1 to 1000", [] { return thePreferences.NVisibleBands; }, 4},
      {"VenetianNsegments", "100000000", "from 1 to 1000", [] { return thePreferences.VenetianNsegments; }, 5},
      {"MatrixBasis", "99", "from 0 to 2", [] { return thePreferences.MatrixBasis; }, 0},
      {"VenetianSOLCalcMethod", "99", "from 1 to 2", [] { return thePreferences.VenetianSOLCalcMethod; }, 1},
      {"VacuumMaxPressure", "abc", "cannot be read; its default 13.332200 is used. It takes a number more than 0",
       [] { return SettingFloat("VacuumMaxPressure", 13.3322f); }, 13.3322},
      // In range, as written (blanks around it allowed).
      {"CalcThreads", " 8 ", nullptr, [] { return thePreferences.CalcThreads; }, 8},
      {"DisplayPrecision", "8", nullptr, [] { return thePreferences.DisplayPrecision; }, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    // Loading a path named after the key drops what rows with other keys have stored. Where a key
    // repeats, as CalcThreads does, SetString below replaces its text.
    theApp.m_IniFile.Load((root.path() / (std::string(c.key) + ".ini")).string());
    thePreferences = CPreferences();
    theApp.m_IniFile.SetString("FENRIK7", c.key, c.text);
    BeginCollectingMessages();
    theApp.ReadSettings();
    // Taken before the messages are cleared and before field is called. The VacuumMaxPressure row
    // reads the store again through its own field function, so the message checked for it must
    // come from ReadSettings.
    const std::string collected = GetCollectedMessages();
    ClearCollectedMessages();
    ShowCollectedMessages();
    // The tolerance leaves room for float rounding: near 13.3322 neighbouring floats are about
    // 9.5e-7 apart, so the stored value is off by less than 5e-7.
    EXPECT_NEAR(c.field(), c.expected, 1e-6);
    if (c.says) {
      // For the first row this is: The setting CalcThreads in section FENRIK7 holds "-1", which.
      // The text is quoted as it was written, and the rest of the sentence depends on the kind of
      // refusal.
      const std::string head = std::string("The setting ") + c.key + " in section FENRIK7 holds \"" + c.text + "\", which ";
      EXPECT_NE(collected.find(head), std::string::npos) << collected;
      EXPECT_NE(collected.find(c.says), std::string::npos) << collected;
    } else {
      EXPECT_EQ(collected.find(std::string("The setting ") + c.key), std::string::npos) << collected;
    }
    // Several keys have more than one bad row, and each of those must give its message again, so
    // the record of settings already reported is emptied after every row.
    ForgetReportedSettings();
  }
}

// Colours are stored as decimal numbers, so the word "cyan" is not taken and GlassColor falls back
// to 16776960 (0xFFFF00), while 65280 (0x00FF00) is read as it stands. Shadow2Color was not set,
// and loading the colours puts its default into the store.
TEST_F(StartUpTest, ColoursWithBadValuesTakeTheirDefaults) {
  theApp.m_IniFile.SetString("FENRIK7", "GlassColor", "cyan");
  theApp.m_IniFile.SetString("FENRIK7", "FrameColor", "65280");
  theApp.LoadDrawingColors();
  EXPECT_EQ(theDrawingColors.GlassColor, 16776960u);
  EXPECT_EQ(theDrawingColors.FrameColor, 65280u);
  EXPECT_EQ(Ini("Shadow2Color"), "10658466");
}

// The number of decimals belongs to the setting and not to its type: four for the window height,
// five for the convection scalar, six for the pressure. Changing one of these forms changes the
// text in users' settings files.
TEST_F(StartUpTest, WriteBackUsesTheDocumentedForms) {
  theApp.m_IniFile.SetString("FENRIK7", "EnableShadingSystems", "0");
  theApp.m_IniFile.SetString("FENRIK7", "UseNominalGlassThickness", "0.5");
  theApp.ReadSettings();
  theApp.WriteSettingsBack();
  EXPECT_EQ(Ini("NominalWindowHeight"), "1000.0000");
  EXPECT_EQ(Ini("DefaultFrameAbs"), "0.3000");
  EXPECT_EQ(Ini("KELVORConvectionScalar_Exterior_Woven"), "0.70000");
  EXPECT_EQ(Ini("DeflectionPressureInitial"), "101325.000000");
  // The store held "0" before the reading, so a stored 0 does not survive a read followed by a
  // write-back. The next setting went in as "0.5" and comes out as the plain "1" of a yes/no
  // setting.
  EXPECT_EQ(Ini("EnableShadingSystems"), "1");
  EXPECT_EQ(Ini("UseNominalGlassThickness"), "1");
  EXPECT_EQ(Ini("VisualStyle"), "0");
  EXPECT_FALSE(theApp.m_IniFile.HasKey("FENRIK7", "WindowDatabase"));  // empty: not written
}

// ReadSettings is not called here: each change to the store shows in the very next IsDeveloperMode
// call, so the words are looked up at the time of the question. The list may be parted by commas,
// blanks and semicolons.
TEST_F(StartUpTest, DeveloperModeWordsComeFromTheSettings) {
  IniFile& s = theApp.m_IniFile;
  EXPECT_FALSE(thePreferences.IsDeveloperMode());  // no built-in words
  s.SetString("FENRIK7", "theCoolest", "Hammer");
  EXPECT_FALSE(thePreferences.IsDeveloperMode());
  s.SetString("FENRIK7", "DeveloperModeWords", "anvil, hammer;tongs");
  EXPECT_TRUE(thePreferences.IsDeveloperMode());  // compared lower-cased
  // Only a whole word counts; "ham" is merely the beginning of "hammer".
  s.SetString("FENRIK7", "theCoolest", "ham");
  EXPECT_FALSE(thePreferences.IsDeveloperMode());
  // An empty word must not match, even though splitting "anvil, hammer;tongs" at both the comma
  // and the blank can leave an empty piece.
  s.SetString("FENRIK7", "theCoolest", "");
  EXPECT_FALSE(thePreferences.IsDeveloperMode());
}

TEST_F(StartUpTest, LanguageTranslationIsLoadedByAbsolutePathFromTheInstalledData) {
  theApp.m_IniFile.SetInt("FENRIK7", "Language", 1);
  // The fixture does not reset this flag, so the test sets its own starting point.
  theApp.m_bLanguageLoaded = false;
  theApp.LoadLanguageLibrary();  // no translation file installed: nothing changes
  EXPECT_FALSE(theApp.m_bLanguageLoaded);
  EXPECT_TRUE(ui.CallsOf("LoadTranslation").empty());

  // The content need not be a real translation, since the scripted interface only records the path
  // it is given. What is checked is that the path is the full one in the installed folder.
  WriteFile(root.path() / "installed" / "f6lang_chi.qm", "qm");
  theApp.LoadLanguageLibrary();
  ASSERT_EQ(ui.CallsOf("LoadTranslation").size(), 1u);
  EXPECT_EQ(ui.translation, (root.path() / "installed" / "f6lang_chi.qm").string());
  EXPECT_TRUE(theApp.m_bLanguageLoaded);

  theApp.m_IniFile.SetInt("FENRIK7", "Language", 0);
  theApp.LoadLanguageLibrary();  // back to the program's own texts
  EXPECT_EQ(ui.translation, "");
  EXPECT_FALSE(theApp.m_bLanguageLoaded);
}

// Asking for the folder is what creates it, including the missing parent "db". The path keeps its
// closing slash and is returned unchanged.
TEST_F(StartUpTest, DataFoldersAreCreatedWhenAskedFor) {
  theApp.m_strDebugFolder = (root.path() / "db" / "Debug").string() + "/";
  EXPECT_EQ(theApp.GetDebugFolder(), theApp.m_strDebugFolder);
  EXPECT_TRUE(fs::is_directory(root.path() / "db" / "Debug"));
  // theApp outlives the test while the folder does not, so the path is taken out again.
  theApp.m_strDebugFolder.clear();
}

TEST(ProgramVariant, FromTheProgramFileBaseName) {
  EXPECT_EQ(CF5App::ProgramVariantFromBaseName("f7"), "");
  EXPECT_EQ(CF5App::ProgramVariantFromBaseName("F7"), "");
  EXPECT_EQ(CF5App::ProgramVariantFromBaseName("F7beta"), "beta");
}

// Two parsers with different rules are checked here: the ID list skips some entries and refuses
// others, while the number of a switch is either taken whole or not at all.
TEST(CommandLineNumbers, ExportIdListsAndNumbers) {
  struct Case {
    const char* text;
    std::vector<std::int32_t> ids;
  };
  // Empty entries, 0 and entries that do not begin as a number are passed over: "7, 9,,12" gives
  // 7, 9 and 12, "0 5" gives 5, and "-4,x,8" gives -4 and 8. Negative IDs and a leading plus are
  // accepted.
  const Case cases[] = {{"7, 9,,12", {7, 9, 12}}, {"0 5", {5}}, {"", {}}, {" ,3", {3}}, {"-4, +8", {-4, 8}}, {"-4,x,8", {-4, 8}}};
  for (const Case& c : cases) {
    // Filled beforehand to show that a list without a refused entry empties the string, so callers
    // may test it for emptiness.
    std::string refused = "not cleared";
    EXPECT_EQ(ParseExportIdList(c.text, &refused), c.ids) << c.text;
    EXPECT_EQ(refused, "") << c.text;
  }
  // An entry that begins as a number and is not one whole would be read as another ID (100;101
  // as 100): the list is refused, naming the entry.
  struct Refused {
    const char* text;
    const char* entry;
  };
  // One bad entry empties the whole list, even after good ones. In "-4,-x,8;9" the -4 is read, -x
  // is passed over because no number begins there, and 8;9 is refused. A tab is no separator, so
  // "5\t6" is a single entry.
  const Refused refusals[] = {{"100;101", "100;101"},  {"7, 12abc, 9", "12abc"}, {"3.5", "3.5"},
                              {"1 99999999999", "99999999999"}, {"5\t6", "5\t6"}, {"-4,-x,8;9", "8;9"}};
  for (const Refused& r : refusals) {
    std::string refused;
    EXPECT_EQ(ParseExportIdList(r.text, &refused), std::vector<std::int32_t>{}) << r.text;
    EXPECT_EQ(refused, r.entry) << r.text;
  }
  std::string sixty;
  // The text ends with a blank, which must not add a 61st entry.
  for (int i = 1; i <= 60; ++i) sixty += std::to_string(i) + " ";
  // Every entry is read: the switch refuses a list longer than it takes, none is dropped here.
  const auto ids = ParseExportIdList(sixty);
  ASSERT_EQ(ids.size(), 60u);
  EXPECT_EQ(ids.back(), 60);
  // a switch's number is a whole number in its range and nothing else
  struct Number {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // The limits themselves belong to the range: 2147483647 is read and 2147483648 is not. An empty
  // optional keeps "no number" apart from a real 0.
  const Number numbers[] = {
      {"7", 7}, {" 7 ", 7}, {"+7", 7}, {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"007", 7},
      {"abc", std::nullopt}, {"3.5", std::nullopt}, {"1e99", std::nullopt}, {"12abc", std::nullopt},
      {"", std::nullopt}, {" ", std::nullopt}, {"+-3", std::nullopt}, {"--3", std::nullopt}, {"0x10", std::nullopt},
      {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999999", std::nullopt},
      {"5 6", std::nullopt},
  };
  for (const Number& n : numbers) EXPECT_EQ(ReadWholeNumber(n.text, INT32_MIN, INT32_MAX), n.value) << n.text;
  EXPECT_EQ(ReadWholeNumber("-1", 0, INT32_MAX), std::nullopt);
  EXPECT_EQ(ReadWholeNumber("0", 0, INT32_MAX), 0);
  EXPECT_EQ(ReportTypeCode("energy plus idf", true), 4);
  EXPECT_EQ(ReportTypeCode("DOE-2", false), 0);
  EXPECT_EQ(ReportTypeCode("AERC Energy Plus BSDF IDF", true), 6);
}

// The command line, run in this process.
class CommandLineTest : public StartUpTest {
 protected:
  // The list is taken by value so that the program name can be put in front, where the first
  // argument of a process stands. The result is false both when -exit is reached and when a
  // failure ends the run early, so tests look at m_bExitSwitchReached to tell these apart. The
  // exit code is not reset here; a test with several runs sets it to 0 itself.
  bool Run(std::vector<std::string> args) {
    args.insert(args.begin(), "f7");
    theApp.SetArguments(args);
    return theApp.ParseF5CommandLine();
  }
};

TEST_F(CommandLineTest, NoArgumentsReturnsTrueAndLogsNothing) {
  // Logging is on and has a path, so the missing file below shows that nothing was written, not
  // that logging was off.
  thePreferences.CreateLogFile = true;
  SetLogPathOverride((root.path() / "none.log").string());
  EXPECT_TRUE(Run({}));
  EXPECT_FALSE(fs::exists(root.path() / "none.log"));
  EXPECT_FALSE(IsCollectingMessages());
}

TEST_F(CommandLineTest, SwitchesIgnoreCaseAndTakeASlash) {
  EXPECT_FALSE(Run({"/VERBOSE", "-Exit"}));
  EXPECT_TRUE(theVerboseExport);
  EXPECT_TRUE(theApp.m_bExitSwitchReached);
  // Collecting is still on after the run, which is what lets the other tests read the messages
  // once the parser has returned.
  EXPECT_TRUE(IsCollectingMessages());
  theVerboseExport = false;
}

// Switches act in order: -verbose before -IGNORE has taken effect, -exit after it is not reached.
TEST_F(CommandLineTest, IgnoreEndsTheRunAtOnceWithTrue) {
  EXPECT_TRUE(Run({"-verbose", "-IGNORE", "-exit"}));
  EXPECT_TRUE(theVerboseExport);
  EXPECT_FALSE(theApp.m_bExitSwitchReached);
  theVerboseExport = false;
}

TEST_F(CommandLineTest, UnknownSwitchesAndPlainArgumentsAreSkipped) {
  // There is no -exit, and a warning alone does not make the result false.
  EXPECT_TRUE(Run({"stray", "-nosuchswitch", "value"}));
  // the unknown switch is named and makes the run end with a warning; plain arguments are skipped
  EXPECT_EQ(theApp.m_nExitCode, 1);
  EXPECT_NE(GetCollectedMessages().find("Unknown switch \"-nosuchswitch\" was skipped."), std::string::npos)
      << GetCollectedMessages();
  EXPECT_EQ(GetCollectedMessages().find("stray"), std::string::npos) << GetCollectedMessages();
}

// The file must be emptied although a handle to it is already cached: neither the old content nor
// the line written through that handle may remain, while lines logged after -clearlog must be
// there.
TEST_F(CommandLineTest, LogSwitchCollectsIntoItsFileAndClearlogStartsIt) {
  thePreferences.CreateLogFile = true;
  const fs::path log = root.path() / "run.log";
  WriteFile(log, "old run\r\n");
  // The writer already holds the file open, as after the start-up lines of a run.
  SetLogPathOverride(log.string());
  AddInfoToDefaultLog("start-up line");
  EXPECT_FALSE(Run({"-log", log.string(), "-clearlog", "-exit"}));
  const std::string text = ReadFile(log);
  EXPECT_EQ(text.find("old run"), std::string::npos);
  EXPECT_EQ(text.find("start-up line"), std::string::npos);
  EXPECT_NE(text.find("ParseF5CommandLine finishes."), std::string::npos) << text;
  EXPECT_EQ(GetLogPathOverride(), log.string());
}

TEST_F(CommandLineTest, AMissingIniFileIsAnError) {
  // Without a database, -calcWin would give a message naming itself, so the absence of that name
  // below shows that the switch was skipped.
  EXPECT_FALSE(Run({"-ini", (root.path() / "missing.ini").string(), "-calcWin", "-exit"}));
  EXPECT_EQ(theApp.m_nExitCode, 2);
  const std::string collected = GetCollectedMessages();
  EXPECT_NE(collected.find("Invalid INI file specified with -ini switch in command line."),
            std::string::npos);
  // calcWin is ignored after an invalid ini.
  EXPECT_EQ(collected.find("-calcWin"), std::string::npos) << collected;
}

// A settings file that is not text (UTF-16, random bytes) is refused whole by name, exit code 2:
// it is not loaded, the calculations after it are skipped, and it is never written over.
TEST_F(CommandLineTest, AnIniFileThatIsNotTextIsRefusedAndLeftAsItIs) {
  // The characters are copied as they lie in memory, two bytes each, beginning with the byte order
  // mark.
  std::u16string wide = u"\uFEFF[FENRIK7]\r\nDisplayPrecision=6\r\n";
  const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  std::string random;
  // Since 97 is odd, the 256 steps give each byte value exactly once, NUL included, and the same
  // bytes in every run.
  for (int i = 0; i < 256; ++i) random += static_cast<char>((i * 97 + 13) & 0xFF);
  // The last row passes its length, 32, because a string built from the literal alone would end at
  // the NUL: 11 bytes for the section line, 18 for the setting, 1 for the NUL and 2 for CR LF.
  const struct {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {{"utf16.ini", utf16, "it is UTF-16 text"}, {"random.ini", random, "not text"},
               {"nul.ini", std::string("[FENRIK7]\r\nDisplayPrecision=6\0\r\n", 32), "NUL byte (line 2)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root.path() / c.name;
    WriteFile(file, c.bytes);
    theApp.m_nExitCode = 0;
    // Differs from the 6 in two of the files, so a value taken from a refused file would show.
    thePreferences.DisplayPrecision = 3;
    const std::string before = theApp.m_IniFile.GetFileName();
    EXPECT_FALSE(Run({"-ini", file.string(), "-calcWin", "-exit"}));
    EXPECT_EQ(theApp.m_nExitCode, 2);
    const std::string collected = GetCollectedMessages();
    EXPECT_NE(collected.find("The settings file " + file.string() + " given with -ini is not a settings file: "),
              std::string::npos) << collected;
    EXPECT_NE(collected.find(c.says), std::string::npos) << collected;
    EXPECT_EQ(collected.find("-calcWin"), std::string::npos) << collected;
    EXPECT_EQ(thePreferences.DisplayPrecision, 3);
    EXPECT_EQ(theApp.m_IniFile.GetFileName(), before);
    // Saving goes to the file the store belongs to. Had the refused file become that file, this
    // call would write over it and the byte comparison would fail.
    theApp.m_IniFile.Save();
    EXPECT_EQ(ReadFile(file), c.bytes);
    // The next row checks that a text is absent, so messages of this row must not be left over.
    ClearCollectedMessages();
  }
}

// A precision of 6 proves that the preferences were read again after the file was loaded. The file
// ends its lines with LF alone, which is accepted too.
TEST_F(CommandLineTest, AnIniFileIsLoadedAndTheSettingsReadAgain) {
  const fs::path other = root.path() / "other.ini";
  WriteFile(other, "[FENRIK7]\nDisplayPrecision=6\n");
  EXPECT_FALSE(Run({"-ini", other.string(), "-exit"}));
  EXPECT_EQ(thePreferences.DisplayPrecision, 6);
  EXPECT_EQ(theApp.m_IniFile.GetFileName(), other.string());
  EXPECT_EQ(theApp.m_nExitCode, 0);
}

TEST_F(CommandLineTest, SwitchesWithoutTheirSubsystemSayItAndNeverPretend) {
  // A work switch without a database is an error (exit code 2), but each one is reported, so the
  // run goes on to the second after the first has failed.
  EXPECT_FALSE(Run({"-calcGlz", "-xml", "in.xml", "-exit"}));
  EXPECT_EQ(theApp.m_nExitCode, 2);
  const std::string collected = GetCollectedMessages();
  EXPECT_NE(collected.find("The switch -calcGlz needs a library database opened by an earlier -db switch"),
            std::string::npos);
  EXPECT_NE(collected.find("The switch -xml needs a library database opened by an earlier -db switch; \"in.xml\" "
                           "was not processed."),
            std::string::npos)
      << collected;

  theApp.m_nExitCode = 0;
  EXPECT_FALSE(Run({"-db", "lib.mdb", "-exit"}));  // a failed db ends the run
  EXPECT_FALSE(theApp.m_bExitSwitchReached);
}

// The order of the switches matters: -db has to open the library before the calculations, and
// -DBExportTable has to name the table before -DBExportXML writes it.
TEST_F(CommandLineTest, WorkSwitchesAfterADatabaseNameWhatIsMissing) {
  const fs::path lib = root.path() / "lib.mdb";
  fenrik::database::CreateBlankDatabase(lib, false);
  const fs::path out = root.path() / "out.xml";
  EXPECT_FALSE(Run({"-db", lib.string(), "-calcWin", "-calcGlz", "-DBExportTable", "Window",
                    "-DBExportXML", out.string(), "-exit"}));
  EXPECT_TRUE(theApp.m_bExitSwitchReached);
  // The blank library holds no window or glazing system: both loops find nothing to calculate
  // (a warning), and the export writes a file without records.
  EXPECT_EQ(theApp.m_nExitCode, 1);
  const std::string collected = GetCollectedMessages();
  EXPECT_NE(collected.find("The switch -calcWin found no window with an ID from 1 to 2147483647; nothing was calculated."),
            std::string::npos)
      << collected;
  EXPECT_NE(collected.find("The switch -calcGlz found no glazing system with an ID from 1 to 2147483647"),
            std::string::npos)
      << collected;
  EXPECT_EQ(collected.find("database"), std::string::npos) << collected;  // the database was open
  std::ifstream in(out);
  // The extra parentheses around the first iterator keep the compiler from reading this line as a
  // function declaration.
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The export's lines end with CR LF.
  EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<WindowRecords version=\"1.0\">\r\n</WindowRecords>\r\n");
  // The run closes the database it opened; the global application object would otherwise carry it
  // into the next test.
  EXPECT_FALSE(theApp.m_F5Database.IsOpen());
}

TEST_F(CommandLineTest, ASwitchInPlaceOfAValueIsRefusedAndStillActs) {
  struct Case {
    std::vector<std::string> args;
    const char* refused;  // the switch whose value is missing
    bool exitReached;
  };
  // A switch where a value belongs is not swallowed: the first switch is refused and the second
  // still acts, with a dash or a slash and in either case. The last row covers a switch with
  // nothing after it.
  const Case cases[] = {
      {{"-log", "-exit"}, "-log", true},
      {{"-ini", "/EXIT"}, "-ini", true},
      {{"-db", "-exit"}, "-db", false},  // no database: the run ends there
      {{"-idStart", "-verbose", "-exit"}, "-idStart", true},
      {{"-DBExportTable", "-DBExportXML", "x.xml", "-exit"}, "-DBExportTable", true},
      {{"-ChromogenicStateIndex"}, "-ChromogenicStateIndex", false},
  };
  const std::string iniFile = theApp.m_IniFile.GetFileName();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    theApp.m_nExitCode = 0;
    Run(c.args);
    EXPECT_EQ(theApp.m_nExitCode, 2);
    // The flag is true after the -ini row and must be false after the -db row, so each run has to
    // clear it before it starts.
    EXPECT_EQ(theApp.m_bExitSwitchReached, c.exitReached);
    EXPECT_NE(GetCollectedMessages().find(std::string("The switch ") + c.refused + " needs a value"),
              std::string::npos)
        << GetCollectedMessages();
    // Shows that "-exit" was not taken as the name of a log file, just as the next check shows it
    // for the settings file.
    EXPECT_EQ(GetLogPathOverride(), "");
    EXPECT_EQ(theApp.m_IniFile.GetFileName(), iniFile);
  }
  EXPECT_TRUE(theVerboseExport);  // -verbose after -idStart acted as a switch
  theVerboseExport = false;
  // A value that only looks like a switch is a value: a number, or refused as the switch's value.
  theApp.m_nExitCode = 0;
  // "-5" begins like a switch but is a number, so -idStart takes it. "/0" in the next run is no
  // switch either, yet it is not a whole number, so -delay refuses it as a bad value and not as a
  // missing one.
  EXPECT_FALSE(Run({"-idStart", "-5", "-exit"}));
  EXPECT_EQ(theApp.m_nExitCode, 0) << GetCollectedMessages();
  EXPECT_FALSE(Run({"-idStart", "-5", "-delay", "/0", "-exit"}));
  EXPECT_EQ(theApp.m_nExitCode, 2) << GetCollectedMessages();
  EXPECT_NE(GetCollectedMessages().find("The switch -delay needs a whole number from 0 to 2147483647, but its value is \"/0\""),
            std::string::npos)
      << GetCollectedMessages();
}

// The failing -db ends the run before -log has its turn, so the log's name has to be known ahead
// of that for the banner and the database error to end up in this file.
TEST_F(CommandLineTest, TheLogFileHoldsTheMessagesOfARunThatEndsBeforeItsSwitch) {
  const fs::path log = root.path() / "L.log";
  EXPECT_FALSE(Run({"-db", (root.path() / "bad.mdb").string(), "-log", log.string(), "-exit"}));
  EXPECT_EQ(theApp.m_nExitCode, 2);
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("Database Error"), std::string::npos) << text;
  EXPECT_NE(text.find("********************"), std::string::npos) << text;  // the banner
}

TEST_F(CommandLineTest, ExportWithoutATableLogsText265) {
  EXPECT_FALSE(Run({"-DBExportXML", (root.path() / "out.xml").string(), "-exit"}));
  EXPECT_NE(GetCollectedMessages().find(
                "Warning: Table name must be defined using -DBExportTable before specifying "
                "-DBExportXML"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(root.path() / "out.xml"));
}

// A report needs a supported type and its sub-switches in their exact form: "/Output" does not
// stand in for -Output, nor "-Stop" for -WindowIDStop.
TEST_F(CommandLineTest, ReportSwitchesCheckTypeAndSubSwitches) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"-glzReport", "DOE-2", "-GlzSysIDStart", "1", "-GlzSysIDStop", "2", "-Output", "o.txt"},
       "Report Type = DOE-2 is not supported"},
      {{"-windowReport", "Energy Plus IDF", "-WindowIDStart", "1", "-WindowIDStop", "2",
        "/Output", "a.idf"},
       "No -Output"},
      {{"-windowReport", "Detailed", "-WindowIDStart", "1", "-Stop", "2"}, "No -windowIDStop"},
      // The switch after -Output is no file name: no file named "-exit" is written.
      {{"-windowReport", "Detailed", "-WindowIDStart", "1", "-WindowIDStop", "2", "-Output"},
       "The switch -Output needs a file name, but the argument after it, \"-exit\", is itself a switch; no report was "
       "written."},
      {{"-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "2", "-Output"},
       "The switch -Output needs a file name, but the argument after it, \"-exit\", is itself a switch"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // In the two rows that end with -Output this becomes the argument in the place of the file
    // name; in the others it is an ordinary switch.
    args.push_back("-exit");
    EXPECT_FALSE(Run(args));
    // A refused report ends the run before -exit is reached, so the false result above comes from
    // the failure.
    EXPECT_FALSE(theApp.m_bExitSwitchReached);
    EXPECT_NE(GetCollectedMessages().find(c.message), std::string::npos) << c.message;
    // A relative name would be created in the working directory, so that is checked as well as the
    // temporary folder.
    EXPECT_FALSE(fs::exists("-exit"));
    EXPECT_FALSE(fs::exists(root.path() / "-exit"));
  }
}

// The switch's 3 holds for the run only; afterwards the setting has the value it had before, so a
// batch run does not change the user's choice.
TEST_F(CommandLineTest, TheChromogenicStateIndexIsPutBackAtTheEnd) {
  thePreferences.ChromgenicStateIndex_OutputFile = 1;
  EXPECT_FALSE(Run({"-ChromogenicStateIndex", "3", "-exit"}));
  EXPECT_EQ(thePreferences.ChromgenicStateIndex_OutputFile, 1);
}

TEST(ExitCode, ReachesTheProcess) {
  // The program's one application object, its state put back after: a second one would make
  // the program's registrations again and leave them to a test after this one.
  CF5App& app = theApp;
  // Copies the outcome and the exit code when it is built and restores them in its destructor, so
  // they are put back however the test body is left. app must stay the first member, because the
  // initializers of the other two read from it.
  struct Kept {
    CF5App& app;
    CF5App::StartUpOutcome outcome = app.m_outcome;
    int exitCode = app.m_nExitCode;
    ~Kept() {
      app.m_outcome = outcome;
      app.m_nExitCode = exitCode;
    }
  } kept{app};
  // The outcome decides which number wins. A finished batch run gives its own exit code (2, not
  // the -1 passed in), a failed start-up gives the fixed code although 2 is still set, and a
  // completed start-up passes on the argument, 1.
  app.m_outcome = CF5App::StartUpOutcome::BatchFinished;
  app.m_nExitCode = 2;
  EXPECT_EQ(app.GetProcessExitCode(-1), 2);
  app.m_outcome = CF5App::StartUpOutcome::Failed;
  EXPECT_EQ(app.GetProcessExitCode(-1), kStartUpFailedExitCode);
  app.m_outcome = CF5App::StartUpOutcome::Completed;
  EXPECT_EQ(app.GetProcessExitCode(1), 1);
}
