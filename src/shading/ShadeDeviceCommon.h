#pragma once
// The calculation's glazing-system name and ID that the shade-optics library receives.
#include <cstdint>
#include <string>


namespace fenrik::shading {

// Name (a valid file name) and ID of the glazing system under calculation.
std::string CalcSystemName();
std::int32_t CalcSystemID();

}  // namespace fenrik::shading
