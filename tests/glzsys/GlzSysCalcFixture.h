#pragma once
// The glazing-system library of GlzSysLibraryFixture with the optics registered and a few more
// records for whole calculations: glasses with flat spectra over the solar range, a glass
// without spectral data, and helpers that read stored results back.
#include <cstdio>
#include <memory>
#include <string>

#include "ChromogenicProducts.h"
#include "GlzSysLibraryFixture.h"
#include "base/RunningProgram.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/optics/EngineOptics.h"

namespace glzsystest {

inline constexpr int kFlatClear3 = 30;  // flat T 0.837, R 0.075, 3 mm
inline constexpr int kNoSpectra = 31;   // integrated values only

class GlzSysCalcFixture : public GlzSysLibraryFixture {
 protected:
  const std::string savedBsdfFolder = RunningProgram().m_strBSDFFolder;
  GlzSysCalcFixture() {
    RegisterEngineOptics();
    RunningProgram().m_strP5StandardsPath.clear();
    // The results files go beside the test's own library, not into the folder the tests run
    // in, which tests running at the same time share.
    RunningProgram().m_strBSDFFolder = (lib.dir.path / "BSDFs").string() + "/";
    thePreferences.WriteCSVOutput = 0;
    lib.db.BeginTrans();
    AddFlatGlass(kFlatClear3, "Flat clear 3", 3.0f, 0.837f, 0.075f, 0.84f, 45);
    AddFlatGlass(kNoSpectra, "No spectra", 3.0f, 0.80f, 0.08f, 0.84f, 0);
    lib.db.CommitTrans();
  }

  ~GlzSysCalcFixture() override { RunningProgram().m_strBSDFFolder = savedBsdfFolder; }

  // A glass whose T and R are the same at every wavelength from 0.3 to 2.5 micrometres
  // (points 0: no spectral data, only the integrated values).
  void AddFlatGlass(int id, const std::string& name, float thickness, float t, float r, float emis, int points) {
    char sql[1400];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, AngularFunction, Thickness, Tsol, "
                  "Rsol1, Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Certification, Specularity, "
                  "Tvis2, Tsol2, MaterialID) VALUES (%d, 0, %d, '%s', %d, 0, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, "
                  "%.9g, 0, %.9g, %.9g, 1.0, NULL, 0, %.9g, %.9g, %d)",
                  id, 1000 + id, name.c_str(), points > 0 ? 1 : 0, thickness, t, r, r, t, r, r, emis, emis, t, t,
                  kMaterial);
    lib.Run(sql);
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, "
                  "TIR, ef, eb, KORV_Checksum, GlazingTypeID) VALUES (%d, 'f%d.dat', '%s', %d, %.9g, 1.0, 0, %.9g, "
                  "%.9g, 0, 2)",
                  100 + id, id, name.c_str(), id, thickness, emis, emis);
    lib.Run(sql);
    for (int k = 1; k <= points; ++k) {
      std::snprintf(sql, sizeof sql,
                    "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, "
                    "Tb) VALUES (%d, %d, 1, %.9g, 0, %.9g, %.9g, %.9g, %.9g)",
                    100 + id, k, 0.3 + 2.2 * (k - 1) / (points - 1), t, r, r, t);
      lib.Run(sql);
    }
  }

  // The five flat state glasses of a chromogenic product, and the product (its own flat glass and
  // its Chromogenics rows), written by AddFlatGlass on this library.
  void AddChromogenicStateGlasses(int first, const std::string& prefix) {
    testing_support::AddChromogenicStateGlasses(first, prefix, FlatGlasses());
  }
  void AddChromogenicProduct(const testing_support::ChromogenicProduct& product, const std::string& name) {
    testing_support::AddChromogenicProduct(product, name, FlatGlasses(), [this](const std::string& sql) { lib.Run(sql); });
  }
  // Conditions 6: conditions 5 with a hotter summer outside.
  void AddHotSummerConditions() {
    lib.Run("INSERT INTO EnvCond SELECT 6, 'Hot summer', Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, "
            "UvalOutside FROM EnvCond WHERE ID = 5");
    lib.Run("INSERT INTO Conditions SELECT 6, [Index], CASE WHEN [Index] = 4 THEN 45.0 ELSE T END, AirSpeed, "
            "AirDirection, RadiationFlux, CASE WHEN [Index] = 4 THEN 45.0 ELSE Trad END, Erad, hc, hr, "
            "ConvectionModel, RadiationModel, C1, C2, C3, C4, C5, C6, C7, C8, Status, Timestamp FROM Conditions "
            "WHERE ParentID = 5");
  }
  testing_support::FlatGlassWriter FlatGlasses() {
    return [this](int id, const std::string& name, float thickness, float t, float r, float emis, int points) {
      AddFlatGlass(id, name, thickness, t, r, emis, points);
    };
  }

  // The base row of system id, read afresh.
  std::unique_ptr<CGlzSysRS> Row(int id, int state = 0) {
    auto rs = std::make_unique<CGlzSysRS>();
    EXPECT_TRUE(rs->SelectState(id, state)) << "system " << id << " state " << state;
    return rs;
  }
  double Value(const std::string& sql) { return std::stod(lib.Text(sql)); }
  std::string Messages() const {
    std::string all;
    for (const auto& call : ui.CallsOf("MessageBox")) all += call.text + "\n";
    return all;
  }
};

}  // namespace glzsystest
