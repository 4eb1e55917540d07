#pragma once
// Importing records from the optical-data (PRISMO) database into the Glass or the Shade
// Material library: each chosen record with its optical data and spectra, and a switchable
// glass with its state glasses and Chromogenics rows; a chosen state brings its parent glazing
// along. A fritted glass comes in alone, its back transmittance taken from a second record.
// With the standard database a record keeps its NFRC_ID as library ID; with the user database
// the first record's ID is asked for and the next ones follow it.
//
// Each record (with its states) is written in a transaction of its own: a record whose import
// fails leaves nothing of itself behind, records imported before it stay, and the run stops.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"

class CGlassRS;

namespace fenrik::dao {
class DaoDatabase;
}

namespace librecords {

// Opens the program's PRISMO database object on the database of the current choice (the
// application registers how: the file of its settings, the password, the file chooser); false
// when it could not be opened. Without a registration the configured path is opened.
void SetOpticalDatabaseOpener(std::function<bool()> opener);
bool OpenOpticalDatabase();

// The shade-material recordset on a database. The shading library registers how it is made;
// without a registration shade materials cannot be imported.
using ShadeMaterialRecordsetMaker = std::function<std::unique_ptr<CGlassRS>(fenrik::dao::DaoDatabase* db)>;
void SetShadeMaterialRecordsetMaker(ShadeMaterialRecordsetMaker maker);

// What kind of library record an optical-data record is imported as.
struct OpticalRecordKind {
  int type = kLibGlass;             // kLibGlass or kLibShadeMaterial
  std::int32_t specularity = -1;    // stored before the optical values are calculated; -1 keeps it
  std::int32_t backSource = -1;     // fritted glass: the record whose front transmittance is its Tb
};

// Imports record nfrc of the optical-data database source (its head row and spectra) over
// library record id of target, added from the template record first when missing and asked
// to; the integrated optical values are calculated from the spectra. The library GlazingID;
// throws (std::runtime_error) when the import or the calculation failed.
std::int32_t ImportOpticalRecord(fenrik::dao::DaoDatabase& target, fenrik::dao::DaoDatabase& source,
                                 std::int32_t nfrc, std::int32_t id, bool addWhenMissing,
                                 const OpticalRecordKind& kind = {});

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

// prismo is the program's PRISMO database object, open; ids are NFRC_IDs; type is kLibGlass or
// kLibShadeMaterial (stored diffusing, Specularity 1). The overwrite question of an existing
// library record and the ID question of the user database come from questions. With more than
// one record the shared progress window shows the run and its Cancel ends it between records.
PrismoImportResult ImportRecordsFromPrismo(fenrik::dao::DaoDatabase& target, fenrik::dao::DaoDatabase& prismo,
                                           const std::vector<std::int32_t>& ids, CopyQuestions questions = {},
                                           int type = kLibGlass);

// Imports record frit of prismo as a fritted glass (Specularity 5) of the Glass library, its
// back transmittance the front transmittance of record backLayer (the glazing layer chosen for
// Tb), with the questions of the import above.
PrismoImportResult ImportFritFromPrismo(fenrik::dao::DaoDatabase& target, fenrik::dao::DaoDatabase& prismo,
                                        std::int32_t frit, std::int32_t backLayer, CopyQuestions questions = {});

}  // namespace librecords
