#pragma once
// Whole-record operations of the library lists inside one database: duplicating a record with
// its child rows, deleting it with the rows that belong to it, and the small look-ups the list
// commands make before they act.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fenrik::dao {
class DaoDatabase;
}

namespace librecords {

// Whether the library table of type holds a row id (chromogenic state 0 where the table has states).
bool RecordExists(fenrik::dao::DaoDatabase& db, int type, std::int32_t id);
// The row's Status, -1 when there is no such row.
std::int32_t GetStatus(fenrik::dao::DaoDatabase& db, int type, std::int32_t id);
// The row's name ("" when missing).
std::string GetName(fenrik::dao::DaoDatabase& db, int type, std::int32_t id);
// A glass or shade material whose optical data are of a chromogenic glazing type (9 or 10).
bool IsChromogenic(fenrik::dao::DaoDatabase& db, std::int32_t id);
// Whether the glass (or, with shadeMaterial, the shade material) id is given by spectral data
// rather than by integrated values.
bool HasSpectralData(fenrik::dao::DaoDatabase& db, std::int32_t id, bool shadeMaterial);

// Copies record srcID of the library (srcID -1: the template record) with its child rows to
// newID. Without overwrite an existing newID moves on to the next free ID; with overwrite the
// row of newID is replaced. The copy is unprotected and stamped; a new frame or divider has no
// U-factor. Whole or not at all: a refused statement throws with the library as it was. Returns the ID used, or -1
// when the source row is missing or the copy would replace its own source.
std::int32_t DuplicateLibraryRecord(fenrik::dao::DaoDatabase& db, int type, std::int32_t srcID, std::int32_t newID,
                                    bool overwrite);
// Runs the writes of one command in one transaction of db (a level of the caller's when there is
// one): every statement lands or none does. A failure rolls back what was written and goes on.
void RunWhole(fenrik::dao::DaoDatabase& db, const std::function<void()>& write);

// A new record made from the template (glazing system, window, shading layer): each of its rows
// that names a record its library does not hold takes that library's first record instead.
void ReferToExistingRecords(fenrik::dao::DaoDatabase& db, int type, std::int32_t id);

// Deletes record id of the library with the rows that belong to it. Deleting a shading layer
// may offer to delete the shade material or glass records it leaves unused. The records that
// used it (RecordUsers) keep their rows, their results marked out of date (Status bit 0x10),
// with the windows of glazing systems so marked.
void DeleteLibraryRecord(fenrik::dao::DaoDatabase& db, int type, std::int32_t id);

// A record that uses another: its library type and ID.
struct RecordUser {
  int type = 0;
  std::int32_t id = 0;
  bool operator==(const RecordUser&) const = default;
};
// The records whose rows name record id of the library: the glazing systems of a glass, gap,
// shading layer or of the shading layers of a shade material, the gap mixtures of a gas, the
// windows of a frame, divider or glazing system, the windows and glazing systems of conditions.
// In library order (windows first), each once; the template rows (ID -1) are left out.
std::vector<RecordUser> RecordUsers(fenrik::dao::DaoDatabase& db, int type, std::int32_t id);
// The question before deleting record id that users use: "Frame 5 is used by window 4; delete
// it anyway? ...". Empty without users.
std::string UsedRecordDeletionQuestion(int type, std::int32_t id, const std::vector<RecordUser>& users);

// Marks the records of a library whose stored results a changed component has made stale
// (Status bit 0x10), so that the list shows them as out of date. The library's subsystem
// registers its check at start-up; a library without one is shown as stored.
// New frame or divider records (type 6 or 7) from KALDE model files, one per file, taken in
// the order of their paths sorted without regard to case. askID(path, proposed, first) gives
// each file's ID (-1 ends the import); proposed is firstProposed for the first file and the
// last used ID + 1 after it. An existing record of that ID is replaced. A file whose results
// cannot be read is named in a message and leaves its record as it was; the others go on.
// Returns the IDs written.
using KaldeFileIDPrompt = std::function<std::int32_t(const std::string& path, std::int32_t proposed, bool first)>;
std::vector<std::int32_t> ImportKaldeFiles(int type, std::vector<std::string> paths, std::int32_t firstProposed,
                                           const KaldeFileIDPrompt& askID);

using CurrencyCheck = std::function<void(fenrik::dao::DaoDatabase& db)>;
void SetCurrencyCheck(int type, CurrencyCheck check);
void CheckCurrency(fenrik::dao::DaoDatabase& db, int type);

}  // namespace librecords
