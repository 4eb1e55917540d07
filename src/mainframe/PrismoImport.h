#pragma once
// Importing glass layers from the optical-data (PRISMO) database into the Glass library: each
// chosen record with its optical data and spectra, and a switchable glass with its state
// glasses and Chromogenics rows; a chosen state brings its parent glazing along. With the
// standard database a glass keeps its NFRC_ID as library ID; with the user database the first
// record's ID is asked for and the next ones follow it.
//
// Each record (with its states) is written in a transaction of its own: a record whose import
// fails leaves nothing of itself behind, records imported before it stay, and the run stops.
#include <cstdint>
#include <functional>
#include <vector>

#include "mainframe/RecordCopy.h"

namespace fenrik::dao {
class DaoDatabase;
}

namespace librecords {

// Opens the program's PRISMO database object on the database of the current choice (the
// application registers how: the file of its settings, the password, the file chooser); false
// when it could not be opened. Without a registration the configured path is opened.
void SetOpticalDatabaseOpener(std::function<bool()> opener);
bool OpenOpticalDatabase();

// Imports record nfrc of the optical-data database source (its head row and spectra) over
// library glass id of target, added from the template record first when missing and asked
// to; the integrated optical values are calculated from the spectra. The library GlazingID;
// throws (std::runtime_error) when the import or the calculation failed.
std::int32_t ImportOpticalRecord(fenrik::dao::DaoDatabase& target, fenrik::dao::DaoDatabase& source,
                                 std::int32_t nfrc, std::int32_t id, bool addWhenMissing);

// Writes the chromogenic states of glass glassID (library GlazingID localGlazingID) from the
// Chromogenics rows of source GlazingID sourceGlazingID: a state that is another glass is
// imported under its NFRC_ID (added when missing; mayOverwrite is asked first when that glass
// exists already and may refuse with false) and put into processed. Database errors pass on.
// True when every state was written.
bool ImportChromogenicStateRows(fenrik::dao::DaoDatabase& target, fenrik::dao::DaoDatabase& source,
                                std::int32_t glassID, std::int32_t sourceGlazingID, std::int32_t localGlazingID,
                                std::vector<std::int32_t>& processed,
                                const std::function<bool(std::int32_t stateID)>& mayOverwrite = {});

struct PrismoImportResult {
  std::vector<std::int32_t> imported;  // the library IDs written, in order
  bool stopped = false;                // a failure, a cancel or a refused ID ended the run
};

// prismo is the program's PRISMO database object, open; ids are NFRC_IDs. The overwrite
// question of an existing library record and the ID question of the user database come from
// questions. With more than one record the shared progress window shows the run and its
// Cancel ends it between records.
PrismoImportResult ImportRecordsFromPrismo(fenrik::dao::DaoDatabase& target, fenrik::dao::DaoDatabase& prismo,
                                           const std::vector<std::int32_t>& ids, CopyQuestions questions = {});

}  // namespace librecords
