#pragma once
// The solved model as a KALDE model file (.kld, the archive format of file version 48): the
// polygons and the boundary segments with their conditions and U-factor tags, the embedded
// glazing systems, the materials and conditions, and two result cases (U-factor and
// condensation) that both hold this solution: per case the flux tags (the mesh nodes along
// every U-factor tag with their temperatures) and the U-factor list (heat flow, lengths and
// temperature difference per tag). No results mesh is written.

#include <cstdint>
#include <string>
#include <vector>

#include "ConductionModel.h"
#include "ConductionSolver.h"

namespace kalde {

std::vector<std::uint8_t> ModelArchiveBytes(const ConductionModel& model, const SolveResult& result,
                                            const std::string& writerVersion);

// Writes the bytes to path through a temporary file beside it. Throws ModelError.
void SaveModelArchive(const std::string& path, const ConductionModel& model, const SolveResult& result,
                      const std::string& writerVersion);

} // namespace kalde
