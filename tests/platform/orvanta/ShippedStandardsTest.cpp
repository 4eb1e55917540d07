// The standards file shipped in the data folder: what its generator makes of the public tables,
// with every weighting the optical calculation names over its range.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// Each weighting is the table column it is said to be: G173 direct + circumsolar for "Solar",
// global tilt for "TUV" (not the other way round), D65 times y-bar for "Photopic" and the CIE
// damage factor on D65 for "TDW".
TEST(ShippedStandards, WeightingsAreTheirSourceColumns) {
  std::string error;
  const auto file = orvanta::StandardsFile::Read(orvanta::DefaultStandardsPath(), error);
  ASSERT_NE(file, nullptr) << error;
  std::map<long, std::pair<double, double>> g173;  // tenths of nm -> global, direct
  std::ifstream csv(G173_CSV);
  std::string line;
  std::getline(csv, line);
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    double wl = 0, etr = 0, global = 0, direct = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &wl, &etr, &global, &direct), 4) << line;
    g173[std::lround(wl * 10)] = {global, direct};
  }
  const auto check = [&](const char* name, auto expected) {
    const orvanta::Weighting* w = file->Find(name);
    ASSERT_NE(w, nullptr) << name;
    for (std::size_t i = 0; i < w->wavelengths.size(); ++i) {
      const double e = expected(std::lround(w->wavelengths[i] * 10000));
      EXPECT_NEAR(w->weights[i], e, 1e-6 * std::abs(e)) << name << " at " << w->wavelengths[i];
    }
  };
  check("Solar", [&](long tenths) { return g173.at(tenths).second; });
  check("TUV", [&](long tenths) { return g173.at(tenths).first; });
  EXPECT_EQ(file->Find("Solar")->wavelengths.size(), 1662u);  // every table row from 300 to 2500 nm

  // D65 (1 at 560 nm) and y-bar at the 5 nm points these tests need.
  const std::map<long, double> d65 = {{3000, 0.000341}, {4000, 0.827549}, {5600, 1.0}, {6000, 0.900062}};
  const std::map<long, double> ybar = {{4000, 0.000396}, {5600, 0.995}, {6000, 0.631}};
  const orvanta::Weighting* photopic = file->Find("Photopic");
  const orvanta::Weighting* tdw = file->Find("TDW");
  for (std::size_t i = 0; i < photopic->wavelengths.size(); ++i)
    if (const long t = std::lround(photopic->wavelengths[i] * 10000); ybar.count(t)) {
      EXPECT_NEAR(photopic->weights[i], d65.at(t) * ybar.at(t), 1e-6 * d65.at(t) * ybar.at(t)) << t;
    }
  for (std::size_t i = 0; i < tdw->wavelengths.size(); ++i)
    if (const long t = std::lround(tdw->wavelengths[i] * 10000); d65.count(t)) {
      const double e = std::exp(-0.012 * t / 10.0) * d65.at(t);
      EXPECT_NEAR(tdw->weights[i], e, 1e-6 * e) << t;
    }
}

}  // namespace
