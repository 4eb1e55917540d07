/*
 * Maps systems of the fixture's library into the calculation model and checks what arrives. Build
 * runs CGlzSysRS::MapF4, which fills the test's record and also the model behind TheF4Model(),
 * where the gases, spectra, conditions and run name are read. That model is shared by the whole
 * program, so a test must build before it looks there. Tests change rows with SQL and build again;
 * every build opens a new record set and so sees the change. The later tests cover the CSV header
 * line, the binary library export and the rebuilt gap properties table.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "GlzSysLibraryFixture.h"
#include "base/RunningProgram.h"
#include "glzsys/F4LibraryFile.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/CsvHeaderLine.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/engine/GapPropertiesTable.h"

using namespace glzsystest;

namespace {

// Keeps the low byte of each character, enough for the ASCII names used here, and needs a
// terminating zero to stop.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

class GlzSysModelTest : public GlzSysLibraryFixture {
 protected:
  // One record serves all builds of a test, so a refused build can be checked for leaving the
  // earlier contents alone.
  std::unique_ptr<F4GlzSysRecord> record = std::make_unique<F4GlzSysRecord>();
  int error = 0;

  // Builds the model of system id (base state) with the environment and the spectra.
  bool Build(int id, bool checkChromogenic = false, int state = 0) {
    // MapF4 returns true on failure, hence the negation. A system that is not found is recorded as
    // a test failure but does not stop the call. The error is reset first, so a code read
    // afterwards belongs to this build.
    CGlzSysRS rs;
    rs.Open();
    EXPECT_TRUE(rs.FindID(id, state));
    error = 0;
    return !rs.MapF4(record.get(), 0, true, true, &error, false, checkChromogenic);
  }
  // The width is in millimetres and options goes to ModelOptions, where 1 asks for deflection.
  void AddVacuumSystem(int id, float width, int options = 0) {
    AddSystem(id, "Vacuum " + std::to_string(width), 2, options);
    AddLayer(id, 0, kClear3, false);
    AddLayer(id, 1, kClear6, false);
    AddGap(id, 0, kVacuum, width);
  }
  // Joins the message boxes since ui.calls was last cleared. A test that expects a second message
  // has to clear first, or an earlier text could satisfy the search.
  std::string Messages() const {
    std::string all;
    for (const auto& call : ui.CallsOf("MessageBox")) all += call.text + "\n";
    return all;
  }
};

}  // namespace

TEST_F(GlzSysModelTest, DoubleSystemTakesTheStoredValues) {
  ASSERT_TRUE(Build(kDouble)) << Messages();
  const F4GlzSysRecord& r = *record;
  EXPECT_EQ(r.ID, kDouble);
  EXPECT_EQ(r.NLayers, 2);
  EXPECT_EQ(Narrow(r.Name), "Double low-e");
  // Names[0] repeats the system's name, so the layer at position k has its name at k + 1.
  EXPECT_EQ(Narrow(r.Names[0]), "Double low-e");
  EXPECT_EQ(Narrow(r.Names[1]), "Clear 3");
  EXPECT_EQ(Narrow(r.Names[2]), "Low-e 6");
  EXPECT_EQ(r.EnvConditions, kEnv);
  EXPECT_FLOAT_EQ(r.Tilt, 90.0f);
  EXPECT_FLOAT_EQ(r.IGHeight, 1000.0f);
  EXPECT_EQ(r.LayerID[0], kClear3);
  EXPECT_EQ(r.LayerID[1], kLowE);
  EXPECT_EQ(r.LayerTimestamp[1], 1000 + kLowE);
  EXPECT_EQ(r.LayerType[0], kF4LayerGlass);
  EXPECT_FLOAT_EQ(r.LayerThickness[0], 3.0f);
  EXPECT_FLOAT_EQ(r.LayerConductivity[1], 1.0f);
  // The flipped low-e: flip bit, and its back values in the front places.
  EXPECT_EQ(r.LayerStatus[0] & kF4LayerFlipped, 0);
  EXPECT_EQ(r.LayerStatus[1] & kF4LayerFlipped, kF4LayerFlipped);
  EXPECT_FLOAT_EQ(r.Layer[1].Tsol, 0.431f - 0.01f);  // Tsol2
  EXPECT_FLOAT_EQ(r.Layer[1].Rsolf, 0.290f);         // Rsol2
  EXPECT_FLOAT_EQ(r.Layer[1].Rsolb, 0.280f);         // Rsol1
  EXPECT_FLOAT_EQ(r.Layer[1].EmisF, 0.042f);
  EXPECT_FLOAT_EQ(r.Layer[1].EmisB, 0.84f);
  EXPECT_FLOAT_EQ(r.Layer[0].Tsol, 0.834f);
  EXPECT_NE(r.Layer[0].SpectralDataKind, 0);
  // The spectra count layers and wavelengths from 1, the record's arrays from 0: NumWavelengths[2]
  // belongs to the same low-e glass as Layer[1].
  const SpectralArrays& spectra = *TheF4Model().Spectra[0];
  EXPECT_EQ(spectra.NumWavelengths[2], 3);
  EXPECT_NEAR(spectra.Rf[2][1], 0.280 + 0.05, 1e-6);  // flipped: front takes the back reflectance
  // Gap and gas.
  EXPECT_EQ(r.GapID[0], kAir);
  EXPECT_FLOAT_EQ(r.GapWidth[0], 12.7f);
  EXPECT_FLOAT_EQ(r.GapPressure[0], 101325.0f);
  EXPECT_EQ(Narrow(r.GapNames[0]), "Air");
  EXPECT_EQ(r.GapGas[0].ID, kAir);
  const F4GasSet& gases = TheF4Model().GasSet[0];
  EXPECT_EQ(gases.ComponentCount, 1);
  EXPECT_EQ(gases.Component[0].ID, kAir);
  // ComponentIndex lists, for each gap, places in the shared Component array, and -1 ends the
  // list. Air alone therefore reads 0, -1.
  EXPECT_EQ(gases.ComponentIndex[0][0], 0);
  EXPECT_EQ(gases.ComponentIndex[0][1], -1);
  EXPECT_FLOAT_EQ(gases.ComponentFraction[0][0], 1.0f);
  EXPECT_EQ(gases.Pillar[0].Flag, 0);
  // Material of the glass; no deflection.
  EXPECT_DOUBLE_EQ(r.YoungsModulus[0], static_cast<double>(7.0e10f));  // stored as a single
  EXPECT_NEAR(r.PoissonsRatio[1], 0.23, 1e-7);
  EXPECT_EQ(r.DeflectionModel, 0);
  EXPECT_EQ(r.HasShadingLayers, 0);
  // The conditions.
  const F4EnvCondRecord& env = TheF4Model().Env;
  EXPECT_EQ(env.ID, kEnv);
  // One case joins an inside and an outside conditions row: Tout comes from row 2, Tin from row 1.
  EXPECT_FLOAT_EQ(env.Case[0].Tout, -18.0f);
  EXPECT_FLOAT_EQ(env.Case[0].Tin, 21.0f);
  EXPECT_FLOAT_EQ(env.Case[1].Solar, 783.0f);
  EXPECT_EQ(TheF4Model().RunName, "1_Double low-e");
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty()) << Messages();
}

TEST_F(GlzSysModelTest, TripleSystemMixtureFractions) {
  ASSERT_TRUE(Build(kTriple)) << Messages();
  const F4GasSet& gases = TheF4Model().GasSet[0];
  // Gases are shared by the gaps, so argon is entered once although both gaps use it. Air takes
  // place 0 and argon place 1.
  ASSERT_EQ(gases.ComponentCount, 2);
  EXPECT_EQ(gases.Component[0].ID, kAir);
  EXPECT_EQ(gases.Component[1].ID, kArgon);
  // Gap 1 argon; gap 2 the 90/10 mixture of argon and air.
  EXPECT_EQ(gases.ComponentIndex[0][0], 1);
  EXPECT_EQ(gases.ComponentIndex[0][1], -1);
  // The order follows the GapMixtures rows, argon before air, and not the order of the components.
  // The fractions have to stand in the same order.
  EXPECT_EQ(gases.ComponentIndex[1][0], 1);
  EXPECT_EQ(gases.ComponentIndex[1][1], 0);
  EXPECT_EQ(gases.ComponentIndex[1][2], -1);
  EXPECT_FLOAT_EQ(gases.ComponentFraction[1][0], 0.9f);
  EXPECT_FLOAT_EQ(gases.ComponentFraction[1][1], 0.1f);
  EXPECT_EQ(record->GapGas[1].ID, kMix);
  EXPECT_EQ(record->GapGas[1].nGasses, 2);
  EXPECT_FLOAT_EQ(record->GapWidth[1], 10.0f);
  EXPECT_EQ(record->LayerID[2], kClear3);
  float average = 0.0f;
  // The total comes back in metres, the average in millimetres: 12 + 10 mm gives 0.022 and 11.
  EXPECT_NEAR(GetTotalGapWidth(*record, &average), 0.022f, 1e-7f);
  EXPECT_FLOAT_EQ(average, 11.0f);
  // The stamp copy of the pure gas is its stamp; the mixture's moves with a gas it mixes too,
  // either way, and comes back with it.
  const std::int32_t mixture = record->GapTimestamp[1];
  // The three changes take argon's stamp to one above, one below and back to its start. The
  // mixture's stamp must differ from the previous one each time and end where it began, so it
  // depends on the present stamps and not on the number of changes. A lower stamp has to count as
  // a change too.
  for (const char* change : {"Timestamp + 1", "Timestamp - 2", "Timestamp + 1"}) {
    SCOPED_TRACE(change);
    lib.Run(std::string("UPDATE Gap SET Timestamp = ") + change + " WHERE ID = " + std::to_string(kArgon));
    const std::int32_t before = record->GapTimestamp[1];
    ASSERT_TRUE(Build(kTriple)) << Messages();
    EXPECT_EQ(record->GapTimestamp[0], lib.Count("SELECT Timestamp FROM Gap WHERE ID = " + std::to_string(kArgon)));
    EXPECT_NE(record->GapTimestamp[1], before);
  }
  EXPECT_EQ(record->GapTimestamp[1], mixture);
}

TEST_F(GlzSysModelTest, VacuumGapWidthLimitAndPillars) {
  // The two widths sit on either side of the 1.0 mm limit: exactly 1.0 is accepted, 1.01 is
  // refused with error 274.
  AddVacuumSystem(30, 1.0f);
  AddVacuumSystem(31, 1.01f);
  ASSERT_TRUE(Build(30)) << Messages();
  const F4GasSet::PillarEntry& pillar = TheF4Model().GasSet[0].Pillar[0];
  EXPECT_EQ(pillar.Flag, 1);
  // The pillar row's 20 and 0.25 mm, converted to metres.
  EXPECT_FLOAT_EQ(pillar.Spacing, 0.02f);
  EXPECT_FLOAT_EQ(pillar.Radius, 0.00025f);
  EXPECT_FLOAT_EQ(pillar.Conductivity, 58.0f);
  EXPECT_FLOAT_EQ(record->GapPressure[0], 0.1f);
  EXPECT_FALSE(Build(31));
  EXPECT_EQ(error, 274);
  // The limit is a setting.
  RunningProgram().m_IniFile.SetFloat("FENRIK7", "VacuumMaxGapThickness", 1.01f);
  // A gap as wide as the limit still passes, now at 1.01. With 0.5 even the 1.0 mm gap, built a
  // moment ago, is refused.
  EXPECT_TRUE(Build(31));
  RunningProgram().m_IniFile.SetFloat("FENRIK7", "VacuumMaxGapThickness", 0.5f);
  EXPECT_FALSE(Build(30));
  EXPECT_EQ(error, 274);
  // The setting belongs to the running program and the fixture restores only the preferences, so
  // the limit is put back by hand for the tests that follow.
  RunningProgram().m_IniFile.SetFloat("FENRIK7", "VacuumMaxGapThickness", 1.0f);
}

TEST_F(GlzSysModelTest, DeflectionInputsOfBothModels) {
  // Model 1 on the triple: initial pressure and temperature; the gaps get the no-pillar entry.
  lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = 2");
  // InputType counts from 0 and DeflectionModel from 1, since 0 there means no deflection: type 0
  // becomes model 1, type 1 becomes model 2.
  lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (2, 0)");
  lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
          "VALUES (2, 18.5, 101000, 100500)");
  ASSERT_TRUE(Build(kTriple)) << Messages();
  EXPECT_EQ(record->DeflectionModel, 1);
  EXPECT_DOUBLE_EQ(record->Tini, 18.5);
  EXPECT_DOUBLE_EQ(record->Pini, 101000.0);
  EXPECT_DOUBLE_EQ(record->Pa, 100500.0);
  EXPECT_DOUBLE_EQ(record->MeasuredGapWidth[0], 0.0);
  EXPECT_FLOAT_EQ(TheF4Model().GasSet[0].Pillar[1].Conductivity, 999.0f);
  // Model 2 on the double: a measured width of exactly twice the gap passes, a wider one not.
  lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = 1");
  lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (1, 1)");
  // The gap is 12.7 mm, so 25.4 is exactly twice its width. The 25.5 set further down is just over
  // and is refused.
  lib.Run("INSERT INTO DeflectionInputMeasuredDeflection (ParentID, Index, MeasuredDeflection) VALUES (1, 1, 25.4)");
  ASSERT_TRUE(Build(kDouble)) << Messages();
  EXPECT_EQ(record->DeflectionModel, 2);
  EXPECT_NEAR(record->MeasuredGapWidth[0], 25.4, 1e-5);
  lib.Run("UPDATE DeflectionInputMeasuredDeflection SET MeasuredDeflection = 25.5 WHERE ParentID = 1");
  EXPECT_FALSE(Build(kDouble));
  EXPECT_NE(Messages().find("Deflected gap width cannot be greater than two times gap width."), std::string::npos);
  // A vacuum gap with deflection asked: the row loses the deflection option for good.
  AddVacuumSystem(30, 0.5f, 1);
  ASSERT_TRUE(Build(30)) << Messages();
  EXPECT_EQ(record->DeflectionModel, 0);
  // Building is not a pure read: it has written the cleared option back to the library row, so
  // later builds of this system no longer ask for deflection.
  EXPECT_EQ(lib.Text("SELECT ModelOptions FROM GlzSys WHERE ID = 30"), "0");
}

TEST_F(GlzSysModelTest, SystemsThatCannotBeBuilt) {
  // Shading layers only.
  AddSystem(40, "Shades only", 2);
  // The shade flag alone marks these as shading layers; no glass has the numbers 70 and 71.
  // Without a single glass the system is refused with its own error code.
  AddLayer(40, 0, 70, false, true);
  AddLayer(40, 1, 71, false, true);
  AddGap(40, 0, kAir, 20.0f);
  EXPECT_FALSE(Build(40));
  EXPECT_EQ(error, 32892);
  // A glass with a shading layer: a plain message until shading layers can be calculated.
  AddSystem(41, "Glass and shade", 2);
  AddLayer(41, 0, kClear3, false);
  AddLayer(41, 1, 70, false, true);
  AddGap(41, 0, kAir, 20.0f);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID) VALUES (41, 2, 70)");
  ui.calls.clear();
  EXPECT_FALSE(Build(41));
  EXPECT_EQ(error, -1);  // the message is shown: nothing more is to be said
  EXPECT_NE(Messages().find("shading layer"), std::string::npos) << Messages();
  // A missing layer row.
  lib.Run("UPDATE GlzSys SET NLayers = 4 WHERE ID = 2");
  // The row now claims four layers while GlassList still has three, and the build must fail
  // instead of going on with a layer it could not read.
  EXPECT_FALSE(Build(kTriple));
}

TEST_F(GlzSysModelTest, MoreThanTenGasesAreRefusedBeforeAnythingIsFilled) {
  // Ten layers, nine gaps of nine different pure gases besides air; then one more in a mixture.
  AddSystem(50, "Many gases", 10);
  // None of these is air, yet the count below is 10: air takes a place even when no gap uses it.
  // That leaves room for nine others.
  const int gases[] = {2, 3, 4, 100, 101, 102, 103, 200, 201};
  for (int k = 0; k < 10; ++k) AddLayer(50, k, kClear3, false);
  for (int k = 0; k < 9; ++k) AddGap(50, k, gases[k], 6.0f);
  ASSERT_TRUE(Build(50)) << Messages();
  EXPECT_EQ(TheF4Model().GasSet[0].ComponentCount, 10);
  lib.Run("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, Pressure, Vacuum) VALUES (610, 0, 0, 'Mix', 2, "
          "101325, False)");
  lib.Run("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage) VALUES (610, 1, 202, 0.5)");
  // Air, the nine pure gases less the one replaced, and the mixture's two new gases: 11.
  lib.Run("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage) VALUES (610, 2, 203, 0.5)");
  // The last gap held gas 201, which no other gap uses. Replacing it takes one gas out and brings
  // 202 and 203 in: 10 - 1 + 2 = 11.
  lib.Run("UPDATE GapList SET ID = 610 WHERE ParentID = 50 AND Index = 9");
  // A mark that no system here has as its ID. A build that started filling the record before
  // counting the gases would replace it with 50.
  record->ID = 777;
  ui.calls.clear();
  EXPECT_FALSE(Build(50));
  EXPECT_EQ(record->ID, 777);  // untouched
  EXPECT_NE(Messages().find("Glazing system 50 (Many gases)"), std::string::npos) << Messages();
}

TEST_F(GlzSysModelTest, ChromogenicLayer) {
  AddSystem(60, "Electrochromic double", 2);
  AddLayer(60, 0, kChromic, false);
  AddLayer(60, 1, kClear3, false);
  AddGap(60, 0, kAir, 12.0f);
  // Three states: too few to interpolate, the layer's own glass serves.
  ASSERT_TRUE(Build(60, true)) << Messages();
  // The three states at 10, 20 and 30 are there and the value 15 lies between two of them, yet no
  // interpolation takes place. The build still succeeds, with the stored values of glass 20.
  EXPECT_EQ(record->LayerID[0], kChromic);
  EXPECT_EQ(Narrow(record->Names[1]), "Electrochromic");
  EXPECT_FLOAT_EQ(record->Layer[0].Tsol, 0.40f);
  // Five states at 10..50 V whose Tsol falls linearly: the switching value 15 V gives 0.35.
  AddGlass(24, "EC state 4", 6.0f, 0.1f, 0.1f, 0.84f, 0.15f, "");
  AddGlass(25, "EC state 5", 6.0f, 0.0f, 0.1f, 0.84f, 0.15f, "");
  AddChromogenicRow(120, 4, 124, 40.0f);
  AddChromogenicRow(120, 5, 125, 50.0f);
  ASSERT_TRUE(Build(60, true)) << Messages();
  // An interpolated layer is no library glass, so its optical data carries ID -2 and the name
  // Custom.
  EXPECT_EQ(record->Layer[0].ID, -2);
  EXPECT_EQ(Narrow(record->Names[1]), "Custom");
  // Halfway between state 1 and state 2: Tsol (0.4 + 0.3) / 2 = 0.35. Tvis is stored 0.05 above
  // Tsol, so it comes to 0.40, and the spectral T below is interpolated in the same way at each
  // wavelength.
  EXPECT_NEAR(record->Layer[0].Tsol, 0.35f, 1e-6f);
  EXPECT_NEAR(record->Layer[0].Tvis, 0.40f, 1e-6f);
  const SpectralArrays& spectra = *TheF4Model().Spectra[0];
  ASSERT_EQ(spectra.NumWavelengths[1], 3);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(spectra.T[1][j], 0.35 + 0.01 * j, 1e-6) << j;
  // Without the check the layer is the glass itself.
  ASSERT_TRUE(Build(60, false));
  EXPECT_EQ(record->Layer[0].ID, kChromic);
  // Two chromogenic layers are refused.
  lib.Run("UPDATE GlassList SET ID = 20 WHERE ParentID = 60 AND Index = 2");
  EXPECT_FALSE(Build(60, true));
  EXPECT_NE(Messages().find("only one chromogenic layer"), std::string::npos);
}

TEST_F(GlzSysModelTest, NominalGlazingSize) {
  thePreferences.UseNominalHeight = true;
  thePreferences.NominalGlazingHeight = 1500.0f;
  thePreferences.NominalGlazingWidth = 1200.0f;
  ASSERT_TRUE(Build(kDouble));
  // The nominal size replaces the 1000 x 1000 of the row.
  EXPECT_FLOAT_EQ(record->IGHeight, 1500.0f);
  EXPECT_FLOAT_EQ(record->IGWidth, 1200.0f);
}

TEST_F(GlzSysModelTest, CsvHeaderLineKeepsItsFields) {
  // The CSV file goes into this folder. It is program-wide and not restored by the fixture, so the
  // test clears it at the end.
  RunningProgram().m_strBSDFFolder = (lib.dir.path / "BSDFs/").string();
  thePreferences.SpecularMatrixOpticalCalc = true;
  thePreferences.MatrixFullOrvantaSolar = true;
  thePreferences.WriteCSVOutput = 1;
  thePreferences.ChromgenicStateIndex_OutputFile = 0;
  // The texts hold what could break a line of comma-separated fields: commas, quotes, a backslash
  // and a line break.
  lib.Run("UPDATE GlzSys SET Name = 'Low-e, \"warm\" edge', Comment = 'two\nlines, one \\ quote \"' WHERE ID = 1");
  ASSERT_TRUE(Build(kDouble)) << Messages();
  const std::string file = TheF4Model().MatrixCsvFileName;
  ASSERT_FALSE(file.empty());
  std::ifstream in(file);
  // Reads the whole file instead of a line, so a raw line break anywhere in it is found by the
  // next check.
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  const std::vector<std::string> fields = SplitCsvHeaderLine(line);
  ASSERT_EQ(fields.size(), 5u) << line;
  EXPECT_EQ(fields[0], "1");
  // The comma in the name was replaced by an underscore when the line was written, so the name
  // does not come back as stored. The comment does, with its comma, backslash, quote and line
  // break.
  EXPECT_EQ(fields[1], "Low-e_ \"warm\" edge");
  EXPECT_EQ(fields[2], "2");
  EXPECT_EQ(fields[3], "0");
  EXPECT_EQ(fields[4], "two\nlines, one \\ quote \"");
  // Off: no file named.
  thePreferences.MatrixFullOrvantaSolar = false;
  ASSERT_TRUE(Build(kDouble));
  EXPECT_TRUE(TheF4Model().MatrixCsvFileName.empty());
  RunningProgram().m_strBSDFFolder.clear();
}

TEST(CsvHeaderLine, PathsWithSeparatorsAreQuoted) {
  const std::string line = FormatCsvHeaderLine(7, "a", 3, 1, "", {"/x/plain.xml", "/x/with,comma \"q\".xml"});
  // Name and comment are quoted even when plain or empty, a path only when it needs it. A quote
  // inside a quoted field is doubled, and splitting the line gives the original texts back.
  EXPECT_EQ(line, "7,\"a\",3,1,\"\",/x/plain.xml,\"/x/with,comma \"\"q\"\".xml\"");
  EXPECT_EQ(SplitCsvHeaderLine(line),
            (std::vector<std::string>{"7", "a", "3", "1", "", "/x/plain.xml", "/x/with,comma \"q\".xml"}));
}

TEST_F(GlzSysModelTest, F4LibraryExportOfTwoSystems) {
  const std::string path = (lib.dir.path / "export.f4").string();
  std::FILE* file = nullptr;
  CGlzSysRS rs;
  ASSERT_TRUE(rs.SelectIDs({kDouble, kTriple}));
  // The first call gets true and a null file: it opens the file, writes the header and hands the
  // open file back through the pointer. Later calls pass false and append to it; closing is left
  // to the caller.
  EXPECT_EQ(rs.WriteF4GlazingSystemLibrary(&file, true, path), 0);
  rs.MoveNext();
  EXPECT_EQ(rs.WriteF4GlazingSystemLibrary(&file, false, path), 0);
  std::fclose(file);
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Three blocks of 620 bytes: the header and one record for each system. The records therefore
  // start at 620 and 1240, the bases of the offsets below.
  ASSERT_EQ(bytes.size(), 1860u);
  // Puts the number together from its bytes, lowest first, so the file's byte order is checked
  // whatever machine runs the test.
  const auto i32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  EXPECT_EQ(i32(620), kDouble);
  EXPECT_EQ(bytes[620 + 12], 'D');
  EXPECT_EQ(bytes[620 + 524], 2);
  // Layer IDs start at 544 within a record and take four bytes each, so the triple's third layer
  // is at 552.
  EXPECT_EQ(i32(620 + 544), kClear3);
  EXPECT_EQ(i32(620 + 548), kLowE);
  EXPECT_EQ(bytes[620 + 606], kF4LayerFlipped);  // the flipped second layer
  EXPECT_EQ(i32(1240), kTriple);
  EXPECT_EQ(bytes[1240 + 524], 3);
  EXPECT_EQ(i32(1240 + 552), kClear3);
}

TEST_F(GlzSysModelTest, F4LibraryExportSkipsLargeSystemsButKeepsTheHeader) {
  // Only the system row exists, with no layers behind it: the number in NLayers is enough for the
  // refusal.
  AddSystem(70, "Seven", 7);
  const std::string path = (lib.dir.path / "seven.f4").string();
  std::FILE* file = nullptr;
  CGlzSysRS rs;
  rs.Open();
  ASSERT_TRUE(rs.FindID(70));
  // A skipped system returns 1, unlike the -1 for a file that cannot be used. The file is open
  // with its header by then, which is why the next call passes false.
  EXPECT_EQ(rs.WriteF4GlazingSystemLibrary(&file, true, path), 1);
  EXPECT_NE(Messages().find("more than 6 layers"), std::string::npos);
  ASSERT_TRUE(rs.FindID(kDouble));
  EXPECT_EQ(rs.WriteF4GlazingSystemLibrary(&file, false, path), 0);
  std::fclose(file);
  // The header and the double, 2 x 620 bytes; the skipped system left nothing behind.
  EXPECT_EQ(std::filesystem::file_size(path), 1240u);
  // An unopenable file is reported, and nothing is written through it.
  file = nullptr;
  ui.calls.clear();
  EXPECT_EQ(rs.WriteF4GlazingSystemLibrary(&file, true, (lib.dir.path / "no/such/x.f4").string()), -1);
  EXPECT_EQ(file, nullptr);
  // A call that expects an open file but gets a null one, with no path to open, must fail with a
  // message as well. That makes two messages since the clear.
  EXPECT_EQ(rs.WriteF4GlazingSystemLibrary(&file, false, ""), -1);
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 2u);
}

TEST_F(GlzSysModelTest, GapPropertiesAreRebuiltFromTheGaps) {
  lib.Run("INSERT INTO GapProperties (ID, Name, Type, Conductivity) VALUES (999, 'stale', 'Pure', 1)");
  RebuildGapProperties();
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GapProperties WHERE ID = 999"), 0);
  // Each gap gets one row, mixtures and the vacuum gap included, and the stale row is gone.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM GapProperties"), lib.Count("SELECT COUNT(*) FROM Gap"));
  EXPECT_EQ(lib.Text("SELECT Type FROM GapProperties WHERE ID = 600"), "Mix");
  EXPECT_EQ(lib.Text("SELECT Type FROM GapProperties WHERE ID = 1"), "Pure");
  // Air at 0 degrees C from its coefficients: k = A + B T.
  EXPECT_NEAR(std::stod(lib.Text("SELECT Conductivity FROM GapProperties WHERE ID = 1")), 2.873e-3 + 7.76e-5 * 273.15,
              1e-6);
  // The 90/10 argon-air mixture conducts between its components.
  const double mix = std::stod(lib.Text("SELECT Conductivity FROM GapProperties WHERE ID = 600"));
  const double argon = std::stod(lib.Text("SELECT Conductivity FROM GapProperties WHERE ID = 2"));
  EXPECT_GT(mix, argon);
  // Air comes to 0.002873 + 0.0000776 x 273.15 = 0.02407, so this bound lies just above it.
  EXPECT_LT(mix, 0.0241);
}

TEST_F(GlzSysModelTest, GapPropertiesOfAnyStandardButEn673AreTheIsoOnes) {
  const int saved = thePreferences.KELVORStandard;
  const auto mixture = [&](int standard) {
    thePreferences.KELVORStandard = standard;
    RebuildGapProperties();
    // Four properties joined in one text, so a single comparison notices a difference in any of
    // them. Read as a number, the text gives its first part, the conductivity.
    return lib.Text("SELECT Conductivity || ' ' || Viscosity || ' ' || Density || ' ' || Prandtl FROM GapProperties "
                    "WHERE ID = 600");
  };
  const std::string iso = mixture(1);
  EXPECT_GT(std::stod(iso), 0.0);
  EXPECT_EQ(mixture(4), iso);
  EXPECT_EQ(mixture(-1), iso);  // no standard chosen in the preferences
  EXPECT_NE(mixture(2), iso);   // EN 673 weights by volume fraction
  thePreferences.KELVORStandard = saved;
}
