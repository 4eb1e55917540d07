#pragma once
// Options of the database engine, shared by every database of the program (DAO's DBEngine
// SetOption). One option is kept: the most rows a transaction may change (dbMaxLocksPerFile).
// A write inside a transaction that would take the rows changed since its outermost BeginTrans
// beyond it is refused with error 3052 and leaves nothing of itself; the caller rolls back.

#include <cstdint>

namespace fenrik::dao {

constexpr std::int32_t dbMaxLocksPerFile = 62;

namespace DaoEngine {
constexpr std::int32_t kDefaultMaxLocksPerFile = 9500;
// Refuses an unknown option, or a value below 1, with error 3001 (source "DAO.DBEngine").
void SetOption(std::int32_t option, std::int32_t value);
std::int32_t GetOption(std::int32_t option);
}  // namespace DaoEngine

}  // namespace fenrik::dao
