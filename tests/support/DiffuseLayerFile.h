#pragma once
// A BSDF file of a diffusing sheet, written by the program's own BSDF writer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/bsdf/DenseMatrix.h"

namespace testing_support {

// A Lambertian layer on the quarter basis: every incidence transmits t and reflects r, from
// both sides, into a uniform distribution (t / pi in every element).
inline void WriteDiffuseLayerFile(const std::filesystem::path& file, double t, double r) {
  const double thetas[] = {0, 18, 36, 54, 76.5};
  const int counts[] = {1, 8, 12, 12, 8};
  const double bounds[] = {9, 27, 45, 63, 90};
  AngleBasis basis;
  basis.Build(AngleBasis::kCustom, 5, thetas, counts, bounds);
  const int n = basis.patchTotal;
  BsdfMatrixSet set;
  for (DenseMatrix* m : {&set.Tf, &set.Tb, &set.Rf, &set.Rb}) m->Resize(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      set.Tf[i][j] = set.Tb[i][j] = t / M_PI;
      set.Rf[i][j] = set.Rb[i][j] = r / M_PI;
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

}  // namespace testing_support
