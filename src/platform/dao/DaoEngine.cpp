/*
 * Keeps one process-wide lock limit in an atomic and lends it out by scope. A LockLimitForRun
 * reads the limit when built, may raise it through SetOption, and writes the earlier value back
 * when destroyed. Nested objects must therefore end in reverse order of their making.
 */
#include "platform/dao/DaoEngine.h"

#include <atomic>
#include <string>

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoException.h"

namespace fenrik::dao::DaoEngine {
namespace {

std::atomic<std::int32_t> s_maxLocksPerFile{kDefaultMaxLocksPerFile};

[[noreturn]] void Refuse(const std::string& text) {
    throw DaoException(DaoErrorCode::InvalidArgument, text, "DAO.DBEngine");
}

}  // namespace

void SetOption(std::int32_t option, std::int32_t value) {
    if (option != dbMaxLocksPerFile) Refuse("Invalid argument: no engine option " + std::to_string(option) + ".");
    if (value < 1)
        Refuse("Invalid argument: dbMaxLocksPerFile must be at least 1, not " + std::to_string(value) + ".");
    s_maxLocksPerFile = value;
}

std::int32_t GetOption(std::int32_t option) {
    if (option != dbMaxLocksPerFile) Refuse("Invalid argument: no engine option " + std::to_string(option) + ".");
    return s_maxLocksPerFile;
}

}  // namespace fenrik::dao::DaoEngine

namespace fenrik::dao {

// With the limit at 9500, a value of 20000 raises it and 5000 leaves it alone.
LockLimitForRun::LockLimitForRun(std::int32_t value) : before_(DaoEngine::GetOption(dbMaxLocksPerFile)) {
    if (value > before_) DaoEngine::SetOption(dbMaxLocksPerFile, value);
}

LockLimitForRun::LockLimitForRun(const DaoDatabase* db) : before_(DaoEngine::GetOption(dbMaxLocksPerFile)) {
    if (db && db->IsOpen() && db->TransactionDepth() == 0 && DaoEngine::kUnlimitedLocksPerFile > before_)
        DaoEngine::SetOption(dbMaxLocksPerFile, DaoEngine::kUnlimitedLocksPerFile);
}

LockLimitForRun::~LockLimitForRun() {
    // Also undoes a SetOption made during the run. SetOption throws below 1, and an exception
    // leaving a destructor would end the program.
    if (before_ >= 1) DaoEngine::SetOption(dbMaxLocksPerFile, before_);
}

}  // namespace fenrik::dao
