// KALDE boundary-condition records: any bytes read as the run of condition records of a model
// file (one reused object until a negative H ends the run). Each record read is written,
// read back and written again, and must give the same bytes (a model's own
// condition is written under its plain name, which its document prefixes again when reading).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "KaldeRecordRoundTrip.h"
#include "kalde/BoundaryCondition.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenrik::fuzz::ScratchFolder();
  CArchive ar(std::vector<std::uint8_t>(data, data + size));
  try {
    CBoundaryCondition record;
    while (ar.Remaining() > 0) {
      record.Serialize(ar);
      (void)record.IsValid();
      (void)record.IsAdiabatic();
      (void)record.IsEnclosureBC();
      CBoundaryCondition copy;
      copy.Copy(record);
      (void)record.IsSame(copy);
      fenrik::fuzz::RequireRoundTrip(record);
      if (record.GetH() < 0) break;
    }
  } catch (const ArchiveError&) {
  }
  theBCList.DeleteAll();
  return 0;
}
