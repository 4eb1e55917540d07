// The schema upgrade driver: the saved queries rewritten at every open of a main database, the
// version gates, and the version write-back with its message.
#include <string>

#include "app/F5App.h"
#include "app/MessageRoutines.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoQueryDef.h"

namespace {

// The version gates of schema versions below 59 are not part of this build yet: a database
// that needs them is refused before anything is written to it.
constexpr bool kUpgradeGatesAvailable = false;

}  // namespace

// The place of the version gates (v = the stored version); true when one of them ran.
bool CF5Database::RunUpgradeGates(int v) {
  (void)v;
  return false;
}

void CF5Database::UpgradeSchema() {
  const int v = version;
  if (v < GetCurrentVersion() && !kUpgradeGatesAvailable) {
    throw fenrik::dao::DaoException(
        fenrik::dao::DaoErrorCode::EngineError,
        "This program cannot upgrade a database of schema version " + std::to_string(v) + " to version " +
            std::to_string(GetCurrentVersion()) + "; the database was not changed.",
        "CF5Database::UpgradeSchema");
  }

  // The saved queries, a missing one created first.
  fenrik::dao::DaoQueryDef qd(this);
  for (const auto& q : fenrik::database::SchemaV59OpenQueries()) {
    const std::string name(q.name);
    try {
      qd.Open(name);
    } catch (const fenrik::dao::DaoException&) {
      qd.Create(name);
      qd.Append();
    }
    qd.SetSQL(q.sql);
    qd.Close();
  }

  if (!RunUpgradeGates(v)) {
    version = GetCurrentVersion();
    return;
  }
  Execute("UPDATE DBInfo SET DBVersion = " + std::to_string(GetCurrentVersion()) + ";",
          fenrik::dao::dbFailOnError);
  if (!(theApp.m_bCommandLineMode && !IsCollectingMessages())) {
    std::string text = "Database has been updated from version " + std::to_string(v) + " to version " +
                       std::to_string(GetCurrentVersion()) + ".";
    text += "\nPlease re-calculate all records, since results may have slightly changed in this version.";
    if (v < 56)
      text += "\n\nVenetian Blind tilt selection has been migrated.  Please verify tilt selection in Venetian Blind records.";
    ShowMessage(text);
  }
  version = GetCurrentVersion();
}
