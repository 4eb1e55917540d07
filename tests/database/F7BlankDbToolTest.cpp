// The blank-database program: writes a file that opens at version 59 and refuses to replace
// an existing file unless asked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ScriptedUserInterface.h"
#include "database/F5Database.h"

// Starts the built program as a child process and judges it by its exit status and by the file it
// leaves behind. RunTool passes this process's environment on to the child, and StoredVersion
// reads the result through plain SQLite, so the version check does not depend on the library's own
// reader. The statuses expected are 0 for a file written, 1 for an existing file kept, 2 for wrong
// arguments and 3 for a folder that does not exist.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The program path goes in first, because argv then points into these strings and a later insert
// could move them. Returns -1 if the child cannot be started or ends by a signal, which no exit
// status (0 to 255) can equal.
int RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), F7BLANKDB_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Stays at -1 when the table cannot be read or holds no row, so a broken file fails the comparison
// with 59.
long long StoredVersion(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, "SELECT DBVersion FROM DBInfo", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

struct ToolDir : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("fenrik-f7blankdb-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

TEST_F(ToolDir, WritesVersion59AndKeepsExistingFiles) {
    const fs::path file = dir / "F7Blank.db";
    ASSERT_EQ(RunTool({file.string()}), 0);
    EXPECT_EQ(StoredVersion(file), 59);
    {
        // The program opens it as a main library database without a question.
        ScriptedUserInterface ui;
        ScopedUserInterface scoped(ui);
        CF5Database db;
        db.Open(1, file.string(), false, false, "");
        EXPECT_EQ(db.version, 59);
        EXPECT_TRUE(ui.calls.empty());
    }

    // A second run without --overwrite refuses and leaves the file as it is.
    const auto before = fs::last_write_time(file);
    // Size alone would miss a rewrite with equal content, so the write time is compared too.
    const auto size = fs::file_size(file);
    EXPECT_EQ(RunTool({file.string()}), 1);
    EXPECT_EQ(fs::file_size(file), size);
    EXPECT_EQ(fs::last_write_time(file), before);

    // With --overwrite a file that is not a database at all is replaced.
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("not a database", f);
        std::fclose(f);
    }
    EXPECT_EQ(RunTool({"--overwrite", file.string()}), 0);
    EXPECT_EQ(StoredVersion(file), 59);
}

TEST_F(ToolDir, BadArguments) {
    EXPECT_EQ(RunTool({}), 2);
    EXPECT_EQ(RunTool({"--bogus", (dir / "x.db").string()}), 2);
    EXPECT_EQ(RunTool({(dir / "a.db").string(), (dir / "b.db").string()}), 2);
    // A rejected option must stop the program before it creates the file named after it.
    EXPECT_FALSE(fs::exists(dir / "x.db"));
    EXPECT_EQ(RunTool({(dir / "missing" / "x.db").string()}), 3);
}
