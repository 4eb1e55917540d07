/*
 * Loads layer files written by the program's own XML writer and follows them into the multi-layer
 * calculation. The fixture keeps a three-patch basis with constant solar and visible matrices
 * whose hemispherical sums are known, so a wrong band, side or weighting shows up as a wrong
 * number. LoadBsdfLayerFile is tested first on band order, openness and refusals;
 * CalcMultiLayerBsdf then takes layers by path and has to adopt the file's basis and data.
 * Messages are collected by the TestUi member and searched for their text.
 */
#include "glzsys/bsdf/BsdfLayerFile.h"

#include <gtest/gtest.h>

#include "base/RunningProgram.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/bsdf/LayerMatrices.h"
#include "glzsys/bsdf/MultiLayerBsdf.h"
#include "Hemispherical.h"
#include "TestFolders.h"
#include "TestUi.h"

namespace {

// Three patches: the normal patch up to 30 degrees and two patches of the ring at 60.
AngleBasis ThreePatchBasis()
{
    const double thetas[] = {0.0, 60.0};
    // The weights follow from the bounds: pi sin^2 30 = pi/4 for the normal patch, and the
    // remaining 3 pi/4 split in two gives 3 pi/8 for each outer patch.
    const double bounds[] = {30.0, 90.0};
    const int counts[] = {1, 2};
    AngleBasis basis;
    basis.Build(AngleBasis::kCustom, 2, thetas, counts, bounds);
    return basis;
}

// An energy-conserving scattering layer: every column of T and R sums (weighted) to t and r.
DenseMatrix Spread(const AngleBasis& basis, double value)
{
    const int n = basis.patchTotal;
    // Every cell holds value/pi. The weights of a basis add up to pi, so each weighted column sum
    // returns value itself.
    DenseMatrix m(n, n);
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < n; ++c)
            m[k][c] = value / 3.141592654;
    return m;
}

BsdfMatrixSet Layer(const AngleBasis& basis, double t, double rf, double rb)
{
    BsdfMatrixSet set;
    set.Tf = Spread(basis, t);
    set.Tb = Spread(basis, t);
    set.Rf = Spread(basis, rf);
    set.Rb = Spread(basis, rb);
    return set;
}

class BsdfLayerFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestFolder();
        RunningProgram().m_bCommandLineMode = true;
        basis = ThreePatchBasis();
        // All six figures differ, which lets a test identify band and side from one sum. Front
        // transmission plus front reflection is 0.70 in both bands.
        solar = Layer(basis, 0.30, 0.40, 0.35);
        visible = Layer(basis, 0.20, 0.50, 0.45);
    }
    void TearDown() override { RunningProgram().m_bCommandLineMode = false; }

    // The system writer lists Solar before Visible.
    std::string Write(const std::string& name)
    {
        const std::string path = (TestFolder() / name).string();
        EXPECT_TRUE(WriteBsdfXmlFile(path, "Screen", "Maker", 1.0, "Other", basis, &solar, &visible));
        return path;
    }
    // Replaces the ScatteringData of the n-th block (0-based, file order) by text.
    static void ReplaceData(const std::string& path, int n, const std::string& text)
    {
        std::string content = ReadTestFile(path);
        std::size_t at = 0;
        // Runs n + 1 searches, each starting one character behind the last hit, so n = 7 stops at
        // the eighth block.
        for (int i = 0; i <= n; ++i)
            at = content.find("<ScatteringData>", at + 1);
        const std::size_t start = at + std::string("<ScatteringData>").size();
        const std::size_t end = content.find("</ScatteringData>", start);
        // Only the text between the tags is exchanged; the file stays well-formed and fails on its
        // data alone.
        content.replace(start, end - start, text);
        std::ofstream(path, std::ios::binary) << content;
    }

    TestUi ui;
    AngleBasis basis;
    BsdfMatrixSet solar, visible;
};

// The file holds six decimals per value: hemispherical sums agree to a few 1e-6.
TEST_F(BsdfLayerFileTest, BandsAreSortedByWavelength)
{
    BsdfLayerData data;
    ASSERT_EQ(LoadBsdfLayerFile(Write("sorted.xml"), 0.0, data), 0);
    // The writer puts Solar first, yet the visible pair comes first here. Each band is stored at
    // both its ends, so sets 0 and 1 are visible, 2 and 3 solar.
    EXPECT_EQ(data.wavelengths, (std::vector<double>{0.38, 0.78, 0.79, 2.5}));
    ASSERT_EQ(data.sets.size(), 4u);
    // A rounding error of 5e-7 per cell, weighted by pi in total, gives at most 1.6e-6, within the
    // tolerance.
    EXPECT_NEAR(Hemispherical(data.sets[0].Tf, data.basis, 0), 0.20, 5e-6); // visible
    EXPECT_NEAR(Hemispherical(data.sets[1].Rb, data.basis, 2), 0.45, 5e-6);
    EXPECT_NEAR(Hemispherical(data.sets[2].Tf, data.basis, 1), 0.30, 5e-6); // solar
    EXPECT_NEAR(Hemispherical(data.sets[3].Rf, data.basis, 0), 0.40, 5e-6);
    EXPECT_TRUE(data.basis.Equals(basis));
}

TEST_F(BsdfLayerFileTest, OpennessPassesStraightThrough)
{
    BsdfLayerData closed, open;
    const std::string path = Write("open.xml");
    ASSERT_EQ(LoadBsdfLayerFile(path, 0.0, closed), 0);
    ASSERT_EQ(LoadBsdfLayerFile(path, 0.2, open), 0);
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) {
            // The open share travels on the diagonal, divided by the patch weight so that its
            // weighted sum is again 0.2: 0.2/(pi/4) = 0.2546 for the normal patch, 0.2/(3 pi/8) =
            // 0.1698 for the others. Everything scattered is scaled by 0.8, and reflection gets
            // nothing added back.
            const double diagonal = k == c ? 0.2 / basis.lambdas[static_cast<std::size_t>(c)] : 0.0;
            EXPECT_NEAR(open.sets[0].Tf[k][c], 0.8 * closed.sets[0].Tf[k][c] + diagonal, 1e-12);
            EXPECT_NEAR(open.sets[0].Tb[k][c], 0.8 * closed.sets[0].Tb[k][c] + diagonal, 1e-12);
            EXPECT_NEAR(open.sets[0].Rf[k][c], 0.8 * closed.sets[0].Rf[k][c], 1e-12);
        }
    // T + R stays at most 1: the open share is neither reflected nor absorbed.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Hemispherical(open.sets[2].Tf, basis, c) + Hemispherical(open.sets[2].Rf, basis, c),
                    0.8 * 0.70 + 0.2, 5e-6);
}

TEST_F(BsdfLayerFileTest, ShortOrMissingBlocksAreRefusedWithFileAndDirection)
{
    BsdfLayerData data;
    data.wavelengths = {1.0};
    const std::string shortPath = Write("short.xml");
    // Blocks 0 to 3 are solar and 4 to 7 visible, each in the order Tf, Tb, Rf, Rb.
    ReplaceData(shortPath, 7, "0.1, 0.2, 0.3"); // Visible Reflection Back: 3 of 9 numbers
    EXPECT_EQ(LoadBsdfLayerFile(shortPath, 0.0, data), -1);
    EXPECT_TRUE(ui.SawMessageContaining("Reflection Back"));
    EXPECT_TRUE(ui.SawMessageContaining(shortPath));
    EXPECT_EQ(data.wavelengths, std::vector<double>{1.0}); // left as it was

    // A band without one of its four directions.
    const std::string missing = Write("missing.xml");
    std::string content = ReadTestFile(missing);
    // The first match lies in a solar block because Solar is written first, which is why the
    // message names that band.
    content.replace(content.find(kBsdfReflectionFront), std::string(kBsdfReflectionFront).size(),
                    "Something Else");
    std::ofstream(missing, std::ios::binary) << content;
    EXPECT_EQ(LoadBsdfLayerFile(missing, 0.0, data), -1);
    EXPECT_TRUE(ui.SawMessageContaining("has no Reflection Front data for the wavelength Solar"));

    // The engine stops with its own message after the file's.
    BsdfEngineLayer layer;
    layer.kind = kBsdfLayerFile;
    layer.bsdfPath = shortPath;
    layer.shadingLayerId = 9;
    layer.wavelengths = {0.38, 0.78};
    layer.T = layer.Rf = layer.Rb = {0.1, 0.1};
    MultiLayerBsdfResult result;
    // Both layers use the broken file; the run stops at the first, counted from 1 in the message.
    EXPECT_EQ(CalcMultiLayerBsdf({layer, layer}, BsdfEngineSettings(), BsdfEngineServices(), result),
              -1);
    EXPECT_TRUE(ui.SawMessageContaining("Error: Load BSDF data for ID = 9, Layer = 1"));
}

TEST_F(BsdfLayerFileTest, FileLayerBringsItsBasisAndBandsToTheRun)
{
    BsdfEngineLayer shade;
    shade.kind = kBsdfLayerFile;
    shade.bsdfPath = Write("run.xml");
    shade.wavelengths = {0.32, 0.37, 0.38, 0.78, 0.79, 2.5};
    // The checks below find the file's numbers, not this 0.1, in the result.
    shade.T = shade.Rf = shade.Rb = std::vector<double>(6, 0.1);
    BsdfEngineLayer diffuser;
    diffuser.kind = kBsdfLayerDiffusing;
    diffuser.wavelengths = shade.wavelengths;
    diffuser.T = std::vector<double>(6, 0.7);
    diffuser.Rf = diffuser.Rb = std::vector<double>(6, 0.1);

    MultiLayerBsdfResult one;
    BsdfEngineSettings settings;
    settings.matrixBasis = AngleBasis::kFull; // the file's basis wins
    ASSERT_EQ(CalcMultiLayerBsdf({shade}, settings, BsdfEngineServices(), one), 0);
    EXPECT_EQ(one.basis.patchTotal, 3);
    ASSERT_EQ(one.wavelengths.size(), 6u);
    // 0.32 lies below the data and under 0.38: nothing; 0.37 likewise.
    EXPECT_EQ(one.T[0], 0.0);
    EXPECT_NEAR(one.T[2], 0.20, 5e-6); // visible
    EXPECT_NEAR(one.Rf[3], 0.50, 5e-6);
    EXPECT_NEAR(one.T[4], 0.30, 5e-6); // solar
    EXPECT_NEAR(one.Rb[5], 0.35, 5e-6);

    MultiLayerBsdfResult two;
    ASSERT_EQ(CalcMultiLayerBsdf({diffuser, shade}, settings, BsdfEngineServices(), two), 0);
    for (const auto& set : two.sets)
        for (int c = 0; c < 3; ++c) {
            // The incident energy has to be accounted for in full: the two system matrices and one
            // item per layer add up to 1 for each incident patch, at each wavelength and from both
            // sides.
            const double front = (*set->GetMatrix1())[0][c] + (*set->GetMatrix3())[0][c] +
                                 (*set->GetFirstItem(0))[0][c] + (*set->GetFirstItem(1))[0][c];
            const double back = (*set->GetMatrix2())[0][c] + (*set->GetMatrix4())[0][c] +
                                (*set->GetSecondItem(0))[0][c] + (*set->GetSecondItem(1))[0][c];
            EXPECT_NEAR(front, 1.0, 1e-9);
            EXPECT_NEAR(back, 1.0, 1e-9);
        }

    // Two file layers on different bases cannot be combined.
    AngleBasis quarter;
    const double thetas[] = {0.0, 45.0};
    const int counts[] = {1, 4};
    quarter.Build(AngleBasis::kCustom, 2, thetas, counts, nullptr);
    BsdfMatrixSet other = Layer(quarter, 0.3, 0.3, 0.3);
    // The copy keeps kind and wavelengths, leaving the basis in the file, 5 patches against 3, as
    // the reason for the refusal.
    BsdfEngineLayer second = shade;
    second.bsdfPath = (TestFolder() / "other.xml").string();
    ASSERT_TRUE(WriteBsdfXmlFile(second.bsdfPath, "B", "M", 1.0, "Other", quarter, &other, &other));
    EXPECT_EQ(CalcMultiLayerBsdf({shade, second}, settings, BsdfEngineServices(), two), -1);
    EXPECT_TRUE(ui.SawMessageContaining(
        "BTDF Shading layers with different bases cannot be combined in a single glazing system"));

    settings.singleBand = true;
    EXPECT_EQ(CalcMultiLayerBsdf({shade}, settings, BsdfEngineServices(), two), -1);
    EXPECT_TRUE(ui.SawMessageContaining("Single band BSDF calculation is not implemented yet."));
}

} // namespace
