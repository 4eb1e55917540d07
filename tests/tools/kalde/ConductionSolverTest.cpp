#include <gtest/gtest.h>

#include <cmath>

#include "ConductionModel.h"
#include "ConductionSolver.h"
#include "ModelText.h"

using namespace kalde;

namespace {

SolveResult Solve(const TestModel& model)
{
    return SolveConduction(ReadConductionModel(model.Text()));
}

const TagResult& Frame(const SolveResult& r)
{
    for (const TagResult& t : r.tags)
        if (t.tag == "Frame")
            return t;
    throw std::runtime_error("no Frame tag");
}

double SlabU(double hOut, double t_mm, double k, double hIn)
{
    return 1.0 / (1.0 / hOut + t_mm / 1000.0 / k + 1.0 / hIn);
}

// Air and cavity relations of ISO 15099 written out for the 1D check (rectangular cavity, heat
// flowing horizontally, tall enough for the vertical-gap correlation).
double CavityConductance1D(double L, double height, double tHot, double tCold, double e1, double e2)
{
    const double tm = (tHot + tCold) / 2, dT = std::fabs(tHot - tCold);
    const double lambda = 2.873e-3 + 7.76e-5 * tm, mu = 3.723e-6 + 4.94e-8 * tm;
    const double cp = 1002.737 + 1.2324e-2 * tm, rho = 101325.0 * 0.02897 / (8.314 * tm);
    const double ra = rho * rho * L * L * L * 9.81 * cp * dT / (tm * mu * lambda);
    const double a = height / L;
    const double nu1 = ra > 5e4 ? 0.0673838 * std::cbrt(ra)
                     : ra > 1e4 ? 0.028154 * std::pow(ra, 0.4134)
                                : 1 + 1.7596678e-10 * std::pow(ra, 2.2984755);
    const double nu = std::max({nu1, 0.242 * std::pow(ra / a, 0.272), 1.0});
    const double x = L / height;
    const double F = 0.5 * (1 + std::sqrt(1 + x * x) - x);
    const double hr = 4 * 5.6697e-8 * tm * tm * tm / (1 / e1 + 1 / e2 - 2 + 1 / F);
    return nu * lambda / L + hr;
}

} // namespace

TEST(ConductionSolver, UniformSlabGivesTheSeriesU)
{
    const struct {
        double t, k, hOut, hIn;
        int mesh;
    } cases[] = {
        {10, 0.14, 26, 8, 4}, {3, 1.0, 26, 3.12, 6}, {50, 0.03, 15, 7.7, 5}, {0.2, 160, 26, 8, 3},
    };
    for (const auto& c : cases) {
        TestModel m;
        m.meshLevel = c.mesh;
        m.hOut = c.hOut;
        m.hIn = c.hIn;
        m.Material("Solid", c.k);
        m.polygons.push_back(Rectangle("Solid", 0, c.t, 0, 100, "ShadeOutE", "ShadeInE"));
        const SolveResult r = Solve(m);
        const TagResult& f = Frame(r);
        const double expected = SlabU(c.hOut, c.t, c.k, c.hIn);
        EXPECT_NEAR(f.uProjected, expected, 0.005 * expected) << "t " << c.t << " k " << c.k;
        EXPECT_NEAR(f.uTotal, expected, 0.005 * expected);
        EXPECT_DOUBLE_EQ(f.projectedLength, 100.0);
        EXPECT_DOUBLE_EQ(f.totalLength, 100.0);
        EXPECT_DOUBLE_EQ(f.deltaT, 39.0);
        EXPECT_GT(f.heatFlow, 0.0) << "heat enters from the warm side";
        EXPECT_NEAR(r.energyImbalance, 0.0, 1e-6 * std::fabs(f.heatFlow));
    }
}

TEST(ConductionSolver, MaterialsSideBySideGiveTheAreaWeightedU)
{
    // A thin wall of two materials one above the other: 2D effects stay at the join.
    const struct {
        double k1, k2, h1, h2;
    } cases[] = {{0.14, 1.0, 300, 300}, {0.03, 0.5, 200, 600}, {0.2, 0.2, 100, 100}};
    for (const auto& c : cases) {
        TestModel m;
        m.meshLevel = 6;
        m.Material("A", c.k1);
        m.Material("B", c.k2);
        m.polygons.push_back(Rectangle("A", 0, 4, 0, c.h1, "ShadeOutE", "ShadeInE"));
        m.polygons.push_back(Rectangle("B", 0, 4, c.h1, c.h1 + c.h2, "ShadeOutE", "ShadeInE"));
        const TagResult& f = Frame(Solve(m));
        const double expected = (c.h1 * SlabU(26, 4, c.k1, 8) + c.h2 * SlabU(26, 4, c.k2, 8)) / (c.h1 + c.h2);
        EXPECT_NEAR(f.uProjected, expected, 0.005 * expected) << c.k1 << " / " << c.k2;
        EXPECT_DOUBLE_EQ(f.projectedLength, c.h1 + c.h2);
    }
}

TEST(ConductionSolver, ClosedCavityBetweenPlatesGivesTheIsoCavityConductance)
{
    const struct {
        double gap, height, e1, e2;
    } cases[] = {{12, 100, 0.9, 0.9}, {6, 80, 0.9, 0.1}, {20, 200, 0.5, 0.84}};
    for (const auto& c : cases) {
        TestModel m;
        m.meshLevel = 6;
        m.Material("Plate", 0.16);
        m.Material("Air", 0.025, true);
        m.polygons.push_back(Rectangle("Plate", 0, 4, 0, c.height, "ShadeOutE", ""));
        TestPolygon cavity = Rectangle("Air", 4, 4 + c.gap, 0, c.height, "", "");
        cavity.segments.push_back({{4, c.height}, {4, 0}, "Frame Cavity Surface", "", c.e1});
        cavity.segments.push_back({{4 + c.gap, 0}, {4 + c.gap, c.height}, "Frame Cavity Surface", "", c.e2});
        m.polygons.push_back(cavity);
        m.polygons.push_back(Rectangle("Plate", 4 + c.gap, 8 + c.gap, 0, c.height, "", "ShadeInE"));
        const SolveResult r = Solve(m);

        // The same wall in one dimension, iterated on the cavity's wall temperatures.
        double C = 2.0, U = 0.0;
        for (int i = 0; i < 200; ++i) {
            U = 1.0 / (1 / 26.0 + 0.004 / 0.16 + 1 / C + 0.004 / 0.16 + 1 / 8.0);
            const double q = U * 39.0;
            const double hot = 21 - q * (1 / 8.0 + 0.004 / 0.16) + 273.15;
            const double cold = -18 + q * (1 / 26.0 + 0.004 / 0.16) + 273.15;
            C = CavityConductance1D(c.gap / 1000, c.height / 1000, hot, cold, c.e2, c.e1);
        }
        const TagResult& f = Frame(r);
        EXPECT_NEAR(f.uProjected, U, 0.005 * U) << "gap " << c.gap;
        ASSERT_EQ(r.cavities.size(), 1u);
        EXPECT_EQ(r.cavities[0].direction, "Left") << "heat flows from the warm right side";
        EXPECT_NEAR(r.cavities[0].hConvection + r.cavities[0].hRadiation, C, 0.005 * C);
    }
}

// A cavity that is not a rectangle is taken as its equivalent rectangular cavity: the same
// area with the aspect ratio of its bounding box. A diamond fills half its box, so its
// equivalent rectangle has sides of the box's over the square root of two.
TEST(ConductionSolver, ACavityOfAnotherShapeTakesItsEquivalentRectangle)
{
    TestModel m;
    m.meshLevel = 7;
    m.Material("Plate", 0.16);
    m.Material("Air", 0.025, true);
    const double s = 40.0;
    TestPolygon lowLeft{"Plate", {{0, 0}, {s / 2, 0}, {0, s / 2}}, {{{0, s / 2}, {0, 0}, "ShadeOutE", ""}}};
    TestPolygon highLeft{"Plate", {{0, s / 2}, {s / 2, s}, {0, s}}, {{{0, s}, {0, s / 2}, "ShadeOutE", ""}}};
    TestPolygon lowRight{"Plate", {{s / 2, 0}, {s, 0}, {s, s / 2}}, {{{s, 0}, {s, s / 2}, "ShadeInE", "Frame"}}};
    TestPolygon highRight{"Plate", {{s, s / 2}, {s, s}, {s / 2, s}}, {{{s, s / 2}, {s, s}, "ShadeInE", "Frame"}}};
    TestPolygon diamond{"Air", {{s / 2, 0}, {s, s / 2}, {s / 2, s}, {0, s / 2}}, {}};
    for (int k = 0; k < 4; ++k)
        diamond.segments.push_back({diamond.points[k], diamond.points[(k + 1) % 4], "Frame Cavity Surface", "", 0.9});
    m.polygons = {lowLeft, highLeft, lowRight, highRight, diamond};
    const SolveResult r = Solve(m);
    ASSERT_EQ(r.cavities.size(), 1u);
    const CavityResult& c = r.cavities[0];
    EXPECT_EQ(c.direction, "Left");
    EXPECT_NEAR(c.width, s, 1e-9);
    const double side = s / std::sqrt(2.0) / 1000.0;
    const CavityConductance expected = FrameCavityConductance(side, side, c.hotTemperature + 273.15,
                                                              c.coldTemperature + 273.15, 0.9, 0.9, "Left");
    EXPECT_NEAR(c.hConvection, expected.hConvection, 1e-9);
    EXPECT_NEAR(c.hRadiation, expected.hRadiation, 1e-9);
    EXPECT_NEAR(c.conductivity, (expected.hConvection + expected.hRadiation) * side, 1e-9);
}

TEST(ConductionSolver, CavityHeatFlowDirectionFollowsTheWarmSide)
{
    // A cavity between a bottom and a top plate: heat flowing up convects, flowing down not.
    for (bool warmBelow : {true, false}) {
        TestModel m;
        m.meshLevel = 6;
        m.Material("Plate", 0.16);
        m.Material("Air", 0.025, true);
        TestPolygon bottom{"Plate", {{0, 0}, {100, 0}, {100, 4}, {0, 4}}, {}};
        bottom.segments.push_back({{0, 0}, {100, 0}, warmBelow ? "ShadeInE" : "ShadeOutE", "Frame"});
        TestPolygon air{"Air", {{0, 4}, {100, 4}, {100, 24}, {0, 24}}, {}};
        TestPolygon top{"Plate", {{0, 24}, {100, 24}, {100, 28}, {0, 28}}, {}};
        top.segments.push_back({{100, 28}, {0, 28}, warmBelow ? "ShadeOutE" : "ShadeInE", ""});
        m.polygons = {bottom, air, top};
        const SolveResult r = Solve(m);
        ASSERT_EQ(r.cavities.size(), 1u);
        EXPECT_EQ(r.cavities[0].direction, warmBelow ? "Up" : "Down");
        if (warmBelow)
            EXPECT_GT(r.cavities[0].nusselt, 1.5) << "a 20 mm layer heated from below convects";
        else
            EXPECT_DOUBLE_EQ(r.cavities[0].nusselt, 1.0);
    }
}

namespace {

// A solid wedge whose warm face is slanted: cold film on its upright side, warm film on the
// slanted one, the rest adiabatic.
TestModel SlantedWedge(int mesh)
{
    TestModel m;
    m.meshLevel = mesh;
    m.Material("Solid", 0.5);
    TestPolygon p{"Solid", {{0, 0}, {20, 0}, {30, 40}, {0, 40}}, {}};
    p.segments = {{{0, 40}, {0, 0}, "ShadeOutE", ""}, {{20, 0}, {30, 40}, "ShadeInE", "Frame"}};
    m.polygons.push_back(p);
    return m;
}

} // namespace

TEST(ConductionSolver, HalvingTheMeshChangesUByLessThanHalfAPercent)
{
    // The single cell of a cellular shade: a hexagonal cavity with films on its slanted sides
    // (height 30, inner wall 10, side wall 17), and a slab with a slanted face.
    auto hexagon = [](int mesh) {
        TestModel m;
        m.meshLevel = mesh;
        m.hIn = 3.12;
        m.Material("Cavity", 0.099778, true);
        const TestPoint P1{-8, 15}, P2{0, 0}, P3{10, 0}, P4{18, 15}, P5{10, 30}, P6{0, 30};
        TestPolygon p{"Cavity", {P1, P2, P3, P4, P5, P6}, {}};
        p.segments = {{P6, P1, "Frame Cavity Surface", "", 0.9}, {P5, P6, "Frame Cavity Surface", "", 0.9},
                      {P4, P5, "Frame Cavity Surface", "", 0.9}, {P3, P4, "Frame Cavity Surface", "", 0.9},
                      {P2, P3, "Frame Cavity Surface", "", 0.9}, {P1, P2, "Frame Cavity Surface", "", 0.9},
                      {P2, P1, "ShadeOutE", "", 0.9},            {P3, P2, "Adiabatic", "", 0.9},
                      {P4, P3, "ShadeInE", "Frame", 0.9},        {P5, P4, "ShadeInE", "Frame", 0.9},
                      {P6, P5, "Adiabatic", "", 0.9},            {P1, P6, "ShadeOutE", "", 0.9}};
        m.polygons.push_back(p);
        return m;
    };
    auto wedge = SlantedWedge;
    for (auto build : {+hexagon, +wedge}) {
        const double coarse = Frame(Solve(build(6))).uProjected;
        const double fine = Frame(Solve(build(7))).uProjected;
        EXPECT_GT(fine, 0.0);
        EXPECT_LT(std::fabs(coarse - fine) / fine, 0.005) << coarse << " vs " << fine;
    }
    const SolveResult r = Solve(hexagon(6));
    EXPECT_DOUBLE_EQ(Frame(r).projectedLength, 30.0);
    EXPECT_NEAR(Frame(r).totalLength, 34.0, 1e-9);
    ASSERT_EQ(r.cavities.size(), 1u);
    EXPECT_EQ(r.cavities[0].direction, "Left");
}

// A slab turned by an angle, films on its two long faces and its ends adiabatic: the heat
// crosses it as in one dimension, so U over the face's true length is the series value, at
// the mesh level the program's template writes.
TEST(ConductionSolver, ASlantedSlabGivesTheSeriesU)
{
    const struct {
        double angle, t, k, length;
    } cases[] = {{0, 20, 0.16, 100},  {30, 20, 0.16, 100}, {45, 20, 0.16, 100},
                 {17.3, 20, 0.16, 100}, {30, 12, 1.0, 60},  {61.7, 5, 0.04, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees, " << c.t << " mm, k " << c.k);
        const double a = c.angle * std::acos(-1.0) / 180.0;
        auto turned = [&](double x, double y) {
            return TestPoint{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
        };
        const TestPoint p0 = turned(0, 0), p1 = turned(c.t, 0), p2 = turned(c.t, c.length), p3 = turned(0, c.length);
        TestModel m;
        m.meshLevel = 8;
        m.Material("Solid", c.k);
        TestPolygon slab{"Solid", {p0, p1, p2, p3}, {}};
        slab.segments = {{p3, p0, "ShadeOutE", ""}, {p1, p2, "ShadeInE", "Frame"}};
        m.polygons.push_back(slab);
        const SolveResult r = Solve(m);
        const TagResult& f = Frame(r);
        const double expected = SlabU(26, c.t, c.k, 8);
        EXPECT_NEAR(f.uTotal, expected, 1e-3 * expected);
        EXPECT_NEAR(f.totalLength, c.length, 1e-4);
        EXPECT_NEAR(f.projectedLength, c.length * std::cos(a), 1e-4);
        EXPECT_NEAR(f.uProjected * f.projectedLength, f.uTotal * f.totalLength, 1e-9 * f.uTotal * f.totalLength);
        EXPECT_NEAR(r.energyImbalance, 0.0, 1e-6 * std::fabs(f.heatFlow));
    }
}

// Where the temperature field is two-dimensional, halving the mesh step quarters the change
// of U: a wedge whose warm face is slanted, and a slab turned by an odd angle whose warm film
// covers only part of its face.
TEST(ConductionSolver, UConvergesWithTheSquareOfTheMeshStep)
{
    auto wedge = SlantedWedge;
    auto partlyWarmedSlab = [](int mesh) {
        const double a = 23.0 * std::acos(-1.0) / 180.0;
        auto turned = [&](double x, double y) {
            return TestPoint{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
        };
        TestModel m;
        m.meshLevel = mesh;
        m.Material("Solid", 0.2);
        const TestPoint p0 = turned(0, 0), p1 = turned(15, 0), p2 = turned(15, 60), p3 = turned(0, 60);
        TestPolygon slab{"Solid", {p0, p1, p2, p3}, {}};
        slab.segments = {{p3, p0, "ShadeOutE", ""}, {p1, turned(15, 35), "ShadeInE", "Frame"}};
        m.polygons.push_back(slab);
        return m;
    };
    for (auto build : {+wedge, +partlyWarmedSlab}) {
        const double u5 = Frame(Solve(build(5))).uProjected;
        const double u6 = Frame(Solve(build(6))).uProjected;
        const double u7 = Frame(Solve(build(7))).uProjected;
        const double order = std::log2(std::fabs(u5 - u6) / std::fabs(u6 - u7));
        EXPECT_GT((u5 - u6) * (u6 - u7), 0.0) << "U approaches its limit from one side";
        EXPECT_GT(order, 1.6) << u5 << ", " << u6 << ", " << u7;
        EXPECT_LT(order, 2.6) << u5 << ", " << u6 << ", " << u7;
    }
}

TEST(ConductionModel, RefusesBadModelsWithAMessage)
{
    TestModel good;
    good.Material("Solid", 0.5);
    good.polygons.push_back(Rectangle("Solid", 0, 5, 0, 50, "ShadeOutE", "ShadeInE"));
    const std::string text = good.Text();
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"<KALDE-XML>", "not well-formed"},
        {"<?xml version=\"1.0\"?><Other/>", "root element"},
        {replaced("Conductivity=\"0.500000\"", "Conductivity=\"abc\""), "is not a number"},
        {replaced("Conductivity=\"0.500000\"", "Conductivity=\"0\""), "must be positive"},
        {replaced("Material=\"Solid\"", "Material=\"Glass\""), "unknown material"},
        {replaced("BC=\"ShadeOutE\"", "BC=\"Nowhere\""), "unknown boundary condition"},
        {replaced("x=\"5.000000\"", "x=\"1e999\""), "is not a number"},
        {replaced("MeshLevel=\"6\"", "MeshLevel=\"40\""), "MeshLevel"},
        {replaced("Emissivity=\"0.900000\"", "Emissivity=\"0\""), "emissivity"},
    };
    for (const auto& c : cases) {
        try {
            SolveConduction(ReadConductionModel(c.text));
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const ModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Without any film condition nothing can be solved.
    TestModel closed;
    closed.Material("Solid", 0.5);
    closed.polygons.push_back(Rectangle("Solid", 0, 5, 0, 50, "", ""));
    EXPECT_THROW(Solve(closed), ModelError);
}

// A boundary segment must lie along an edge of a polygon: one beside the model puts its film on
// no material. Along an edge of another polygon than its own, or along part of an edge, it is
// taken; a millimetre off, it is refused with its ID. A model whose films pass no heat is never
// solved to a U-factor of 0.
TEST(ConductionModel, RefusesASegmentOffEveryEdgeAndAModelThatPassesNoHeat)
{
    struct Case {
        const char* what;
        TestPoint a, b;
        const char* fault; // empty: accepted
    } cases[] = {
        {"along the right edge", {5, 0}, {5, 50}, ""},
        {"along part of the right edge", {5, 10}, {5, 20}, ""},
        {"1 mm off the right edge", {6, 0}, {6, 50}, "boundary segment 3 (6.000000, 0.000000) to (6.000000, 50.000000) lies off every polygon edge"},
        {"crossing the slab", {0, 25}, {5, 25}, "boundary segment 3 (0.000000, 25.000000) to (5.000000, 25.000000) lies off every polygon edge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m;
        m.Material("Solid", 0.5);
        m.polygons.push_back(Rectangle("Solid", 0, 5, 0, 50, "ShadeOutE", ""));
        m.polygons[0].segments.push_back({c.a, c.b, "ShadeInE", "Frame"});
        try {
            const SolveResult r = SolveConduction(ReadConductionModel(m.Text()));
            EXPECT_STREQ(c.fault, "");
            EXPECT_GT(Frame(r).uProjected, 0.0);
        } catch (const ModelError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("the geometry does not close: ") + c.fault);
        }
    }
    // Two slabs each with one film, 1 mm apart: refused before any solve, never U = 0.
    TestModel apart;
    apart.Material("Solid", 0.5);
    apart.polygons.push_back(Rectangle("Solid", 0, 5, 0, 50, "ShadeOutE", ""));
    apart.polygons.push_back(Rectangle("Solid", 6, 10, 0, 50, "", "ShadeInE"));
    EXPECT_THROW(Solve(apart), ModelError);
}

// Polygons that overlap or cross themselves do not make a model: a mesh would count their area
// twice. Neighbours meet at corners and along whole or partial edges.
TEST(ConductionModel, RefusesGeometryThatDoesNotClose)
{
    struct Case {
        const char* what;
        std::vector<std::vector<TestPoint>> polygons;
        const char* fault;  // empty: accepted
    } cases[] = {
        {"two slabs side by side", {{{0, 0}, {5, 0}, {5, 50}, {0, 50}}, {{5, 0}, {10, 0}, {10, 50}, {5, 50}}}, ""},
        {"a neighbour along part of an edge, with a corner on it",
         {{{0, 0}, {5, 0}, {5, 50}, {0, 50}}, {{5, 10}, {10, 10}, {10, 20}, {5, 20}}}, ""},
        {"an edge of no length", {{{0, 0}, {5, 0}, {5, 0}, {5, 50}, {0, 50}}}, ""},
        {"slabs overlapping by 1 mm", {{{0, 0}, {5, 0}, {5, 50}, {0, 50}}, {{4, 0}, {10, 0}, {10, 50}, {4, 50}}},
         "polygons 1 and 2 overlap"},
        {"overlapping along their edges without a crossing",
         {{{0, 0}, {20, 0}, {20, 10}, {0, 10}}, {{10, 0}, {30, 0}, {30, 10}, {10, 10}}}, "polygons 1 and 2 overlap"},
        {"one inside the other", {{{0, 0}, {10, 0}, {10, 50}, {0, 50}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}},
         "polygons 1 and 2 overlap"},
        {"the same polygon twice", {{{0, 0}, {5, 0}, {5, 50}, {0, 50}}, {{5, 50}, {0, 50}, {0, 0}, {5, 0}}},
         "polygons 1 and 2 overlap"},
        {"a bow tie", {{{0, 0}, {5, 50}, {5, 0}, {0, 50}}}, "polygon 1 intersects itself"},
        {"a corner on another edge", {{{0, 0}, {10, 0}, {10, 50}, {5, 0}, {0, 50}}}, "polygon 1 intersects itself"},
        {"a flat polygon", {{{0, 0}, {5, 0}, {10, 0}}}, "polygon 1 has no area"},
        // Polygons that do not meet along an edge leave a gap between materials: no heat crosses.
        {"slabs 1 mm apart", {{{0, 0}, {5, 0}, {5, 50}, {0, 50}}, {{6, 0}, {10, 0}, {10, 50}, {6, 50}}},
         "polygon 2 is not joined along an edge to polygon 1: there is a gap between materials"},
        {"slabs meeting at a corner only", {{{0, 0}, {5, 0}, {5, 50}, {0, 50}}, {{5, 50}, {10, 50}, {10, 90}, {5, 90}}},
         "polygon 2 is not joined along an edge to polygon 1: there is a gap between materials"},
        {"a third slab joined to the second only",
         {{{0, 0}, {5, 0}, {5, 50}, {0, 50}}, {{5, 0}, {10, 0}, {10, 50}, {5, 50}}, {{10, 20}, {15, 20}, {15, 30}, {10, 30}}},
         ""},
        {"a pair apart from a pair",
         {{{0, 0}, {5, 0}, {5, 50}, {0, 50}}, {{5, 0}, {10, 0}, {10, 50}, {5, 50}}, {{11, 0}, {15, 0}, {15, 50}, {11, 50}},
          {{15, 0}, {20, 0}, {20, 50}, {15, 50}}},
         "polygon 3 is not joined along an edge to polygon 1: there is a gap between materials"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestModel m;
        m.Material("Solid", 0.5);
        for (const auto& points : c.polygons)
            m.polygons.push_back({"Solid", points, {}});
        m.polygons[0].segments = {{m.polygons[0].points[0], m.polygons[0].points[1], "ShadeOutE", ""}};
        try {
            ReadConductionModel(m.Text());
            EXPECT_STREQ(c.fault, "");
        } catch (const ModelError& e) {
            EXPECT_NE(std::string(c.fault), "") << e.what();
            if (*c.fault)
                EXPECT_EQ(std::string(e.what()), std::string("the geometry does not close: ") + c.fault);
        }
    }
}

// A film segment may run along the boundary across a corner where it goes straight on, or along
// the edges of two neighbouring polygons: the model is solved, with the U-factor of the same
// model whose segments follow the edges one by one.
TEST(ConductionModel, AFilmSegmentAlongSeveralEdgesInALineIsTaken)
{
    TestModel corner;
    corner.Material("Solid", 0.14);
    corner.polygons.push_back({"Solid", {{0, 0}, {5, 0}, {5, 30}, {5, 50}, {0, 50}}, {}});
    corner.polygons[0].segments = {{{0, 50}, {0, 0}, "ShadeOutE", ""}, {{5, 0}, {5, 50}, "ShadeInE", "Frame"}};
    TestModel cornerSplit = corner;
    cornerSplit.polygons[0].segments = {{{0, 50}, {0, 0}, "ShadeOutE", ""},
                                        {{5, 0}, {5, 30}, "ShadeInE", "Frame"},
                                        {{5, 30}, {5, 50}, "ShadeInE", "Frame"}};

    TestModel neighbours;
    neighbours.Material("A", 0.14);
    neighbours.Material("B", 1.0);
    neighbours.polygons.push_back(Rectangle("A", 0, 4, 0, 300, "", ""));
    neighbours.polygons.push_back(Rectangle("B", 0, 4, 300, 600, "", ""));
    neighbours.polygons[0].segments = {{{0, 600}, {0, 0}, "ShadeOutE", ""}, {{4, 0}, {4, 600}, "ShadeInE", "Frame"}};
    TestModel neighboursSplit;
    neighboursSplit.Material("A", 0.14);
    neighboursSplit.Material("B", 1.0);
    neighboursSplit.polygons.push_back(Rectangle("A", 0, 4, 0, 300, "ShadeOutE", "ShadeInE"));
    neighboursSplit.polygons.push_back(Rectangle("B", 0, 4, 300, 600, "ShadeOutE", "ShadeInE"));

    const struct {
        const char* what;
        const TestModel& whole;
        const TestModel& split;
        double length, u; // mm; W/m2K, the one-dimensional answer
    } cases[] = {
        {"across a straight corner", corner, cornerSplit, 50.0, SlabU(26, 5, 0.14, 8)},
        {"along two neighbours", neighbours, neighboursSplit, 600.0, (SlabU(26, 4, 0.14, 8) + SlabU(26, 4, 1.0, 8)) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SolveResult whole, split;
        ASSERT_NO_THROW(whole = Solve(c.whole));
        ASSERT_NO_THROW(split = Solve(c.split));
        const TagResult& w = Frame(whole);
        EXPECT_NEAR(w.uProjected, Frame(split).uProjected, 1e-6 * Frame(split).uProjected);
        EXPECT_NEAR(w.heatFlow, Frame(split).heatFlow, 1e-6 * std::fabs(Frame(split).heatFlow));
        EXPECT_DOUBLE_EQ(w.projectedLength, c.length);
        EXPECT_NEAR(w.uProjected, c.u, 0.005 * c.u);
        EXPECT_NEAR(whole.energyImbalance, 0.0, 1e-6 * std::fabs(w.heatFlow));
    }
}
