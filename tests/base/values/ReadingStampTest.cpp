// The stamps a bulk run's worker keeps what it read under: one for each read transaction of its
// read-only connection, moved by a refused write, and none where nothing is said of the rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/ReadingStamp.h"
#include "platform/dao/DaoException.h"

namespace fs = std::filesystem;
using fenrik::dao::DaoDatabase;

namespace {

struct Library {
  fs::path folder = fs::temp_directory_path() / ("fenrik-reading-stamp-" + std::to_string(::getpid()));
  DaoDatabase db;
  Library() {
    fs::remove_all(folder);
    fs::create_directories(folder);
    db.Create((folder / "lib.db").string());
    db.Execute("CREATE TABLE Glass (ID INTEGER PRIMARY KEY, Name TEXT)", fenrik::dao::dbFailOnError);
    db.Execute("INSERT INTO Glass (ID, Name) VALUES (1, 'g')", fenrik::dao::dbFailOnError);
  }
  ~Library() {
    db.Close();
    fs::remove_all(folder);
  }
};

TEST(ReadingStampTest, AReadersStampStandsForOneReadTransactionUntilAWriteIsRefused) {
  Library lib;
  DaoDatabase reader;
  reader.OpenReaderOf(lib.db);
  std::optional<fenrik::dao::DaoTableStamp> first;
  {
    const DaoDatabase::Reading reading(reader);
    // Without the scope nothing is said of the rows.
    EXPECT_FALSE(ReadingTableStamp(&reader, "Glass"));
    const ReadOnlyReadingScope scope(reader);
    first = ReadingTableStamp(&reader, "Glass");
    ASSERT_TRUE(first);
    EXPECT_EQ(ReadingTableStamp(&reader, "Glass"), first);
    // Another database is not read in this transaction: only its own stamp counts (none
    // outside its transactions).
    EXPECT_FALSE(ReadingTableStamp(&lib.db, "Glass"));
    EXPECT_FALSE(ReadingTableStamp(nullptr, "Glass"));
    // A refused write moves it.
    EXPECT_THROW(reader.Execute("UPDATE Glass SET Name = 'x'", fenrik::dao::dbFailOnError), fenrik::dao::DaoException);
    const std::optional<fenrik::dao::DaoTableStamp> refused = ReadingTableStamp(&reader, "Glass");
    ASSERT_TRUE(refused);
    EXPECT_NE(*refused, *first);
    first = refused;
  }
  // A commit of the program's connection may come between two read transactions: the next one
  // has a stamp of its own.
  lib.db.Execute("UPDATE Glass SET Name = 'changed' WHERE ID = 1", fenrik::dao::dbFailOnError);
  {
    const DaoDatabase::Reading reading(reader);
    const ReadOnlyReadingScope scope(reader);
    const std::optional<fenrik::dao::DaoTableStamp> next = ReadingTableStamp(&reader, "Glass");
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *first);
  }
  // Inside a transaction of its own a connection's stamp is its table stamp, scope or not.
  lib.db.BeginTrans();
  {
    const ReadOnlyReadingScope scope(lib.db);
    EXPECT_EQ(ReadingTableStamp(&lib.db, "Glass"), lib.db.TableStamp("Glass"));
    EXPECT_TRUE(ReadingTableStamp(&lib.db, "Glass"));
  }
  lib.db.CommitTrans();
  reader.Close();
}

}  // namespace
