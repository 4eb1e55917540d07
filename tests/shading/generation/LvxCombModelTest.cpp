/*
 * Tests a cellular shade model from two sides. The first tests call GenerateMgf and compare its
 * return code and scene text, along with the outline points, against values worked out by hand
 * from one small cell. The last two feed the generated text through ReadMgfText into a scene and
 * trace it, so writer, reader and tracer have to agree on geometry and materials. Cell supplies
 * the shared dimensions, and each test changes its own copy before generating.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "CellScene.h"
#include "CellTracer.h"
#include "shading/generation/LvxCombModel.h"

namespace {

// A cell 20 mm high with 12.5 mm side walls (depth of a side wall 7.5 mm) and a 5 mm inner wall.
LvxCombModel Cell(int n = 1)
{
    // The 7.5 mm side wall depth follows from half the cell height and the wall length: sqrt(12.5²
    // - 10²) = 7.5. With the 5 mm inner wall the total depth is 7.5 + 5 + 7.5 = 20 mm, and the
    // exact numbers expected below depend on these values.
    LvxCombModel m;
    m.N = n;
    m.b = 1.0;
    m.c = 0.02;
    m.d = 0.005;
    m.e = 0.0125;
    m.inner = {0.5, 0, 0, 0};
    m.front = {0.6, 0, 0.1, 0};
    m.back = {0.7, 0, 0, 0};
    return m;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Matches plain substrings and moves on by one character, so overlapping hits count too. A pattern
// ending in a number also matches longer numbers: "x.1" is found in "x.10".
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Sums column c over the rows, weighting each by its patch's lambda, which turns the matrix
// entries into the fraction of light arriving from patch c that leaves over the whole hemisphere.
double Hemispherical(const DenseMatrix& m, const AngleBasis& basis, int c)
{
    double sum = 0.0;
    for (int k = 0; k < basis.patchTotal; ++k)
        sum += m[k][c] * basis.lambdas[k];
    return sum;
}

} // namespace

TEST(LvxCombModel, WritesTheCellAsMgfText)
{
    const auto [code, text] = Cell().GenerateMgf();
    ASSERT_EQ(code, 0);
    const std::vector<std::string> lines = Lines(text);
    // Must stop the test on failure, because the checks below index into lines directly.
    ASSERT_GT(lines.size(), 20u);
    // The side wall length 0.0125 comes last, after the three sets of wall properties.
    EXPECT_EQ(lines[0], "# ./lvxcomb LvxCombFENRIK7 1 1 0.02 0.005 0.5 0 0 0 0.6 0 0.1 0 0.7 0 0 0 0.0125 ");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "m LvxCombFENRIK7.innerMat =");
    EXPECT_EQ(lines[3], "     rd 0.5");
    EXPECT_EQ(lines[4], "     rs 0 0");
    EXPECT_EQ(lines[5], "     td 0");
    EXPECT_EQ(lines[6], "     ts 0 0");
    EXPECT_EQ(lines[7], "m");
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "m LvxCombFENRIK7.frontMat.1 =");
    // The third value of the front wall properties, 0.1, ends up as td.
    EXPECT_EQ(lines[12], "     td 0.1");
    EXPECT_NE(text.find("\no innerWalls\n       m LvxCombFENRIK7.innerMat\n       v c1 =\n"
                        "            p -0.5 -0.01 -0.0075\n            n 0 1 0\n"),
              std::string::npos);
    // One cell needs two inner walls, its lower and upper bounds, so the array count is one more
    // than the cell count, while the side walls further down repeat only once.
    EXPECT_NE(text.find("      xf -a 2 -t 0 0.02 0\n            f c1 c2 c3 c4\n      xf\no\n\n"),
              std::string::npos);
    // Front wall corner c3.1 at depth g + d + g = 20 mm; normals (0, -0.8, 0.6).
    EXPECT_NE(text.find("       v c3.1 =\n            p 0.5 0 -0.02\n            n 0 -0.8 0.6\n"),
              std::string::npos);
    // The normal comes from the wall's slope: 10 / 12.5 = 0.8 along y and 7.5 / 12.5 = 0.6 along
    // z. Its z sign is the reverse of the one at c3.1.
    EXPECT_NE(text.find("       v c11.1 =\n            p 0.5 0 0\n            n 0 -0.8 -0.6\n"),
              std::string::npos);
    EXPECT_NE(text.find("            f c5.1 c6.1 c7.1 c8.1\n"), std::string::npos);
    EXPECT_NE(text.find("      xf -a 1 -t 0 0.02 0\n"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Without stacked cells: one group of each, numbered 1.
    EXPECT_EQ(Count(text, "o frontWalls."), 1);
    EXPECT_EQ(Count(text, "o backWalls.1"), 1);
    EXPECT_EQ(Count(text, ".frontMat.1 ="), 1);
    EXPECT_EQ(Count(text, ".backMat.1 ="), 1);
}

TEST(LvxCombModel, RepeatsAndStacksCells)
{
    LvxCombModel m = Cell(10);
    m.cells.push_back({0.011, {0.2, 0, 0, 0}, {0.3, 0, 0, 0}});
    const auto [code, text] = m.GenerateMgf();
    ASSERT_EQ(code, 0);
    // Ten cells share 11 inner walls, and stacking a second cell adds no further inner wall array.
    EXPECT_EQ(Count(text, " -a 11 "), 1);
    EXPECT_EQ(Count(text, " -a 10 "), 4); // front and back walls of two cells
    EXPECT_EQ(Count(text, "o frontWalls.2"), 1);
    EXPECT_EQ(Count(text, ".backMat.2 ="), 1);
    // The header lists a stacked cell in reverse of its initializer: the 0.3 set, the 0.2 set,
    // then the length 0.011.
    EXPECT_NE(Lines(text)[0].find(" 0.0125 0.3 0 0 0 0.2 0 0 0 0.011 "), std::string::npos);
}

TEST(LvxCombModel, RefusesWallsTooShortToCloseTheCell)
{
    LvxCombModel flat = Cell();
    flat.c = 2 * flat.e; // the cell is flat but still closes
    EXPECT_EQ(flat.GenerateMgf().first, 0);
    // One part in a billion past the limit must already be refused, so the check cannot hide a
    // looser tolerance; exactly 2 * e is still accepted.
    flat.c = 2 * flat.e * (1 + 1e-9);
    const auto [code, text] = flat.GenerateMgf();
    EXPECT_EQ(code, -2);
    EXPECT_TRUE(text.empty());
    LvxCombModel stacked = Cell();
    // Half the cell height is 10 mm, so a 9.9 mm wall cannot reach the middle, even though the
    // outer cell is valid.
    stacked.cells.push_back({0.0099, {}, {}});
    EXPECT_EQ(stacked.GenerateMgf().first, -2);
}

TEST(LvxCombModel, OutlineOfTheOuterCell)
{
    const auto o = Cell().CellOutline();
    // Points are (z, y) pairs going round the hexagon from the top of the front wall, with y
    // running from 0 down to -0.02 instead of being centred on zero as in the scene text.
    const double expected[6][2] = {{-0.0075, 0.0}, {0, -0.01}, {-0.0075, -0.02},
                                   {-0.0125, -0.02}, {-0.02, -0.01}, {-0.0125, 0.0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(o[i].first, expected[i][0], 1e-15) << i;
        EXPECT_NEAR(o[i].second, expected[i][1], 1e-15) << i;
    }
}

TEST(LvxCombModel, TextTracedByTheGeneratorConservesEnergyOnLosslessWalls)
{
    LvxCombModel m = Cell(3);
    // Each set of four adds up to 1, so the walls absorb nothing and the energy balance below must
    // come to 1.
    m.inner = {0.5, 0.1, 0.4, 0};
    m.front = {0.3, 0, 0.6, 0.1};
    m.back = {0.2, 0.2, 0.3, 0.3};
    const auto [code, text] = m.GenerateMgf();
    ASSERT_EQ(code, 0);
    lvxscat::CellScene scene;
    lvxscat::ReadMgfText(text, "VISIBLE.mgf", scene);
    // Three cells give 3 + 1 = 4 inner walls, plus two front and two back walls per cell.
    EXPECT_EQ(scene.polygons.size(), 4u + 3u * 4u);
    // The sample box the generation puts on the command line: one pitch, the cell's depth.
    const double depth = 2 * std::sqrt(m.e * m.e - m.c * m.c / 4) + m.d;
    const lvxscat::SampleBox box{-0.001, 0.001, -m.c / 2, m.c / 2, -depth, 0};
    const AngleBasis basis = lvxscat::FullKlemsBasis();
    lvxscat::TraceOptions options;
    options.raysPerPatch = 200;
    const lvxscat::TraceResult r = lvxscat::TraceCell(scene, box, basis, options);
    // A lost ray would take energy out of the balance, so this rules out that cause before the
    // sums are checked.
    EXPECT_EQ(r.lostRays, 0);
    EXPECT_NEAR(r.zTop - r.zBottom, depth, 1e-12);
    double tNormal = Hemispherical(r.bsdf.Tf, basis, 0);
    EXPECT_GT(tNormal, 0.2) << "light passes the open cell";
    for (int c = 0; c < basis.patchTotal; ++c) {
        // The tolerance is three standard errors for 200 rays at the largest yes-or-no variance,
        // 0.25: 3 * sqrt(0.25 / 200) is about 0.106.
        EXPECT_NEAR(Hemispherical(r.bsdf.Tf, basis, c) + Hemispherical(r.bsdf.Rf, basis, c), 1.0,
                    3 * std::sqrt(0.25 / 200))
            << c;
    }
}

TEST(LvxCombModel, TracedCellIsClosedToLightThroughBlackWallsAndOpenThroughClearOnes)
{
    const struct {
        LvxCombWallProperties walls;
        // Black walls absorb every ray, since the slanted walls span the full cell height, and
        // clear walls pass every ray. With no random share left, 40 rays per patch are enough for
        // a 1e-12 tolerance.
        double expected;
    } cases[] = {{{0, 0, 0, 0}, 0.0}, {{0, 0, 0, 1}, 1.0}};
    for (const auto& test : cases) {
        LvxCombModel m = Cell(3);
        m.inner = m.front = m.back = test.walls;
        const auto [code, text] = m.GenerateMgf();
        ASSERT_EQ(code, 0);
        lvxscat::CellScene scene;
        lvxscat::ReadMgfText(text, "SOLAR.mgf", scene);
        const double depth = 2 * std::sqrt(m.e * m.e - m.c * m.c / 4) + m.d;
        const lvxscat::SampleBox box{-0.001, 0.001, -m.c / 2, m.c / 2, -depth, 0};
        const AngleBasis basis = lvxscat::FullKlemsBasis();
        lvxscat::TraceOptions options;
        options.raysPerPatch = 40;
        const lvxscat::TraceResult r = lvxscat::TraceCell(scene, box, basis, options);
        for (int c = 0; c < basis.patchTotal; ++c) {
            EXPECT_NEAR(Hemispherical(r.bsdf.Tf, basis, c), test.expected, 1e-12) << c;
            // Checks direction as well as amount: light through clear walls must leave in the
            // patch it came in by, so the diagonal entry times its lambda already holds the whole
            // total.
            EXPECT_NEAR(r.bsdf.Tf[c][c] * basis.lambdas[c], test.expected, 1e-12) << c;
        }
    }
}
