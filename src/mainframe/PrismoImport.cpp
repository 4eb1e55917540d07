/*
 * Brings optical-data records into the library in two layers. RunPrismoImport works through a
 * queue of NFRC_IDs, settles the library ID and the overwrite questions, and gives each record a
 * transaction; ImportOpticalRecord and ImportChromogenicStateRows write inside it and report
 * trouble by throwing or returning false, so undoing is left to their caller. The two public entry
 * points differ only in the OpticalRecordKind they build. The database opener and the
 * shade-material maker are registered hooks kept in function-local statics, and the maker has to
 * be registered before shade materials are imported.
 */
#include "mainframe/PrismoImport.h"

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "database/F5Database.h"
#include "libraries/GlassRS.h"
#include "libraries/P5GlazingProperties.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoRecordset.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoRecordset;
using fenrik::dao::DaoVariant;

namespace librecords {
namespace {

const StringTableRegistrar kPrismoImportTexts = {
    {238, "Importing Prismo 5 data..."},
    {32786, "You need to define an ID for Prismo User database records."},
};

std::string Id(std::int32_t id) { return std::to_string(id); }

// The NFRC_ID of the source row with GlazingID glazingID (-1 when there is none).
std::int32_t NfrcOfGlazing(DaoDatabase& source, std::int32_t glazingID) {
  DaoRecordset rs(&source);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT NFRC_ID FROM GlazingProperties WHERE GlazingID=" + Id(glazingID));
  return rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? -1 : rs.GetFieldValue(0).AsLong();
}

// The reverse of NfrcOfGlazing. A missing row and a Null both give -1, so callers test for a
// negative value; nothing orders the query, so with several matching rows the first one returned
// counts.
std::int32_t GlazingOfNfrc(DaoDatabase& source, std::int32_t nfrc) {
  DaoRecordset rs(&source);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT GlazingID FROM GlazingProperties WHERE NFRC_ID=" + Id(nfrc));
  return rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? -1 : rs.GetFieldValue(0).AsLong();
}

// The static is built on first call, so a registration made during program start-up finds it
// ready. It is returned by reference because the setter assigns through it.
std::function<bool()>& OpticalDatabaseOpener() {
  static std::function<bool()> opener;
  return opener;
}

ShadeMaterialRecordsetMaker& ShadeMaterialMaker() {
  static ShadeMaterialRecordsetMaker maker;
  return maker;
}

}  // namespace

// An empty function takes the registration back: OpenOpticalDatabase tests it before use and falls
// back to the configured path.
void SetOpticalDatabaseOpener(std::function<bool()> opener) { OpticalDatabaseOpener() = std::move(opener); }

bool OpenOpticalDatabase() {
  if (OpticalDatabaseOpener()) return OpticalDatabaseOpener()();
  CF5Database& prismo = GetPrismoDatabase();
  try {
    // An open database is closed first because the choice or the path may have changed since it
    // was opened.
    if (prismo.IsOpen()) prismo.Close();
    // Choice 0 is the standard database, opened with the connect string; any other choice is the
    // user database, opened with an empty one.
    const bool standard = RunningProgram().m_iP5DBChoice == 0;
    prismo.Open(2, RunningProgram().GetPrismoDatabasePath(), false, false, standard ? GetPrismoConnectString() : "");
  } catch (const std::exception& e) {
    AddInfoToDefaultLog(std::string("The PRISMO database cannot be opened: ") + e.what());
    return false;
  }
  return true;
}

void SetShadeMaterialRecordsetMaker(ShadeMaterialRecordsetMaker maker) { ShadeMaterialMaker() = std::move(maker); }

// Writes in several steps without a transaction of its own, so a throw can leave the row added or
// its Specularity changed; the caller must roll back. Order matters: the library row must exist
// and carry its Specularity before the recordset opens on it and the optical values are
// calculated.
std::int32_t ImportOpticalRecord(DaoDatabase& target, DaoDatabase& source, std::int32_t nfrc, std::int32_t id,
                                 bool addWhenMissing, const OpticalRecordKind& kind) {
  const std::string table = LibraryMainTable(kind.type);
  std::unique_ptr<CGlassRS> record;
  if (kind.type == kLibGlass) record = std::make_unique<CGlassRS>(&target);
  else if (kind.type == kLibShadeMaterial && ShadeMaterialMaker()) record = ShadeMaterialMaker()(&target);
  // Reached for any other library type, and for shade materials while no maker is registered.
  // Nothing has been written at this point.
  if (!record) throw std::runtime_error("Records of this library cannot be imported from an optical-data database.");
  if (addWhenMissing && !RecordExists(target, kind.type, id)) {
    // From the template record, so that the new record holds every value a calculation reads.
    if (!RecordExists(target, kind.type, -1) || DuplicateLibraryRecord(target, kind.type, -1, id, false) != id)
      target.Execute("INSERT INTO [" + table + "] (ID, Status) VALUES (" + Id(id) + ", 0)", fenrik::dao::dbFailOnError);
  }
  // Before the optical values are calculated: a diffusing material is calculated as one.
  if (kind.specularity >= 0)
    target.Execute("UPDATE [" + table + "] SET Specularity=" + Id(kind.specularity) + " WHERE ID=" + Id(id),
                   fenrik::dao::dbFailOnError);
  CP5GlazingProperties row(&source, true);
  row.m_strFilter = "NFRC_ID=" + Id(nfrc);
  row.Open();
  if (!row.FindByID(nfrc, false)) throw std::runtime_error("There is no optical record " + Id(nfrc) + ".");
  CGlassRS& rs = *record;
  rs.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM [" + table + "] WHERE ID=" + Id(id));
  // With addWhenMissing false, a library record that does not exist is noticed here.
  if (rs.IsEOF()) throw std::runtime_error("Record " + Id(id) + " is missing.");
  const std::int32_t glazingID = rs.ImportOpticalData(&row, true, &source, true, &target, true, id);
  row.Close();
  // The result has three ranges: 0 means the import failed, a negative value that the calculation
  // from the spectra failed, and a positive value is the library GlazingID returned below.
  if (glazingID == 0) throw std::runtime_error("The optical data of record " + Id(nfrc) + " could not be imported.");
  if (glazingID < 0)
    throw std::runtime_error("The optical properties of record " + Id(nfrc) + " could not be calculated from its spectra.");
  // The back record is looked up by NFRC_ID in the source, and rs must still be open on the
  // fritted glass when its data are applied.
  if (kind.backSource >= 0) {
    if (GlazingOfNfrc(source, kind.backSource) < 0)
      throw std::runtime_error("There is no optical record " + Id(kind.backSource) + " for the back transmittance.");
    rs.ValidateSpectralData(kind.backSource, true, &source, &target, true);
  }
  rs.Close();
  return glazingID;
}

bool ImportChromogenicStateRows(DaoDatabase& target, DaoDatabase& source, std::int32_t glassID,
                                std::int32_t sourceGlazingID, std::int32_t localGlazingID,
                                std::vector<std::int32_t>& processed,
                                const std::function<bool(std::int32_t stateID)>& mayOverwrite) {
  struct StateRow {
    std::int32_t index, glzID;
    DaoVariant value, type;
  };
  // All rows are read before any is written, so the snapshot on source is closed by the time the
  // loop imports state glasses from the same database.
  std::vector<StateRow> states;
  {
    DaoRecordset rs(&source);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "Select * from Chromogenics where ParentID=" + Id(sourceGlazingID) + " order by [Index]");
    for (; !rs.IsEOF(); rs.MoveNext())
      states.push_back({rs.GetFieldValue("Index").AsLong(), rs.GetFieldValue("GlzID").AsLong(),
                        rs.GetFieldValue("PropertyValue"), rs.GetFieldValue("PropertyType")});
  }
  // The ParentID of the rows written. It changes when state 0 is a different glass, which is why
  // the rows are read in Index order. With localGlazingID 40, a state 0 imported as glazing 41 and
  // a state 1 as 42, the rows are (ParentID 41, GlzID 41) and (41, 42).
  std::int32_t parentGlazing = localGlazingID;
  for (const StateRow& st : states) {
    // Stays the glass's own glazing when the state has the ID glassID or its GlzID leads to no
    // NFRC_ID.
    std::int32_t stateGlazing = localGlazingID;
    const std::int32_t stateGlass = NfrcOfGlazing(source, st.glzID);
    if (stateGlass >= 0 && stateGlass != glassID) {
      // Asked once per glass: one already in processed was accepted for an earlier state of this
      // call. A refusal returns with the earlier states already written, so the caller has to roll
      // back.
      if (mayOverwrite && RecordExists(target, kLibGlass, stateGlass) &&
          std::find(processed.begin(), processed.end(), stateGlass) == processed.end() && !mayOverwrite(stateGlass))
        return false;
      if (std::find(processed.begin(), processed.end(), stateGlass) == processed.end()) processed.push_back(stateGlass);
      stateGlazing = ImportOpticalRecord(target, source, stateGlass, stateGlass, true);
      if (st.index == 0) parentGlazing = stateGlazing;
    }
    // Removes a row left from an earlier import, so that a parent keeps one row per Index.
    target.Execute("DELETE FROM Chromogenics WHERE ParentID=" + Id(parentGlazing) + " AND [Index]=" + Id(st.index),
                   fenrik::dao::dbFailOnError);
    DaoRecordset rs(&target);
    // The condition matches no row; the recordset serves only to add one.
    rs.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM Chromogenics WHERE 1=0");
    rs.AddNew();
    rs.SetFieldValue("ParentID", DaoVariant(parentGlazing));
    rs.SetFieldValue("Index", DaoVariant(static_cast<std::int16_t>(st.index)));
    rs.SetFieldValue("GlzID", DaoVariant(stateGlazing));
    rs.SetFieldValue("PropertyValue", st.value);
    rs.SetFieldValue("PropertyType", st.type);
    rs.Update();
  }
  return true;
}

namespace {

// The import of records ids as records of kind (a fritted glass when kind names its back
// source: then only the first record).
PrismoImportResult RunPrismoImport(DaoDatabase& target, DaoDatabase& prismo, const std::vector<std::int32_t>& ids,
                                   CopyQuestions questions, const OpticalRecordKind& kind) {
  const bool frit = kind.backSource >= 0;
  const std::string table = LibraryMainTable(kind.type);
  if (!questions.askOverwrite)
    questions.askOverwrite = [](const std::string& q) { return AskYesNo(q, true, true); };
  // Accepting the proposal means that, without a question handler, the first record from the user
  // database keeps its NFRC_ID.
  if (!questions.askNewID)
    questions.askNewID = [](int, const std::string&, std::int32_t proposed) { return proposed; };
  PrismoImportResult result;
  const bool userDatabase = RunningProgram().m_iP5DBChoice != 0;
  // Grows during the loop when parent glazings are appended, so it is walked by index; iterators
  // would not survive a reallocation.
  std::vector<std::int32_t> queue = ids;
  std::set<std::int32_t> done;  // NFRC_IDs of this run, the state glasses included
  bool overwriteChoice = false;
  // The last library ID used or passed over; negative until then. In the user database, three
  // records with the answer 20000 for the first get 20000, 20001 and 20002.
  std::int32_t lastID = -1;
  ProgressDlg* progress = ids.size() > 1 && !frit ? theProgressDlg : nullptr;
  if (progress) {
    progress->StartId(238, 0, static_cast<int>(ids.size()));
    progress->SetLine1(LoadResString(238));
  }
  for (std::size_t i = 0; i < queue.size(); ++i) {
    PumpMessages();
    if (progress && progress->IsCancelled()) {
      result.stopped = true;
      break;
    }
    const std::int32_t nfrc = queue[i];
    // Catches an NFRC_ID chosen twice, a glass that already came in as a state, and a parent
    // queued by several of its states.
    if (done.count(nfrc)) continue;
    const std::int32_t sourceGlazing = GlazingOfNfrc(prismo, nfrc);
    if (sourceGlazing < 0) continue;  // not in the optical-data database: skipped
    std::int32_t id = nfrc;
    if (userDatabase) {
      id = lastID < 0 ? questions.askNewID(kind.type, LoadResString(32786), nfrc) : lastID + 1;
      if (id < 0) {
        result.stopped = true;
        break;
      }
    }
    if (progress) progress->SetLine4("ID = " + Id(id));
    // Glass and shade material records share optical data by ID, so taking an ID of the other
    // table would touch that record's data. The number is passed over, not offered again.
    if (OpticalDataIDUsedElsewhere(target, table, id)) {
      ShowMessage(kind.type == kLibGlass
                      ? "Glass " + Id(id) + " is not imported: a shade material of the library has that ID."
                      : "Shade material " + Id(id) + " is not imported: a glass of the library has that ID.");
      lastID = id;
      continue;
    }
    // Read before the import adds the record, because the clean-up of old chromogenic references
    // below needs the earlier state.
    const bool existed = RecordExists(target, kind.type, id);
    if (existed && !overwriteChoice) {
      // A negative answer ends the run, 0 skips this record alone and uses up its ID, and a
      // positive one overwrites.
      const int answer = questions.askOverwrite(LoadResString(224) + " " + Id(id) + " " + LoadResString(32814));
      if (answer < 0) {
        result.stopped = true;
        break;
      }
      if (answer == 0) {
        lastID = id;
        continue;
      }
    }
    const fenrik::dao::LockLimitForRun wholeRecord(&target);
    // From here each way out of the iteration must commit or roll back, or the next BeginTrans
    // would start inside an open transaction.
    target.BeginTrans();
    try {
      const std::int32_t glazing = ImportOpticalRecord(target, prismo, nfrc, id, true, kind);
      // Chromogenic states belong to glass layers only.
      const bool isGlass = kind.type == kLibGlass;
      // An overwritten glass may have been chromogenic before. Its old references go first, ahead
      // of the state rows written below.
      if (existed && isGlass) {
        CGlassRS glass(&target);
        glass.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM Glass WHERE ID=" + Id(id));
        glass.m_ID = id;
        glass.DeleteChromogenicReferences();
        glass.Close();
      }
      // asState holds the rows where this glazing is a state of some product, ownStates those
      // where it is the parent. A glazing found in both is treated as a parent.
      DaoRecordset asState(&prismo);
      asState.Open(fenrik::dao::dbOpenSnapshot, "Select * from Chromogenics where GlzID=" + Id(sourceGlazing));
      DaoRecordset ownStates(&prismo);
      ownStates.Open(fenrik::dao::dbOpenSnapshot, "Select * from Chromogenics where ParentID=" + Id(sourceGlazing));
      bool statesWritten = true;
      if (isGlass && ownStates.IsEOF() && !asState.IsEOF()) {
        // A chosen state brings its parent glazing after the chosen records.
        const std::int32_t parent = NfrcOfGlazing(prismo, asState.GetFieldValue("ParentID").AsLong());
        // If 901 and 902 are both chosen states of 900, the queue becomes 901, 902, 900, 900, and
        // the second 900 is skipped once the first is in done.
        if (parent >= 0 && parent != nfrc && !done.count(parent)) queue.push_back(parent);
      } else if (isGlass && !ownStates.IsEOF()) {
        std::vector<std::int32_t> states;
        statesWritten = ImportChromogenicStateRows(target, prismo, id, sourceGlazing, glazing, states,
                                                   [&](std::int32_t stateID) {
                                                     // Glasses already brought in by this run are
                                                     // rewritten without a question, as happens when a
                                                     // parent follows its chosen states.
                                                     if (overwriteChoice || done.count(stateID)) return true;
                                                     return questions.askOverwrite(LoadResString(224) + " " + Id(stateID) +
                                                                                   " " + LoadResString(32814)) > 0;
                                                   });
        for (std::int32_t s : states) done.insert(s);
        // From the first state glass on, existing records are taken without asking.
        if (statesWritten && !states.empty()) overwriteChoice = true;
      }
      asState.Close();
      ownStates.Close();
      // A refused state glass undoes the whole record, but the run goes on with the next one.
      if (!statesWritten) {
        target.Rollback();
        lastID = id;
        continue;
      }
      target.CommitTrans();
      // done is keyed by the source's NFRC_ID, result.imported lists library IDs; with the user
      // database the two can differ.
      done.insert(nfrc);
      result.imported.push_back(id);
      lastID = id;
      // Also keeps a parent glazing queued above from being imported with a fritted glass.
      if (frit) break;
    } catch (const std::exception& e) {
      // The rollback may itself throw; that is swallowed so that the message below still reports
      // the original error.
      try {
        target.Rollback();
      } catch (const fenrik::dao::DaoException&) {
      }
      ShowMessage("Record " + Id(nfrc) + " of " + prismo.GetName() + " could not be imported; nothing of it was kept. " +
                  e.what());
      result.stopped = true;
      break;
    }
    // Queued parents lie beyond the range given to the window: with three chosen records and one
    // parent, the fourth pass stays at 3.
    if (progress) progress->SetPos(static_cast<int>(std::min(i + 1, ids.size())));
  }
  if (progress) {
    progress->SetLine4("");
    progress->Hide();
  }
  // Forgets a yes-to-all answer, so that it does not carry over to the next run. Stopped runs
  // leave the loop by break and so pass here too.
  ResetYesToAll();
  return result;
}

}  // namespace

PrismoImportResult ImportRecordsFromPrismo(DaoDatabase& target, DaoDatabase& prismo,
                                           const std::vector<std::int32_t>& ids, CopyQuestions questions, int type) {
  OpticalRecordKind kind;
  kind.type = type;
  if (type == kLibShadeMaterial) kind.specularity = 1;
  return RunPrismoImport(target, prismo, ids, std::move(questions), kind);
}

// The type stays the default, glass. backLayer must not be negative: a backSource of 0 or more is
// what makes RunPrismoImport treat the record as a fritted glass.
PrismoImportResult ImportFritFromPrismo(DaoDatabase& target, DaoDatabase& prismo, std::int32_t frit,
                                        std::int32_t backLayer, CopyQuestions questions) {
  OpticalRecordKind kind;
  kind.specularity = 5;
  kind.backSource = backLayer;
  return RunPrismoImport(target, prismo, {frit}, std::move(questions), kind);
}

}  // namespace librecords
