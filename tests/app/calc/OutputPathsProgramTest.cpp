// Every file a batch run writes is checked before it is opened: a report, an IDF export, the XML
// export, the log and a batch file's CSV, each named as a pipe, a device node, a link to a regular
// file, a link to a device, a hard link, a private (0600) file, a folder, a folder no file can be
// made in, a read-only file system, a path under a regular file, the open library and its side
// files, the run's settings file, a KALDE model file and a glazing system's BSDF file the library
// names, the files the helper programs write and the program reads back, and the batch file. Each is either written where it should be (a link's file, the link
// kept; a hard link written through; the mode kept) or refused by name, the run ending at once
// with exit code 2 and no other file changed. A pipe used to keep
// a report or a log waiting for ever; a device, a pipe or a link named as CSV or IDF file was
// replaced by a plain file, exit 0.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "../../support/FolderChanges.h"
#include "../../support/LibraryCopyFolder.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ReadAll;
using testing_support::Sql;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool IsLibrary(const fs::path& file) { return ReadAll(file).rfind(std::string("SQLite format 3\0", 16), 0) == 0; }

// What the folder holds, by path relative to it: each entry's kind (a link with what it points
// to) and, for a regular file, its bytes or its library dump. The program's own folders, its
// log and its standard error are left out.
std::map<std::string, std::vector<std::string>> Snapshot(const fs::path& folder) {
  std::map<std::string, std::vector<std::string>> held;
  const std::vector<std::string> own = {"config", "shared", "programdata", "registry", "xdg-config", "xdg-data",
                                        "run.log", "stderr.txt", "BSDFs"};
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), folder).string();
    const std::string top = rel.substr(0, rel.find('/'));
    if (std::find(own.begin(), own.end(), top) != own.end()) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      held[rel] = {"link to " + fs::read_symlink(it->path()).string()};
    } else if (S_ISDIR(st.st_mode)) {
      held[rel + "/"] = {};
    } else if (S_ISREG(st.st_mode)) {
      held[rel] = IsLibrary(it->path()) ? testing_support::SqliteDump(it->path(), {.sorted = false})
                                        : std::vector<std::string>{ReadAll(it->path())};
    } else {
      held[rel] = {S_ISFIFO(st.st_mode) ? "pipe" : "device " + std::to_string(st.st_rdev)};
    }
  }
  return held;
}

using testing_support::FolderChanges;

class OutputPathsProgramTest : public testing_support::LibraryCopyFolder {
 protected:
  OutputPathsProgramTest() : LibraryCopyFolder("fenrik-output-paths-") {}

  // The program with "-log run.log -db <copy>" (unless the log itself is the output), then the
  // switches and -exit: its exit code, or -1 when it was still running after a minute (a run
  // that waits on a pipe is then ended).
  int RunGuarded(std::vector<std::string> args, bool withLog = true) {
    std::error_code ec;
    fs::remove(folder / "run.log", ec);
    if (withLog) args.insert(args.begin(), {"-log", "run.log"});
    args.insert(args.begin() + (withLog ? 2 : 0), {"-db", lib.string()});
    args.push_back("-exit");
    const pid_t pid = testing_support::StartF7InFolder(folder, args);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void WriteBatch(const std::string& csv) {
    std::ofstream(folder / "batch.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<F6XMLInput>\n  <CalcOptions AutoOverwrite=\"Yes\"/>\n"
           "  <GlazingSystems>\n"
           "    <GlzSys ID=\"20\" Name=\"Batch double\" Height=\"1000\" Width=\"800\" Tilt=\"90\" "
           "EnvironmentalConditions=\"1\" NumberOfLayers=\"2\" Comment=\"made by a test\" CsvOutputPath=\""
        << csv
        << "\">\n"
           "      <GlassLayer Layer=\"0\" Id=\"102\" Name=\"Clear float 4 mm\" ShadeFlag=\"0\" Flipped=\"0\"/>\n"
           "      <GapLayer Layer=\"0\" Id=\"1\" Name=\"Air\" Thickness=\"12.7\"/>\n"
           "      <GlassLayer Layer=\"1\" Id=\"102\" Name=\"Clear float 4 mm\" ShadeFlag=\"0\" Flipped=\"0\"/>\n"
           "    </GlzSys>\n  </GlazingSystems>\n</F6XMLInput>\n";
  }
};

// One output of the program: the switches that write it, given the name the output is asked
// for, and the name of the file it writes for that name (an IDF export adds "_Spec.idf").
struct Output {
  const char* what;
  std::function<std::vector<std::string>(const std::string&)> args;
  std::function<std::string(const std::string&)> written;
  bool log = false;  // the output is the run's log
  bool csv = false;  // the output is a batch file's CsvOutputPath
};

TEST_F(OutputPathsProgramTest, EveryOutputIsWrittenWhereItShouldBeOrRefusedByName) {
  const auto same = [](const std::string& name) { return name; };
  const std::vector<Output> outputs = {
      {"a report (-glzReport Detailed -Output)",
       [](const std::string& o) {
         return std::vector<std::string>{"-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "3",
                                         "-Output", o};
       },
       same},
      {"an IDF export (-glzReport \"Energy Plus IDF\")",
       [](const std::string& o) {
         return std::vector<std::string>{"-glzReport", "Energy Plus IDF", "-GlzSysIDStart", "1", "-GlzSysIDStop", "3",
                                         "-Output", o.substr(0, o.size() - std::string("_Spec.idf").size()) + ".idf"};
       },
       same},
      {"the EnergyPlus window data file (-windowReport \"Energy Plus\")",
       [](const std::string& o) {
         return std::vector<std::string>{"-windowReport", "Energy Plus", "-WindowIDStart", "1", "-WindowIDStop", "3",
                                         "-Output", o};
       },
       same},
      {"the settings file (-ini), written at the end of the run",
       [](const std::string& o) { return std::vector<std::string>{"-ini", o}; }, same},
      {"the XML export (-DBExportXML)",
       [](const std::string& o) { return std::vector<std::string>{"-DBExportTable", "GlzSys", "-DBExportXML", o}; },
       same},
      {"the log (-log)", [](const std::string& o) { return std::vector<std::string>{"-log", o, "-idStart", "1"}; },
       same, true},
      {"a batch file's CsvOutputPath", [](const std::string&) { return std::vector<std::string>{"-xml", "batch.xml"}; },
       same, false, true},
  };
  const bool root = ::geteuid() == 0;
  bool devicesSkipped = false;
  bool readOnlyMounted = false;
  // The obstacles, made afresh for each output: the name the output is asked for, and whether
  // it is written (then into the file named by "into").
  struct Kind {
    const char* what;
    std::function<std::string(const fs::path& folder, const std::string& name)> make;  // "" when it cannot be made
    bool written;
    const char* into;  // the file written, relative to the folder, when written
    // What else a written file must show (given the folder and the name asked for).
    std::function<void(const fs::path& folder, const std::string& name)> check = {};
    bool settings = false;  // the path is made the run's settings file (-ini) before the output
  };
  const auto linkKept = [](const fs::path& f, const std::string& n) {
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(f / n))) << "the link was replaced";
  };
  // A file of a helper program's run, made with its own text.
  const auto helperFile = [](const std::string& rel) {
    return [rel](const fs::path& f, const std::string&) {
      fs::create_directories((f / rel).parent_path());
      std::ofstream(f / rel) << "a helper program's file";
      return (f / rel).string();
    };
  };
  const std::vector<Kind> kinds = {
      {"a pipe", [](const fs::path& f, const std::string& n) {
         return ::mkfifo((f / n).c_str(), 0644) == 0 ? (f / n).string() : std::string();
       }, false, ""},
      {"a device node in the folder", [&](const fs::path& f, const std::string& n) {
         // A device of no driver (major 0 is never assigned): nothing reads or writes it.
         return root && ::mknod((f / n).c_str(), S_IFCHR | 0644, makedev(0, 0)) == 0 ? (f / n).string()
                                                                                   : std::string();
       }, false, ""},
      {"a link to a regular file", [](const fs::path& f, const std::string& n) {
         std::ofstream(f / "real.txt") << "an older file";
         fs::create_symlink("real.txt", f / n);
         return (f / n).string();
       }, true, "real.txt", linkKept},
      {"a hard link", [](const fs::path& f, const std::string& n) {
         std::ofstream(f / "real.txt") << "an older file";
         fs::create_hard_link(f / "real.txt", f / n);
         return (f / n).string();
       }, true, "real.txt", [](const fs::path& f, const std::string& n) {
         // Written through: both names still name one file, which holds the output.
         EXPECT_EQ(fs::hard_link_count(f / n), 2u);
         EXPECT_TRUE(fs::equivalent(f / n, f / "real.txt"));
       }},
      {"a private (0600) file", [](const fs::path& f, const std::string& n) {
         std::ofstream(f / n) << "an older file";
         fs::permissions(f / n, fs::perms::owner_read | fs::perms::owner_write);
         return (f / n).string();
       }, true, "", [](const fs::path& f, const std::string& n) {
         EXPECT_EQ(fs::status(f / n).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
       }},
      {"a path under a regular file", [](const fs::path& f, const std::string& n) {
         std::ofstream(f / "plain") << "a file, not a folder";
         return (f / "plain" / n).string();
       }, false, ""},
      {"a file on a read-only file system", [&](const fs::path& f, const std::string& n) {
         // The folder is mounted read-only on itself in a mount namespace of this test's own (its
         // runs inherit it; nothing outside sees it); without the right to mount, skipped.
         if (!readOnlyMounted) {
           fs::create_directories(f / "ro");
           readOnlyMounted = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount((f / "ro").c_str(), (f / "ro").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                             ::mount(nullptr, (f / "ro").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
           if (!readOnlyMounted) fs::remove(f / "ro");
         }
         return readOnlyMounted ? (f / "ro" / n).string() : std::string();
       }, false, ""},
      {"the run's settings file", [](const fs::path& f, const std::string& n) {
         std::ofstream(f / n) << "[FENRIK7]\r\n";
         return (f / n).string();
       }, false, "", {}, true},
      {"the open library's journal", [](const fs::path& f, const std::string&) { return (f / "lib.mdb-journal").string(); },
       false, ""},
      {"the open library's write-ahead log", [](const fs::path& f, const std::string&) { return (f / "lib.mdb-wal").string(); },
       false, ""},
      {"the open library's shared memory", [](const fs::path& f, const std::string&) { return (f / "lib.mdb-shm").string(); },
       false, ""},
      {"a KALDE model file the library names", [](const fs::path& f, const std::string&) {
         // Frame 5 of the library names this file beside it.
         std::ofstream(f / "example-kalde-frame.kld") << "a model";
         return (f / "example-kalde-frame.kld").string();
       }, false, ""},
      {"a BSDF file a glazing system of the library names", [&](const fs::path& f, const std::string&) {
         // System 1 names this file of the BSDF folder beside the library (the file a calculation
         // in batch mode writes and the scatter program reads).
         Sql(lib, "UPDATE GlzSys SET BSDFPath = 'systems/single.xml' WHERE ID = 1");
         fs::create_directories(f / "BSDFs" / "systems");
         std::ofstream(f / "BSDFs" / "systems" / "single.xml") << "a BSDF file";
         return (f / "BSDFs" / "systems" / "single.xml").string();
       }, false, "", [](const fs::path& f, const std::string&) {
         // (The BSDF folder is left out of the snapshots.)
         EXPECT_EQ(ReadAll(f / "BSDFs" / "systems" / "single.xml"), "a BSDF file");
       }},
      // The files the helper programs write and the program reads back, beside the library: the
      // frame program's model, log and version output in the debug folder, the scatter program's
      // band result, error log, MGF and scene file in its work folder.
      {"the frame program's model beside the library", helperFile("Debug/template.kldx"), false, ""},
      {"the frame program's log beside the library", helperFile("Debug/template.log"), false, ""},
      {"the frame program's version output beside the library", helperFile("Debug/kalde-version-4242.txt"), false, ""},
      {"the scatter program's band result beside the library", helperFile("LvxScat/SOLAR.xml"), false, ""},
      {"the scatter program's error log beside the library", helperFile("LvxScat/SOLAR.log"), false, ""},
      {"the scatter program's MGF file beside the library", helperFile("LvxScat/SOLAR.mgf"), false, ""},
      {"the scatter program's scene file beside the library", helperFile("LvxScat/SOLAR.rad"), false, ""},
      {"a link to a device", [](const fs::path& f, const std::string& n) {
         fs::create_symlink("/dev/null", f / n);
         return (f / n).string();
       }, false, ""},
      {"a folder", [](const fs::path& f, const std::string& n) {
         fs::create_directories(f / n);
         return (f / n).string();
       }, false, ""},
      {"a folder no file can be made in", [&](const fs::path& f, const std::string& n) {
         // Root writes into any folder its permissions forbid: /proc takes no new file from anyone.
         if (root) return "/proc/" + n;
         fs::create_directories(f / "closed");
         fs::permissions(f / "closed", fs::perms::owner_read | fs::perms::owner_exec);
         return (f / "closed" / n).string();
       }, false, ""},
      {"the open library", [](const fs::path& f, const std::string&) { return (f / "lib.mdb").string(); }, false, ""},
      {"the batch file", [](const fs::path& f, const std::string&) { return (f / "batch.xml").string(); }, false, ""},
  };
  ASSERT_EQ(RunGuarded({"-idStart", "1", "-idStop", "100", "-calcGlz", "-idStop", "3", "-calcWin"}), 0) << Log();
  for (const Output& out : outputs) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(out.what) + " named as " + kind.what);
      const bool idf = Has(out.what, "IDF");
      // The batch file is read only by the run that writes its CSV; an IDF export's files are
      // named after the output, never the library itself.
      if ((Has(kind.what, "batch file") && !out.csv) || (Has(kind.what, "library") && idf) ||
          (kind.settings && Has(out.what, "-ini")))
        continue;
      const std::string name = idf ? "out_Spec.idf" : "out.txt";
      WriteBatch("");
      const std::string path = kind.make(folder, name);
      if (path.empty()) {
        devicesSkipped = true;
        continue;
      }
      if (out.csv) WriteBatch(path);
      std::vector<std::string> args = out.args(out.written(path));
      if (kind.settings) args.insert(args.begin(), {"-ini", path});
      const auto before = Snapshot(folder);
      const int rc = RunGuarded(args, !out.log);
      EXPECT_NE(rc, -1) << "the run was still waiting after a minute";
      auto after = Snapshot(folder);
      // The batch run stores and calculates its system: the library changes, nothing else.
      if (out.csv && kind.written) after["lib.mdb"] = before.at("lib.mdb");
      // The settings are written back at the end of the run: the file holds settings, not the output.
      if (kind.settings) {
        EXPECT_EQ(ReadAll(path).rfind("[", 0), 0u) << ReadAll(path).substr(0, 200);
        if (before.count(name)) after[name] = before.at(name);
        else ADD_FAILURE() << name << " was not there before the run";
      }
      if (kind.written) {
        EXPECT_EQ(rc, 0) << Log();
        const std::string into = *kind.into ? kind.into : name;
        const std::string text = ReadAll(folder / into);
        EXPECT_NE(text, "an older file");
        EXPECT_FALSE(text.empty());
        if (kind.check) kind.check(folder, name);
        // (A link is held under the name of its file.)
        for (const std::string& kept : {into, name})
          if (before.count(kept)) after[kept] = before.at(kept);
        if (idf) after.erase("out_Avg.idf");
        EXPECT_TRUE(after == before) << FolderChanges(before, after);
      } else {
        EXPECT_EQ(rc, 2) << Log();
        EXPECT_TRUE(Has(Errors(), path)) << Errors();
        if (kind.check) kind.check(folder, name);
        EXPECT_TRUE(after == before) << FolderChanges(before, after);
      }
      // The next output starts from a clean folder.
      std::error_code ec;
      if (fs::path(path).parent_path() == folder && path != lib.string() && path != (folder / "batch.xml").string())
        fs::remove_all(path, ec);
      fs::remove(folder / "real.txt", ec);
      fs::remove(folder / "plain", ec);
      fs::remove(folder / "example-kalde-frame.kld", ec);
      Sql(lib, "UPDATE GlzSys SET BSDFPath = NULL WHERE ID = 1");
      fs::remove_all(folder / "BSDFs" / "systems", ec);
      fs::remove_all(folder / "Debug", ec);
      fs::remove_all(folder / "LvxScat", ec);
      if (fs::exists(folder / "closed", ec)) {
        fs::permissions(folder / "closed", fs::perms::owner_all);
        fs::remove_all(folder / "closed", ec);
      }
      if (idf) fs::remove(folder / "out_Avg.idf", ec);
    }
  }
  if (readOnlyMounted) ::umount2((folder / "ro").c_str(), MNT_DETACH);
  if (devicesSkipped)
    GTEST_SKIP() << "the rows of a device node made in the folder and of a read-only file system need root (mknod, "
                    "mount); they were skipped";
}

// A glazing system stored by a batch names its BSDF file at once: a later system of the same run
// whose CSV is that file is refused by name before it is stored, and the file stays as the first
// system's calculation left it; so is a system whose CSV is its own BSDF file. The check reads
// what the library names again after every commit.
TEST_F(OutputPathsProgramTest, ABatchCsvNeverReplacesTheBsdfFileASystemStoredBeforeItNames) {
  const auto system = [](int id, const std::string& attributes) {
    return "    <GlzSys ID=\"" + std::to_string(id) + "\" Name=\"Batch double " + std::to_string(id) +
           "\" Height=\"1000\" Width=\"800\" Tilt=\"90\" EnvironmentalConditions=\"1\" NumberOfLayers=\"2\" " +
           attributes +
           ">\n"
           "      <GlassLayer Layer=\"0\" Id=\"102\" Name=\"Clear float 4 mm\" ShadeFlag=\"0\" Flipped=\"0\"/>\n"
           "      <GapLayer Layer=\"0\" Id=\"1\" Name=\"Air\" Thickness=\"12.7\"/>\n"
           "      <GlassLayer Layer=\"1\" Id=\"102\" Name=\"Clear float 4 mm\" ShadeFlag=\"0\" Flipped=\"0\"/>\n"
           "    </GlzSys>\n";
  };
  std::ofstream(folder / "batch.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<F6XMLInput>\n"
                                         "  <CalcOptions AutoOverwrite=\"Yes\"/>\n  <GlazingSystems>\n"
                                      << system(20, "BsdfOutputPath=\"first.xml\"")
                                      << system(21, "CsvOutputPath=\"BSDFs/first.xml\"")
                                      << "  </GlazingSystems>\n</F6XMLInput>\n";
  fs::create_directories(folder / "BSDFs");
  std::ofstream(folder / "BSDFs" / "first.xml") << "the first system's BSDF file";
  EXPECT_EQ(RunGuarded({"-xml", "batch.xml"}), 2) << Log();
  EXPECT_EQ(Sql(lib, "SELECT BSDFPath FROM GlzSys WHERE ID = 20 AND ChromicsIndex = 0"), "first.xml");
  EXPECT_TRUE(Has(Errors(), "GlzSys (ID=21) CsvOutputPath")) << Errors();
  EXPECT_TRUE(Has(Errors(), "the BSDF file of glazing system 20")) << Errors();
  EXPECT_EQ(Sql(lib, "SELECT count(*) FROM GlzSys WHERE ID = 21"), "0");
  const std::string text = ReadAll(folder / "BSDFs" / "first.xml");
  EXPECT_TRUE(text == "the first system's BSDF file" || Has(text, "<WindowElement")) << text.substr(0, 200);
  // Nor the system's own BSDF file, named in the same record.
  std::ofstream(folder / "batch.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<F6XMLInput>\n"
                                         "  <CalcOptions AutoOverwrite=\"Yes\"/>\n  <GlazingSystems>\n"
                                      << system(22, "BsdfOutputPath=\"own.xml\" CsvOutputPath=\"BSDFs/own.xml\"")
                                      << "  </GlazingSystems>\n</F6XMLInput>\n";
  EXPECT_EQ(RunGuarded({"-xml", "batch.xml"}), 2) << Log();
  EXPECT_TRUE(Has(Errors(), "GlzSys (ID=22) CsvOutputPath: BSDFs/own.xml is the system's own BSDF file")) << Errors();
  EXPECT_EQ(Sql(lib, "SELECT count(*) FROM GlzSys WHERE ID = 22"), "0");
}

// A CSV that cannot be written, or an export asked for without its table, says so in its exit
// code: an output asked for and not written is an error (2), a switch that did nothing for want
// of another a warning (1). Both used to end with exit code 0.
TEST_F(OutputPathsProgramTest, AnOutputNotWrittenIsAnErrorAndAnExportWithoutItsTableAWarning) {
  const std::string tooLong = std::string(300, 'n') + ".csv";
  const struct {
    const char* what;
    std::string csv;  // "" for the export without its table
    int code;
  } cases[] = {
      {"a CSV whose name is too long", tooLong, 2},
      {"a CSV in a folder where a file stands", "lib.mdb-not-a-folder/x.csv", 2},
      {"-DBExportXML without -DBExportTable", "", 1},
  };
  std::ofstream(folder / "lib.mdb-not-a-folder") << "a file";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int rc = 0;
    if (c.csv.empty()) {
      rc = RunGuarded({"-DBExportXML", "export.xml"});
      EXPECT_FALSE(fs::exists(folder / "export.xml"));
      EXPECT_TRUE(Has(Errors(), "Table name must be defined")) << Errors();
    } else {
      WriteBatch(c.csv);
      rc = RunGuarded({"-xml", "batch.xml"});
      EXPECT_TRUE(Has(Errors(), "CsvOutputPath")) << Errors();
    }
    EXPECT_EQ(rc, c.code) << Log();
  }
}

// A CSV path that cannot be written is refused before its system is stored, naming the path and
// the record: a name ending in a slash, a path under a regular file, a folder chain longer than a
// path may be, a missing folder under one that takes no new entry. Each used to be found only
// after the system was stored and calculated, with a message that named neither.
TEST_F(OutputPathsProgramTest, ACsvPathThatCannotBeWrittenIsRefusedBeforeItsSystemIsStored) {
  std::ofstream(folder / "plain") << "a file, not a folder";
  std::string chain;
  for (int i = 0; i < 25; ++i) chain += std::string(200, 'd') + "/";
  const bool root = ::geteuid() == 0;
  if (!root) {
    fs::create_directories(folder / "closed");
    fs::permissions(folder / "closed", fs::perms::owner_read | fs::perms::owner_exec);
  }
  const struct {
    const char* what;
    std::string csv;
  } cases[] = {
      {"a name ending in a slash", (folder / "x.csv/").string()},
      {"a path under a regular file", (folder / "plain" / "x.csv").string()},
      {"a folder chain longer than a path may be", (folder / chain).string() + "x.csv"},
      // Root writes into any folder its permissions forbid: /proc takes no new entry from anyone.
      {"a missing folder under one that takes no new entry",
       root ? std::string("/proc/fenrik-no-such-folder/x.csv") : (folder / "closed" / "sub" / "x.csv").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBatch(c.csv);
    const auto before = Snapshot(folder);
    EXPECT_EQ(RunGuarded({"-xml", "batch.xml"}), 2) << Log();
    EXPECT_TRUE(Has(Errors(), "GlzSys (ID=20) CsvOutputPath")) << Errors();
    EXPECT_TRUE(Has(Errors(), c.csv.substr(0, 120))) << Errors();
    EXPECT_EQ(Sql(lib, "SELECT count(*) FROM GlzSys WHERE ID = 20"), "0");
    const auto after = Snapshot(folder);
    EXPECT_TRUE(after == before) << FolderChanges(before, after);
  }
  if (!root) fs::permissions(folder / "closed", fs::perms::owner_all);
}

// The settings file is no other file of the run: -ini naming the batch file, a report, the XML
// export or a log of the same run is refused by name (exit code 2), and that file is left as it
// was. The settings written at the end of the run used to replace the report, the export or the
// log, and -ini b.xml -xml b.xml rewrote the batch file.
TEST_F(OutputPathsProgramTest, TheSettingsFileIsNoOtherFileOfTheRun) {
  WriteBatch("");
  const struct {
    const char* what;
    const char* file;
    std::vector<std::string> args;
  } cases[] = {
      {"the batch file", "batch.xml", {"-ini", "batch.xml", "-xml", "batch.xml"}},
      {"a report", "report.txt",
       {"-ini", "report.txt", "-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "1", "-Output",
        "report.txt"}},
      {"a report asked for before the settings", "report.txt",
       {"-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "1", "-Output", "report.txt", "-ini",
        "report.txt"}},
      {"the XML export", "export.xml", {"-ini", "export.xml", "-DBExportTable", "GlzSys", "-DBExportXML", "export.xml"}},
      {"a log", "other.log", {"-ini", "other.log", "-log", "other.log", "-idStart", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A settings file of the user's, unless the file is the batch file.
    if (std::string(c.file) != "batch.xml") std::ofstream(folder / c.file) << "[FENRIK7]\r\nUnitSystem=0\r\n";
    const auto before = Snapshot(folder);
    EXPECT_EQ(RunGuarded(c.args), 2) << Log();
    EXPECT_TRUE(Has(Errors(), c.file)) << Errors();
    auto after = Snapshot(folder);
    // The batch run stores its system: the library changes, not the batch file.
    if (std::string(c.file) == "batch.xml") after["lib.mdb"] = before.at("lib.mdb");
    EXPECT_TRUE(after == before) << FolderChanges(before, after);
    if (std::string(c.file) != "batch.xml") fs::remove(folder / c.file);
  }
}

// The batch file of -xml is an input of its run, never an output: a report, the EnergyPlus window
// data file, the XML export or the log that names it (by its own name, another path to it or a
// link), asked for before or after -xml, is refused by name (exit code 2), and -clearlog removes
// nothing. The batch file stays as it was; the batch itself still runs. -Output and -DBExportXML
// used to replace it (exit code 0), and -log <batch file> -clearlog deleted it.
TEST_F(OutputPathsProgramTest, TheBatchFileIsAnInputNeverAnOutputOfItsRun) {
  const auto report = [](const std::string& type, const std::string& o) {
    const bool window = type == "Energy Plus";
    return std::vector<std::string>{window ? "-windowReport" : "-glzReport", type, window ? "-WindowIDStart" : "-GlzSysIDStart",
                                    "1", window ? "-WindowIDStop" : "-GlzSysIDStop", "1", "-Output", o};
  };
  const struct {
    const char* what;
    std::function<std::vector<std::string>(const std::string&)> output;
  } outputs[] = {
      {"a report", [&](const std::string& o) { return report("Detailed", o); }},
      {"the EnergyPlus window data file", [&](const std::string& o) { return report("Energy Plus", o); }},
      {"the XML export", [](const std::string& o) { return std::vector<std::string>{"-DBExportTable", "GlzSys", "-DBExportXML", o}; }},
      {"the log", [](const std::string& o) { return std::vector<std::string>{"-log", o, "-idStart", "1"}; }},
      {"the log cleared", [](const std::string& o) { return std::vector<std::string>{"-log", o, "-clearlog"}; }},
  };
  fs::create_symlink("batch.xml", folder / "link.xml");
  const struct {
    const char* what;
    std::string output;  // the batch file as the output names it
    std::string batch;   // and as -xml names it
  } names[] = {
      {"by the same name", "batch.xml", "batch.xml"},
      {"by its full path", (folder / "batch.xml").string(), "batch.xml"},
      {"by a path through its folder", "../" + folder.filename().string() + "/./batch.xml", "batch.xml"},
      {"through a link", "link.xml", "batch.xml"},
      {"as the file a link given to -xml names", "batch.xml", "link.xml"},
  };
  for (const auto& out : outputs) {
    for (const auto& name : names) {
      for (const bool first : {false, true}) {
        SCOPED_TRACE(std::string(out.what) + " naming the batch file " + name.what +
                     (first ? ", asked for before -xml" : ", asked for after -xml"));
        WriteBatch("");
        const std::string batch = ReadAll(folder / "batch.xml");
        std::vector<std::string> args = out.output(name.output);
        args.insert(first ? args.end() : args.begin(), {"-xml", name.batch});
        EXPECT_EQ(RunGuarded(args), 2) << Log();
        EXPECT_EQ(ReadAll(folder / "batch.xml"), batch) << "the batch file was replaced or removed";
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link.xml")));
        EXPECT_TRUE(Has(Log(), "the batch file " + fs::canonical(folder / "batch.xml").string())) << Log();
        // The batch ran: its system is stored.
        EXPECT_FALSE(Sql(lib, "SELECT Name FROM GlzSys WHERE ID = 20").empty()) << Log();
        Sql(lib, "DELETE FROM GlzSys WHERE ID = 20");
      }
    }
  }
}

// A library beside which a side file of its name (its journal, write-ahead log or shared memory)
// is a pipe, a device, a folder or a link to nothing is refused by name before it is opened, by a
// command that only reads as by one that writes, and every file stays as it was. A pipe used to
// keep every command waiting for ever; a device was written into and then deleted.
TEST_F(OutputPathsProgramTest, ALibraryWhoseSideFileIsNoRegularFileIsRefusedBeforeItIsOpened) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* what;
    std::function<bool(const fs::path&)> make;
  } kinds[] = {
      {"a pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"a device node", [&](const fs::path& p) { return root && ::mknod(p.c_str(), S_IFCHR | 0644, makedev(0, 0)) == 0; }},
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }},
      {"a link to nothing", [](const fs::path& p) {
         fs::create_symlink("nothing-here", p);
         return true;
       }},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"-DBExportTable", "GlzSys", "-DBExportXML", "export.xml"},
      {"-idStart", "1", "-idStop", "3", "-calcGlz"},
  };
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    for (const auto& kind : kinds) {
      const fs::path file = folder / (std::string("lib.mdb") + side);
      if (!kind.make(file)) continue;
      // The library's bytes and the side file's kind (opening the library here would wait on a
      // pipe as well).
      const auto state = [&] {
        struct stat st {};
        ::lstat(file.c_str(), &st);
        return std::pair{ReadAll(lib), st.st_mode};
      };
      const auto before = state();
      for (const auto& command : commands) {
        SCOPED_TRACE(std::string(kind.what) + " as lib.mdb" + side + ", " + command.back());
        EXPECT_EQ(RunGuarded(command), 2) << "-1: the run was still waiting after a minute\n" << Log();
        EXPECT_TRUE(Has(Errors(), file.string())) << Errors();
        EXPECT_TRUE(state() == before) << "the library or its side file changed";
        EXPECT_FALSE(fs::exists(folder / "export.xml"));
      }
      std::error_code ec;
      fs::remove_all(file, ec);
    }
  }
}

// Whether text is what XML 1.0 may hold: UTF-8 throughout, and no character outside its Char
// production (the C0 controls but tab, line feed and carriage return; surrogates; U+FFFE/FFFF).
// A second reading beside the parser, which does not look at characters.
std::string XmlCharProblem(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = s[i];
    std::size_t n = cp < 0x80 ? 1 : (cp >> 5) == 6 ? 2 : (cp >> 4) == 14 ? 3 : (cp >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return "a byte that is not UTF-8 at " + std::to_string(i);
    if (n > 1) cp &= 0xFFu >> (n + 1);
    for (std::size_t k = 1; k < n; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return "a byte that is not UTF-8 at " + std::to_string(i);
      cp = (cp << 6) | (s[i + k] & 0x3Fu);
    }
    const bool ok = cp == 9 || cp == 10 || cp == 13 || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
                    (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!ok) return "the character " + std::to_string(cp) + " at " + std::to_string(i);
    i += n;
  }
  return {};
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A record whose text XML cannot hold (a control character, bytes that are not UTF-8), its own or
// that of a record it is built from, is left out of the XML export by name (exit code 2); the
// file holds the other records and is read back whole. The export used to write the bytes as
// they were, exit 0: no parser reads such a file.
TEST_F(OutputPathsProgramTest, AnXmlExportHoldsOnlyTextXmlCanHoldAndIsReadBackWhole) {
  ASSERT_EQ(RunGuarded({"-idStart", "1", "-idStop", "100", "-calcGlz"}), 0) << Log();
  const std::string ids = Sql(lib, "SELECT group_concat(ID) FROM (SELECT ID FROM GlzSys WHERE ID > 0 AND ChromicsIndex = 0 "
                                   "ORDER BY ID LIMIT 3)");
  ASSERT_EQ(Count(ids, ","), 2u) << ids;
  const std::string first = ids.substr(0, ids.find(',')), second = ids.substr(ids.find(',') + 1, ids.rfind(',') - ids.find(',') - 1);
  const struct {
    const char* what;
    std::string sql;  // the text put into the library
    std::string named;
  } cases[] = {
      {"a control character in a glazing system's name",
       "UPDATE GlzSys SET Name = 'Double' || char(1) || 'glazing' WHERE ID = " + first,
       "Glazing system " + first + " was not exported: its GlzSys record " + first + " holds a control character (U+0001) in its Name"},
      {"bytes that are not UTF-8 in a comment",
       "UPDATE GlzSys SET Comment = CAST(X'4361666BE9' AS TEXT) WHERE ID = " + second,
       "Glazing system " + second + " was not exported: its GlzSys record " + second + " holds bytes that are not UTF-8 in its Comment"},
  };
  for (const auto& c : cases) Sql(lib, c.sql);
  const int rc = RunGuarded({"-DBExportTable", "GlzSys", "-DBExportIDList", ids, "-DBExportXML", "export.xml"});
  EXPECT_EQ(rc, 2) << Log();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Has(Errors(), c.named)) << Errors();
  }
  const std::string text = ReadAll(folder / "export.xml");
  EXPECT_EQ(XmlCharProblem(text), "");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8));
  const pugi::xml_node root = doc.child("GlzSysRecords");
  ASSERT_TRUE(root);
  // The third system, whole, and nothing of the two refused.
  std::vector<std::string> exported;
  for (const pugi::xml_node system : root.children("GlzSys")) exported.push_back(system.child_value("ID"));
  EXPECT_EQ(exported, std::vector<std::string>{ids.substr(ids.rfind(',') + 1)});
  EXPECT_TRUE(root.child("GlzSys").child("GlassList")) << text.substr(0, 400);
  // An export without such text exits 0 and reads back as well.
  Sql(lib, "UPDATE GlzSys SET Name = 'Double glazing' WHERE ID = " + first);
  Sql(lib, "UPDATE GlzSys SET Comment = 'Cafe' WHERE ID = " + second);
  EXPECT_EQ(RunGuarded({"-DBExportTable", "GlzSys", "-DBExportIDList", ids, "-DBExportXML", "export.xml"}), 0) << Log();
  const std::string again = ReadAll(folder / "export.xml");
  EXPECT_EQ(XmlCharProblem(again), "");
  pugi::xml_document whole;
  ASSERT_TRUE(whole.load_buffer(again.data(), again.size(), pugi::parse_default, pugi::encoding_utf8));
  EXPECT_EQ(std::distance(whole.child("GlzSysRecords").children("GlzSys").begin(),
                          whole.child("GlzSysRecords").children("GlzSys").end()),
            3);
}

// A name of 255 bytes is as long as a name may be, and every output takes it: the file is written
// under it and nothing is left beside it. The XML export and a batch file's CsvOutputPath used to
// refuse it (their temporary file beside it, the name and ".part", was one the file system does
// not take). A name of 256 bytes is refused by name, nothing written.
TEST_F(OutputPathsProgramTest, AnOutputOfTheLongestLegalNameIsWritten) {
  const struct {
    const char* what;
    std::function<std::vector<std::string>(const std::string&)> args;
    bool csv;
  } outputs[] = {
      {"the XML export", [](const std::string& o) { return std::vector<std::string>{"-DBExportTable", "GlzSys", "-DBExportXML", o}; },
       false},
      {"a batch file's CsvOutputPath", [](const std::string&) { return std::vector<std::string>{"-xml", "batch.xml"}; }, true},
      {"a report", [](const std::string& o) {
         return std::vector<std::string>{"-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "3", "-Output", o};
       }, false},
  };
  for (const auto& out : outputs) {
    for (const std::size_t length : {std::size_t{255}, std::size_t{256}}) {
      SCOPED_TRACE(std::string(out.what) + ", a name of " + std::to_string(length) + " bytes");
      // Multi-byte characters up to the cut, as a name in another script is.
      std::string name;
      while (name.size() + 2 <= length - 4) name += "\xc3\xa9";
      name += std::string(length - 4 - name.size(), 'n') + ".txt";
      ASSERT_EQ(name.size(), length);
      const fs::path path = folder / name;
      if (out.csv) WriteBatch(path.string());
      const auto before = Snapshot(folder);
      const int rc = RunGuarded(out.args(path.string()));
      auto after = Snapshot(folder);
      if (out.csv) after["lib.mdb"] = before.at("lib.mdb");  // the batch stores its system
      if (length == 255) {
        EXPECT_EQ(rc, 0) << Log();
        ASSERT_TRUE(after.count(name)) << FolderChanges(before, after);
        EXPECT_FALSE(after.at(name).front().empty());
        after.erase(name);
      } else {
        EXPECT_EQ(rc, 2) << Log();
        EXPECT_TRUE(Has(Errors(), name.substr(0, 40))) << Errors();
      }
      EXPECT_TRUE(after == before) << FolderChanges(before, after);
      std::error_code ec;
      fs::remove(path, ec);
    }
  }
}

// Every text of an exported record reads back as it was: a carriage return (alone or before a
// line feed), a line feed, a tab, <, >, & and quotes in a name or a comment, of the record and of
// the records it is built from. A carriage return used to be written raw and read back as a line feed.
TEST_F(OutputPathsProgramTest, AnXmlExportReadsBackWithEveryTextAsItWas) {
  const std::string id = Sql(lib, "SELECT min(ID) FROM GlzSys WHERE ID > 0 AND ChromicsIndex = 0");
  const std::string glass = Sql(lib, "SELECT min(ID) FROM GlassList WHERE ParentID = " + id);
  const struct {
    const char* table;
    const char* column;
    std::string id;
    std::string text;
  } cases[] = {
      {"GlzSys", "Name", id, "Double\rclear"},
      {"GlzSys", "Comment", id, "first line\r\nsecond\tline\nthird\r"},
      {"Glass", "Name", glass, "Clear\r\r\nfloat"},
      // Every character XML gives a meaning to, beside the line ends and a tab.
      {"Glass", "Comment", glass, "a <b> & \"c\" 'd' > &amp;\r\n\te\r"},
  };
  for (const auto& c : cases) {
    // Bound as a blob cast to text: the bytes exactly as given.
    std::string hex;
    for (unsigned char ch : c.text) {
      static const char* digits = "0123456789ABCDEF";
      hex += digits[ch >> 4];
      hex += digits[ch & 15];
    }
    Sql(lib, std::string("UPDATE ") + c.table + " SET " + c.column + " = CAST(X'" + hex + "' AS TEXT) WHERE ID = " + c.id);
  }
  ASSERT_EQ(RunGuarded({"-DBExportTable", "GlzSys", "-DBExportIDList", id, "-DBExportXML", "export.xml"}), 0) << Log();
  const std::string text = ReadAll(folder / "export.xml");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8));
  const pugi::xml_node system = doc.child("GlzSysRecords").child("GlzSys");
  ASSERT_TRUE(system) << text.substr(0, 400);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    const pugi::xml_node record = system.select_node((std::string("descendant-or-self::") + c.table + "[ID='" + c.id + "']").c_str()).node();
    EXPECT_EQ(std::string(c.table) == "GlzSys", record == system);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::string(record.child_value(c.column)), c.text);
  }
}

}  // namespace
