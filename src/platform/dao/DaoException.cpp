/*
 * Carries a list of database errors as one exception, whose first entry supplies what(),
 * Description() and Source().
 */
#include "platform/dao/DaoException.h"

namespace fenrik::dao {

namespace {
std::string FirstText(const std::vector<DaoError>& errors) {
    return errors.empty() ? std::string("database error") : errors.front().text;
}
// The accessors return references, so an empty list needs a string that outlives the call.
const std::string kEmpty;
}  // namespace

// The base is initialised first, so FirstText reads the list before it is moved.
DaoException::DaoException(std::vector<DaoError> errors)
    : std::runtime_error(FirstText(errors)), errors_(std::move(errors)) {}

DaoException::DaoException(std::int32_t code, const std::string& text, const std::string& source)
    : DaoException(std::vector<DaoError>{DaoError{code, text, source}}) {}

const std::string& DaoException::Description() const { return errors_.empty() ? kEmpty : errors_.front().text; }
const std::string& DaoException::Source() const { return errors_.empty() ? kEmpty : errors_.front().source; }

}  // namespace fenrik::dao
