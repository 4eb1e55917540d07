#pragma once
// A BSDF file of a diffusing sheet, written by the program's own BSDF writer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/bsdf/DenseMatrix.h"

namespace testing_support {

// Hemispherical values of a Lambertian layer, per side.
struct DiffuseSides {
  double tf, tb, rf, rb;
};

// The quarter basis (41 patches), or 9 patches: the normal patch and one ring of 8.
enum class DiffuseBasis { kQuarter, kNinePatch };

// A Lambertian layer: every incidence on a side transmits and reflects that side's values into
// a uniform distribution (the value over pi in every element of the matrix).
inline void WriteDiffuseLayerFile(const std::filesystem::path& file, const DiffuseSides& sides,
                                  DiffuseBasis kind = DiffuseBasis::kQuarter) {
  AngleBasis basis;
  if (kind == DiffuseBasis::kQuarter) {
    const double thetas[] = {0, 18, 36, 54, 76.5};
    const int counts[] = {1, 8, 12, 12, 8};
    const double bounds[] = {9, 27, 45, 63, 90};
    basis.Build(AngleBasis::kCustom, 5, thetas, counts, bounds);
  } else {
    const double thetas[] = {0, 45};
    const int counts[] = {1, 8};
    const double bounds[] = {22.5, 90};
    basis.Build(AngleBasis::kCustom, 2, thetas, counts, bounds);
  }
  const int n = basis.patchTotal;
  ASSERT_EQ(n, kind == DiffuseBasis::kQuarter ? 41 : 9);
  BsdfMatrixSet set;
  const std::pair<DenseMatrix*, double> blocks[] = {
      {&set.Tf, sides.tf}, {&set.Tb, sides.tb}, {&set.Rf, sides.rf}, {&set.Rb, sides.rb}};
  for (const auto& [m, value] : blocks) {
    m->Resize(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) (*m)[i][j] = value / M_PI;
  }
  ASSERT_TRUE(WriteBsdfXmlFile(file.string(), "Diffuse sheet", "Maker", 1.0, "Other", basis, &set, &set));
  // The layer's thermal values, read from the file's material.
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string xml = text.str();
  const auto at = xml.find("</Material>");
  ASSERT_NE(at, std::string::npos);
  xml.insert(at, "<ThermalConductivity>0.2</ThermalConductivity><EmissivityFront>0.85</EmissivityFront>"
                 "<EmissivityBack>0.85</EmissivityBack><TIR>0</TIR>");
  std::ofstream(file) << xml;
}

// The same values from both sides, on the quarter basis.
inline void WriteDiffuseLayerFile(const std::filesystem::path& file, double t, double r) {
  WriteDiffuseLayerFile(file, DiffuseSides{t, t, r, r});
}

}  // namespace testing_support
