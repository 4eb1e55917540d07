// A frame section solved by the stand-in and imported by the frame library as the frame
// editor's Import does: its condensation resistance comes from the temperatures along its
// "Frame" and "Edge" tags.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ConductionModel.h"
#include "ConductionSolver.h"
#include "FramesTestSupport.h"
#include "KaldeTestSupport.h"
#include "ModelArchive.h"
#include "libraries/FrameRS.h"

namespace {

std::string ModelText(double bodyConductivity)
{
    std::ifstream in(EXAMPLE_FRAME_MODEL);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const std::string wood = "Conductivity=\"0.13\"";
    const std::size_t at = s.find(wood);
    if (at == std::string::npos)
        throw std::runtime_error("the example frame model has no body of 0.13 W/mK");
    char value[64];
    std::snprintf(value, sizeof value, "Conductivity=\"%g\"", bodyConductivity);
    return s.replace(at, wood.size(), value);
}

// CR of one section from the stored index I of a tag: (1 - I^(1/3)) x 100.
double CR(float index) { return (1.0 - std::cbrt(index)) * 100.0; }

struct FrameCondensation : framestest::LibraryFixture {
    void SetUp() override
    {
        LibraryFixture::SetUp();
        RegisterKaldeServices();
    }
    void TearDown() override
    {
        theBCList.DeleteAll();
        theCavityGasList.DeleteAll();
        theMaterialList.DeleteAll();
        theUFactorTagNames.RemoveAll();
        LibraryFixture::TearDown();
    }
};

} // namespace

// The more the frame body conducts, the colder its inside face and the lower its CR; every CR
// lies between 0 and 100, and the frame's U-factor rises with the conductivity.
TEST_F(FrameCondensation, CRFallsAsTheFrameConductsMore)
{
    const double conductivities[] = {0.13, 0.5, 2.0, 20.0, 160.0};
    std::vector<std::array<double, 3>> frameCR, edgeCR;
    std::vector<double> u;
    int id = 10;
    for (const double k : conductivities) {
        const kalde::ConductionModel model = kalde::ReadConductionModel(ModelText(k));
        const kalde::SolveResult r = kalde::SolveConduction(model);
        const std::string name = "frame" + std::to_string(id) + ".kld";
        kalde::SaveModelArchive((dir / name).string(), model, r, "7.5.3.0");
        Exec("INSERT INTO frame (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, WettedLength, "
             "Ucenter, Igthick, Abs, Comment, Filename, Color, Source, Type) VALUES (" +
             std::to_string(id) + ", 0, 1000, 'f', 0, 0, -1, 60, 60, 0, 0, 0.5, '', '" + name + "', 0, 0, 0)");
        CFrameRS rs;
        ASSERT_TRUE(rs.SelectID(id));
        ASSERT_EQ(rs.ImportKaldeFile(false), 0) << "k " << k;
        rs.Requery();
        ASSERT_TRUE(rs.FindID(id));
        EXPECT_EQ(rs.m_Source, kFrameSourceKalde);
        EXPECT_NEAR(rs.m_Pfd, 60.0f, 1e-3);
        EXPECT_NEAR(rs.m_Igthick, 24.0f, 1e-3) << "the embedded glazing system";
        u.push_back(rs.m_Uval);
        std::array<double, 3> f{}, e{};
        for (int i = 0; i < 3; ++i) {
            f[i] = CR(rs.GetFrameCR(i));
            e[i] = CR(rs.GetEdgeCR(i));
            EXPECT_GE(f[i], 0.0);
            EXPECT_LE(f[i], 100.0);
            EXPECT_GE(e[i], 0.0);
            EXPECT_LE(e[i], 100.0);
        }
        // A higher dew point condenses sooner.
        EXPECT_GE(f[0], f[1]);
        EXPECT_GE(f[1], f[2]);
        frameCR.push_back(f);
        edgeCR.push_back(e);
        ++id;
    }
    for (std::size_t j = 1; j < u.size(); ++j) {
        EXPECT_GT(u[j], u[j - 1]) << "k " << conductivities[j];
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(frameCR[j][i], frameCR[j - 1][i] + 1e-6) << "k " << conductivities[j] << " condition " << i;
            EXPECT_LE(edgeCR[j][i], edgeCR[j - 1][i] + 1e-6) << "k " << conductivities[j] << " condition " << i;
        }
    }
    // Wood keeps its inside face above the highest dew point's reach far more than aluminium.
    EXPECT_GT(frameCR.front()[2], frameCR.back()[2] + 10.0);
    EXPECT_LT(frameCR.back()[2], 100.0);
}
