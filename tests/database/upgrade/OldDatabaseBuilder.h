#pragma once
// Library databases at older schema versions, for the upgrade tests and benchmark. The layout
// of each version is written out here table by table (which columns a version had, under which
// name and type, and its key), read from what the upgrade steps change, and never derived from
// the upgrade code itself. Each table gets a few rows whose values the steps rewrite.
#include <filesystem>
#include <string>

namespace upgradefixture {

// Creates `file` (which must not exist) as a library database of schema `version`; a version
// above 59 is laid out as 59 with that number in DBInfo. bsdfFile is the BSDF XML file that
// the BSDF shading layer (ID 14) names, stored as given.
void BuildOldDatabase(const std::filesystem::path& file, int version, const std::string& bsdfFile = "layer14.xml");

// Adds `count` glazing systems (IDs from 1000) with three glass layers, two gaps and angular
// rows each, in one transaction; for the benchmark. Works for versions 20 to 33.
void AddGlazingSystems(const std::filesystem::path& file, int version, int count);

}  // namespace upgradefixture
