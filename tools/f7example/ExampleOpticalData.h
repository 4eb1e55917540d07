#pragma once
// The example optical-data database: a small database in the layout the program reads, written
// by the program's own code, with an electrochromic product of five states (0 to 4 V) and a
// clear glass, for the Glass list's import from an optical-data database and the chromogenic
// glazing the user's guide shows. Its products have flat spectra (the same T and R at every
// wavelength, both sides) and their checksums as the program computes them.
#include <cstdint>
#include <filesystem>

namespace fenrik::example {

// The NFRC IDs of its products (kept as library IDs by an import from the standard database).
inline constexpr std::int32_t kExampleElectrochromic = 300;
inline constexpr std::int32_t kExampleFirstState = 301;  // 301..305: 0, 1, 2, 3 and 4 V
inline constexpr std::int32_t kExampleClearGlass = 310;
inline constexpr float kExampleStateVolts[5] = {0, 1, 2, 3, 4};
inline constexpr float kExampleStateT[5] = {0.60f, 0.45f, 0.30f, 0.15f, 0.02f};
inline constexpr float kExampleReflectance = 0.1f;

// Writes the database to file, which must not exist (fenrik::dao::DaoException otherwise, and
// for any write that fails; nothing is left behind then).
void BuildExampleOpticalDatabase(const std::filesystem::path& file);

}  // namespace fenrik::example
