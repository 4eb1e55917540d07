#pragma once
// CF5Database: a library database as the program opens it. Kind 1 is a main library database
// (the one the program works on, an imported or exported one, the one reopened after
// compaction): its schema version is checked, an older schema is upgraded when the user agrees,
// and the edge-correlation tables of the calculation are loaded (not for a library opened
// beside the open main database, whose tables stay in use). Any other kind is the PRISMO
// database, whose glazing-properties query is rewritten to the form this program reads; a
// database without that saved query gets it when it holds the tables the query reads, and is
// otherwise refused (a DaoException saying why in words) and closed.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ThreadBinding.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoException.h"

// Thrown by CF5Database::Open when DBInfo cannot be read or the version check refuses the
// database; the database is closed by then.
class CF5DatabaseTrouble : public std::runtime_error {
 public:
  CF5DatabaseTrouble() : std::runtime_error("trouble") {}
};

// Names joined with ", " for messages.
std::string JoinNames(const std::vector<std::string>& names);

class CF5Database : public fenrik::dao::DaoDatabase {
 public:
  CF5Database() = default;
  ~CF5Database() override = default;

  using fenrik::dao::DaoDatabase::Open;
  // Opens the file, then prepares it by kind (see above). Errors of the file open and of the
  // later steps are DaoExceptions; a refused database gives CF5DatabaseTrouble.
  virtual void Open(int kind, const std::string& name, bool exclusive, bool readOnly,
                    const std::string& connect);

  // "was not changed", or how the engine changed the file when the open read it (it rolled an
  // unfinished change its journal held back into it): a refusal never says the file was not
  // changed when it was.
  std::string NotChanged() const {
    const std::string& journal = JournalRolledBackOnOpen();
    return journal.empty() ? "was not changed" : "was changed only by the engine: " + RolledBackNote(journal);
  }

  // The schema version this program writes and accepts.
  static int GetCurrentVersion() { return 59; }

  // Brings an open main database up to the current version and rewrites its saved queries,
  // all in one transaction: an error that ends it early leaves the file as it was (the error
  // is passed on), so a later open upgrades it from the stored version once more.
  void UpgradeSchema();

  // A statement of the last upgrade that failed, with the engine's message. Failing statements
  // are part of the upgrade's design (a column that already exists, say); each one is also
  // written to the log so that an unexpected one can be found.
  struct UpgradeFailure {
    std::string statement;
    std::string message;
  };
  const std::vector<UpgradeFailure>& GetUpgradeFailures() const { return m_upgradeFailures; }
  void NoteUpgradeFailure(const std::string& statement, const std::string& message);
  // The same for a statement the engine refused. A failure of the engine or of the file (a full
  // disk, an input or output error, the lock limit) is no part of the design: it ends the
  // upgrade with a DaoException that names the step, the statement and the cause.
  void NoteUpgradeFailure(const std::string& statement, const fenrik::dao::DaoException& e);

  // For tests: called with the gate number (1 to 53) before each gate's block runs. An
  // exception thrown there ends the upgrade like any error the upgrade does not catch.
  static void SetUpgradeGateHook(std::function<void(int gate)> hook);

  // The schema version read at the last Open of kind 1 (a value above 1000 read as 23); 59
  // once the upgrade has run.
  int version = 0;

  // The calculation registers its loader of the edge-correlation tables at start-up; Open of
  // kind 1 calls it after the upgrade.
  static void SetEdgeCorrelationLoader(std::function<void(CF5Database&)> loader);

 private:
  void RewritePrismoQuery();
  void RewriteSavedQueries();
  std::vector<UpgradeFailure> m_upgradeFailures;
  // Ends the upgrade with a DaoException naming the running step, the statement (when known)
  // and the cause; the upgrade rolls everything back.
  [[noreturn]] void FailUpgradeStep(const std::string& statement, const fenrik::dao::DaoException& e);
  // The stored version the running upgrade started from, and the gate that runs (0: the saved
  // queries before the gates, -1: the work after them).
  int m_upgradeFrom = 0;
  int m_upgradeGate = 0;
  // Runs the version gates of the upgrade for stored version v; true when any gate ran.
  bool RunUpgradeGates(int v);
};

// The connect string of the standard PRISMO database: ";pwd=" and the setting
// P5DatabasePassword of section FENRIK7 (default: the published database's password). The
// default is not written into the settings store, and the text is never logged or shown.
std::string GetPrismoConnectString();

// The program's main library database and PRISMO database. The application object registers
// the ones it owns; until then the database layer keeps one of each.
CF5Database& GetMainDatabase();
CF5Database& GetPrismoDatabase();
void SetMainDatabase(CF5Database* db);
// While one lives on a thread, GetMainDatabase there gives db: a worker of a bulk run that reads
// the main library through a reader of its own (DaoDatabase::OpenReaderOf).
struct MainDatabaseTag;
using MainDatabaseOnThread = ThreadBinding<CF5Database, MainDatabaseTag>;
void SetPrismoDatabase(CF5Database* db);
