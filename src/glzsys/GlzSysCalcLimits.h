#pragma once
// The bounded texts of a glazing-system calculation: the debug file prefix of the thermal
// solver's files and the spectral-data note written into a caller's message buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Longest debug file prefix in bytes: the name part is cut so that the solver's file names
// stay within what a file system takes.
inline constexpr std::size_t kGlzSysDebugPrefixMax = 255;

// "<id>_<name made a valid file name>_<suffix>", the name cut (on a character boundary) so
// that the whole stays within kGlzSysDebugPrefixMax bytes.
std::string CutDebugFilePrefix(std::int32_t id, const std::string& name, const std::string& suffix);

// Writes "*Layer #a, #b do not have spectral data." for the 1-based positions into buffer
// (kGlzSysMessageBufferSize characters, terminator included); nothing for no positions or no
// buffer. A note that would not fit is cut and ends in "...".
void WriteSpectralDataNote(const std::vector<int>& positions, char16_t* buffer);
