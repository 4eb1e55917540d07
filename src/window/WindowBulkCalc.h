#pragma once
// Calculates many windows of a library, several at once on the machine's cores (BulkCalcPipeline).
// The calling thread owns the database: it reads each window (the checks, its areas and the
// engine's records, as CF5Set::Calc does) into a calculation state of the window's own, workers
// run the engine on those states, and the calling thread writes every window's results in the
// windows' order, showing its messages then. A window whose engine reads records (shading
// layers, BSDF results, matrix or debug files) runs its engine in its turn on the calling
// thread, and a chromogenic window is calculated whole by Calc in its turn; no window after
// either is read before it is written. Reading a window writes its areas, so the run's commits
// fall only where every window read has been written. When what the run writes is committed as
// it goes (it commits its own groups, or each window's row transaction commits with no
// transaction open around the run), the workers read the windows through connections of their
// own, holding the areas for the window's turn to store; a window whose reading there would
// write is read again in its turn on the calling thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fenrik::dao {
class DaoDatabase;
}

class CBatchCommit;

struct WindowBulkOptions {
  // The threads that run the engine; 1 calculates the windows one after the other.
  int threads = 1;
  // A log line written before each window's calculation.
  std::string logBeforeCalc;
  // Each window's rows written in a transaction of its own in its turn, rolled back when it
  // fails (as the library list calculates): what reading a window ahead writes (its areas) is
  // undone after the reading and written again in its turn, and a window that reading finds
  // refused, missing records or chromogenic is calculated whole in its turn, so that the stored
  // rows are those of one window after the other, failures included.
  bool rowTransactions = false;
  // When set, a window whose calculation throws is given to it (with what it threw) instead of
  // ending the run: its rows of the turn are rolled back, afterWindow follows with -1, and the
  // next window goes on.
  std::function<void(std::int32_t id, const std::string& what)> thrown;
  // When set, called in the turn of a window whose calculation returned 0, after its write and
  // before afterWindow, with the warnings of its glazing systems (CF5Set::GetCalcWarnings) as
  // they stand then. A worker that read the window finds them with its reading; they are found
  // again in the turn when the window's write changed rows other windows share.
  std::function<void(std::int32_t id, const std::string& warnings)> warnings;
  // When set, called on the calling thread once every window is written (not when the run
  // ends on a throw), while the workers end and let go of their connections: the caller's last
  // commit falls there rather than after them.
  std::function<void()> finished;
};

// beforeWindow(id) runs on the calling thread before a window is read; false stops the run there
// (the windows read ahead are still written). afterWindow(id, result, messagesBefore) runs after
// the window's results are written and its messages shown, in the order of ids; result as
// CF5Set::Calc returns it (-1 as well for an ID without a base row); messagesBefore is
// GetCollectedMessagesLength() before the window's messages were shown. commits, when given,
// groups the rows into transactions, committing only between windows; with rowTransactions each
// window's own transaction is a savepoint of the group.
// Returns the number of windows calculated.
int CalcWindowBulk(fenrik::dao::DaoDatabase& db, const std::vector<std::int32_t>& ids, const WindowBulkOptions& options,
                   CBatchCommit* commits, const std::function<bool(std::int32_t id)>& beforeWindow,
                   const std::function<void(std::int32_t id, int result, int messagesBefore)>& afterWindow);
