#pragma once
// The description of a cellular (honeycomb) or pleated shade, read from its shade XML file
// (root WindowElement, a Geometry section describing the cell), turned into one cell model per
// wavelength band named in the file plus one for the infrared band ("TIR", always last).
//
// Every error is shown through the message routines and then ends the request by throwing the
// integer -1, which the caller catches; no partial list is returned.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shading/generation/LvxCombModel.h"

struct LvxCombDataBlock {
  std::string direction;       // "Transmission Front", ...
  std::string scatteringType;  // "Fractional Specular", ...
  double value = 0.0;
};

// The data of one band of a material: all WavelengthData of the same unit and band name.
struct LvxCombBand {
  std::string unit;
  std::string name;
  std::vector<LvxCombDataBlock> blocks;
};

struct LvxCombMaterial {
  int layer = 0;
  std::string name, manufacturer, deviceType;
  double emissivityFront = 0.0, emissivityBack = 0.0, tir = 0.0;
  std::vector<LvxCombBand> bands;  // in the order of first appearance
};

struct LvxCombInput {
  double cellHeight = 0.0;       // m
  double innerWallLength = 0.0;  // m (0.01 for a pleated shade, which has none)
  std::vector<double> sideWallLengths;  // m, in document order
  // Layer 1 the inner walls; an even layer above 1 a front material, an odd one a back one.
  std::map<int, LvxCombMaterial> materials;
};

// One cell model of a band.
struct LvxCombRecord {
  std::string band;
  LvxCombModel model;
};

std::vector<LvxCombRecord> ReadAndBuildLvxCombModels(const std::string& path, bool& pleated);
LvxCombInput ReadLvxCombInput(const std::string& path, bool& pleated);
// Reads the settings NumberOfStackedHoneycombCells and HoneycombCellWidth. Refuses more side
// wall lengths than cells, as it refuses fewer, and a pleat whose side wall is no more than
// half its height.
std::vector<LvxCombRecord> BuildLvxCombModels(const LvxCombInput& input, bool pleated);

// The cell settings the generation cannot do without, checked for the cell by their ranges
// (base/SettingRanges.cpp): HoneycombCellWidth (m, default 2), HoneycombLvxScatRayCount
// (default kDefaultHoneycombRayCount; a count below kMinHoneycombRayCount is taken up to it and
// named once, base/SettingRanges.h HoneycombRayCountOf) and NumberOfStackedHoneycombCells
// (default 10). The value read (the default when the setting is not there) goes into the
// argument; a value out of its range, or not strictly a number, gives the message naming the
// setting and its range, and the argument keeps the default.
std::optional<std::string> ReadHoneycombCellWidth(double& width);
std::optional<std::string> ReadHoneycombCellCount(int& count);
std::optional<std::string> ReadHoneycombRayCount(int& count);
