/*
 * Constructing the fixture fills the library tables, so a test starts from one known set of rows
 * and then changes them with SQL of its own. The Add helpers write their rows through lib.Run and
 * can be called from the tests as well as from the constructor. Later rows copy data from earlier
 * ones: systems and layers repeat the timestamps of their conditions and glasses, and AddGap reads
 * the stamp of a gap row that must already be there. The preferences are global, so they are
 * copied before the constructor body runs and put back by the destructor.
 */
#pragma once
// A small library database for the glazing-system tests: two clear glasses and a low-e glass
// with spectra, air, argon and a 90/10 argon-air mixture, a vacuum gap with pillars, NFRC-like
// environmental conditions, a double and a triple glazing system, and an electrochromic glass
// with three states.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestLibraryDatabase.h"
#include "base/Preferences.h"
#include "base/ScriptedUserInterface.h"
#include "libraries/GlassRS.h"

namespace glzsystest {

inline constexpr int kClear3 = 11, kClear6 = 12, kLowE = 13;
// AddGlass numbers the glazing product of a glass 100 + ID, so this glass is product 120 and its
// states are products 121 to 123 in the Chromogenics rows.
inline constexpr int kChromic = 20;  // the electrochromic glass; its states are glasses 21..23
// Air and argon are not inserted here; AddGap reads their stamps, so the database must already
// hold them under 1 and 2. The mixture, the vacuum gap and the pillar are inserted below with
// their numbers written out in the SQL, so a changed constant needs the same change there.
inline constexpr int kAir = 1, kArgon = 2, kMix = 600, kVacuum = 601, kPillar = 10;
inline constexpr int kEnv = 5;
inline constexpr int kDouble = 1, kTriple = 2;
inline constexpr int kMaterial = 50;
// Written both to the conditions row and as the EnvTimestamp copy in each system, so a new system
// agrees with its conditions.
inline constexpr int kEnvTimestamp = 1500;

class GlzSysLibraryFixture : public ::testing::Test {
 protected:
  testing_support::LibraryDb lib;
  ScriptedUserInterface ui;
  // Takes a reference to ui, so it must be declared after it: members are destroyed in reverse
  // order, and this one has to go first.
  ScopedUserInterface scoped{ui};
  CPreferences savedPreferences = thePreferences;

  GlzSysLibraryFixture() {
    // One transaction: the rows land together, without a disk sync per row.
    lib.db.BeginTrans();
    AddGlass(kClear3, "Clear 3", 3.0f, 0.834f, 0.075f, 0.84f, 0.84f, "");
    AddGlass(kClear6, "Clear 6", 5.7f, 0.771f, 0.070f, 0.84f, 0.84f, "#");
    AddGlass(kLowE, "Low-e 6", 5.7f, 0.431f, 0.280f, 0.84f, 0.042f, "#");
    AddGlass(kChromic, "Electrochromic", 6.0f, 0.40f, 0.10f, 0.84f, 0.15f, "");
    // Tsol falls by 0.1 a state: 0.4, 0.3 and 0.2 for glasses 21, 22 and 23. The interpolation
    // test continues this line with states 4 and 5.
    for (int i = 1; i <= 3; ++i) AddGlass(kChromic + i, "EC state " + std::to_string(i), 6.0f, 0.5f - 0.1f * i, 0.1f, 0.84f, 0.15f, "");
    // The electrochromic product and its states (glazing products 120..123 name glasses 20..23).
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 9 WHERE NFRC_ID = 20");
    for (int i = 1; i <= 3; ++i) AddChromogenicRow(120, i, 120 + i, 10.0f * i);
    // Index -1 holds the chosen switching value instead of a state, and names no product. 15 lies
    // halfway between state 1 at 10 and state 2 at 20, which makes interpolated results easy to
    // work out.
    AddChromogenicRow(120, -1, -1, 15.0f);

    // The mixture's own coefficients are zero; its properties have to come from the two gases in
    // GapMixtures, whose Percentage column holds fractions (0.9 and 0.1).
    lib.Run("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, MolecularWeight, ConductivityA, ConductivityB, "
            "ConductivityC, CpA, CpB, CpC, ViscosityA, ViscosityB, ViscosityC, Pressure, SpecificHeatRatio, PillarID, "
            "Vacuum, PillarTimestamp) VALUES (600, 0, 700, 'Argon 90 / air 10', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
            "101325, 1.4, 0, False, 0)");
    lib.Run("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage) VALUES (600, 1, 2, 0.9)");
    lib.Run("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage) VALUES (600, 2, 1, 0.1)");
    // Radius and spacing are in millimetres here; the model holds them in metres, 0.00025 and
    // 0.02.
    lib.Run("INSERT INTO VacuumGapPillar (ID, Name, Type, Radius, Spacing, Manufacturer, Comment, Timestamp, "
            "Conductivity) VALUES (10, 'Pillar 0.25/20', 0, 0.25, 20, 'Maker', NULL, 0, 58)");
    // With nGasses 0 this gap has no mixture rows and carries its own coefficients. PillarID 10
    // ties it to the pillar above.
    lib.Run("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, MolecularWeight, ConductivityA, ConductivityB, "
            "ConductivityC, CpA, CpB, CpC, ViscosityA, ViscosityB, ViscosityC, Pressure, SpecificHeatRatio, PillarID, "
            "Vacuum, PillarTimestamp) VALUES (601, 0, 701, 'Vacuum', 0, 28.97, 2.873e-3, 7.76e-5, 0, 1002.737, "
            "0.012324, 0, 3.723e-6, 4.94e-8, 0, 0.1, 1.4, 10, True, 0)");
    lib.Run("INSERT INTO Material (ID, MaterialName, YoungsModulusE, PoissonsRatio) VALUES (50, 'Test float', 7.0e10, 0.23)");

    lib.Run("INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside) "
            "VALUES (5, 'NFRC-like', 0, " + std::to_string(kEnvTimestamp) + ", 0, 0, 0, 0)");
    // Inside U-factor, outside U-factor, inside SHGC, outside SHGC.
    AddConditions(1, 21.0f, 0.0f, 0.0f, 1);
    // Rows 1 and 2 meet in the model's first case, as Tin 21 and Tout -18; the 783 of row 4
    // becomes the solar value of the second case.
    AddConditions(2, -18.0f, 5.5f, 0.0f, 0);
    AddConditions(3, 24.0f, 0.0f, 0.0f, 1);
    AddConditions(4, 32.0f, 2.75f, 783.0f, 0);

    // Double: clear 3 / 12.7 air / low-e 6 flipped (coating on surface 3).
    AddSystem(kDouble, "Double low-e", 2);
    AddLayer(kDouble, 0, kClear3, false);
    AddLayer(kDouble, 1, kLowE, true);
    AddGap(kDouble, 0, kAir, 12.7f);
    // Triple: clear 6 / 12 argon / low-e 6 / 10 mixture / clear 3.
    AddSystem(kTriple, "Triple argon", 3);
    AddLayer(kTriple, 0, kClear6, false);
    // Not flipped, so the 0.042 emissivity stays on the back and faces the mixture gap; in the
    // double the flip turns it to the front.
    AddLayer(kTriple, 1, kLowE, false);
    AddLayer(kTriple, 2, kClear3, false);
    AddGap(kTriple, 0, kArgon, 12.0f);
    AddGap(kTriple, 1, kMix, 10.0f);
    lib.db.CommitTrans();
    // Certified glasses carry the checksum of their data, as an import leaves them.
    for (int id : {kClear6, kLowE}) {
      // AddGlass stores a checksum of 0. The real one is calculated from the glass as read back,
      // so this has to follow the inserts, and a test that changes such a glass leaves the stored
      // checksum behind.
      CGlassRS glass;
      glass.Open();
      EXPECT_TRUE(glass.FindID(id));
      lib.Run("UPDATE GlazingProperties SET KORV_Checksum = " + std::to_string(glass.CalcChecksum()) +
              " WHERE NFRC_ID = " + std::to_string(id));
    }
  }
  ~GlzSysLibraryFixture() override { thePreferences = savedPreferences; }

  // A glass with integrated values, a head row of the same number and three spectral rows.
  void AddGlass(int id, const std::string& name, float thickness, float tsol, float rsol, float emis1, float emis2,
                const std::string& certification) {
    // The values not passed in are offsets of those that are, so front and back always differ and
    // a flip shows. For the low-e glass with tsol 0.431 and rsol 0.280, Tsol2 is 0.421, Rsol2
    // 0.290 and Tvis 0.481.
    char sql[1400];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, AngularFunction, Thickness, Tsol, "
                  "Rsol1, Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Certification, Specularity, "
                  "Tvis2, Tsol2, MaterialID) VALUES (%d, 0, %d, '%s', 1, 0, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, "
                  "%.9g, 0, %.9g, %.9g, 1.0, %s, 0, %.9g, %.9g, %d)",
                  id, 1000 + id, name.c_str(), thickness, tsol, rsol, rsol + 0.01f, tsol + 0.05f, rsol + 0.02f,
                  rsol + 0.03f, emis1, emis2, certification.empty() ? "NULL" : ("'" + certification + "'").c_str(),
                  tsol + 0.04f, tsol - 0.01f, kMaterial);
    lib.Run(sql);
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, "
                  "TIR, ef, eb, KORV_Checksum, GlazingTypeID) VALUES (%d, 'f%d.dat', '%s', %d, %.9g, 1.0, 0, %.9g, "
                  "%.9g, 0, 2)",
                  100 + id, id, name.c_str(), id, thickness, emis1, emis2);
    lib.Run(sql);
    // Wavelengths 0.5, 0.7 and 0.9, with T rising by 0.01 a row so that a shifted index is
    // noticed. The back reflectance is 0.05 above the front one, a wider step than the 0.01 of the
    // integrated values.
    for (int k = 1; k <= 3; ++k) {
      std::snprintf(sql, sizeof sql,
                    "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, "
                    "Tb) VALUES (%d, %d, 1, %.9g, 0, %.9g, %.9g, %.9g, %.9g)",
                    100 + id, k, 0.3 + 0.2 * k, tsol + 0.01 * k, rsol, rsol + 0.05, tsol + 0.01 * k);
      lib.Run(sql);
    }
  }
  void AddChromogenicRow(int parent, int index, int glzID, float value) {
    lib.Run("INSERT INTO Chromogenics (ParentID, Index, GlzID, PropertyValue, PropertyType) VALUES (" +
            std::to_string(parent) + ", " + std::to_string(index) + ", " + std::to_string(glzID) + ", " +
            std::to_string(value) + ", 'Volts')");
  }
  // The one temperature t serves as both air and radiant temperature.
  void AddConditions(int index, float t, float wind, float solar, int convectionModel) {
    char sql[600];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO Conditions (ParentID, Index, T, AirSpeed, AirDirection, RadiationFlux, Trad, Erad, hc, "
                  "hr, ConvectionModel, RadiationModel, Status, Timestamp) VALUES (%d, %d, %.9g, %.9g, 0, %.9g, %.9g, "
                  "1, 0, 0, %d, 0, 0, 0)",
                  kEnv, index, t, wind, solar, t, convectionModel);
    lib.Run(sql);
  }
  // Writes the system row alone: layers and gaps are added separately, and nothing here compares
  // their number with NLayers. Tests use that to make incomplete systems.
  void AddSystem(int id, const std::string& name, int layers, int options = 0) {
    lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
            "Timestamp, Height, Width, ModelOptions, Comment) VALUES (" +
            std::to_string(id) + ", 0, '" + name + "', " + std::to_string(layers) + ", 5, " +
            std::to_string(kEnvTimestamp) + ", 90, 0, 2000, 1000, 1000, " + std::to_string(options) +
            ", 'test system')");
  }
  // A glazing system of a window's size (1300 x 800 mm): glass layers with gapMm of air between
  // them, and an indoor shading layer behind 50 mm of air when shade is not negative.
  void AddWindowGlazing(int id, const std::vector<int>& glasses, int shade = -1, float gapMm = 12.7f,
                        const std::string& name = "") {
    const int layers = static_cast<int>(glasses.size()) + (shade >= 0 ? 1 : 0);
    AddSystem(id, name.empty() ? "System " + std::to_string(id) : name, layers);
    lib.Run("UPDATE GlzSys SET Height = 1300, Width = 800 WHERE ID = " + std::to_string(id));
    int position = 0;
    for (int glass : glasses) AddLayer(id, position++, glass, false);
    if (shade >= 0) {
      AddLayer(id, position, shade, false, true);
      lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (" + std::to_string(id) + ", " +
              std::to_string(position + 1) + ", " + std::to_string(shade) + ", 10, 10, 0, 0)");
    }
    // One gap fewer than layers. Two glasses and a shade make 3 layers: gap 0 gets gapMm, and gap
    // 1, where g + 2 equals 3, gets the 50 mm before the shade. A single glass gets no gap.
    for (int g = 0; g + 1 < layers; ++g) AddGap(id, g, kAir, shade >= 0 && g + 2 == layers ? 50.0f : gapMm);
  }
  // A layer row of the base state at 0-based position; its timestamp copy matches the glass.
  void AddLayer(int system, int position, int id, bool flip, bool shade = false, int state = 0) {
    // Index is stored from 1. The stamp 1000 + id is the one AddGlass writes. For a shade only the
    // flag is set here; its ShadeList row is up to the caller.
    lib.Run("INSERT INTO GlassList (ParentID, Index, ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag) VALUES (" +
            std::to_string(system) + ", " + std::to_string(position + 1) + ", " + std::to_string(state) + ", " +
            std::to_string(id) + ", " + (flip ? "1" : "0") + ", " + std::to_string(1000 + id) + ", " +
            (shade ? "1" : "0") + ")");
  }
  // The stamp is copied from the gap row at this moment, so the gap must be inserted first, and a
  // later change to it leaves this copy as it was.
  void AddGap(int system, int position, int gapID, float width) {
    const std::string stamp = lib.Text("SELECT Timestamp FROM Gap WHERE ID = " + std::to_string(gapID));
    lib.Run("INSERT INTO GapList (ParentID, Index, ID, GasTimestamp, Thickness, Ventilated) VALUES (" +
            std::to_string(system) + ", " + std::to_string(position + 1) + ", " + std::to_string(gapID) + ", " + stamp +
            ", " + std::to_string(width) + ", 0)");
  }
};

}  // namespace glzsystest
