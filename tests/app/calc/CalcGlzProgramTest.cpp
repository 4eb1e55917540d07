// -calcGlz run by the program file as a child process on a library the test builds: the stored
// results, their second reading, skipped IDs, a failed calculation's exit code and a batch
// killed in the middle of its run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../glzsys/GlzSysCalcFixture.h"
#include "../../support/HeldBatch.h"
#include "database/F5Database.h"

namespace {

using namespace glzsystest;
namespace fs = std::filesystem;

constexpr int kSingle = 3, kOutside = 6;

// Starts the program in folder cwd without a display; the caller waits for or kills it.
pid_t StartProgram(const std::vector<std::string>& args, const fs::path& cwd) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (!freopen("stderr.txt", "w", stderr)) _exit(127);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(F7_PROGRAM));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(F7_PROGRAM, argv.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CalcGlzProgramTest : public GlzSysCalcFixture {
 protected:
  CalcGlzProgramTest() : GlzSysCalcFixture() {}
  // Systems 1 and 2 become flat-spectrum double and triple glazing, 3 a single pane; 6 lies
  // outside the ranges run.
  void AddSystems() {
    lib.Run("UPDATE GlassList SET ID = " + std::to_string(kFlatClear3) + " WHERE ParentID IN (1, 2)");
    AddSystem(kSingle, "Single clear", 1);
    AddLayer(kSingle, 0, kFlatClear3, false);
    AddSystem(kOutside, "Outside the range", 1);
    AddLayer(kOutside, 0, kFlatClear3, false);
  }
  fs::path Folder() { return lib.dir.path; }
  // Runs sql on the library file through a connection of its own (triggers, which the
  // library's own statements do not make).
  void RunOnFile(const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &raw), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
    sqlite3_free(error);
    sqlite3_close(raw);
  }
  void ExpectNoHalfWrittenSystem(int systems);
  void KillThreeTimes(int threads);
  std::string DbPath() { return (lib.dir.path / "lib.db").string(); }
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-db", DbPath()};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"-log", "run.log", "-exit"});
    return Wait(StartProgram(all, Folder()));
  }
  // The run's log and standard error, for failure messages.
  std::string Log() {
    std::string text;
    for (const char* name : {"run.log", "stderr.txt"}) {
      std::ifstream in(Folder() / name);
      text += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
  }
  // The results of a system as one text, for comparing two readings.
  static std::string Results(fenrik::dao::DaoDatabase& db, int id) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT UvalCenterWinter, SHGC, SCSummer, RelHeatGain, Tsol, Tvis, Routsol, Rinsol, Routvis, Rinvis "
            "FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id));
    std::string text;
    for (int i = 0; i < rs.GetFieldCount(); ++i) text += rs.GetFieldValue(i).AsString() + ";";
    fenrik::dao::DaoRecordset layers(&db);
    layers.Open(fenrik::dao::dbOpenSnapshot, "SELECT AbsSol, T1Uval, T2Uval, T1SHGC, T2SHGC FROM GlassList WHERE "
                                             "ChromicsIndex = 0 AND ParentID = " + std::to_string(id) + " ORDER BY Index");
    for (; !layers.IsEOF(); layers.MoveNext())
      for (int i = 0; i < layers.GetFieldCount(); ++i) text += layers.GetFieldValue(i).AsString() + ";";
    return text;
  }
};

TEST_F(CalcGlzProgramTest, CalculatesTheRangeAndStoresEveryResult) {
  AddSystems();
  ASSERT_EQ(Run({"-idStart", "1", "-idStop", "3", "-ang", "-calcGlz"}), 0) << Log();
  const std::string idList = "(1, 2, 3)";
  // U, SHGC, SC, relative heat gain and the optical results of all three, none marked failed
  // (the angular switch asks for the angular tables too).
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSys WHERE ID IN " + idList +
                      " AND UvalCenterWinter > 0.5 AND SHGC > 0.3 AND SCSummer > 0.3 AND RelHeatGain > 100 AND "
                      "Tsol > 0.5 AND Tvis > 0.5 AND Routsol > 0.07 AND Rinsol > 0.07 AND Routvis > 0.07 AND "
                      "Rinvis > 0.07"),
            3);
  for (int id : {1, 2, 3})
    EXPECT_EQ(std::stoll(lib.Text("SELECT Status FROM GlzSys WHERE ID = " + std::to_string(id))) & kStatusOutOfDate, 0);
  // Layer absorptances and surface temperatures of all six panes.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlassList WHERE ParentID IN " + idList +
                      " AND ChromicsIndex = 0 AND AbsSol > 0.01 AND T1Uval > 250 AND T2Uval > 250 AND T1SHGC > 290"),
            6);
  // The angular table of each system.
  for (int id : {1, 2, 3})
    EXPECT_GT(lib.Count("SELECT COUNT(*) FROM GlzsysAngularData WHERE ParentID = " + std::to_string(id)), 0) << id;
  EXPECT_NEAR(std::stod(lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 3")), 5.9, 0.15);
  EXPECT_EQ(lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 6"), "");

  // A second open of the file reads the same values.
  CF5Database second;
  second.fenrik::dao::DaoDatabase::Open(DbPath());
  for (int id : {1, 2, 3}) EXPECT_EQ(Results(second, id), Results(lib.db, id)) << id;
  second.Close();

  // IDs without a record are skipped: a range with one system and two gaps in it succeeds.
  lib.Run("UPDATE GlzSys SET UvalCenterWinter = 0 WHERE ID = 3");
  EXPECT_EQ(Run({"-idStart", "3", "-idStop", "5", "-calcGlz"}), 0) << Log();
  EXPECT_GT(std::stod(lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 3")), 5.0);
  EXPECT_EQ(lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 6"), "");
}

TEST_F(CalcGlzProgramTest, AFailedCalculationIsAnErrorForTheBatch) {
  // The solver refuses the conditions: the row carries the failure bit and the run ends with 2.
  AddSystems();
  lib.Run("UPDATE Conditions SET T = -300, Trad = -300 WHERE ParentID = 5 AND Index = 2");
  EXPECT_EQ(Run({"-idStart", "3", "-idStop", "3", "-calcGlz"}), 2) << Log();
  EXPECT_NE(std::stoll(lib.Text("SELECT Status FROM GlzSys WHERE ID = 3")) & kStatusOutOfDate, 0);
}

TEST_F(CalcGlzProgramTest, ASystemWithoutItsConditionsIsRefusedAfterOneThatHasThem) {
  // System 3 comes after a system whose conditions exist; its own conditions record does not.
  // It must not be calculated with the conditions left from system 1: refused, marked, exit 2.
  AddSystems();
  lib.Run("UPDATE GlzSys SET EnvConditions = 77 WHERE ID = 3");
  lib.Run("UPDATE GlzSys SET UvalCenterWinter = 0, SHGC = 0 WHERE ID = 3");
  EXPECT_EQ(Run({"-idStart", "1", "-idStop", "3", "-calcGlz"}), 2) << Log();
  EXPECT_NE(Log().find("Glazing system 3 (Single clear) refers to the environmental conditions 77, which do not "
                       "exist."),
            std::string::npos)
      << Log();
  EXPECT_EQ(Log().find("deleted records"), std::string::npos) << Log();
  EXPECT_NE(std::stoll(lib.Text("SELECT Status FROM GlzSys WHERE ID = 3")) & kStatusOutOfDate, 0);
  EXPECT_EQ(std::stod(lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 3")), 0.0);
  // The systems before it are calculated as usual.
  EXPECT_GT(std::stod(lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 1")), 1.0);
  EXPECT_EQ(std::stoll(lib.Text("SELECT Status FROM GlzSys WHERE ID = 1")) & kStatusOutOfDate, 0);
}

TEST_F(CalcGlzProgramTest, TheBatchVerdictFollowsTheStatusEachSystemIsLeftWith) {
  // Rows that carry status bits from before the run, the failure bit among them, on a library
  // with a gap in its IDs and a system deleted between two runs: a calculation that succeeds
  // is an error for the batch exactly when a row it leaves carries the failure bit, on one
  // thread and on several.
  AddSystems();
  AddSystem(8, "After the gap", 1);
  AddLayer(8, 0, kFlatClear3, false);
  const std::string ids = "(1, 2, 3, 6, 8)";
  for (int threads : {1, 8}) {
    std::ofstream(Folder() / "threads.ini") << "[FENRIK7]\r\nCalcThreads=" << threads << "\r\n";
    for (const std::int32_t before : {0x10, 0x810, 0x800, 0x0, 0x410}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", status before " + std::to_string(before));
      lib.Run("UPDATE GlzSys SET Status = " + std::to_string(before) + " WHERE ID IN " + ids);
      const int code = Run({"-ini", (Folder() / "threads.ini").string(), "-idStart", "1", "-idStop", "8", "-calcGlz"});
      bool failed = false;
      for (int id : {1, 2, 3, 6, 8})
        failed = failed || (std::stoll(lib.Text("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id))) &
                            kStatusOutOfDate) != 0;
      EXPECT_EQ(code, failed ? 2 : 0) << Log();
      EXPECT_GT(std::stod(lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 8")), 1.0);
    }
    // A system deleted since the last run is skipped; the others are calculated as before.
    lib.Run("DELETE FROM GlassList WHERE ParentID = 2");
    lib.Run("DELETE FROM GapList WHERE ParentID = 2");
    lib.Run("DELETE FROM GlzSys WHERE ID = 2");
    lib.Run("UPDATE GlzSys SET Status = 16, UvalCenterWinter = 0 WHERE ID IN (1, 3, 6, 8)");
    EXPECT_EQ(Run({"-ini", (Folder() / "threads.ini").string(), "-idStart", "1", "-idStop", "8", "-calcGlz"}), 0) << Log();
    for (int id : {1, 3, 6, 8}) {
      EXPECT_EQ(std::stoll(lib.Text("SELECT Status FROM GlzSys WHERE ID = " + std::to_string(id))) & kStatusOutOfDate, 0) << id;
      EXPECT_GT(std::stod(lib.Text("SELECT UvalCenterWinter FROM GlzSys WHERE ID = " + std::to_string(id))), 1.0) << id;
    }
    EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSys WHERE ID = 2"), 0);
    if (threads == 1) {
      // the system again, for the run on several threads
      AddSystem(2, "Triple again", 3);
      for (int layer = 0; layer < 3; ++layer) AddLayer(2, layer, kFlatClear3, false);
      for (int gap = 0; gap < 2; ++gap) AddGap(2, gap, kAir, 12.7f);
    }
  }
}

TEST_F(CalcGlzProgramTest, ARowMarkedFailedBehindTheWriteBackIsAnErrorForTheBatch) {
  // Triggers of the library mark a system failed while its results are written: from the write
  // of one of its layers, or of its own row. What the run reads of the stored rows decides, not
  // what it wrote, on one thread and on several.
  AddSystems();
  const struct {
    const char* what;
    const char* trigger;
  } cases[] = {
      {"a layer's write", "CREATE TRIGGER mark AFTER UPDATE ON GlassList WHEN NEW.ParentID = 2 BEGIN "
                          "UPDATE GlzSys SET Status = Status | 16 WHERE ID = NEW.ParentID AND ChromicsIndex = 0; END"},
      {"the row's own write", "CREATE TRIGGER mark AFTER UPDATE OF Keff ON GlzSys WHEN NEW.ID = 2 BEGIN "
                              "UPDATE GlzSys SET Status = Status | 16 WHERE rowid = NEW.rowid; END"},
  };
  for (const auto& c : cases) {
    for (int threads : {1, 8}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      std::ofstream(Folder() / "threads.ini") << "[FENRIK7]\r\nCalcThreads=" << threads << "\r\n";
      RunOnFile(std::string("DROP TRIGGER IF EXISTS mark; UPDATE GlzSys SET Status = 0; ") + c.trigger);
      EXPECT_EQ(Run({"-ini", (Folder() / "threads.ini").string(), "-idStart", "1", "-idStop", "3", "-calcGlz"}), 2) << Log();
      EXPECT_NE(std::stoll(lib.Text("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = 2")) & kStatusOutOfDate, 0);
      for (int id : {1, 3})
        EXPECT_EQ(std::stoll(lib.Text("SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id))) &
                      kStatusOutOfDate,
                  0)
            << id;
      EXPECT_NE(Log().find("Glazing system 2 could not be calculated."), std::string::npos) << Log();
    }
  }
}

TEST_F(CalcGlzProgramTest, AKilledBatchLeavesNoHalfWrittenRow) { KillThreeTimes(0); }

TEST_F(CalcGlzProgramTest, AKilledBatchOnOneThreadLeavesNoHalfWrittenRow) { KillThreeTimes(1); }

TEST_F(CalcGlzProgramTest, AKilledBatchOnEightThreadsLeavesNoHalfWrittenRow) { KillThreeTimes(8); }

void CalcGlzProgramTest::KillThreeTimes(int threads) {
  // Many double glazings; the batch is killed while it runs, three times. threads is the cap
  // of the calculation's threads (0: the machine's cores).
  std::vector<std::string> settings;
  if (threads > 0) {
    std::ofstream(Folder() / "threads.ini") << "[FENRIK7]\r\nCalcThreads=" << threads << "\r\n";
    settings = {"-ini", (Folder() / "threads.ini").string()};
  }
  constexpr int kSystems = 400;
  lib.db.BeginTrans();
  for (int id = 100; id < 100 + kSystems; ++id) {
    AddSystem(id, "Double " + std::to_string(id), 2);
    AddLayer(id, 0, kFlatClear3, false);
    AddLayer(id, 1, kFlatClear3, false);
    AddGap(id, 0, kAir, 12.7f);
  }
  lib.db.CommitTrans();
  // Three runs, each killed once it has committed some more systems. Each run starts at the
  // first system not yet calculated and waits for the test before each system: it is let on
  // until it has committed a group and killed while it waits, with systems read ahead and
  // systems written since the commit; it never gets past the first half of what is left.
  const std::string calculated = "SELECT COUNT(*) FROM GlzSys WHERE ID >= 100 AND UvalCenterWinter > 0";
  long long done = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round + 1));
    const long long first = lib.Count(
        "SELECT MIN(ID) FROM GlzSys WHERE ID >= 100 AND (UvalCenterWinter IS NULL OR UvalCenterWinter <= 0)");
    ASSERT_GE(first, 100);
    std::vector<std::string> args = settings;
    args.insert(args.end(), {"-db", DbPath(), "-idStart", std::to_string(first), "-idStop",
                             std::to_string(100 + kSystems), "-calcGlz", "-log", "run.log", "-exit"});
    testing_support::HeldBatch hold(Folder() / "hold", static_cast<std::int32_t>(first) + 11);
    const pid_t pid = StartProgram(args, Folder());
    const long long left = 100 + kSystems - first;
    const std::string fault = hold.KillAfterACommit(pid, static_cast<std::int32_t>(first + left / 2), 13,
                                                    [&] { return lib.Count(calculated); }, done);
    ASSERT_EQ(fault, "") << Log();
    done = lib.Count(calculated);
    ASSERT_LT(done, kSystems);
    ExpectNoHalfWrittenSystem(kSystems);
  }
}

void CalcGlzProgramTest::ExpectNoHalfWrittenSystem(int systems) {
  // A second open (the killed writer's journal rolled back) finds every system either untouched
  // or complete: its row, both layer rows and its gap row written together.
  CF5Database after;
  after.fenrik::dao::DaoDatabase::Open(DbPath());
  fenrik::dao::DaoRecordset rows(&after);
  rows.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT g.ID, g.UvalCenterWinter, g.SHGC, g.Timestamp, "
            "(SELECT COUNT(*) FROM GlassList l WHERE l.ParentID = g.ID AND l.ChromicsIndex = 0 AND l.T1Uval > 250 "
            "AND l.AbsSol > 0), "
            "(SELECT COUNT(*) FROM GapList p WHERE p.ParentID = g.ID AND p.Keff > 0) "
            "FROM GlzSys g WHERE g.ID >= 100 ORDER BY g.ID");
  // The results files the run appends for each system (one text per calculation; a system
  // calculated again after a kill has a second one): found wherever the run keeps them.
  std::map<long long, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.rfind("Double ", 0) == 0 && entry.path().extension() == ".csv") {
      std::ifstream in(entry.path(), std::ios::binary);
      files[std::stoll(name.substr(7))] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  int complete = 0, untouched = 0;
  std::set<long long> untouchedIds;
  for (; !rows.IsEOF(); rows.MoveNext()) {
    const std::string u = rows.GetFieldValue(1).AsString();
    const long long layers = rows.GetFieldValue(4).AsInt64();
    const long long gaps = rows.GetFieldValue(5).AsInt64();
    const bool calculated = !u.empty() && std::stod(u) > 0;
    if (calculated && rows.GetFieldValue(2).AsDouble() > 0 && layers == 2 && gaps == 1) {
      ++complete;
      // A committed system has its results text, whole.
      const auto file = files.find(rows.GetFieldValue(0).AsInt64());
      EXPECT_TRUE(file != files.end()) << "system " << rows.GetFieldValue(0).AsInt64() << " has no results file";
    } else if (!calculated && layers == 0 && gaps == 0 && rows.GetFieldValue(3).AsInt64() == 2000) {
      ++untouched;
      untouchedIds.insert(rows.GetFieldValue(0).AsInt64());
    } else {
      ADD_FAILURE() << "system " << rows.GetFieldValue(0).AsInt64() << " is half written: U " << u << ", "
                    << layers << " layer rows and " << gaps << " gap rows with results";
    }
  }
  // No file holds part of a text: each is whole blocks of a title, a header and as many values
  // as the header names. A kill between a file's creation and its one write leaves it empty;
  // that may be so only for a system the run did not commit.
  for (const auto& [id, text] : files) {
    if (text.empty()) {
      EXPECT_TRUE(untouchedIds.count(id)) << "system " << id << " is calculated and its results file is empty";
      continue;
    }
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 4u) << "system " << id << ": " << text;
    EXPECT_EQ(lines[0], "") << id;
    EXPECT_EQ((lines.size() - 1) % 3, 0u) << "system " << id << ": " << text;
    for (std::size_t b = 1; b + 2 < lines.size(); b += 3) {
      const auto count = [](const std::string& l) { return std::count(l.begin(), l.end(), ',') + 1; };
      EXPECT_EQ(count(lines[b + 1]), 11) << "system " << id << ": " << lines[b + 1];
      EXPECT_EQ(count(lines[b + 2]), count(lines[b + 1])) << "system " << id << ": " << lines[b + 2];
    }
  }
  EXPECT_EQ(complete + untouched, systems);
  EXPECT_GT(complete, 0);
  EXPECT_GT(untouched, 0);
  after.Close();
}

}  // namespace
