// Material info of shading-layer BSDF files, the BSDF path of a layer, and the openness of woven
// shades and perforated screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CommaLocale.h"
#include "base/ScriptedUserInterface.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerXml.h"

using fenrik::shading::CalcPerforatedOpenness;
using fenrik::shading::CalcWovenOpenness;
using fenrik::shading::ReadXMLMaterialInfo;
using fenrik::shading::ResolveBSDFPath;

namespace {

// Checks the readers of shading-layer XML and the openness formulas for woven and perforated
// shades. Small string builders assemble XML text, TempDir writes it to disk, a reader is run on
// the path, and the returned code, the filled fields and any messages are compared with expected
// values. Most tests are tables of cases run in a loop, with SCOPED_TRACE naming the case that
// failed. Output variables are often seeded with odd values first, so that a field left alone can
// be told from one that was cleared or set. Messages are observed through a ScriptedUserInterface,
// which has to be in scope before the call under test.
struct TempDir {
  // The process id keeps test programs running at the same time out of each other's folder. Within
  // one process each TempDir has the same path, so two alive together would share files and the
  // first destroyed would remove both.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fenrik-shading-" + std::to_string(::getpid()));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() {
    // With an error_code a failed removal is reported in ec instead of as a filesystem_error. An
    // exception leaving a destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const auto file = path / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to a reader. Opening it truncates, which lets the loops reuse one file
    // name for case after case.
    std::ofstream(file) << text;
    return file.string();
  }
};

// The body is pasted in unescaped, so a caller can pass elements but must escape any markup
// characters in plain text. The Material written here has no LayerNumber attribute, unlike those
// of ShadeFile.
std::string Layer(const std::string& materialBody) {
  return "<?xml version=\"1.0\"?>\n<WindowElement xmlns=\"urn:x\"><WindowElementType>System</WindowElementType>"
         "<Optical><Layer><Material>" + materialBody +
         "</Material><WavelengthData><Wavelength unit=\"Integral\">Solar</Wavelength></WavelengthData></Layer>"
         "</Optical></WindowElement>\n";
}

}  // namespace

TEST(ShadingLayerXml, ReadsMaterialInfo) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string text;
    const char* name;
    const char* manufacturer;
    float permeability;  // -5: left as it was
  };
  // The first case carries both 0.125 and 0.3 and expects 0.125: PermeabilityFactor wins, and
  // EffectiveOpennessFraction is used when the former is absent. HoleArea counts as neither, so
  // that case keeps -5. Text such as n/a gives 0 here, whereas ReadCellularShadeDescription
  // refuses it.
  const Case cases[] = {
      {"permeability factor", Layer("<Name>Screen A</Name><Manufacturer>Acme</Manufacturer>"
                                    "<PermeabilityFactor>0.125</PermeabilityFactor>"
                                    "<EffectiveOpennessFraction>0.3</EffectiveOpennessFraction>"),
       "Screen A", "Acme", 0.125f},
      {"openness fraction when no permeability", Layer("<Name>B</Name><EffectiveOpennessFraction>0.3</EffectiveOpennessFraction>"),
       "B", "", 0.3f},
      {"neither: left alone", Layer("<Name>C</Name><Manufacturer>M</Manufacturer><HoleArea>0.7</HoleArea>"), "C", "M", -5.0f},
      {"not a number reads 0", Layer("<Name>D</Name><PermeabilityFactor>n/a</PermeabilityFactor>"), "D", "", 0.0f},
      {"prefixed elements", "<?xml version=\"1.0\"?><b:WindowElement xmlns:b=\"urn:x\"><b:Optical><b:Layer><b:Material>"
                            "<b:Name>E</b:Name><b:PermeabilityFactor>0.5</b:PermeabilityFactor></b:Material></b:Layer>"
                            "</b:Optical></b:WindowElement>",
       "E", "", 0.5f},
      {"does not parse: nothing read", "<WindowElement><Optical>", "", "", -5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.Write("layer.xml", c.text);
    // Seeding with "old" shows that the strings are cleared even when their element is absent or
    // the file does not parse. Permeability behaves differently and keeps its seed when there is
    // nothing to read.
    std::string name = "old", manufacturer = "old";
    float permeability = -5.0f;
    ScriptedUserInterface ui;
    // Declared after ui, so it is destroyed first and never outlives the object it was given.
    ScopedUserInterface scoped(ui);
    // The result is 0 for the file that does not parse as well, so 0 does not mean that anything
    // was read. A caller has to look at the values.
    EXPECT_EQ(ReadXMLMaterialInfo(file, name, manufacturer, &permeability), 0);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(manufacturer, c.manufacturer);
    EXPECT_FLOAT_EQ(permeability, c.permeability);
    EXPECT_TRUE(ui.calls.empty());
  }
}

// BSDF files carry a decimal point whatever the user's locale.
TEST(ShadingLayerXml, NumbersReadTheSameInADecimalCommaLocale) {
  TempDir dir;
  // The file is written before the locale changes, so only the reading is exercised under it. The
  // blank before 0.37 checks that leading white space is accepted as well.
  const std::string file = dir.Write("layer.xml", Layer("<Name>S</Name><PermeabilityFactor> 0.37</PermeabilityFactor>"));
  testing_support::CommaLocaleScope comma;
  // The skip leaves the test at once. Without a comma locale the check below would pass for a
  // reader that follows the locale too; under one, strtod would stop at the point and give 0
  // instead of 0.37.
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  std::string name, manufacturer;
  float permeability = -5.0f;
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  EXPECT_EQ(ReadXMLMaterialInfo(file, name, manufacturer, &permeability), 0);
  EXPECT_FLOAT_EQ(permeability, 0.37f);
}

TEST(ShadingLayerXml, MissingFileIsReported) {
  TempDir dir;
  const std::string file = (dir.path / "gone.xml").string();
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  std::string name = "x", manufacturer = "y";
  float permeability = 0.25f;
  // A missing file gives -1 and a message, unlike a file that does not parse, which gives 0
  // silently. The name is cleared in both, and the permeability keeps the caller's 0.25.
  EXPECT_EQ(ReadXMLMaterialInfo(file, name, manufacturer, &permeability), -1);
  EXPECT_EQ(name, "");
  EXPECT_FLOAT_EQ(permeability, 0.25f);
  // This is an ASSERT because the next line indexes the first call, which must exist.
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, file + " doesn't exist.");
}

TEST(ShadingLayerXml, BSDFPathOfALayer) {
  // Backslashes become slashes, trailing blanks go, and the path is joined to the folder of the
  // database: /data/lib, not /data/lib/f7.mdb.
  EXPECT_EQ(ResolveBSDFPath("bsdf\\screen.xml  ", "/data/lib/f7.mdb"), "/data/lib/bsdf/screen.xml");
  // The joined path is also normalised: /data/lib/../shared/./x.xml becomes /data/shared/x.xml.
  EXPECT_EQ(ResolveBSDFPath("..\\shared/./x.xml", "/data/lib/f7.mdb"), "/data/shared/x.xml");
  EXPECT_EQ(ResolveBSDFPath("/abs/y.xml", "/data/lib/f7.mdb"), "/abs/y.xml");
  // A path of blanks alone stays empty instead of turning into the database folder, so a layer
  // without a file can still be recognised.
  EXPECT_EQ(ResolveBSDFPath("   ", "/data/lib/f7.mdb"), "");
}

TEST(ShadeOpenness, WovenAndPerforated) {
  // The arguments are thread diameter d and spacing s, and the openness is ((s - d) / s)^2: here
  // (1 / 2)^2 = 0.25, and two lines down (3 / 4)^2 = 0.5625.
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(1.0, 2.0), 0.25);
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(0.0, 2.0), 1.0);
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(1.0, 4.0), 0.5625);
  // Threads wider than their spacing close the fabric; (s - d)^2 must not open it again.
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(3.0, 2.0), 0.0);
  // Squaring loses the sign: unclamped, this would give (5 - 6)^2 / 25 = 0.04, and the case above
  // 1 / 4 = 0.25.
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(6.0, 5.0), 0.0);
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(2.0, 2.0), 0.0);
  // A spacing of 0: openness 0 and a message, no exception.
  ScriptedUserInterface ui;
  // Installed only now, so the count of one call below belongs to the zero spacing alone.
  ScopedUserInterface scoped(ui);
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(1.0, 0.0), 0.0);
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_NE(ui.calls[0].text.find("Spacing for woven shades cannot be equal to zero."), std::string::npos);
  // The arguments are type, the two spacings and the two hole dimensions. For type 0 the first
  // dimension is a radius: pi * 2^2 / (10 * 20), about 0.063. The 99 would show up in the result
  // if the second dimension were used.
  EXPECT_DOUBLE_EQ(CalcPerforatedOpenness(0, 10, 20, 2, 99), 3.141592653589793 * 4 / 200);
  // Type 1 is a square of side 2, so 2 * 2 / 200 = 0.02, again without the 99.
  EXPECT_DOUBLE_EQ(CalcPerforatedOpenness(1, 10, 20, 2, 99), 4.0 / 200);
  // Type 2 uses both dimensions: 2 * 5 / 200 = 0.05.
  EXPECT_DOUBLE_EQ(CalcPerforatedOpenness(2, 10, 20, 2, 5), 10.0 / 200);
  // A type outside 0 to 2 has no hole shape and gives 0.
  EXPECT_DOUBLE_EQ(CalcPerforatedOpenness(3, 10, 20, 2, 5), 0.0);
}

namespace {

using fenrik::shading::CellularShadeDescription;
using fenrik::shading::ReadCellularShadeDescription;

// A material of a shade description: its LayerNumber attribute (none when empty) and body.
struct ShadeMaterial {
  std::string layerNumber;
  std::string body;
};

// Materials are written in the order given, not sorted by number, so tests can put number 1 last
// or use it twice. Geometry comes after them in the same Layer.
std::string ShadeFile(const std::vector<ShadeMaterial>& materials, const std::string& geometry) {
  std::string text = "<?xml version=\"1.0\"?>\n<WindowElement xmlns=\"urn:x\"><Optical><Layer>";
  for (const ShadeMaterial& m : materials) {
    // An empty number leaves the attribute out altogether, which is how the case without a
    // LayerNumber is made.
    text += m.layerNumber.empty() ? "<Material>" : "<Material LayerNumber=\"" + m.layerNumber + "\">";
    text += m.body + "</Material>";
  }
  return text + "<Geometry>" + geometry + "</Geometry></Layer></Optical></WindowElement>\n";
}

// The detail element is written even for an empty string. A file with no detail element at all has
// to spell out its DeviceType itself, as one case below does.
std::string Cellular(const std::string& detail) {
  return "<DeviceType>Cellular Shade</DeviceType><DeviceTypeDetail>" + detail + "</DeviceTypeDetail>";
}

// A wall material with a name, permeability and manufacturer.
std::string Wall(const std::string& name, const std::string& permeability = "0.01",
                 const std::string& manufacturer = "Acme") {
  // Front and back emissivity differ so that a swap would be noticed. An empty permeability omits
  // the element, which the reader answers with its default; an element with empty text would be a
  // different case.
  return "<Name>" + name + "</Name><EmissivityFront>0.9</EmissivityFront><EmissivityBack>0.8</EmissivityBack>"
         "<TIR>0.05</TIR><Color>White</Color><Manufacturer>" + manufacturer + "</Manufacturer>" +
         (permeability.empty() ? "" : "<PermeabilityFactor>" + permeability + "</PermeabilityFactor>");
}

// Only material 1 gets firstBody, since the reader takes the device type from the material
// numbered 1. Walls(body, 3) gives "wall 1" to "wall 3" numbered 1 to 3; a count of 1 gives the
// lone material that some cell kinds repeat.
std::vector<ShadeMaterial> Walls(const std::string& firstBody, int count) {
  std::vector<ShadeMaterial> list{{"1", firstBody + Wall("wall 1")}};
  for (int i = 2; i <= count; ++i) list.push_back({std::to_string(i), Wall("wall " + std::to_string(i))});
  return list;
}

// The 20 and 12.5 are the values the refusal test expects back for accepted cellular files, so
// change both places together.
const char* const kCellGeometry =
    "<CellularShadeCellHeight unit=\"Millimeter\">20</CellularShadeCellHeight>"
    "<CellularShadeCellSideWallLength cavity=\"1\" unit=\"Millimeter\">12.5</CellularShadeCellSideWallLength>";

}  // namespace

TEST(CellularShadeDescription, RefusalsAndMaterialCounts) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<ShadeMaterial> materials;
    std::string geometry;
    // 0 for a file that is accepted and -1 for a refusal, which also sets the error text.
    int result;
    std::string error;
    // -1 means no device type was found; 2 is woven, 6 cellular and 7 pleated.
    int deviceType;
    // 0 is a single cell, 1 cell in cell, 2 and 3 the stacked cells, 4 cell in cell in cell. It
    // stays -1 for devices that are not cellular and for a detail that is not known.
    int cellKind;
    std::size_t materialCount;  // after the refusal or the read
  };
  const std::string pleated = "<DeviceType>Pleated Shade</DeviceType>";
  // A refusal keeps what was read up to that point: a second material numbered 0 leaves device 6
  // and one material, while an unknown cell kind leaves device 6 and none. Wall counts are checked
  // once the materials are in. A lone material is repeated to 3 for a single cell and to 5 for
  // cell in cell, but 2 stacked cells with one material is refused. Without a material numbered 1
  // no device is set, so no count applies and the file is accepted. Device and detail texts match
  // in any letter case.
  const Case cases[] = {
      {"LayerNumber 0", {{"0", Cellular("single cell") + Wall("a")}}, kCellGeometry, -1,
       "Shade xml with less than one is not supported.", -1, -1, 0},
      {"no LayerNumber", {{"", Cellular("single cell") + Wall("a")}}, kCellGeometry, -1,
       "Shade xml with less than one is not supported.", -1, -1, 0},
      {"second material numbered 0", {{"1", Cellular("single cell") + Wall("a")}, {"0", Wall("b")}}, kCellGeometry,
       -1, "Shade xml with less than one is not supported.", 6, 0, 1},
      {"no DeviceType", {{"1", Wall("a")}}, kCellGeometry, -1, "shade xml is missing DeviceType.", -1, -1, 0},
      {"unknown cell kind", {{"1", Cellular("Honeycomb") + Wall("a")}}, kCellGeometry, -1,
       "Cellular shade xml with DeviceTypeDetail = Honeycomb is not supported.", 6, -1, 0},
      {"pleated with two", {{"1", pleated + Wall("a")}, {"2", Wall("b")}}, "", -1,
       "Pleated shade only have 1 material.", 7, -1, 2},
      {"single cell with two", Walls(Cellular("single cell"), 2), kCellGeometry, -1,
       "single cell must have 3 materials.", 6, 0, 2},
      {"single cell with four", Walls(Cellular("single cell"), 4), kCellGeometry, -1,
       "single cell must have 3 materials.", 6, 0, 4},
      {"cell in cell with two", Walls(Cellular("Cell in Cell"), 2), kCellGeometry, -1,
       "cell in cell must have 5 materials.", 6, 1, 2},
      {"cell in cell in cell with five", Walls(Cellular("Cell in Cell in Cell"), 5), kCellGeometry, -1,
       "cell in cell in cell must have 7 materials.", 6, 4, 5},
      {"2 stacked cells with one", Walls(Cellular("2 Stacked Cells"), 1), kCellGeometry, -1,
       "cell in cell in cell must have 7 materials.", 6, 2, 1},
      {"2 stacked cells with five", Walls(Cellular("2 Stacked Cells"), 5), kCellGeometry, -1,
       "cell in cell in cell must have 7 materials.", 6, 2, 5},
      {"2 stacked cells with seven", Walls(Cellular("2 Stacked Cells"), 7), kCellGeometry, 0, "", 6, 2, 7},
      {"3 stacked cells with seven", Walls(Cellular("3 Stacked Cells"), 7), kCellGeometry, 0, "", 6, 3, 7},
      {"cell in cell in cell with seven", Walls(Cellular("cell in cell in cell"), 7), kCellGeometry, 0, "", 6, 4, 7},
      {"single cell with three", Walls(Cellular("single cell"), 3), kCellGeometry, 0, "", 6, 0, 3},
      {"single cell repeated", Walls(Cellular("SINGLE CELL"), 1), kCellGeometry, 0, "", 6, 0, 3},
      {"empty detail is a single cell", Walls(Cellular(""), 1), kCellGeometry, 0, "", 6, 0, 3},
      {"missing detail is a single cell", Walls("<DeviceType>cellular shade</DeviceType>", 1), kCellGeometry, 0,
       "", 6, 0, 3},
      {"cell in cell repeated", Walls(Cellular("cell in cell"), 1), kCellGeometry, 0, "", 6, 1, 5},
      {"cell in cell with five", Walls(Cellular("Cell in Cell"), 5), kCellGeometry, 0, "", 6, 1, 5},
      {"pleated with one", {{"1", pleated + Wall("a")}}, "", 0, "", 7, -1, 1},
      {"no LayerNumber 1", {{"2", Cellular("single cell") + Wall("a")}}, kCellGeometry, 0, "", -1, -1, 1},
      {"LayerNumber written as a decimal", {{" 1.0 ", Cellular("single cell") + Wall("a")}}, kCellGeometry, 0, "", 6, 0, 3},
      {"another device type", Walls("<DeviceType>Woven shade</DeviceType>", 2), kCellGeometry, 0, "", 2, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.Write("shade.xml", ShadeFile(c.materials, c.geometry));
    CellularShadeDescription d;
    // Seeded so that the check at the end of the loop proves a refusal clears warnings left from
    // an earlier read.
    d.WarningText = "left from before";
    EXPECT_EQ(ReadCellularShadeDescription(file, 0.25f, d), c.result);
    EXPECT_EQ(d.ErrorText, c.error);
    EXPECT_EQ(d.DeviceType, c.deviceType);
    EXPECT_EQ(d.CellKind, c.cellKind);
    EXPECT_EQ(d.Materials.size(), c.materialCount);
    // Only accepted cellular cases expect geometry. The accepted pleated case has an empty
    // Geometry, and the woven one has cell elements that must be ignored.
    if (c.result != 0 || c.deviceType != 6) {
      EXPECT_EQ(d.CellHeight, 0.0f);  // a refused file, or one of another kind, reads no geometry
      EXPECT_TRUE(d.SideWallLengths.empty());
    } else {
      EXPECT_FLOAT_EQ(d.CellHeight, 20.0f);
      ASSERT_EQ(d.SideWallLengths.size(), 1u);
      EXPECT_FLOAT_EQ(d.SideWallLengths[0], 12.5f);
    }
    if (c.result != 0) {
      EXPECT_TRUE(d.WarningText.empty()) << d.WarningText;
    }
  }
}

// The repeated walls are one object held several times, so a change made through one wall shows in
// all of them. DeepCopy is the way to get materials that are independent of the source
// description.
TEST(CellularShadeDescription, SingleMaterialIsSharedByEveryWall) {
  TempDir dir;
  // Deduction turns both literals into const char*, so the two pairs have one type, as a braced
  // list in a range-for needs, although the texts differ in length.
  for (const auto& [detail, walls] : {std::pair{"single cell", 3}, std::pair{"Cell in Cell", 5}}) {
    SCOPED_TRACE(detail);
    const std::string file = dir.Write("one.xml", ShadeFile(Walls(Cellular(detail), 1), kCellGeometry));
    CellularShadeDescription d;
    ASSERT_EQ(ReadCellularShadeDescription(file, 0.25f, d), 0);
    ASSERT_EQ(d.Materials.size(), static_cast<std::size_t>(walls));
    for (const auto& m : d.Materials) EXPECT_EQ(m.get(), d.Materials[0].get());
    // The count equals the number of walls, 3 or 5, so nothing outside the list still holds the
    // material after the read.
    EXPECT_EQ(d.Materials[0].use_count(), walls);
    EXPECT_EQ(d.Materials[0]->Name, "wall 1");
    EXPECT_FLOAT_EQ(d.Materials[0]->EmissivityFront, 0.9f);
    EXPECT_FLOAT_EQ(d.Materials[0]->EmissivityBack, 0.8f);
    EXPECT_FLOAT_EQ(d.Materials[0]->Tir, 0.05f);
    EXPECT_EQ(d.Materials[0]->Color, "White");
    EXPECT_EQ(d.Materials[0]->Manufacturer, "Acme");
    EXPECT_FLOAT_EQ(d.Materials[0]->Permeability, 0.01f);
    EXPECT_TRUE(d.WarningText.empty()) << d.WarningText;  // one material agrees with itself
    const CellularShadeDescription copy = d.DeepCopy();
    EXPECT_NE(copy.Materials[0].get(), d.Materials[0].get());
    // Index 2 exists for both kinds, the smaller having 3 walls, and shows that walls after the
    // first are filled in the copy too.
    EXPECT_EQ(copy.Materials[2]->Name, "wall 1");
  }
}

// Warnings never turn a read into a failure: each case here returns 0 and still reports the
// permeability used for each wall.
TEST(CellularShadeDescription, Warnings) {
  TempDir dir;
  const std::string cell = Cellular("single cell");
  struct Case {
    const char* what;
    std::vector<ShadeMaterial> materials;
    std::string warnings;
    std::vector<float> permeabilities;
  };
  // The 0.250000 is the default that the loop passes as 0.25f, printed with six decimals; the two
  // have to change together.
  const std::string missing =
      "Shade xml is missing permeability.  A default permeability factor of 0.250000 is used.";
  const std::string differ = "Shades with differing material permeability factors are not supported.  "
                             "The first permeability factor (";
  const std::string maker = "Shades with differing material manufacturers are not supported.  The first "
                            "manufacturer (";
  // Makers are compared without regard to case, so ACME agrees with Acme. A wall without
  // permeability takes the default 0.25, which then differs from the first wall's 0.01, so that
  // case gets two warnings, the missing one first. In the maker with the line break, the literal
  // is split after \x01 because the following e would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"all agree", {{"1", cell + Wall("a")}, {"2", Wall("b")}, {"3", Wall("c", "0.01", "ACME")}}, "",
       {0.01f, 0.01f, 0.01f}},
      {"missing permeability repeated", {{"1", cell + Wall("a", "")}}, missing, {0.25f, 0.25f, 0.25f}},
      {"openness fraction stands in",
       {{"1", cell + Wall("a", "") + "<EffectiveOpennessFraction>0.01</EffectiveOpennessFraction>"},
        {"2", Wall("b")},
        {"3", Wall("c")}},
       "",
       {0.01f, 0.01f, 0.01f}},
      {"one without permeability",
       {{"1", cell + Wall("a")}, {"2", Wall("b", "")}, {"3", Wall("c")}},
       missing + "\n" + differ + "0.010000) is used; 1 of the 3 materials differ from it.",
       {0.01f, 0.25f, 0.01f}},
      {"manufacturers differ",
       {{"1", cell + Wall("a")}, {"2", Wall("b", "0.01", "Other")}, {"3", Wall("c")}},
       maker + "Acme) is used; 1 of the 3 materials differ from it.",
       {0.01f, 0.01f, 0.01f}},
      {"both differ in one pair",
       {{"1", cell + Wall("a")}, {"2", Wall("b")}, {"3", Wall("c", "0.02", "Other")}},
       differ + "0.010000) is used; 1 of the 3 materials differ from it.\n" + maker +
           "Acme) is used; 1 of the 3 materials differ from it.",
       {0.01f, 0.01f, 0.02f}},
      // a name is quoted on one line, without control characters or bytes that are not UTF-8
      {"a maker with a line break and bytes not UTF-8",
       {{"1", cell + Wall("a", "0.01", "Ma\nk\xFF\x01" "er \xC3\xA9")}, {"2", Wall("b")}, {"3", Wall("c")}},
       maker + "Maker \xC3\xA9) is used; 2 of the 3 materials differ from it.",
       {0.01f, 0.01f, 0.01f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.Write("warn.xml", ShadeFile(c.materials, kCellGeometry));
    CellularShadeDescription d;
    ASSERT_EQ(ReadCellularShadeDescription(file, 0.25f, d), 0) << d.ErrorText;
    EXPECT_EQ(d.WarningText, c.warnings);
    // Warnings are joined by line breaks with none at the end, so the number is the breaks plus
    // one: one break when both kinds differ gives 2, and an empty text gives 0.
    EXPECT_EQ(d.WarningCount, c.warnings.empty() ? 0 : 1 + std::count(c.warnings.begin(), c.warnings.end(), '\n'));
    // Stops the test on a wrong size, since the loop below indexes Materials by the expected list.
    ASSERT_EQ(d.Materials.size(), c.permeabilities.size());
    for (std::size_t i = 0; i < c.permeabilities.size(); ++i)
      EXPECT_FLOAT_EQ(d.Materials[i]->Permeability, c.permeabilities[i]) << i;
  }
}

// Many materials that differ in both ways give one warning of each kind with their count,
// whatever the device.
TEST(CellularShadeDescription, WarningsCountTheMaterialsThatDiffer) {
  TempDir dir;
  // Woven, because a cellular or pleated device would refuse this many materials by its wall
  // count.
  std::vector<ShadeMaterial> materials{{"1", "<DeviceType>Woven shade</DeviceType>" + Wall("a", "0.5", "First")}};
  // Material 6 gets 0.25 and FIRST and differs in permeability only; material 5 gets 0.5 and Other
  // and differs in maker only. FIRST agrees with First, as case is ignored.
  for (int i = 2; i <= 2000; ++i)
    materials.push_back({std::to_string(i), Wall("w", i % 2 ? "0.5" : "0.25", i % 3 ? "Other" : "FIRST")});
  const std::string file = dir.Write("many.xml", ShadeFile(materials, kCellGeometry));
  CellularShadeDescription d;
  ASSERT_EQ(ReadCellularShadeDescription(file, 0.25f, d), 0) << d.ErrorText;
  EXPECT_EQ(d.Materials.size(), 2000u);
  // Even numbers 2..2000 differ in permeability (1000); numbers not divisible by 3 in maker
  // (2000 - 666 multiples of 3 - material 1 = 1333).
  EXPECT_EQ(d.WarningText,
            "Shades with differing material permeability factors are not supported.  The first permeability factor "
            "(0.500000) is used; 1000 of the 2000 materials differ from it.\n"
            "Shades with differing material manufacturers are not supported.  The first manufacturer (First) is "
            "used; 1333 of the 2000 materials differ from it.");
}

// The device of a description is the first material numbered 1, for the description and for
// the device information read from the same file alike.
TEST(CellularShadeDescription, OneRuleForTheDeviceType) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<ShadeMaterial> materials;
    int deviceType;
  };
  const std::string pleated = "<DeviceType>Pleated Shade</DeviceType>";
  const std::string woven = "<DeviceType>Woven shade</DeviceType>";
  const Case cases[] = {
      {"a second material numbered 1", {{"1", Cellular("single cell") + Wall("a")}, {"1", pleated + Wall("b")},
                                         {"2", Wall("c")}}, 6},
      {"numbered 1 after another", {{"2", woven + Wall("a")}, {"1", pleated + Wall("b")}}, 7},
      {"numbered 1 once, written as a decimal", {{"3", woven + Wall("a")}, {" 1.0", pleated + Wall("b")}}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.Write("device.xml", ShadeFile(c.materials, ""));
    CellularShadeDescription d;
    // The result is not checked on purpose of the table: the pleated cases hold two materials and
    // are refused for it, yet the device type is already set by then.
    ReadCellularShadeDescription(file, 0.25f, d);
    EXPECT_EQ(d.DeviceType, c.deviceType) << d.ErrorText;
    std::string text, basis, detail;
    // Seeded with -2 because -1 is itself an answer, meaning unknown.
    int type = -2, kind = -2;
    ASSERT_EQ(fenrik::shading::ReadBSDFDeviceInfo(file, text, basis, detail, type, kind), 0);
    EXPECT_EQ(type, c.deviceType) << text;
  }
}

TEST(CellularShadeDescription, Geometry) {
  TempDir dir;
  {
    SCOPED_TRACE("pleated");
    // Lengths come back in millimetres: 0.025 with unit Meter gives 25, and the second side wall,
    // with no unit, is taken as 15.5 mm. The cellular height of 99 must be ignored, since only
    // elements of the file's own device count.
    const std::string file = dir.Write(
        "pleated.xml",
        ShadeFile({{"1", "<DeviceType>Pleated Shade</DeviceType>" + Wall("pleat")}},
                  "<PleatedShadeCellHeight unit=\"Meter\">0.025</PleatedShadeCellHeight>"
                  "<PleatedShadeCellSideWallLength cavity=\"1\" unit=\"Millimeter\">14</PleatedShadeCellSideWallLength>"
                  "<PleatedShadeCellSideWallLength cavity=\"2\">15.5</PleatedShadeCellSideWallLength>"
                  "<CellularShadeCellHeight unit=\"Millimeter\">99</CellularShadeCellHeight>"));
    CellularShadeDescription d;
    ASSERT_EQ(ReadCellularShadeDescription(file, 0.25f, d), 0) << d.ErrorText;
    EXPECT_EQ(d.DeviceType, 7);
    EXPECT_FLOAT_EQ(d.CellHeight, 25.0f);
    // Whole-vector equality is exact, which works because 14 and 15.5 have exact float values.
    EXPECT_EQ(d.SideWallLengths, (std::vector<float>{14.0f, 15.5f}));
    EXPECT_EQ(d.InnerWallLength, 0.0f);
  }
  {
    SCOPED_TRACE("cell in cell");
    // The mirror of the pleated block: 0.012 m gives an inner wall of 12 mm, and here the pleated
    // height of 99 is the one to be ignored.
    const std::string file = dir.Write(
        "cic.xml", ShadeFile(Walls(Cellular("Cell in Cell"), 1),
                             "<CellularShadeCellHeight unit=\"Millimeter\">30</CellularShadeCellHeight>"
                             "<CellularShadeCellInnerWallLength unit=\"Meter\">0.012</CellularShadeCellInnerWallLength>"
                             "<CellularShadeCellSideWallLength cavity=\"1\">16</CellularShadeCellSideWallLength>"
                             "<CellularShadeCellSideWallLength cavity=\"2\">17</CellularShadeCellSideWallLength>"
                             "<PleatedShadeCellHeight>99</PleatedShadeCellHeight>"));
    CellularShadeDescription d;
    ASSERT_EQ(ReadCellularShadeDescription(file, 0.25f, d), 0) << d.ErrorText;
    EXPECT_FLOAT_EQ(d.CellHeight, 30.0f);
    EXPECT_FLOAT_EQ(d.InnerWallLength, 12.0f);
    EXPECT_EQ(d.SideWallLengths, (std::vector<float>{16.0f, 17.0f}));
  }
}

TEST(CellularShadeDescription, ValuesThatAreNotNumbersAreRefused) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<ShadeMaterial> materials;
    std::string geometry;
    std::string error;
  };
  // Three kinds of refusal, each naming its element. Text must be a number as a whole, so "12 mm",
  // "0,9", "nan" and an empty element fail. A value must fit a float, which 1.1e52 does not. Then
  // ranges apply: 0 to 1000 mm for lengths, after conversion, so 2 with unit Meter is reported as
  // 2000 mm; 0 to 1 for emissivity and permeability.
  const Case cases[] = {
      {"cell height", Walls(Cellular("single cell"), 1),
       "<CellularShadeCellHeight unit=\"Millimeter\">abc</CellularShadeCellHeight>",
       "XML error: the value of CellularShadeCellHeight is not a number (abc)."},
      {"side wall with a unit in the text", Walls(Cellular("single cell"), 1),
       "<CellularShadeCellSideWallLength>12 mm</CellularShadeCellSideWallLength>",
       "XML error: the value of CellularShadeCellSideWallLength is not a number (12 mm)."},
      {"empty inner wall", Walls(Cellular("Cell in Cell"), 1),
       "<CellularShadeCellInnerWallLength></CellularShadeCellInnerWallLength>",
       "XML error: the value of CellularShadeCellInnerWallLength is not a number ()."},
      {"pleat height", {{"1", "<DeviceType>Pleated Shade</DeviceType>" + Wall("p")}},
       "<PleatedShadeCellHeight>nan</PleatedShadeCellHeight>",
       "XML error: the value of PleatedShadeCellHeight is not a number (nan)."},
      {"emissivity", {{"1", Cellular("single cell") + "<EmissivityFront>0,9</EmissivityFront>"}}, kCellGeometry,
       "XML error: the value of EmissivityFront is not a number (0,9)."},
      {"permeability", {{"1", Cellular("single cell") + Wall("a", "open")}}, kCellGeometry,
       "XML error: the value of PermeabilityFactor is not a number (open)."},
      {"layer number", {{"one", Cellular("single cell") + Wall("a")}}, kCellGeometry,
       "XML error: the value of LayerNumber is not a number (one)."},
      // Finite in double but not in float: it would become infinite.
      {"side wall beyond the float range", Walls(Cellular("single cell"), 1),
       "<CellularShadeCellSideWallLength>1.1e52</CellularShadeCellSideWallLength>",
       "XML error: the value of CellularShadeCellSideWallLength is too large (1.1e52)."},
      {"negative cell height", Walls(Cellular("single cell"), 1),
       "<CellularShadeCellHeight unit=\"Millimeter\">-20</CellularShadeCellHeight>",
       "XML error: CellularShadeCellHeight must be 0 to 1000 mm (-20 mm)."},
      {"a cell two metres high", Walls(Cellular("single cell"), 1),
       "<CellularShadeCellHeight unit=\"Meter\">2</CellularShadeCellHeight>",
       "XML error: CellularShadeCellHeight must be 0 to 1000 mm (2000 mm)."},
      {"pleat side wall in kilometres of millimetres", {{"1", "<DeviceType>Pleated Shade</DeviceType>" + Wall("p")}},
       "<PleatedShadeCellSideWallLength>3e6</PleatedShadeCellSideWallLength>",
       "XML error: PleatedShadeCellSideWallLength must be 0 to 1000 mm (3e+06 mm)."},
      {"emissivity above one", {{"1", Cellular("single cell") + "<EmissivityFront>1.5</EmissivityFront>"}},
       kCellGeometry, "XML error: EmissivityFront must be 0 to 1 (1.5)."},
      {"negative permeability", {{"1", Cellular("single cell") + Wall("a", "-0.1")}}, kCellGeometry,
       "XML error: PermeabilityFactor must be 0 to 1 (-0.1)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.Write("bad.xml", ShadeFile(c.materials, c.geometry));
    CellularShadeDescription d;
    int result = 0;
    // The assignment sits inside the macro so that the result can be checked afterwards. If the
    // call threw, result would keep its 0 and the next check would fail as well.
    EXPECT_NO_THROW(result = ReadCellularShadeDescription(file, 0.25f, d));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(d.ErrorText, c.error);
  }
  // Numbers with blanks around them, an exponent or a plus sign are numbers.
  const std::string file = dir.Write(
      "ok.xml", ShadeFile(Walls(Cellular("single cell"), 1),
                          "<CellularShadeCellHeight> +2.5e1 </CellularShadeCellHeight>"));
  CellularShadeDescription d;
  ASSERT_EQ(ReadCellularShadeDescription(file, 0.25f, d), 0) << d.ErrorText;
  // " +2.5e1 " is 25, in millimetres because no unit is given.
  EXPECT_FLOAT_EQ(d.CellHeight, 25.0f);
}

// Both a broken and a missing file return 0 and change nothing, so a caller cannot tell them from
// a good read by the result. ReadXMLMaterialInfo differs: it returns -1 for a missing file.
TEST(CellularShadeDescription, FileThatDoesNotParseLeavesTheDescription) {
  TempDir dir;
  CellularShadeDescription d;
  d.DeviceType = 6;
  d.ErrorText = "kept";
  EXPECT_EQ(ReadCellularShadeDescription(dir.Write("broken.xml", "<WindowElement><Optical>"), 0.25f, d), 0);
  EXPECT_EQ(ReadCellularShadeDescription((dir.path / "missing.xml").string(), 0.25f, d), 0);
  EXPECT_EQ(d.DeviceType, 6);
  EXPECT_EQ(d.ErrorText, "kept");
}

// Each DeviceType text of a layer's file gives its device type and display name; any other
// text is unknown.
TEST(ShadingLayerXml, DeviceTypesByTheirText) {
  using namespace fenrik::shading;
  TempDir dir;
  const struct {
    const char* text;
    int type;
    const char* name;
  } cases[] = {
      {"Venetian blind horizontal", BSDF_DEVICE_VENETIAN_HORIZONTAL, "BSDF Vential Horizontal Shade"},
      {"Venetian blind vertical", BSDF_DEVICE_VENETIAN_VERTICAL, "BSDF Ventian Vertical Shade"},
      {"Woven shade", BSDF_DEVICE_WOVEN_SHADE, "BSDF Woven Shade"},
      {"Diffusing glass", BSDF_DEVICE_DIFFUSING_GLASS, "BSDF Diffusing"},
      {"Specular glass", BSDF_DEVICE_SPECULAR_GLASS, "BSDF Specular Glass"},
      {"Fritted Glass", BSDF_DEVICE_FRITTED_GLASS, "BSDF Fritted Glass"},
      {"Cellular Shade", BSDF_DEVICE_CELLULAR_SHADE, "Single Cell"},
      {"Pleated Shade", BSDF_DEVICE_PLEATED_SHADE, "Pleated Shade"},
      {"Roller blind", -1, "Unknown BSDF Device Type"},
  };
  for (const auto& c : cases) {
    // Layer writes no LayerNumber, and the device type is still found, whereas
    // ReadCellularShadeDescription refuses a material without that number.
    const std::string file = dir.Write("device.xml", Layer(std::string("<DeviceType>") + c.text + "</DeviceType>"));
    std::string text, basis, detail;
    int type = -2, kind = -2;
    // An unknown device text is still a successful read: "Roller blind" returns 0 with type -1.
    ASSERT_EQ(ReadBSDFDeviceInfo(file, text, basis, detail, type, kind), 0) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    // The name depends on the cell kind as well as the type. The cellular case has no
    // DeviceTypeDetail, which counts as a single cell, hence "Single Cell".
    EXPECT_EQ(BSDFDeviceTypeName(type, kind), c.name) << c.text;
  }
}
