#pragma once
// Bringing the glass library of a library database in line with the published KORV glazing
// database: withdrawn KORV glass records are removed, new ones added, changed ones imported
// again, and user-made glass records whose ID KORV uses are replaced after a question each.
// The whole update is one transaction of the library: it is committed when every chosen change
// went through, and rolled back after a cancel or any error, so that the library is then
// exactly as before.
//
// The KORV database is read in the layout of an optical-data (PRISMO) database: table
// DatabaseInfo with its Version_ID texts ("14.1.2"), the glazing-properties query
// qryF5_GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Database_Version,
// KORV_Checksum and the optical columns), SpectralData and Chromogenics.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fenrik::dao {
class DaoDatabase;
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
  // program's PRISMO database object).
  KORVUpdater(fenrik::dao::DaoDatabase& library, fenrik::dao::DaoDatabase& korv, KorvUpdateQuestions questions = {});
  KorvUpdateResult Run();

  // The highest version of DatabaseInfo's Version_ID texts ("" when none can be read).
  static std::string GetKorvVersion(fenrik::dao::DaoDatabase& korv);

 private:
  struct State;
  void Scan(State& s);
  void Apply(State& s, const KorvChoices& choices, KorvUpdateResult& result);
  std::int32_t ImportKorvRecord(State& s, std::int32_t glassID, bool addWhenMissing);
  void ImportChromogenicStates(State& s, std::int32_t glassID, std::int32_t korvGlazingID, std::int32_t localGlazingID,
                               std::vector<std::int32_t>& processed, bool newRecord);
  void RemoveRecord(std::int32_t glassID);

  fenrik::dao::DaoDatabase& m_library;
  fenrik::dao::DaoDatabase& m_korv;
  KorvUpdateQuestions m_questions;
};

}  // namespace librecords
