// The standards file shipped in the data folder: what its generator makes of the public tables,
// with every weighting the optical calculation names over its range.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/orvanta/StandardsFile.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ShippedStandards, IsWhatTheGeneratorWritesFromThePublicTables) {
  const fs::path cmf = "/usr/share/colord/cmf/CIE1931-2deg-XYZ.cmf";
  const fs::path d65 = "/usr/share/colord/illuminant/CIE-D65.sp";
  if (!fs::exists(cmf) || !fs::exists(d65)) GTEST_SKIP() << "colord-data is not installed";
  const fs::path out = fs::temp_directory_path() / ("fenrik-std-" + std::to_string(::getpid()) + ".std");
  const std::string command = std::string("'") + F7STANDARDS + "' '" + G173_CSV + "' '" + cmf.string() + "' '" +
                              d65.string() + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string generated = Contents(out);
  fs::remove(out);
  EXPECT_FALSE(generated.empty());
  EXPECT_TRUE(generated == Contents(orvanta::DefaultStandardsPath()))
      << "data/" << orvanta::kDefaultStandardsFileName << " differs from what tools/f7standards writes";
}

TEST(ShippedStandards, HoldsEveryWeightingOverItsRange) {
  std::string error;
  const auto file = orvanta::StandardsFile::Read(orvanta::DefaultStandardsPath(), error);
  ASSERT_NE(file, nullptr) << error;
  struct Case {
    const char* name;
    double first, last;  // micrometres
  } cases[] = {
      {"Solar", 0.3, 2.5},          {"Photopic", 0.38, 0.78},       {"TUV", 0.3, 0.38},
      {"TDW", 0.3, 0.6},            {"TKR", 0.3, 0.5},              {"Color_TristimX", 0.38, 0.78},
      {"Color_TristimY", 0.38, 0.78}, {"Color_TristimZ", 0.38, 0.78},
  };
  EXPECT_EQ(file->Size(), std::size(cases));
  for (const Case& c : cases) {
    const orvanta::Weighting* w = file->Find(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_DOUBLE_EQ(w->wavelengths.front(), c.first) << c.name;
    EXPECT_DOUBLE_EQ(w->wavelengths.back(), c.last) << c.name;
  }
  // The photopic weighting is the luminous one of the colour set.
  EXPECT_EQ(file->Find("Photopic")->weights, file->Find("COLOR_TRISTIMY")->weights);
}

}  // namespace
