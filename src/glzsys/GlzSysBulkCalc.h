#pragma once
// Calculates many glazing systems of a library, several at once on the machine's cores. The
// calling thread owns the database: it reads each system's records into a calculation state of
// the system's own (CalcStateSet), workers run the engine on those states, and the calling
// thread writes every system's results in the systems' order, each in a row transaction of its
// own. The messages of a system are held back and shown when its results are written, so they
// appear once and in order. Systems whose calculation reads or writes records while the engine
// runs (chromogenic states, deflection, shading layers, the matrix method) are calculated whole
// on the calling thread in their turn, with no system read ahead of them.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace fenrik::dao {
class DaoDatabase;
}

class CGlzSysRS;

struct GlzSysBulkOptions {
  bool interactive = true;
  bool angular = false;
  // The threads that run the engine; 1 calculates the systems one after the other.
  int threads = 1;
  // A system calculated whole (chromogenic states, shading layers) in a row transaction of its
  // own, rolled back when it fails; otherwise its writes stand as Calc leaves them.
  bool wholeInTransaction = false;
  // With several threads: commits the run's group of systems and begins the next (the caller's
  // CBatchCommit::CommitNow). Given, the workers read the systems they calculate through
  // read-only connections of their own, which see what is committed; a system read and written
  // on the calling thread is then committed before any system after it is read. Without it,
  // the workers read the systems so too when no transaction is open around the run: each
  // system's rows are then committed in its turn.
  std::function<void()> commitGroup;
  // When set, called on the calling thread once every system is written (not when the run
  // ends on a throw), while the workers end and let go of their connections: the caller's last
  // commit falls there rather than after them.
  std::function<void()> finished;
};

// beforeSystem(id) runs on the calling thread before a system's records are read; false stops
// the run there (the systems read ahead are still written). afterSystem(id, result,
// messagesBefore, row) runs after the system's results are written and its messages shown, in the
// order of ids; result as CGlzSysRS::Calc returns it (-1 as well for an ID without a base row);
// messagesBefore is GetCollectedMessagesLength() before the system's messages were shown; row
// the system's base row (null when there is none).
// Returns the number of systems calculated.
int CalcGlzSysBulk(fenrik::dao::DaoDatabase& db, const std::vector<std::int32_t>& ids, const GlzSysBulkOptions& options,
                   const std::function<bool(std::int32_t id)>& beforeSystem,
                   const std::function<void(std::int32_t id, int result, int messagesBefore, const CGlzSysRS* row)>& afterSystem);

// Whether the calculated rows of a glazing system carry the failure bit, as HasFailedRows of the
// command line reads them, told by the base row afterSystem was given when that row shows what
// is stored (a system without chromogenic states whose row was written last, with nothing
// written to its table since); empty when the rows must be read.
std::optional<bool> GlzSysStoredFailure(const CGlzSysRS& row, std::int32_t id);

// Builds the calculation objects a system's calculation uses in the bound calculation state
// (the model, the engine's and the optics' records), as their first use would.
void BuildGlzSysCalcState();
