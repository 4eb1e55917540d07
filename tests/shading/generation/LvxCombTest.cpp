// Shade XML descriptions of cellular and pleated shades read into cell models: the cell kinds,
// every element whose absence stops the reading with its message, and values that are not
// numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CellularShadeXml.h"
#include "base/RunningProgram.h"
#include "base/HoneycombRayFloor.h"
#include "base/Preferences.h"
#include "base/SettingRanges.h"
#include "base/ScriptedUserInterface.h"
#include "glzsys/CellularShadeServices.h"
#include "shading/generation/CellularShadeGeneration.h"
#include "shading/generation/LvxComb.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Drives the shade reader end to end: a test composes an XML description, the fixture writes it to
// a temporary folder, ReadAndBuildLvxCombModels turns it into band models, and the test compares
// wall values or the messages caught by the scripted user interface. Bad input is checked through
// ExpectRefused, which wants both the thrown -1 and exactly one message. The text helpers start
// from a valid description and break one spot, so that the expected message can have just one
// cause. Settings live in the program's shared IniFile, so tests that change them put the usual
// values back before they end.
class LvxCombTest : public ::testing::Test {
 protected:
  ScriptedUserInterface ui;
  // Declared after ui because its initializer takes ui; members are destroyed in reverse order, so
  // the scope ends while ui still exists.
  ScopedUserInterface scope{ui};
  // The fixture's own address is part of the name, so two fixtures alive at once in a process get
  // different folders.
  fs::path folder = fs::temp_directory_path() / ("lvxcomb-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  LvxCombTest() { fs::create_directories(folder); }
  // Cleaning up in the destructor also covers a test that returned early from a failed ASSERT.
  ~LvxCombTest() override { fs::remove_all(folder); }

  // The file name is fixed, so a later call replaces the description of an earlier one, and
  // expected messages can name the path before anything is written.
  std::string Write(const std::string& text) {
    const std::string path = (folder / "shade.xml").string();
    WriteText(path, text);
    return path;
  }
  // Joins the message texts, one per line. It serves as failure output and, compared with an empty
  // string, as the check that a reading stayed silent.
  std::string Messages() const {
    std::string all;
    for (const auto& c : ui.CallsOf("MessageBox")) all += c.text + "\n";
    return all;
  }
  // Reading stops with -1 after exactly the message.
  void ExpectRefused(const std::string& text, const std::string& message) {
    // Messages left from an earlier case would break the count of exactly one below.
    ui.calls.clear();
    bool pleated = false;
    try {
      ReadAndBuildLvxCombModels(Write(text), pleated);
      // A failure here does not leave the function, so the message check below still runs and
      // shows what the reader said, if anything.
      ADD_FAILURE() << "not refused; expected " << message;
    } catch (int code) {
      EXPECT_EQ(code, -1);
    } catch (...) {
      // Catching the rest keeps a stray exception, such as one from a number conversion, from
      // ending the whole table of cases; it fails this case alone.
      ADD_FAILURE() << "another exception than -1 for " << message;
    }
    const auto boxes = ui.CallsOf("MessageBox");
    // Guards boxes[0]. ASSERT returns only from this helper, so a caller's loop goes on with its
    // next case.
    ASSERT_EQ(boxes.size(), 1u) << Messages();
    EXPECT_EQ(boxes[0].text, message);
  }
};

// Replaces the first occurrence only. A pattern that is not found fails the test, because the
// unchanged text would otherwise be read as a valid description and the case would check nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Removes the first element that starts with open (a start tag or its beginning) up to close.
std::string Without(std::string text, const std::string& open, const std::string& close) {
  // Since open may be just the beginning of a tag, it must be long enough to be unambiguous:
  // "<Wavelength unit" finds the Wavelength element, while "<Wavelength" would also match
  // "<WavelengthData>".
  const std::size_t at = text.find(open);
  // The search for close starts at the opening tag, so an earlier closing tag of the same name is
  // not taken. If open was not found, at is npos and this search gives npos too.
  const std::size_t end = text.find(close, at);
  EXPECT_TRUE(at != std::string::npos && end != std::string::npos) << open;
  if (at != std::string::npos && end != std::string::npos) text.erase(at, end + close.size() - at);
  return text;
}

// Side walls may occur several times in one geometry, and the message for a missing side wall is
// due only when none is left, so removing just the first would not do.
std::string WithoutAll(std::string text, const std::string& open, const std::string& close) {
  while (text.find(open) != std::string::npos) text = Without(text, open, close);
  return text;
}

// The arguments run in the order diffuse reflectance, specular reflectance, diffuse transmittance,
// specular transmittance. The tolerance allows for values that passed through text or were
// computed, such as 1 - T - E.
void ExpectWall(const LvxCombWallProperties& w, double rd, double rs, double td, double ts) {
  EXPECT_NEAR(w.rd, rd, 1e-9);
  EXPECT_NEAR(w.rs, rs, 1e-9);
  EXPECT_NEAR(w.td, td, 1e-9);
  EXPECT_NEAR(w.ts, ts, 1e-9);
}

// The description with a Thickness in its (first) material, of 0.5 mm unless given.
std::string Thick(std::string text, const std::string& thickness = "<Thickness unit=\"Millimeter\">0.5</Thickness>") {
  // 13 is the length of "</DeviceType>", so the thickness lands right behind that closing tag.
  // Only the first material gets it, which is enough for a pleated shade described by one
  // material.
  return text.insert(text.find("</DeviceType>") + 13, thickness);
}

// A geometry that is itself valid: the side wall of 0.02 is more than half the height of 0.03,
// which is 0.015. The thickness cases built on it can therefore fail only for their thickness.
const std::string kPleat = "<PleatedShadeCellHeight unit=\"Meter\">0.03</PleatedShadeCellHeight>\n"
                           "<PleatedShadeCellSideWallLength unit=\"Meter\">0.02</PleatedShadeCellSideWallLength>\n";

// Builds layers 1 to count with the first brace holding the solar and the second the visible
// values. Layer 3, for instance, reflects 0.3 in the solar and 0.32 in the visible band, so a wall
// given the wrong layer or band shows up in the comparison. Both emissivities are 0.9 and the
// infrared transmittance is 0.05.
std::vector<CellMaterial> Materials(int count) {
  std::vector<CellMaterial> m;
  for (int layer = 1; layer <= count; ++layer) {
    // Reflectances rise by 0.1 a layer, so the largest set used here, 7 layers, reaches 0.7 solar
    // and 0.72 visible; with the transmittances the sums stay below 1.
    const double r = 0.1 * layer;  // each layer's own reflectance shows where it went
    m.push_back({layer, 0.9, 0.9, 0.05, {r, 0.0, 0.2, 0.01}, {r + 0.02, 0.0, 0.25, 0.0}});
  }
  return m;
}

TEST_F(LvxCombTest, CellKindsGiveOneModelPerBandAndTheInfraredLast) {
  struct Case {
    const char* name;
    int materials;
    std::vector<double> sides;  // in document order
  };
  // A shade needs one inner material and a front and back pair for each side wall: 1 + 2 * 1 = 3,
  // 1 + 2 * 2 = 5 and 1 + 2 * 3 = 7. The last two kinds carry the same materials and side walls
  // and are held to the same result, so the expected number of cells follows from those and not
  // from the number in the name.
  for (const Case& c : {Case{"single cell", 3, {0.0125}}, Case{"Cell in Cell", 5, {0.015, 0.0125}},
                        Case{"2 Stacked Cells", 7, {0.02, 0.015, 0.0125}},
                        Case{"3 Stacked Cells", 7, {0.02, 0.015, 0.0125}}}) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected result, so the check below passes only if the reader
    // really writes the flag.
    bool pleated = true;
    const auto records = ReadAndBuildLvxCombModels(
        Write(CellularShadeXml("Cellular Shade", c.name, Materials(c.materials), CellGeometry(c.sides))), pleated);
    EXPECT_FALSE(pleated);
    // The message texts are printed on failure because a missing band is most easily explained by
    // what the reader reported.
    ASSERT_EQ(records.size(), 3u) << Messages();
    EXPECT_EQ(records[0].band, "Solar");
    EXPECT_EQ(records[1].band, "Visible");
    EXPECT_EQ(records[2].band, "TIR");
    const LvxCombModel& solar = records[0].model;
    EXPECT_EQ(solar.name, "LvxCombFENRIK7");
    // This and the width below come from the settings, not from the file, so the test relies on 10
    // and 2 being in force and on other tests restoring them.
    EXPECT_EQ(solar.N, 10);
    EXPECT_DOUBLE_EQ(solar.b, 2.0);
    EXPECT_NEAR(solar.c, 0.02, 1e-12);
    EXPECT_NEAR(solar.d, 0.005, 1e-12);
    // The last side wall of the file is the outer cell's; pair i = layers (2i + 2, 2i + 3).
    EXPECT_NEAR(solar.e, c.sides.back(), 1e-12);
    ExpectWall(solar.inner, 0.1, 0, 0.2, 0.01);
    ExpectWall(solar.front, 0.2, 0, 0.2, 0.01);
    ExpectWall(solar.back, 0.3, 0, 0.2, 0.01);
    ExpectWall(records[1].model.front, 0.22, 0, 0.25, 0);
    // The outer cell is described by the model's own walls, so the list holds one entry fewer than
    // there are side walls. For the single cell it is empty, and the loop with its index
    // arithmetic does not run.
    ASSERT_EQ(solar.cells.size(), c.sides.size() - 1);
    for (std::size_t i = 0; i < solar.cells.size(); ++i) {
      // The list runs from the outer cell inwards, against the order of the file. With side walls
      // 0.02, 0.015, 0.0125 the model itself takes 0.0125, entry 0 takes sides[1] = 0.015 and
      // entry 1 takes sides[0] = 0.02.
      EXPECT_NEAR(solar.cells[i].s, c.sides[c.sides.size() - 2 - i], 1e-12);
      // Entry 0 takes layers 4 and 5 and entry 1 layers 6 and 7, because layers 2 and 3 already
      // went to the outer cell. For entry 1 the front reflectance is 0.1 * (2 * 1 + 4) = 0.6.
      ExpectWall(solar.cells[i].front, 0.1 * (2 * i + 4), 0, 0.2, 0.01);
      ExpectWall(solar.cells[i].back, 0.1 * (2 * i + 5), 0, 0.2, 0.01);
    }
    // Infrared: rd = 1 - T - E, td = T, nothing specular; no stacked cells.
    const LvxCombModel& tir = records[2].model;
    // With the materials' emissivity of 0.9 and transmittance of 0.05, the reflectance is 1 - 0.05
    // - 0.9 = 0.05. It is the same for all layers, so inner and back agree.
    ExpectWall(tir.inner, 0.05, 0, 0.05, 0);
    ExpectWall(tir.back, 0.05, 0, 0.05, 0);
    EXPECT_TRUE(tir.cells.empty());
    // An empty list of stacked cells must not keep the infrared model from generating its
    // geometry, even when the shade itself has several cells.
    EXPECT_EQ(tir.GenerateMgf().first, 0);
    EXPECT_EQ(Messages(), "");
  }
}

TEST_F(LvxCombTest, APleatedShadeHasClearInnerAndFrontWalls) {
  // One material is enough here, unlike the cellular kinds, which need at least three. Front and
  // back values differ between the bands, so the 0.65 and 0.25 expected below can only be the
  // visible ones. The geometry also spells one unit "meter", which has to be accepted like
  // "Meter".
  CellMaterial m{1, 0.85, 0.85, 0.1, {0.6, 0.0, 0.3, 0.0}, {0.65, 0.0, 0.25, 0.0}};
  const std::string geometry =
      "<PleatedShadeCellHeight unit=\"meter\">0.02</PleatedShadeCellHeight>\n"
      "<PleatedShadeCellSideWallLength unit=\"Meter\">0.012</PleatedShadeCellSideWallLength>\n";
  // False beforehand, so that the expected true must come from the reader.
  bool pleated = false;
  const auto records = ReadAndBuildLvxCombModels(Write(Thick(CellularShadeXml("pleated shade", "", {m}, geometry))), pleated);
  EXPECT_TRUE(pleated);
  ASSERT_EQ(records.size(), 3u) << Messages();
  const LvxCombModel& visible = records[1].model;
  EXPECT_NEAR(visible.d, 0.01, 1e-12);
  EXPECT_NEAR(visible.e, 0.012, 1e-12);
  // A specular transmittance of 1 with nothing else lets light pass straight through, so the walls
  // a pleat does not have leave the result unchanged; the fabric's values go to the back wall
  // alone.
  ExpectWall(visible.inner, 0, 0, 0, 1);
  ExpectWall(visible.front, 0, 0, 0, 1);
  ExpectWall(visible.back, 0.65, 0, 0.25, 0);
  const LvxCombModel& tir = records[2].model;
  // The clear walls must be clear in the infrared as well. Computing them from an emissivity, as
  // for the fabric, would give them a reflectance or absorption they do not have.
  ExpectWall(tir.inner, 0, 0, 0, 1);
  ExpectWall(tir.front, 0, 0, 0, 1);
  // The fabric's emissivity is 0.85 and its transmittance 0.1, hence 1 - 0.1 - 0.85 = 0.05
  // reflected.
  ExpectWall(tir.back, 0.05, 0, 0.1, 0);
}

// Each case is one description with the exact message it must give. Most break a valid single cell
// description in one place; the rest compose a shade whose materials, side walls or thickness do
// not fit together.
TEST_F(LvxCombTest, EachMissingPartStopsWithItsMessage) {
  const std::string good = SingleCellXml();
  struct Case {
    std::string text;
    std::string message;
  };
  // Some counts in the later cases: four materials make layers 2 and 4 fronts and only layer 3 a
  // back, hence 2 against 1. Five materials make two cells, so one side wall is too few and three
  // are too many. A side wall of 0.015 is exactly half the height of 0.03 and is refused, since
  // more than half is required. A thickness of 1.5 Meter is 1500 mm, above the 1000 mm limit, so
  // the limit holds after conversion of the unit.
  const std::vector<Case> cases = {
      {"<WindowElement>", "XML error: failed to open file " + (folder / "shade.xml").string() + "."},
      {"<Other><Optical/></Other>", "XML error: failed to open file " + (folder / "shade.xml").string() + "."},
      // A second root would hold a description nobody reads.
      {good + "<WindowElement><Optical/></WindowElement>\n",
       "XML error: " + (folder / "shade.xml").string() +
           " holds a second root element (WindowElement); a shade description holds one root element, its "
           "WindowElement, and nothing outside it."},
      // So would text after the root, which the parser drops unless asked to keep it.
      {good + "0.5 mm\n",
       "XML error: " + (folder / "shade.xml").string() +
           " holds text outside its root element (\"0.5 mm\"); a shade description holds one root element, its "
           "WindowElement, and nothing outside it."},
      {good + "<![CDATA[<Thickness>2</Thickness>]]>",
       "XML error: " + (folder / "shade.xml").string() +
           " holds text outside its root element (\"<Thickness>2</Thickness>\"); a shade description holds one root "
           "element, its WindowElement, and nothing outside it."},
      {Replaced(Replaced(good, "<Optical>", "<Optics>"), "</Optical>", "</Optics>"), "XML error: missing optical section."},
      {Replaced(Replaced(good, "<Layer>", "<Layers>"), "</Layer>", "</Layers>"), "XML error: missing layer section."},
      {Replaced(good, " LayerNumber=\"1\"", ""), "XML error: material missing LayerNumber attribute."},
      {Replaced(good, " LayerNumber=\"1\"", " LayerNumber=\"\""), "XML error: material missing LayerNumber attribute."},
      {Without(good, "<Name>", "</Name>"), "XML error: material missing Name section."},
      {Without(good, "<Manufacturer>", "</Manufacturer>"), "XML error: material missing Manufacturer section."},
      {Without(good, "<DeviceType>", "</DeviceType>"), "XML error: material missing DeviceType section."},
      {Without(good, "<EmissivityFront>", "</EmissivityFront>"), "XML error: material missing EmissivityFront section."},
      {Without(good, "<EmissivityBack>", "</EmissivityBack>"), "XML error: material missing EmissivityBack section."},
      {Without(good, "<TIR>", "</TIR>"), "XML error: material missing TIR section."},
      {Without(good, "<Geometry>", "</Geometry>"), "XML error: missing geometry section"},
      {Without(good, "<CellularShadeCellHeight", "</CellularShadeCellHeight>"),
       "XML error: geometry missing CellularShadeCellHeight section."},
      {Without(good, "<CellularShadeCellInnerWallLength", "</CellularShadeCellInnerWallLength>"),
       "XML error: geometry missing CellularShadeCellInnerWallLength section."},
      {WithoutAll(good, "<CellularShadeCellSideWallLength", "</CellularShadeCellSideWallLength>"),
       "XML error: geometry missing CellularShadeCellSideWallLength section."},
      {Replaced(good, "unit=\"Meter\">0.02", "unit=\"mm\">0.02"),
       "XML Error: Invalid unit in geometry.  Only \"Meter\" is currently supported."},
      {Replaced(good, "<CellularShadeCellInnerWallLength unit=\"Meter\"", "<CellularShadeCellInnerWallLength"),
       "XML Error: Invalid unit in geometry.  Only \"Meter\" is currently supported."},
      {Without(good, "<LayerNumber>", "</LayerNumber>"), "XML Error: WavelengthData missing LayerNumber section."},
      {Without(good, "<Wavelength unit", "</Wavelength>"), "XML Error: WavelengthData missing Wavelength section."},
      {Replaced(good, "unit=\"Integral\"", "unit=\"Nanometer\""),
       "XML Error: Invalid unit in Wavelength.  Only \"Integral\" is currently supported."},
      {Without(good, "<WavelengthDataDirection>", "</WavelengthDataDirection>"),
       "XML Error: WavelengthDataBlock missing WavelengthDataDirection section."},
      {Without(good, "<ScatteringDataType>", "</ScatteringDataType>"),
       "XML Error: WavelengthDataBlock missing ScatteringDataType section."},
      {Without(good, "<ScatteringData>", "</ScatteringData>"),
       "XML Error: WavelengthDataBlock missing ScatteringData section."},
      // Values that are not numbers are errors of the file, never a stray exception.
      {Replaced(good, ">0.020000</CellularShadeCellHeight>", ">twenty</CellularShadeCellHeight>"),
       "XML error: the value \"twenty\" of CellularShadeCellHeight is not a number."},
      {Replaced(good, "<EmissivityFront>0.900000", "<EmissivityFront>0.9x"),
       "XML error: the value \"0.9x\" of EmissivityFront is not a number."},
      {Replaced(good, " LayerNumber=\"1\"", " LayerNumber=\"one\""),
       "XML error: the value \"one\" of LayerNumber is not a number."},
      {Replaced(good, "<LayerNumber>2</LayerNumber>", "<LayerNumber>2.5</LayerNumber>"),
       "XML error: the value \"2.5\" of LayerNumber is not a number."},
      {Replaced(good, "<ScatteringData>0.000000</ScatteringData>", "<ScatteringData></ScatteringData>"),
       "XML error: the value \"\" of ScatteringData is not a number."},
      {Replaced(good, "<TIR>0.000000</TIR>", "<TIR>1e999</TIR>"), "XML error: the value \"1e999\" of TIR is not a number."},
      // Building the models.
      {CellularShadeXml("Cellular Shade", "", {Materials(3)[1], Materials(3)[2]}, CellGeometry({0.0125})),
       "LvxComb error:  No inner material (Layer=1) found."},
      {CellularShadeXml("Cellular Shade", "", Materials(4), CellGeometry({0.0125})),
       "LvxComb error:  Mismatch in number of front and back materials.  There must be an equal number of each.  "
       "Found 2 front material definitions and 1 back material definitions."},
      {CellularShadeXml("Cellular Shade", "", Materials(1), CellGeometry({0.0125})),
       "LvxComb error:  No front and back materials (Layer=2 and Layer=3) found."},
      {CellularShadeXml("Cellular Shade", "", Materials(5), CellGeometry({0.0125})),
       "LvxComb error:  Found 1 side wall lengths for 2 cells.  Each cell needs its own side wall length."},
      // More side walls than cells: none of them is dropped or taken in another order.
      {CellularShadeXml("Cellular Shade", "", Materials(3), CellGeometry({0.017, 0.025}, 0.03, 0.01)),
       "LvxComb error:  Found 2 side wall lengths for 1 cell.  Each cell has exactly one side wall length."},
      {CellularShadeXml("Cellular Shade", "cell in cell", Materials(5), CellGeometry({0.0125, 0.014, 0.016})),
       "LvxComb error:  Found 3 side wall lengths for 2 cells.  Each cell has exactly one side wall length."},
      {Thick(CellularShadeXml("pleated shade", "", {Materials(1)[0]},
                              "<PleatedShadeCellHeight unit=\"Meter\">0.03</PleatedShadeCellHeight>\n"
                              "<PleatedShadeCellSideWallLength unit=\"Meter\">0.017</PleatedShadeCellSideWallLength>\n"
                              "<PleatedShadeCellSideWallLength unit=\"Meter\">0.025</PleatedShadeCellSideWallLength>\n")),
       "LvxComb error:  Found 2 side wall lengths for 1 cell.  Each cell has exactly one side wall length."},
      // A pleat whose side wall is half its height has no depth.
      {Thick(CellularShadeXml("pleated shade", "", {Materials(1)[0]},
                              "<PleatedShadeCellHeight unit=\"Meter\">0.03</PleatedShadeCellHeight>\n"
                              "<PleatedShadeCellSideWallLength unit=\"Meter\">0.015</PleatedShadeCellSideWallLength>\n")),
       "LvxComb error:  The pleated shade's side wall length (15 mm) must be more than half its cell height (30 mm)."},
      // A pleat's thickness is its fabric's.
      {CellularShadeXml("pleated shade", "", {Materials(1)[0]}, kPleat),
       "XML error: the pleated shade described in " + (folder / "shade.xml").string() +
           " has no thickness: its Material has no Thickness. Give the fabric's Thickness (unit Millimeter or Meter) "
           "above 0 and at most 1000 mm."},
      {Thick(CellularShadeXml("pleated shade", "", {Materials(1)[0]}, kPleat), "<Thickness unit=\"Meter\">0</Thickness>"),
       "XML error: the pleated shade described in " + (folder / "shade.xml").string() +
           " has no thickness: its Material's Thickness (\"0\") is not a thickness above 0. Give the fabric's Thickness "
           "(unit Millimeter or Meter) above 0 and at most 1000 mm."},
      {Thick(CellularShadeXml("pleated shade", "", {Materials(1)[0]}, kPleat), "<Thickness>0.5</Thickness>"),
       "XML error: the pleated shade described in " + (folder / "shade.xml").string() +
           " has no thickness: the unit of its Material's Thickness (\"\") is neither Millimeter nor Meter. Give the "
           "fabric's Thickness (unit Millimeter or Meter) above 0 and at most 1000 mm."},
      // The whole text is the thickness, a finite one, within a shade material's.
      {Thick(CellularShadeXml("pleated shade", "", {Materials(1)[0]}, kPleat),
             "<Thickness unit=\"Millimeter\">0.5abc</Thickness>"),
       "XML error: the pleated shade described in " + (folder / "shade.xml").string() +
           " has no thickness: its Material's Thickness (\"0.5abc\") is not a number. Give the fabric's Thickness "
           "(unit Millimeter or Meter) above 0 and at most 1000 mm."},
      {Thick(CellularShadeXml("pleated shade", "", {Materials(1)[0]}, kPleat),
             "<Thickness unit=\"Millimeter\">inf</Thickness>"),
       "XML error: the pleated shade described in " + (folder / "shade.xml").string() +
           " has no thickness: its Material's Thickness (\"inf\") is not a number. Give the fabric's Thickness "
           "(unit Millimeter or Meter) above 0 and at most 1000 mm."},
      {Thick(CellularShadeXml("pleated shade", "", {Materials(1)[0]}, kPleat),
             "<Thickness unit=\"Millimeter\">1000000</Thickness>"),
       "XML error: the pleated shade described in " + (folder / "shade.xml").string() +
           " has no thickness: its Material's Thickness (\"1000000\" Millimeter) is more than 1000 mm. Give the "
           "fabric's Thickness (unit Millimeter or Meter) above 0 and at most 1000 mm."},
      {Thick(CellularShadeXml("pleated shade", "", {Materials(1)[0]}, kPleat),
             "<Thickness unit=\"Meter\">1.5</Thickness>"),
       "XML error: the pleated shade described in " + (folder / "shade.xml").string() +
           " has no thickness: its Material's Thickness (\"1.5\" Meter) is more than 1000 mm. Give the "
           "fabric's Thickness (unit Millimeter or Meter) above 0 and at most 1000 mm."},
      {Replaced(good,
                "Reflection Back</WavelengthDataDirection><ScatteringDataType>Fractional Diffuse</ScatteringDataType>"
                "<ScatteringData>0.500000",
                "Reflection Back</WavelengthDataDirection><ScatteringDataType>Fractional Diffuse</ScatteringDataType>"
                "<ScatteringData>0.9"),
       "LvxComb error: materials with different front and back properties are not supported."},
      {Replaced(good, "Transmission Front</", "Transmission Side</"),
       "LvxComb error: WavelengthDataDirection section that is neither front nor back."},
      {Replaced(good, "Transmission Front</", "Absorption Front</"),
       "LvxComb error: WavelengthDataDirection section that is neither transmission nor reflection."},
      {Replaced(good, "Fractional Specular", "Fractional Mixed"),
       "LvxComb error: ScatteringDataType section that is neither specular nor diffuse."},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // ExpectRefused reports failures at its own lines, so the trace is what tells which case
    // failed.
    SCOPED_TRACE("case " + std::to_string(i) + ": " + cases[i].message);
    ExpectRefused(cases[i].text, cases[i].message);
  }
  // A band missing from one wall's material.
  std::vector<CellMaterial> m = Materials(3);
  // Only layer 3 loses its visible block; layers 1 and 2 keep theirs. The refusal therefore shows
  // that the band is looked up for each wall's material and that finding it in another one does
  // not suffice.
  std::string text = CellularShadeXml("Cellular Shade", "", m, CellGeometry({0.0125}));
  const std::size_t at = text.rfind("<WavelengthData><LayerNumber>3</LayerNumber><Wavelength unit=\"Integral\">Visible");
  // 17 is the length of "</WavelengthData>", so the block goes together with its closing tag and
  // the remaining XML stays well formed.
  text.erase(at, text.find("</WavelengthData>", at) + 17 - at);
  ExpectRefused(text, "LvxComb error: could not find a material with wavelength: Visible");
}

TEST_F(LvxCombTest, DifferentEmissivitiesWarnAndGoOn) {
  std::vector<CellMaterial> m = Materials(3);
  // Only the inner material differs between its sides, which gives exactly one warning for the
  // three materials.
  m[0].emissivityBack = 0.5;
  bool pleated = false;
  const auto records =
      ReadAndBuildLvxCombModels(Write(CellularShadeXml("Cellular Shade", "", m, CellGeometry({0.0125}))), pleated);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(Messages(),
            "LvxComb warning:  found material with different front and back emissivities.  This is not supported.  "
            "Front emissivity will be used for calculations.\n");
  // The values tell which emissivity was used: the front one gives 1 - 0.05 - 0.9 = 0.05, while
  // the back one would give 1 - 0.05 - 0.5 = 0.45.
  ExpectWall(records[2].model.inner, 0.05, 0, 0.05, 0);
}

TEST_F(LvxCombTest, SettingsGiveTheCellCountAndWidth) {
  IniFile& ini = RunningProgram().m_IniFile;
  // Both values differ from the usual 10 and 2, so a model that ignored the settings would fail.
  ini.SetInt("FENRIK7", "NumberOfStackedHoneycombCells", 4);
  ini.SetString("FENRIK7", "HoneycombCellWidth", "0.5");
  bool pleated = false;
  const auto records = ReadAndBuildLvxCombModels(Write(SingleCellXml()), pleated);
  // Restored before the assertions, because a failed ASSERT leaves the test at once and the
  // changed settings would reach later tests.
  ini.SetInt("FENRIK7", "NumberOfStackedHoneycombCells", 10);
  ini.SetString("FENRIK7", "HoneycombCellWidth", "2");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].model.N, 4);
  EXPECT_DOUBLE_EQ(records[0].model.b, 0.5);
}

// The cell width and the ray count are the cell's own settings: a value the cell cannot use
// refuses the models and the generation with the setting and its range named, never a model
// of another width (-2 taken as 2) or the default ray count in place of text.
TEST_F(LvxCombTest, CellSettingsOutOfTheirRangeAreRefusedByName) {
  IniFile& ini = RunningProgram().m_IniFile;
  // The values cover different ways to fail: text, overflow (1e999), zero and negative numbers,
  // and limits just missed, such as 0.0019 under 0.002 and 1001 over 1000. "nan" matters because
  // it compares false with both limits, so a test for being too small or too large would let it
  // pass. 99999999999 does not fit a 32-bit int. "12.5", "1e3", "0x10" and "4abc" must be refused
  // whole, not read up to the first odd character.
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"HoneycombCellWidth", "0"},     {"HoneycombCellWidth", "-2"},  {"HoneycombCellWidth", "abc"},
      {"HoneycombCellWidth", "1e999"}, {"HoneycombCellWidth", "nan"}, {"HoneycombCellWidth", "1001"},
      {"HoneycombLvxScatRayCount", "abc"}, {"HoneycombLvxScatRayCount", "0"},
      {"HoneycombLvxScatRayCount", "-5"},  {"HoneycombLvxScatRayCount", "12.5"},
      {"HoneycombLvxScatRayCount", "99999999999"},
      // Walls narrower than the generator's 2 mm sample, and a ray or two per direction.
      {"HoneycombCellWidth", "1e-9"}, {"HoneycombCellWidth", "0.0019"},
      {"HoneycombLvxScatRayCount", "1e3"}, {"HoneycombLvxScatRayCount", "0x10"},
      {"NumberOfStackedHoneycombCells", "abc"}, {"NumberOfStackedHoneycombCells", "0"},
      {"NumberOfStackedHoneycombCells", "4abc"}, {"NumberOfStackedHoneycombCells", "1001"},
  };
  // ExpectRefused writes the same text to the same file, so this path stays good for the
  // generation in each round.
  const std::string path = Write(SingleCellXml());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const bool width = std::string(c.key) == "HoneycombCellWidth";
    const bool cells = std::string(c.key) == "NumberOfStackedHoneycombCells";
    const std::string expected =
        width ? std::string("The setting HoneycombCellWidth (") + c.value +
                    ") is not a cell width the cellular shade model can use: it must be a number from 0.002 to 1000."
        : cells ? std::string("The setting NumberOfStackedHoneycombCells (") + c.value +
                      ") is not a number of stacked cells the cellular shade model can use: it must be a whole "
                      "number from 1 to 1000."
              : std::string("The setting HoneycombLvxScatRayCount (") + c.value +
                    ") is not a ray count the cellular shade generator can use: it must be a whole number from 1 "
                    "to 10000000.";
    ini.SetString("FENRIK7", c.key, c.value);
    // The ray count plays no part in building the models, so a bad one is tested through the
    // generation only.
    if (width || cells) ExpectRefused(SingleCellXml(), expected);
    ui.calls.clear();
    BsdfGenerationRequest request;
    request.inputPath = path;
    request.outputPath = (folder / "shade_LvxScat.xml").string();
    // The request is otherwise complete, with a valid input file and an output path, so the bad
    // setting is the reason for the refusal.
    EXPECT_FALSE(fenrik::shading::GenerateCellularShadeBsdf(request));
    const auto boxes = ui.CallsOf("MessageBox");
    // Exactly one message also means that a refusal met while reading is not reported a second
    // time by the generation around it.
    ASSERT_EQ(boxes.size(), 1u) << Messages();
    EXPECT_EQ(boxes[0].text, expected);
    // A refused generation must not leave a result file that a caller could take for a finished
    // one.
    EXPECT_FALSE(fs::exists(request.outputPath));
    // Restored inside the loop, so that the next row has a single bad setting; otherwise the
    // message could name the one from this row.
    ini.SetString("FENRIK7", c.key, width ? "2" : cells ? "10" : std::to_string(kDefaultHoneycombRayCount));
  }
  // In range, the values are used.
  ini.SetString("FENRIK7", "HoneycombCellWidth", "0.25");
  // Chosen above the floor, since a count below it would be raised and would not come back as it
  // was stored.
  const int inRange = kMinHoneycombRayCount + 200;
  // The blanks around the number check that they are ignored and do not make the value text.
  ini.SetString("FENRIK7", "HoneycombLvxScatRayCount", " " + std::to_string(inRange) + " ");
  double cellWidth = 0.0;
  int rays = 0;
  // An empty optional means success, with the value written to the argument; the zeros set
  // beforehand are outside both ranges and cannot pass for a result.
  EXPECT_FALSE(ReadHoneycombCellWidth(cellWidth).has_value());
  EXPECT_FALSE(ReadHoneycombRayCount(rays).has_value());
  EXPECT_DOUBLE_EQ(cellWidth, 0.25);
  EXPECT_EQ(rays, inRange);
  ini.SetString("FENRIK7", "HoneycombCellWidth", "2");
  ini.SetString("FENRIK7", "HoneycombLvxScatRayCount", std::to_string(kDefaultHoneycombRayCount));
}


// Every reader of the ray count takes a stored count the same way: a whole number from 1 up to
// the floor is taken up to the floor and named once, in the words of the other settings'
// messages; the floor and more are used as they stand; a count that is not a whole number, 0
// or less, or above the maximum is refused by name and never generated with.
TEST_F(LvxCombTest, ARayCountBelowTheFloorIsTakenUpToItAndNamedOnce) {
  IniFile& ini = RunningProgram().m_IniFile;
  const std::string floor = std::to_string(kMinHoneycombRayCount);
  // Derived from the constant, so the rows on either side of the floor stay next to it if the
  // floor changes.
  const std::string below = std::to_string(kMinHoneycombRayCount - 1);
  const std::string above = std::to_string(kMinHoneycombRayCount + 1);
  // A used count of 0 marks a refusal, which is unambiguous because 0 is itself not an accepted
  // count. The rows 10000000 and 10000001 lie on either side of the maximum.
  const struct {
    std::string text;
    int used;  // 0: refused
    bool raised;
  } cases[] = {
      {"1000", kMinHoneycombRayCount, true}, {below, kMinHoneycombRayCount, true},
      {"1", kMinHoneycombRayCount, true},    {" 1000 ", kMinHoneycombRayCount, true},
      {floor, kMinHoneycombRayCount, false}, {above, kMinHoneycombRayCount + 1, false},
      {"10000000", 10000000, false},         {"0", 0, false},
      {"-5", 0, false},                      {"1.5", 0, false},
      {"10000001", 0, false},                {"many", 0, false},
  };
  const std::string path = Write(SingleCellXml());
  for (const auto& c : cases) {
    SCOPED_TRACE("HoneycombLvxScatRayCount=" + c.text);
    // Reporting remembers what it has already named, so without forgetting it here a later row of
    // raised counts would produce no line.
    ForgetReportedSettings();
    // Drops lines still waiting from earlier work, so the lines taken after the two readings
    // belong to this row alone.
    TakeUnreadableSettingLines();
    ini.SetString("FENRIK7", "HoneycombLvxScatRayCount", c.text);
    std::vector<int> read;
    for (int i = 0; i < 2; ++i) {
      int rays = 0;
      const std::optional<std::string> error = ReadHoneycombRayCount(rays);
      if (c.used == 0) {
        ASSERT_TRUE(error.has_value());
        // Cutting leading blanks suffices, since no refused row ends in one.
        const std::string trimmed = c.text.substr(c.text.find_first_not_of(' '));
        EXPECT_EQ(*error, "The setting HoneycombLvxScatRayCount (" + trimmed +
                              ") is not a ray count the cellular shade generator can use: it must be a whole number "
                              "from 1 to 10000000.");
      } else {
        // The streamed text is evaluated only when the check fails, and then the optional holds a
        // message, so it is not dereferenced while empty.
        EXPECT_FALSE(error.has_value()) << *error;
        read.push_back(rays);
      }
    }
    // Taken after both readings and before the other readers run: one line for two readings is the
    // proof that the second one stayed quiet.
    const std::vector<std::string> lines = TakeUnreadableSettingLines();
    if (c.used == 0) {
      // A refusal shows as an empty optional here and, unlike a raised count, adds no line; the
      // caller's error is the only report.
      EXPECT_FALSE(HoneycombRayCountSetting().has_value());
      EXPECT_TRUE(lines.empty());
      // The generation is refused with the same words.
      ui.calls.clear();
      BsdfGenerationRequest request;
      request.inputPath = path;
      request.outputPath = (folder / "shade_LvxScat.xml").string();
      EXPECT_FALSE(fenrik::shading::GenerateCellularShadeBsdf(request));
      ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u) << Messages();
      // The full wording was compared above; here it is enough that the one message names the
      // setting.
      EXPECT_NE(ui.CallsOf("MessageBox")[0].text.find("The setting HoneycombLvxScatRayCount ("), std::string::npos);
      EXPECT_FALSE(fs::exists(request.outputPath));
      continue;
    }
    // Both readers, the generator's and the callers', take the same count.
    EXPECT_EQ(read, std::vector<int>(2, c.used));
    EXPECT_EQ(HoneycombRayCountOrDefault(), c.used);
    EXPECT_EQ(HoneycombRayCountSetting(), std::optional<int>(c.used));
    if (c.raised) {
      ASSERT_EQ(lines.size(), 1u);
      // Trims both ends, as the message quotes the value without blanks: for " 1000 " the first
      // digit is at 1 and the last at 4, which gives 4 - 1 + 1 = 4 characters.
      const std::string trimmed = c.text.substr(c.text.find_first_not_of(' '), c.text.find_last_not_of(' ') -
                                                                                    c.text.find_first_not_of(' ') + 1);
      EXPECT_EQ(lines[0], "The setting HoneycombLvxScatRayCount in section FENRIK7 holds \"" + trimmed +
                              "\", fewer than " + floor +
                              " rays, with which a cellular shade's results are noisier than a stored result may be; " +
                              floor + " is used.");
    } else {
      EXPECT_TRUE(lines.empty()) << lines.front();
    }
  }
  ini.SetString("FENRIK7", "HoneycombLvxScatRayCount", std::to_string(kDefaultHoneycombRayCount));
  // The last rows leave reporting state behind; clearing it and the waiting lines keeps this test
  // from affecting those that follow.
  ForgetReportedSettings();
  TakeUnreadableSettingLines();
}

}  // namespace
