#pragma once
// The header line of a glazing system in its averaged-matrix CSV file:
// ID, "name", layer count, matrix basis, "comment", then one field per BSDF path of its
// shading layers. Texts cannot move the fields: the name and the comment are always quoted,
// a path when it holds a comma, a quote, a backslash or a line break; inside quotes a quote is
// doubled and a backslash, CR and LF are written \\, \r and \n. Commas in the name become '_'.
#include <cstdint>
#include <string>
#include <vector>

std::string FormatCsvHeaderLine(std::int32_t id, const std::string& name, int layers, int matrixBasis,
                                    const std::string& comment, const std::vector<std::string>& bsdfPaths);

// The fields of such a line with the quoting and escapes undone.
std::vector<std::string> SplitCsvHeaderLine(const std::string& line);
