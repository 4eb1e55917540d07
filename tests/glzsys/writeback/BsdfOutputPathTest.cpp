/*
 * Checks how a system's name, or in a batch run its record path, becomes the path of an XML file
 * under a given folder. Each case resolves against a fresh temporary folder, so it can also look
 * at the disk: the parent folder exists after success, and nothing is made on refusal. A refusal
 * comes back as an error with an empty path, whereas a folder that cannot be made is told through
 * a message box, which is why that case installs a scripted user interface.
 */
#include "glzsys/writeback/BsdfOutputPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../support/TestLibraryDatabase.h"
#include "base/ScriptedUserInterface.h"

namespace fs = std::filesystem;

TEST(BsdfOutputPath, FileNamedAfterTheSystemInsideTheBsdfFolder) {
  testing_support::TempFolder dir;
  const std::string folder = dir.path.string();
  struct Row {
    const char* name;
    const char* record;
    bool batch;
    fs::path expected;
  };
  const Row rows[] = {
      {"A/B:C", "", false, "A_B_C.xml"},
      {"Clear.XML", "", false, "Clear.XML"},
      {"..hidden", "", false, "hidden.xml"},
      {"Gr\xc3\xbcn", "", false, "Gr\xc3\xbcn.xml"},            // UTF-8 names stay UTF-8
      {"ignored", "out\\sys1", true, fs::path("out") / "sys1.xml"},
      {"ignored", "/abs/sys2", true, fs::path("abs") / "sys2.xml"},  // leading separators dropped
      {"Name", "out\\sys1", false, "Name.xml"},                   // the record path is for batch runs
      {"n", "..\\..\\etc\\passwd", true, fs::path("etc") / "passwd.xml"},  // leading dots dropped too
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const BsdfOutputPath p = ResolveBsdfOutputPath(row.name, row.record, row.batch, folder);
    EXPECT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(fs::path(p.path), dir.path / row.expected);
    EXPECT_TRUE(fs::is_directory(fs::path(p.path).parent_path()));
  }
}

// A stored path cannot lead out of the folder: no ".." parts, no drive.
TEST(BsdfOutputPath, RecordPathsLeavingTheFolderAreRefused) {
  testing_support::TempFolder dir;
  // Two of these climb out only part way along: a/./../../b enters a, steps back out, then goes
  // one level higher.
  for (const char* record : {"out/../../x", "C:\\Windows\\sys", "a/./../../b"}) {
    SCOPED_TRACE(record);
    const BsdfOutputPath p = ResolveBsdfOutputPath("n", record, true, dir.path.string());
    EXPECT_TRUE(p.path.empty());
    EXPECT_FALSE(p.error.empty());
  }
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(BsdfOutputPath, AFolderThatCannotBeMadeIsReported) {
  ScriptedUserInterface ui;
  ScopedUserInterface scope(ui);
  testing_support::TempFolder dir;
  {
    std::ofstream blocker(dir.path / "out");  // a file where the folder should go
  }
  const BsdfOutputPath p = ResolveBsdfOutputPath("n", "out/sys", true, dir.path.string());
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Problem creating directory " + (dir.path / "out").string());
  // The resolved path is returned even so, and exactly one message is shown.
  EXPECT_EQ(fs::path(p.path), dir.path / "out" / "sys.xml");
}
