#pragma once
// Options of the database engine, shared by every database of the program (DAO's DBEngine
// SetOption). One option is kept: the most rows a transaction may change (dbMaxLocksPerFile).
// A write inside a transaction that would take the rows changed since its outermost BeginTrans
// beyond it is refused with error 3052 and leaves nothing of itself; the caller rolls back.
//
// The program's own work that keeps a whole run in one transaction so that it lands whole or not
// at all (the schema upgrade, an export or import, a bulk calculation, a record saved with its
// child rows) raises the limit for the run with LockLimitForRun: the transaction is the
// program's way of being atomic, not a request for the engine to stop at some size.

#include <cstdint>

namespace fenrik::dao {

class DaoDatabase;

constexpr std::int32_t dbMaxLocksPerFile = 62;

namespace DaoEngine {
constexpr std::int32_t kDefaultMaxLocksPerFile = 9500;
// Refuses an unknown option, or a value below 1, with error 3001 (source "DAO.DBEngine").
void SetOption(std::int32_t option, std::int32_t value);
std::int32_t GetOption(std::int32_t option);
// The most the option can be: no transaction the program can hold changes more rows.
constexpr std::int32_t kUnlimitedLocksPerFile = 2147483647;
}  // namespace DaoEngine

// Raises dbMaxLocksPerFile to `value` for the life of the object (never lowers it) and puts
// back what it was when the object goes, on every way out. Runs that nest keep the highest.
// A run that sets the option itself inside (the KORV update) has its own value meanwhile.
class LockLimitForRun {
public:
    explicit LockLimitForRun(std::int32_t value = DaoEngine::kUnlimitedLocksPerFile);
    // For work whose transaction may be nested in another run's: raised only when db has no
    // transaction open yet, so that the outer run's limit (the KORV update's) stays in force.
    explicit LockLimitForRun(const DaoDatabase* db);
    ~LockLimitForRun();
    LockLimitForRun(const LockLimitForRun&) = delete;
    LockLimitForRun& operator=(const LockLimitForRun&) = delete;

private:
    std::int32_t before_;
};

}  // namespace fenrik::dao
