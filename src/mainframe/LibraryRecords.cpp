/*
 * Copies, creates and deletes library records together with the rows that belong to them in child,
 * result and optical tables. DuplicateLibraryRecord and DeleteLibraryRecord wrap their work in
 * RunWhole, so a failure undoes the whole command; the row work is done by DuplicateRecordRows and
 * DeleteRecordRows, which count on that transaction being open. Source ID -1 is the template of a
 * new record: its copy gets extra steps, such as references pointed at records the library holds.
 * A deletion collects the record's users first and marks their results out of date afterwards.
 * Kalde file import and the currency checks registered by library type stand apart from this path.
 */
#include "mainframe/LibraryRecords.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "base/DrawingColors.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Utilities.h"
#include "database/F5DaoRecordset.h"
#include "database/ShadingLayerServices.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GlassRS.h"
#include "mainframe/GapPropertiesTable.h"
#include "mainframe/LibraryTableInfo.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoRecordset.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoRecordset;
using fenrik::dao::DaoVariant;

namespace librecords {
namespace {

std::string Id(std::int32_t id) { return std::to_string(id); }

// Declared here and defined in a later block of the unnamed namespace, because DeleteLibraryRecord
// calls it before its body appears.
void DeleteRecordRows(DaoDatabase& db, int type, std::int32_t id);

// Windows and glazing systems keep one row per state under the same ID, told apart by
// ChromicsIndex. For them the ID alone matches several rows, so code that wants one record has to
// name the state as well.
bool HasStates(int type) { return type == kLibWindow || type == kLibGlzSys; }

// The WHERE condition of one library record (state 0 for the tables with states).
std::string KeyWhere(int type, std::int32_t id) {
  // A window with ID 7 gives "[ID]=7 AND [ChromicsIndex]=0", a glass with ID 7 just "[ID]=7".
  // Deletions that must reach every state use the bare ID instead of this condition.
  return "[ID]=" + Id(id) + (HasStates(type) ? " AND [ChromicsIndex]=0" : "");
}

// There is no test for the table itself, unlike in Delete and CopyRows. Callers that work with a
// table some libraries may lack ask HasTable first.
bool Exists(DaoDatabase& db, const std::string& table, const std::string& where) {
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "] WHERE " + where);
  return !rs.IsEOF();
}

// A table the library lacks counts as having nothing to delete, so callers can list optional
// result tables freely. The condition is pasted in as it stands and must not be empty.
void Delete(DaoDatabase& db, const std::string& table, const std::string& where) {
  if (!db.HasTable(table)) return;
  db.Execute("DELETE FROM [" + table + "] WHERE " + where);
}

// Copies the rows of table that match where (keyed by keyColumn = srcID) to keyColumn = newID.
// sets: extra column values of every copy.
void CopyRows(DaoDatabase& db, const std::string& table, const std::string& keyColumn, std::int32_t srcID,
              std::int32_t newID, const std::string& extraWhere = "",
              const std::vector<std::pair<std::string, DaoVariant>>& sets = {}) {
  if (!db.HasTable(table)) return;
  // The source is a snapshot, so its set of rows is fixed before the first insert and rows added
  // through dst do not turn up in the loop.
  DaoRecordset src(&db);
  src.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "] WHERE [" + keyColumn + "]=" + Id(srcID) +
                                            (extraWhere.empty() ? "" : " AND " + extraWhere));
  if (src.IsEOF()) return;
  DaoRecordset dst(&db);
  dst.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM [" + table + "] WHERE [" + keyColumn + "]=" + Id(newID));
  for (; !src.IsEOF(); src.MoveNext()) {
    dst.AddNew();
    for (int i = 0; i < src.GetFieldCount(); ++i) {
      const auto& info = src.GetFieldInfo(i);
      if (dst.GetFieldIndex(info.name) < 0) continue;
      // The engine numbers these columns itself; carrying the source's number over would give two
      // rows the same value.
      if (dst.GetFieldInfo(info.name).autoIncrement) continue;
      dst.SetFieldValue(info.name, src.GetFieldValue(i));
    }
    // The new key is set after the column loop because that loop has just copied srcID into the
    // same field. The values of sets come last for the same reason: they win over what was copied,
    // and a name the table lacks is skipped.
    dst.SetFieldValue(keyColumn, DaoVariant(newID));
    for (const auto& [name, value] : sets)
      if (dst.GetFieldIndex(name) >= 0) dst.SetFieldValue(name, value);
    dst.Update();
  }
}

// A record of an ID-keyed detail table (one row per ID), replacing the target when overwrite.
void CopyDetailRecord(DaoDatabase& db, const std::string& table, std::int32_t srcID, std::int32_t newID,
                      bool overwrite) {
  // Without a source row nothing happens, even with overwrite: a row already under newID stays.
  // Callers that must not keep such a row delete it themselves beforehand, as the frame and
  // divider case does.
  if (!db.HasTable(table) || !Exists(db, table, "[ID]=" + Id(srcID))) return;
  if (Exists(db, table, "[ID]=" + Id(newID))) {
    if (!overwrite) return;
    // The table holds one row per ID, so the old row has to go before the copy is added.
    Delete(db, table, "[ID]=" + Id(newID));
  }
  CopyRows(db, table, "ID", srcID, newID);
}

// The number of vision areas (lites) and frame sections of a window's layout: two lites and
// seven sections for the two-lite layouts 2 and 3, one lite and four sections otherwise.
void WindowLayoutCounts(DaoDatabase& db, std::int32_t windowID, int* lites, int* sections) {
  // Layout 1 is the fallback when the window is missing, its type has no Wintypes row or the
  // LayoutID is null; it leads to one lite and four sections.
  std::int32_t layout = 1;
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT [Wintypes].[LayoutID] FROM [Window] INNER JOIN [Wintypes] ON "
                                       "[Window].[WintypeID]=[Wintypes].[ID] WHERE [Window].[ID]=" +
                                           Id(windowID) + " AND [Window].[ChromicsIndex]=0");
  if (!rs.IsEOF() && !rs.GetFieldValue(0).IsNull()) layout = rs.GetFieldValue(0).AsLong();
  const bool twoLites = layout == 2 || layout == 3;
  *lites = twoLites ? 2 : 1;
  *sections = twoLites ? 7 : 4;
}

// The list rows go for every state, but the window's own state 0 row stays. DuplicateRecordRows
// relies on this: it calls here after the new main row is written, and just the children and
// further states left under that ID may be cleared.
void DeleteWindowChildren(DaoDatabase& db, std::int32_t id) {
  for (const char* t : {"GlzSysList", "FrameList", "DividerList"}) Delete(db, t, "[ParentID]=" + Id(id));
  Delete(db, "WindowDeflectionResults", "[ID]=" + Id(id));
  Delete(db, "Window", "[ID]=" + Id(id) + " AND [ChromicsIndex]<>0");
}

// As with windows, the state 0 row of GlzSys is left alone so that a freshly copied main row
// survives. The tables are split by key: those with several rows per system use ParentID, those
// with one row use ID.
void DeleteGlzSysChildren(DaoDatabase& db, std::int32_t id) {
  for (const char* t : {"GlassList", "GapList", "ShadeList", "GlassListDeflectionResults", "DeflectionLayerResults",
                        "DeflectionGapResults", "DeflectionInputMeasuredDeflection", "GlassListAngularData",
                        "GlzSysAngularData"})
    Delete(db, t, "[ParentID]=" + Id(id));
  for (const char* t : {"GlzSysDeflectionResults", "DeflectionInput", "DeflectionInputPressureTemp"})
    Delete(db, t, "[ID]=" + Id(id));
  Delete(db, "GlzSys", "[ID]=" + Id(id) + " AND [ChromicsIndex]<>0");
}

// The optical data of a glass or shade material of table: its GlazingProperties row and
// spectral rows, kept when the other of the two tables holds a record with the same ID.
void DeleteOpticalData(DaoDatabase& db, std::int32_t id, const std::string& table) {
  if (OpticalDataIDUsedElsewhere(db, table, id)) return;
  // SpectralData is keyed by GlazingID while the caller knows the NFRC_ID, so the keys are looked
  // up before the GlazingProperties rows go. In the other order the spectral rows could no longer
  // be found.
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT GlazingID FROM [GlazingProperties] WHERE [NFRC_ID]=" + Id(id));
  std::vector<std::int32_t> keys;
  for (; !rs.IsEOF(); rs.MoveNext()) keys.push_back(rs.GetFieldValue(0).AsLong());
  rs.Close();
  for (std::int32_t k : keys) Delete(db, "SpectralData", "[GlazingID]=" + Id(k));
  Delete(db, "GlazingProperties", "[NFRC_ID]=" + Id(id));
}

// DeleteRecordRows has removed the Glass row by the time this runs; what remains are the optical
// rows and, for a chromogenic glass, its further states. The properties are read first because the
// closing DeleteOpticalData may remove them.
void DeleteGlass(DaoDatabase& db, std::int32_t id) {
  DaoRecordset gp(&db);
  gp.Open(fenrik::dao::dbOpenSnapshot,
          "SELECT GlazingID, GlazingTypeID FROM [GlazingProperties] WHERE [NFRC_ID]=" + Id(id));
  if (!gp.IsEOF()) {
    // A null type counts as 0, which is not chromogenic. Types 9 and 10 are the same pair
    // IsChromogenic tests, so the two places must change together.
    const std::int32_t typeId = gp.GetFieldValue(1).IsNull() ? 0 : gp.GetFieldValue(1).AsLong();
    const std::int32_t glazingId = gp.GetFieldValue(0).AsLong();
    gp.Close();
    if (typeId == 9 || typeId == 10) {
      // The further states of a chromogenic glass are glass records of their own.
      DaoRecordset ch(&db);
      ch.Open(fenrik::dao::dbOpenSnapshot,
              "Select * from Chromogenics where ParentID=" + Id(glazingId) + " order by [Index]");
      // The glasses are gathered first and deleted after the Chromogenics recordset is closed, so
      // no rows disappear while the list is being read.
      std::vector<std::int32_t> stateGlasses;
      for (; !ch.IsEOF(); ch.MoveNext()) {
        // Index 0 is passed over; just the rows with another index lead to glass records that have
        // to be deleted separately.
        if (ch.GetFieldValue("Index").AsLong() == 0) continue;
        DaoRecordset other(&db);
        // Chromogenics names a state by GlazingID, but the Glass table is keyed by the NFRC_ID, so
        // each state is translated through GlazingProperties. A state without a properties row or
        // with a null NFRC_ID is left out.
        other.Open(fenrik::dao::dbOpenSnapshot, "SELECT NFRC_ID FROM [GlazingProperties] WHERE [GlazingID]=" +
                                                    Id(ch.GetFieldValue("GlzID").AsLong()));
        if (!other.IsEOF() && !other.GetFieldValue(0).IsNull()) stateGlasses.push_back(other.GetFieldValue(0).AsLong());
      }
      ch.Close();
      for (std::int32_t g : stateGlasses) {
        // A state row may lead back to the glass being deleted; its own optical data is handled
        // once, by the last line of this function.
        if (g == id) continue;
        Delete(db, "Glass", "[ID]=" + Id(g));
        DeleteOpticalData(db, g, "Glass");
      }
      Delete(db, "Chromogenics", "[ParentID]=" + Id(glazingId));
    }
  }
  DeleteOpticalData(db, id, "Glass");
}

// Asks before deleting a record that nothing uses any more.
void OfferDeleteUnused(DaoDatabase& db, const std::string& table, std::int32_t id, const std::string& kind,
                       const std::vector<std::pair<std::string, std::string>>& users) {
  // An ID of 0 or below, or one the table no longer holds, ends here without a question.
  // DeleteRecordRows passes -1 for a frit component that was null.
  if (id <= 0 || !Exists(db, table, "[ID]=" + Id(id))) return;
  // One matching row in one user table is enough to keep the record. A user table the library
  // lacks counts as having no users. The record being deleted must already be gone from these
  // tables, or it would be found as a user itself.
  for (const auto& [userTable, where] : users)
    if (db.HasTable(userTable) && Exists(db, userTable, where)) return;
  std::string name;
  {
    DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "] WHERE [ID]=" + Id(id));
    if (rs.GetFieldIndex("Name") >= 0) name = rs.GetFieldValue("Name").AsString();
  }
  const std::string question = kind + " " + Id(id) + " \"" + name +
                               "\" is no longer used by any record. Do you want to delete it?";
  // Just the answer 1 deletes. When this is reached through DeleteLibraryRecord the deletion
  // belongs to that command's transaction and is undone with it if a later step fails.
  if (AskYesNo(question, false, false) != 1) return;
  Delete(db, table, "[ID]=" + Id(id));
  DeleteOpticalData(db, id, table);
}

}  // namespace

// A type without a main table gives false. For windows and glazing systems it is the state 0 row
// that decides.
bool RecordExists(DaoDatabase& db, int type, std::int32_t id) {
  const std::string table = LibraryMainTable(type);
  return !table.empty() && Exists(db, table, KeyWhere(type, id));
}

// The result -1 means there is no such table, record or Status column, while a null status reads
// as 0. Test for -1 before testing bits: as an integer it has every bit set.
std::int32_t GetStatus(DaoDatabase& db, int type, std::int32_t id) {
  const std::string table = LibraryMainTable(type);
  if (table.empty()) return -1;
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "] WHERE " + KeyWhere(type, id));
  if (rs.IsEOF() || rs.GetFieldIndex("Status") < 0) return -1;
  const DaoVariant v = rs.GetFieldValue("Status");
  return v.IsNull() ? 0 : v.AsLong();
}

std::string GetName(DaoDatabase& db, int type, std::int32_t id) {
  const std::string table = LibraryMainTable(type);
  if (table.empty()) return "";
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "] WHERE " + KeyWhere(type, id));
  if (rs.IsEOF() || rs.GetFieldIndex("Name") < 0) return "";
  return rs.GetFieldValue("Name").AsString();
}

// The answer comes from GlazingProperties, not from the Glass row, so a glass without a properties
// row or with a null type is not chromogenic.
bool IsChromogenic(DaoDatabase& db, std::int32_t id) {
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT GlazingTypeID FROM [GlazingProperties] WHERE [NFRC_ID]=" + Id(id));
  if (rs.IsEOF() || rs.GetFieldValue(0).IsNull()) return false;
  const std::int32_t t = rs.GetFieldValue(0).AsLong();
  return t == 9 || t == 10;
}

// This reads the SpectralData column of the material's own row and does not look into the table of
// the same name. Null and 0 both mean no, which is why DuplicateRecordRows writes 0 into a copy.
bool HasSpectralData(DaoDatabase& db, std::int32_t id, bool shadeMaterial) {
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT [SpectralData] FROM [") +
                                           (shadeMaterial ? "ShadeMaterial" : "Glass") + "] WHERE [ID]=" + Id(id));
  return !rs.IsEOF() && !rs.GetFieldValue(0).IsNull() && rs.GetFieldValue(0).AsLong() != 0;
}

// A record made from the template may name components this library does not hold. Each such
// reference is set to the lowest positive ID of the table it points into: with gaps 2 and 3 in the
// library, a GapList row naming gap 5 becomes 2, while a row naming gap 3 stays. The rows must
// already be stored under the new ID.
void ReferToExistingRecords(DaoDatabase& db, int type, std::int32_t id) {
  struct Reference {
    // For records of type, column of table list is checked in the rows whose owner column holds
    // the record's ID. The text in where narrows those rows further and library is the table the
    // column points into.
    int type;
    const char *list, *owner, *column, *where, *library;
  };
  static const Reference kReferences[] = {
      {kLibGlzSys, "GlassList", "ParentID", "ID", " AND (ShadeFlag=0 OR ShadeFlag IS NULL)", "Glass"},
      {kLibGlzSys, "GapList", "ParentID", "ID", "", "Gap"},
      {kLibGlzSys, "GlzSys", "ID", "EnvConditions", "", "EnvCond"},
      {kLibWindow, "GlzSysList", "ParentID", "GlzSysID", "", "GlzSys"},
      {kLibWindow, "DividerList", "ParentID", "DividerID", "", "divider"},
      {kLibWindow, "FrameList", "ParentID", "FrameID", "", "frame"},
      {kLibWindow, "Window", "ID", "EnvConditions", "", "EnvCond"},
      {kLibShadingLayer, "ShadingLayer", "ID", "ShadeMaterialID", " AND (Type IS NULL OR Type NOT IN (2, 4, 7))",
       "ShadeMaterial"},
  };
  // A write refused here fails the command that makes the record: no half-referred record stays.
  for (const Reference& r : kReferences) {
    if (r.type != type) continue;
    DaoRecordset first(&db);
    // Template records have IDs that are not positive and must not be taken as a component, hence
    // the lower bound here and in the update below.
    first.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT MIN(ID) FROM [") + r.library + "] WHERE ID > 0");
    const DaoVariant v = first.IsEOF() ? DaoVariant() : first.GetFieldValue(0);
    first.Close();
    // An empty library offers nothing to point at, so the references stay as they were copied.
    if (v.IsNull()) continue;
    // The null test is needed beside NOT IN: in SQL a null compared with a list gives null, not
    // true, so an empty reference would otherwise be passed over.
    db.Execute(std::string("UPDATE [") + r.list + "] SET [" + r.column + "] = " + std::to_string(v.AsInt64()) + " WHERE [" +
                   r.owner + "] = " + Id(id) + r.where + " AND ([" + r.column + "] IS NULL OR [" + r.column +
                   "] NOT IN (SELECT ID FROM [" + r.library + "] WHERE ID > 0))",
               fenrik::dao::dbFailOnError);
  }
  // A new window's frame sections are as wide as the frames they now name.
  if (type == kLibWindow)
    db.Execute("UPDATE FrameList SET Width = (SELECT Pfd FROM frame WHERE frame.ID = FrameList.FrameID) WHERE ParentID = " +
                   Id(id) + " AND FrameID IN (SELECT ID FROM frame)",
               fenrik::dao::dbFailOnError);
}

// Runs write as one unit: its changes are committed together, or rolled back before the exception
// goes on to the caller. It may be called while another transaction is open; it then ends just the
// level it began.
void RunWhole(DaoDatabase& db, const std::function<void()>& write) {
  const fenrik::dao::LockLimitForRun wholeRecord(&db);
  // Taken before BeginTrans to tell afterwards whether this level is still open. With depth 1 on
  // entry it is 2 during write; a failure that leaves 2 is rolled back, one that leaves 1 is not,
  // because a rollback there would undo the caller's transaction.
  const int depth = db.TransactionDepth();
  db.BeginTrans();
  try {
    write();
    db.CommitTrans();
  } catch (...) {
    // A commit the engine undid itself has ended the transaction already.
    try {
      if (db.IsOpen() && db.TransactionDepth() > depth) db.Rollback();
    } catch (const std::exception& e) {
      // A failing rollback is logged instead of thrown, so that the caller receives the first
      // error, which tells why the command was refused.
      AddInfoToDefaultLog(std::string("A refused command could not be rolled back: ") + e.what());
    }
    throw;
  }
}

namespace {

std::int32_t DuplicateRecordRows(DaoDatabase& db, int type, std::int32_t srcID, std::int32_t newID, bool overwrite);

}  // namespace

// Returns the ID the copy was stored under, which can differ from newID when that one is taken, or
// -1 when the request is refused. Callers must go on with the returned ID.
std::int32_t DuplicateLibraryRecord(DaoDatabase& db, int type, std::int32_t srcID, std::int32_t newID,
                                    bool overwrite) {
  // The copy and the record it replaces go together or not at all: a statement the database
  // refuses part-way (a table rule, a full disk, a lock) leaves the library as it was.
  std::int32_t used = -1;
  RunWhole(db, [&] {
    used = DuplicateRecordRows(db, type, srcID, newID, overwrite);
    // The gas properties listed beside the gaps are written with the gap they are derived from.
    if (type == kLibGap) RebuildGapPropertiesTable(&db);
  });
  return used;
}

namespace {

// Must run inside RunWhole, since with overwrite the old record is deleted before the new one is
// written. The main row comes first, then the child rows, then the steps for records made from the
// template, which change rows written just before.
std::int32_t DuplicateRecordRows(DaoDatabase& db, int type, std::int32_t srcID, std::int32_t newID, bool overwrite) {
  const std::string table = LibraryMainTable(type);
  // These refusals come before the first write, so -1 means nothing was changed. IDs below 1 are
  // not open to copies.
  if (table.empty() || newID < 1) return -1;
  if (!Exists(db, table, KeyWhere(type, srcID))) return -1;
  if (overwrite && newID == srcID) return -1;  // replacing a record by itself would only lose its children
  const bool optical = type == kLibGlass || type == kLibShadeMaterial;
  // A glass or shade material never takes an ID of the other table: they share optical data.
  if (optical && OpticalDataIDUsedElsewhere(db, table, newID)) {
    // Clearing overwrite matters: the agreement to replace a record was for the ID first given,
    // not for the free one chosen here.
    newID = FreeOpticalDataID(db, newID);
    overwrite = false;
  }
  // Without overwrite the next free ID is taken: with gaps 5 and 6 present, a copy meant for 5
  // becomes 7. Glass and shade materials go through FreeOpticalDataID at each step, because their
  // number must be free in both tables.
  if (!overwrite) {
    while (Exists(db, table, KeyWhere(type, newID))) newID = optical ? FreeOpticalDataID(db, newID + 1) : newID + 1;
  } else {
    // For a window or glazing system this removes the state 0 row; the further states and the
    // child rows under this ID are cleared in the switch below.
    Delete(db, table, KeyWhere(type, newID));
  }

  // The main row: unprotected and stamped.
  std::vector<std::pair<std::string, DaoVariant>> sets = {
      {"Timestamp", DaoVariant(static_cast<std::int32_t>(std::time(nullptr)))}};
  {
    DaoRecordset src(&db);
    src.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "] WHERE " + KeyWhere(type, srcID));
    if (src.GetFieldIndex("Status") >= 0) {
      const DaoVariant s = src.GetFieldValue("Status");
      // Just the protected bit is cleared and the other bits carry over, so a copy of a record
      // that is out of date is out of date too.
      std::int32_t status = (s.IsNull() ? 0 : s.AsLong()) & ~kStatusProtected;
      // A new glazing system or window has never been calculated: its results are out of date.
      if (srcID == -1 && HasStates(type)) status |= kStatusOutOfDate;
      sets.emplace_back("Status", DaoVariant(status));
    }
    // A new glass is drawn in the program's glass colour, not the template's black (no colour).
    if (srcID == -1 && type == kLibGlass && src.GetFieldIndex("Color") >= 0) {
      const DaoVariant color = src.GetFieldValue("Color");
      if (color.IsNull() || color.AsLong() == 0)
        sets.emplace_back("Color", DaoVariant(static_cast<std::int32_t>(theDrawingColors.GlassColor)));
    }
  }
  if (optical) {
    // These replace values that would otherwise be copied from the source. SpectralData becomes 0
    // because no GlazingProperties or SpectralData rows are copied here, so the new record has no
    // spectral rows to refer to.
    sets.emplace_back("Source", DaoVariant(LoadResString(32781)));
    sets.emplace_back("Certification", DaoVariant(std::string(" ")));
    sets.emplace_back("SpectralData", DaoVariant(std::int32_t{0}));
  } else if (type == kLibShadingLayer) {
    sets.emplace_back("Source", DaoVariant(LoadResString(32781)));
    sets.emplace_back("Certification", DaoVariant(std::string(" ")));
    sets.emplace_back("Version", DaoVariant(std::int32_t{0}));
  }
  // Of a record with states just state 0 is copied, and the target's other states are cleared
  // below.
  CopyRows(db, table, "ID", srcID, newID, HasStates(type) ? "[ChromicsIndex]=0" : "", sets);

  // Child rows, keyed by the new ID.
  const std::string src = Id(srcID);
  switch (type) {
    case kLibWindow: {
      // Only the rows the layout has: its lites (stored Index 1 to lites) and frame sections.
      DeleteWindowChildren(db, newID);
      // The layout is looked up through the new Window row, so this has to follow the copy of the
      // main row. For layout 2 it gives 2 and 7: lites and dividers with Index 1 to 2 and frame
      // sections 1 to 7 are copied, for layout 1 just index 1 and sections 1 to 4.
      int lites = 1, sections = 4;
      WindowLayoutCounts(db, newID, &lites, &sections);
      db.Execute("UPDATE [Window] SET [NVisionAreas]=" + std::to_string(lites) + " WHERE " + KeyWhere(type, newID));
      const std::string liteRange = "[Index]>=1 AND [Index]<=" + std::to_string(lites);
      CopyRows(db, "GlzSysList", "ParentID", srcID, newID, "[ChromicsIndex]=0 AND " + liteRange);
      CopyRows(db, "DividerList", "ParentID", srcID, newID, liteRange);
      CopyRows(db, "FrameList", "ParentID", srcID, newID, "[Index]>=1 AND [Index]<=" + std::to_string(sections));
      break;
    }
    case kLibGap:
      // The new ID can be free in the main table and still have child rows under it. Without this
      // deletion they would mix with the copied ones; the glazing system and environmental
      // conditions cases clear theirs for the same reason.
      Delete(db, "GapMixtures", "[ParentID]=" + Id(newID));
      CopyRows(db, "GapMixtures", "ParentID", srcID, newID);
      break;
    case kLibGlzSys: {
      DeleteGlzSysChildren(db, newID);
      // GlassList is limited to state 0, to match the single GlzSys row that was copied. The
      // angular data tables are cleared for the new ID but not copied.
      CopyRows(db, "GlassList", "ParentID", srcID, newID, "[ChromicsIndex]=0");
      CopyRows(db, "ShadeList", "ParentID", srcID, newID);
      CopyRows(db, "GapList", "ParentID", srcID, newID);
      DaoRecordset rs(&db);
      rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT ModelOptions FROM [GlzSys] WHERE " + KeyWhere(type, newID));
      // The lowest bit of ModelOptions decides whether the deflection tables are copied: 5 copies
      // them, 4 or null does not.
      const bool deflection = !rs.IsEOF() && !rs.GetFieldValue(0).IsNull() && (rs.GetFieldValue(0).AsLong() & 1);
      rs.Close();
      if (deflection) {
        for (const char* t : {"GlassListDeflectionResults", "DeflectionLayerResults", "DeflectionGapResults",
                              "DeflectionInputMeasuredDeflection"})
          CopyRows(db, t, "ParentID", srcID, newID);
        for (const char* t : {"GlzSysDeflectionResults", "DeflectionInput", "DeflectionInputPressureTemp"})
          CopyDetailRecord(db, t, srcID, newID, overwrite);
      }
      break;
    }
    case kLibEnvCond:
      Delete(db, "Conditions", "[ParentID]=" + Id(newID));
      CopyRows(db, "Conditions", "ParentID", srcID, newID);
      break;
    case kLibFrame:
    case kLibDivider: {
      // The condensation-resistance results computed from a modelled record's model file go with
      // its copy; a row another record left under the new ID is not taken for the copy's.
      const std::string results = type == kLibFrame ? "FrameKaldeResults" : "DividerKaldeResults";
      Delete(db, results, "[ID]=" + Id(newID));
      // The template is left out, so a new frame or divider starts without results.
      if (srcID != -1) CopyDetailRecord(db, results, srcID, newID, true);
      break;
    }
    case kLibShadingLayer: {
      DaoRecordset rs(&db);
      rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT Type FROM [ShadingLayer] WHERE [ID]=" + src);
      const std::int32_t layerType = rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? -1 : rs.GetFieldValue(0).AsLong();
      rs.Close();
      // The layer's type names the table with its device data: type 0 and type 5 both use
      // VenetianBlinds. A type not listed, or a null one, has no such table and nothing further is
      // copied.
      const char* device = layerType == 0 || layerType == 5 ? "VenetianBlinds"
                           : layerType == 3                 ? "WovenShades"
                           : layerType == 4                 ? "FrittedGlass"
                           : layerType == 6                 ? "PerforatedScreens"
                                                            : nullptr;
      // Overwrite is passed as true whatever the caller chose, because the main ID has been
      // settled by now and a device row still found under it is not this layer's.
      if (device) CopyDetailRecord(db, device, srcID, newID, true);
      break;
    }
    default:
      break;
  }
  // This must follow the copying of the list rows, since it corrects references in the rows stored
  // under the new ID. Copies of ordinary records are not touched: they keep the components of
  // their source.
  if (srcID == -1) ReferToExistingRecords(db, type, newID);
  // A new shading layer holds the values its geometry gives, as though its editor had saved
  // it: a calculation before it is first opened uses them, and opening it asks nothing.
  if (srcID == -1 && type == kLibShadingLayer && PeekShadingLayerServices().storeDerivedValues)
    PeekShadingLayerServices().storeDerivedValues(db, newID);
  // A new frame or divider has no U-factor until the user enters one.
  if (srcID == -1 && (type == kLibFrame || type == kLibDivider))
    db.Execute("UPDATE [" + table + "] SET [Uval] = NULL WHERE [ID] = " + Id(newID), fenrik::dao::dbFailOnError);
  return newID;
}

}  // namespace

namespace {

// The distinct IDs the query gives in its first column, above 0.
std::vector<std::int32_t> Ids(DaoDatabase& db, const std::string& table, const std::string& sql) {
  // Nulls and IDs of 0 or below are dropped, so template records never count as users. The result
  // is in ascending order, and a table the library lacks gives an empty list.
  std::vector<std::int32_t> ids;
  if (!db.HasTable(table)) return ids;
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, sql);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const DaoVariant v = rs.GetFieldValue(0);
    if (v.IsNull()) continue;
    const std::int32_t found = v.AsLong();
    if (found > 0 && std::find(ids.begin(), ids.end(), found) == ids.end()) ids.push_back(found);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<std::int32_t> ParentsWhere(DaoDatabase& db, const std::string& table, const std::string& where) {
  return Ids(db, table, "SELECT DISTINCT [ParentID] FROM [" + table + "] WHERE " + where + " ORDER BY [ParentID]");
}

// Keeps the order of arrival and drops repeats, which do occur: one glazing system can be reached
// through two shading layers of the same material.
void AddUsers(std::vector<RecordUser>& users, int type, const std::vector<std::int32_t>& ids) {
  for (std::int32_t id : ids) {
    const RecordUser user{type, id};
    if (std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
  }
}

// The windows whose lites hold one of the glazing systems.
std::vector<std::int32_t> WindowsOfSystems(DaoDatabase& db, const std::vector<std::int32_t>& systems) {
  std::vector<std::int32_t> windows;
  for (std::int32_t system : systems)
    for (std::int32_t w : ParentsWhere(db, "GlzSysList", "[GlzSysID]=" + Id(system)))
      if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
  std::sort(windows.begin(), windows.end());
  return windows;
}

const char* UserName(int type, bool plural) {
  switch (type) {
    case kLibWindow: return plural ? "windows" : "window";
    case kLibGlzSys: return plural ? "glazing systems" : "glazing system";
    case kLibGap: return plural ? "gap mixtures" : "gap mixture";
    case kLibShadingLayer: return plural ? "shading layers" : "shading layer";
    default: return plural ? "records" : "record";
  }
}

const char* RecordName(int type) {
  switch (type) {
    case kLibWindow: return "Window";
    case kLibGlass: return "Glass";
    case kLibGap: return "Gap";
    case kLibGlzSys: return "Glazing system";
    case kLibEnvCond: return "Environmental conditions";
    case kLibFrame: return "Frame";
    case kLibDivider: return "Divider";
    case kLibShadingLayer: return "Shading layer";
    case kLibShadeMaterial: return "Shade material";
    default: return "Record";
  }
}

// "1", "1 and 2", "1, 2 and 3"; past ten IDs, "and N more".
std::string IdList(const std::vector<std::int32_t>& ids) {
  // Up to ten IDs are written out. Twelve give the first ten separated by commas and then "and 2
  // more"; the "and" before the last ID is used just when the list is complete.
  constexpr std::size_t kShown = 10;
  std::string text;
  const std::size_t shown = std::min(ids.size(), kShown);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += (i + 1 == shown && ids.size() <= kShown) ? " and " : ", ";
    text += Id(ids[i]);
  }
  if (ids.size() > kShown) text += " and " + std::to_string(ids.size() - kShown) + " more";
  return text;
}

// The results that rested on a deleted record are stale: every state of the users, and the
// windows of the glazing systems among them.
void MarkUsersOutOfDate(DaoDatabase& db, const std::vector<RecordUser>& users) {
  // Users of other kinds, such as shading layers and gap mixtures, are passed over here. Windows
  // are marked directly and also through their glazing systems: a glass used by system 4 makes
  // system 4 stale and with it each window that holds system 4.
  std::vector<std::int32_t> systems, windows;
  for (const RecordUser& u : users) {
    if (u.type == kLibGlzSys) systems.push_back(u.id);
    if (u.type == kLibWindow) windows.push_back(u.id);
  }
  for (std::int32_t w : WindowsOfSystems(db, systems))
    if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
  // The bit is added with OR so the other status bits are kept. IFNULL is needed because a null
  // combined with OR stays null and the mark would be lost.
  for (std::int32_t s : systems)
    db.Execute("UPDATE [GlzSys] SET [Status] = IFNULL([Status], 0) | " + Id(kStatusOutOfDate) + " WHERE [ID]=" + Id(s),
               fenrik::dao::dbFailOnError);
  for (std::int32_t w : windows)
    db.Execute("UPDATE [Window] SET [Status] = IFNULL([Status], 0) | " + Id(kStatusOutOfDate) + " WHERE [ID]=" + Id(w),
               fenrik::dao::dbFailOnError);
}

}  // namespace

// Windows that hold a using glazing system are not listed; MarkUsersOutOfDate adds them by itself.
// A shade material is the case with two steps: its shading layers are users, and so are the
// glazing systems with those layers. A type not handled gives an empty list.
std::vector<RecordUser> RecordUsers(DaoDatabase& db, int type, std::int32_t id) {
  std::vector<RecordUser> users;
  const std::string key = Id(id);
  switch (type) {
    case kLibGlass: AddUsers(users, kLibGlzSys, ParentsWhere(db, "GlassList", "[ID]=" + key)); break;
    case kLibGap:
      AddUsers(users, kLibGlzSys, ParentsWhere(db, "GapList", "[ID]=" + key));
      // A gap that appears in its own mixture rows is not its own user; without the second
      // condition the question would warn that the gap is used by itself.
      AddUsers(users, kLibGap, ParentsWhere(db, "GapMixtures", "[GapID]=" + key + " AND [ParentID]<>" + key));
      break;
    case kLibShadingLayer: AddUsers(users, kLibGlzSys, ParentsWhere(db, "ShadeList", "[ID]=" + key)); break;
    case kLibShadeMaterial: {
      const std::vector<std::int32_t> layers =
          Ids(db, "ShadingLayer", "SELECT [ID] FROM [ShadingLayer] WHERE [ShadeMaterialID]=" + key + " ORDER BY [ID]");
      AddUsers(users, kLibShadingLayer, layers);
      for (std::int32_t layer : layers)
        AddUsers(users, kLibGlzSys, ParentsWhere(db, "ShadeList", "[ID]=" + Id(layer)));
      break;
    }
    case kLibFrame: AddUsers(users, kLibWindow, ParentsWhere(db, "FrameList", "[FrameID]=" + key)); break;
    case kLibDivider: AddUsers(users, kLibWindow, ParentsWhere(db, "DividerList", "[DividerID]=" + key)); break;
    case kLibGlzSys: AddUsers(users, kLibWindow, ParentsWhere(db, "GlzSysList", "[GlzSysID]=" + key)); break;
    case kLibEnvCond:
      AddUsers(users, kLibWindow, Ids(db, "Window", "SELECT DISTINCT [ID] FROM [Window] WHERE [EnvConditions]=" + key));
      AddUsers(users, kLibGlzSys, Ids(db, "GlzSys", "SELECT DISTINCT [ID] FROM [GlzSys] WHERE [EnvConditions]=" + key));
      break;
    default: break;
  }
  // Windows come first, then glazing systems, then the rest. The sort is stable, so within a kind
  // the order in which the users were added is kept.
  std::stable_sort(users.begin(), users.end(), [](const RecordUser& a, const RecordUser& b) {
    const auto rank = [](int t) { return t == kLibWindow ? 0 : t == kLibGlzSys ? 1 : 2; };
    return rank(a.type) < rank(b.type);
  });
  return users;
}

// An empty text means no record uses this one. Otherwise the users are grouped by kind: glass 5 in
// systems 2 and 3 gives "Glass 5 is used by glazing systems 2 and 3; delete it anyway?" followed
// by the note on results.
std::string UsedRecordDeletionQuestion(int type, std::int32_t id, const std::vector<RecordUser>& users) {
  if (users.empty()) return "";
  std::vector<std::string> parts;
  for (int userType : {kLibWindow, kLibGlzSys, kLibShadingLayer, kLibGap}) {
    std::vector<std::int32_t> ids;
    for (const RecordUser& u : users)
      if (u.type == userType) ids.push_back(u.id);
    if (!ids.empty()) parts.push_back(std::string(UserName(userType, ids.size() > 1)) + " " + IdList(ids));
  }
  std::string list;
  // Groups are joined like the IDs: two become "window 1 and glazing system 2", with three the
  // first two are separated by a comma.
  for (std::size_t i = 0; i < parts.size(); ++i) list += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return std::string(RecordName(type)) + " " + Id(id) + " is used by " + list +
         "; delete it anyway? Their results will be marked out of date.";
}

// Asks nothing about users; a caller that wants to warn calls RecordUsers and
// UsedRecordDeletionQuestion first. A type without a main table is ignored.
void DeleteLibraryRecord(DaoDatabase& db, int type, std::int32_t id) {
  const std::string table = LibraryMainTable(type);
  if (table.empty()) return;
  // The record and the rows that belong to it go together or not at all.
  RunWhole(db, [&] {
    // The users are collected while the record and its rows are still whole, and marked once the
    // deletion has gone through.
    const std::vector<RecordUser> users = RecordUsers(db, type, id);
    DeleteRecordRows(db, type, id);
    MarkUsersOutOfDate(db, users);
    if (type == kLibGap) RebuildGapPropertiesTable(&db);
  });
}

namespace {

// Needs the transaction of its caller. What the later steps must know about a shading layer is
// read first, because its row is gone when they run.
void DeleteRecordRows(DaoDatabase& db, int type, std::int32_t id) {
  const std::string table = LibraryMainTable(type);
  std::int32_t shadeMaterial = -1;
  bool fritted = false;
  std::vector<std::int32_t> fritParts;
  if (type == kLibShadingLayer) {
    DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT Type, ShadeMaterialID FROM [ShadingLayer] WHERE [ID]=" + Id(id));
    if (!rs.IsEOF()) {
      // A layer of type 4 has its parts in FrittedGlass, so its ShadeMaterialID is ignored and no
      // shade material is offered for deletion. For other types shadeMaterial stays -1 when the
      // column is null.
      fritted = !rs.GetFieldValue(0).IsNull() && rs.GetFieldValue(0).AsLong() == 4;
      if (!fritted && !rs.GetFieldValue(1).IsNull()) shadeMaterial = rs.GetFieldValue(1).AsLong();
    }
    if (fritted) {
      DaoRecordset fg(&db);
      fg.Open(fenrik::dao::dbOpenSnapshot,
              "SELECT SubstrateID, FritSpecularID, FritDiffuseID FROM [FrittedGlass] WHERE [ID]=" + Id(id));
      if (!fg.IsEOF())
        for (int i = 0; i < 3; ++i) fritParts.push_back(fg.GetFieldValue(i).IsNull() ? -1 : fg.GetFieldValue(i).AsLong());
    }
  }
  // Every state of a record with states.
  Delete(db, table, "[ID]=" + Id(id));
  switch (type) {
    case kLibWindow: DeleteWindowChildren(db, id); break;
    case kLibGap: Delete(db, "GapMixtures", "[ParentID]=" + Id(id)); break;
    case kLibGlzSys: DeleteGlzSysChildren(db, id); break;
    case kLibEnvCond: Delete(db, "Conditions", "[ParentID]=" + Id(id)); break;
    case kLibFrame: Delete(db, "FrameKaldeResults", "[ID]=" + Id(id)); break;
    case kLibDivider: Delete(db, "DividerKaldeResults", "[ID]=" + Id(id)); break;
    case kLibShadeMaterial: DeleteOpticalData(db, id, "ShadeMaterial"); break;
    case kLibGlass: DeleteGlass(db, id); break;
    case kLibShadingLayer: {
      // The shading subsystem asks its own questions when it is there.
      const ShadingLayerServices& shading = PeekShadingLayerServices();
      if (shadeMaterial > 0) {
        // A registered service takes over the whole question. The offer made otherwise looks for
        // other layers with this material, and the deleted layer no longer counts because its row
        // went before the switch.
        if (shading.deleteAssociatedShadeMaterial) shading.deleteAssociatedShadeMaterial(db, shadeMaterial);
        else
          OfferDeleteUnused(db, "ShadeMaterial", shadeMaterial, LoadResString(259),
                            {{"ShadingLayer", "[ShadeMaterialID]=" + Id(shadeMaterial)}});
      }
      if (fritted) {
        // This row has to go before the components are looked at. While it exists it names all
        // three glasses, so each would still count as used and none would be offered.
        Delete(db, "FrittedGlass", "[ID]=" + Id(id));
        for (std::int32_t g : fritParts) {
          const std::string gi = Id(g);
          if (shading.offerDeleteUnusedFritComponent) shading.offerDeleteUnusedFritComponent(db, g);
          else
            OfferDeleteUnused(db, "Glass", g, LoadResString(113),
                              {{"FrittedGlass", "[SubstrateID]=" + gi + " OR [FritSpecularID]=" + gi +
                                                    " OR [FritDiffuseID]=" + gi},
                               {"GlassList", "[ID]=" + gi}});
        }
      }
      break;
    }
    default: break;
  }
}

}  // namespace

namespace {
// The map lives inside the function so that it is built on first use. A check registered while
// static objects of other source files are being constructed therefore finds it ready.
std::map<int, CurrencyCheck>& CurrencyChecks() {
  static std::map<int, CurrencyCheck> checks;
  return checks;
}
}  // namespace

// A type has one check, and a later call replaces the earlier one. Passing an empty function
// switches the check off, since CheckCurrency tests for that.
void SetCurrencyCheck(int type, CurrencyCheck check) { CurrencyChecks()[type] = std::move(check); }

void CheckCurrency(fenrik::dao::DaoDatabase& db, int type) {
  const auto it = CurrencyChecks().find(type);
  if (it == CurrencyChecks().end() || !it->second) return;
  // A check that cannot be made leaves the rows as stored; the list is shown all the same.
  try {
    it->second(db);
  } catch (const std::exception& e) {
    AddInfoToDefaultLog("Checking the results of library " + std::to_string(type) + " for changed components failed: " +
                        e.what());
  }
}

// Returns the IDs that were written, in the order of import, and an empty list for types other
// than frame and divider. Each file is saved by itself, so records already written stay when a
// later file fails or the user stops.
std::vector<std::int32_t> ImportKaldeFiles(int type, std::vector<std::string> paths, std::int32_t firstProposed,
                                           const KaldeFileIDPrompt& askID) {
  std::vector<std::int32_t> written;
  if (type != kLibFrame && type != kLibDivider) return written;
  auto lower = [](std::string s) {
    // The detour through unsigned char is required: tolower is undefined for negative values,
    // which plain char can hold for letters outside ASCII.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::stable_sort(paths.begin(), paths.end(),
                   [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  std::int32_t proposed = firstProposed;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::int32_t id = askID(path, proposed, i == 0);
    // A negative answer ends the whole import, not just this file; the IDs written up to here are
    // still returned.
    if (id < 0) break;
    std::unique_ptr<CFrameRS> rs = type == kLibFrame ? std::make_unique<CFrameRS>() : std::make_unique<CDividerRS>();
    rs->Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM [" + LibraryMainTable(type) + "] WHERE [ID]=" + Id(id));
    // A taken ID is not refused: the record found under it is edited in place and receives the
    // data of the file.
    if (rs->IsEOF()) {
      rs->AddNew();
    } else {
      rs->Edit();
    }
    rs->SetID(id);
    rs->SetKaldeFilePath(path);
    rs->SetTextField(&rs->m_Name, std::filesystem::path(path).filename().string(), true);
    // Writes 0 over the whole status, so bits an existing record had, the protected one included,
    // do not survive the import.
    rs->m_Status = 0;
    rs->MarkFieldDirty(&rs->m_Status, true);
    if (rs->ImportKaldeFile(false) != 0) {
      // Drops the pending new or edited row, so a file that fails leaves the library's record as
      // it was. The proposed ID is not advanced and is offered again for the next file.
      rs->CancelUpdate();
      ShowMessage("The Kalde file " + path + " was not imported.");
      continue;
    }
    rs->Update();
    written.push_back(id);
    // The next proposal follows the ID actually chosen: if 10 was proposed and the user took 20,
    // the next file is offered 21.
    proposed = id + 1;
  }
  return written;
}

}  // namespace librecords
