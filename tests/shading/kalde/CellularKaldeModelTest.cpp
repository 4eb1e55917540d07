// The KALDE model of a shade cell: the geometry and every constant of the single cell and the
// cell in cell, and the template text written from them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "CellFixture.h"
#include "shading/kalde/CellularKaldeModel.h"

using namespace fenrik::shading;

namespace {

// A cell whose materials have distinct emissivities: material k has front 0.1 + 0.1 k and
// back 0.15 + 0.1 k.
CellularShadeDescription Cell(int kind, float height, float inner, std::vector<float> sides, int materials) {
  // The pair is front first, back second, worked out in float as the description holds it. Front
  // and Back below repeat the same sums, so a change to these numbers has to be made there too.
  return celltest::Cell(kind, height, inner, std::move(sides), materials, [](int k) {
    return std::pair{0.1f + 0.1f * static_cast<float>(k), 0.15f + 0.1f * static_cast<float>(k)};
  });
}

// The sum is done in float and only then widened, so it carries the same rounding as the value
// given to the cell. Material 2 has front 0.3 and back 0.35; no two sides of the materials used
// here share a value, so a swapped side or wall shows up.
double Front(int k) { return 0.1f + 0.1f * static_cast<float>(k); }
double Back(int k) { return 0.15f + 0.1f * static_cast<float>(k); }

// Signed area by the shoelace sum, with j trailing i by one point and starting at the last to
// close the ring. The unit square (0,0), (1,0), (1,1), (0,1) adds 0 + 0 + 1 + 1 and gives 1;
// walked the other way it gives -1, so callers that only want the size take the absolute value. An
// empty list gives 0 because the loop never starts.
double Area(const std::vector<KaldeModelPoint>& p) {
  double a = 0.0;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += p[j].x * p[i].y - p[i].x * p[j].y;
  return a / 2.0;
}

// A failed parse is recorded but the document is still returned, since an ASSERT cannot be used in
// a function that returns a value. The document keeps its own copy of the characters, so the text
// may be a temporary.
pugi::xml_document Parse(const std::string& text) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(text.c_str()));
  return doc;
}

// The names come in document order with repeats kept, so comparing the list checks order and count
// as well as spelling.
std::vector<std::string> Names(const pugi::xml_node& list) {
  std::vector<std::string> names;
  for (const pugi::xml_node n : list.children()) names.push_back(n.attribute("Name").value());
  return names;
}

}  // namespace

TEST(CellularKaldeModel, SingleCellHexagonAndTemplate) {
  KaldeModel model;
  // A wrong result has to stop the test here, because the first polygon is read without a further
  // check.
  ASSERT_TRUE(BuildSingleCellModel(Cell(0, 30.0f, 10.0f, {17.0f}, 3), model));
  ASSERT_EQ(model.size(), 1u);
  const KaldeModelPolygon& p = model[0];
  // c = sqrt(17^2 - 15^2) = 8.
  const std::vector<std::pair<double, double>> hexagon = {{-8, 15}, {0, 0}, {10, 0}, {18, 15}, {10, 30}, {0, 30}};
  // The order of the points matters as well as their places: the segment table further down refers
  // to them by index. With inner wall 10 and c = 8, the right-hand tip lies at x = 10 + 8 = 18 and
  // the left-hand one at -8, both at half the height of 30.
  ASSERT_EQ(p.Points.size(), hexagon.size());
  for (std::size_t i = 0; i < hexagon.size(); ++i) {
    EXPECT_NEAR(p.Points[i].x, hexagon[i].first, 1e-9) << i;
    EXPECT_NEAR(p.Points[i].y, hexagon[i].second, 1e-9) << i;
  }
  EXPECT_EQ(p.Material.Name, "Frame Cavity NFRC 100_Cavity_1");
  EXPECT_EQ(p.Enclosure, 1);

  const std::string text = KLDXTemplateText(model, "Thu Dec 17 12:00:00 2026");
  // The text must use CR LF line ends, and the second check catches a line feed that directly
  // follows another.
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  const pugi::xml_document doc = Parse(text);
  const pugi::xml_node root = doc.child("KALDE-XML");
  // Lookups on a null pugixml node yield empty strings instead of failing, so without this stop a
  // missing root would appear as a long run of unrelated mismatches.
  ASSERT_TRUE(root);
  EXPECT_STREQ(root.child_value("KaldeVersion"), "Version 7.5.3.0");
  EXPECT_STREQ(root.child_value("CrossSectionType"), "Sill");
  EXPECT_STREQ(root.child_value("Units"), "SI");
  const pugi::xml_node mesh = root.child("MeshControl");
  EXPECT_STREQ(mesh.attribute("MeshLevel").value(), "8");
  // Numbers are compared as text here, which fixes the six decimals of the format along with the
  // value.
  EXPECT_STREQ(mesh.attribute("ErrorLimit").value(), "10.000000");
  EXPECT_STREQ(mesh.attribute("MaxIterations").value(), "5");

  // One material, four conditions in the order of first use.
  EXPECT_EQ(Names(root.child("Materials")), std::vector<std::string>{"Frame Cavity NFRC 100_Cavity_1"});
  const pugi::xml_node material = root.child("Materials").first_child();
  EXPECT_STREQ(material.attribute("Conductivity").value(), "0.099778");
  EXPECT_STREQ(material.attribute("Type").value(), "1");
  EXPECT_STREQ(material.attribute("RGBColor").value(), "0x00FF00");
  EXPECT_STREQ(material.attribute("CavityModel").value(), "4");
  // The order can be followed in the segment table below: the first six segments are cavity
  // surfaces, the seventh brings ShadeOutE, the eighth Adiabatic and the ninth ShadeInE. The extra
  // parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(Names(root.child("BoundaryConditions")),
            (std::vector<std::string>{"Frame Cavity Surface", "ShadeOutE", "Adiabatic", "ShadeInE"}));

  // The twelve segments: IDs 2 to 13, conditions, tags and emissivities of the cell's walls;
  // a cavity's segments are written from their second point.
  struct Expected {
    const char* bc;
    const char* tag;
    double emissivity;
    int from, to;  // points (0-based)
  };
  // Each of the six edges appears twice, first as a surface of the cavity and then as part of the
  // outer boundary, with the two sides of one wall. Edge 0-1 belongs to material 2, with back 0.35
  // towards the cavity and front 0.3 outdoors. Edge 2-3 belongs to material 1, which is turned
  // round: front 0.2 towards the cavity and back 0.25 indoors. Material 0 forms the two level
  // edges.
  const Expected segments[] = {
      {"Frame Cavity Surface", "", Back(2), 5, 0}, {"Frame Cavity Surface", "", Back(0), 4, 5},
      {"Frame Cavity Surface", "", Front(1), 3, 4}, {"Frame Cavity Surface", "", Front(1), 2, 3},
      {"Frame Cavity Surface", "", Back(0), 1, 2}, {"Frame Cavity Surface", "", Back(2), 0, 1},
      {"ShadeOutE", "", Front(2), 1, 0},           {"Adiabatic", "", Front(0), 2, 1},
      {"ShadeInE", "Frame", Back(1), 3, 2},        {"ShadeInE", "Frame", Back(1), 4, 3},
      {"Adiabatic", "", Front(0), 5, 4},           {"ShadeOutE", "", Front(2), 0, 5},
  };
  // Segment IDs carry on after the polygons: one polygon here, so they start at 2; the cell in
  // cell has seventeen and starts at 18.
  int id = 2;
  std::size_t n = 0;
  for (const pugi::xml_node s : root.child("Boundaries").children("BCPolygon")) {
    // Stops before reading past the table if too many segments were written; too few are caught by
    // the count after the loop.
    ASSERT_LT(n, std::size(segments));
    const Expected& e = segments[n++];
    EXPECT_EQ(s.attribute("ID").as_int(), id++);
    EXPECT_STREQ(s.attribute("BC").value(), e.bc);
    EXPECT_STREQ(s.attribute("UFactorTag").value(), e.tag);
    EXPECT_NEAR(s.attribute("Emissivity").as_double(), e.emissivity, 1e-6);
    EXPECT_EQ(s.attribute("EnclosureID").as_int(), 1);
    const pugi::xml_node first = s.find_child_by_attribute("Point", "index", "0");
    const pugi::xml_node second = s.find_child_by_attribute("Point", "index", "1");
    // Index 0 holds the "to" point and index 1 the "from" point. The first row, 5 to 0, therefore
    // has x = -8 at index 0 and y = 30 at index 1. The tolerance is wider than for the model
    // itself because these values have been through text.
    EXPECT_NEAR(first.attribute("x").as_double(), hexagon[static_cast<std::size_t>(e.to)].first, 1e-6) << id;
    EXPECT_NEAR(second.attribute("y").as_double(), hexagon[static_cast<std::size_t>(e.from)].second, 1e-6) << id;
  }
  EXPECT_EQ(n, std::size(segments));
}

TEST(CellularKaldeModel, BoundaryConditionConstants) {
  const pugi::xml_document doc = [] {
    KaldeModel single, nested;
    EXPECT_TRUE(BuildSingleCellModel(Cell(0, 20.0f, 8.0f, {12.5f}, 3), single));
    EXPECT_TRUE(BuildCellInCellModel(Cell(1, 20.0f, 8.0f, {12.5f, 14.0f}, 5), nested));
    // Both models in one document: the single cell's conditions first.
    std::string a = KLDXTemplateText(single, "x"), b = KLDXTemplateText(nested, "x");
    const std::string open = "<BoundaryConditions>", close = "</BoundaryConditions>";
    const auto body = [&](const std::string& t) {
      // Only the elements between the tags are taken, since two whole documents, each with its own
      // root, would not form one well-formed document. The pieces are joined under a single <All>
      // root.
      const auto s = t.find(open) + open.size();
      return t.substr(s, t.find(close) - s);
    };
    pugi::xml_document d;
    d.load_string(("<All>" + body(a) + body(b) + "</All>").c_str());
    return d;
  }();
  struct Row {
    const char* name;
    const char* type;
    const char* h;
    // Expected for both Temperature and Tr, which must be equal in every row.
    const char* t;
    const char* color;
    const char* hr;
    const char* model;
    const char* convection;
    const char* flux;
    // The one column in which the two models differ: ShadeOutE and ShadeInE have 0 in the single
    // cell and 1 in the cell in cell.
    const char* radiation;
  };
  // The first four rows are the single cell's and the last four the cell in cell's, each group in
  // its own order of writing: Adiabatic comes before ShadeInE in the first and after it in the
  // second.
  const Row rows[] = {
      {"Frame Cavity Surface", "7", "0.000000", "0.000000", "0xFF0000", "0.000000", "0", "0", "0", "0"},
      {"ShadeOutE", "0", "26.000000", "-18.000000", "0x0080C0", "-431602080.000000", "1", "1", "0", "0"},
      {"Adiabatic", "0", "0.000000", "0.000000", "0x000000", "0.000000", "0", "0", "1", "0"},
      {"ShadeInE", "0", "3.120000", "21.000000", "0xFF8080", "-431602080.000000", "3", "1", "0", "0"},
      {"Frame Cavity Surface", "7", "0.000000", "0.000000", "0xFF0000", "0.000000", "0", "0", "0", "0"},
      {"ShadeOutE", "0", "26.000000", "-18.000000", "0x0080C0", "-431602080.000000", "1", "1", "0", "1"},
      {"ShadeInE", "0", "3.120000", "21.000000", "0xFF8080", "-431602080.000000", "3", "1", "0", "1"},
      {"Adiabatic", "0", "0.000000", "0.000000", "0x000000", "0.000000", "0", "0", "1", "0"},
  };
  std::size_t n = 0;
  for (const pugi::xml_node bc : doc.child("All").children("BoundaryCondition")) {
    ASSERT_LT(n, std::size(rows));
    const Row& r = rows[n++];
    // The same names occur in both halves, so the row number, already counted from one, is needed
    // to tell which model failed.
    SCOPED_TRACE(std::to_string(n) + " " + r.name);
    EXPECT_STREQ(bc.attribute("Name").value(), r.name);
    EXPECT_STREQ(bc.attribute("Type").value(), r.type);
    EXPECT_STREQ(bc.attribute("H").value(), r.h);
    EXPECT_STREQ(bc.attribute("Temperature").value(), r.t);
    EXPECT_STREQ(bc.attribute("Tr").value(), r.t);
    EXPECT_STREQ(bc.attribute("RGBColor").value(), r.color);
    EXPECT_STREQ(bc.attribute("Hr").value(), r.hr);
    EXPECT_STREQ(bc.attribute("RadiationModel").value(), r.model);
    EXPECT_STREQ(bc.attribute("ConvectionFlag").value(), r.convection);
    EXPECT_STREQ(bc.attribute("FluxFlag").value(), r.flux);
    EXPECT_STREQ(bc.attribute("RadiationFlag").value(), r.radiation);
    // From here on the values are the same for all eight conditions and so are not in the table.
    // The odd spelling HeatFLux is the attribute's name in the file; lookups are case-sensitive,
    // and a corrected spelling would read as empty.
    EXPECT_STREQ(bc.attribute("HeatFLux").value(), "0.000000");
    EXPECT_STREQ(bc.attribute("Ei").value(), "1.000000");
    EXPECT_STREQ(bc.attribute("Viewfactor").value(), "1.000000");
    EXPECT_STREQ(bc.attribute("ConstantTemperatureFlag").value(), "0");
    EXPECT_STREQ(bc.attribute("EmisModifier").value(), "1.000000");
  }
  EXPECT_EQ(n, std::size(rows));
}

// Over a table of cell sizes: the outline starts at x = 250 and y = -250, the seventeen
// polygons tile the outline exactly, the cavities and walls carry the model's materials and the
// segment IDs run on from 18.
TEST(CellularKaldeModel, CellInCellTilesItsOutlineForAnyCellSize) {
  struct Size {
    float h, w, s1, s2;
  };
  // In every row both side walls are longer than half the height and the second is longer than the
  // first, as the builder requires. The third row has no inner wall but still encloses an area,
  // because its side walls of 7 exceed the half height of 6 and so slant.
  const Size sizes[] = {{20, 8, 12.5f, 14}, {30, 10, 17, 19}, {12, 0, 7, 7.5f}, {45, 25, 30, 40}};
  for (const Size& size : sizes) {
    SCOPED_TRACE("H " + std::to_string(size.h) + " W " + std::to_string(size.w));
    KaldeModel model;
    ASSERT_TRUE(BuildCellInCellModel(Cell(1, size.h, size.w, {size.s1, size.s2}, 5), model));
    ASSERT_EQ(model.size(), 17u);
    // D1 is the first point of polygon 11, D5 and D6 the third and second of polygon 16.
    const KaldeModelPoint d1 = model[10].Points[0], d6 = model[15].Points[1], d5 = model[15].Points[2];
    EXPECT_NEAR(d1.x, 250.0, 1e-9);
    EXPECT_NEAR(d5.y, -250.0, 1e-9);
    EXPECT_NEAR(d6.y, -250.0, 1e-9);
    // The outline D1 .. D6.
    const KaldeModelPoint d2 = model[10].Points[4], d3 = model[16].Points[5], d4 = model[14].Points[1];
    const double outline = std::fabs(Area({d1, d2, d3, d4, d5, d6}));
    double sum = 0.0;
    for (const KaldeModelPolygon& p : model) {
      const double a = Area(p.Points);
      // A polygon of no area would add nothing to the sum, so the comparison with the outline
      // could not reveal it.
      EXPECT_GT(std::fabs(a), 0.0) << "polygon " << p.ID;
      sum += std::fabs(a);
    }
    // A gap makes the sum too small and an overlap makes it too large. Absolute areas are added so
    // that polygons running in opposite directions do not cancel. The tolerance scales with the
    // outline because the sizes vary widely.
    EXPECT_NEAR(sum, outline, 1e-6 * outline);
    // The outer walls are 0.11 mm thick at the top and bottom.
    EXPECT_NEAR(d2.y - model[16].Points[1].y, 0.11, 1e-9);

    const pugi::xml_document doc = Parse(KLDXTemplateText(model, "x"));
    const pugi::xml_node root = doc.child("KALDE-XML");
    std::map<std::string, std::string> conductivity;
    for (const pugi::xml_node m : root.child("Materials").children())
      conductivity[m.attribute("Name").value()] = m.attribute("Conductivity").value();
    const std::map<std::string, std::string> expected = {
        {"Frame Cavity NFRC 100_Cavity_1", "0.099778"}, {"Frame Cavity NFRC 100_Cavity_2", "0.026301"},
        {"Frame Cavity NFRC 100_Cavity_3", "0.026301"}, {"Frame Cavity NFRC 100_Cavity_4", "0.037405"},
        {"Frame Cavity NFRC 100_Cavity_5", "0.028582"}, {"Frame Cavity NFRC 100_Cavity_6", "0.028582"},
        {"Frame Cavity NFRC 100_Cavity_7", "0.043459"}, {"Mohair", "0.140000"}};
    // Comparing whole maps also fails on a missing or an extra material. The expected values stand
    // for every row of the size table: these conductivities do not depend on the cell's size.
    EXPECT_EQ(conductivity, expected);
    EXPECT_EQ(Names(root.child("BoundaryConditions")),
              (std::vector<std::string>{"Frame Cavity Surface", "ShadeOutE", "ShadeInE", "Adiabatic"}));
    int id = 18, count = 0;
    for (const pugi::xml_node s : root.child("Boundaries").children("BCPolygon")) {
      EXPECT_EQ(s.attribute("ID").as_int(), id++);
      ++count;
    }
    // The IDs thus run from 18 to 45. The number stays the same for the size without an inner
    // wall.
    EXPECT_EQ(count, 28);
    // The tagged indoor side: two segments of the outer cell's indoor wall (material 3, back).
    int tagged = 0;
    for (const pugi::xml_node s : root.child("Boundaries").children("BCPolygon"))
      if (std::string(s.attribute("UFactorTag").value()) == "Frame") {
        ++tagged;
        EXPECT_STREQ(s.attribute("BC").value(), "ShadeInE");
        EXPECT_NEAR(s.attribute("Emissivity").as_double(), Back(3), 1e-6);
      }
    // Without this count the checks inside the loop would pass when no segment is tagged at all.
    EXPECT_EQ(tagged, 2);
  }
}

TEST(CellularKaldeModel, CellsThatCannotBeBuiltAreRefused) {
  struct Case {
    const char* what;
    CellularShadeDescription cell;
    // Chooses the builder, and has to agree with the kind passed to Cell: 0 for the single cell, 1
    // for the cell in cell.
    bool single;
  };
  // A height of 20 needs side walls of at least 10: with 9, the root of 81 - 100 is not real and
  // the walls cannot meet. A wall of exactly 10 stands upright, which leaves no width when the
  // inner wall is 0 too.
  const Case cases[] = {
      {"single cell with two materials", Cell(0, 20, 8, {12.5f}, 2), true},
      {"single cell without side wall", Cell(0, 20, 8, {}, 3), true},
      {"side wall shorter than half the height", Cell(0, 20, 8, {9.0f}, 3), true},
      {"zero height", Cell(0, 0, 8, {9.0f}, 3), true},
      {"cell in cell with three materials", Cell(1, 20, 8, {12.5f, 14}, 3), false},
      {"cell in cell with one side wall", Cell(1, 20, 8, {12.5f}, 5), false},
      {"outer wall too short", Cell(1, 20, 8, {12.5f, 9}, 5), false},
      // The outer cell cannot wrap an inner one that reaches as far: the walls would overlap.
      {"outer wall as long as the inner", Cell(1, 20, 8, {12.5f, 12.5f}, 5), false},
      {"outer wall shorter than the inner", Cell(1, 20, 8, {14, 12.5f}, 5), false},
      // No inner wall and upright side walls: a cell of no area.
      {"single cell of no area", Cell(0, 20, 0, {10}, 3), true},
      {"cell in cell of no area", Cell(1, 20, 0, {10, 12}, 5), false},
  };
  for (const Case& c : cases) {
    KaldeModel model;
    EXPECT_FALSE(c.single ? BuildSingleCellModel(c.cell, model) : BuildCellInCellModel(c.cell, model)) << c.what;
    // A refused build must leave no polygons behind, so a caller cannot go on with half a model.
    EXPECT_TRUE(model.empty()) << c.what;
  }
}
