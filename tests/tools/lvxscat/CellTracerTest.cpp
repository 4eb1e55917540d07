#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CellScene.h"
#include "CellTracer.h"

using namespace lvxscat;

namespace {

constexpr double kPi = 3.14159265358979323846;

const AngleBasis& Basis()
{
    static const AngleBasis basis = FullKlemsBasis();
    return basis;
}

// Directional-hemispherical value of incident patch c.
double Hemispherical(const DenseMatrix& m, int c)
{
    double sum = 0.0;
    for (int k = 0; k < Basis().patchTotal; ++k)
        sum += m[k][c] * Basis().lambdas[static_cast<std::size_t>(k)];
    return sum;
}

// Weighted over the incident patches in projected solid angle: the value for diffuse light.
double Diffuse(const DenseMatrix& m)
{
    double sum = 0.0, weight = 0.0;
    for (int c = 0; c < Basis().patchTotal; ++c) {
        sum += Hemispherical(m, c) * Basis().lambdas[static_cast<std::size_t>(c)];
        weight += Basis().lambdas[static_cast<std::size_t>(c)];
    }
    return sum / weight;
}

TraceResult TraceMgf(const std::string& mgf, const SampleBox& box, int rays, std::uint64_t seed = 1)
{
    CellScene scene;
    ReadMgfText(mgf, "cell.mgf", scene);
    TraceOptions options;
    options.raysPerPatch = rays;
    options.seed = seed;
    return TraceCell(scene, box, Basis(), options);
}

// A square cell of side 1 and depth 1: walls through the middle of the unit period box.
std::string SquareCell(const std::string& material)
{
    return "m wall =\n" + material +
           "m\nm wall\n"
           "v a =\np 0 -0.5 0\nv b =\np 0 0.5 0\nv c =\np 0 0.5 -1\nv d =\np 0 -0.5 -1\n"
           "f a b c d\n"
           "v e =\np -0.5 0 0\nv f =\np 0.5 0 0\nv g =\np 0.5 0 -1\nv h =\np -0.5 0 -1\n"
           "f e f g h\n";
}

// A sheet filling the period at mid depth.
std::string Sheet(const std::string& material)
{
    return "m sheet =\n" + material +
           "m\nm sheet\nv a =\np -0.5 -0.5 -0.5\nv b =\np 0.5 -0.5 -0.5\nv c =\np 0.5 0.5 -0.5\n"
           "v d =\np -0.5 0.5 -0.5\nf a b c d\n";
}

// Fraction of a parallel beam that passes a square tube of side a and depth D unhit.
double PassFraction(double theta, double phi, double a, double D)
{
    const double t = std::tan(theta);
    return std::max(0.0, 1.0 - D * t * std::fabs(std::cos(phi)) / a) *
           std::max(0.0, 1.0 - D * t * std::fabs(std::sin(phi)) / a);
}

// The same averaged over a patch in projected solid angle (midpoint rule in sin^2 and phi).
double PatchPassFraction(int ring, int j, double a, double D)
{
    const double lo = std::pow(std::sin(Basis().GetRingLowerBound(ring) * kPi / 180), 2);
    const double hi = std::pow(std::sin(Basis().upperBounds[ring] * kPi / 180), 2);
    const double width = 2 * kPi / Basis().patchCounts[ring];
    const int n = 400;
    double sum = 0.0;
    for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) {
            const double s2 = lo + (hi - lo) * (u + 0.5) / n;
            const double phi = width * j + width * ((v + 0.5) / n - 0.5);
            sum += PassFraction(std::asin(std::sqrt(s2)), phi, a, D);
        }
    return sum / (n * n);
}

// View factor between two directly opposed parallel rectangles a x b at distance c.
double OpposedRectanglesViewFactor(double a, double b, double c)
{
    const double X = a / c, Y = b / c;
    const double x1 = std::sqrt(1 + X * X), y1 = std::sqrt(1 + Y * Y);
    return 2.0 / (kPi * X * Y) *
           (std::log(std::sqrt((1 + X * X) * (1 + Y * Y) / (1 + X * X + Y * Y))) +
            X * y1 * std::atan(X / y1) + Y * x1 * std::atan(Y / x1) - X * std::atan(X) -
            Y * std::atan(Y));
}

} // namespace

TEST(CellTracer, EmptyCellTransmitsEveryPatchOnItsDiagonal)
{
    CellScene empty;
    TraceOptions options;
    options.raysPerPatch = 50;
    const TraceResult r = TraceCell(empty, SampleBox{}, Basis(), options);
    const int n = Basis().patchTotal;
    ASSERT_EQ(n, 145);
    for (const DenseMatrix* t : {&r.bsdf.Tf, &r.bsdf.Tb})
        for (int c = 0; c < n; ++c) {
            EXPECT_NEAR((*t)[c][c] * Basis().lambdas[c], 1.0, 1e-12) << "patch " << c;
            EXPECT_NEAR(Hemispherical(*t, c), 1.0, 1e-12);
        }
    for (int c = 0; c < n; ++c) {
        EXPECT_EQ(Hemispherical(r.bsdf.Rf, c), 0.0);
        EXPECT_EQ(Hemispherical(r.bsdf.Rb, c), 0.0);
    }
}

TEST(CellTracer, SheetSplitsRaysByItsReflectanceAndTransmittance)
{
    // rs 0.2, rd 0.3, ts 0.25, td 0.15: 0.1 is absorbed. Each incident patch: T = 0.4,
    // R = 0.5 within 3 sigma; the undeviated and the mirrored parts on the diagonals.
    const int rays = 3000;
    const TraceResult r = TraceMgf(Sheet("rs 0.2 0\nrd 0.3\nts 0.25 0\ntd 0.15\n"), SampleBox{}, rays);
    const double sigma = std::sqrt(0.25 / rays);
    for (int c = 0; c < Basis().patchTotal; c += 7) {
        EXPECT_NEAR(Hemispherical(r.bsdf.Tf, c), 0.4, 3 * sigma) << c;
        EXPECT_NEAR(Hemispherical(r.bsdf.Rf, c), 0.5, 3 * sigma) << c;
        EXPECT_NEAR(Hemispherical(r.bsdf.Tb, c), 0.4, 3 * sigma) << c;
        EXPECT_NEAR(Hemispherical(r.bsdf.Rb, c), 0.5, 3 * sigma) << c;
        // Undeviated transmission: 0.25 on the diagonal plus the diffuse share of that patch.
        const double lambda = Basis().lambdas[c];
        const double diffuseShare = 0.15 * lambda / kPi;
        EXPECT_NEAR(r.bsdf.Tf[c][c] * lambda, 0.25 + diffuseShare, 3 * std::sqrt(0.25 / rays)) << c;
    }
    // Normal incidence mirrors into the normal patch, 30 degrees at azimuth 0 (patch 25, the
    // first of ring 3) into patch 25 again: reflection matrices count the outgoing azimuth from
    // the opposite direction.
    EXPECT_NEAR(r.bsdf.Rf[0][0] * Basis().lambdas[0], 0.2 + 0.3 * Basis().lambdas[0] / kPi,
                3 * std::sqrt(0.25 / rays));
    EXPECT_NEAR(r.bsdf.Rf[25][25] * Basis().lambdas[25], 0.2 + 0.3 * Basis().lambdas[25] / kPi,
                3 * std::sqrt(0.25 / rays));
}

// A horizontal mirror sheet is a specular layer: every ray of a patch comes back in the same
// patch, front and back, and the reflection matrices are diagonal with lambda_c R[c][c] = 1,
// the form the program's own specular layers give their matrices.
TEST(CellTracer, MirrorSheetReflectsOntoTheDiagonal)
{
    const TraceResult r = TraceMgf(Sheet("rs 1 0\n"), SampleBox{}, 40);
    const int n = Basis().patchTotal;
    for (const DenseMatrix* m : {&r.bsdf.Rf, &r.bsdf.Rb})
        for (int c = 0; c < n; ++c) {
            EXPECT_NEAR((*m)[c][c] * Basis().lambdas[c], 1.0, 1e-12) << "patch " << c;
            EXPECT_NEAR(Hemispherical(*m, c), 1.0, 1e-12) << "patch " << c;
        }
    for (int c = 0; c < n; ++c) {
        EXPECT_EQ(Hemispherical(r.bsdf.Tf, c), 0.0);
        EXPECT_EQ(Hemispherical(r.bsdf.Tb, c), 0.0);
    }
}

TEST(CellTracer, LosslessSurfacesConserveEnergy)
{
    const int rays = 400;
    const struct {
        const char* name;
        std::string mgf;
    } cases[] = {
        {"diffuse walls", SquareCell("rd 0.6\ntd 0.4\n")},
        {"mirror walls", SquareCell("rs 1 0\n")},
        {"mixed walls", SquareCell("rd 0.3\nrs 0.2 0\ntd 0.3\nts 0.2 0\n")},
        {"diffuse sheet", Sheet("rd 0.5\ntd 0.5\n")},
    };
    for (const auto& test : cases) {
        const TraceResult r = TraceMgf(test.mgf, SampleBox{}, rays);
        EXPECT_EQ(r.lostRays, 0) << test.name;
        const double sigma = std::sqrt(0.25 / rays);
        for (int c = 0; c < Basis().patchTotal; ++c) {
            EXPECT_NEAR(Hemispherical(r.bsdf.Tf, c) + Hemispherical(r.bsdf.Rf, c), 1.0, 3 * sigma)
                << test.name << " front patch " << c;
            EXPECT_NEAR(Hemispherical(r.bsdf.Tb, c) + Hemispherical(r.bsdf.Rb, c), 1.0, 3 * sigma)
                << test.name << " back patch " << c;
        }
    }
}

TEST(CellTracer, BlackSquareCellTransmitsTheGeometricPassFraction)
{
    const int rays = 2000;
    const TraceResult r = TraceMgf(SquareCell("rd 0\n"), SampleBox{}, rays);
    // Per patch: the hand-integrated fraction of rays that pass a unit tube of depth 1.
    const int patches[][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 3}, {3, 0}, {4, 5}, {5, 2}};
    for (const auto& p : patches) {
        const int c = Basis().GetRingFirstPatch(p[0]) + p[1];
        const double expected = PatchPassFraction(p[0], p[1], 1.0, 1.0);
        const double sigma = std::sqrt(expected * (1 - expected) / rays) + 1e-12;
        EXPECT_NEAR(Hemispherical(r.bsdf.Tf, c), expected, 3 * sigma) << "patch " << c;
        EXPECT_NEAR(Hemispherical(r.bsdf.Tb, c), expected, 3 * sigma) << "patch " << c;
        EXPECT_NEAR(r.bsdf.Tf[c][c] * Basis().lambdas[c], Hemispherical(r.bsdf.Tf, c), 1e-12)
            << "black walls deviate nothing";
    }
    // Beyond 45 degrees along an axis nothing passes a tube as deep as it is wide.
    EXPECT_EQ(Hemispherical(r.bsdf.Tf, Basis().GetRingFirstPatch(6)), 0.0);
    // Diffuse light: the view factor between the two openings, 0.1998 for a cube.
    const double F = OpposedRectanglesViewFactor(1, 1, 1);
    EXPECT_NEAR(F, 0.19982, 1e-4);
    EXPECT_NEAR(Diffuse(r.bsdf.Tf), F, 3 * std::sqrt(F * (1 - F) / (rays * 145.0)) * 2);
    EXPECT_EQ(Diffuse(r.bsdf.Rf), 0.0);
}

TEST(CellTracer, ScatteringIsReciprocalWithinThreeSigma)
{
    // An asymmetric cell: a tilted diffusing wall and a mirror, both partly transmitting.
    const std::string mgf =
        "m a =\nrd 0.4\ntd 0.3\nm\nm b =\nrs 0.5 0\nrd 0.1\nts 0.2 0\nm\n"
        "m a\nv a1 =\np -0.2 -0.5 0\nv a2 =\np -0.2 0.5 0\nv a3 =\np 0.3 0.5 -1\nv a4 =\np 0.3 -0.5 -1\n"
        "f a1 a2 a3 a4\n"
        "m b\nv b1 =\np -0.5 0.1 -0.2\nv b2 =\np 0.5 0.1 -0.2\nv b3 =\np 0.5 0.4 -0.9\nv b4 =\np -0.5 0.4 -0.9\n"
        "f b1 b2 b3 b4\n";
    const int rays = 1500;
    const TraceResult r = TraceMgf(mgf, SampleBox{}, rays, 11);
    // Energy from incident patch c into outgoing patch k per unit source radiance is
    // lambda_c lambda_k Tf[k][c]; reciprocity asks the same of Tb[c][k]. Each ray adds
    // lambda_c / N (front) or lambda_k / N (back), which gives the variances. The differences
    // are summed as chi-square over the elements both sides hit often enough.
    const AngleBasis& b = Basis();
    double chi2 = 0.0;
    int dof = 0;
    double worst = 0.0;
    for (int c = 0; c < b.patchTotal; ++c)
        for (int k = 0; k < b.patchTotal; ++k) {
            const double lc = b.lambdas[c], lk = b.lambdas[k];
            const double nf = r.bsdf.Tf[k][c] * rays * lk; // ray counts
            const double nb = r.bsdf.Tb[c][k] * rays * lc;
            if (nf + nb < 30)
                continue;
            const double f = nf * lc / rays, g = nb * lk / rays;
            const double variance = (nf * lc * lc + nb * lk * lk) / (double(rays) * rays);
            const double z = (f - g) / std::sqrt(variance);
            chi2 += z * z;
            worst = std::max(worst, std::fabs(z));
            ++dof;
        }
    ASSERT_GT(dof, 20);
    EXPECT_LT(chi2, dof + 3 * std::sqrt(2.0 * dof)) << "chi2 over " << dof << " elements";
    EXPECT_LT(worst, 5.0);
}

TEST(CellTracer, OneSeedGivesOneResult)
{
    const std::string mgf = SquareCell("rd 0.5\ntd 0.2\n");
    const TraceResult a = TraceMgf(mgf, SampleBox{}, 30, 5);
    const TraceResult b = TraceMgf(mgf, SampleBox{}, 30, 5);
    const TraceResult c = TraceMgf(mgf, SampleBox{}, 30, 6);
    const int n = Basis().patchTotal;
    bool same = true, differs = false;
    for (int i = 0; i < n * n; ++i) {
        same = same && a.bsdf.Rf.Data()[i] == b.bsdf.Rf.Data()[i] && a.bsdf.Tb.Data()[i] == b.bsdf.Tb.Data()[i];
        differs = differs || a.bsdf.Rf.Data()[i] != c.bsdf.Rf.Data()[i];
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs);
}

TEST(CellTracer, WallOnThePeriodEdgeActsOnceLikeTheSameWallInside)
{
    // Walls y = k + 1/2 and walls y = k are the same periodic structure shifted by half a
    // period: the first lies on the edges of the sample box, where its copies meet. Both must
    // give one result within the noise (a wall met twice per crossing would halve it again).
    auto walls = [](double y) {
        const std::string v = std::to_string(y);
        return "m w =\nts 0.5 0\nrd 0.2\nm\nm w\nv a =\np -0.5 " + v + " 0\nv b =\np 0.5 " + v +
               " 0\nv c =\np 0.5 " + v + " -1\nv d =\np -0.5 " + v + " -1\nf a b c d\n";
    };
    const int rays = 2000;
    const TraceResult edge = TraceMgf(walls(0.5), SampleBox{}, rays, 3);
    const TraceResult inside = TraceMgf(walls(0.0), SampleBox{}, rays, 4);
    const double sigma = std::sqrt(2 * 0.25 / rays);
    // Ring 5 (50 degrees) at azimuth 90: a ray crosses about 1.2 walls on its way.
    for (int c : {Basis().GetRingFirstPatch(5) + 6, Basis().GetRingFirstPatch(7) + 4, 0}) {
        EXPECT_NEAR(Hemispherical(edge.bsdf.Tf, c), Hemispherical(inside.bsdf.Tf, c), 3 * sigma) << c;
        EXPECT_NEAR(Hemispherical(edge.bsdf.Rf, c), Hemispherical(inside.bsdf.Rf, c), 3 * sigma) << c;
    }
    EXPECT_NEAR(Diffuse(edge.bsdf.Tf), Diffuse(inside.bsdf.Tf), sigma);
}

TEST(CellTracer, SheetInAFaceOfTheSlabActsAsTheSameSheetInside)
{
    // A sheet of the scene form at the slab's top face (z = 0), at its bottom face (z = -1) and
    // a hair inside: rays from either side meet it on the face as they do inside, so the three
    // agree within the noise (a sheet on the face used to be passed by every ray starting on it).
    auto sheet = [](const std::string& z) {
        return "void trans f\n0\n0\n7 0.5 0.5 0.5 0 0 0.4 0\n\nf polygon p\n0\n0\n12 -0.5 -0.5 " + z +
               " 0.5 -0.5 " + z + " 0.5 0.5 " + z + " -0.5 0.5 " + z + "\n";
    };
    const int rays = 1500;
    TraceOptions options;
    options.raysPerPatch = rays;
    const double sigma = std::sqrt(2 * 0.25 / rays);
    auto trace = [&](const std::string& z, std::uint64_t seed) {
        CellScene scene;
        ReadSceneText(sheet(z), "SOLAR.rad", scene);
        options.seed = seed;
        return TraceCell(scene, SampleBox{}, Basis(), options);
    };
    const TraceResult inside = trace("-1e-7", 1);
    for (const char* z : {"0", "-1"}) {
        const TraceResult face = trace(z, 2);
        for (int c : {0, 10, 60, 140}) {
            SCOPED_TRACE(std::string("z = ") + z + ", patch " + std::to_string(c));
            EXPECT_NEAR(Hemispherical(face.bsdf.Tf, c), Hemispherical(inside.bsdf.Tf, c), 3 * sigma);
            EXPECT_NEAR(Hemispherical(face.bsdf.Rf, c), Hemispherical(inside.bsdf.Rf, c), 3 * sigma);
            EXPECT_NEAR(Hemispherical(face.bsdf.Tb, c), Hemispherical(inside.bsdf.Tb, c), 3 * sigma);
            EXPECT_NEAR(Hemispherical(face.bsdf.Rb, c), Hemispherical(inside.bsdf.Rb, c), 3 * sigma);
        }
        // It reflects from the front: far from the clear pass it gave on the face before.
        EXPECT_LT(Hemispherical(face.bsdf.Tf, 0), 0.5) << z;
        EXPECT_GT(Hemispherical(face.bsdf.Rf, 0), 0.15) << z;
        EXPECT_DOUBLE_EQ(face.zTop, 0.0);
        EXPECT_DOUBLE_EQ(face.zBottom, -1.0);
    }
}

TEST(CellTracer, SceneSurfaceVisibleFromItsFrontOnly)
{
    // The scene form of a shade segment: a trans material on the side its normal faces and
    // nothing on the other. A horizontal segment across the period, normal up: colour 0.5, no
    // transmission. Front light: R = 0.5, T = 0. Back light passes it: T = 1.
    const std::string scene =
        "void trans trans_segment_3\n0 0 7\n0.500000 0.500000 0.500000 0.000000 0.000000 0.000000 0.000000\n\n"
        "void mixfunc segment_3\n4 trans_segment_3 void if(Rdot,1,0) .\n0\n0\n\n"
        "segment_3 polygon polygon_3\n0 0 12\n"
        "1 -0.500000 -0.500000 1 0.500000 -0.500000 -1 0.500000 -0.500000 -1 -0.500000 -0.500000\n\n";
    CellScene cell;
    ReadSceneText(scene, "SOLAR.rad", cell);
    ASSERT_EQ(cell.polygons.size(), 1u);
    TraceOptions options;
    options.raysPerPatch = 1000;
    SampleBox box{-0.001, 0.001, -0.5, 0.5, -1, 0};
    const TraceResult r = TraceCell(cell, box, Basis(), options);
    const double sigma = std::sqrt(0.25 / 1000);
    for (int c : {0, 10, 60, 140}) {
        EXPECT_NEAR(Hemispherical(r.bsdf.Rf, c), 0.5, 3 * sigma) << c;
        EXPECT_EQ(Hemispherical(r.bsdf.Tf, c), 0.0);
        EXPECT_NEAR(Hemispherical(r.bsdf.Tb, c), 1.0, 1e-12);
        EXPECT_NEAR(r.bsdf.Tb[c][c] * Basis().lambdas[c], 1.0, 1e-12);
    }
}

// A wall as a shade model gives it: two coincident polygons with opposite normals, each
// seen from its front only (the other side void), one for each side of the wall. Each side
// reflects 0.5 and transmits nothing, so light from either side is reflected by half and none
// passes, whichever of the two polygons comes first in the file.
TEST(CellTracer, AWallOfTwoCoincidentOneSidedPolygonsActsOnBothSides)
{
    const std::string materials =
        "void trans trans_up\n0 0 7\n0.5 0.5 0.5 0 0 0 0\n\n"
        "void mixfunc up\n4 trans_up void if(Rdot,1,0) .\n0\n0\n\n"
        "void trans trans_down\n0 0 7\n0.5 0.5 0.5 0 0 0 0\n\n"
        "void mixfunc down\n4 trans_down void if(Rdot,1,0) .\n0\n0\n\n";
    // Normal up (+z) and normal down: the same square, its points in opposite orders.
    const std::string up = "up polygon wall_up\n0 0 12\n-0.5 -0.5 -0.5 0.5 -0.5 -0.5 0.5 0.5 -0.5 -0.5 0.5 -0.5\n\n";
    const std::string down = "down polygon wall_down\n0 0 12\n-0.5 0.5 -0.5 0.5 0.5 -0.5 0.5 -0.5 -0.5 -0.5 -0.5 -0.5\n\n";
    for (const std::string& order : {materials + up + down, materials + down + up}) {
        CellScene cell;
        ReadSceneText(order, "SOLAR.rad", cell);
        ASSERT_EQ(cell.polygons.size(), 2u);
        TraceOptions options;
        options.raysPerPatch = 1000;
        const TraceResult r = TraceCell(cell, SampleBox{}, Basis(), options);
        const double sigma = std::sqrt(0.25 / 1000);
        for (int c : {0, 10, 60, 140}) {
            EXPECT_NEAR(Hemispherical(r.bsdf.Rf, c), 0.5, 3 * sigma) << c;
            EXPECT_NEAR(Hemispherical(r.bsdf.Rb, c), 0.5, 3 * sigma) << c;
            EXPECT_EQ(Hemispherical(r.bsdf.Tf, c), 0.0) << c;
            EXPECT_EQ(Hemispherical(r.bsdf.Tb, c), 0.0) << c;
        }
    }
}

TEST(CellScene, RefusesBadInputWithItsLine)
{
    const struct {
        bool mgf;
        const char* text;
        const char* message;
    } cases[] = {
        {true, "m a =\nrd 1.5\n", "line 2"},
        {true, "m a =\nrd x\n", "needs a number"},
        {true, "m a =\nrd 0.6\ntd 0.6\nm\nm a\nv p =\np 0 0 0\nv q =\np 1 0 0\nv r =\np 0 1 0\nf p q r\n",
         "more than 1"},
        {true, "f p q r\n", "unknown vertex"},
        {true, "v p =\np 0 0 0\nf p p\n", "at least three points"},
        {true, "xf -rx 90\n", "not supported"},
        {true, "xf -t 0 1 0\n", "not closed"},
        {true, "cone a b c\n", "\"cone\" is not supported"},
        {true, "m nothere\n", "unknown material"},
        {false, "void metal m\n0 0 5\n1 1 1 0 0\n", "\"metal\" is not supported"},
        {false, "void trans t\n0 0 3\n1 1 1\n", "needs 7"},
        {false, "t polygon p\n0 0 9\n0 0 0 1 0 0 0 1 0\n", "unknown material"},
        {false, "void plastic p\n0 0 5\n0.5 0.5 0.5 0 0\np polygon q\n0 0 8\n0 0 0 1 0 0 0 1\n",
         "three reals per point"},
        {false, "void trans t\n0 0 7\n0.5 0.5 0.5 0 0 0.5 abc\n", "not a number"},
        {false, "void trans t\n0 0 7\n0.5 0.5\n", "the file ends"},
        {false, "!rm -rf /\n", "not run"},
        {false, "void mixfunc m\n4 a void side(x) .\n0\n0\n", "side functions"},
    };
    for (const auto& test : cases) {
        CellScene scene;
        try {
            if (test.mgf)
                ReadMgfText(test.text, "in", scene);
            else
                ReadSceneText(test.text, "in", scene);
            ADD_FAILURE() << "accepted: " << test.text;
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(test.message), std::string::npos)
                << e.what() << " for " << test.text;
        }
    }
}

TEST(CellScene, ArraysRepeatFacesAlongTheirStep)
{
    // The inner walls of a honeycomb: one face repeated N + 1 = 3 times at the cell pitch.
    const std::string mgf = "m w =\nrd 0.5\nm\no walls\nm w\n"
                            "v c1 =\np -0.5 -1 0\nv c2 =\np 0.5 -1 0\nv c3 =\np 0.5 -1 -1\nv c4 =\np -0.5 -1 -1\n"
                            "xf -t 0 0 0.5 -a 3 -t 0 1 0\nf c1 c2 c3 c4\nxf\no\n";
    CellScene scene;
    ReadMgfText(mgf, "in", scene);
    ASSERT_EQ(scene.polygons.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(scene.polygons[i].points[0][1], -1.0 + i);
        EXPECT_DOUBLE_EQ(scene.polygons[i].points[0][2], 0.5);
        EXPECT_DOUBLE_EQ(scene.polygons[i].front.rd, 0.5);
    }
}

namespace {

// A strip of a diffusing sheet across part of the period, as wide as the given share of it.
std::string Strip(double share)
{
    const std::string y = std::to_string(-0.5 + share);
    return "m strip =\nrd 0.5\ntd 0.2\nm\nm strip\nv a =\np -0.5 -0.5 -0.5\nv b =\np 0.5 -0.5 -0.5\n"
           "v c =\np 0.5 " + y + " -0.5\nv d =\np -0.5 " + y + " -0.5\nf a b c d\n";
}

} // namespace

TEST(CellTracer, CellsThatDifferALittleSeeTheSameRays)
{
    // Strips over 50 % and 50.1 % of the period: their transmittances differ by about a
    // thousandth of the strip's effect. One seed gives the same rays to both, so the traced
    // values differ by a few rays, far less than the noise of either (sigma 0.016 at 1000 rays
    // per patch, 0.022 for the difference of independent draws).
    const int rays = 1000;
    const TraceResult a = TraceMgf(Strip(0.5), SampleBox{}, rays, 9);
    const TraceResult b = TraceMgf(Strip(0.501), SampleBox{}, rays, 9);
    for (int c : {0, 10, 60, 100, 140}) {
        SCOPED_TRACE("patch " + std::to_string(c));
        EXPECT_LT(std::fabs(Hemispherical(a.bsdf.Tf, c) - Hemispherical(b.bsdf.Tf, c)), 0.005);
        EXPECT_LT(std::fabs(Hemispherical(a.bsdf.Rf, c) - Hemispherical(b.bsdf.Rf, c)), 0.005);
        EXPECT_LT(std::fabs(Hemispherical(a.bsdf.Tb, c) - Hemispherical(b.bsdf.Tb, c)), 0.005);
    }
    // A ray is its own: the first 1000 rays of a run of 2000 are the rays of the run of 1000.
    const TraceResult twice = TraceMgf(Strip(0.5), SampleBox{}, 2 * rays, 9);
    const TraceResult other = TraceMgf(Strip(0.5), SampleBox{}, rays, 10);
    double sameSeed = 0.0, otherSeed = 0.0;
    for (int c = 0; c < Basis().patchTotal; ++c) {
        sameSeed += std::fabs(Hemispherical(twice.bsdf.Tf, c) - Hemispherical(a.bsdf.Tf, c));
        otherSeed += std::fabs(Hemispherical(other.bsdf.Tf, c) - Hemispherical(a.bsdf.Tf, c));
    }
    // The run of 2000 differs from the run of 1000 by its second half only: half the
    // difference of two independent runs of 1000 on average.
    EXPECT_LT(sameSeed, 0.75 * otherSeed) << sameSeed << " " << otherSeed;
}

TEST(CellTracer, RaysNearGrazingIncidenceCrossAVeryNarrowPeriod)
{
    // The cells are traced in a period 2 mm wide along their walls, which run through the whole
    // of it. A ray near 90 degrees crosses thousands of such periods on its way through the
    // slab; none may be lost. A sheet that every back ray passes: Tb = 1 for every patch.
    const std::string scene =
        "void trans trans_segment_3\n0 0 7\n0.500000 0.500000 0.500000 0.000000 0.000000 0.000000 0.000000\n\n"
        "void mixfunc segment_3\n4 trans_segment_3 void if(Rdot,1,0) .\n0\n0\n\n"
        "segment_3 polygon polygon_3\n0 0 12\n"
        "1 -0.500000 -0.500000 1 0.500000 -0.500000 -1 0.500000 -0.500000 -1 -0.500000 -0.500000\n\n";
    CellScene cell;
    ReadSceneText(scene, "SOLAR.rad", cell);
    TraceOptions options;
    options.raysPerPatch = 4000;
    options.front = false;
    const TraceResult r = TraceCell(cell, SampleBox{-0.001, 0.001, -0.5, 0.5, -1, 0}, Basis(), options);
    EXPECT_EQ(r.lostRays, 0);
    for (int c = 0; c < Basis().patchTotal; ++c)
        EXPECT_NEAR(Hemispherical(r.bsdf.Tb, c), 1.0, 1e-12) << c;
}
