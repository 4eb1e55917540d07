// Batch commands write only the files they are asked to write, and nothing over a library: a
// report's output, a settings file or a log that is the open library is refused by name; an IDF
// export into a folder whose name holds ".idf" lands in that folder; the BSDF export's own
// calculation writes no results file; a refused calculation adds no row; a batch file's CSV
// output never replaces a library and is written whole. Each runs the program file on a copy of
// the example library and compares a full dump of every library and the bytes of every other file
// of the folder before and after.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../../support/FolderChanges.h"
#include "../../support/LibraryCopyFolder.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ReadAll;
using testing_support::Sql;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every row of every table, in rowid order, every column (stamps and status bits included).
std::vector<std::string> Dump(const fs::path& file) { return testing_support::SqliteDump(file, {.sorted = false}); }

bool IsLibrary(const fs::path& file) { return ReadAll(file).rfind(std::string("SQLite format 3\0", 16), 0) == 0; }

// What the folder holds: each library as its dump, every other file as its bytes, by path
// relative to the folder (the program's own settings and data folders, its log and its standard
// error left out).
std::map<std::string, std::vector<std::string>> Snapshot(const fs::path& folder) {
  std::map<std::string, std::vector<std::string>> held;
  const std::vector<std::string> own = {"config", "shared", "programdata", "registry", "xdg-config", "xdg-data",
                                        "run.log", "stderr.txt"};
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), folder).string();
    const std::string top = rel.substr(0, rel.find('/'));
    if (std::find(own.begin(), own.end(), top) != own.end()) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory()) {
      held[rel + "/"] = {};
    } else if (fs::is_regular_file(it->path())) {
      held[rel] = IsLibrary(it->path()) ? Dump(it->path()) : std::vector<std::string>{ReadAll(it->path())};
    }
  }
  return held;
}

using testing_support::FolderChanges;

class WritesWhereAskedProgramTest : public testing_support::LibraryCopyFolder {
 protected:
  WritesWhereAskedProgramTest() : LibraryCopyFolder("fenrik-writes-where-asked-") {}
};

// An IDF export into a folder whose name holds ".idf" is written into that folder, named after
// the file's own name; a file beside the folder named after the folder is left alone. The base
// name used to be cut at the first ".IDF" of the path: exports_Spec.idf beside the folder was
// replaced, exit 0.
TEST_F(WritesWhereAskedProgramTest, AnIdfExportIntoAFolderNamedIdfLandsInIt) {
  fs::create_directories(folder / "exports.idf.d");
  std::ofstream(folder / "exports_Spec.idf") << "someone else's file\n";
  std::ofstream(folder / "exports_Bsdf.idf") << "someone else's file\n";
  const struct {
    const char* type;
    const char* name;
    std::vector<std::string> written;
  } cases[] = {
      {"Energy Plus IDF", "glz.idf", {"exports.idf.d/glz_Avg.idf", "exports.idf.d/glz_Spec.idf"}},
      {"Energy Plus BSDF IDF", "glz_bsdf.idf", {"exports.idf.d/glz_Bsdf.idf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const auto before = Snapshot(folder);
    EXPECT_EQ(Run({"-glzReport", c.type, "-GlzSysIDStart", "2", "-GlzSysIDStop", "2", "-Output",
                   (folder / "exports.idf.d" / c.name).string()}),
              0)
        << Log();
    auto after = Snapshot(folder);
    for (const std::string& file : c.written) {
      ASSERT_TRUE(after.count(file)) << file << "\n" << FolderChanges(before, after);
      EXPECT_TRUE(Has(after[file].front(), "WindowMaterial:")) << file;
      after.erase(file);
    }
    auto expected = before;
    for (const std::string& file : c.written) expected.erase(file);
    EXPECT_TRUE(after == expected) << FolderChanges(expected, after);
  }
}

// The BSDF export calculates each record for itself, on the standard basis: that calculation
// changes no file but the export's, the results file and the BSDF file of the system in the
// BSDF folder included, and it says that the stored results stay. It used to append its own
// numbers to the system's results file (system 5 calculated on basis 2, its file's last block
// then held the export's Tvis) and said "Results will be updated".
TEST_F(WritesWhereAskedProgramTest, TheBsdfExportsOwnCalculationWritesOnlyTheExport) {
  fs::create_directories(folder / "config");
  std::ofstream(folder / "config" / "f7.ini") << "[FENRIK7]\r\nMatrixBasis=2\r\n";
  ASSERT_EQ(Run({"-idStart", "1", "-idStop", "100", "-calcGlz", "-idStop", "3", "-calcWin"}), 0) << Log();
  ASSERT_TRUE(fs::exists(folder / "BSDFs" / "Double clear with indoor venetian blind (example).csv"));
  fs::create_directories(folder / "out");
  const struct {
    const char* report;
    const char* type;
    const char* start;
    const char* stop;
    const char* id;
  } cases[] = {
      {"-glzReport", "Energy Plus BSDF IDF", "-GlzSysIDStart", "-GlzSysIDStop", "5"},
      {"-glzReport", "Energy Plus BSDF IDF", "-GlzSysIDStart", "-GlzSysIDStop", "2"},
      {"-windowReport", "Energy Plus BSDF IDF", "-WindowIDStart", "-WindowIDStop", "2"},
      {"-windowReport", "AERC Energy Plus BSDF IDF", "-WindowIDStart", "-WindowIDStop", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.report) + " " + c.type + " " + c.id);
    const fs::path output = folder / "out" / (std::string("export") + c.id + ".idf");
    const std::string written = "out/export" + std::string(c.id) + "_Bsdf.idf";
    std::error_code ec;
    fs::remove(folder / written, ec);
    const auto before = Snapshot(folder);
    EXPECT_EQ(Run({c.report, c.type, c.start, c.id, c.stop, c.id, "-Output", output.string()}), 0) << Log();
    auto after = Snapshot(folder);
    ASSERT_TRUE(after.count(written)) << FolderChanges(before, after);
    EXPECT_TRUE(Has(after[written].front(), "WindowMaterial:ComplexShade") || Has(after[written].front(), "Matrix:"));
    after.erase(written);
    EXPECT_TRUE(after == before) << FolderChanges(before, after);
    EXPECT_TRUE(Has(Log(), "its stored results and the basis setting are not changed")) << Log();
    EXPECT_FALSE(Has(Log(), "Results will be updated")) << Log();
  }
}

// Environmental conditions without their condition rows: the calculation of a glazing system
// or window on them, and a report that calculates first, are refused by the record's name and
// add no row. The check used to look the rows up with creation on: an all-Null Conditions row
// (ParentID 5, Index 1) was inserted and kept by a refused run.
TEST_F(WritesWhereAskedProgramTest, ARefusedCalculationOnConditionsWithoutRowsAddsNoRow) {
  Sql(lib, "INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside) "
           "VALUES (5, 'Rows lost', 0, 0, 0, 0, 0, 0);"
           "CREATE TEMP TABLE s AS SELECT * FROM GlzSys WHERE ID = 2; UPDATE s SET ID = 8, EnvConditions = 5, "
           "Status = Status | 16; INSERT INTO GlzSys SELECT * FROM s;"
           "CREATE TEMP TABLE l AS SELECT * FROM GlassList WHERE ParentID = 2; UPDATE l SET ParentID = 8; "
           "INSERT INTO GlassList SELECT * FROM l;"
           "CREATE TEMP TABLE g AS SELECT * FROM GapList WHERE ParentID = 2; UPDATE g SET ParentID = 8; "
           "INSERT INTO GapList SELECT * FROM g;"
           "UPDATE Window SET EnvConditions = 5, Status = Status | 16 WHERE ID = 1");
  ASSERT_EQ(Sql(lib, "SELECT count(*) FROM Conditions WHERE ParentID = 5"), "0");
  const struct {
    std::vector<std::string> command;
  } cases[] = {
      {{"-idStart", "8", "-idStop", "8", "-calcGlz"}},
      {{"-idStart", "1", "-idStop", "1", "-calcWin"}},
      {{"-glzReport", "Detailed", "-GlzSysIDStart", "8", "-GlzSysIDStop", "8", "-Output", "report.txt"}},
      {{"-windowReport", "Detailed", "-WindowIDStart", "1", "-WindowIDStop", "1", "-Output", "report.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.front() + " " + c.command.back());
    const auto before = Snapshot(folder);
    EXPECT_EQ(Run(c.command), 2) << Log();
    EXPECT_TRUE(Has(Errors(), "environmental conditions 5 (Rows lost)")) << Errors();
    const auto after = Snapshot(folder);
    EXPECT_TRUE(after == before) << FolderChanges(before, after);
    EXPECT_EQ(Sql(lib, "SELECT count(*) FROM Conditions WHERE ParentID = 5"), "0");
  }
}

// A report's output, an XML export, a settings file or a log that is the library the run has
// open (or opens later), by any name (a link, a relative path through another folder), is
// refused by name before anything is written, exit code 2: every library and every file stays
// as it was. The report used to overwrite the library with text, exit 0; the log was appended
// to it and the settings file written over it at the end.
TEST_F(WritesWhereAskedProgramTest, AnOutputSettingsFileOrLogThatIsTheLibraryIsRefusedByName) {
  fs::create_directories(folder / "sub");
  fs::create_symlink(lib, folder / "link.mdb");
  fs::copy_file(lib, folder / "other.mdb");
  fs::create_directories(folder / "config");
  // With the log on, the start-up lines would go to the log file too.
  std::ofstream(folder / "config" / "f7.ini") << "[FENRIK7]\r\nCreateLogFile=1\r\n";
  const std::string db = lib.string(), link = (folder / "link.mdb").string();
  const std::string roundabout = (folder / "sub" / ".." / "lib.mdb").string();
  const struct {
    std::vector<std::string> args;
    std::string named;  // the file the refusal names
  } cases[] = {
      {{"-db", db, "-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "2", "-Output", db}, db},
      {{"-db", db, "-windowReport", "Detailed", "-WindowIDStart", "1", "-WindowIDStop", "1", "-Output", link}, link},
      {{"-db", db, "-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "1", "-Output", roundabout},
       roundabout},
      {{"-db", db, "-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "1", "-Output", "other.mdb"},
       "other.mdb"},
      {{"-db", db, "-DBExportTable", "GlzSys", "-DBExportXML", link}, link},
      {{"-ini", db, "-db", db, "-idStart", "1", "-idStop", "1", "-calcGlz"}, db},
      {{"-db", db, "-ini", "sub/../link.mdb"}, "sub/../link.mdb"},
      {{"-log", db, "-db", db, "-idStart", "7"}, db},
      {{"-db", db, "-log", link, "-DBExportTable", "GlzSys"}, link},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " ... " + c.args.back());
    // Calculated first, so that the calculations of the cases change nothing stored.
    ASSERT_EQ(Run({"-idStart", "1", "-idStop", "100", "-calcGlz"}), 0) << Log();
    const auto before = Snapshot(folder);
    EXPECT_EQ(RunPlain(c.args), 2) << Errors();
    EXPECT_TRUE(Has(Errors(), c.named)) << Errors();
    EXPECT_TRUE(Has(Errors(), "is the library database " + fs::canonical(lib).string() + ", which") ||
                (c.named == "other.mdb" && Has(Errors(), "\"other.mdb\" is a library database, which")))
        << Errors();
    const auto after = Snapshot(folder);
    EXPECT_TRUE(after == before) << FolderChanges(before, after);
  }
}

// A batch file's CsvOutputPath that is a library (the open one by any name, or another library
// file) is refused by name before the system is stored, exit code 2, and every file stays as it
// was; one that names a plain file replaces it whole, with nothing left beside it. It used to
// replace any file, another library included, exit 0.
TEST_F(WritesWhereAskedProgramTest, ABatchFilesCsvOutputNeverReplacesALibrary) {
  fs::create_symlink(lib, folder / "link.mdb");
  fs::copy_file(lib, folder / "other.mdb");
  std::ofstream(folder / "old.csv") << "an earlier CSV\n";
  const auto batch = [&](const std::string& csv) {
    std::ofstream(folder / "batch.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<F6XMLInput>\n  <GlazingSystems>\n"
           "    <GlzSys ID=\"20\" Name=\"Batch double\" Height=\"1000\" Width=\"800\" Tilt=\"90\" "
           "EnvironmentalConditions=\"1\" NumberOfLayers=\"2\" Comment=\"made by a test\" CsvOutputPath=\""
        << csv
        << "\">\n"
           "      <GlassLayer Layer=\"0\" Id=\"102\" Name=\"Clear float 4 mm\" ShadeFlag=\"0\" Flipped=\"0\"/>\n"
           "      <GapLayer Layer=\"0\" Id=\"1\" Name=\"Air\" Thickness=\"12.7\"/>\n"
           "      <GlassLayer Layer=\"1\" Id=\"102\" Name=\"Clear float 4 mm\" ShadeFlag=\"0\" Flipped=\"0\"/>\n"
           "    </GlzSys>\n  </GlazingSystems>\n</F6XMLInput>\n";
  };
  const std::string db = lib.string();
  const struct {
    std::string csv;
    std::string library;  // what the refusal names, empty when the CSV is written
  } cases[] = {
      {db, "is the library database " + fs::canonical(lib).string()},
      {"link.mdb", "is the library database " + fs::canonical(lib).string()},
      {"./sub/../lib.mdb", "is the library database " + fs::canonical(lib).string()},
      {"other.mdb", "is a library database"},
      {"lib.mdb-journal", "is the journal of the library database " + fs::canonical(lib).string()},
      {"old.csv", ""},
  };
  fs::create_directories(folder / "sub");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    batch(c.csv);
    const auto before = Snapshot(folder);
    const int rc = Run({"-xml", "batch.xml"});
    auto after = Snapshot(folder);
    if (!c.library.empty()) {
      EXPECT_EQ(rc, 2) << Log();
      EXPECT_TRUE(Has(Errors(), "CsvOutputPath: " + c.csv + " " + c.library + ", which")) << Errors();
      EXPECT_TRUE(after == before) << FolderChanges(before, after);
    } else {
      EXPECT_EQ(rc, 0) << Log();
      const std::string text = after["old.csv"].front();
      EXPECT_EQ(text.find("\"ID\","), 0u) << text;
      EXPECT_TRUE(Has(text, "Batch double")) << text;
      EXPECT_EQ(text.back(), '\n');
      // The system stored and the CSV: nothing else, no temporary file beside it.
      after.erase("old.csv");
      after.erase("lib.mdb");
      after.erase("BSDFs/");
      for (auto it = after.begin(); it != after.end();) it = it->first.rfind("BSDFs/", 0) == 0 ? after.erase(it) : std::next(it);
      auto expected = before;
      expected.erase("old.csv");
      expected.erase("lib.mdb");
      EXPECT_TRUE(after == expected) << FolderChanges(expected, after);
      EXPECT_EQ(Sql(lib, "SELECT count(*) FROM GlzSys WHERE ID = 20"), "1");
    }
  }
}

}  // namespace
