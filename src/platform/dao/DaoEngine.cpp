#include "platform/dao/DaoEngine.h"

#include <atomic>
#include <string>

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
