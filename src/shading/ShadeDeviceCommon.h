#pragma once
// Helpers of the shade-device records: the calculation's glazing-system name and ID that the
// library receives, the setter of one result field, and the copy of a device row.
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"

namespace fenrik::shading {

// Name (a valid file name) and ID of the glazing system under calculation.
std::string CalcSystemName();
std::int32_t CalcSystemID();

// Edit when none is open, assign, mark dirty with stamping, Update when this call began it.
void SetResultField(CF5DaoRecordset& rs, float& member, double value);

}  // namespace fenrik::shading
