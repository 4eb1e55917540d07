// KALDE results meshes: the first byte picks the file version (16- or 32-bit integer form),
// the rest is read as a mesh record. A mesh read whole is written in the 32-bit form, read
// back and must write to the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kalde/ResultsMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned version = data[0] % 49;
  ResultsMesh mesh;
  try {
    fenrik::archive::CArchive ar(std::vector<std::uint8_t>(data + 1, data + size));
    mesh.Serialize(ar, version, data[0] & 0x80 ? 3 : -1);
  } catch (const fenrik::archive::ArchiveError&) {
    return 0;
  }
  (void)mesh.GetTagFlux(1);
  (void)mesh.GetValueNearest(0, 0.5f, 0.5f);
  (void)mesh.GetNodePosition(1);
  fenrik::archive::CArchive out;
  mesh.Serialize(out, 48);
  ResultsMesh again;
  fenrik::archive::CArchive in(out.Bytes());
  again.Serialize(in, 48);
  fenrik::archive::CArchive out2;
  again.Serialize(out2, 48);
  if (out2.Bytes() != out.Bytes()) std::abort();
  return 0;
}
