// Batch commands that are refused or fail leave the library and the files they name as they
// were: a damaged library is refused at open, a report that fails keeps an earlier report of its
// name, an XML export on a disk that fills keeps an earlier export, a record stored twice is
// refused, the AERC report's temporary window copy takes a free ID and leaves no row, and a thread
// setting beyond the machine still calculates. Each runs the program file on a copy of the
// example library; the library is compared row by row before and after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../support/LibraryCopyFolder.h"
#include "../../support/UnfinishedChange.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ReadAll;
using testing_support::Sql;

// Every row of every table, in order, as text: what a dump of the library compares.
std::vector<std::string> Dump(const fs::path& file) { return testing_support::SqliteDump(file, {.sorted = false}); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class NothingLostProgramTest : public testing_support::LibraryCopyFolder {
 protected:
  NothingLostProgramTest() : LibraryCopyFolder("fenrik-nothing-lost-") {}

  // The files of the folder but the program's own folders and its log and error files.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file() && e.path().filename() != "run.log" && e.path().filename() != "stderr.txt")
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Page 5 of the library damaged (its b-tree header overwritten), where the schema still reads:
// every command refuses the library by name, exit code 2, and leaves the file byte for byte as
// it was. It used to store five systems into it with exit code 0.
TEST_F(NothingLostProgramTest, ADamagedLibraryIsRefusedByNameAndNotWritten) {
  std::string bytes = ReadAll(lib);
  const std::size_t page = std::stoul(Sql(lib, "PRAGMA page_size"));
  ASSERT_GT(bytes.size(), 5 * page);
  std::fill(bytes.begin() + static_cast<long>(4 * page), bytes.begin() + static_cast<long>(4 * page + 8), '\xff');
  std::ofstream(lib, std::ios::binary | std::ios::trunc) << bytes;
  ASSERT_NE(Sql(lib, "SELECT count(*) FROM sqlite_master"), "");
  const std::vector<std::vector<std::string>> commands = {
      {"-idStart", "1", "-idStop", "100", "-calcGlz"},
      {"-idStart", "1", "-idStop", "100", "-calcWin"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.back());
    EXPECT_EQ(Run(command), 2) << Log();
    EXPECT_TRUE(Has(Log(), "'" + fs::canonical(lib).string() + "' is damaged (Page 5: ")) << Log();
    EXPECT_EQ(ReadAll(lib), bytes);
    EXPECT_EQ(Files(), std::vector<std::string>{"lib.mdb"});
  }
}

// A report that writes nothing (its window refers to a deleted frame, its system to a deleted
// glass) leaves an earlier file of the -Output name as it was, and no file beside it; a report
// that is written replaces it whole.
TEST_F(NothingLostProgramTest, AFailedReportKeepsTheEarlierFile) {
  Sql(lib, "UPDATE Window SET Status = Status | 16 WHERE ID = 1; DELETE FROM Frame WHERE ID = 4; "
           "UPDATE GlzSys SET Status = Status | 16 WHERE ID = 1; DELETE FROM Glass WHERE ID = 101");
  const std::vector<std::string> rows = Dump(lib);
  struct Case {
    const char* report;
    const char* start;
    const char* stop;
    std::string id;
    int exitCode;
  };
  const Case cases[] = {
      {"-windowReport", "-windowIDStart", "-windowIDStop", "1", 2},
      {"-glzReport", "-glzSysIDStart", "-glzSysIDStop", "1", 2},
      {"-windowReport", "-windowIDStart", "-windowIDStop", "2", 0},
      {"-glzReport", "-glzSysIDStart", "-glzSysIDStop", "3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report) + " " + c.id);
    const fs::path output = folder / "report.txt";
    std::ofstream(output) << "an earlier report\n";
    EXPECT_EQ(Run({c.report, "Detailed", c.start, c.id, c.stop, c.id, "-Output", output.string()}), c.exitCode) << Log();
    const std::string text = ReadAll(output);
    if (c.exitCode == 0) {
      EXPECT_TRUE(Has(text, "ID: " + c.id) || Has(text, "'" + c.id + " ")) << text.substr(0, 300);
      EXPECT_FALSE(Has(text, "an earlier report"));
    } else {
      EXPECT_EQ(text, "an earlier report\n");
      EXPECT_TRUE(Has(Log(), "no report was written")) << Log();
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"lib.mdb", "report.txt"}));
    if (c.exitCode != 0) {
      EXPECT_EQ(Dump(lib), rows);
    }
  }
}

// An IDF export that writes nothing (its system refers to a deleted glass) leaves the earlier
// export of its name as it was, byte for byte, both of its files; through a link, the link and
// its file. It used to delete the earlier export, and through a link the link's file, leaving the
// link dangling.
TEST_F(NothingLostProgramTest, AFailedIdfExportKeepsTheEarlierExport) {
  Sql(lib, "UPDATE GlzSys SET Status = Status | 16 WHERE ID = 1; DELETE FROM Glass WHERE ID = 101");
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "the earlier export reached through links" : "the earlier export");
    for (const char* kind : {"_Spec", "_Avg"}) {
      const fs::path file = folder / (std::string("out") + kind + ".idf");
      const fs::path real = folder / (std::string("real") + kind + ".txt");
      fs::remove(file);
      fs::remove(real);
      if (linked) {
        std::ofstream(real) << "an earlier export" << kind;
        fs::create_symlink(real.filename(), file);
      } else {
        std::ofstream(file) << "an earlier export" << kind;
      }
    }
    EXPECT_EQ(Run({"-glzReport", "Energy Plus IDF", "-GlzSysIDStart", "1", "-GlzSysIDStop", "1", "-Output",
                   (folder / "out.idf").string()}),
              2)
        << Log();
    for (const char* kind : {"_Spec", "_Avg"}) {
      const fs::path file = folder / (std::string("out") + kind + ".idf");
      EXPECT_EQ(ReadAll(file), std::string("an earlier export") + kind) << file;
      EXPECT_EQ(fs::is_symlink(fs::symlink_status(file)), linked) << file;
    }
  }
}

// An IDF export whose second file cannot be written (its temporary file's name is taken by a
// folder) writes neither file: the earlier export of the name stays as it was, both of its files,
// instead of a new _Spec.idf beside the earlier _Avg.idf.
TEST_F(NothingLostProgramTest, AnIdfExportIsWrittenAsAPairOrNotAtAll) {
  for (const char* kind : {"_Spec", "_Avg"})
    std::ofstream(folder / (std::string("out") + kind + ".idf")) << "an earlier export" << kind;
  fs::create_directory(folder / "out_Avg.idf.part");
  EXPECT_EQ(Run({"-glzReport", "Energy Plus IDF", "-GlzSysIDStart", "1", "-GlzSysIDStop", "1", "-Output",
                 (folder / "out.idf").string()}),
            2)
      << Log();
  for (const char* kind : {"_Spec", "_Avg"}) {
    const fs::path file = folder / (std::string("out") + kind + ".idf");
    EXPECT_EQ(ReadAll(file), std::string("an earlier export") + kind) << file;
  }
  EXPECT_FALSE(fs::exists(folder / "out_Spec.idf.part"));
  // With the way clear the same export writes both files.
  fs::remove(folder / "out_Avg.idf.part");
  EXPECT_EQ(Run({"-glzReport", "Energy Plus IDF", "-GlzSysIDStart", "1", "-GlzSysIDStop", "1", "-Output",
                 (folder / "out.idf").string()}),
            0)
      << Log();
  for (const char* kind : {"_Spec", "_Avg"})
    EXPECT_FALSE(Has(ReadAll(folder / (std::string("out") + kind + ".idf")), "an earlier export")) << kind;
}

// -DBExportXML on a disk that fills part-way (the process may write no file beyond half the size
// of the export) leaves the earlier export of the name as it was, byte for byte, and no file
// beside it, with exit code 2; it used to leave a cut, ill-formed file in its place.
TEST_F(NothingLostProgramTest, AnXmlExportOnAFullDiskKeepsTheEarlierExport) {
  const fs::path output = folder / "systems.xml";
  const std::vector<std::string> exportSystems = {"-DBExportTable", "GlzSys", "-DBExportXML", output.string()};
  ASSERT_EQ(Run(exportSystems), 0) << Log();
  const std::string earlier = ReadAll(output);
  ASSERT_GT(earlier.size(), 16u * 1024);
  ASSERT_TRUE(Has(earlier, "</GlzSysRecords>"));
  const std::vector<std::string> rows = Dump(lib);
  // The limit holds for the program the test starts (it inherits it); the test's own is put back.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previous = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
  rlimit limited = before;
  limited.rlim_cur = static_cast<rlim_t>(earlier.size() / 2);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int code = RunPlain({"-db", lib.string(), "-DBExportTable", "GlzSys", "-DBExportXML", output.string()});
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(code, 2) << Log();
  EXPECT_TRUE(ReadAll(output) == earlier) << "the earlier export was replaced (" << ReadAll(output).size() << " bytes)";
  EXPECT_EQ(Files(), (std::vector<std::string>{"lib.mdb", "systems.xml"}));
  EXPECT_TRUE(Has(Log(), "could not be written")) << Log();
  EXPECT_EQ(Dump(lib), rows);
}

// An export ID list of more than 50 entries is refused by name, exit code 2, and the export it
// was meant for writes nothing; it used to keep the first 50 without a word (60 unused IDs
// before 1 and 2 exported nothing, exit 0). A list of 50 takes every entry, the last too.
TEST_F(NothingLostProgramTest, AnExportIdListIsTakenWholeOrRefusedByName) {
  const auto list = [](int unused, const std::string& wanted) {
    std::string text;
    for (int i = 0; i < unused; ++i) text += std::to_string(900000 + i) + ",";
    return text + wanted;
  };
  struct Case {
    std::string ids;
    int exitCode;
    bool written;
    const char* said;
  };
  // An entry read only as far as its first number goes exported 1 alone, exit 0.
  const Case cases[] = {
      {list(60, "1,2"), 2, false, "The switch -DBExportIDList holds 62 IDs; it takes at most 50."},
      {list(51, "1,2"), 2, false, "The switch -DBExportIDList holds 53 IDs; it takes at most 50."},
      {list(48, "1,2"), 0, true, ""},
      {"1;2", 2, false, "The switch -DBExportIDList holds the entry \"1;2\", which is not a whole number"},
      {"2, 1.5", 2, false, "The switch -DBExportIDList holds the entry \"1.5\", which is not a whole number"},
      {"1 2", 0, true, ""},
  };
  const fs::path output = folder / "systems.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    fs::remove(output);
    const int code = Run({"-DBExportTable", "GlzSys", "-DBExportIDList", c.ids, "-DBExportXML", output.string()});
    EXPECT_EQ(code, c.exitCode) << Log();
    ASSERT_EQ(fs::exists(output), c.written) << Log();
    if (c.written) {
      const std::string xml = ReadAll(output);
      EXPECT_TRUE(Has(xml, "<ID>1</ID>") && Has(xml, "<ID>2</ID>")) << xml.substr(0, 400);
    } else {
      EXPECT_TRUE(Has(Log(), c.said)) << Log();
      EXPECT_TRUE(Has(Log(), output.string() + " was not written")) << Log();
    }
  }
}

// The table, rebuilt outside the program without its key, holding the base row of a record twice.
void StoreRowTwice(const fs::path& lib, const std::string& table, int id) {
  const std::string create = Sql(lib, "SELECT sql FROM sqlite_master WHERE name = '" + table + "'");
  const std::size_t key = create.rfind(", PRIMARY KEY(");
  ASSERT_NE(key, std::string::npos) << create;
  Sql(lib, "CREATE TABLE held AS SELECT * FROM [" + table + "]; DROP TABLE [" + table + "]; " + create.substr(0, key) +
               "); INSERT INTO [" + table + "] SELECT * FROM held; INSERT INTO [" + table +
               "] SELECT * FROM held WHERE ID = " + std::to_string(id) + "; DROP TABLE held; UPDATE [" + table +
               "] SET Status = Status | 16 WHERE ID = " + std::to_string(id));
}

// A glazing system or window whose table holds its base row twice (the library changed outside
// the program) is refused by name, exit code 2, and no row changes: -calcGlz used to calculate
// one of the two rows, mark it current and say the system could not be calculated.
TEST_F(NothingLostProgramTest, ARecordStoredTwiceIsRefusedByNameAndNoRowChanges) {
  struct Case {
    const char* table;
    const char* calc;
    int id;
    const char* refusal;
  };
  const Case cases[] = {
      {"GlzSys", "-calcGlz", 2, "the table GlzSys holds 2 rows of state 0 (columns ID and ChromicsIndex)"},
      {"Window", "-calcWin", 4, "the table Window holds 2 rows of state 0 (columns ID and ChromicsIndex)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    fs::copy_file(FENRIK_EXAMPLE_LIBRARY, lib, fs::copy_options::overwrite_existing);
    StoreRowTwice(lib, c.table, c.id);
    const std::vector<std::string> rows = Dump(lib);
    const std::string id = std::to_string(c.id);
    EXPECT_EQ(Run({"-idStart", id, "-idStop", id, c.calc}), 2) << Log();
    EXPECT_TRUE(Has(Log(), c.refusal)) << Log();
    EXPECT_EQ(Dump(lib), rows);
  }
}

// A window of ID 2147483647 in the library: the AERC report's temporary copy of window 1 takes
// a free ID within 1 to 999999999 instead of one past the largest (which overflowed to a row of
// ID -2147483648 with every column Null); the report is written and the library is left as it
// was, no row added.
TEST_F(NothingLostProgramTest, TheAercReportsCopyTakesAFreeIdAndLeavesNoRow) {
  Sql(lib, "CREATE TEMP TABLE t AS SELECT * FROM Window WHERE ID = 4; UPDATE t SET ID = 2147483647; "
           "INSERT INTO Window SELECT * FROM t");
  const std::vector<std::string> rows = Dump(lib);
  fs::create_directories(folder / "out");
  EXPECT_EQ(Run({"-windowReport", "AERC Energy Plus BSDF IDF", "-WindowIDStart", "1", "-WindowIDStop", "1", "-Output",
                 (folder / "out" / "a.idf").string()}),
            0)
      << Log();
  EXPECT_EQ(Sql(lib, "SELECT count(*) FROM Window WHERE ID < -1 OR Name IS NULL"), "0");
  EXPECT_EQ(Dump(lib), rows);
  EXPECT_TRUE(fs::exists(folder / "out" / "a_Bsdf.idf"));
}

// A thread setting far beyond the machine (100,000 used to end the program on signal 6, 20,000
// failed every system) calculates the library's systems as one thread does.
TEST_F(NothingLostProgramTest, AThreadSettingBeyondTheCoresCalculatesAsOneThreadDoes) {
  const fs::path ini = folder / "threads.ini";
  std::vector<std::string> results;
  for (int threads : {1, 100000}) {
    SCOPED_TRACE(threads);
    std::ofstream(ini) << "[FENRIK7]\r\nCalcThreads=" << threads << "\r\n";
    Sql(lib, "UPDATE GlzSys SET Status = Status | 16, UvalCenterWinter = 0 WHERE ID > 0");
    EXPECT_EQ(Run({"-ini", ini.string(), "-idStart", "1", "-idStop", "100", "-calcGlz"}), 0) << Log();
    EXPECT_EQ(Sql(lib, "SELECT count(*) FROM GlzSys WHERE ID > 0 AND (Status & 16) <> 0"), "0");
    results.push_back(Sql(lib, "SELECT group_concat(ID || ':' || UvalCenterWinter, ' ') FROM GlzSys WHERE ID > 0"));
  }
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace

namespace {
// Runs the program as RunPlain does under a file-size limit of limit bytes, the signal a write
// past it raises left as a plain start leaves it (it ends the process unless the process ignores
// it); the test's own limit and signal are put back at once.
int RunUnderFileSizeLimit(const std::function<int()>& run, rlim_t limit) {
  rlimit before{};
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previous = signal(SIGXFSZ, SIG_DFL);
  rlimit limited = before;
  limited.rlim_cur = limit;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int code = run();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previous);
  return code;
}
}  // namespace

// Under a file-size limit (ulimit -f) smaller than an output, every command that writes it is
// refused by name with exit code 2, as on a full disk: an earlier file of the name stays as it
// was, no temporary file is left and the library is unchanged. The limit's signal used to end
// the program part-way (exit 153, no message), leaving the temporary ".part" files.
TEST_F(NothingLostProgramTest, AWritePastTheFileSizeLimitIsRefusedByNameAndLeavesNoTemporaryFile) {
  const auto report = [](const char* type, const char* start, const char* stop, const std::string& output) {
    return std::vector<std::string>{start[1] == 'w' ? "-windowReport" : "-glzReport", type, start, "1", stop, "3",
                                    "-Output", output};
  };
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> files;  // the files the command writes, in the folder
  } cases[] = {
      {"a detailed report", report("Detailed", "-glzSysIDStart", "-glzSysIDStop", "out.txt"), {"out.txt"}},
      {"an EnergyPlus window data file", report("Energy Plus", "-windowIDStart", "-windowIDStop", "out.txt"), {"out.txt"}},
      {"an IDF export", report("Energy Plus IDF", "-glzSysIDStart", "-glzSysIDStop", "out.idf"),
       {"out_Spec.idf", "out_Avg.idf"}},
      {"the XML export", {"-DBExportTable", "GlzSys", "-DBExportXML", "out.xml"}, {"out.xml"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The output as a run without the limit writes it, then an earlier file of each name.
    ASSERT_EQ(Run(c.args), 0) << Log();
    std::size_t largest = 0;
    for (const std::string& f : c.files) largest = std::max<std::size_t>(largest, ReadAll(folder / f).size());
    ASSERT_GT(largest, 4u * 1024);
    for (const std::string& f : c.files) std::ofstream(folder / f) << "an earlier file\n";
    const std::vector<std::string> files = Files();
    const std::vector<std::string> rows = Dump(lib);
    const int code = RunUnderFileSizeLimit([&] { return Run(c.args); }, static_cast<rlim_t>(largest / 2));
    EXPECT_EQ(code, 2) << (code == -SIGXFSZ ? "ended by the file-size limit's signal\n" : "") << Log();
    for (const std::string& f : c.files) EXPECT_EQ(ReadAll(folder / f), "an earlier file\n") << f;
    EXPECT_EQ(Files(), files) << "a temporary file was left";
    bool named = false;
    for (const std::string& f : c.files) named = named || Has(Log(), f);
    EXPECT_TRUE(named) << Log();
    EXPECT_EQ(Dump(lib), rows);
    for (const std::string& f : c.files) fs::remove(folder / f);
    for (const std::string& f : Files())
      if (f.size() > 5 && f.substr(f.size() - 5) == ".part") fs::remove(folder / f);
  }
}

// The journal of another library's unfinished change put beside the library is refused by name
// before the library is opened (exit code 2), and both files stay as they were; the library's
// own journal is rolled back and the library calculates. The engine used to roll the other
// library's pages into this one, and the program then said of the library it had so changed
// that it "was not opened and was not changed".
TEST_F(NothingLostProgramTest, AJournalOfAnotherLibraryIsRefusedAndTheLibrarysOwnIsRolledBack) {
  const std::vector<std::string> rows = Dump(lib);
  const std::string bytes = ReadAll(lib);
  const std::vector<std::string> calc = {"-idStart", "1", "-idStop", "3", "-calcGlz"};
  // Another library: a copy of this one that has grown by a table of notes, and then changed by
  // a change left unfinished.
  const fs::path other = folder / "other.mdb";
  fs::copy_file(lib, other);
  Sql(other, "CREATE TABLE Notes (Text blob); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
             "INSERT INTO Notes SELECT randomblob(2000) FROM n");
  testing_support::LeaveUnfinishedChange(other.string(), "DELETE FROM GlzSys; DELETE FROM Glass");
  fs::rename(other.string() + "-journal", lib.string() + "-journal");
  fs::remove(other);
  const std::string journal = ReadAll(lib.string() + "-journal");
  EXPECT_EQ(Run(calc), 2) << Log();
  EXPECT_TRUE(Has(Log(), "its journal " + fs::canonical(lib).string() + "-journal holds an unfinished change of "
                         "another database")) << Log();
  EXPECT_FALSE(Has(Log(), "not changed")) << Log();
  EXPECT_TRUE(ReadAll(lib) == bytes) << "the library was changed";
  EXPECT_TRUE(ReadAll(lib.string() + "-journal") == journal) << "the journal was changed";
  fs::remove(lib.string() + "-journal");

  // The library's own unfinished change is rolled back when the library is opened: every row is
  // as it was before the change, and the library calculates.
  testing_support::LeaveUnfinishedChange(lib.string(), "DELETE FROM GlzSys WHERE ID > 1; UPDATE Glass SET Name = 'x'");
  ASSERT_FALSE(ReadAll(lib) == bytes);
  EXPECT_EQ(Run({}), 0) << Log();
  EXPECT_FALSE(fs::exists(lib.string() + "-journal"));
  EXPECT_EQ(Dump(lib), rows);
  EXPECT_EQ(Run(calc), 0) << Log();
}

// A library refused at open after the engine rolled its own unfinished change back into it (its
// version row was deleted before the change began) is refused by name, and the message says that
// the journal's change was rolled back into it, not that it "was not changed".
TEST_F(NothingLostProgramTest, ARefusalAfterTheJournalWasRolledBackNeverSaysTheLibraryWasNotChanged) {
  Sql(lib, "DELETE FROM DBInfo");
  testing_support::LeaveUnfinishedChange(lib.string(), "UPDATE GlzSys SET Name = Name || '+'");
  EXPECT_EQ(Run({"-idStart", "1", "-idStop", "3", "-calcGlz"}), 2) << Log();
  EXPECT_TRUE(Has(Log(), "no version row")) << Log();
  EXPECT_FALSE(Has(Log(), "not changed")) << Log();
  EXPECT_TRUE(Has(Log(), "its journal " + fs::canonical(lib).string() + "-journal held was rolled back")) << Log();
  EXPECT_FALSE(fs::exists(lib.string() + "-journal"));
}
