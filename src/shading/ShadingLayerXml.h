#pragma once
// What the shading layers read from their BSDF XML files (root WindowElement).
#include <string>

namespace fenrik::shading {

// The absolute path of a layer's BSDF file: a stored path without a root is taken relative to
// the folder of the main library database. '\' counts as a separator, trailing blanks are
// dropped, and "." and ".." parts are resolved.
std::string ResolveBSDFPath(const std::string& storedPath, const std::string& databaseFile);

// Material name, manufacturer and permeability of a layer's BSDF XML file, from the Material
// element under Optical/Layer: its Name and Manufacturer texts, and PermeabilityFactor (else
// EffectiveOpennessFraction) into *permeability when present. Both texts are emptied first.
// A missing file shows "<path> doesn't exist." and gives -1; a file that does not parse gives
// 0 with nothing read; otherwise 0.
int ReadXMLMaterialInfo(const std::string& file, std::string& name, std::string& manufacturer,
                        float* permeability);

}  // namespace fenrik::shading
