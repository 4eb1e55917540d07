#pragma once
// Errors of the database layer, in the shape of DAO's Errors collection.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenrik::dao {

struct DaoError {
    std::int32_t code = 0;  // DAO-style error number (see DaoErrorCode)
    std::string text;       // description
    std::string source;     // what raised it ("DAO.Database", "DAO.Recordset", ...)
    // The engine or the file failed (a full disk, an input or output error, memory, a lock, a
    // damaged or read-only file, the lock limit), not the statement's own content.
    bool engine = false;
    // The statement was read and ran, and the database refused it as it ran (a table's rule or
    // constraint, a function's error, the engine), not for what it names (a missing table or
    // column, its syntax).
    bool whileRunning = false;
};

// Error numbers used by the layer; the numbers follow the DAO ones so callers can test them.
namespace DaoErrorCode {
constexpr std::int32_t NoCurrentRecord = 3021;
constexpr std::int32_t DuplicateKey = 3022;
constexpr std::int32_t FileNotFound = 3024;
constexpr std::int32_t ReadOnly = 3027;
constexpr std::int32_t ObjectNotFound = 3011;
constexpr std::int32_t TableExists = 3010;
constexpr std::int32_t ObjectExists = 3012;
constexpr std::int32_t CannotExecuteSelect = 3065;
constexpr std::int32_t SyntaxError = 3075;
constexpr std::int32_t FieldTooSmall = 3163;
constexpr std::int32_t InvalidOperation = 3219;
constexpr std::int32_t ItemNotFound = 3265;
constexpr std::int32_t NotUpdatable = 3326;
constexpr std::int32_t UnrecognizedFormat = 3343;
constexpr std::int32_t ObjectInvalid = 3420;
constexpr std::int32_t FileInUse = 3045;
constexpr std::int32_t EngineError = 3000;
constexpr std::int32_t Constraint = 3317;
constexpr std::int32_t RecordDeleted = 3167;
constexpr std::int32_t InvalidArgument = 3001;
constexpr std::int32_t LockCountExceeded = 3052;
}  // namespace DaoErrorCode

class DaoException : public std::runtime_error {
public:
    explicit DaoException(std::vector<DaoError> errors);
    DaoException(std::int32_t code, const std::string& text, const std::string& source);

    const std::vector<DaoError>& Errors() const { return errors_; }
    std::int32_t Code() const { return errors_.empty() ? 0 : errors_.front().code; }
    const std::string& Description() const;
    const std::string& Source() const;
    // Whether the first error is the engine's or the file's (DaoError::engine).
    bool EngineFailure() const { return !errors_.empty() && errors_.front().engine; }
    // Whether the first error came as the statement ran (DaoError::whileRunning).
    bool RefusedWhileRunning() const { return !errors_.empty() && errors_.front().whileRunning; }

private:
    std::vector<DaoError> errors_;
};

}  // namespace fenrik::dao
