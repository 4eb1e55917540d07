/*
 * Checks how an AngleBasis divides the hemisphere into rings and patches, and where the standard
 * bases come from. Build turns ring centres, patch counts and optional bounds into patch weights,
 * and FindPatch goes back from a direction to a patch index. LoadStandard reads a definition file
 * into process-wide tables, with the path taken from the ini settings or asked for in a dialog.
 * Because settings, run-mode flags and tables outlive a test, the fixture resets them around each
 * one. The plain tests at the end exercise the text parser and the name lookups alone.
 */
#include "glzsys/bsdf/AngleBasis.h"

#include <cmath>
#include <numbers>
#include <numeric>

#include <gtest/gtest.h>

#include "base/RunningProgram.h"
#include "TestUi.h"
#include "TestFolders.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// Squared sine of an angle in degrees. The projected solid angle between two polar angles is pi
// times the difference of their squared sines, so the expected patch weights below are built from
// this.
double Sin2(double degrees)
{
    return std::sin(degrees * kDeg) * std::sin(degrees * kDeg);
}

class AngleBasisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestFolder();
        RunningProgram().m_bCommandLineMode = false;
        RunningProgram().m_bBatchRunning = false;
        // Types -1 to 2 cover the custom key and the three standard ones, so a path that another
        // test stored cannot decide which file this one reads.
        for (int t = -1; t <= 2; ++t)
            RunningProgram().m_IniFile.SetString("FENRIK7", GetBasisSettingKey(t), "");
        // A table left over from an earlier test would let LoadStandard succeed without reading a
        // file, which would upset both the read counts and the missing-file tests.
        ResetStandardBasisTables();
    }
    void TearDown() override
    {
        // The batch tests raise these flags and leave them up; without the reset, later tests in
        // the same process would run with them set.
        RunningProgram().m_bCommandLineMode = false;
        RunningProgram().m_bBatchRunning = false;
        ResetStandardBasisTables();
    }
    TestUi ui;
};

// Expected shape of one standard basis. The three vectors run in parallel with one entry per ring,
// and the counts add up to patches, for instance 1+8+12+12+8 = 41 for the quarter basis.
struct StandardCase {
    int type;
    int patches;
    std::vector<double> thetas;
    std::vector<double> bounds;
    std::vector<int> counts;
};

const std::vector<StandardCase>& StandardCases()
{
    // Each centre after the first lies midway between its ring's bounds, as 82.5 between 75 and
    // 90. The bounds cannot be rebuilt from the centres alone: half-way between 70 and 82.5 is
    // 76.25, not 75.
    static const std::vector<StandardCase> cases = {
        {AngleBasis::kFull, 145, {0, 10, 20, 30, 40, 50, 60, 70, 82.5},
         {5, 15, 25, 35, 45, 55, 65, 75, 90}, {1, 8, 16, 20, 24, 24, 24, 16, 12}},
        {AngleBasis::kHalf, 73, {0, 13, 26, 39, 52, 65, 80.75}, {6.5, 19.5, 32.5, 45.5, 58.5, 71.5, 90},
         {1, 8, 12, 16, 20, 12, 4}},
        {AngleBasis::kQuarter, 41, {0, 18, 36, 54, 76.5}, {9, 27, 45, 63, 90}, {1, 8, 12, 12, 8}},
    };
    return cases;
}

} // namespace

TEST_F(AngleBasisTest, StandardBasesHaveTheirPatchTotalsAndCoverTheHemisphere)
{
    for (const StandardCase& c : StandardCases()) {
        SCOPED_TRACE(GetBasisXmlName(c.type));
        AngleBasis basis;
        ASSERT_TRUE(basis.LoadStandard(c.type));
        EXPECT_EQ(basis.type, c.type);
        EXPECT_EQ(basis.patchTotal, c.patches);
        EXPECT_EQ(basis.thetas, c.thetas);
        EXPECT_EQ(basis.upperBounds, c.bounds);
        EXPECT_EQ(basis.patchCounts, c.counts);
        ASSERT_EQ(basis.lambdas.size(), static_cast<std::size_t>(c.patches));
        // The projected solid angle of the hemisphere is pi.
        const double sum = std::accumulate(basis.lambdas.begin(), basis.lambdas.end(), 0.0);
        // The ring terms telescope: each upper bound is the next lower one, leaving pi (sin^2 90 -
        // sin^2 0) = pi.
        EXPECT_NEAR(sum, std::numbers::pi, 1e-9);
        // Each ring's patches share pi (sin^2 upper - sin^2 lower) evenly.
        int p = 0;
        // For the full basis, ring 0 gives pi sin^2 5 = 0.02386 for its single patch, and ring 1
        // gives 0.18658 over 8 patches, about 0.02332 each. The index p runs on across the rings
        // and is not restarted.
        for (int r = 0; r < basis.ringCount; ++r) {
            const double ring = std::numbers::pi * (Sin2(basis.upperBounds[r]) -
                                                    Sin2(basis.GetRingLowerBound(r)));
            for (int k = 0; k < basis.patchCounts[r]; ++k, ++p)
                EXPECT_NEAR(basis.lambdas[p], ring / basis.patchCounts[r], 1e-9);
        }
    }
}

TEST_F(AngleBasisTest, BuildFromThetasAndBounds)
{
    // Normal patch of a ring ending at 5 degrees: sin^2(5) pi.
    const double thetas[] = {0, 10, 82.5};
    const double bounds[] = {5, 15, 90};
    const int counts[] = {1, 3, 7};
    AngleBasis basis;
    basis.Build(AngleBasis::kCustom, 3, thetas, counts, bounds);
    EXPECT_NEAR(basis.lambdas[0], Sin2(5) * std::numbers::pi, 1e-9);
    EXPECT_NEAR(std::accumulate(basis.lambdas.begin(), basis.lambdas.end(), 0.0), std::numbers::pi,
                1e-9);
    EXPECT_EQ(basis.patchTotal, 11);

    // Without bounds the rings meet half-way between centres and the last ends at 90.
    const double t2[] = {0, 10, 20};
    const int n2[] = {1, 4, 4};
    // The same object is built again, so Build has to replace the 11 patches of the first call
    // with the 9 of this one rather than add to them.
    basis.Build(AngleBasis::kCustom, 3, t2, n2, nullptr);
    EXPECT_EQ(basis.upperBounds, (std::vector<double>{5, 15, 90}));
    EXPECT_NEAR(basis.lambdas[1], std::numbers::pi * (Sin2(15) - Sin2(5)) / 4, 1e-9);
}

TEST_F(AngleBasisTest, PatchAzimuthsAreWholeDegreesAndThetasByRing)
{
    const double thetas[] = {0, 20};
    const int counts[] = {1, 16};
    AngleBasis basis;
    basis.Build(AngleBasis::kCustom, 2, thetas, counts, nullptr);
    const std::vector<double> phis = basis.GetPatchPhis();
    ASSERT_EQ(phis.size(), 17u);
    // Sixteen patches are 22.5 degrees apart. The fraction is cut off, not rounded: 67.5 is listed
    // as 67 and 157.5 as 157. The leading pair of zeros is the normal patch followed by the first
    // patch of the ring.
    const double expected[] = {0, 0, 22, 45, 67, 90, 112, 135, 157, 180};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(phis[i], expected[i]) << i;
    EXPECT_EQ(basis.GetPatchTheta(0), 0.0);
    EXPECT_EQ(basis.GetPatchTheta(16), 20.0);
    // An index outside 0..16 answers 0, the same as the normal patch, so the result cannot tell a
    // caller that its index was out of range.
    EXPECT_EQ(basis.GetPatchTheta(17), 0.0);
    EXPECT_EQ(basis.GetPatchTheta(-1), 0.0);
}

TEST_F(AngleBasisTest, FindPatchReturnsThePatchWhoseBoundsHoldTheDirection)
{
    AngleBasis full;
    ASSERT_TRUE(full.LoadStandard(AngleBasis::kFull));
    // Patches are centred on their azimuth. Ring 1 has 8 patches of 45 degrees, so patch 1 reaches
    // from 337.5 up to but not including 22.5; the azimuth wraps, and 765 counts as 45. Ring 8
    // starts at index 133 with 12 patches of 30 degrees, so 345 still belongs to 133 while 344.9
    // belongs to 144. A polar angle of exactly 90 is inside the last ring, but anything beyond
    // either end gives -1.
    struct Case {
        double theta, phi;
        int patch;
    } cases[] = {
        {0, 0, 0},       {4.999, 200, 0},  // normal patch, any azimuth
        {5, 0, 1},                         // ring edge belongs to the outer ring
        {10, 22.4, 1},   {10, 22.5, 2},    // azimuth edge belongs to the next patch
        {10, 337.5, 1},  {10, 359.9, 1},   {10, 360, 1}, {10, -10, 1}, {10, 720 + 45, 2},
        {15, 0, 9},      {14.999, 0, 1},   // second ring edge
        {75, 0, 133},    {82.5, 30, 134},  {90, 0, 133}, {90, 345, 133}, {90, 344.9, 144},
        {90.01, 0, -1},  {-0.01, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(full.FindPatch(c.theta, c.phi), c.patch) << c.theta << ", " << c.phi;

    // Every patch centre of every standard basis maps back to its own patch.
    for (const StandardCase& sc : StandardCases()) {
        AngleBasis basis;
        ASSERT_TRUE(basis.LoadStandard(sc.type));
        int p = 0;
        for (int r = 0; r < basis.ringCount; ++r)
            for (int k = 0; k < basis.patchCounts[r]; ++k, ++p)
                EXPECT_EQ(basis.FindPatch(basis.thetas[r], 360.0 * k / basis.patchCounts[r]), p);
    }
    EXPECT_EQ(AngleBasis().FindPatch(10, 0), -1);
}

TEST_F(AngleBasisTest, EqualsComparesRingsCountsAndType)
{
    AngleBasis a, b;
    ASSERT_TRUE(a.LoadStandard(AngleBasis::kQuarter));
    b.CopyFrom(a);
    EXPECT_TRUE(a.Equals(b));
    b.type = AngleBasis::kCustom;
    EXPECT_FALSE(a.Equals(b));
    // Copying again restores the type; otherwise the next inequality would prove nothing about the
    // thetas.
    b.CopyFrom(a);
    b.thetas[4] = 76.5000001;
    EXPECT_FALSE(a.Equals(b));
}

TEST_F(AngleBasisTest, StandardTablesAreReadOncePerChangeOfType)
{
    AngleBasis basis;
    const int before = GetStandardBasisFileReads();
    ASSERT_TRUE(basis.LoadStandard(AngleBasis::kFull));
    ASSERT_TRUE(basis.LoadStandard(AngleBasis::kHalf));
    ASSERT_TRUE(basis.LoadStandard(AngleBasis::kHalf));
    // Full is read once and half once; the second request for half is answered from the tables.
    // The difference is used because earlier tests may have raised the counter already.
    EXPECT_EQ(GetStandardBasisFileReads() - before, 2);
    EXPECT_EQ(basis.patchTotal, 73);
}

TEST_F(AngleBasisTest, MissingDefinitionFileAsksUntilCancelledAndNeverLoops)
{
    const std::string missing = (TestFolder() / "nowhere" / "full.xml").string();
    RunningProgram().m_IniFile.SetString("FENRIK7", "F6BasisStandard", missing);

    // Cancelled at once: the load fails after one dialog.
    AngleBasis basis;
    EXPECT_FALSE(basis.LoadStandard(AngleBasis::kFull));
    EXPECT_EQ(ui.OpenFileCalls(), 1);
    EXPECT_TRUE(ui.SawMessageContaining("Please select basis file."));
    EXPECT_EQ(basis.patchTotal, 0);

    // A path that does not exist is asked again; an existing one is used and stored.
    const std::string good = (SourceDataFolder() / "f6_full_basis.xml").string();
    ui.Clear();
    // The choices are used up in order: the first dialog answers with the missing path, the second
    // with the good one, hence two calls.
    ui.ui.fileChoices = {missing, good};
    EXPECT_TRUE(basis.LoadStandard(AngleBasis::kFull));
    EXPECT_EQ(ui.OpenFileCalls(), 2);
    EXPECT_EQ(basis.patchTotal, 145);
    EXPECT_EQ(RunningProgram().m_IniFile.GetString("FENRIK7", "F6BasisStandard", ""), good);

    // A chosen file that is not a basis definition is not remembered.
    RunningProgram().m_IniFile.SetString("FENRIK7", "F6BasisQuarter", missing);
    ui.ui.fileChoices = {WriteTestFile("not_a_basis.txt", "hello\n")};
    EXPECT_FALSE(basis.LoadStandard(AngleBasis::kQuarter));
    // The setting changes only once a file has been read as a basis, so the old path stays in
    // place even though it leads nowhere.
    EXPECT_EQ(RunningProgram().m_IniFile.GetString("FENRIK7", "F6BasisQuarter", ""), missing);
    EXPECT_EQ(basis.patchTotal, 145);  // unchanged
}

TEST_F(AngleBasisTest, MissingDefinitionFileInBatchModeFailsWithoutDialog)
{
    RunningProgram().m_bCommandLineMode = true;
    // Both flags are up, as in an unattended run, where a dialog would wait for an answer nobody
    // gives.
    RunningProgram().m_bBatchRunning = true;
    RunningProgram().m_IniFile.SetString("FENRIK7", "F6BasisHalf", (TestFolder() / "no.xml").string());
    AngleBasis basis;
    EXPECT_FALSE(basis.LoadStandard(AngleBasis::kHalf));
    EXPECT_EQ(ui.OpenFileCalls(), 0);
    EXPECT_TRUE(ui.SawMessageContaining("not located"));
}

TEST_F(AngleBasisTest, InteractiveSessionStartedWithArgumentsKeepsTheDialog)
{
    // Started with arguments but past the batch work: somebody is there to answer.
    RunningProgram().m_bCommandLineMode = true;
    RunningProgram().m_IniFile.SetString("FENRIK7", "F6BasisHalf", (TestFolder() / "no.xml").string());
    const std::string good = (SourceDataFolder() / "f6_half_basis.xml").string();
    ui.ui.fileChoices = {good};
    AngleBasis basis;
    EXPECT_TRUE(basis.LoadStandard(AngleBasis::kHalf));
    EXPECT_EQ(ui.OpenFileCalls(), 1);
    EXPECT_TRUE(ui.SawMessageContaining("Please select basis file."));
    EXPECT_EQ(basis.patchTotal, 73);
    EXPECT_EQ(RunningProgram().m_IniFile.GetString("FENRIK7", "F6BasisHalf", ""), good);
}

TEST_F(AngleBasisTest, FailedLoadDoesNotBuildFromAnotherTypesTables)
{
    AngleBasis basis;
    ASSERT_TRUE(basis.LoadStandard(AngleBasis::kHalf));
    RunningProgram().m_IniFile.SetString("FENRIK7", "F6BasisStandard",
                               WriteTestFile("empty_basis.xml", "<BasisDefinition/>\n"));
    // Without this refusal the object could end up labelled full while built from the 73 patches
    // of the half tables.
    EXPECT_FALSE(basis.LoadStandard(AngleBasis::kFull));
    EXPECT_EQ(basis.type, AngleBasis::kHalf);  // unchanged
    EXPECT_EQ(basis.patchTotal, 73);
    EXPECT_TRUE(ui.SawMessageContaining("not usable"));
    // The half tables were forgotten with the failure: half is read again.
    const int before = GetStandardBasisFileReads();
    ASSERT_TRUE(basis.LoadStandard(AngleBasis::kHalf));
    EXPECT_EQ(GetStandardBasisFileReads() - before, 1);
}

TEST(BasisDefinitionText, ReadsRingsLineByLine)
{
    const std::string text = "<X>\n<AngleBasisBlock>\n<Theta>0</Theta>\n<Bound>7.5</Bound>\n"
                             "<nPhis>1</nPhis>\n</AngleBasisBlock>\nnoise line\n"
                             "  <AngleBasisBlock>\n  <Theta> 30 </Theta>\n<Bound>90</Bound>\n"
                             "<nPhis>6</nPhis>\n</AngleBasisBlock>\n</X>\n";
    int rings = 0;
    std::vector<double> t, u;
    std::vector<int> n;
    std::string error;
    // This parser returns 1 on success and 0 on refusal, the reverse of the BSDF file readers,
    // where 0 means success.
    ASSERT_EQ(ParseBasisDefinitionText(text, rings, t, u, n, error), 1) << error;
    EXPECT_EQ(rings, 2);
    EXPECT_EQ(t, (std::vector<double>{0, 30}));
    EXPECT_EQ(u, (std::vector<double>{7.5, 90}));
    EXPECT_EQ(n, (std::vector<int>{1, 6}));
}

TEST(BasisDefinitionText, RefusesBadCountsAndValues)
{
    auto ring = [](const std::string& theta, const std::string& bound, const std::string& phis) {
        return "<AngleBasisBlock>\n<Theta>" + theta + "</Theta>\n<Bound>" + bound +
               "</Bound>\n<nPhis>" + phis + "</nPhis>\n</AngleBasisBlock>\n";
    };
    std::string many;
    // The upper limit is included, which makes one ring more than kMaxBasisRings allows.
    for (int i = 0; i <= kMaxBasisRings; ++i)
        many += ring(std::to_string(i * 3), std::to_string(i * 3 + 1), "1");
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"no ring", "<X/>\n"},
        {"zero patches", ring("0", "5", "0")},
        {"negative patches", ring("0", "5", "-4")},
        {"too many patches", ring("0", "5", "999999999")},
        {"patch count not a number", ring("0", "5", "many")},
        {"theta not a number", ring("abc", "5", "1")},
        {"theta beyond 90", ring("0", "5", "1") + ring("95", "90", "4")},
        {"thetas out of order", ring("0", "5", "1") + ring("40", "45", "4") + ring("20", "90", "4")},
        {"ring without nPhis", "<AngleBasisBlock>\n<Theta>0</Theta>\n<Bound>5</Bound>\n" +
                                   ring("10", "90", "8")},
        {"truncated last ring", ring("0", "5", "1") + "<AngleBasisBlock>\n<Theta>10</Theta>\n"},
        {"too many rings", many},
        // every azimuth after a first ring of several patches would be shifted
        {"first ring of several patches", ring("0", "5", "4") + ring("10", "90", "8")},
        {"first ring off the normal", ring("3", "5", "1") + ring("10", "90", "8")},
        {"first ring of no width", ring("0", "0", "1") + ring("10", "90", "8")},
        {"ring of no width", ring("0", "5", "1") + ring("5", "5", "8") + ring("10", "90", "8")},
    };
    for (const Case& c : cases) {
        // The presets show whether a refused text has written to the outputs before the fault was
        // noticed.
        int rings = -7;
        std::vector<double> t{42}, u;
        std::vector<int> n;
        std::string error;
        EXPECT_EQ(ParseBasisDefinitionText(c.text, rings, t, u, n, error), 0) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(rings, -7) << c.what;  // outputs untouched
        EXPECT_EQ(t, std::vector<double>{42}) << c.what;
    }
}

TEST(BasisTexts, NamesKeysAndFiles)
{
    // An unknown type number, such as 7, 5 or -1, falls back to Custom in these lookups. The way
    // back ignores case but needs the whole name, so a different prefix gives -1.
    EXPECT_EQ(GetBasisXmlName(0), "VARN/Klems Full");
    EXPECT_EQ(GetBasisXmlName(2), "VARN/Klems Quarter");
    EXPECT_EQ(GetBasisXmlName(7), "Custom");
    EXPECT_EQ(GetBasisSettingKey(1), "F6BasisHalf");
    EXPECT_EQ(GetBasisSettingKey(-1), "Custom");
    EXPECT_EQ(GetBasisFileName(0), "f6_full_basis.xml");
    EXPECT_EQ(GetBasisFileName(5), "Custom.xml");
    EXPECT_EQ(GetBasisTypeFromXmlName("varn/klems half"), 1);
    EXPECT_EQ(GetBasisTypeFromXmlName("Other/Klems Half"), -1);
}
