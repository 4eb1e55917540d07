// The KALDE XML model of a cellular shade: a single-cell model of the form the cellular-shade
// template has (height 30, inner wall 10, side wall 17: the hexagon (-8, 15), (0, 0), (10, 0),
// (18, 15), (10, 30), (0, 30) mm, twelve segments), as a KALDE run returns it with its
// materials' optical data; then every way a file can be refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/ScriptedUserInterface.h"
#include "kalde/ShadeBoundaryModel.h"

namespace {

struct Point {
  double x, y;
};
// Segments number the points 1 to 6, matching the P1 to P6 of the comments below; entry 0 only
// fills the slot, so the indices need no offset.
const Point P[7] = {{0, 0}, {-8, 15}, {0, 0}, {10, 0}, {18, 15}, {10, 30}, {0, 30}};

// from and to index P; the three strings go into the XML attributes unchanged, so they must be
// spelled as the reader expects them.
struct Segment {
  int from, to;
  const char* material;
  const char* side;
  const char* illuminated;
};
// The template's twelve segments in order: the six cavity surfaces, then the outer ones, with
// the fabric "Fabric" on the outdoor (illuminated) side and "Wall" elsewhere.
const Segment kSegments[12] = {
    {6, 1, "Wall", "Back", "False"}, {5, 6, "Wall", "Back", "False"},  {4, 5, "Wall", "Front", "False"},
    {3, 4, "Wall", "Front", "False"}, {2, 3, "Wall", "Back", "False"},  {1, 2, "Wall", "Back", "False"},
    {2, 1, "Fabric", "Front", "True"}, {3, 2, "Wall", "Front", "False"}, {4, 3, "Wall", "Back", "False"},
    {5, 4, "Wall", "Back", "False"},  {6, 5, "Wall", "Front", "False"}, {1, 6, "Fabric", "Front", "True"},
};

// Arguments are grouped by quantity, not by element: two transmittances, then two reflectances,
// each direct before diffuse, first solar and then visible. Properties("Front", 0.1, 0.2, 0.3,
// 0.4, ...) therefore writes solar direct T 0.1, R 0.3 and solar diffuse T 0.2, R 0.4.
std::string Properties(const char* side, double ts, double td, double rs, double rd, double tv, double tvd,
                       double rv, double rvd) {
  std::ostringstream o;
  o << "    <Property Side=\"" << side << "\" Range=\"Solar\" Specularity=\"Direct\" T=\"" << ts << "\" R=\"" << rs
    << "\"/>\n"
    << "    <Property Side=\"" << side << "\" Range=\"Solar\" Specularity=\"Diffuse\" T=\"" << td << "\" R=\"" << rd
    << "\"/>\n"
    << "    <Property Side=\"" << side << "\" Range=\"Visible\" Specularity=\"Direct\" T=\"" << tv << "\" R=\"" << rv
    << "\"/>\n"
    << "    <Property Side=\"" << side << "\" Range=\"Visible\" Specularity=\"Diffuse\" T=\"" << tvd << "\" R=\""
    << rvd << "\"/>\n";
  return o.str();
}

// The model's text; edit lets a case change it before it is read.
std::string ModelText() {
  std::ostringstream o;
  o << "<?xml version=\"1.0\"?>\n<KALDE-XML xmlns=\"http://example.org/kalde-xml\">\n"
    << "<KaldeVersion>Version 7.5.3.0</KaldeVersion>\n<FileVersion>1</FileVersion>\n"
    << "<CrossSectionType>Sill</CrossSectionType>\n<Units>SI</Units>\n<Materials>\n"
    << "  <Material Name=\"Fabric\" Type=\"0\" Conductivity=\"0.14\" Tir=\"0.25\" EmissivityFront=\"0.5\" "
       "EmissivityBack=\"0.75\">\n"
    << Properties("Front", 0.1, 0.2, 0.3, 0.4, 0.05, 0.15, 0.35, 0.45)
    << Properties("Back", 0.1, 0.2, 0.3, 0.4, 0.05, 0.15, 0.35, 0.45) << "  </Material>\n"
    << "  <Material Name=\"Wall\" Type=\"0\" Conductivity=\"0.14\" Tir=\"0.0\" EmissivityFront=\"0.9\" "
       "EmissivityBack=\"0.9\">\n"
    << Properties("Front", 0, 0, 0.6, 0.2, 0, 0, 0.6, 0.2) << Properties("Back", 0, 0, 0.6, 0.2, 0, 0, 0.6, 0.2)
    << "  </Material>\n</Materials>\n<BoundaryConditions>\n"
    << "  <BoundaryCondition Name=\"Frame Cavity Surface\" Type=\"7\"/>\n"
    << "  <BoundaryCondition Name=\"ShadeOutE\" Type=\"0\"/>\n  <BoundaryCondition Name=\"Adiabatic\"/>\n"
    << "  <BoundaryCondition Name=\"ShadeInE\" Type=\"0\"/>\n</BoundaryConditions>\n<Boundaries>\n";
  for (int i = 0; i < 12; ++i) {
    const Segment& s = kSegments[i];
    // IDs run from 2 to 13, so ID 4 in a message means kSegments[2]. The polygon's own
    // emissivities of 0.9 differ on purpose from the fabric's 0.5 and 0.75: the infrared records
    // expected below come out only if the material's values are used.
    o << "  <BCPolygon ID=\"" << i + 2 << "\" BC=\"x\" units=\"mm\" PolygonID=\"1\" EnclosureID=\"1\" MaterialName=\""
      << s.material << "\" IlluminatedSurface=\"" << s.illuminated << "\" MaterialSide=\"" << s.side
      << "\" EmissivityFront=\"0.9\" EmissivityBack=\"0.9\">\n"
      << "    <Point index=\"0\" x=\"" << P[s.from].x << "\" y=\"" << P[s.from].y << "\"/>\n"
      << "    <Point index=\"1\" x=\"" << P[s.to].x << "\" y=\"" << P[s.to].y << "\"/>\n  </BCPolygon>\n";
  }
  o << "</Boundaries>\n</KALDE-XML>\n";
  return o.str();
}

// Changes the first occurrence only. To change both illuminated segments a case calls it twice:
// after the first call the earlier one no longer matches, so the second call reaches the next.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // A pattern that no longer occurs in the model fails the test here; otherwise the case would
  // quietly run on the unedited text. EXPECT is needed because ASSERT cannot be used in a function
  // that returns a value.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class ShadeModelTest : public ::testing::Test {
 protected:
  // Must stay declared before scoped, which is built from it: members are constructed in this
  // order and destroyed in reverse.
  ScriptedUserInterface ui;
  ScopedUserInterface scoped{ui};
  // Gives one "title|text" line per recorded call, so an expected part that starts with "|" has to
  // match the beginning of the text.
  std::string Messages() const {
    std::string all;
    for (const auto& c : ui.calls) all += c.title + "|" + c.text + "\n";
    return all;
  }
};

// Compares as many leading elements as want holds; more than seven would read past the record. The
// index is already incremented when the failure message is built, hence i - 1.
void ExpectRecord(const double got[7], std::initializer_list<double> want) {
  int i = 0;
  for (double w : want) EXPECT_NEAR(got[i++], w, 1e-6) << "element " << i - 1;
}

TEST_F(ShadeModelTest, ReadsTheSegmentsWithOpticsExtentAndShift) {
  ShadeBoundaryModel model;
  ASSERT_EQ(readKLDXtext(ModelText(), "cell.kldx", model), 0) << Messages();
  EXPECT_TRUE(ui.calls.empty()) << Messages();
  ASSERT_EQ(model.segments.size(), 12u);
  // x over every point, y over the illuminated segments only (P2-P1 and P1-P6: 0 to 30 mm).
  const double want[6] = {-0.008, 0.018, 0.0, 0.030, -0.008, 0.018};
  // The extent is in metres but in the file's own coordinates: 0.018 is the largest x before the
  // segments are shifted by that amount.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(model.extent[i], want[i], 1e-7) << i;

  const ShadeBoundarySegment& first = model.segments[0];
  EXPECT_EQ(first.id, 2);
  EXPECT_EQ(first.id2, 2);
  EXPECT_EQ(first.polygonID, 1);
  EXPECT_EQ(first.front, 0);
  EXPECT_EQ(first.illuminated, 0);
  // P6 (0, 30) and P1 (-8, 15) mm, moved by (-18, -0) mm.
  EXPECT_NEAR(first.x[0], -0.018, 1e-7);
  EXPECT_NEAR(first.y[0], 0.030, 1e-7);
  // -8 - 18 = -26 mm: the shift puts the largest x at 0, so the other points get negative x.
  EXPECT_NEAR(first.x[1], -0.026, 1e-7);
  EXPECT_NEAR(first.y[1], 0.015, 1e-7);
  // P4 becomes the origin's x.
  EXPECT_NEAR(model.segments[3].x[1], 0.0, 1e-7);

  // Index 6 is the first fabric segment, from P2 to P1, and the first illuminated one.
  const ShadeBoundarySegment& lit = model.segments[6];
  EXPECT_EQ(lit.id, 8);
  EXPECT_EQ(lit.front, 1);
  EXPECT_EQ(lit.illuminated, 1);
  // Solar on the front: f = 0.3 / 0.7, g = 0.4 / ((1 - f) 0.7) = 1.
  ExpectRecord(lit.solar, {1.0, 1.0, 1.0, 0.3, 0, 0.3 / 0.7, 1.0 / 3.0});
  // Visible: a = 0.05, b = 0.15, c = 0.35, d = 0.45: f = 0.2 / 0.65.
  const double f = 0.2 / 0.65, g = 0.45 / ((1 - f) * 0.65);
  // With a, b the direct and diffuse transmittances and c, d the reflectances, the expected
  // numbers fit f = (a + b) / (a + b + d), g = d / ((1 - f)(1 - c)) and a last element a / (a +
  // b). Here that is 0.05 / 0.2 = 0.25, and g = 0.45 / 0.45 = 1.
  ExpectRecord(lit.visible, {g, g, g, 0.35, 0, f, 0.25});
  // Infrared on the front: O(0, 0.25, 0, 1 - 0.25 - 0.5): f = 0.25 / 0.5, g = 0.25 / 0.5.
  ExpectRecord(lit.infrared, {0.5, 0.5, 0.5, 0, 0, 0.5, 0});
}

TEST_F(ShadeModelTest, OpticalRecordEdgeCases) {
  double r[7];
  // Tir 0.25 with back emissivity 0.75: d = 0, f = 1, g = 0.
  OpticalRecord(0, 0.25, 0, 0, r);
  // f = 0.25 / (0.25 + 0) = 1 leaves 1 - f = 0 in the divisor of g, so g has to be set to 0 and
  // not computed.
  ExpectRecord(r, {0, 0, 0, 0, 0, 1, 0});
  // Nothing transmitted nor absorbed: every fraction 0, no division by zero.
  OpticalRecord(0, 0, 0, 0, r);
  ExpectRecord(r, {0, 0, 0, 0, 0, 0, 0});
  // A mirror (c = 1) gives g = 0.
  OpticalRecord(0, 0, 1, 0.5, r);
  // c itself is still stored as the fourth element, although 1 - c = 0 rules out the quotient for
  // g.
  ExpectRecord(r, {0, 0, 0, 1, 0, 0, 0});
}

// The lower-case "back" is accepted for a segment's MaterialSide, whereas a Property's Side must
// match exactly, as the "side word" case below shows.
TEST_F(ShadeModelTest, BackSideInfraredUsesTheBackEmissivity) {
  // The first lit segment on the fabric's back: Tir 0.25, back emissivity 0.75: (0, ..., 1, 0).
  const std::string text = Replaced(ModelText(), "MaterialName=\"Fabric\" IlluminatedSurface=\"True\" MaterialSide=\"Front\"",
                                    "MaterialName=\"Fabric\" IlluminatedSurface=\"True\" MaterialSide=\"back\"");
  ShadeBoundaryModel model;
  ASSERT_EQ(readKLDXtext(text, "cell.kldx", model), 0) << Messages();
  EXPECT_EQ(model.segments[6].front, 0);
  // d = 1 - 0.25 - 0.75 = 0 gives f = 1. The front emissivity 0.5 would give d = 0.25 and f = 0.5
  // instead.
  ExpectRecord(model.segments[6].infrared, {0, 0, 0, 0, 0, 1, 0});
}

TEST_F(ShadeModelTest, ThirdPointIsIgnoredAndMillimetresBecomeMetres) {
  std::string text = Replaced(ModelText(), "<Point index=\"1\" x=\"-8\" y=\"15\"/>",
                              "<Point index=\"1\" x=\"-8\" y=\"15\"/><Point index=\"1\" x=\"1000\" y=\"2000\"/>");
  ShadeBoundaryModel model;
  ASSERT_EQ(readKLDXtext(text, "cell.kldx", model), 0) << Messages();
  // The extra point went into the first segment; had it been used, the largest x would be 1.0 m.
  EXPECT_NEAR(model.extent[1], 0.018, 1e-7);
  // Without the illuminated segments' other points, 1000 and 2000 mm are read as 1 and 2 m.
  text = Replaced(ModelText(), "<Point index=\"0\" x=\"0\" y=\"0\"/>\n    <Point index=\"1\" x=\"-8\" y=\"15\"/>",
                  "<Point index=\"0\" x=\"1000\" y=\"2000\"/>\n    <Point index=\"1\" x=\"-8\" y=\"15\"/>");
  ShadeBoundaryModel moved;
  ASSERT_EQ(readKLDXtext(text, "cell.kldx", moved), 0) << Messages();
  EXPECT_NEAR(moved.extent[1], 1.0, 1e-6);
  // The edited point belongs to the illuminated segment from P2 to P1, the only reason its y
  // counts in the extent.
  EXPECT_NEAR(moved.extent[3], 2.0, 1e-6);
}

TEST_F(ShadeModelTest, FilesAreRefusedWithTheirMessage) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // a part of the one message shown
    std::size_t segments;  // segments in the result after the refusal
  };
  const std::string good = ModelText();
  const std::string incompatible = "Incompatible versions.|KLDX File is created with older version of KALDE.";
  const std::string lit = "MaterialName=\"Fabric\" IlluminatedSurface=\"True\"";
  // The segment counts follow from where the first match lies. The first "Front" side and the
  // first x of 18 are in the third segment, so two are already stored; the missing fabric property
  // is noticed only when the seventh segment needs it, leaving six. The lack of illumination shows
  // only after all twelve are read.
  const Case cases[] = {
      {"file version 2", Replaced(good, "<FileVersion>1<", "<FileVersion>2<"), incompatible, 0},
      {"no file version", Replaced(good, "<FileVersion>1</FileVersion>", ""), incompatible, 0},
      // The cellular-shade template as written, before KALDE has run on it.
      {"another root", Replaced(Replaced(good, "<KALDE-XML ", "<OTHER "), "</KALDE-XML>", "</OTHER>"), incompatible, 0},
      {"malformed", Replaced(good, "<Units>SI</Units>", "<Units>SI</Unit>"), "not readable XML", 0},
      {"no ShadeInE", Replaced(good, "Name=\"ShadeInE\"", "Name=\"ShadeIn\""),
       "KLDX Boundary Conditions|KLDX file boundary conditions are not correctly assigned.", 0},
      {"unknown material", Replaced(good, "PolygonID=\"1\" EnclosureID=\"1\" MaterialName=\"Wall\"",
                                    "PolygonID=\"1\" EnclosureID=\"1\" MaterialName=\"Glass\""),
       "|Error: required material information was not found for BCPolygon ID = 2.", 0},
      {"no side", Replaced(good, "MaterialSide=\"Front\"", "MaterialSide=\"\""),
       "|Error: required material information was not found for BCPolygon ID = 4.", 2},
      {"side word", Replaced(good, "Side=\"Back\" Range", "Side=\"back\" Range"),
       "KLDX file|Error in the KLDX file cell.kldx, line 13: Side \"back\" is neither Front nor Back.", 0},
      {"number", Replaced(good, "T=\"0.1\"", "T=\"0.1x\""), "line 9: T \"0.1x\" is not a number", 0},
      {"no T of the side", Replaced(good, "<Property Side=\"Front\" Range=\"Solar\" Specularity=\"Diffuse\" T=\"0.2\" R=\"0.4\"/>", ""),
       "has no solar diffuse front transmittance", 6},
      {"point index", Replaced(good, "<Point index=\"1\" x=\"-8\" y=\"15\"/>", "<Point index=\"2\" x=\"-8\" y=\"15\"/>"),
       "Point index 2 is neither 0 nor 1", 0},
      {"one point", Replaced(good, "<Point index=\"1\" x=\"-8\" y=\"15\"/>", ""), "has fewer than two points", 0},
      {"huge coordinate", Replaced(good, "x=\"18\"", "x=\"1e300\""), "the point lies beyond", 2},
      {"no illuminated point", Replaced(Replaced(good, lit, "MaterialName=\"Fabric\" IlluminatedSurface=\"False\""), lit,
                                        "MaterialName=\"Fabric\" IlluminatedSurface=\"False\""),
       "|Error: IlluminatedSurface was not set correctly in the file (cell.kldx).", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share the fixture's ui, so earlier messages must go before the count of exactly
    // one is checked.
    ui.calls.clear();
    ShadeBoundaryModel model;
    EXPECT_NE(readKLDXtext(c.text, "cell.kldx", model), 0);
    ASSERT_EQ(ui.calls.size(), 1u) << Messages();
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    // A refusal does not empty the model: segments stored before the error remain, so a caller has
    // to go by the return value.
    EXPECT_EQ(model.segments.size(), c.segments);
  }
}

TEST_F(ShadeModelTest, NoIlluminatedPointStillStoresTheExtentAndLeavesYUnmoved) {
  const std::string lit = "IlluminatedSurface=\"True\"";
  const std::string text =
      Replaced(Replaced(ModelText(), lit, "IlluminatedSurface=\"False\""), lit, "IlluminatedSurface=\"False\"");
  ShadeBoundaryModel model;
  EXPECT_EQ(readKLDXtext(text, "cell.kldx", model), -1);
  EXPECT_NEAR(model.extent[1], 0.018, 1e-7);
  // The x shift is still applied despite the failure, since it comes from all points: 0 - 18 = -18
  // mm.
  EXPECT_NEAR(model.segments[0].x[0], -0.018, 1e-7);
  EXPECT_NEAR(model.segments[0].y[0], 0.030, 1e-7);
}

TEST_F(ShadeModelTest, WithoutBoundariesNothingIsReadAndTheExtentStays) {
  std::string text = ModelText();
  // Cuts the text before the boundaries and closes the root again, so that the XML stays well
  // formed and only the section is absent.
  text = text.substr(0, text.find("<Boundaries>")) + "</KALDE-XML>\n";
  ShadeBoundaryModel model;
  // A marker value the reader would not produce from this model; finding it afterwards shows that
  // the extent was not written.
  model.extent[0] = 7;
  // Success does not promise segments: a file without boundaries also returns 0, so callers must
  // allow for an empty list.
  EXPECT_EQ(readKLDXtext(text, "cell.kldx", model), 0) << Messages();
  EXPECT_TRUE(model.segments.empty());
  EXPECT_EQ(model.extent[0], 7);
}

TEST_F(ShadeModelTest, FilesAreReadFromDiskAndMissingOnesRefused) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "cell.kldx";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(path) << ModelText();
  ShadeBoundaryModel model;
  EXPECT_EQ(readKLDXfile(path.string(), model), 0) << Messages();
  EXPECT_EQ(model.segments.size(), 12u);
  // Removing the file makes the path just read successfully a missing one, so only its absence can
  // cause the refusal.
  std::filesystem::remove(path);
  ShadeBoundaryModel none;
  EXPECT_EQ(readKLDXfile(path.string(), none), -1);
  EXPECT_NE(Messages().find("Unable to open the KLDX file"), std::string::npos) << Messages();
}

}  // namespace
