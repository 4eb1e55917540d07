// -calcGlz through the program file on libraries built here, one system per run: each either
// stores results that keep the physics of a glazing system (exit 0), or is refused with a message
// naming it, marked out of date, exit 2, and keeps the results it had before the run.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../glzsys/GlzSysCalcFixture.h"
#include "../../support/ProgramRun.h"
#include "../../support/ShadingLibraryRows.h"
#include "../../support/PipeServer.h"
#include "../../support/StoredRows.h"
#include "database/F5DaoRecordset.h"
#include "../../support/DiffuseLayerFile.h"
#include "shading/ShadingLayerRS.h"

namespace {

using namespace glzsystest;
namespace fs = std::filesystem;

constexpr int kSheet = 70;       // shade material of the file layers
constexpr int kFileLayer = 73;   // shading layer made of layer.xml
constexpr int kFileSystem = 80;  // clear 3 / 12.7 air / clear 3 / 50 air / the file layer

using Sheet = testing_support::DiffuseSides;

// A layer file on a basis of 9 patches (the normal patch and one ring of 8).
void WriteLayerFile(const fs::path& file, const Sheet& s) {
  testing_support::WriteDiffuseLayerFile(file, s, testing_support::DiffuseBasis::kNinePatch);
}

// Adds one more number at the start of the file's first ScatteringData block.
void AddOneNumber(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string xml = text.str();
  const std::string tag = "<ScatteringData>";
  const auto at = xml.find(tag);
  ASSERT_NE(at, std::string::npos);
  xml.insert(at + tag.size(), "0.01, ");
  std::ofstream(file) << xml;
}

// Puts value in place of the first number of the file's first ScatteringData block (the front
// transmittance of the first band, incident and outgoing patch 1).
void SetFirstNumber(const fs::path& file, const std::string& value) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string xml = text.str();
  const std::string tag = "<ScatteringData>";
  const auto at = xml.find(tag);
  ASSERT_NE(at, std::string::npos);
  const auto start = xml.find_first_not_of(" \t\r\n", at + tag.size());
  const auto end = xml.find_first_of(", \t\r\n<", start);
  ASSERT_NE(end, std::string::npos);
  xml.replace(start, end - start, value);
  std::ofstream(file) << xml;
}

class CalcGlzRefusalTest : public GlzSysCalcFixture {
 protected:
  CalcGlzRefusalTest() {
    lib.db.BeginTrans();
    testing_support::AddShadeMaterial(lib, kSheet, "Sheet", 1.0f, 0.15f, 0.4f, 0.85f);
    testing_support::AddShadingLayer(lib, kFileLayer, "Layer from a file", SHADETYPE_BSDF_XML, kSheet);
    lib.Run("UPDATE ShadingLayer SET BSDFPath = 'layer.xml' WHERE ID = " + std::to_string(kFileLayer));
    AddWindowGlazing(kFileSystem, {kFlatClear3, kFlatClear3}, kFileLayer);
    lib.db.CommitTrans();
  }

  struct Run {
    int exitCode = -1;
    std::string log;
  };
  // -calcGlz of system id alone.
  Run CalcGlz(int id) {
    const fs::path folder = lib.dir.path;
    fs::remove(folder / "run.log");
    Run run;
    run.exitCode = testing_support::RunF7InFolder(
        folder, {"-log", "run.log", "-db", (folder / "lib.db").string(), "-idStart", std::to_string(id), "-idStop",
                 std::to_string(id), "-calcGlz", "-exit"});
    run.log = testing_support::TextWithoutBanner(folder / "run.log") +
              testing_support::TextWithoutBanner(folder / "stderr.txt");
    return run;
  }
  std::string Column(int id, const std::string& column, int state = 0) {
    return lib.Text("SELECT " + column + " FROM GlzSys WHERE ID = " + std::to_string(id) +
                    " AND ChromicsIndex = " + std::to_string(state));
  }
  bool OutOfDate(int id, int state = 0) {
    const std::string status = Column(id, "Status", state);
    return !status.empty() && (std::stoll(status) & kStatusOutOfDate) != 0;
  }
  // The stored results of a system as one text (to see that a refused run changed none).
  std::string Results(int id) {
    std::string text;
    for (const char* c : {"UvalCenterWinter", "SHGC", "Tsol", "Routsol", "Rinsol", "Tvis", "Routvis", "Rinvis"})
      text += Column(id, c) + ";";
    fenrik::dao::DaoRecordset layers(&lib.db);
    layers.Open(fenrik::dao::dbOpenSnapshot, "SELECT AbsSol FROM GlassList WHERE ChromicsIndex = 0 AND ParentID = " +
                                                 std::to_string(id) + " ORDER BY Index");
    for (; !layers.IsEOF(); layers.MoveNext()) text += layers.GetFieldValue(0).AsString() + ";";
    return text;
  }
  // The stored results of a calculated row keep what every correct glazing system keeps.
  void ExpectPhysical(int id, int state = 0) {
    SCOPED_TRACE("system " + std::to_string(id) + " state " + std::to_string(state));
    const auto value = [&](const std::string& c) { return std::stod(Column(id, c, state)); };
    const double tsol = value("Tsol"), rf = value("Routsol"), rb = value("Rinsol"), shgc = value("SHGC");
    const double absorbed = std::stod(lib.Text("SELECT SUM(AbsSol) FROM GlassList WHERE ParentID = " +
                                               std::to_string(id) + " AND ChromicsIndex = " + std::to_string(state)));
    EXPECT_GT(value("UvalCenterWinter"), 0.0);
    for (double v : {tsol, rf, rb, value("Tvis"), value("Routvis"), value("Rinvis")}) {
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 1.0);
    }
    EXPECT_NEAR(tsol + rf + absorbed, 1.0, 1e-4);
    EXPECT_GE(shgc, tsol - 1e-4);
    EXPECT_LE(shgc, tsol + absorbed + 1e-4);
    EXPECT_FALSE(OutOfDate(id, state));
  }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The layer file as its maker meant it is calculated; each broken file is refused with the file
// and block named, and the system keeps the results of the good file.
TEST_F(CalcGlzRefusalTest, ABrokenLayerFileIsRefusedAndTheFormerResultsStay) {
  const fs::path file = lib.dir.path / "layer.xml";
  WriteLayerFile(file, {0.15, 0.15, 0.4, 0.4});
  Run good = CalcGlz(kFileSystem);
  ASSERT_EQ(good.exitCode, 0) << good.log;
  ExpectPhysical(kFileSystem);
  const std::string former = Results(kFileSystem);

  struct Case {
    const char* what;
    Sheet sheet;
    bool extraNumber;
    std::vector<std::string> message;  // parts of the refusal
    const char* firstNumber = nullptr;  // in place of the first element of the first block
  };
  const Case cases[] = {
      {"10 numbers in a block of a 9-patch basis", {0.15, 0.15, 0.4, 0.4}, true,
       {file.string(), "holds 82 numbers; the basis of 9 patches needs 81"}},
      {"back side sends out more than arrives", {0.15, 0.7, 0.4, 0.5}, false,
       {file.string(), "transmission and reflection on the back side", "sum to 1.2"}},
      {"front reflectance 0.9 beside a transmittance of 0.5", {0.5, 0.15, 0.9, 0.4}, false,
       {file.string(), "on the front side", "sum to 1.4"}},
      {"front transmittance -5", {-5.0, 0.15, 0.4, 0.4}, false,
       {file.string(), "the Solar band: the Transmission Front data hold -1.59155 for incident patch 1, "
                       "outgoing patch 1; a transmittance or reflectance cannot be below 0"}},
      {"one negative front transmittance element", {0.15, 0.15, 0.4, 0.4}, false,
       {file.string(), "the Solar band: the Transmission Front data hold -0.05 for incident patch 1, "
                       "outgoing patch 1; a transmittance or reflectance cannot be below 0"},
       "-0.05"},
      {"a front transmittance element just below 0", {0.15, 0.15, 0.4, 0.4}, false,
       {file.string(), "the Solar band: the Transmission Front data hold -1e-05"}, "-0.00001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLayerFile(file, c.sheet);
    if (c.extraNumber) AddOneNumber(file);
    if (c.firstNumber) SetFirstNumber(file, c.firstNumber);
    const Run run = CalcGlz(kFileSystem);
    EXPECT_EQ(run.exitCode, 2) << run.log;
    for (const std::string& part : c.message) EXPECT_TRUE(Has(run.log, part)) << part << "\n" << run.log;
    EXPECT_TRUE(OutOfDate(kFileSystem));
    EXPECT_EQ(Results(kFileSystem), former);
  }
}

// A block whose entries are not one number each (two numbers in one entry of a block separated
// by commas: ten numbers in nine entries) is refused with the file and the block named, and
// the library keeps every row as it was.
TEST_F(CalcGlzRefusalTest, ABlockWithTwoNumbersInOneEntryIsRefusedWithTheLibraryUnchanged) {
  const fs::path file = lib.dir.path / "layer.xml";
  WriteLayerFile(file, {0.15, 0.15, 0.4, 0.4});
  ASSERT_EQ(CalcGlz(kFileSystem).exitCode, 0);
  // Marked out of date beforehand, so that a refusal has nothing left to change.
  lib.Run("UPDATE GlzSys SET Status = Status | 16 WHERE ID = " + std::to_string(kFileSystem));
  const struct {
    const char* first;  // in place of the block's first number
    const char* message;
  } cases[] = {
      {"0.01 0.02", "its entry 1 (\"0.01 0.02\") holds more than one number, but the block's entries are "
                    "separated by commas"},
      // One semicolon makes the semicolon the separator: the comma-separated rest is refused.
      {"0.01;0.02", "its entry 2 (\"0.02, 0.047746, 0.047746, 0.047746, 0.04...\") holds more than one number, but "
                    "the block's entries are separated by semicolons"},
      {"0.01x", "holds text that is not a number after 0 numbers (\"0.01x\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    WriteLayerFile(file, {0.15, 0.15, 0.4, 0.4});
    SetFirstNumber(file, c.first);
    const std::vector<std::string> before = testing_support::FullDump(lib.dir.path / "lib.db");
    const Run run = CalcGlz(kFileSystem);
    EXPECT_EQ(run.exitCode, 2) << run.log;
    EXPECT_TRUE(Has(run.log, "ScatteringData of Solar Transmission Front in " + file.string())) << run.log;
    EXPECT_TRUE(Has(run.log, c.message)) << run.log;
    EXPECT_EQ(testing_support::FullDump(lib.dir.path / "lib.db"), before);
  }
}

// A layer file that is a pipe or a device is refused by name without being opened (a pipe
// would keep the run waiting), and the library keeps every row as it was.
TEST_F(CalcGlzRefusalTest, ALayerFileThatIsAPipeOrADeviceIsRefusedUnopened) {
  const fs::path file = lib.dir.path / "layer.xml";
  lib.Run("UPDATE GlzSys SET Status = Status | 16 WHERE ID = " + std::to_string(kFileSystem));
  for (const char* kind : {"pipe", "device"}) {
    SCOPED_TRACE(kind);
    fs::remove(file);
    if (std::string(kind) == "pipe") {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/null", file);
    }
    const std::vector<std::string> before = testing_support::FullDump(lib.dir.path / "lib.db");
    Run run;
    if (std::string(kind) == "pipe") {
      testing_support::PipeServer server(file);
      run = CalcGlz(kFileSystem);
      EXPECT_EQ(server.Served(), 0) << "the run opened the pipe";
    } else {
      run = CalcGlz(kFileSystem);
    }
    EXPECT_EQ(run.exitCode, 2) << run.log;
    EXPECT_TRUE(Has(run.log, "the BSDF file of shading layer 73 (Layer from a file) " + file.string() +
                                 " is not a regular file (a device, a pipe or a socket)."))
        << run.log;
    EXPECT_EQ(testing_support::FullDump(lib.dir.path / "lib.db"), before);
  }
}

// A layer file far larger than any layer file (2 GB, made sparse) is refused by its size before
// it is read, and the library keeps every row as it was.
TEST_F(CalcGlzRefusalTest, AHugeLayerFileIsRefusedUnread) {
  const fs::path file = lib.dir.path / "layer.xml";
  WriteLayerFile(file, {0.15, 0.15, 0.4, 0.4});
  fs::resize_file(file, std::uintmax_t{2} << 30);
  lib.Run("UPDATE GlzSys SET Status = Status | 16 WHERE ID = " + std::to_string(kFileSystem));
  const std::vector<std::string> before = testing_support::FullDump(lib.dir.path / "lib.db");
  const Run run = CalcGlz(kFileSystem);
  EXPECT_EQ(run.exitCode, 2) << run.log;
  EXPECT_TRUE(Has(run.log, file.string() + " holds 2147483648 bytes, more than the 536870912 bytes (512 MB) a file "
                                           "the program reads may hold."))
      << run.log;
  EXPECT_EQ(testing_support::FullDump(lib.dir.path / "lib.db"), before);
  fs::remove(file);
}

// A refused first calculation stores no number at all.
TEST_F(CalcGlzRefusalTest, ARefusedFirstCalculationStoresNoResults) {
  WriteLayerFile(lib.dir.path / "layer.xml", {-5.0, 0.15, 0.4, 0.4});
  const Run run = CalcGlz(kFileSystem);
  EXPECT_EQ(run.exitCode, 2) << run.log;
  EXPECT_TRUE(OutOfDate(kFileSystem));
  for (const char* c : {"UvalCenterWinter", "SHGC", "Tsol", "Tvis"}) EXPECT_EQ(Column(kFileSystem, c), "") << c;
}

// Rows the calculation would otherwise pass over in silence refuse the system, naming the
// record, the table and the column.
TEST_F(CalcGlzRefusalTest, RowsTheCalculationCannotUseAreRefusedByName) {
  constexpr int kExtraLayer = 90, kNoSpectraRows = 91, kUntypedShade = 92, kFlagged = 39, kUntyped = 74;
  lib.db.BeginTrans();
  // One layer in NLayers, two layer rows.
  AddSystem(kExtraLayer, "One layer, two rows", 1);
  AddLayer(kExtraLayer, 0, kFlatClear3, false);
  AddLayer(kExtraLayer, 1, kFlatClear3, false);
  // A glass that says it has spectral data and has no rows of it.
  AddFlatGlass(kFlagged, "Flagged", 3.0f, 0.8f, 0.08f, 0.84f, 0);
  lib.Run("UPDATE Glass SET SpectralData = 1 WHERE ID = " + std::to_string(kFlagged));
  AddSystem(kNoSpectraRows, "Flagged glass", 1);
  AddLayer(kNoSpectraRows, 0, kFlagged, false);
  // A shading layer without a type.
  testing_support::AddShadingLayer(lib, kUntyped, "Untyped", SHADETYPE_BSDF_XML, kSheet);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'layer.xml', Type = NULL WHERE ID = " + std::to_string(kUntyped));
  AddWindowGlazing(kUntypedShade, {kFlatClear3, kFlatClear3}, kUntyped);
  lib.db.CommitTrans();
  WriteLayerFile(lib.dir.path / "layer.xml", {0.15, 0.15, 0.4, 0.4});

  struct Case {
    int id;
    std::vector<std::string> message;
  } const cases[] = {
      {kExtraLayer, {"Glazing system 90 (One layer, two rows)", "table GlassList", "Index 2", "column NLayers"}},
      {kNoSpectraRows, {"Glass 39 (Flagged)", "column SpectralData of the table Glass", "table SpectralData holds no rows"}},
      {kUntypedShade, {"Glazing system 92", "shading layer 74 (Untyped)", "column Type of the table ShadingLayer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Run run = CalcGlz(c.id);
    EXPECT_EQ(run.exitCode, 2) << run.log;
    for (const std::string& part : c.message) EXPECT_TRUE(Has(run.log, part)) << part << "\n" << run.log;
    EXPECT_TRUE(OutOfDate(c.id));
    EXPECT_EQ(Column(c.id, "UvalCenterWinter"), "");
  }
  // Without the extra row, the one-layer system calculates as a single pane.
  lib.Run("DELETE FROM GlassList WHERE ParentID = 90 AND Index = 2");
  const Run run = CalcGlz(kExtraLayer);
  EXPECT_EQ(run.exitCode, 0) << run.log;
  ExpectPhysical(kExtraLayer);
}

// A glass's spectral row that holds no number, a text or a value outside its limits refuses every
// system that reads it, naming the glass and the row, and the column (a value that is no number)
// or the value in the words the user knows it by (a number outside its limits); the side a
// flipped layer reads (Tb) is checked for that layer, and a value on the side it does not read
// refuses nothing.
TEST_F(CalcGlzRefusalTest, ADamagedSpectralRowRefusesTheSystemsThatReadItByName) {
  struct Case {
    int glass;
    const char* column;
    const char* value;
    bool flipped;
    bool refused;
    const char* said;  // how the value is named
  } const cases[] = {
      {55, "T", "NULL", false, true, "column T of the table SpectralData"},
      {56, "Rf", "'x'", false, true, "column Rf of the table SpectralData"},
      {57, "T", "1.5", false, true, ": the transmittance is 1.5; it must be between 0 and 1"},
      {58, "Rb", "-0.2", false, true, ": the back reflectance is -0.2"},
      {59, "Tb", "1.5", true, true, ": the back transmittance is 1.5; it must be between 0 and 1"},
      {60, "Tb", "1.5", false, false, ""},
      {61, "Wavelength", "NULL", true, true, "column Wavelength of the table SpectralData"},
  };
  lib.db.BeginTrans();
  for (const Case& c : cases) {
    const std::string id = std::to_string(c.glass);
    AddFlatGlass(c.glass, "Damaged " + id, 3.0f, 0.80f, 0.08f, 0.84f, 45);
    lib.Run(std::string("UPDATE SpectralData SET ") + c.column + " = " + c.value + " WHERE GlazingID = " +
            std::to_string(100 + c.glass) + " AND WavelengthIndex = 20");
    AddWindowGlazing(c.glass + 60, {c.glass, kFlatClear3});
    if (c.flipped) lib.Run("UPDATE GlassList SET Flip = 1 WHERE [Index] = 1 AND ParentID = " + std::to_string(c.glass + 60));
  }
  lib.db.CommitTrans();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "glass " << c.glass << ", " << c.column << " = " << c.value);
    const int system = c.glass + 60;
    const Run run = CalcGlz(system);
    if (!c.refused) {
      EXPECT_EQ(run.exitCode, 0) << run.log;
      ExpectPhysical(system);
      continue;
    }
    EXPECT_EQ(run.exitCode, 2) << run.log;
    const std::string glass = "Glass " + std::to_string(c.glass) + " (Damaged " + std::to_string(c.glass) + ")";
    for (const std::string& part : {glass + ", spectral row 20", std::string(c.said)})
      EXPECT_TRUE(Has(run.log, part)) << part << "\n" << run.log;
    EXPECT_TRUE(OutOfDate(system));
    EXPECT_EQ(Column(system, "UvalCenterWinter"), "");
  }
}

// The shading-layer editor stores a screen's geometry only: its infrared results are what the
// calculation works out, so the screen calculates to the numbers of one whose row holds them all
// (here values from some other screen, which the calculation replaces).
TEST_F(CalcGlzRefusalTest, AScreenAsTheEditorSavesItCalculatesLikeOneTypedInFull) {
  constexpr int kEditorScreen = 75, kTypedScreen = 76;
  lib.db.BeginTrans();
  for (int screen : {kEditorScreen, kTypedScreen}) {
    testing_support::AddShadingLayer(lib, screen, "Screen " + std::to_string(screen), SHADETYPE_PERFORATED, kSheet);
    AddWindowGlazing(screen + 20, {kFlatClear3, kFlatClear3}, screen);
  }
  lib.Run("INSERT INTO PerforatedScreens (ID, Type, DimX, DimY, SpacingX, SpacingY) VALUES (75, 0, 1, 1, 4, 4)");
  lib.Run("INSERT INTO PerforatedScreens (ID, Type, DimX, DimY, SpacingX, SpacingY, Tir, E1, E2) VALUES "
          "(76, 0, 1, 1, 4, 4, 0.3, 0.5, 0.6)");
  lib.db.CommitTrans();
  for (int id : {kEditorScreen + 20, kTypedScreen + 20}) {
    const Run run = CalcGlz(id);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ExpectPhysical(id);
  }
  EXPECT_EQ(Results(kEditorScreen + 20), Results(kTypedScreen + 20));
  // The calculation wrote the screen's infrared results into its row.
  EXPECT_NE(lib.Text("SELECT E1 FROM PerforatedScreens WHERE ID = 75"), "");
}

// A library on a full disk: -calcGlz and -xml say which system could not be written and why,
// end with 2, and the file keeps what it held. The full disk is a small memory filesystem of
// our own, which needs the right to mount one; without it the test is skipped.
TEST_F(CalcGlzRefusalTest, AFullDiskNamesTheSystemAndItself) {
  const fs::path full = lib.dir.path / "full";
  fs::create_directories(full);
  if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=2m") != 0) GTEST_SKIP() << "no right to mount a filesystem";
  struct Unmount {
    fs::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{full};
  AddSystem(60, "Single clear", 1);
  AddLayer(60, 0, kFlatClear3, false);
  lib.db.Close();
  fs::copy_file(lib.dir.path / "lib.db", full / "lib.db");
  {
    // Whatever room is left goes to a filler file.
    std::ofstream filler(full / "filler", std::ios::binary);
    const std::string block(4096, '\0');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  const std::string xml = "<?xml version=\"1.0\"?>\n<F6XMLInput><GlazingSystems><GlzSys ID=\"7\" Name=\"From XML\" "
                          "Height=\"1000\" Width=\"1000\" Tilt=\"90\" EnvironmentalConditions=\"5\" "
                          "NumberOfLayers=\"1\"><GlassLayer Layer=\"0\" Id=\"30\" Name=\"Flat clear 3\"/></GlzSys>"
                          "</GlazingSystems></F6XMLInput>\n";
  std::ofstream(lib.dir.path / "batch.xml") << xml;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } const cases[] = {
      {{"-idStart", "60", "-idStop", "60", "-calcGlz"},
       "Glazing system 60 (Single clear): the results could not be written into the library: The disk is full: "
       "the database '" + (full / "lib.db").string() + "' could not be written"},
      {{"-xml", (lib.dir.path / "batch.xml").string()},
       "Database error while storing glazing system 7: The disk is full: the database '" + (full / "lib.db").string() +
           "' could not be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    fs::remove(lib.dir.path / "run.log");
    std::vector<std::string> args = {"-log", "run.log", "-db", (full / "lib.db").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-exit");
    const int code = testing_support::RunF7InFolder(lib.dir.path, args);
    const std::string log = testing_support::TextWithoutBanner(lib.dir.path / "run.log");
    EXPECT_EQ(code, 2) << log;
    EXPECT_TRUE(Has(log, c.message)) << log;
    EXPECT_FALSE(Has(log, "Exception occured")) << log;
    EXPECT_FALSE(Has(log, "cannot rollback")) << log;
  }
  // The file on the full disk holds what it held.
  fenrik::dao::DaoDatabase copy;
  copy.Open((full / "lib.db").string(), false, true);
  fenrik::dao::DaoRecordset rs(&copy);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT COUNT(*) FROM GlzSys WHERE ID = 7 OR UvalCenterWinter > 0");
  EXPECT_EQ(rs.GetFieldValue(0).AsInt64(), 0);
  rs.Close();
  copy.Close();
}

// An electrochromic system whose states are numbered from 1 has no state for its base row: the
// base row is the system with the layer's own product and is calculated, not left at zeros.
TEST_F(CalcGlzRefusalTest, AnElectrochromicSystemWithStatesFromOneHasItsBaseRowCalculated) {
  constexpr int kElectro = 95, kProduct = 40;
  lib.db.BeginTrans();
  // An electrochromic product (glass 40, glazing product 140) and its states 1 to 3 (glasses
  // 41 to 43), flat spectra over the whole solar range.
  AddFlatGlass(kProduct, "Electrochromic", 6.0f, 0.6f, 0.1f, 0.84f, 45);
  lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 9 WHERE NFRC_ID = 40");
  for (int i = 1; i <= 3; ++i) {
    AddFlatGlass(kProduct + i, "State " + std::to_string(i), 6.0f, 0.6f - 0.15f * i, 0.1f, 0.84f, 45);
    AddChromogenicRow(140, i, 140 + i, 10.0f * i);
  }
  AddSystem(kElectro, "Electrochromic", 2, 0x2);
  AddLayer(kElectro, 0, kProduct, false);
  AddLayer(kElectro, 1, kFlatClear3, false);
  AddGap(kElectro, 0, kAir, 12.7f);
  // The same two panes without the chromogenic option: what the base row must hold.
  AddSystem(kElectro + 1, "Its base glass", 2);
  AddLayer(kElectro + 1, 0, kProduct, false);
  AddLayer(kElectro + 1, 1, kFlatClear3, false);
  AddGap(kElectro + 1, 0, kAir, 12.7f);
  lib.db.CommitTrans();
  for (int id : {kElectro + 1, kElectro}) {
    const Run run = CalcGlz(id);
    ASSERT_EQ(run.exitCode, 0) << run.log;
  }
  ExpectPhysical(kElectro);
  double previous = 1.0;
  for (int state = 1; state <= 3; ++state) {
    ExpectPhysical(kElectro, state);
    // Darker states transmit less, each below the base product.
    const double tsol = std::stod(Column(kElectro, "Tsol", state));
    EXPECT_LT(tsol, state == 1 ? std::stod(Column(kElectro, "Tsol")) : previous) << state;
    previous = tsol;
  }
  for (const char* c : {"UvalCenterWinter", "SHGC", "Tsol", "Tvis"})
    EXPECT_NEAR(std::stod(Column(kElectro, c)), std::stod(Column(kElectro + 1, c)), 1e-6) << c;
}

}  // namespace
