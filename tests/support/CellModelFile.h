#pragma once
// The KALDE model file of a drawn cellular shade given as a layer of type 7: the program's own
// model of the cell (read from its description, built and written by the shading library),
// solved and saved by the KALDE stand-in, as a user makes one. Written beside the library.
#include <filesystem>
#include <string>

#include <stdexcept>

#include "DiffuseLayerFile.h"
#include "LibraryGenerator.h"
#include "ProgramRun.h"
#include "shading/ShadingLayerXml.h"
#include "shading/kalde/CellularKaldeModel.h"

namespace testing_support {

// Writes sh.FileName() in folder from the cell description sh.CellFileName() (written there
// too), the stand-in kalde solving it; "" or what failed.
inline std::string WriteCellModelFile(const GenShade& sh, const std::filesystem::path& folder,
                                      const std::filesystem::path& kalde) {
  namespace fs = std::filesystem;
  const fs::path description = folder / sh.CellFileName(), model = folder / sh.FileName();
  WriteText(description.string(), sh.CellXml());
  fenrik::shading::CellularShadeDescription cell;
  if (fenrik::shading::ReadCellularShadeDescription(description.string(), 0.0f, cell) != 0)
    return "the cell description of shade " + std::to_string(sh.id) + " was refused: " + cell.ErrorText;
  fenrik::shading::KaldeModel built;
  if (!(cell.CellKind == 0 ? fenrik::shading::BuildSingleCellModel(cell, built)
                           : fenrik::shading::BuildCellInCellModel(cell, built)))
    return "no KALDE model of the cell of shade " + std::to_string(sh.id);
  if (fenrik::shading::writeKLDXTemplate(std::move(built), model.string()) != 0)
    return "the KALDE model of shade " + std::to_string(sh.id) + " was not written";
  const fs::path password = folder / "kalde-password.txt", log = folder / ("cell-" + std::to_string(sh.id) + ".log");
  WriteText(password.string(), "fixture-only\n");
  const ProgramRun run = SpawnProgram(kalde.string(),
                                      {"-pwfile", password.string(), "-log", log.string(), "-kldx", model.string(),
                                       "-saveXML", "-calc", "-exit"},
                                      (folder / "kalde-errors.txt").string());
  if (run.exitCode != 0)
    return "KALDE did not solve the model of shade " + std::to_string(sh.id) + ": " + run.errors;
  return "";
}

// Writes beside a library in folder the file every drawn shade of lib names: a KALDE model
// (solved by the stand-in beside f7), a cell description or a diffusing sheet's BSDF file, as
// the shading-layer editor's relative paths have them. Throws what failed.
inline void WriteShadeLayerFiles(const GenLibrary& lib, const std::filesystem::path& folder) {
  for (const GenShade& sh : lib.shades)
    if (sh.KaldeModel()) {
      const std::string fault =
          WriteCellModelFile(sh, folder, std::filesystem::path(F7Program()).parent_path() / "kalde");
      if (!fault.empty()) throw std::runtime_error(fault);
    } else if (sh.Cellular()) {
      WriteText((folder / sh.FileName()).string(), sh.CellXml());
    } else if (sh.type == 2) {
      WriteDiffuseLayerFile(folder / sh.FileName(), sh.tsol, sh.rsol);
    }
}

}  // namespace testing_support
