// BSDF XML file: any bytes as a layer's file, read with its basis and scattering blocks.
#include <cstdint>

#include "FuzzSupport.h"
#include "FuzzUserInterface.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenrik::fuzz::QuietUserInterface();
  const std::string path = fenrik::fuzz::WriteScratch("layer.xml", data, size);
  BsdfXmlFile file;
  if (ReadBsdfXmlFile(path, file) == 0) {
    for (const auto& block : file.blocks)
      if (block.matrix.Rows() != file.basis.patchTotal) __builtin_trap();
    if (file.basis.FindPatch(0.0, 0.0) != 0) __builtin_trap();
  }
  AngleBasis basis;
  bool columns = true;
  ReadBsdfXmlAngleBasis(path, basis, columns);
  return 0;
}
