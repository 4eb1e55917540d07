// The editor's Calc stores the same numbers as the batch calculation (-calcGlz of the program
// file) for the same records: every column of the system's rows and of its layer, gap and shade
// rows, for a double with argon and low-e, a triple with argon and low-e and a double with an
// indoor venetian blind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GlzSysEditorFixture.h"

namespace {

using namespace glzsys_editor_test;
namespace fs = std::filesystem;

int RunProgram(const std::vector<std::string>& args, const fs::path& cwd) {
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
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every column of the rows a query selects, keyed "row.column"; left out are the time stamps
// (when a row was written, not what was calculated) and the certification mark, which the
// editor refreshes whenever it shows a record.
std::map<std::string, std::string> Columns(fenrik::dao::DaoDatabase& db, const std::string& sql) {
  std::map<std::string, std::string> out;
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, sql);
  for (int row = 0; !rs.IsEOF(); rs.MoveNext(), ++row)
    for (int i = 0; i < rs.GetFieldCount(); ++i) {
      const std::string name = rs.GetFieldInfo(i).name;
      if (name == "Timestamp" || name == "Certification") continue;
      out[std::to_string(row) + "." + name] = rs.GetFieldValue(i).AsString();
    }
  return out;
}

class CalcAgainstBatchTest : public GlzSysEditorFixture {};

TEST_F(CalcAgainstBatchTest, EditorCalcStoresWhatTheBatchStores) {
  const fs::path batchFile = lib.dir.path / "batch.db";
  fenrik::dao::DaoDatabase::CompactDatabase((lib.dir.path / "lib.db").string(), batchFile.string());
  ASSERT_EQ(RunProgram({"-db", batchFile.string(), "-idStart", "41", "-idStop", "43", "-calcGlz", "-log", "run.log",
                        "-exit"},
                       lib.dir.path),
            0);
  for (int id : {kDoubleArgon, kTripleArgon, kDoubleBlind}) {
    view.reset();
    CGlzSysEdit& edit = Show(id);
    ASSERT_EQ(edit.OnCalc(), 0) << id << Messages();
  }
  view.reset();
  fenrik::dao::DaoDatabase batch;
  batch.Open(batchFile.string());
  const std::string tables[] = {
      "SELECT * FROM GlzSys WHERE ID = %d ORDER BY ChromicsIndex",
      "SELECT * FROM GlassList WHERE ParentID = %d ORDER BY ChromicsIndex, Index",
      "SELECT * FROM GapList WHERE ParentID = %d ORDER BY Index",
      "SELECT * FROM ShadeList WHERE ParentID = %d ORDER BY Index",
      "SELECT * FROM GlzsysAngularData WHERE ParentID = %d ORDER BY ChromicsIndex, AngleIndex",
  };
  for (int id : {kDoubleArgon, kTripleArgon, kDoubleBlind}) {
    for (const std::string& pattern : tables) {
      char sql[300];
      std::snprintf(sql, sizeof sql, pattern.c_str(), id);
      const auto editor = Columns(lib.db, sql);
      const auto batchRows = Columns(batch, sql);
      EXPECT_EQ(editor.size(), batchRows.size()) << sql;
      for (const auto& [key, value] : editor) {
        auto it = batchRows.find(key);
        ASSERT_NE(it, batchRows.end()) << sql << " " << key;
        EXPECT_EQ(value, it->second) << sql << " " << key;
      }
    }
    // Calculated, not only copied: the results are up to date and plausible.
    auto row = Row(id);
    EXPECT_EQ(row->m_Status & kStatusOutOfDate, 0) << id;
    EXPECT_GT(row->m_UvalCenterWinter, 0.3f) << id;
    EXPECT_GT(row->m_SHGC, 0.0f) << id;
  }
  batch.Close();
}

}  // namespace
