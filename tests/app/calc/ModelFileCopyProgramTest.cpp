// The example's window 4 (a modelled frame on all four sides and modelled glazing bars), exported
// into a new library in another folder, calculates there as in its source: the same condensation
// resistance from the same model files. A model file missing beside a library is named as missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../support/ExampleLibraryCopy.h"
#include "../../support/LibraryRecordCopy.h"
#include "../../support/ProgramRun.h"
#include "../../support/TestLibraryDatabase.h"
#include "database/SchemaV59.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"
#include "platform/dao/DaoDatabase.h"

namespace {

namespace fs = std::filesystem;
using testing_support::StoredNumber;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ModelFileCopyProgramTest : public ::testing::Test {
 protected:
  testing_support::TempFolder dir;

  // Calculates window id of db in its folder: the exit code; the run's messages in messages.
  int CalcWindow(const fs::path& db, std::int32_t id, std::string* messages = nullptr) {
    testing_support::WriteCalcThreads(db.parent_path(), 2);
    const int code = testing_support::RunF7InFolder(
        db.parent_path(), {"-log", (db.parent_path() / "run.log").string(), "-db", db.string(), "-idStart",
                           std::to_string(id), "-idStop", std::to_string(id), "-calcWin", "-exit"});
    if (messages)
      *messages = testing_support::TextWithoutBanner(db.parent_path() / "stderr.txt") +
                  testing_support::TextWithoutBanner(db.parent_path() / "run.log");
    return code;
  }

  static double CI(const fs::path& db, std::int32_t id) {
    return StoredNumber(db, "SELECT CI FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id));
  }
};

TEST_F(ModelFileCopyProgramTest, AnExportedWindowOnModelledFramesCalculatesItsCondensationResistanceAsInItsSource) {
  fs::create_directories(dir.path / "source");
  const fs::path src = testing_support::CopyExampleLibrary(dir.path / "source", "lib.mdb");
  ASSERT_EQ(CalcWindow(src, 4), 0);
  const double ci = CI(src, 4);
  // Condensation resistance is a rating between 0 and 100; the modelled window has one.
  ASSERT_GT(ci, 1.0);
  ASSERT_LE(ci, 100.0);

  for (const bool othersThere : {false, true}) {
    SCOPED_TRACE(othersThere ? "the target's folder holds other files of the models' names" : "an empty folder");
    const fs::path folder = dir.path / (othersThere ? "crowded" : "empty");
    fs::create_directories(folder);
    if (othersThere)
      for (const char* name : {"example-kalde-frame.kld", "example-kalde-divider.kld"})
        std::ofstream(folder / name) << "the target's own file\n";
    const fs::path exported = folder / "export.mdb";
    fenrik::database::CreateBlankDatabase(exported, false);
    const std::int32_t id = testing_support::CopyLibraryRecord(src, exported, kLibWindow, 4);
    ASSERT_GT(id, 0);
    // The result rows came with the frame and the divider.
    EXPECT_EQ(StoredNumber(exported, "SELECT COUNT(*) FROM FrameKaldeResults WHERE ID IN (SELECT FrameID FROM "
                                     "FrameList WHERE ParentID = " + std::to_string(id) + ")"),
              1);
    EXPECT_EQ(StoredNumber(exported, "SELECT COUNT(*) FROM DividerKaldeResults WHERE ID IN (SELECT DividerID FROM "
                                     "DividerList WHERE ParentID = " + std::to_string(id) + ")"),
              1);
    if (othersThere) {
      for (const char* name : {"example-kalde-frame.kld", "example-kalde-divider.kld"})
        EXPECT_EQ(Bytes(folder / name), "the target's own file\n") << name;
    }
    // Calculated again there: the source's condensation resistance, from the same models.
    std::string messages;
    EXPECT_EQ(CalcWindow(exported, id, &messages), 0) << messages;
    EXPECT_NEAR(CI(exported, id), ci, 1e-4 * ci);
  }

  // Without its model files the window has no condensation resistance, and the run names the
  // files as missing, not as old.
  for (const char* name : {"example-kalde-frame.kld", "example-kalde-divider.kld"}) fs::remove(dir.path / "empty" / name);
  std::string messages;
  CalcWindow(dir.path / "empty" / "export.mdb",
             static_cast<std::int32_t>(StoredNumber(dir.path / "empty" / "export.mdb", "SELECT MAX(ID) FROM Window")),
             &messages);
  EXPECT_NE(messages.find("are missing"), std::string::npos) << messages;
  EXPECT_NE(messages.find((dir.path / "empty" / "example-kalde-frame.kld").string()), std::string::npos) << messages;
  EXPECT_NE(messages.find((dir.path / "empty" / "example-kalde-divider.kld").string()), std::string::npos) << messages;
  EXPECT_EQ(messages.find("resimulate"), std::string::npos) << messages;
}

}  // namespace
