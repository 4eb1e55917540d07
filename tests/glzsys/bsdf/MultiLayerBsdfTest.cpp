/*
 * Exercises the calculation of layered glazing systems: layers with spectra go in, and per
 * wavelength the system matrices, the absorptance rows and the normal-incidence values come out.
 * The fixture replaces the glass angular model and the shade devices through global hooks, which
 * it sets before and clears after each test. Expected values come from closed formulas for two
 * panes, from energy balance, from the reversed stack, or from a reference run done another way.
 * Many tests repeat a run on several thread counts and demand equal doubles, so a changed order of
 * summation shows there. Others cover wavelength grids, failures and sinks.
 */
#include "glzsys/bsdf/DenseKernels.h"
#include "glzsys/bsdf/MultiLayerBsdf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numeric>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include "base/RunningProgram.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/bsdf/LayerMatrices.h"
#include "Hemispherical.h"
#include "TestFolders.h"
#include "TestUi.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Normal values of the test glasses, by glass ID.
struct Glass {
    // One transmittance serves both directions, while the reflectance has a front and a back
    // value.
    double T, Rf, Rb;
};
// IDs other than 1 and 2 share the last set of values. In each set T plus the larger reflectance
// stays below 1 (0.89, 0.75 and 0.80), so the layers absorb something.
Glass GlassOf(long id)
{
    switch (id) {
    case 1:
        return {0.80, 0.08, 0.09};
    case 2:
        return {0.45, 0.30, 0.12};
    default:
        return {0.60, 0.15, 0.20};
    }
}

// An angular model of our own: transmittance falls and reflectance rises towards grazing
// incidence, with T + R < 1 everywhere.
GlassAngularValues AngularOf(double T0, double Rf0, double Rb0, double angle)
{
    // This runs from 0 at normal incidence to 1 at 90 degrees. At 60 degrees the cosine is 0.5 and
    // s is 0.125, so T0 = 0.8 gives T = 0.72 and Rf0 = 0.08 gives Rf = 0.1375.
    const double s = std::pow(1.0 - std::cos(angle * kPi / 180.0), 3.0);
    GlassAngularValues v;
    v.T = T0 * (1.0 - 0.8 * s);
    // The cap leaves at least 1 % of the light absorbed. Two such layers facing each other
    // therefore never reflect everything back and forth, and the stack keeps a finite solution.
    v.Rf = std::min(Rf0 + 0.5 * s * (1.0 - Rf0), 0.99 - v.T);
    v.Rb = std::min(Rb0 + 0.5 * s * (1.0 - Rb0), 0.99 - v.T);
    // A value inside the range of 1e-10 to 5e-4 that the calculation's error message names as
    // allowed.
    v.k = 1e-6;
    return v;
}

// Fixture for the stack tests. The angular routine, the device table and the basis setting are
// global, so they are set up before each test; a test that changes one of them again needs no
// cleanup of its own.
class MultiLayerBsdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestFolder();
        RunningProgram().m_bCommandLineMode = true;
        RunningProgram().m_IniFile.SetString("FENRIK7", GetBasisSettingKey(AngleBasis::kQuarter),
                                   (SourceDataFolder() / "f6_quarter_basis.xml").string());
        // The reset follows the changed setting, so the next load of the basis goes by the new
        // file.
        ResetStandardBasisTables();
        // The routine ignores the glass ID and the wavelength and goes by the angle and the normal
        // values alone. Tests can therefore work out what the engine was given by calling
        // AngularOf themselves.
        SetGlassAngularRoutine([](long, double angle, double, double T0, double Rf0, double Rb0,
                                  double, double, GlassAngularValues& out) {
            out = AngularOf(T0, Rf0, Rb0, angle);
            return true;
        });
        settings.matrixBasis = AngleBasis::kQuarter;
        TheShadeDeviceTable().Clear();
    }
    void TearDown() override
    {
        // Some tests install routines and devices that capture their local variables by reference.
        // Dropping them here keeps a later test from calling into variables that no longer exist.
        SetGlassAngularRoutine(nullptr);
        TheShadeDeviceTable().Clear();
        RunningProgram().m_bCommandLineMode = false;
    }

    // A layer with the same values at each wavelength. The flipped form exchanges front and back
    // reflectance and keeps the transmittance, which is the same pane turned round.
    static BsdfEngineLayer Layer(int kind, long glassId, bool flipped = false)
    {
        const Glass g = GlassOf(glassId);
        BsdfEngineLayer layer;
        layer.kind = kind;
        layer.glassId = glassId;
        // One point lies in the ultraviolet, one in the visible and two in the rest of the solar
        // range. With flat values the last two have equal inputs and an equal band, so the second
        // can reuse the first.
        layer.wavelengths = {0.3, 0.5, 0.9, 2.5};
        layer.T.assign(4, g.T);
        layer.Rf.assign(4, flipped ? g.Rb : g.Rf);
        layer.Rb.assign(4, flipped ? g.Rf : g.Rb);
        return layer;
    }

    // A layer of glass id on a wavelength grid: its transmittance slopes with the wavelength
    // (kept within 0.01-0.9 when clamped), its back reflectance grows by rbSlope per micrometre.
    static BsdfEngineLayer SpectralLayer(int kind, long id, const std::vector<double>& grid, double slope,
                                         bool clamped, double rbSlope)
    {
        BsdfEngineLayer layer = Layer(kind, id);
        layer.wavelengths = grid;
        layer.T.clear(), layer.Rf.clear(), layer.Rb.clear();
        const Glass g = GlassOf(id);
        for (double w : grid) {
            // The slope turns about 1.0 micrometre, where the transmittance is the normal one.
            // Glass 1 with slope 0.2 has 0.8 * 0.9 = 0.72 at 0.5 micrometres.
            const double t = g.T * (1.0 + slope * (w - 1.0));
            // Without the clamp glass 1 with slope 0.2 would reach 0.8 * 1.3 = 1.04 at 2.5
            // micrometres, more light than came in; the clamp makes it 0.9.
            layer.T.push_back(clamped ? std::clamp(t, 0.01, 0.9) : t);
            layer.Rf.push_back(g.Rf);
            layer.Rb.push_back(g.Rb * (1.0 + rbSlope * w));
        }
        return layer;
    }

    // Runs on the full basis (145 patches) from here on.
    void UseFullBasis()
    {
        RunningProgram().m_IniFile.SetString("FENRIK7", GetBasisSettingKey(AngleBasis::kFull),
                                             (SourceDataFolder() / "f6_full_basis.xml").string());
        ResetStandardBasisTables();
        // The settings must name the basis whose file was just set; SetUp had chosen the quarter
        // basis.
        settings.matrixBasis = AngleBasis::kFull;
    }

    // A venetian shade in glass 3's slot whose spectra have two points, at the wavelengths given.
    static BsdfEngineLayer TwoPointShade(std::array<double, 2> wavelengths, std::array<double, 2> T,
                                         std::array<double, 2> Rf, std::array<double, 2> Rb)
    {
        // The kind makes this a layer calculated by a device, so the test must also put one into
        // the device table at the layer's index.
        BsdfEngineLayer shade = Layer(kBsdfLayerVenetian, 3);
        shade.wavelengths.assign(wavelengths.begin(), wavelengths.end());
        shade.T.assign(T.begin(), T.end());
        shade.Rf.assign(Rf.begin(), Rf.end());
        shade.Rb.assign(Rb.begin(), Rb.end());
        return shade;
    }

    AngleBasis QuarterBasis()
    {
        AngleBasis basis;
        // An EXPECT is used because the ASSERT macros return without a value and do not compile in
        // a function that returns something.
        EXPECT_TRUE(basis.LoadStandard(AngleBasis::kQuarter));
        return basis;
    }

    TestUi ui;
    // The test framework builds a new fixture object for each test, so changes to the settings do
    // not carry over to the next one.
    BsdfEngineSettings settings;
    BsdfEngineServices services;
};

// A scattering device of our own: part of the light passes straight, the rest spreads
// unevenly (more towards the normal); the rest of each column is absorbed.
FunctionShadeDevice::Calculation ScatteringDevice(int* calls = nullptr)
{
    // The counter is held by pointer and must outlive the device; with a null pointer nothing is
    // counted.
    return [calls](const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out,
                   ShadeInfrared& ir) {
        if (calls)
            ++*calls;
        const int n = basis.patchTotal;
        double weightSum = 0.0;
        std::vector<double> weight(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            // The outgoing light is weighted by the cosine of the patch angle, which gives more of
            // it to the patches near the normal.
            weight[static_cast<std::size_t>(k)] = std::cos(basis.GetPatchTheta(k) * kPi / 180.0);
            // Dividing by this sum later makes the spread part of a column, weighted with the
            // lambdas, add up to its share exactly, whatever the basis.
            weightSum += weight[static_cast<std::size_t>(k)] * basis.lambdas[static_cast<std::size_t>(k)];
        }
        DenseMatrix* m[4] = {&out.Tf, &out.Tb, &out.Rf, &out.Rb};
        // The two transmitted shares are fixed and the two reflected ones follow the band's
        // inputs. At the normal patch the front side sends on 0.35 + 0.2 + 0.8 * Rf, for Rf = 0.15
        // that is 0.67, and absorbs the rest.
        const double share[4] = {0.35, 0.30, in.Rf * 0.8, in.Rb * 0.7};
        for (int d = 0; d < 4; ++d) {
            // The last factor weakens a column with its angle of incidence, from 1 at the normal
            // to 0.8 at 90 degrees, so the columns differ and a mix-up of incident patches shows.
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < n; ++c)
                    (*m[d])[k][c] = share[d] * weight[static_cast<std::size_t>(k)] / weightSum *
                                    (1.0 - 0.2 * basis.GetPatchTheta(c) / 90.0);
        }
        for (int c = 0; c < n; ++c) {
            // The straight part sits on the diagonal divided by its patch's lambda, since the
            // hemispherical sum multiplies by that lambda again and must get back 0.2.
            out.Tf[c][c] += 0.2 / basis.lambdas[static_cast<std::size_t>(c)];
            out.Tb[c][c] += 0.25 / basis.lambdas[static_cast<std::size_t>(c)];
        }
        // Fixed infrared values; tests look for the 0.8 as the front emissivity that a run reports
        // for the layer.
        ir = {0.1f, 0.8f, 0.7f};
        // Zero means success. Another code is passed on as the result of the run and chooses the
        // reason in its message.
        return 0;
    };
}

TEST_F(MultiLayerBsdfTest, LambertianAndSpecularLayersIntegrateToTheirValue)
{
    const AngleBasis basis = QuarterBasis();
    DenseMatrix Tf, Tb, Rf, Rb;
    ASSERT_EQ(CalcLayerAngularProperties(Tf, Tb, Rf, Rb, 0, 0.6, 0.5, 0.2, 0.3, basis,
                                         kLayerModeDiffusing, 0.5),
              0);
    for (int c = 0; c < basis.patchTotal; ++c) {
        // With 0.6 / pi in each direction the sum over the lambdas returns 0.6 only if the lambdas
        // add up to pi, so this checks the basis as well as the matrix.
        EXPECT_NEAR(Hemispherical(Tf, basis, c), 0.6, 1e-12);
        EXPECT_NEAR(Hemispherical(Tb, basis, c), 0.5, 1e-12);
        EXPECT_NEAR(Hemispherical(Rf, basis, c), 0.2, 1e-12);
        EXPECT_NEAR(Hemispherical(Rb, basis, c), 0.3, 1e-12);
        EXPECT_NEAR(Tf[0][c], 0.6 / kPi, 1e-9); // tau / pi in every direction
    }

    // Specular: tau(theta) / lambda on the diagonal only.
    ASSERT_EQ(CalcLayerAngularProperties(Tf, Tb, Rf, Rb, 1, 0.8, 0.8, 0.08, 0.09, basis,
                                         kLayerModeSpecular, 0.5),
              0);
    for (int c = 0; c < basis.patchTotal; ++c) {
        const GlassAngularValues v = AngularOf(0.8, 0.08, 0.09, basis.GetPatchTheta(c));
        EXPECT_NEAR(Hemispherical(Tf, basis, c), v.T, 1e-12);
        EXPECT_NEAR(Hemispherical(Rf, basis, c), v.Rf, 1e-12);
        EXPECT_NEAR(Hemispherical(Rb, basis, c), v.Rb, 1e-12);
        // One element off the diagonal is sampled per column; the modulo wraps the last column
        // round to row 0. It must be exactly zero, not merely small.
        EXPECT_EQ(Tf[(c + 1) % basis.patchTotal][c], 0.0);
    }
}

TEST_F(MultiLayerBsdfTest, FailedAngularModelIsReportedWithItsTolerances)
{
    SetGlassAngularRoutine([](long, double angle, double, double, double, double, double, double,
                              GlassAngularValues& out) {
        out.k = -2.0;
        // Patches below 30 degrees succeed, so the failure comes partway through the basis and
        // must still end the calculation. The value put into out.k reappears in the message.
        return angle < 30.0;
    });
    DenseMatrix Tf, Tb, Rf, Rb;
    EXPECT_EQ(CalcLayerAngularProperties(Tf, Tb, Rf, Rb, 1, 0.8, 0.8, 0.08, 0.08, QuarterBasis(),
                                         kLayerModeSpecular, 0.5),
              -1);
    EXPECT_TRUE(ui.SawMessageContaining("Error in angular dependence calculation.  Allowable range "
                                        "for K is given as [1.000e-10, 5.000e-04] and K is "
                                        "calculated to be -2.000e+00."));
}

// Compares the engine with the closed formulas for two panes. Specular layers do not mix
// directions, so each patch is a problem of its own with plain numbers instead of matrices.
TEST_F(MultiLayerBsdfTest, TwoSpecularLayersGiveTheNetRadiationResultAtEveryAngle)
{
    MultiLayerBsdfResult result;
    ASSERT_EQ(CalcMultiLayerBsdf({Layer(kBsdfLayerSpecular, 1), Layer(kBsdfLayerSpecular, 2)},
                                 settings, services, result),
              0);
    const AngleBasis& basis = result.basis;
    ASSERT_EQ(basis.patchTotal, 41);
    // One set per wavelength, although the last two wavelengths have equal inputs: a reused result
    // still gets an entry of its own.
    ASSERT_EQ(result.sets.size(), 4u);
    const Glass g1 = GlassOf(1), g2 = GlassOf(2);
    for (const auto& set : result.sets) {
        for (int c = 0; c < basis.patchTotal; ++c) {
            const double theta = basis.GetPatchTheta(c);
            const GlassAngularValues a = AngularOf(g1.T, g1.Rf, g1.Rb, theta);
            const GlassAngularValues b = AngularOf(g2.T, g2.Rf, g2.Rb, theta);
            // Light bouncing between the panes sums to a geometric series with the factor 1 / d.
            // At normal incidence d = 1 - 0.09 * 0.30 = 0.973.
            const double d = 1.0 - a.Rb * b.Rf;
            // Row 0 holds one value per incident patch. At the normal it is 0.8 * 0.45 / 0.973,
            // about 0.370. Both directions give the same value, since each pane transmits equally
            // from either side.
            EXPECT_NEAR((*set->GetMatrix1())[0][c], a.T * b.T / d, 1e-12) << c;
            EXPECT_NEAR((*set->GetMatrix2())[0][c], a.T * b.T / d, 1e-12) << c;
            // The first pane's own reflection plus the light that crosses it twice and is
            // reflected by the second: 0.08 + 0.64 * 0.3 / 0.973, about 0.277 at the normal.
            EXPECT_NEAR((*set->GetMatrix3())[0][c], a.Rf + a.T * a.T * b.Rf / d, 1e-12) << c;
            EXPECT_NEAR((*set->GetMatrix4())[0][c], b.Rb + b.T * b.T * a.Rb / d, 1e-12) << c;
            // Layer absorptances from the fluxes either side of each layer.
            const double a1 = 1 - a.T - a.Rf, a1b = 1 - a.T - a.Rb, a2 = 1 - b.T - b.Rf;
            // The first pane absorbs from the incoming beam at its front and from what the second
            // sends back at its back: 0.12 + 0.11 * 0.24 / 0.973, about 0.147. The second takes
            // about 0.206. With 0.370 transmitted and 0.277 reflected this accounts for all the
            // light.
            EXPECT_NEAR((*set->GetFirstItem(0))[0][c], a1 + a1b * a.T * b.Rf / d, 1e-12);
            EXPECT_NEAR((*set->GetFirstItem(1))[0][c], a2 * a.T / d, 1e-12);
        }
    }
    // The system matrices stay diagonal.
    const DenseMatrix& tf = result.systems[0].matrices.Tf;
    // Exactly zero is expected, as products of diagonal matrices leave nothing to round off the
    // diagonal.
    EXPECT_EQ(tf[3][5], 0.0);
    const GlassAngularValues a = AngularOf(g1.T, g1.Rf, g1.Rb, 0), b = AngularOf(g2.T, g2.Rf, g2.Rb, 0);
    // The spectral results hold the value of the normal patch, here at the first wavelength.
    EXPECT_NEAR(result.T[0], a.T * b.T / (1 - a.Rb * b.Rf), 1e-12);
}

// The array entry: layers given as rows of the spectral block (lower bound 1) calculate as the
// net-radiation result of two panes, the wavelength array ends at the count, and a layer the
// arrays cannot describe is refused with -1.
TEST_F(MultiLayerBsdfTest, TheArrayEntryTakesTheSpectralBlocksRows)
{
    const Glass g1 = GlassOf(1), g2 = GlassOf(2);
    const std::vector<double> points = {0.3, 0.5, 0.9, 2.5};
    // Rows are layers, and columns are wavelengths counted from 1, so each row has one element
    // more than the largest number of wavelengths and element 0 is not used.
    BsdfLayerTable wavelengths(2, std::vector<double>(kMaxBsdfWavelengths + 1, 0.0));
    BsdfLayerTable T = wavelengths, Rf = wavelengths, Rb = wavelengths;
    for (std::size_t j = 0; j < points.size(); ++j) {
        for (std::size_t l = 0; l < 2; ++l)
            wavelengths[l][j + 1] = points[j];
        T[0][j + 1] = g1.T, Rf[0][j + 1] = g1.Rf, Rb[0][j + 1] = g1.Rb;
        T[1][j + 1] = g2.T, Rf[1][j + 1] = g2.Rf, Rb[1][j + 1] = g2.Rb;
    }
    // Starts at a value no run returns, so a count that was not written would show.
    int count = -1;
    std::vector<double> wOut, tOut, rfOut, rbOut;
    BsdfLayerTable absorptances;
    std::vector<std::unique_ptr<WavelengthMatrixSet>> sets;
    std::vector<SystemBsdfResult> systems;
    ASSERT_EQ(CalcMultiLayerBsdfArrays(2, {4, 4}, wavelengths, T, Rf, Rb, {kBsdfLayerSpecular, kBsdfLayerSpecular},
                                       {1, 2}, settings, count, wOut, tOut, rfOut, rbOut, absorptances, sets,
                                       systems),
              0);
    ASSERT_EQ(count, 4);
    ASSERT_EQ(wOut.size(), 5u);  // element 0 unused, then the count's points
    EXPECT_EQ(sets.size(), 4u);
    EXPECT_EQ(systems.size(), 4u);
    const GlassAngularValues a = AngularOf(g1.T, g1.Rf, g1.Rb, 0), b = AngularOf(g2.T, g2.Rf, g2.Rb, 0);
    const double d = 1.0 - a.Rb * b.Rf;
    for (int j = 1; j <= count; ++j) {
        const auto ju = static_cast<std::size_t>(j);
        EXPECT_DOUBLE_EQ(wOut[ju], points[ju - 1]);
        EXPECT_NEAR(tOut[ju], a.T * b.T / d, 1e-12);
        EXPECT_NEAR(rfOut[ju], a.Rf + a.T * a.T * b.Rf / d, 1e-12);
        EXPECT_NEAR(rbOut[ju], b.Rb + b.T * b.T * a.Rb / d, 1e-12);
        // Energy balance of the normal patch: T + Rf + the layers' absorptances.
        EXPECT_NEAR(tOut[ju] + rfOut[ju] + absorptances[0][ju] + absorptances[1][ju], 1.0, 1e-12);
    }
    // A file layer whose shading layer nobody knows.
    EXPECT_EQ(CalcMultiLayerBsdfArrays(2, {4, 4}, wavelengths, T, Rf, Rb, {kBsdfLayerFile, kBsdfLayerSpecular},
                                       {12345, 2}, settings, count, wOut, tOut, rfOut, rbOut, absorptances, sets,
                                       systems),
              -1);
    // The outputs still hold the four wavelengths of the successful run, so these checks show that
    // a refusal empties them instead of leaving old results behind.
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(sets.empty());
}

TEST_F(MultiLayerBsdfTest, EnergyIsConservedForEveryIncidentPatchFromBothSides)
{
    auto device = std::make_unique<FunctionShadeDevice>(77, ScatteringDevice());
    // The slot number is the position of the layer in the stack counted from 0, here the venetian
    // layer; 77 is the device's own ID and plays no part in finding it.
    TheShadeDeviceTable().SetDevice(2, std::move(device));
    const std::vector<BsdfEngineLayer> layers = {Layer(kBsdfLayerSpecular, 1),
                                                 Layer(kBsdfLayerDiffusing, 3),
                                                 Layer(kBsdfLayerVenetian, 3),
                                                 Layer(kBsdfLayerSpecular, 2)};
    MultiLayerBsdfResult result;
    ASSERT_EQ(CalcMultiLayerBsdf(layers, settings, services, result), 0);
    ASSERT_FALSE(result.sets.empty());
    EXPECT_TRUE(result.infrared[2].fromDevice);
    EXPECT_FLOAT_EQ(result.infrared[2].emissivityFront, 0.8f);
    // The second wavelength is 0.5 micrometres, in the visible band.
    const WavelengthMatrixSet& set = *result.sets[1];
    ASSERT_EQ(set.FirstCount(), 4);
    // Light falling on a patch is transmitted, reflected or absorbed in one of the four layers, so
    // the sum must be 1. The first items are the absorptances for light from the front, the second
    // items those for light from the back.
    for (int c = 0; c < result.basis.patchTotal; ++c) {
        double front = (*set.GetMatrix1())[0][c] + (*set.GetMatrix3())[0][c];
        double back = (*set.GetMatrix2())[0][c] + (*set.GetMatrix4())[0][c];
        for (int i = 0; i < 4; ++i) {
            // A sum of 1 could hide a negative absorptance balanced by too large a value
            // elsewhere, so the sign is checked as well.
            EXPECT_GE((*set.GetFirstItem(i))[0][c], 0.0);
            EXPECT_GE((*set.GetSecondItem(i))[0][c], 0.0);
            front += (*set.GetFirstItem(i))[0][c];
            back += (*set.GetSecondItem(i))[0][c];
        }
        EXPECT_NEAR(front, 1.0, 1e-10) << "front, patch " << c;
        EXPECT_NEAR(back, 1.0, 1e-10) << "back, patch " << c;
    }
    // The same balance for the normal-incidence values, which are returned separately from the
    // sets.
    EXPECT_NEAR(result.T[1] + result.Rf[1] + result.absorptance[0][1] + result.absorptance[1][1] +
                    result.absorptance[2][1] + result.absorptance[3][1],
                1.0, 1e-10);
}

TEST_F(MultiLayerBsdfTest, ReversingTheStackSwapsFrontAndBack)
{
    const std::vector<BsdfEngineLayer> forward = {
        Layer(kBsdfLayerSpecular, 1), Layer(kBsdfLayerDiffusing, 3), Layer(kBsdfLayerSpecular, 2)};
    // The order is reversed and each layer is turned round too, so this is the same window seen
    // from the other side. Reversing the order alone would be a different system.
    const std::vector<BsdfEngineLayer> reversed = {Layer(kBsdfLayerSpecular, 2, true),
                                                   Layer(kBsdfLayerDiffusing, 3, true),
                                                   Layer(kBsdfLayerSpecular, 1, true)};
    MultiLayerBsdfResult a, b;
    ASSERT_EQ(CalcMultiLayerBsdf(forward, settings, services, a), 0);
    ASSERT_EQ(CalcMultiLayerBsdf(reversed, settings, services, b), 0);
    const WavelengthMatrixSet& sa = *a.sets[0];
    const WavelengthMatrixSet& sb = *b.sets[0];
    for (int c = 0; c < a.basis.patchTotal; ++c) {
        // What enters one stack from the front enters the other from the back, so front and back
        // results swap places and layer i of three becomes layer 2 - i.
        EXPECT_NEAR((*sa.GetMatrix1())[0][c], (*sb.GetMatrix2())[0][c], 1e-12);
        EXPECT_NEAR((*sa.GetMatrix3())[0][c], (*sb.GetMatrix4())[0][c], 1e-12);
        EXPECT_NEAR((*sa.GetMatrix4())[0][c], (*sb.GetMatrix3())[0][c], 1e-12);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((*sa.GetFirstItem(i))[0][c], (*sb.GetSecondItem(2 - i))[0][c], 1e-12);
    }
    // Whole matrices: the reversed system's Tf is the original's Tb.
    const DenseMatrix& tb = a.systems[0].matrices.Tb;
    const DenseMatrix& tf = b.systems[0].matrices.Tf;
    // ASSERT stops at the first difference; with 41 x 41 elements an EXPECT could print up to 1681
    // failures.
    for (int k = 0; k < a.basis.patchTotal; ++k)
        for (int c = 0; c < a.basis.patchTotal; ++c)
            ASSERT_NEAR(tb[k][c], tf[k][c], 1e-12);
}

TEST_F(MultiLayerBsdfTest, EqualInputsReuseThePreviousWavelength)
{
    int calls = 0;
    TheShadeDeviceTable().SetDevice(1, std::make_unique<FunctionShadeDevice>(5, ScatteringDevice(&calls)));
    BsdfEngineLayer glass = Layer(kBsdfLayerSpecular, 1);
    BsdfEngineLayer shade = Layer(kBsdfLayerWoven, 3);
    // The five wavelengths lie above 0.78 and so in the same band. A change of band would call for
    // a new calculation even with equal values.
    glass.wavelengths = shade.wavelengths = {0.85, 0.9, 1.0, 1.5, 2.0};
    glass.T.assign(5, 0.8), glass.Rf.assign(5, 0.08), glass.Rb.assign(5, 0.09);
    shade.T.assign(5, 0.3), shade.Rf.assign(5, 0.4), shade.Rb.assign(5, 0.4);
    shade.Rf[4] = 0.5; // the last wavelength differs
    MultiLayerBsdfResult result;
    ASSERT_EQ(CalcMultiLayerBsdf({glass, shade}, settings, services, result), 0);
    ASSERT_EQ(result.sets.size(), 5u);
    // One call serves the first four wavelengths, and the changed Rf at the last one causes the
    // second.
    EXPECT_EQ(calls, 2);
    // Exact equality, because the later wavelength takes over the results and does not recompute
    // them.
    EXPECT_EQ(result.T[0], result.T[3]);
    EXPECT_NE(result.Rf[3], result.Rf[4]);
    // The layer rows are reused as well; patch 7 stands for the others.
    EXPECT_EQ((*result.sets[3]->GetFirstItem(1))[0][7], (*result.sets[0]->GetFirstItem(1))[0][7]);
}

TEST_F(MultiLayerBsdfTest, DeviceErrorsNameTheLayerAndTheirReason)
{
    TheShadeDeviceTable().SetDevice(
        0, std::make_unique<FunctionShadeDevice>(
               42, [](const AngleBasis&, const ShadeBandInput&, BsdfMatrixSet&, ShadeInfrared&) {
                   // A code other than 0 means the device failed. It comes back unchanged as the
                   // result of the run.
                   return 212;
               }));
    MultiLayerBsdfResult result;
    EXPECT_EQ(CalcMultiLayerBsdf({Layer(kBsdfLayerVenetian, 3), Layer(kBsdfLayerSpecular, 1)},
                                 settings, services, result),
              212);
    // The message counts layers from 1, so slot 0 is Layer = 1, and it quotes the device's ID, not
    // the glass ID. The band name follows from 0.3 lying below 0.38 micrometres.
    EXPECT_TRUE(ui.SawMessageContaining(
        "Error: Venetian (UV Band) calculation for ID = 42, Layer = 1, Wavelength = 0.300:\n"
        "Invalid blind configuration \u2013 adjacent slats intersect (slat distance too low)."));
    // The failure came at the first wavelength, so no set may be left in the result.
    EXPECT_TRUE(result.sets.empty());

    // A device layer without a device is refused, not calculated with stale matrices.
    TheShadeDeviceTable().Clear();
    EXPECT_EQ(CalcMultiLayerBsdf({Layer(kBsdfLayerPerforated, 3)}, settings, services, result), -1);
    EXPECT_EQ(BsdfDeviceErrorReason(kBsdfLayerWoven, 999), "Known error.");
    EXPECT_EQ(BsdfDeviceErrorReason(kBsdfLayerPerforated, 404), "nvalid shade thickness.");
}

// ---------------------------------------------------------------- the wavelength grid

TEST(BsdfWavelengthGrid, FixedCondensedAndMergedGrids)
{
    BsdfEngineSettings s;
    s.spectralMethod = 1;
    const std::vector<double> fixed = BuildBsdfWavelengthGrid({}, s);
    // Points 0 to 94 reach 2.5 micrometres and point 95 already lies at 5.0, so 95 of the 131
    // points belong to the solar range. Later tests count on that number.
    ASSERT_EQ(fixed.size(), 131u);
    EXPECT_NEAR(fixed[20], 0.400, 1e-9);
    EXPECT_NEAR(fixed[94], 2.500, 1e-9);
    EXPECT_EQ(fixed[95], 5.0);
    EXPECT_NEAR(fixed.back(), 40.0, 1e-9);

    BsdfEngineLayer a, b;
    // The two lists share 0.4, so merging 5 and 6 points gives 10 in ascending order with the
    // shared one kept once.
    a.wavelengths = {0.3, 0.4, 0.5, 0.6, 0.7};
    b.wavelengths = {0.35, 0.4, 0.8, 1.0, 2.0, 2.5};
    s.spectralMethod = 0;
    EXPECT_EQ(BuildBsdfWavelengthGrid({a, b}, s),
              (std::vector<double>{0.3, 0.35, 0.4, 0.5, 0.6, 0.7, 0.8, 1.0, 2.0, 2.5}));
    s.spectralMethod = 2; // ten points merged: more than 4 + 3 + 2
    const std::vector<double> condensed = BuildBsdfWavelengthGrid({a, b}, s);
    // The condensed grid has one point at 0.3, then 0.38 to 0.78 in steps of 0.1, then three equal
    // steps of 1.72 / 3 up to 2.5: nine points in place of ten.
    const std::vector<double> expected = {0.3, 0.38, 0.48, 0.58, 0.68, 0.78, 0.78 + 1.72 / 3,
                                          0.78 + 2 * 1.72 / 3, 2.5};
    ASSERT_EQ(condensed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(condensed[i], expected[i], 1e-12);
    // Single-band mode overrides the spectral method, which is still 2 here. The result is the
    // first two wavelengths of the first layer; the merged list would have begun with 0.3 and
    // 0.35.
    s.singleBand = true;
    EXPECT_EQ(BuildBsdfWavelengthGrid({a, b}, s), (std::vector<double>{0.3, 0.4}));
}

TEST_F(MultiLayerBsdfTest, FixedGridCountsEveryWavelengthUpTo2500nm)
{
    settings.spectralMethod = 1;
    MultiLayerBsdfResult result;
    ASSERT_EQ(CalcMultiLayerBsdf({Layer(kBsdfLayerSpecular, 1)}, settings, services, result), 0);
    // The grid itself goes on to 40 micrometres, but the run stops with the point at 2.5, the
    // 95th.
    ASSERT_EQ(result.wavelengths.size(), 95u);
    EXPECT_NEAR(result.wavelengths.back(), 2.5, 1e-9);
    EXPECT_EQ(result.sets.size(), 95u);
    EXPECT_EQ(result.systems.size(), 95u);
    EXPECT_EQ(result.absorptance[0].size(), 95u);
}

TEST_F(MultiLayerBsdfTest, DataBeyondTheSolarRangeLeaveTheSolarGridAsItIs)
{
    // The same two panes, once with a measurement at 5 micrometres added to one of them: the
    // wavelengths and values up to 2.5 micrometres must not depend on it (the 2.5 point is the
    // end of the solar range in both runs).
    struct Case {
        // Method 0 merges the layers' own four wavelengths and method 1 uses the fixed grid, so
        // the extra point is tried on a grid built from the data and on one that is not.
        int spectralMethod;
        std::size_t count;
    };
    for (const Case c : {Case{0, 4}, Case{1, 95}}) {
        SCOPED_TRACE(c.spectralMethod);
        settings.spectralMethod = c.spectralMethod;
        BsdfEngineLayer extended = Layer(kBsdfLayerSpecular, 2);
        extended.wavelengths.push_back(5.0);
        extended.T.push_back(0.0);
        extended.Rf.push_back(0.1);
        extended.Rb.push_back(0.1);
        MultiLayerBsdfResult plain, beyond;
        ASSERT_EQ(CalcMultiLayerBsdf({Layer(kBsdfLayerSpecular, 1), Layer(kBsdfLayerSpecular, 2)}, settings, services,
                                     plain),
                  0);
        ASSERT_EQ(CalcMultiLayerBsdf({Layer(kBsdfLayerSpecular, 1), extended}, settings, services, beyond), 0);
        ASSERT_EQ(plain.wavelengths.size(), c.count);
        // Exact comparisons: the extra point must not shift a wavelength or change an interpolated
        // value by even a rounding error.
        EXPECT_EQ(beyond.wavelengths, plain.wavelengths);
        EXPECT_NEAR(plain.wavelengths.back(), 2.5, 1e-9);
        EXPECT_EQ(beyond.T, plain.T);
        EXPECT_EQ(beyond.absorptance, plain.absorptance);
    }
}

TEST(BsdfWavelengthGrid, SpectralValuesOnTheGrid)
{
    const std::vector<double> w = {0.4, 0.5, 0.6};
    const std::vector<double> v = {0.2, 0.4, 0.3};
    EXPECT_EQ(InterpolateSpectralValue(w, v, 0.39), 0.0);       // below the data
    EXPECT_EQ(InterpolateSpectralValue(w, v, 0.4 - 5e-6), 0.2); // within the tolerance
    EXPECT_EQ(InterpolateSpectralValue(w, v, 0.5), 0.4);
    // Between two points the value is linear: halfway from 0.2 to 0.4 is 0.3, and halfway from 0.4
    // down to 0.3 is 0.35.
    EXPECT_NEAR(InterpolateSpectralValue(w, v, 0.45), 0.3, 1e-12);
    EXPECT_NEAR(InterpolateSpectralValue(w, v, 0.55), 0.35, 1e-12);
    EXPECT_EQ(InterpolateSpectralValue(w, v, 2.0), 0.3); // above: the last value carries on

    // Band 1 is the visible range with both of its ends included, band 0 lies above it and band 3,
    // the ultraviolet, below.
    EXPECT_EQ(BsdfBandOfWavelength(0.38), 1);
    EXPECT_EQ(BsdfBandOfWavelength(0.78), 1);
    EXPECT_EQ(BsdfBandOfWavelength(0.7801), 0);
    EXPECT_EQ(BsdfBandOfWavelength(0.3799), 3);
}

TEST(BsdfWavelengthGrid, BsdfFileWavelengthsTakeTheNearerOrTheMean)
{
    const std::vector<double> w = {0.38, 0.78, 0.79, 2.5};
    // The expected pick: two indices into w and the weight of the upper one. There is no sliding
    // interpolation: the weight is 0 when g is nearer the lower point, 1 when nearer the upper and
    // 0.5 exactly between, as 0.58 is between 0.38 and 0.78.
    struct Case {
        double g;
        int lower;
        int upper;
        double weight;
    } cases[] = {
        {0.30, -1, -1, 0.0}, // below the data and under 0.38
        {0.38, 0, 0, 0.0},   {0.50, 0, 1, 0.0}, {0.58, 0, 1, 0.5}, // midpoint: the mean
        {0.70, 0, 1, 1.0},   {0.785, 1, 2, 0.5}, {2.5, 3, 3, 0.0},
    };
    for (const Case& c : cases) {
        const BsdfGridPick pick = PickBsdfWavelength(w, c.g);
        EXPECT_EQ(pick.lower, c.lower) << c.g;
        // A lower index of -1 means that no point applies, so the other two members are not looked
        // at.
        if (c.lower >= 0) {
            EXPECT_EQ(pick.upper, c.upper) << c.g;
            EXPECT_EQ(pick.weight, c.weight) << c.g;
        }
    }
    EXPECT_EQ(PickBsdfWavelength({0.5, 0.6}, 0.45).lower, 0); // below, at or above 0.38: first
    EXPECT_EQ(PickBsdfWavelength({0.5, 0.6}, 2.0).lower, 1);  // above, up to 2.5: last
    EXPECT_EQ(PickBsdfWavelength({0.5, 0.6}, 3.0).lower, -1); // beyond 2.5: 0
}

TEST(BsdfWavelengthGrid, AnElementTakesTheValueOfThePick)
{
    const std::vector<double> w = {0.5, 0.6, 0.9};
    const std::vector<double> v = {0.2, 0.4, 0.7};
    // At 0.52 the nearer point gives 0.2, where linear interpolation would give 0.24. At 0.55 and
    // 0.75, the midpoints, the mean is taken: 0.3 and 0.55.
    const struct {
        double g;
        double value;
    } cases[] = {
        {0.30, 0.0}, {0.45, 0.2}, {0.5, 0.2}, {0.52, 0.2}, {0.55, 0.3}, {0.58, 0.4},
        {0.75, 0.55}, {0.9, 0.7}, {2.0, 0.7}, {2.6, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(InterpolateBsdfElement(w, v, c.g), c.value, 1e-12) << c.g;
    // Without data the value is zero, the same as outside the range.
    EXPECT_EQ(InterpolateBsdfElement({}, {}, 0.5), 0.0);
}

} // namespace

namespace {

TEST_F(MultiLayerBsdfTest, SingleBandRunsSolarThenVisibleWithoutReuse)
{
    // The device keeps a copy of each request, so the test can look at what the engine passed in
    // and how often it asked.
    std::vector<ShadeBandInput> requests;
    TheShadeDeviceTable().SetDevice(
        1, std::make_unique<FunctionShadeDevice>(
               3, [&requests](const AngleBasis& basis, const ShadeBandInput& in,
                              BsdfMatrixSet& out, ShadeInfrared& ir) {
                   requests.push_back(in);
                   // The matrices come from the ordinary scattering device, so the run can finish
                   // and nothing but the recording is added.
                   return ScatteringDevice()(basis, in, out, ir);
               }));
    // The emissivity is set in the table for the layer's slot and must arrive in the request to
    // the device.
    TheShadeDeviceTable().SetFrontEmissivity(1, 0.9f);
    BsdfEngineLayer glass = Layer(kBsdfLayerSpecular, 1);
    BsdfEngineLayer blind = Layer(kBsdfLayerVenetianVertical, 3);
    for (BsdfEngineLayer* layer : {&glass, &blind}) {
        layer->wavelengths = {0.4, 0.5};
        layer->T = {layer->T[0], layer->T[0]}; // the same values in both bands
        // The resized lists keep their first two entries, which are equal, so the two bands differ
        // in nothing but the band.
        layer->Rf.resize(2);
        layer->Rb.resize(2);
    }
    settings.singleBand = true;
    MultiLayerBsdfResult result;
    ASSERT_EQ(CalcMultiLayerBsdf({glass, blind}, settings, services, result), 0);
    ASSERT_EQ(requests.size(), 2u); // equal inputs, yet both bands are calculated
    // In this mode the band goes by the position in the list: the first entry is solar (0) and the
    // second visible (1), although 0.4 and 0.5 both lie in the visible range.
    EXPECT_EQ(requests[0].band, 0);
    EXPECT_EQ(requests[1].band, 1);
    // A vertical venetian is passed to the device with its orientation turned by 90 degrees.
    EXPECT_EQ(requests[0].orientationOffset, 90.0);
    EXPECT_FLOAT_EQ(requests[0].emissivityFront, 0.9f);
    EXPECT_EQ(result.wavelengths, (std::vector<double>{0.4, 0.5}));
}

TEST_F(MultiLayerBsdfTest, FacingMirrorsAreRefusedInsteadOfGivingHugeNumbers)
{
    SetGlassAngularRoutine([](long, double, double, double, double, double, double, double,
                              GlassAngularValues& out) {
        // Both panes reflect everything and transmit nothing, so the bounce between them has the
        // denominator 1 - 1 * 1 = 0 and its sum does not converge.
        out = {0.0, 1.0, 1.0, 1e-6};
        return true;
    });
    MultiLayerBsdfResult result;
    EXPECT_EQ(CalcMultiLayerBsdf({Layer(kBsdfLayerSpecular, 1), Layer(kBsdfLayerSpecular, 2)},
                                 settings, services, result),
              -1);
    EXPECT_TRUE(ui.SawMessageContaining("has no finite solution"));
}

TEST_F(MultiLayerBsdfTest, DebugModeWritesTheRawDataFile)
{
    settings.debugMode = true;
    settings.debugFolder = (TestFolder() / "debug").string();
    // The folder is created before the run, so that the data file can be opened in it.
    std::filesystem::create_directories(settings.debugFolder);
    MultiLayerBsdfResult result;
    ASSERT_EQ(CalcMultiLayerBsdf({Layer(kBsdfLayerSpecular, 1), Layer(kBsdfLayerDiffusing, 2)},
                                 settings, services, result),
              0);
    const std::string text = ReadTestFile(settings.debugFolder + "/RawData.csv");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the first block's heading.
    EXPECT_EQ(text.rfind("WL = 0.300000\nLayer\\Angle,1,2,", 0), 0u);
    EXPECT_NE(text.find(",41\ndh_ft_n \n1,"), std::string::npos);
    EXPECT_NE(text.find("\nd_fa_ns \n"), std::string::npos);
    // One block per calculated wavelength: 2.5 has the inputs and band of 0.9 and reuses its
    // results.
    EXPECT_NE(text.find("WL = 0.900000\n"), std::string::npos);
    EXPECT_EQ(text.find("WL = 2.500000\n"), std::string::npos);
}

TEST(BsdfLayerAbsorptance, OverfullLayersAreRescaled)
{
    std::vector<double> T = {0.5, 0.7, std::nan("")}, R = {0.3, 0.5, 0.2}, a;
    // The absorptance is what T and R leave of 1, and the inputs are corrected in place. In the
    // second entry 0.7 + 0.5 = 1.2 is more than the light there is, so both are divided by 1.2 and
    // nothing is absorbed. The entry that is not a number yields an absorptance of 0.
    CalcLayerAbsorptance(T, R, a);
    EXPECT_NEAR(a[0], 0.2, 1e-15);
    EXPECT_EQ(a[1], 0.0);
    EXPECT_NEAR(T[1] + R[1], 1.0, 1e-15);
    EXPECT_NEAR(T[1], 0.7 / 1.2, 1e-15);
    EXPECT_EQ(a[2], 0.0);
}

} // namespace

namespace {

// A device whose matrices depend only on its inputs, counting its calls.
class CountingInputsDevice : public ShadeDevice {
public:
    explicit CountingInputsDevice(int* calls) : calls_(calls), calc_(ScatteringDevice(calls)) {}
    long DeviceId() const override { return 9; }
    int CalcBand(const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out) override
    {
        // The infrared values are stored as a by-product of the band calculation, so the getters
        // below return the device's figures only after a call of this method.
        return calc_(basis, in, out, ir_);
    }
    float InfraredTransmittance() const override { return ir_.transmittance; }
    float EmissivityFront() const override { return ir_.emissivityFront; }
    float EmissivityBack() const override { return ir_.emissivityBack; }
    // This promise lets a run keep the matrices and use them again for equal inputs. It holds
    // because the calculation reads nothing but the basis and the band's inputs.
    bool DependsOnInputsOnly() const override { return true; }

private:
    int* calls_;
    FunctionShadeDevice::Calculation calc_;
    ShadeInfrared ir_;
};

// Every value of two runs: exactly equal for tolerance 0, else within the relative tolerance.
void ExpectSameResults(const MultiLayerBsdfResult& a, const MultiLayerBsdfResult& b, double tolerance,
                       const std::string& what)
{
    SCOPED_TRACE(what);
    auto near = [&](double x, double y) {
        if (tolerance == 0.0)
            return x == y;
        // The difference is measured against the larger of the two values. The second condition
        // accepts values that are both practically zero, for which a relative measure says
        // nothing.
        return std::abs(x - y) <= tolerance * std::max(std::abs(x), std::abs(y)) || std::abs(x - y) < 1e-300;
    };
    auto matrices = [&](const DenseMatrix& x, const DenseMatrix& y) {
        // The shapes are compared first, since the loops would otherwise read beyond the smaller
        // matrix.
        if (x.Rows() != y.Rows() || x.Columns() != y.Columns())
            return false;
        for (int r = 0; r < x.Rows(); ++r)
            for (int c = 0; c < x.Columns(); ++c)
                if (!near(x[r][c], y[r][c]))
                    return false;
        return true;
    };
    // The ASSERTs here guard the indexing below. When one fails it leaves this helper only, and
    // the calling test goes on.
    ASSERT_EQ(a.wavelengths, b.wavelengths);
    ASSERT_EQ(a.sets.size(), b.sets.size());
    for (std::size_t j = 0; j < a.wavelengths.size(); ++j) {
        SCOPED_TRACE("wavelength " + std::to_string(a.wavelengths[j]));
        EXPECT_TRUE(near(a.T[j], b.T[j])) << a.T[j] << " " << b.T[j];
        EXPECT_TRUE(near(a.Rf[j], b.Rf[j]));
        EXPECT_TRUE(near(a.Rb[j], b.Rb[j]));
        for (std::size_t i = 0; i < a.absorptance.size(); ++i)
            EXPECT_TRUE(near(a.absorptance[i][j], b.absorptance[i][j]));
        const BsdfMatrixSet& x = a.systems[j].matrices;
        const BsdfMatrixSet& y = b.systems[j].matrices;
        EXPECT_TRUE(matrices(x.Tf, y.Tf) && matrices(x.Tb, y.Tb) && matrices(x.Rf, y.Rf) &&
                    matrices(x.Rb, y.Rb));
        const WavelengthMatrixSet& s = *a.sets[j];
        const WavelengthMatrixSet& t = *b.sets[j];
        // Where bands repeat their matrices are shared or copied, but each set must still carry
        // its own wavelength.
        EXPECT_EQ(s.Wavelength(), t.Wavelength());
        ASSERT_EQ(s.FirstCount(), t.FirstCount());
        for (int i = 0; i < s.FirstCount(); ++i)
            EXPECT_TRUE(matrices(*s.GetFirstItem(i), *t.GetFirstItem(i)) &&
                        matrices(*s.GetSecondItem(i), *t.GetSecondItem(i)));
        EXPECT_TRUE(matrices(*s.GetMatrix1(), *t.GetMatrix1()) && matrices(*s.GetMatrix2(), *t.GetMatrix2()) &&
                    matrices(*s.GetMatrix3(), *t.GetMatrix3()) && matrices(*s.GetMatrix4(), *t.GetMatrix4()));
    }
}

} // namespace

TEST_F(MultiLayerBsdfTest, ThreadsAndDiagonalShortcutsLeaveEveryResultAsTheOneThreadFullRun)
{
    // Twelve wavelengths (more than a chunk of bands), with spectral glass, a switchable glass
    // in a dark state and layers that repeat their inputs.
    const std::vector<double> grid = {0.3, 0.35, 0.4, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9, 1.2, 1.8, 2.5};
    // Both the transmittance and the back reflectance change with the wavelength unless the slope
    // is 0, so neighbouring bands have different inputs.
    auto spectral = [&](int kind, long id, double slope) {
        return SpectralLayer(kind, id, grid, slope, true, 0.1 * slope);
    };
    // The shade has flat spectra, so within a band its inputs are the same at each wavelength. The
    // number of device calls expected at the end rests on this.
    auto shade = [&](int kind) {
        BsdfEngineLayer layer = Layer(kind, 3);
        layer.wavelengths = {0.3, 2.5};
        layer.T = {0.3, 0.3}, layer.Rf = {0.4, 0.4}, layer.Rb = {0.35, 0.35};
        return layer;
    };
    struct Case {
        const char* name;
        std::vector<BsdfEngineLayer> layers;
        // Indices into layers, counted from 0, where the test installs a device.
        std::vector<int> devices; // the layers a shade device calculates
    };
    const std::vector<Case> cases = {
        {"plain triple", {spectral(kBsdfLayerSpecular, 1, 0.2), Layer(kBsdfLayerSpecular, 2),
                          spectral(kBsdfLayerSpecular, 3, -0.3)}, {}},
        {"shaded double", {spectral(kBsdfLayerSpecular, 1, 0.2), spectral(kBsdfLayerSpecular, 2, 0.1),
                           shade(kBsdfLayerVenetian)}, {2}},
        {"dark switchable with a diffuser",
         {spectral(kBsdfLayerSpecular, 2, -0.6), Layer(kBsdfLayerDiffusing, 1),
          spectral(kBsdfLayerSpecular, 1, 0.3)}, {}},
        {"outdoor shade before a double", {shade(kBsdfLayerVenetian), spectral(kBsdfLayerSpecular, 1, 0.2),
                                           spectral(kBsdfLayerSpecular, 3, -0.3)}, {0}},
        {"shade between the glasses of a triple",
         {spectral(kBsdfLayerSpecular, 1, 0.2), shade(kBsdfLayerVenetian), spectral(kBsdfLayerSpecular, 2, 0.1),
          spectral(kBsdfLayerSpecular, 3, -0.3)}, {1}},
        {"shades on both sides", {shade(kBsdfLayerVenetian), spectral(kBsdfLayerSpecular, 2, 0.1),
                                  shade(kBsdfLayerVenetian)}, {0, 2}},
        {"grey double with a shade: bands repeat", {spectral(kBsdfLayerSpecular, 1, 0.0), spectral(kBsdfLayerSpecular, 2, 0.0),
                                                    shade(kBsdfLayerVenetian)}, {2}},
    };
    for (const Case& c : cases) {
        // The devices of one case share this counter, which is read after the last run of the
        // case.
        int calls = 0;
        TheShadeDeviceTable().Clear();
        for (int layer : c.devices)
            TheShadeDeviceTable().SetDevice(layer, std::make_unique<CountingInputsDevice>(&calls));
        settings.threads = 1;
        // The reference multiplies whole matrices on one thread. It makes no use of the fact that
        // specular layers are diagonal, so it can judge the shortcuts.
        settings.fullProducts = true;
        MultiLayerBsdfResult reference;
        ASSERT_EQ(CalcMultiLayerBsdf(c.layers, settings, services, reference), 0) << c.name;
        ASSERT_EQ(reference.sets.size(), grid.size());
        settings.fullProducts = false;
        MultiLayerBsdfResult one;
        ASSERT_EQ(CalcMultiLayerBsdf(c.layers, settings, services, one), 0);
        // The shortcuts add up fewer terms and may round differently, hence a tolerance here,
        // while the runs on different thread counts below must be equal.
        ExpectSameResults(reference, one, 1e-9, std::string(c.name) + ": diagonal shortcuts");
        // The baseline build of the matrix kernels gives the same results to rounding error.
        if (WideDenseKernels()) {
            // The choice of kernels is global, so it is changed just for this one run.
            SetActiveDenseKernels(BaselineDenseKernels());
            MultiLayerBsdfResult baseline;
            const int rc = CalcMultiLayerBsdf(c.layers, settings, services, baseline);
            // The wide kernels are put back before the result code is checked, since a failing
            // ASSERT would leave the test with the baseline kernels still active.
            SetActiveDenseKernels(*WideDenseKernels());
            ASSERT_EQ(rc, 0);
            ExpectSameResults(one, baseline, 1e-9, std::string(c.name) + ": baseline kernels");
        }
        for (int threads : {2, 3, 8}) {
            settings.threads = threads;
            MultiLayerBsdfResult many;
            ASSERT_EQ(CalcMultiLayerBsdf(c.layers, settings, services, many), 0);
            // Tolerance 0: the number of threads may decide who calculates a band, but not the
            // order in which numbers are added within it.
            ExpectSameResults(one, many, 0.0, std::string(c.name) + ": " + std::to_string(threads) + " threads");
        }
        // A run handing its system matrices to a sink keeps none and hands over the same ones,
        // in wavelength order (two threads: fewer band slots than bands).
        settings.threads = 2;
        std::vector<std::pair<std::size_t, double>> handed;
        MultiLayerBsdfResult sunk;
        // A copy of the services, so the sink, which refers to local variables of this loop, does
        // not stay behind in the fixture.
        BsdfEngineServices sinking = services;
        sinking.systemSink = [&](std::size_t index, double wavelength, const BsdfMatrixSet& m) {
            handed.emplace_back(index, wavelength);
            // Inside the lambda ASSERT returns from the lambda only; here it protects the indexing
            // on the next line.
            ASSERT_LT(index, one.systems.size());
            const BsdfMatrixSet& x = one.systems[index].matrices;
            // Pointers to members let one loop compare the same matrix of both sets for each of
            // the four.
            for (auto member : {&BsdfMatrixSet::Tf, &BsdfMatrixSet::Tb, &BsdfMatrixSet::Rf, &BsdfMatrixSet::Rb}) {
                const DenseMatrix& a = x.*member;
                const DenseMatrix& b = m.*member;
                ASSERT_TRUE(a.Rows() == b.Rows() && a.Columns() == b.Columns());
                EXPECT_TRUE(std::equal(a.Data(), a.Data() + a.Rows() * a.Columns(), b.Data()))
                    << c.name << " at " << wavelength;
            }
        };
        ASSERT_EQ(CalcMultiLayerBsdf(c.layers, settings, sinking, sunk), 0);
        // With a sink the matrices are handed over and not kept, which is what saves the memory in
        // long runs.
        EXPECT_TRUE(sunk.systems.empty());
        ASSERT_EQ(handed.size(), grid.size());
        // Each wavelength must arrive exactly once and in ascending order, even though two threads
        // may finish the bands in another order.
        for (std::size_t j = 0; j < grid.size(); ++j)
            EXPECT_EQ(handed[j], std::make_pair(j, grid[j]));
        for (int layer : c.devices) {
            const auto l = static_cast<std::size_t>(layer);
            EXPECT_TRUE(one.infrared[l].fromDevice);
            EXPECT_FLOAT_EQ(one.infrared[l].emissivityFront, 0.8f);
        }
        // One call per band whose inputs it has not seen (solar, visible and UV), in each of the
        // six runs (seven with the baseline kernels' run).
        const int runs = WideDenseKernels() ? 7 : 6;
        // With two shades and seven runs this is 7 * 3 * 2 = 42 calls, against 12 wavelengths x 14
        // = 168 if each band asked its devices.
        EXPECT_EQ(calls, runs * 3 * static_cast<int>(c.devices.size())) << c.name;
    }
}

// A device calculated once per set of inputs gives every band the numbers of a device called
// at every band: its kept matrices and their hemispherical values, here for a shade whose
// reflectance overfills its columns (the layer's values rescaled), indoors, between the glasses
// and outdoors, on one thread and three.
TEST_F(MultiLayerBsdfTest, ADeviceKeptForItsInputsGivesTheNumbersOfACallPerBand)
{
    const std::vector<double> grid = {0.3, 0.35, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.2, 2.5};
    auto glass = [&](long id, double slope) {
        return SpectralLayer(kBsdfLayerSpecular, id, grid, slope, true, 0.1 * slope);
    };
    // Rf 0.9: 0.72 of diffuse reflectance besides 0.55 of transmittance at the normal patch.
    BsdfEngineLayer shade = Layer(kBsdfLayerVenetian, 3);
    shade.wavelengths = {0.3, 2.5};
    // Straight and spread transmission come to 0.55 at the normal patch, and 0.8 * 0.9 = 0.72 is
    // reflected on top. The sum of 1.27 is more than the incoming light, which forces the
    // rescaling.
    shade.T = {0.3, 0.3}, shade.Rf = {0.9, 0.9}, shade.Rb = {0.35, 0.35};
    struct Case {
        const char* name;
        std::vector<BsdfEngineLayer> layers;
        int device;
    };
    const std::vector<Case> cases = {
        {"indoor shade", {glass(1, 0.2), glass(2, 0.1), glass(3, -0.3), shade}, 3},
        {"shade between the glasses", {glass(1, 0.2), shade, glass(2, 0.1), glass(3, -0.3)}, 1},
        {"outdoor shade", {shade, glass(2, 0.1), glass(3, -0.3)}, 0},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 3}) {
            const std::string what = std::string(c.name) + ", " + std::to_string(threads) + " threads";
            settings.threads = threads;
            int everyBand = 0, kept = 0;
            TheShadeDeviceTable().Clear();
            // This kind of device does not promise to depend on its inputs alone, so it is asked
            // again at each band that is calculated.
            TheShadeDeviceTable().SetDevice(c.device,
                                            std::make_unique<FunctionShadeDevice>(9, ScatteringDevice(&everyBand)));
            MultiLayerBsdfResult reference;
            ASSERT_EQ(CalcMultiLayerBsdf(c.layers, settings, services, reference), 0) << what;
            TheShadeDeviceTable().Clear();
            TheShadeDeviceTable().SetDevice(c.device, std::make_unique<CountingInputsDevice>(&kept));
            MultiLayerBsdfResult result;
            ASSERT_EQ(CalcMultiLayerBsdf(c.layers, settings, services, result), 0) << what;
            // The glasses change at each wavelength, so no band can take over the previous one as
            // a whole, and the count equals the number of wavelengths.
            EXPECT_EQ(everyBand, static_cast<int>(grid.size())) << what;
            EXPECT_EQ(kept, 3) << what; // UV, visible and solar
            ExpectSameResults(reference, result, 0.0, what);
        }
    }
}

TEST_F(MultiLayerBsdfTest, StackErrorOfAnEarlyBandStopsTheRunThereOnEveryThreadCount)
{
    // Facing mirrors from 0.5 micrometres on: the run keeps the bands before the first of them.
    SetGlassAngularRoutine([](long, double, double wavelength, double T0, double Rf0, double Rb0, double,
                              double, GlassAngularValues& out) {
        // Below 0.5 micrometres the panes keep their normal values at each angle; from there on
        // they become perfect mirrors, for which the stack has no solution.
        out = wavelength >= 0.5 ? GlassAngularValues{0.0, 1.0, 1.0, 1e-6} : GlassAngularValues{T0, Rf0, Rb0, 1e-6};
        return true;
    });
    BsdfEngineLayer a = Layer(kBsdfLayerSpecular, 1);
    a.wavelengths = {0.3, 0.35, 0.4, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    a.T.assign(10, 0.8), a.Rf.assign(10, 0.08), a.Rb.assign(10, 0.09);
    // Different values in the second and fourth band keep the good bands from simply repeating one
    // another, so there is real work before the failure.
    a.T[1] = 0.7;
    a.T[3] = 0.75;
    for (int threads : {1, 4}) {
        settings.threads = threads;
        // Messages pile up in the fixture's ui, so they are cleared before each run for the count
        // below to refer to that run alone.
        ui.Clear();
        MultiLayerBsdfResult result;
        EXPECT_EQ(CalcMultiLayerBsdf({a, a}, settings, services, result), -1);
        EXPECT_EQ(result.wavelengths, (std::vector<double>{0.3, 0.35, 0.4, 0.45})) << threads;
        const std::vector<std::string> messages = ui.Messages();
        // The bands from 0.6 on would fail as well, and on four threads some may already be under
        // way, but one message is all that may appear.
        ASSERT_EQ(messages.size(), 1u) << threads;
        EXPECT_NE(messages[0].find("at wavelength 0.500"), std::string::npos) << messages[0];
    }
}

// Bands that fail in several places and in several ways: glasses that face each other as
// mirrors (no stack solution), a shade device that refuses its inputs and a glass whose angular
// model fails (both at their preparation). Whatever the thread count, the run stops at the
// first failing band in wavelength order with its code and its messages alone, keeping the
// bands before it; what later bands would have said is never shown.
TEST_F(MultiLayerBsdfTest, TheFirstFailingBandAloneIsReportedOnEveryThreadCount)
{
    std::vector<double> grid;
    for (int k = 0; k < 30; ++k)
        grid.push_back(0.3 + 0.05 * k);
    struct Case {
        const char* name;
        // Indices into the grid of 30 bands, which is spaced by 0.05 micrometres: band 7 lies at
        // 0.65.
        std::vector<int> mirrors, device, model; // the failing bands of each kind
        int first;                               // the band that stops the run
        int rc;
        std::size_t messages; // the glass model's failure says why, then where
    };
    const std::vector<Case> cases = {
        {"a stack failure before the device's", {5}, {9, 14}, {}, 5, -1, 1},
        {"a stack failure before the glass model's", {3, 4}, {}, {6, 20}, 3, -1, 1},
        {"the device's failure before stack failures", {10, 11, 22}, {7}, {}, 7, 211, 1},
        {"the glass model's failure before the device's", {}, {12, 25}, {2}, 2, -1, 2},
        {"stack failures only", {8, 13, 21}, {}, {}, 8, -1, 1},
        {"the first band's stack, every kind after it", {0, 17}, {1, 5}, {3}, 0, -1, 1},
        {"the device's failures only, the last band among them", {}, {16, 18, 29}, {}, 16, 211, 1},
    };
    // Turns a wavelength back into the question whether it belongs to a listed band. The
    // comparison has a tolerance far below the spacing, so rounding on the way through the engine
    // does no harm.
    const auto at = [&](const std::vector<int>& bands, double w) {
        return std::any_of(bands.begin(), bands.end(),
                           [&](int b) { return std::abs(grid[static_cast<std::size_t>(b)] - w) < 1e-9; });
    };
    const std::vector<BsdfEngineLayer> layers = {
        SpectralLayer(kBsdfLayerSpecular, 1, grid, 0.2, true, 0.02),
        SpectralLayer(kBsdfLayerSpecular, 2, grid, -0.1, true, 0.01),
        SpectralLayer(kBsdfLayerVenetian, 3, grid, 0.3, true, 0.0)};
    for (const Case& c : cases) {
        // The routine refers to the current case, so it is installed anew for each one and
        // replaces the one that refers to the case before.
        SetGlassAngularRoutine([&](long, double angle, double w, double T0, double Rf0, double Rb0, double,
                                   double, GlassAngularValues& out) {
            if (at(c.model, w)) {
                out = {0.0, 0.0, 0.0, -1.0};
                // A glass model that fails leads to -1, the same code as a stack without a
                // solution; the two messages tell it apart.
                return false;
            }
            // Both panes use this routine, so in a mirror band they face each other and it is the
            // stack solution that fails, after the layers were prepared without error.
            out = at(c.mirrors, w) ? GlassAngularValues{0.0, 1.0, 1.0, 1e-6} : AngularOf(T0, Rf0, Rb0, angle);
            return true;
        });
        const FunctionShadeDevice::Calculation scattering = ScatteringDevice();
        TheShadeDeviceTable().Clear();
        TheShadeDeviceTable().SetDevice(
            2, std::make_unique<FunctionShadeDevice>(
                   7, [&](const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out, ShadeInfrared& ir) {
                       // The device's own code 211 becomes the result of the run, which tells its
                       // failures from the others.
                       return at(c.device, in.wavelength) ? 211 : scattering(basis, in, out, ir);
                   }));
        MultiLayerBsdfResult one;
        std::vector<std::string> oneMessages;
        for (int threads : {1, 2, 8}) {
            const std::string what = std::string(c.name) + ", " + std::to_string(threads) + " threads";
            settings.threads = threads;
            ui.Clear();
            MultiLayerBsdfResult result;
            EXPECT_EQ(CalcMultiLayerBsdf(layers, settings, services, result), c.rc) << what;
            const std::vector<std::string> messages = ui.Messages();
            ASSERT_EQ(messages.size(), c.messages) << what << ": " << ::testing::PrintToString(messages);
            // The bands before the failing one are kept, so the index of the first failure is also
            // the number of results. In the case that fails at band 0 nothing remains.
            ASSERT_EQ(result.wavelengths.size(), static_cast<std::size_t>(c.first)) << what;
            char wavelength[32];
            std::snprintf(wavelength, sizeof wavelength, "%.3f", grid[static_cast<std::size_t>(c.first)]);
            // The last message is the one that says where the run stopped, so the wavelength is
            // looked for there; for band 7 the text is 0.650.
            EXPECT_NE(messages.back().find(wavelength), std::string::npos) << what << ": " << messages.back();
            // The run on one thread comes first and becomes the reference for the other two, for
            // its messages as well as its numbers.
            if (threads == 1) {
                one = std::move(result);
                oneMessages = messages;
                continue;
            }
            EXPECT_EQ(messages, oneMessages) << what;
            ExpectSameResults(one, result, 0.0, what);
        }
    }
}

// A sink that takes the system matrices in parts on the run's threads gets, element by
// element, the sums a sink on one thread forms: every part every wavelength once, in wavelength
// order, never two calls of one part at a time, also with long stretches of repeated bands
// (more than the run's band slots) and on fewer threads than parts.
TEST_F(MultiLayerBsdfTest, ASinkInPartsSumsWhatTheOneThreadSinkSums)
{
    // Sixty points from 0.3 to 2.5 micrometres, about 0.037 apart.
    std::vector<double> grid;
    for (int k = 0; k < 60; ++k)
        grid.push_back(0.3 + 2.2 * k / 59.0);
    // Glass whose spectrum is flat from 0.9 micrometres on (or only between 0.9 and 1.6): the
    // bands there repeat the first of them.
    auto glass = [&](long id, double slope, double flatUpTo) {
        BsdfEngineLayer layer = SpectralLayer(kBsdfLayerSpecular, id, grid, slope, true, 0.0);
        // Each value in the flat stretch is set to that of the first point from 0.9 on, which is
        // point 17. Flat to the end, points 17 to 59 are 43 equal bands in a row; flat up to 1.6
        // they are points 17 to 34, after which the spectrum changes again.
        for (std::size_t k = 0; k < grid.size(); ++k)
            if (grid[k] >= 0.9 && grid[k] <= flatUpTo)
                layer.T[k] = layer.T[static_cast<std::size_t>(std::find_if(grid.begin(), grid.end(),
                                                                          [](double w) { return w >= 0.9; }) -
                                                             grid.begin())];
        return layer;
    };
    BsdfEngineLayer shade = Layer(kBsdfLayerVenetian, 3);
    shade.wavelengths = {0.3, 2.5};
    shade.T = {0.3, 0.3}, shade.Rf = {0.4, 0.4}, shade.Rb = {0.35, 0.35};
    struct Sums {
        std::vector<double> of[4];
    };
    // The weights differ from band to band and most are not exact in binary, so a sum formed in
    // another order would come out with other last digits. The exact comparison at the end thereby
    // tests the order too.
    const auto weight = [](std::size_t index) { return 1.0 / (3.0 + static_cast<double>(index)); };
    const auto add = [&](Sums& sums, std::size_t index, const BsdfMatrixSet& m, int part, int parts) {
        const DenseMatrix* members[4] = {&m.Tf, &m.Tb, &m.Rf, &m.Rb};
        for (int d = 0; d < 4; ++d) {
            const auto size = static_cast<std::size_t>(members[d]->Rows() * members[d]->Columns());
            std::vector<double>& to = sums.of[d];
            // Sizes the array on first use. In the run with parts it has its full size before the
            // first addition, so this changes nothing while other threads write to the same array.
            to.resize(size, 0.0);
            // The end of one part is computed like the start of the next, so the parts meet
            // without gap or overlap. For 1681 elements in 3 parts the bounds are 0, 560, 1120 and
            // 1681.
            const std::size_t begin = size * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
            const std::size_t end = size * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
            for (std::size_t k = begin; k < end; ++k)
                to[k] += weight(index) * members[d]->Data()[k];
        }
    };
    for (const double flatUpTo : {2.5, 1.6}) {
        const std::vector<BsdfEngineLayer> layers = {glass(1, 0.2, flatUpTo), glass(2, -0.1, flatUpTo), shade};
        TheShadeDeviceTable().Clear();
        TheShadeDeviceTable().SetDevice(2, std::make_unique<FunctionShadeDevice>(9, ScatteringDevice()));
        settings.threads = 1;
        Sums one;
        BsdfEngineServices whole = services;
        // The reference takes the whole matrix as part 0 of 1, so both ways of summing run through
        // the same code.
        whole.systemSink = [&](std::size_t index, double, const BsdfMatrixSet& m) { add(one, index, m, 0, 1); };
        MultiLayerBsdfResult reference;
        ASSERT_EQ(CalcMultiLayerBsdf(layers, settings, whole, reference), 0);
        ASSERT_EQ(reference.wavelengths.size(), grid.size());
        for (int threads : {2, 3, 8}) {
            const std::string what = std::to_string(threads) + " threads, flat up to " + std::to_string(flatUpTo);
            settings.threads = threads;
            Sums many;
            std::mutex mutex;
            std::vector<std::vector<std::size_t>> calls;
            // For each part the number of calls now in progress. It must be 0 when a call arrives,
            // or two threads would be adding to the same elements.
            std::vector<int> inside;
            int sized = 0, wholeCalls = 0, overlaps = 0;
            BsdfEngineServices inParts = services;
            // The sink for whole matrices is set as well, to show that the run leaves it alone
            // when there is one for parts.
            inParts.systemSink = [&](std::size_t, double, const BsdfMatrixSet&) { ++wholeCalls; };
            // Called once per run with the number of patches, which gives a sink the chance to
            // take its storage.
            inParts.systemSinkSize = [&](int patches) {
                ++sized;
                EXPECT_EQ(patches, reference.basis.patchTotal);
            };
            inParts.systemSinkPart = [&](std::size_t index, const BsdfMatrixSet& m, int part, int parts) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // The number of parts is first known here. Whichever thread arrives first sets
                    // up the lists and the sums under the lock, before a call begins to add.
                    if (calls.empty()) {
                        calls.resize(static_cast<std::size_t>(parts));
                        inside.assign(static_cast<std::size_t>(parts), 0);
                        for (auto& d : many.of)
                            d.assign(static_cast<std::size_t>(m.Tf.Rows() * m.Tf.Columns()), 0.0);
                    }
                    calls[static_cast<std::size_t>(part)].push_back(index);
                    if (inside[static_cast<std::size_t>(part)]++ != 0)
                        ++overlaps;
                }
                // The addition runs outside the lock, so calls for different parts can really
                // overlap. That is sound because the parts write to separate ranges.
                add(many, index, m, part, parts);
                std::lock_guard<std::mutex> lock(mutex);
                --inside[static_cast<std::size_t>(part)];
            };
            MultiLayerBsdfResult result;
            ASSERT_EQ(CalcMultiLayerBsdf(layers, settings, inParts, result), 0) << what;
            EXPECT_EQ(sized, 1) << what;
            EXPECT_EQ(wholeCalls, 0) << what;
            EXPECT_EQ(overlaps, 0) << what;
            // At least two parts, otherwise the test would say nothing about dividing the work.
            ASSERT_GT(calls.size(), 1u) << what;
            std::vector<std::size_t> every(grid.size());
            std::iota(every.begin(), every.end(), std::size_t{0});
            // Each part must have seen the indices 0 to 59 once and in ascending order, repeated
            // bands included.
            for (const auto& part : calls)
                EXPECT_EQ(part, every) << what;
            for (int d = 0; d < 4; ++d)
                EXPECT_TRUE(many.of[d] == one.of[d]) << what << ", matrix " << d;
            EXPECT_EQ(result.wavelengths, reference.wavelengths) << what;
            EXPECT_EQ(result.T, reference.T) << what;
            EXPECT_EQ(result.Rb, reference.Rb) << what;
        }
    }
}

namespace {

#ifdef FENRIK_RELEASE_BUILD
// Optimisation affects how sums are rounded, so known figures are compared to the last digit only
// where this is true.
constexpr bool kReleaseBuild = true;
#else
constexpr bool kReleaseBuild = false;
#endif

// The figures a shaded stack's run gives: per wavelength the system's T, Rf and Rb, every
// layer's front absorptance at the normal patch and the sums over the patches of its front and
// back absorptance rows, and the sums of the four system matrices.
std::vector<double> StackFigures(const MultiLayerBsdfResult& r)
{
    // Each wavelength adds 3 figures, 3 per layer and 4 sums of system matrices. For four layers
    // that is 19, and 57 for three wavelengths. The stored lists of known figures follow the same
    // order, so a change here calls for new lists.
    std::vector<double> figures;
    auto rowSum = [](const DenseMatrix& m) {
        double sum = 0.0;
        for (int i = 0; i < m.Rows(); ++i)
            for (int j = 0; j < m.Columns(); ++j)
                sum += m[i][j];
        return sum;
    };
    for (std::size_t j = 0; j < r.wavelengths.size(); ++j) {
        figures.insert(figures.end(), {r.T[j], r.Rf[j], r.Rb[j]});
        const WavelengthMatrixSet& s = *r.sets[j];
        for (std::size_t i = 0; i < r.absorptance.size(); ++i) {
            figures.push_back(r.absorptance[i][j]);
            // These items have one row with a value per patch. Their sums cover the patches away
            // from the normal, which the figure before them does not.
            figures.push_back(rowSum(*s.GetFirstItem(static_cast<int>(i))));
            figures.push_back(rowSum(*s.GetSecondItem(static_cast<int>(i))));
        }
        const BsdfMatrixSet& m = r.systems[j].matrices;
        figures.insert(figures.end(), {rowSum(m.Tf), rowSum(m.Tb), rowSum(m.Rf), rowSum(m.Rb)});
    }
    return figures;
}

} // namespace

// A triple with an indoor shade, and one with the shade between its outer glasses, on three
// wavelengths of spectral glass: the stack's figures are these to the last digit in the Release
// build with the wide build of the matrix kernels, on one thread and on several (the baseline
// kernels and other builds round differently: to 1e-9 there), and they conserve energy.
TEST_F(MultiLayerBsdfTest, ShadedTriplesGiveTheirKnownFiguresToTheLastDigit)
{
    auto glass = [&](long id, double slope) {
        // Without the clamp the values follow the slope exactly. They stay physical here: glass 1
        // reaches 0.8 * 1.1 = 0.88 at 1.5 micrometres with a reflectance below 0.1.
        return SpectralLayer(kBsdfLayerSpecular, id, {0.4, 0.7, 1.5}, slope, false, 0.1 * slope);
    };
    BsdfEngineLayer shade = Layer(kBsdfLayerVenetian, 3);
    shade.wavelengths = {0.4, 1.5};
    shade.T = {0.3, 0.3}, shade.Rf = {0.4, 0.45}, shade.Rb = {0.35, 0.3};
    struct Case {
        const char* name;
        std::vector<BsdfEngineLayer> layers;
        int device;
        // In the order of StackFigures. In the first list T is 0.13348, Rf is 0.26277 and the
        // layers absorb 0.26953, 0.24747, 0.05369 and 0.03307, which together make 1.
        std::vector<double> figures;
    };
    const std::vector<Case> cases = {
        {"indoor shade", {glass(1, 0.2), glass(2, 0.1), glass(3, -0.3), shade}, 3, {
          0.13347633238645046, 0.26276583912202794, 0.33523743714593646, 0.26953345200230905,
          11.64648261026456, 1.4127577092366286, 0.24746775016219191, 9.335613765015605,
          7.4272540998741832, 0.053689585791747541, 2.0001996801524591, 2.933713472609849,
          0.033067040535273054, 1.5414796110472797, 12.015581656717124, 56.059258270514711,
          59.680440830115792, 159.07007956036324, 167.7435134083654,
          0.13585669644847215, 0.28856751687214671, 0.32188030141577273, 0.21171332391757625,
          9.5075294912034494, 1.0501762832179582, 0.25086371251152345, 9.5124373859361402,
          6.6616956216558139, 0.082037987493277717, 2.9646361509136745, 4.2491643034140107,
          0.030960762757003456, 1.4864218555410065, 12.2465614271078, 57.064338320377828,
          60.752706630909465, 171.88882039886403, 161.14759178359276,
          0.13406484995444654, 0.36473133933135943, 0.287299549500313, 0.049052022386692748,
          3.4825371758046386, 0.21965954321391332, 0.25145534597247637, 9.6928611159614189,
          4.7790602423145421, 0.17724005388432348, 6.2033373412830031, 7.6559909190621349,
          0.02345638847070183, 1.249551267094515, 12.902353053215863, 56.326444277592863,
          59.973313197281755, 209.92355767543637, 144.09615305404304,
         }},
        {"shade between the outer glasses", {glass(1, 0.2), shade, glass(2, 0.1), glass(3, -0.3)}, 1, {
          0.12776576921722202, 0.29274777655349365, 0.28531503426681232, 0.28262713192512368,
          11.615040504370556, 1.3555576634300335, 0.1343188817897038, 6.7067763774349265,
          3.1506026504882376, 0.13545666513158289, 4.7673890623656003, 13.19406135902263,
          0.027083775382874136, 0.95403625737573072, 5.5238952449403795, 57.177014439611554,
          56.622483056589004, 165.21458836396772, 175.41687513258231,
          0.12991908771738395, 0.32943843407478529, 0.27138935395689745, 0.22502887961885693,
          9.4932155246652226, 1.0093616093525331, 0.13671009350326871, 6.9368311329440129,
          3.08641908177455, 0.13836210828199161, 4.8752901440093348, 11.822664786592275,
          0.040541396803713908, 1.412699008378913, 7.8029462537853878, 58.134853561710088,
          57.578009307239142, 181.8039910037223, 167.96162731744599,
          0.12788370926939155, 0.44621905375966747, 0.23799255708427416, 0.057675473943667455,
          3.3656897654354037, 0.21854487430138772, 0.13883745916514881, 7.4077401144006512,
          2.7902974455499892, 0.14210225825535741, 5.0255581621697782, 8.4551792195314714,
          0.087282045606767306, 3.0029075026576662, 13.682207961684519, 57.208879059091686,
          56.6792842111889, 234.58553308311326, 150.19432932830247,
         }},
    };
    // With method 0 the layers' own wavelengths are merged. The shade's two points are also points
    // of the glasses, so three remain.
    settings.spectralMethod = 0;
    for (const Case& c : cases) {
        TheShadeDeviceTable().Clear();
        TheShadeDeviceTable().SetDevice(c.device, std::make_unique<FunctionShadeDevice>(7, ScatteringDevice()));
        for (int threads : {1, 4}) {
            settings.threads = threads;
            MultiLayerBsdfResult result;
            ASSERT_EQ(CalcMultiLayerBsdf(c.layers, settings, services, result), 0) << c.name;
            ASSERT_EQ(result.wavelengths, (std::vector<double>{0.4, 0.7, 1.5}));
            const std::vector<double> figures = StackFigures(result);
            ASSERT_EQ(figures.size(), c.figures.size());
            // Three conditions: a Release build, a wide build of the kernels that this machine can
            // use, and that build being the active one now. If one is missing, the figures are
            // compared with a tolerance.
            const bool wide = kReleaseBuild && WideDenseKernels() && &ActiveDenseKernels() == WideDenseKernels();
            for (std::size_t k = 0; k < figures.size(); ++k) {
                if (wide)
                    EXPECT_EQ(figures[k], c.figures[k]) << c.name << ", " << threads << " threads, figure " << k;
                else
                    EXPECT_NEAR(figures[k], c.figures[k], 1e-9 * std::abs(c.figures[k])) << c.name << ", figure " << k;
            }
            // Energy: at the normal patch the system's transmittance, reflectance and its layers'
            // absorptances account for all the light.
            for (std::size_t j = 0; j < result.wavelengths.size(); ++j) {
                double sum = result.T[j] + result.Rf[j];
                for (const std::vector<double>& a : result.absorptance)
                    sum += a[j];
                // The known figures could be consistently wrong; this balance is a check that does
                // not depend on them.
                EXPECT_NEAR(sum, 1.0, 1e-9) << c.name << " at " << result.wavelengths[j];
            }
        }
    }
}

// A process's first run on many threads, whose band slots and engines take their storage as
// it goes (the slots' on the stacking threads), gives the numbers of its first run on one:
// stacks of glass only, with a kept device indoors and outdoors and with a diffusing layer,
// on more bands than the run has slots.
TEST_F(MultiLayerBsdfTest, AFirstRunOnManyThreadsGivesTheNumbersOfOneThread)
{
    // Thirty points from 0.3 to 2.33 micrometres, more bands than a run on 8 threads has slots, so
    // slots have to be used again.
    std::vector<double> grid;
    for (int k = 0; k < 30; ++k)
        grid.push_back(0.3 + 0.07 * k);
    auto glass = [&](long id, double slope) {
        return SpectralLayer(kBsdfLayerSpecular, id, grid, slope, true, 0.1 * slope);
    };
    BsdfEngineLayer shade = Layer(kBsdfLayerWoven, 3);
    shade.wavelengths = {0.3, 2.5};
    shade.T = {0.3, 0.3}, shade.Rf = {0.4, 0.4}, shade.Rb = {0.35, 0.35};
    struct Case {
        const char* name;
        std::vector<BsdfEngineLayer> layers;
        int device; // -1: none
    };
    const std::vector<Case> cases = {
        {"glass triple", {glass(1, 0.2), glass(2, 0.1), glass(3, -0.3)}, -1},
        {"indoor shade", {glass(1, 0.2), glass(2, 0.1), glass(3, -0.3), shade}, 3},
        {"outdoor shade", {shade, glass(2, 0.1), glass(3, -0.3)}, 0},
        {"diffusing layer", {glass(1, 0.2), Layer(kBsdfLayerDiffusing, 2), glass(3, -0.3)}, -1},
    };
    for (const Case& c : cases) {
        for (int threads : {3, 8}) {
            const std::string what = std::string(c.name) + ", " + std::to_string(threads) + " threads";
            int calls = 0;
            TheShadeDeviceTable().Clear();
            if (c.device >= 0)
                TheShadeDeviceTable().SetDevice(c.device, std::make_unique<CountingInputsDevice>(&calls));
            // Gives up the storage that earlier runs left behind, so each run takes its storage as
            // a first run would.
            ReleaseBsdfEngineMatrices();
            settings.threads = 1;
            MultiLayerBsdfResult one;
            ASSERT_EQ(CalcMultiLayerBsdf(c.layers, settings, services, one), 0) << what;
            // The shade and the diffusing layer bring wavelengths of their own, such as 2.5, into
            // the merged grid, so there can be more bands than points in the list.
            ASSERT_GE(one.wavelengths.size(), grid.size()); // more bands than the 18 slots of 8 threads
            // Released a second time, or the run on many threads would find the matrices of the
            // run on one thread ready and would not be a first run.
            ReleaseBsdfEngineMatrices();
            settings.threads = threads;
            MultiLayerBsdfResult many;
            ASSERT_EQ(CalcMultiLayerBsdf(c.layers, settings, services, many), 0) << what;
            ExpectSameResults(one, many, 0.0, what);
            // A device or a diffusing middle layer scatters light into other directions and fills
            // the matrices, so both are left out of this check.
            if (c.device < 0 && c.layers[1].kind == kBsdfLayerSpecular) {
                // Glass only: the system's matrices are diagonal at every band.
                for (const SystemBsdfResult& system : many.systems)
                    for (int k = 0; k < system.matrices.Tf.Rows(); ++k)
                        for (int m = 0; m < system.matrices.Tf.Columns(); ++m)
                            if (k != m) {
                                // New storage holds no useful values, so an element off the
                                // diagonal that was not written could show up here; it must be
                                // exactly zero.
                                ASSERT_TRUE(system.matrices.Tf[k][m] == 0.0 && system.matrices.Rb[k][m] == 0.0)
                                    << what << " at " << system.wavelength;
                            }
            }
        }
    }
}

// A run gives the same numbers whatever ran before it: here a system whose outdoor layer is a
// shade device (its full matrices written where the next run's outdoor glass goes) and one
// with a diffusing layer, between two runs of the same double glazing, on one thread and four
// and with full products.
TEST_F(MultiLayerBsdfTest, ARunGivesTheSameNumbersWhateverRanBeforeIt)
{
    auto glass = [&](long id, double slope) {
        return SpectralLayer(kBsdfLayerSpecular, id, {0.3, 0.4, 0.5, 0.7, 0.9, 1.5, 2.5}, slope, false, 0.0);
    };
    const std::vector<BsdfEngineLayer> plain = {glass(1, 0.2), glass(2, -0.1)};
    // The shade keeps the sloping spectrum of glass 3, so its inputs differ at each wavelength and
    // each band fills the matrices anew.
    BsdfEngineLayer shade = glass(3, 0.1);
    shade.kind = kBsdfLayerVenetian;
    // In both systems the scattering layer stands outdoors at index 0, the place of the first
    // glass in the plain system. What it leaves off the diagonal is what the next run could trip
    // over.
    const std::vector<std::vector<BsdfEngineLayer>> before = {
        {shade, glass(2, -0.1)}, {Layer(kBsdfLayerDiffusing, 3), glass(2, -0.1)}};
    // Full products read every element of the glasses' matrices.
    for (const auto& [threads, full] : {std::pair{1, false}, std::pair{4, false}, std::pair{1, true}}) {
        settings.threads = threads;
        settings.fullProducts = full;
        TheShadeDeviceTable().Clear();
        // The first result is the reference; since the plain system runs again after each of the
        // others, a trace of either would show.
        MultiLayerBsdfResult first;
        ASSERT_EQ(CalcMultiLayerBsdf(plain, settings, services, first), 0);
        for (const std::vector<BsdfEngineLayer>& other : before) {
            // A device that depends on more than its inputs: every band is its own call.
            TheShadeDeviceTable().Clear();
            TheShadeDeviceTable().SetDevice(0, std::make_unique<FunctionShadeDevice>(7, ScatteringDevice()));
            MultiLayerBsdfResult between;
            ASSERT_EQ(CalcMultiLayerBsdf(other, settings, services, between), 0);
            TheShadeDeviceTable().Clear();
            MultiLayerBsdfResult again;
            ASSERT_EQ(CalcMultiLayerBsdf(plain, settings, services, again), 0);
            // Tolerance 0, as the inputs, the threads and the kind of products are the same in
            // both runs.
            ExpectSameResults(first, again, 0.0, std::to_string(threads) + " threads" + (full ? ", full products" : ""));
            // The glasses' matrices stay diagonal.
            EXPECT_EQ(again.systems[0].matrices.Tf[0][1], 0.0);
            EXPECT_EQ(again.systems[0].matrices.Rb[2][0], 0.0);
        }
    }
}

// The triple with the indoor shade on the full basis (145 patches), as the batch runs calculate
// shaded systems: its figures to the last digit in the Release build with the wide kernels on
// any processor that has their units, whatever its caches; on four threads the very figures of
// one thread in every build.
TEST_F(MultiLayerBsdfTest, AShadedTripleOnTheFullBasisGivesItsKnownFigures)
{
    // Must come before the first calculation, since it changes the basis that SetUp chose.
    UseFullBasis();
    auto glass = [&](long id, double slope) {
        return SpectralLayer(kBsdfLayerSpecular, id, {0.4, 0.7, 1.5}, slope, false, 0.1 * slope);
    };
    const BsdfEngineLayer shade = TwoPointShade({0.4, 1.5}, {0.3, 0.3}, {0.4, 0.45}, {0.35, 0.3});
    const std::vector<BsdfEngineLayer> layers = {glass(1, 0.2), glass(2, 0.1), glass(3, -0.3), shade};
    // Three wavelengths with 19 figures each, in the order of StackFigures. The spectra are those
    // of the indoor case on the quarter basis, so the normal values are close to that list
    // (0.13342 against 0.13348), while sums over patches are larger.
    const std::vector<double> known = {
        0.13341903099974284, 0.26282993677043726, 0.33497734041431604, 0.26955012578872589,
        41.264287465366664, 4.9845563186876323, 0.24753839714340048, 32.848642245214002,
        26.203355121041604, 0.053615644616907661, 7.0206758080505232, 10.352283384118389,
        0.033046864680785139, 5.4706572577683277, 42.777942476253628, 671.79757737989621,
        716.42004986877748, 2050.5138585716268, 2024.7960263811067, 0.13579402778797953,
        0.2886357912792612, 0.32161042562578357, 0.21172550827902123, 33.741454567318868,
        3.7054667881266821, 0.2509285447602439, 33.473572654644421, 23.501956989043308,
        0.081976991790192605, 10.406050598475545, 14.995687938127571, 0.030939136103300961,
        5.2796236284237006, 43.589880917178952, 683.83372091187584, 729.29901508015712,
        2208.3398520068013, 1945.29524282481, 0.13399150789552403, 0.36480256134368161,
        0.28700652400953747, 0.049052319913226963, 12.549937655267229, 0.77561440629476097,
        0.25150108800880383, 34.117495026700347, 16.859043342051084, 0.17721965614023197,
        21.77517655694151, 27.020608545037206, 0.023432866698532402, 4.4504798921485138,
        45.896023704410062, 674.97021821917281, 719.9629499408735, 2677.0832126056503,
        1739.8289153622754,
    };
    TheShadeDeviceTable().SetDevice(3, std::make_unique<FunctionShadeDevice>(7, ScatteringDevice()));
    std::vector<double> oneThread;
    for (int threads : {1, 4}) {
        settings.threads = threads;
        MultiLayerBsdfResult result;
        ASSERT_EQ(CalcMultiLayerBsdf(layers, settings, services, result), 0);
        ASSERT_EQ(result.basis.patchTotal, 145);
        const std::vector<double> figures = StackFigures(result);
        ASSERT_EQ(figures.size(), known.size());
        // One thread comes first in the list and supplies the reference. The comparison with it is
        // exact in each build, unlike that with the known figures below.
        if (threads == 1)
            oneThread = figures;
        else
            EXPECT_EQ(figures, oneThread) << threads << " threads";
        const bool wide = kReleaseBuild && WideDenseKernels() && &ActiveDenseKernels() == WideDenseKernels();
        for (std::size_t k = 0; k < figures.size(); ++k) {
            if (wide)
                EXPECT_EQ(figures[k], known[k]) << threads << " threads, figure " << k;
            else
                EXPECT_NEAR(figures[k], known[k], 1e-9 * std::abs(known[k])) << "figure " << k;
        }
    }
}

// The kernels' products and solves do not take their blocking from the caches the processor
// reports: a triple with its shade between the outer glasses on the full basis, on the baseline
// kernels (whose Eigen reads its cache sizes in this program), gives the same figures to the
// last bit whatever cache sizes that Eigen holds before the run: this machine's, a small
// processor's, a large one's.
TEST_F(MultiLayerBsdfTest, TheFullBasisFiguresDoNotDependOnTheProcessorsCaches)
{
    UseFullBasis();
    auto glass = [&](long id, double slope) {
        return SpectralLayer(kBsdfLayerSpecular, id, {0.5, 0.9, 2.0}, slope, true, 0.05 * slope);
    };
    const BsdfEngineLayer shade = TwoPointShade({0.5, 2.0}, {0.25, 0.35}, {0.5, 0.4}, {0.3, 0.45});
    const std::vector<BsdfEngineLayer> layers = {glass(2, -0.2), shade, glass(1, 0.3), glass(3, 0.1)};
    TheShadeDeviceTable().SetDevice(1, std::make_unique<FunctionShadeDevice>(7, ScatteringDevice()));
    struct Caches {
        const char* name;
        // Sizes in bytes; zeros mean that the test leaves the sizes as they are.
        std::ptrdiff_t l1, l2, l3;
    };
    const std::vector<Caches> reported = {
        {"as the kernels left them", 0, 0, 0},
        {"16 KiB L1, 256 KiB L2, 8 MiB L3", 16 << 10, 256 << 10, 8 << 20},
        {"32 KiB L1, 1 MiB L2, 320 MiB L3", 32 << 10, 1 << 20, 320 << 20},
        {"64 KiB L1, 2 MiB L2, 32 MiB L3", 64 << 10, 2 << 20, 32 << 20},
    };
    // Puts the kernels back when the test ends, also when an ASSERT leaves it early. It must be
    // built before the baseline kernels are made active, since it remembers the ones active at
    // that moment.
    struct Restore {
        const DenseKernels& active = ActiveDenseKernels();
        ~Restore() { SetActiveDenseKernels(active); }
    } restore;
    SetActiveDenseKernels(BaselineDenseKernels());
    std::vector<double> first;
    for (const Caches& c : reported) {
        // The sizes are global to this program's Eigen and stay in force for the following turns
        // until they are set again, so the order of the list matters for the first entry.
        if (c.l1 > 0)
            Eigen::setCpuCacheSizes(c.l1, c.l2, c.l3);
        // The case with 16 KiB, that is 16 << 10 bytes, runs on three threads and the others on
        // one, so the comparison also covers a change of thread count.
        settings.threads = c.l1 == 16 << 10 ? 3 : 1;
        MultiLayerBsdfResult result;
        ASSERT_EQ(CalcMultiLayerBsdf(layers, settings, services, result), 0) << c.name;
        ASSERT_EQ(result.basis.patchTotal, 145);
        const std::vector<double> figures = StackFigures(result);
        // The run with untouched sizes becomes the reference, and the others must match it to the
        // last bit.
        if (first.empty())
            first = figures;
        else
            EXPECT_EQ(figures, first) << c.name;
    }
}
