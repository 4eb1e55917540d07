#pragma once
// Bringing the glass library of a library database in line with the published KORV glazing
// database: withdrawn KORV glass records are removed, new ones added, changed ones imported
// again, and user-made glass records whose ID KORV uses are replaced after a question each.
// The whole update is one transaction of the library: it is committed when every chosen change
// went through, and rolled back after a cancel or any error, so that the library is then
// exactly as before. For the run the engine's lock limit (dbMaxLocksPerFile) is raised to 50000
// rows changed in one transaction; every way out sets it back to 9500.
//
// The KORV database is read in the layout of an optical-data (PRISMO) database: table
// DatabaseInfo with its Version_ID texts ("14.1.2"), the glazing-properties query
// qryF5_GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Database_Version,
// KORV_Checksum and the optical columns), SpectralData and Chromogenics.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "updater/VersionNumber.h"

namespace fenrik::dao {
class DaoDatabase;
class DaoException;
}

namespace librecords {

struct KorvLists {
  std::vector<std::int32_t> removed, added, changed, conflicts;
  bool Empty() const { return removed.empty() && added.empty() && changed.empty() && conflicts.empty(); }
};

struct KorvChoices {
  bool add = false, update = false, remove = false;
};

// What the update asks of its caller. Every member may be left empty: no progress shown, the
// changes of every non-empty list applied, conflicts kept (answered No), messages dropped.
struct KorvUpdateQuestions {
  // The first progress line and the bar (0 to 1); false when the user cancelled.
  std::function<bool(const std::string& line, double fraction)> progress;
  // The confirmation: the KORV version, the four lists; nothing when cancelled.
  std::function<std::optional<KorvChoices>(const std::string& version, const KorvLists& lists)> confirm;
  // A conflict question: 1 Yes, 0 No, 2 Yes to all, -1 Cancel.
  std::function<int(const std::string& question)> askConflict;
  // The closing message (up to date, the summary, canceled or the failure).
  std::function<void(const std::string& text)> message;
};

enum class KorvOutcome { UpToDate, Updated, Cancelled, Failed };

struct KorvUpdateResult {
  KorvOutcome outcome = KorvOutcome::Failed;
  std::string version;
  KorvLists lists;
  std::vector<std::int32_t> skipped;
  std::string message;
};

class KORVUpdater {
 public:
  // library: the library database whose Glass table is updated; korv: the open KORV database
  // (imports from it mark the records "KORV v<version>" and protected when it is the
  // program's PRISMO database object). The program's PRISMO database choice is the standard
  // (KORV) database while the updater lives.
  KORVUpdater(fenrik::dao::DaoDatabase& library, fenrik::dao::DaoDatabase& korv, KorvUpdateQuestions questions = {});
  ~KORVUpdater();
  KORVUpdater(const KORVUpdater&) = delete;
  KORVUpdater& operator=(const KORVUpdater&) = delete;
  // The update, then its closing log line.
  KorvUpdateResult Run();

  // The highest version of DatabaseInfo's Version_ID texts ("" when none can be read).
  static std::string GetKorvVersion(fenrik::dao::DaoDatabase& korv);
  // Every readable Version_ID of DatabaseInfo, lowest first.
  static std::vector<updater::VersionNumber> GetKorvVersions(fenrik::dao::DaoDatabase& korv);
  // "major.minor.build" (missing parts 0, more than three ignored); nothing when a part is no
  // whole number of at least 0.
  static std::optional<updater::VersionNumber> ParseVersion(const std::string& text);

 private:
  struct State;
  class ProgressUpdater;
  KorvUpdateResult UpdateGlassLibrary(State& s);
  // The local glass records (ID > 0) and the KORV rows, read once for the scans.
  void ReadRecords(State& s);
  std::vector<std::int32_t> GetRemovedIDs(State& s, ProgressUpdater& progress);
  std::vector<std::int32_t> GetAddedIDs(State& s, ProgressUpdater& progress);
  std::vector<std::int32_t> GetChangedIDs(State& s, ProgressUpdater& progress);
  std::vector<std::int32_t> GetConflictIDs(State& s, ProgressUpdater& progress);
  // Returns the answer to its last question (1 Yes, 0 No, 2 Yes to all; -1 when none was
  // asked); the records answered No go into the state's skipped list.
  int UpdateConflictedRecords(State& s, ProgressUpdater& progress);
  void UpdateChangedRecords(State& s, ProgressUpdater& progress);
  void AddNewRecords(State& s, ProgressUpdater& progress);
  void RemoveDeletedRecords(State& s, ProgressUpdater& progress);
  std::int32_t ImportKorvRecord(State& s, std::int32_t glassID, bool addWhenMissing);
  void ImportChromogenicStates(State& s, std::int32_t glassID, std::int32_t korvGlazingID, std::int32_t localGlazingID,
                               std::vector<std::int32_t>& processed, bool newRecord);
  void RemoveRecord(std::int32_t glassID);
  // The endings after a cancel or a failure: the transaction rolled back, the log line, the
  // closing message.
  KorvUpdateResult HandleCancel(State& s);
  KorvUpdateResult HandleDaoException(State& s, const fenrik::dao::DaoException& e);
  KorvUpdateResult HandleStdException(State& s, const std::exception& e);
  KorvUpdateResult HandleUnknownError(State& s);
  KorvUpdateResult ReportFailure(State& s, const std::string& text);
  KorvUpdateResult Finish(State& s, KorvOutcome outcome, const std::string& text);
  void Rollback(State& s);
  // The engine's dbMaxLocksPerFile back to its usual 9500 after the run raised it.
  void RestoreMaxLocks();

  fenrik::dao::DaoDatabase& m_library;
  fenrik::dao::DaoDatabase& m_korv;
  KorvUpdateQuestions m_questions;
  int m_savedChoice = 0;
};

}  // namespace librecords
