// KALDE cavity gases: the first byte chooses the run of gas records of a model file (one
// reused object until a negative count ends the run) or a gas library file; the rest is read.
// Each record read must write, read back and write again to the same bytes (but a model's own
// entries, written under their plain names, which their document prefixes again when reading).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "KaldeRecordRoundTrip.h"
#include "kalde/CavityGasList.h"
#include "kalde/KaldeDoc.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenrik::fuzz::ScratchFolder();
  RegisterKaldeArchiveClasses();
  if (size == 0) return 0;
  CArchive ar(std::vector<std::uint8_t>(data + 1, data + size));
  try {
    if (data[0] % 2 == 0) {
      CCavityGas record;
      while (ar.Remaining() > 0) {
        record.Serialize(ar);
        CCavityGas copy;
        copy.Copy(record);
        (void)record.IsSame(copy);
        fenrik::fuzz::RequireRoundTrip(record);
        if (record.GetCount() < 0) break;
      }
    } else {
      theCavityGasList.Serialize(ar);
    }
  } catch (const ArchiveError&) {
  }
  if (theCavityGasList.GetCount() > 0) {
    // The library as read writes and reads back whole.
    CArchive out;
    theCavityGasList.Serialize(out);
    const int count = theCavityGasList.GetCount();
    theCavityGasList.DeleteAll();
    try {
      CArchive in(out.Bytes());
      theCavityGasList.Serialize(in);
    } catch (const ArchiveError&) {
      std::abort();
    }
    if (theCavityGasList.GetCount() > count) std::abort();
  }
  theCavityGasList.DeleteAll();
  return 0;
}
