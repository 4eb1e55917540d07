/*
 * Brings the glass records of a library in line with a KORV database, as one transaction that is
 * either committed whole or rolled back. Run creates a fresh State and UpdateGlassLibrary drives
 * it: both databases are read into maps by glass ID, four scans sort the IDs into lists, the user
 * confirms, and one pass per chosen list imports or deletes records. Cancelling and errors both
 * travel as exceptions to UpdateGlassLibrary, whose handlers roll back, reset the engine's lock
 * limit and report through Finish. The callbacks in KorvUpdateQuestions are optional, and each is
 * tested before it is called.
 */
#include "mainframe/KorvUpdate.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "base/LogFile.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "libraries/GlassRS.h"
#include "libraries/P5GlazingProperties.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/PrismoImport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoRecordset.h"
#include "updater/StoredUpdateValues.h"
#include "updater/VersionNumber.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoException;
using fenrik::dao::DaoRecordset;

namespace librecords {
namespace {

// Part of the messages for a cancelled or failed update, so it belongs only on paths that have
// called Rollback first.
const char* const kRolledBack = "Changes have been rolled-back to previous state.";
const char* const kContact = "  Please contact VARN technical support at: ";

std::string Id(std::int32_t id) { return std::to_string(id); }

// The engine's lock limit during the update, and the one it is set back to. The update is one
// transaction over every glass it adds or changes, whose spectra run to thousands of rows each:
// no limit of rows may refuse an update of a real glass database, so the limit is raised as far
// as the engine goes; error 3052 is still reported as too many records at one time.
constexpr std::int32_t kUpdateMaxLocks = fenrik::dao::DaoEngine::kUnlimitedLocksPerFile;
constexpr std::int32_t kUsualMaxLocks = 9500;

// Reads a Null column as empty text, so that records can be compared without a separate Null case.
std::string Text(const DaoRecordset& rs, const char* column) {
  const auto v = rs.GetFieldValue(column);
  return v.IsNull() ? std::string() : v.AsString();
}

std::int32_t Long(const DaoRecordset& rs, const char* column, std::int32_t fallback = 0) {
  const auto v = rs.GetFieldValue(column);
  return v.IsNull() ? fallback : v.AsLong();
}

// A glass counts as KORV's own when its source starts with this prefix: "KORV v80.0" does, "My
// KORV v80.0" does not. GetChangedIDs builds the same prefix for its comparison, so the two must
// stay alike.
bool IsKorvSource(const std::string& source) { return source.rfind("KORV v", 0) == 0; }

struct LocalGlass {
  std::string name, productName, source;
};

// What the update needs of one KORV row. glazingID is the key inside the KORV database; the
// library has a GlazingID of its own for the same glass, and ImportChromogenicStates needs both.
struct KorvRow {
  std::int32_t glazingID = 0;
  std::string fileName, productName, version;
  std::int32_t checksum = 0;
};

// Thrown by a pass when the user cancelled.
struct Cancelled {};

}  // namespace

// Everything one run knows, passed by reference through the scans, passes and handlers. Run makes
// a new one each time, so nothing carries over from an earlier run.
struct KORVUpdater::State {
  std::string version;
  std::string wasOpen;  // "1" when the KORV database was open at the start
  // True from BeginTrans until the commit or rollback; Rollback does nothing while it is false.
  bool inTransaction = false;
  KorvLists lists;
  // Conflicting IDs the user chose to keep; copied to the result only once the passes are through,
  // so a cancelled run reports none.
  std::vector<std::int32_t> skipped;
  // By glass ID. ImportKorvRecord adds an entry for each glass it brings in.
  std::map<std::int32_t, LocalGlass> local;
  std::map<std::int32_t, KorvRow> korv;  // by NFRC_ID
  KorvUpdateResult result;
};

// The progress of one scan or pass: the fraction done and whether the user cancelled. A cancel
// seen on the way stops the scan or pass (it throws, and the update ends in HandleCancel).
class KORVUpdater::ProgressUpdater {
 public:
  explicit ProgressUpdater(const KorvUpdateQuestions& questions) : m_questions(questions) {}
  // A new scan or pass: its first progress line and its log line; the fraction starts at 0.
  void Begin(const char* line, const char* log) {
    AddInfoToDefaultLog(log);
    m_fraction = 0;
    Report(line);
  }
  // One of count rows or records done.
  void Step(std::size_t count) {
    // With 4 records each step adds 0.25. The max guards the division against a count of 0, and
    // Report caps the sum at 1.0 because rounding may carry it slightly over.
    m_fraction += 1.0 / static_cast<double>(std::max<std::size_t>(count, 1));
    Report("");
  }
  // Only sets the flag, without throwing; UpdateConflictedRecords throws Cancelled itself right
  // after.
  void Cancel() { m_cancelled = true; }
  bool IsCancelled() const { return m_cancelled; }

 private:
  void Report(const char* line) {
    // A progress callback that returns false asks for a cancel. Without a callback the update runs
    // on, and the flag is still checked below.
    if (m_questions.progress && !m_questions.progress(line, std::min(1.0, m_fraction))) m_cancelled = true;
    if (m_cancelled) throw Cancelled{};
  }
  // A reference to the updater's own questions, so this object must not outlive the KORVUpdater.
  const KorvUpdateQuestions& m_questions;
  double m_fraction = 0;
  bool m_cancelled = false;
};

// The program-wide database choice is changed for as long as this object lives, not just during
// Run; the destructor puts the old value back.
KORVUpdater::KORVUpdater(DaoDatabase& library, DaoDatabase& korv, KorvUpdateQuestions questions)
    : m_library(library), m_korv(korv), m_questions(std::move(questions)) {
  // Imports of this run are of the standard (KORV) database: they are marked KORV and protected.
  m_savedChoice = RunningProgram().m_iP5DBChoice;
  RunningProgram().m_iP5DBChoice = 0;
}

KORVUpdater::~KORVUpdater() { RunningProgram().m_iP5DBChoice = m_savedChoice; }

// Reads up to three whole numbers separated by dots, with missing parts as 0: "80.1" gives 80, 1,
// 0. Text after a third dot is ignored. A part that is no whole number, or is negative, gives
// nullopt.
std::optional<updater::VersionNumber> KORVUpdater::ParseVersion(const std::string& text) {
  int parts[3] = {0, 0, 0};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.', start);
    const std::string piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!updater::ParseWholeInt(piece, parts[i]) || parts[i] < 0) return std::nullopt;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return updater::VersionNumber(parts[0], parts[1], parts[2]);
}

// The versions in ascending order, which GetKorvVersion relies on to take the last as the newest.
// Null and unreadable entries are skipped rather than reported.
std::vector<updater::VersionNumber> KORVUpdater::GetKorvVersions(DaoDatabase& korv) {
  std::vector<updater::VersionNumber> versions;
  DaoRecordset rs(&korv);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT [Version_ID] FROM DatabaseInfo");
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const auto v = rs.GetFieldValue(0);
    if (v.IsNull()) continue;
    if (const auto version = ParseVersion(v.AsString())) versions.push_back(*version);
  }
  std::sort(versions.begin(), versions.end());
  return versions;
}

// Empty when no version could be read; UpdateGlassLibrary treats that as an error before it starts
// the transaction.
std::string KORVUpdater::GetKorvVersion(DaoDatabase& korv) {
  const std::vector<updater::VersionNumber> versions = GetKorvVersions(korv);
  return versions.empty() ? "" : versions.back().ToString();
}

// Fills the two maps that the scans compare. The KORV side is keyed by NFRC_ID, the number used as
// the library's glass ID; should two rows share one, the later row read replaces the earlier.
void KORVUpdater::ReadRecords(State& s) {
  {
    DaoRecordset rs(&m_library);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT [ID],[Name],[ProductName],[Source] FROM Glass WHERE ID > 0 ORDER BY ID");
    for (; !rs.IsEOF(); rs.MoveNext())
      s.local[Long(rs, "ID")] = {Text(rs, "Name"), Text(rs, "ProductName"), Text(rs, "Source")};
  }
  CP5GlazingProperties rs(&m_korv, true);
  rs.Open();
  for (; !rs.IsEOF(); rs.MoveNext())
    s.korv[rs.m_NFRC_ID] = {rs.m_GlazingID, rs.m_FileName, rs.m_ProductName, rs.m_Database_Version, rs.m_KORV_CheckSum};
  rs.Close();
}

// KORV glass records that KORV no longer has.
std::vector<std::int32_t> KORVUpdater::GetRemovedIDs(State& s, ProgressUpdater& progress) {
  std::vector<std::int32_t> ids;
  progress.Begin("Getting records to remove.", "Starting to get IDs of records removed from KORV.");
  for (const auto& [id, glass] : s.local) {
    if (IsKorvSource(glass.source) && !s.korv.count(id)) ids.push_back(id);
    progress.Step(s.local.size());
  }
  return ids;
}

// KORV rows the library has no glass record for.
std::vector<std::int32_t> KORVUpdater::GetAddedIDs(State& s, ProgressUpdater& progress) {
  std::vector<std::int32_t> ids;
  progress.Begin("Getting records to add.", "Starting to get IDs added to KORV.");
  for (const auto& [id, row] : s.korv) {
    if (!s.local.count(id)) ids.push_back(id);
    progress.Step(s.korv.size());
  }
  return ids;
}

// KORV glass records whose version, optical-data checksum or product name differs from KORV's.
std::vector<std::int32_t> KORVUpdater::GetChangedIDs(State& s, ProgressUpdater& progress) {
  std::vector<std::int32_t> ids;
  progress.Begin("Getting records to update.", "Starting to get changed KORV records.");
  for (const auto& [id, glass] : s.local) {
    const auto it = s.korv.find(id);
    if (IsKorvSource(glass.source) && it != s.korv.end()) {
      // The recordset is not opened here; setting m_ID tells it which glass is meant.
      CGlassRS rs(&m_library);
      rs.m_ID = id;
      // The checks stop at the first difference, so the checksum is calculated only for a glass
      // whose version matches already. A source "KORV v80.0" against KORV version "81.0" counts as
      // changed without it.
      const bool changed = glass.source != "KORV v" + it->second.version ||
                           rs.CalcChecksum() != it->second.checksum || glass.productName != it->second.productName;
      if (changed) ids.push_back(id);
    }
    progress.Step(s.local.size());
  }
  return ids;
}

// User-made glass records under an ID that KORV uses.
std::vector<std::int32_t> KORVUpdater::GetConflictIDs(State& s, ProgressUpdater& progress) {
  std::vector<std::int32_t> ids;
  progress.Begin("Finding conflicts.", "Starting to get record IDs to prompt about.");
  for (const auto& [id, glass] : s.local) {
    if (!IsKorvSource(glass.source) && s.korv.count(id)) ids.push_back(id);
    progress.Step(s.local.size());
  }
  return ids;
}

namespace {
bool Contains(const std::vector<std::int32_t>& list, std::int32_t id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}
}  // namespace

// Replaces user-made glasses by KORV's, asking about each until the user answers yes to all.
// Returns the last answer, or -1 when no question was put.
int KORVUpdater::UpdateConflictedRecords(State& s, ProgressUpdater& progress) {
  progress.Begin("Updating Conflicted Records", "Starting to update conflicted KORV records.");
  // Glasses already imported during this pass as a chromogenic state of another glass. This loop
  // only reads the list; it is handed to ImportChromogenicStates to be filled.
  std::vector<std::int32_t> processed;
  bool yesToAll = false;
  int answer = -1;
  for (std::int32_t id : s.lists.conflicts) {
    if (!s.local.count(id) || !s.korv.count(id) || Contains(processed, id)) continue;
    if (!yesToAll) {
      const LocalGlass& mine = s.local[id];
      const KorvRow& theirs = s.korv[id];
      const std::string question = "The user-created glass layer listed below conflicts with the KORV.\n\nExisting: " +
                                   Id(id) + " " + mine.name + " " + mine.productName + "\n\nReplace with: " + Id(id) +
                                   " " + theirs.fileName + " " + theirs.productName;
      // Below 0 cancels the whole update, 0 keeps the user's glass, 2 replaces this one and the
      // rest without asking, and another positive answer replaces just this one. With no callback
      // the answer is 0, so user-made glasses are never overwritten unasked.
      answer = m_questions.askConflict ? m_questions.askConflict(question) : 0;
      if (answer < 0) {
        progress.Cancel();
        throw Cancelled{};
      }
      if (answer == 0) {
        s.skipped.push_back(id);
        progress.Step(s.lists.conflicts.size());
        continue;
      }
      if (answer == 2) yesToAll = true;
    }
    // The glass comes before its states, because ImportChromogenicStates needs the local GlazingID
    // this returns and does nothing when the glass is absent.
    const std::int32_t glazing = ImportKorvRecord(s, id, false);
    ImportChromogenicStates(s, id, s.korv[id].glazingID, glazing, processed, false);
    progress.Step(s.lists.conflicts.size());
  }
  return answer;
}

// The same import as for conflicts, without a question, since these records are KORV's own. The
// list of processed glasses starts empty again, so it covers this pass only.
void KORVUpdater::UpdateChangedRecords(State& s, ProgressUpdater& progress) {
  progress.Begin("Updating Changed Records", "Starting to update changed KORV records.");
  std::vector<std::int32_t> processed;
  for (std::int32_t id : s.lists.changed) {
    if (!s.local.count(id) || !s.korv.count(id) || Contains(processed, id)) continue;
    const std::int32_t glazing = ImportKorvRecord(s, id, false);
    ImportChromogenicStates(s, id, s.korv[id].glazingID, glazing, processed, false);
    progress.Step(s.lists.changed.size());
  }
}

// Differs from the other import passes in that a missing record may be created, and in that there
// are no old chromogenic references to clear first.
void KORVUpdater::AddNewRecords(State& s, ProgressUpdater& progress) {
  progress.Begin("Adding New Records", "Starting to add new KORV records.");
  std::vector<std::int32_t> processed;
  for (std::int32_t id : s.lists.added) {
    if (!s.korv.count(id) || Contains(processed, id)) continue;
    const std::int32_t glazing = ImportKorvRecord(s, id, true);
    ImportChromogenicStates(s, id, s.korv[id].glazingID, glazing, processed, true);
    progress.Step(s.lists.added.size());
  }
}

void KORVUpdater::RemoveDeletedRecords(State& s, ProgressUpdater& progress) {
  progress.Begin("Removing Deleted Records", "Starting to delete records removed from KORV.");
  for (std::int32_t id : s.lists.removed) {
    RemoveRecord(id);
    progress.Step(s.lists.removed.size());
  }
}

// Imports the KORV row of glassID over the library's record (added when missing and asked
// to). The local GlazingID; throws when the import failed, so that the whole update is rolled
// back rather than left with a half-imported record.
std::int32_t KORVUpdater::ImportKorvRecord(State& s, std::int32_t glassID, bool addWhenMissing) {
  // The same ID is passed twice because a KORV glass keeps its NFRC_ID as its ID in the library.
  const std::int32_t glazing = ImportOpticalRecord(m_library, m_korv, glassID, glassID, addWhenMissing);
  // The entry marks the ID as present; its names and source stay empty.
  if (!s.local.count(glassID)) s.local[glassID] = {};
  return glazing;
}

// The chromogenic states of a KORV glass: each state that is another glass is imported (once
// per pass) and the library's Chromogenics rows are written for the glass. Any error fails the
// update.
void KORVUpdater::ImportChromogenicStates(State&, std::int32_t glassID, std::int32_t korvGlazingID,
                                          std::int32_t localGlazingID, std::vector<std::int32_t>& processed,
                                          bool newRecord) {
  if (!RecordExists(m_library, kLibGlass, glassID)) return;
  // An existing glass may still have references from its previous import. They are deleted before
  // the new rows are written, so that old and new ones do not mix.
  if (!newRecord) {
    CGlassRS glass(&m_library);
    glass.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM Glass WHERE ID=" + Id(glassID));
    glass.m_ID = glassID;
    glass.DeleteChromogenicReferences();
    glass.Close();
  }
  ImportChromogenicStateRows(m_library, m_korv, glassID, korvGlazingID, localGlazingID, processed);
}

// Removes a withdrawn KORV glass with its chromogenic references and optical data. Errors fail
// the update.
void KORVUpdater::RemoveRecord(std::int32_t glassID) {
  CGlassRS glass(&m_library);
  glass.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM Glass WHERE ID=" + Id(glassID));
  // A glass that is already gone is no error; the pass goes on with the next.
  if (glass.IsEOF()) return;
  glass.m_ID = glassID;
  // The dependent data goes first and the Glass row last, after the recordset on that row is
  // closed.
  glass.DeleteChromogenicReferences();
  glass.DeleteOpticalData(glassID);
  glass.Close();
  m_library.Execute("DELETE FROM Glass WHERE ID=" + Id(glassID), fenrik::dao::dbFailOnError);
}

// May be called at any point: without an open transaction it does nothing, so the handlers need
// not know how far the run got.
void KORVUpdater::Rollback(State& s) {
  if (!s.inTransaction) return;
  // Cleared before the attempt, so that a failing rollback is not tried twice. Its exception is
  // swallowed so that the handler can still reset the lock limit and report the original error.
  s.inTransaction = false;
  try {
    m_library.Rollback();
  } catch (const DaoException&) {
  }
}

// Sets the fixed usual limit, not the value that was in force before the update. Each way out of
// UpdateGlassLibrary has to pass through here.
void KORVUpdater::RestoreMaxLocks() {
  fenrik::dao::DaoEngine::SetOption(fenrik::dao::dbMaxLocksPerFile, kUsualMaxLocks);
}

// The last step of each outcome. The callers end the transaction and reset the lock limit first,
// so neither is held while the message is shown.
KorvUpdateResult KORVUpdater::Finish(State& s, KorvOutcome outcome, const std::string& text) {
  s.result.outcome = outcome;
  s.result.message = text;
  if (m_questions.message) m_questions.message(text);
  return s.result;
}

// Reached when a progress or conflict callback asks to stop, or when the confirm callback returns
// no choices.
KorvUpdateResult KORVUpdater::HandleCancel(State& s) {
  Rollback(s);
  AddInfoToDefaultLog("Update was canceled.  Database was open = " + s.wasOpen);
  RestoreMaxLocks();
  return Finish(s, KorvOutcome::Cancelled, std::string("Update canceled.  ") + kRolledBack);
}

// The common end of the three error handlers, which differ only in what they log and in the text
// they pass.
KorvUpdateResult KORVUpdater::ReportFailure(State& s, const std::string& text) {
  Rollback(s);
  RestoreMaxLocks();
  return Finish(s, KorvOutcome::Failed, text);
}

KorvUpdateResult KORVUpdater::HandleDaoException(State& s, const DaoException& e) {
  AddInfoToDefaultLog("CDaoException thrown in KORV update.  Database was open = " + s.wasOpen +
                      " m_lErrorCode = " + std::to_string(e.Code()) + " m_strDescription = " + e.Description() +
                      " Source: " + e.Source());
  // Too many locks for one transaction has a message of its own.
  if (e.Code() == 3052)
    return ReportFailure(s, std::string("Error trying to update KORV. Exceeded maximum number of KORV records that can "
                                        "be updated at one time.  ") +
                                kRolledBack + kContact + updater::SupportAddress());
  return ReportFailure(s, "Error trying to update KORV.  Error: " + e.Description() + " Source: " + e.Source() + " " +
                              kRolledBack + kContact + updater::SupportAddress());
}

KorvUpdateResult KORVUpdater::HandleStdException(State& s, const std::exception& e) {
  AddInfoToDefaultLog("std::exception thrown in KORV update.  Database was open = " + s.wasOpen + " what = " + e.what());
  return ReportFailure(s, std::string("Error trying to update KORV.  ") + e.what() + "  " + kRolledBack + kContact +
                              updater::SupportAddress());
}

KorvUpdateResult KORVUpdater::HandleUnknownError(State& s) {
  AddInfoToDefaultLog("Unknown error in KORV update.  Database was open = " + s.wasOpen);
  return ReportFailure(s, std::string("Error trying to update KORV.  ") + kRolledBack + kContact +
                              updater::SupportAddress());
}

KorvUpdateResult KORVUpdater::UpdateGlassLibrary(State& s) {
  AddInfoToDefaultLog("Starting to update local database to KORV.");
  s.wasOpen = m_korv.IsOpen() ? "1" : "0";
  try {
    // Read before the transaction starts; it also appears in the confirmation and in the closing
    // messages.
    s.version = GetKorvVersion(m_korv);
    s.result.version = s.version;
    if (s.version.empty())
      throw std::runtime_error("The KORV database holds no version number (table DatabaseInfo, column Version_ID).");
    // Raised before BeginTrans, so that the whole transaction runs under the higher limit.
    fenrik::dao::DaoEngine::SetOption(fenrik::dao::dbMaxLocksPerFile, kUpdateMaxLocks);
    m_library.BeginTrans();
    s.inTransaction = true;
    ReadRecords(s);
    ProgressUpdater progress(m_questions);
    s.lists.removed = GetRemovedIDs(s, progress);
    s.lists.added = GetAddedIDs(s, progress);
    s.lists.changed = GetChangedIDs(s, progress);
    s.lists.conflicts = GetConflictIDs(s, progress);
    // The result keeps the lists as found, whatever the user then chooses to apply.
    s.result.lists = s.lists;
    if (s.lists.Empty()) {
      // Only the scans have run so far, so the transaction is ended without a commit.
      Rollback(s);
      RestoreMaxLocks();
      return Finish(s, KorvOutcome::UpToDate,
                    "Your glass library is up to date (" + s.version + ").  No updates need to be performed.");
    }
    // The default when there is no confirm callback; an answer from the callback replaces it
    // entirely.
    KorvChoices choices{!s.lists.added.empty(), !s.lists.changed.empty(), !s.lists.removed.empty()};
    if (m_questions.confirm) {
      const auto answer = m_questions.confirm(s.version, s.lists);
      if (!answer) throw Cancelled{};
      choices = *answer;
    }
    // The specular-matrix flag stays off while the records are imported.
    struct SpecularScope {
      // The old value is stored before the constructor body clears the flag. The destructor
      // restores it on every way out of the try block, exceptions included, and before a handler
      // runs.
      bool saved = thePreferences.SpecularMatrixOpticalCalc;
      SpecularScope() { thePreferences.SpecularMatrixOpticalCalc = false; }
      ~SpecularScope() { thePreferences.SpecularMatrixOpticalCalc = saved; }
    } specular;
    if (choices.update) {
      UpdateConflictedRecords(s, progress);
      UpdateChangedRecords(s, progress);
    }
    if (choices.add) AddNewRecords(s, progress);
    if (choices.remove) RemoveDeletedRecords(s, progress);
    s.result.skipped = s.skipped;
    // If the commit throws, inTransaction is still true and the handler rolls back.
    m_library.CommitTrans();
    s.inTransaction = false;
    RestoreMaxLocks();
    std::string text = "Local database successfully updated to KORV version " + s.version + ".\n\n";
    if (choices.add) text += std::to_string(s.lists.added.size()) + " records added \n";
    if (choices.remove) text += std::to_string(s.lists.removed.size()) + " records removed \n";
    // With 5 conflicts, 2 of them skipped, and 10 changed records this reads 13 updated and 2
    // skipped. The subtraction cannot go below zero, as skipped holds only IDs from the conflict
    // list, each once.
    if (choices.update)
      text += std::to_string(s.lists.conflicts.size() - s.skipped.size() + s.lists.changed.size()) +
              " records updated, and " + std::to_string(s.skipped.size()) + " records skipped.";
    return Finish(s, KorvOutcome::Updated, text);
  } catch (const Cancelled&) {
    return HandleCancel(s);
  } catch (const DaoException& e) {
    return HandleDaoException(s, e);
  } catch (const std::exception& e) {
    return HandleStdException(s, e);
  } catch (...) {
    return HandleUnknownError(s);
  }
}

KorvUpdateResult KORVUpdater::Run() {
  State s;
  KorvUpdateResult result = UpdateGlassLibrary(s);
  AddInfoToDefaultLog("Exiting KORV update.");
  return result;
}

}  // namespace librecords
