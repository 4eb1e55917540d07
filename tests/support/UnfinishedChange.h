#pragma once
// A journal of an unfinished change left beside a database file, as a writer that ended
// part-way leaves it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace testing_support {

// A child process begins a change, runs sql, writes the change's pages into the file (the
// journal made safe first, as the engine does before any page is written) and ends without
// committing. With a firstChange, the connection is in exclusive locking mode and commits that
// change first, so that the unfinished change is its second one.
inline void LeaveUnfinishedChange(const std::string& path, const std::string& sql, const std::string& firstChange = "") {
  const pid_t pid = ::fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(1);
    const std::string first = "PRAGMA locking_mode=EXCLUSIVE; BEGIN; " + firstChange + "; COMMIT";
    if (!firstChange.empty() && sqlite3_exec(db, first.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(1);
    if (sqlite3_exec(db, ("BEGIN; " + sql).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
      _exit(1);
    }
    if (sqlite3_db_cacheflush(db) != SQLITE_OK) _exit(1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the change could not be left unfinished";
  ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
}

}  // namespace testing_support
