// BSDF XML file: any bytes as a layer's file, read with its basis and scattering blocks, and
// loaded as a layer's matrices by wavelength.
#include <cstdint>

#include <pugixml.hpp>

#include "FuzzSupport.h"
#include "FuzzUserInterface.h"
#include "base/xml/SecondRootElement.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfLayerFile.h"
#include "glzsys/bsdf/BsdfXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenrik::fuzz::QuietUserInterface();
  const std::string path = fenrik::fuzz::WriteScratch("layer.xml", data, size);
  BsdfXmlFile file;
  if (ReadBsdfXmlFile(path, file) == 0) {
    for (const auto& block : file.blocks)
      if (block.matrix.Rows() != file.basis.patchTotal) __builtin_trap();
    if (file.basis.FindPatch(0.0, 0.0) != 0) __builtin_trap();
    // A file taken holds one root element and nothing outside it.
    pugi::xml_document document;
    if (document.load_buffer(data, size, kTopLevelCheckedParse) && !OutsideRootProblem(document).empty())
      __builtin_trap();
  }
  // A layer taken has each wavelength once, in ascending order, with all four matrices.
  BsdfLayerData layer;
  if (LoadBsdfLayerFile(path, 0.0, layer) == 0) {
    if (layer.wavelengths.empty() || layer.sets.size() != layer.wavelengths.size()) __builtin_trap();
    for (std::size_t i = 1; i < layer.wavelengths.size(); ++i)
      if (!(layer.wavelengths[i] > layer.wavelengths[i - 1])) __builtin_trap();
    for (const BsdfMatrixSet& set : layer.sets)
      for (const DenseMatrix* m : {&set.Tf, &set.Tb, &set.Rf, &set.Rb})
        if (m->Rows() != layer.basis.patchTotal) __builtin_trap();
  }
  AngleBasis basis;
  bool columns = true;
  ReadBsdfXmlAngleBasis(path, basis, columns);
  return 0;
}
