/*
 * Turns a plain in-memory description into the XML that the conduction tests read back. A test
 * fills a TestModel, adding materials through Material() and polygons by hand or from Rectangle(),
 * then calls Text() for the whole document. Material elements are rendered as they are added,
 * everything else when Text() runs, so later changes to the fields need a new call. Sections refer
 * to each other by name or polygon number, and nothing here checks that a reference resolves.
 */
#pragma once
// Builds the text of a small KALDE XML model for the tests: rectangles and polygons with their
// boundary segments, in the layout the program's template writer uses.

#include <cstdio>
#include <string>
#include <vector>

struct TestPoint {
    double x, y;
};

// One boundary edge from a to b, in mm. bc must be one of the four condition names that Text()
// writes; an empty tag still produces an empty UFactorTag attribute.
struct TestSegment {
    TestPoint a, b;
    std::string bc;
    std::string tag;
    double emissivity = 0.9;
};

// The material must match a name passed to Material(). An outline edge without a segment gets no
// boundary element.
struct TestPolygon {
    std::string material;
    std::vector<TestPoint> points;
    std::vector<TestSegment> segments;
};

struct TestModel {
    int meshLevel = 6;
    std::vector<std::string> materials;  // whole Material elements
    std::vector<TestPolygon> polygons;
    double hOut = 26.0, tOut = -18.0, hIn = 8.0, tIn = 21.0;

    // The name goes in unescaped and the buffer is fixed, so keep it short and free of XML special
    // characters.
    void Material(const std::string& name, double k, bool cavity = false)
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      "\t<Material Name=\"%s\" Type=\"%d\" Conductivity=\"%f\" Absorptivity=\"0.500000\" "
                      "EmissivityFront=\"0.900000\" EmissivityBack=\"0.900000\" RGBColor=\"0x00FF00\"%s/>\n",
                      name.c_str(), cavity ? 1 : 0, k, cavity ? " CavityModel=\"4\"" : "");
        materials.push_back(text);
    }

    std::string Text() const
    {
        std::string t = "<?xml version=\"1.0\"?>\n<KALDE-XML xmlns=\"urn:test\">\n";
        t += "<MeshControl MeshLevel=\"" + std::to_string(meshLevel) + "\" ErrorCheckFlag=\"1\"/>\n";
        t += "<Materials>\n";
        for (const std::string& m : materials)
            t += m;
        t += "</Materials>\n<BoundaryConditions>\n";
        char bc[600];
        // Only ShadeOutE and ShadeInE take their film coefficient and temperature from the model;
        // the other two conditions are written with zeros.
        std::snprintf(bc, sizeof bc,
                      "<BoundaryCondition Name=\"Frame Cavity Surface\" Type=\"7\" H=\"0.000000\" Temperature=\"0.000000\"/>\n"
                      "<BoundaryCondition Name=\"ShadeOutE\" Type=\"0\" H=\"%f\" HeatFLux=\"0.000000\" Temperature=\"%f\"/>\n"
                      "<BoundaryCondition Name=\"Adiabatic\" Type=\"0\" H=\"0.000000\" Temperature=\"0.000000\"/>\n"
                      "<BoundaryCondition Name=\"ShadeInE\" Type=\"0\" H=\"%f\" HeatFLux=\"0.000000\" Temperature=\"%f\"/>\n",
                      hOut, tOut, hIn, tIn);
        t += bc;
        t += "</BoundaryConditions>\n<Polygons>\n";
        char line[400];
        for (std::size_t p = 0; p < polygons.size(); ++p) {
            std::snprintf(line, sizeof line, "<Polygon ID=\"%zu\" Material=\"%s\" NSides=\"%zu\" units=\"mm\">\n",
                          p + 1, polygons[p].material.c_str(), polygons[p].points.size());
            t += line;
            for (std::size_t i = 0; i < polygons[p].points.size(); ++i) {
                std::snprintf(line, sizeof line, "\t<Point index=\"%zu\" x=\"%f\" y=\"%f\"/>\n", i,
                              polygons[p].points[i].x, polygons[p].points[i].y);
                t += line;
            }
            t += "</Polygon>\n";
        }
        t += "</Polygons>\n<Boundaries>\n";
        // Boundary IDs continue after the polygon IDs so that the two never collide: one polygon
        // with two segments gives polygon 1 and boundaries 2 and 3, both with PolygonID 1.
        std::size_t id = polygons.size();
        for (std::size_t p = 0; p < polygons.size(); ++p)
            for (const TestSegment& s : polygons[p].segments) {
                std::snprintf(line, sizeof line,
                              "<BCPolygon ID=\"%zu\" BC=\"%s\" units=\"mm\" PolygonID=\"%zu\" EnclosureID=\"0\" "
                              "UFactorTag=\"%s\" Emissivity=\"%f\">\n",
                              ++id, s.bc.c_str(), p + 1, s.tag.c_str(), s.emissivity);
                t += line;
                std::snprintf(line, sizeof line, "\t<Point index=\"0\" x=\"%f\" y=\"%f\"/>\n\t<Point index=\"1\" x=\"%f\" y=\"%f\"/>\n</BCPolygon>\n",
                              s.a.x, s.a.y, s.b.x, s.b.y);
                t += line;
            }
        t += "</Boundaries>\n</KALDE-XML>\n";
        return t;
    }
};

// A rectangle [x0, x1] x [y0, y1]; the given conditions on its left and right edges (empty: none).
inline TestPolygon Rectangle(const std::string& material, double x0, double x1, double y0, double y1,
                             const std::string& left, const std::string& right,
                             const std::string& rightTag = "Frame", double emissivity = 0.9)
{
    TestPolygon p{material, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {}};
    // The left edge runs downward and the right edge upward, following the counterclockwise order
    // of the points.
    if (!left.empty())
        p.segments.push_back({{x0, y1}, {x0, y0}, left, "", emissivity});
    // The tag is kept only for the interior condition; with any other condition on the right,
    // rightTag is ignored.
    if (!right.empty())
        p.segments.push_back({{x1, y0}, {x1, y1}, right, right == "ShadeInE" ? rightTag : "", emissivity});
    return p;
}
