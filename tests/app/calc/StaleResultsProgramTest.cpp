// A record that a calculated glazing system or window was built on is changed and saved (its
// Timestamp moves, as the editors' Save does): every reader of "is this result current" must see
// it. The reports and exports of the changed library, made without calculating first, are those of
// the same library after a fresh calculation of every record; the lists mark the records that
// used it out of date, and only those.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../support/ExampleLibraryCopy.h"
#include "../../support/ProgramRun.h"
#include "../../support/TestLibraryDatabase.h"
#include "database/ResultCurrency.h"
#include "platform/dao/DaoDatabase.h"

namespace {

namespace fs = std::filesystem;
using resultcurrency::ResultTable;

struct Edit {
  const char* what;
  std::vector<std::string> statements;
  std::set<int> systems;  // the glazing systems built on the record
  std::set<int> windows;  // the windows built on it, through a system or themselves
  std::vector<std::string> before = {};  // changes to the example library, calculated before the edit
};

// System 3 on the mixture 107 of gases 100 and 101; system 6 (in no window) on the vacuum gap 300
// of pillar 1.
const std::vector<std::string> kOnMixture = {"UPDATE GapList SET ID = 107 WHERE ParentID = 3"};
const char* const kEarlierCopy =
    "UPDATE GapList SET GasTimestamp = (SELECT Timestamp FROM Gap WHERE ID = 107) WHERE ParentID = 3";
// What earlier versions stored in a window's lite rows: the Timestamp of the system's row.
const char* const kEarlierWindowCopies =
    "UPDATE GlzSysList SET GlzSysTimestamp = (SELECT Timestamp FROM GlzSys WHERE GlzSys.ID = GlzSysList.GlzSysID "
    "AND GlzSys.ChromicsIndex = 0) WHERE GlzSysID > 0";
const std::vector<std::string> kOnVacuum = {"UPDATE GapList SET ID = 300, Thickness = 0.2 WHERE ParentID = 6"};
// Gas 1 is the air of every system's outdoor and indoor environments, whatever gas its gaps hold
// (system 1 has one layer, systems 3 and 4 and so the windows no gap of air), edited as the
// gas editor's Save does it (stamped now).
const char* const kAirEdit =
    "UPDATE Gap SET ConductivityA = ConductivityA * 1.5, Timestamp = CAST(strftime('%s', 'now') AS INTEGER) WHERE ID = 1";
// What earlier versions stored as the copy of the conditions: the conditions' own Timestamp.
const char* const kEarlierEnvCopies[] = {
    "UPDATE GlzSys SET EnvTimestamp = (SELECT Timestamp FROM EnvCond WHERE EnvCond.ID = GlzSys.EnvConditions) WHERE ID > 0",
    "UPDATE Window SET EnvTimestamp = (SELECT Timestamp FROM EnvCond WHERE EnvCond.ID = Window.EnvConditions) WHERE ID > 0"};

// The example library: systems 3 and 4 hold glass 112, system 3 gas 2; system 5 a venetian blind
// (shading layer 301 of shade material 201) over glass 102; windows 1 to 4 use systems 3 and 4,
// frames 1 to 4; window 4 uses system 3, window 3 system 4 with divider 1 and window 4 divider 3; all use conditions 1.
const Edit kEdits[] = {
    {"glass", {"UPDATE Glass SET emis1 = 0.3, emis2 = 0.3, Timestamp = Timestamp + 1 WHERE ID = 112"}, {3, 4},
     {1, 2, 3, 4}},
    {"gap", {"UPDATE Gap SET ConductivityA = ConductivityA * 2, Timestamp = Timestamp + 1 WHERE ID = 2"}, {3},
     {1, 2, 4}},
    {"shading layer",
     {"UPDATE VenetianBlinds SET SlatTilt = 0 WHERE ID = 301",
      "UPDATE ShadingLayer SET Timestamp = Timestamp + 1 WHERE ID = 301"},
     {5},
     {}},
    {"shade material",
     {"UPDATE ShadeMaterial SET Rsol1_d = 0.2, Rsol2_d = 0.2, Timestamp = Timestamp + 1 WHERE ID = 201"},
     {5},
     {}},
    {"conditions",
     {"UPDATE Conditions SET T = T - 10 WHERE ParentID = (SELECT UvalOutside FROM EnvCond WHERE ID = 1) AND T < 0",
      "UPDATE EnvCond SET Timestamp = Timestamp + 1 WHERE ID = 1"},
     {1, 2, 3, 4, 5, 6, 7},
     {1, 2, 3, 4}},
    {"frame",
     {"UPDATE frame SET Uval = Uval + 1, Timestamp = Timestamp + 1 WHERE ID = (SELECT FrameID FROM FrameList "
      "WHERE ParentID = 1 AND [Index] = 1)"},
     {},
     {1}},
    {"divider", {"UPDATE divider SET Uval = Uval + 1, Timestamp = Timestamp + 1 WHERE ID = 1"}, {}, {3}},
    // A gas a mixture mixes, its stamp moved either way (a copy of an older record), and a vacuum
    // gap's pillar: the system keeps one stamp copy for the gap.
    {"mixed gas",
     {"UPDATE Gap SET ConductivityA = ConductivityA * 2, Timestamp = Timestamp + 1 WHERE ID = 101"},
     {3},
     {1, 2, 4},
     kOnMixture},
    {"older mixed gas",
     {"UPDATE Gap SET ViscosityA = ViscosityA * 2, Timestamp = Timestamp - 1 WHERE ID = 100"},
     {3},
     {1, 2, 4},
     kOnMixture},
    {"mixture",
     {"UPDATE GapMixtures SET Percentage = 0.5 WHERE ParentID = 107",
      "UPDATE Gap SET Timestamp = Timestamp + 1 WHERE ID = 107"},
     {3},
     {1, 2, 4},
     kOnMixture},
    // A copy stored by earlier versions (the mixture's own stamp) holds until a gas it mixes is
    // newer than the mixture.
    {"copy of an earlier version", {kEarlierCopy, kEarlierWindowCopies}, {}, {}, kOnMixture},
    {"mixed gas after a copy of an earlier version",
     {kEarlierCopy, kEarlierWindowCopies,
      "UPDATE Gap SET ConductivityA = ConductivityA * 2, Timestamp = Timestamp + 1 WHERE ID = 101"},
     {3},
     {1, 2, 4},
     kOnMixture},
    {"air", {"UPDATE Gap SET ConductivityA = ConductivityA * 1.5, Timestamp = Timestamp + 1 WHERE ID = 1"},
     {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4}},
    {"air saved in the editor", {kAirEdit}, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4}},
    // Copies of the conditions stored by earlier versions hold until the air is newer than the row.
    {"copy of the conditions of an earlier version", {kEarlierEnvCopies[0], kEarlierEnvCopies[1]}, {}, {}},
    {"air after a copy of the conditions of an earlier version",
     {kEarlierEnvCopies[0], kEarlierEnvCopies[1], kAirEdit},
     {1, 2, 3, 4, 5, 6, 7},
     {1, 2, 3, 4}},
    {"pillar",
     {"UPDATE VacuumGapPillar SET Spacing = Spacing / 2, Timestamp = Timestamp + 1 WHERE ID = 1"},
     {6},
     {},
     kOnVacuum},
};

struct Output {
  const char* command;  // -glzReport or -windowReport
  const char* type;
  const char* suffix;   // the file the export writes beside -Output
};
const Output kOutputs[] = {
    {"-glzReport", "Detailed", ""},
    {"-glzReport", "Energy Plus IDF", ""},
    {"-windowReport", "Detailed", ""},
    {"-windowReport", "Energy Plus", ""},
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file the output wrote, its lines but those carrying the date and time of the run.
std::string OutputText(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind("out", 0) == 0) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::string text;
  for (const fs::path& file : files) {
    text += "== " + file.filename().string() + "\n";
    std::istringstream lines(ReadText(file));
    static const std::regex kDate(R"(\d+/\d+/\d+|\d+:\d+:\d+)");
    for (std::string line; std::getline(lines, line);)
      if (!std::regex_search(line, kDate)) text += line + "\n";
  }
  return text;
}

// The first line where two texts differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t start = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  const std::size_t file = a.rfind("== ", at);
  return (file == std::string::npos ? std::string() : a.substr(file, a.find('\n', file) - file) + "\n") +
         "shown:      " + a.substr(start, a.find('\n', at) - start) + "\ncalculated: " +
         b.substr(start, b.find('\n', at) - start);
}

std::set<int> StaleIds(const fs::path& db, ResultTable table) {
  fenrik::dao::DaoDatabase d;
  d.Open(db.string(), false, true);
  std::set<int> ids;
  for (const resultcurrency::StaleRow& row : resultcurrency::StaleRows(d, table))
    if (row.id > 0 && row.state == 0) ids.insert(row.id);
  return ids;
}

class StaleResultsProgramTest : public ::testing::Test {
 protected:
  testing_support::TempFolder dir;

  fs::path Library(const std::string& name, const Edit& edit) {
    const fs::path folder = dir.path / name;
    fs::create_directories(folder);
    const fs::path db = testing_support::CopyExampleLibrary(folder, "lib.mdb");
    const auto execute = [&](const std::vector<std::string>& statements) {
      fenrik::dao::DaoDatabase d;
      d.Open(db.string());
      for (const std::string& statement : statements) d.Execute(statement, fenrik::dao::dbFailOnError);
      d.Close();
    };
    if (!edit.before.empty()) {
      execute(edit.before);
      EXPECT_EQ(Run(db, {"-idStart", "1", "-idStop", "1000", "-calcGlz", "-calcWin"}), 0);
      EXPECT_TRUE(StaleIds(db, ResultTable::GlazingSystem).empty());
      EXPECT_TRUE(StaleIds(db, ResultTable::Window).empty());
    }
    execute(edit.statements);
    return db;
  }

  int Run(const fs::path& db, std::vector<std::string> args) {
    const fs::path folder = db.parent_path();
    testing_support::WriteCalcThreads(folder, 2);
    args.insert(args.begin(), {"-db", db.string()});
    args.push_back("-exit");
    return testing_support::RunF7InFolder(folder, args);
  }

  std::string Make(const fs::path& db, const Output& o) {
    const fs::path folder = db.parent_path();
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("out", 0) == 0) fs::remove(entry.path());
    const bool window = std::string(o.command) == "-windowReport";
    Run(db, {o.command, o.type, window ? "-WindowIDStart" : "-GlzSysIDStart", "1",
             window ? "-WindowIDStop" : "-GlzSysIDStop", window ? "4" : "7", "-Output", (folder / "out.txt").string()});
    return OutputText(folder);
  }
};

TEST_F(StaleResultsProgramTest, AChangedRecordLeavesNoResultShownAsCurrent) {
  {
    const fs::path calculated = Library("calculated", {"nothing", {}, {}, {}});
    EXPECT_TRUE(StaleIds(calculated, ResultTable::GlazingSystem).empty());
    EXPECT_TRUE(StaleIds(calculated, ResultTable::Window).empty());
  }
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(edit.what);
    const fs::path changed = Library(std::string(edit.what) + "-changed", edit);
    const fs::path fresh = Library(std::string(edit.what) + "-fresh", edit);
    // The lists: the records built on the changed one read "?", the others are as calculated.
    EXPECT_EQ(StaleIds(changed, ResultTable::GlazingSystem), edit.systems);
    EXPECT_EQ(StaleIds(changed, ResultTable::Window), edit.windows);
    ASSERT_EQ(Run(fresh, {"-idStart", "1", "-idStop", "1000", "-calcGlz", "-calcWin"}), 0);
    EXPECT_TRUE(StaleIds(fresh, ResultTable::GlazingSystem).empty());
    EXPECT_TRUE(StaleIds(fresh, ResultTable::Window).empty());
    // Every report and export: what a fresh calculation gives.
    for (const Output& o : kOutputs) {
      SCOPED_TRACE(std::string(o.command) + " " + o.type);
      const std::string shown = Make(changed, o), calculated = Make(fresh, o);
      EXPECT_TRUE(shown == calculated) << FirstDifference(shown, calculated);
    }
    // The windows calculated alone take their stale systems first: they store what the fresh
    // library stores, and are current.
    if (!edit.windows.empty()) {
      const fs::path windows = Library(std::string(edit.what) + "-windows", edit);
      ASSERT_EQ(Run(windows, {"-idStart", "1", "-idStop", "1000", "-calcWin"}), 0);
      EXPECT_TRUE(StaleIds(windows, ResultTable::Window).empty());
      const Output report{"-windowReport", "Detailed", ""};
      const std::string shown = Make(windows, report), calculated = Make(fresh, report);
      EXPECT_TRUE(shown == calculated) << FirstDifference(shown, calculated);
    }
  }
}

}  // namespace
