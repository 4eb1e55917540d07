#pragma once
// Copying library records from one library database into another with everything they refer
// to: the glazing systems, frames, dividers and conditions of a window; the glass, shading
// layers and gaps of a glazing system; the device row, material and BSDF file of a shading
// layer; the model file and condensation-resistance results of a modelled frame or divider;
// the optical data and chromogenic states of a glass. A record of the target is taken as the
// same only when the records it is built from are the same too. Export and import call it once per
// record.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dao/DaoVariant.h"

namespace fenrik::dao {
class DaoDatabase;
}

namespace librecords {

struct CopyQuestions {
  // Whether to overwrite an existing different record: 1 Yes (or Yes to all), 0 No, -1 Cancel.
  // Default: AskYesNo with Cancel and Yes to all.
  std::function<int(const std::string& question)> askOverwrite;
  // A new ID for a record whose ID is taken (proposed: the largest target ID + 1); -1 cancels.
  // The answer is checked against the target again. Default: the proposal is taken.
  std::function<std::int32_t(int type, const std::string& prompt, std::int32_t proposed)> askNewID;
};

class RecordCopier {
 public:
  RecordCopier(fenrik::dao::DaoDatabase& source, fenrik::dao::DaoDatabase& target, std::string sourcePath,
               std::string targetPath, bool avoidDuplicates, CopyQuestions questions = {});

  // Copies record srcID of library type with its tree. The target ID, or -1 when the record is
  // missing, the user stopped or a required part failed.
  std::int32_t CopyLibraryRecord(int type, std::int32_t srcID);
  // Copies each record of ids, each in a transaction of the target of its own: a record whose
  // copy fails or is cancelled leaves nothing behind, and one that fails is named in a message
  // with what stopped it (a cancelled one is not: the user stopped it). With more than one record the shared
  // progress window (caption: "Exporting ... records..." when empty) shows the record and the
  // count left, and its Cancel stops before the next record. Returns the number copied.
  int CopyRecords(int type, const std::vector<std::int32_t>& ids, const std::string& caption = "");

  // The target is the open library (an import): the questions name it so, not "export database".
  bool m_intoOpenLibrary = false;

 private:
  struct Maps;
  struct ChildRows;
  bool SameChildren(const std::vector<ChildRows>& children, std::int32_t heldID);
  std::string ModelFileNameInTarget(const std::string& stored, const std::filesystem::path& file) const;
  std::string CopyModelFile(const std::filesystem::path& file, const std::string& stored);
  std::int32_t Copy(int type, std::int32_t srcID, Maps& maps);
  std::int32_t CopyRecordRow(int type, std::int32_t srcID,
                           const std::vector<std::pair<std::string, fenrik::dao::DaoVariant>>& overrides = {},
                           bool stopOnChromogenic = true);
  void ClearStaleResults(int type, std::int32_t dstID, std::int32_t chromicsIndex);
  std::int32_t CopyTree(int type, std::int32_t srcID, Maps& maps);
  std::optional<std::int32_t> RecordOfThisRun(int type, std::int32_t srcID);
  // Records why the copy of the current record fails (the innermost reason is kept) and returns -1.
  std::int32_t Fail(const std::string& why);
  // A referenced record that failed: its kind and ID put before the reason it gave; -1.
  std::int32_t FailedReference(int type, std::int32_t id);
  std::int32_t ProposedNewID(const std::string& table);
  std::int32_t CopyPillar(std::int32_t srcPillar);
  std::int32_t CopyEdgeCorrelation(const std::string& table, const std::string& keyColumn, std::int32_t key);
  // acceptance, when not empty, replaces the Acceptance text of the copied optical data.
  void CopyOpticalData(int type, std::int32_t srcID, std::int32_t dstID, const std::string& acceptance = "");
  bool SameOpticalData(std::int32_t srcID, std::int32_t dstID, const std::string& acceptance);
  std::string AcceptanceOf(int type, const std::vector<std::pair<std::string, fenrik::dao::DaoVariant>>& srcRow,
                           std::int32_t srcID);
  bool SameChromogenicProduct(const std::vector<std::pair<std::string, fenrik::dao::DaoVariant>>& srcRow,
                              std::int32_t srcID);
  bool CopyChromogenicStates(std::int32_t srcID, std::int32_t dstID);
  std::optional<std::filesystem::path> BsdfSourceFile(const std::string& bsdfPath, const std::string& extension) const;
  bool CopyBsdfFile(const std::filesystem::path& file);

  fenrik::dao::DaoDatabase& m_src;
  fenrik::dao::DaoDatabase& m_dst;
  std::string m_srcPath;
  std::string m_dstPath;
  bool m_avoidDuplicates;
  bool m_sameDatabase;
  CopyQuestions m_questions;
  // The records this copier has written or reused in the target, by library (source ID to
  // target ID): each is written once per run, so that the state rows of chromogenic glasses
  // keep naming the glazing products written with them, and a record whose stale results were
  // left out is not taken for a different one by its next reference.
  std::map<int, std::map<std::int32_t, std::int32_t>> m_run;
  // The target IDs this copier has written, by library: never offered for overwriting.
  std::map<int, std::set<std::int32_t>> m_written;
  // Why the copy of the record under way fails, innermost record first; whether the user
  // cancelled it, or a message has said it already.
  std::string m_why;
  bool m_cancelled = false;
  bool m_said = false;
  // While the row of a record given by a file is copied (a BSDF shading layer, a modelled frame
  // or divider): the source's file it names, and the column that names it.
  std::optional<std::filesystem::path> m_rowBsdfFile;
  std::string m_rowFileColumn;
  // While a record's row is copied: the rows below it, as the copy writes them.
  const std::vector<ChildRows>* m_rowChildren = nullptr;
};

// The temporary copies an import makes of its source, in the temporary folder:
// kImportCopyPrefix, the process ID, "-", six characters and ".mdb".
inline constexpr const char* kImportCopyPrefix = "fenrik-import-";
// Removes from folder the import copies (and their journal files) of processes that no longer
// run, left by an import that was killed; the number of files removed.
int RemoveStaleImportCopies(const std::filesystem::path& folder);

// Imports records ids of library type from the library database sourcePath into target
// (path targetPath): the source is copied to a unique file in the temporary folder, which is
// upgraded to the current schema and removed afterwards; the user's file is never changed.
// For the Glass library, the optical-data (PRISMO) database in use as source imports the
// glass layers of those NFRC_IDs (ImportRecordsFromPrismo); it cannot be opened: an error
// with the PRISMO message.
// Returns the number of records copied; throws when the copy cannot be opened.
int ImportRecordsFromDatabase(fenrik::dao::DaoDatabase& target, const std::string& targetPath, int type,
                              const std::vector<std::int32_t>& ids, const std::string& sourcePath,
                              bool avoidDuplicates, CopyQuestions questions = {});

// Clears the result columns (recursive: also those of the result child rows) of row (id,
// chromicsIndex) of a library whose records hold calculation results; the subsystem that owns
// the results registers it.
using ResultClearer =
    std::function<void(fenrik::dao::DaoDatabase& db, std::int32_t id, std::int32_t chromicsIndex, bool recursive)>;
void SetResultClearer(int type, ResultClearer clearer);

// Writes records ids of library type of db as CSV to path: the quoted column names once, then
// one line per row (every chromogenic state of a window or glazing system). A row whose
// results are out of date (Status bit 0x10) is written with empty result columns; the database
// keeps its values. False when the file cannot be written.
bool ExportRecordsToCsv(fenrik::dao::DaoDatabase& db, int type, const std::vector<std::int32_t>& ids,
                        const std::string& path);

}  // namespace librecords
