// KALDE materials: the first byte chooses the run of material records of a model file (one
// reused object until a negative conductivity ends the run), a material library file, or a
// material CSV file; the rest is read. Each record read must write, read back and write again
// to the same bytes (but a model's own entries, written under their plain names, which their
// document prefixes again when reading).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "KaldeRecordRoundTrip.h"
#include "kalde/KaldeDoc.h"
#include "kalde/MaterialList.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenrik::fuzz::ScratchFolder();
  RegisterKaldeArchiveClasses();
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  if (mode == 2) {
    const std::string path = fenrik::fuzz::WriteScratch("materials.csv", data + 1, size - 1);
    std::string report;
    theMaterialList.ImportCsv(path, false, &report);
    theMaterialList.ExportCsv((fenrik::fuzz::ScratchFolder() / "export.csv").string());
    theMaterialList.DeleteAll();
    return 0;
  }
  CArchive ar(std::vector<std::uint8_t>(data + 1, data + size));
  try {
    if (mode == 0) {
      CMaterial record;
      while (ar.Remaining() > 0) {
        record.Serialize(ar);
        (void)record.IsValid();
        CMaterial copy;
        copy.Copy(record);
        (void)record.IsSame(copy);
        fenrik::fuzz::RequireRoundTrip(record);
        if (record.GetConductivity() < 0) break;
      }
    } else {
      theMaterialList.Serialize(ar);
    }
  } catch (const ArchiveError&) {
  }
  (void)theMaterialList.GetCurrentMaterial();
  theMaterialList.DeleteAll();
  return 0;
}
