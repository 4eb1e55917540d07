// The temperatures along the tags of a solved model, and the model file (.kld) the stand-in
// saves, read back by the program's own model-file reader and flux-tag loader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "ConductionModel.h"
#include "ConductionSolver.h"
#include "ModelArchive.h"
#include "ModelText.h"
#include "base/Units.h"
#include "kalde/KaldeDocument.h"
#include "kalde/TagList.h"

using namespace kalde;

namespace {

const TagResult& Tag(const SolveResult& r, const std::string& name)
{
    for (const TagResult& t : r.tags)
        if (t.tag == name)
            return t;
    throw std::runtime_error("no tag " + name);
}

// A slab [0, t] x [0, 100] mm, outside on the left (tag "Exterior"), inside on the right
// (tag "Frame"), adiabatic top and bottom.
TestModel Slab(double t, double k, double hOut, double hIn, int mesh)
{
    TestModel m;
    m.meshLevel = mesh;
    m.hOut = hOut;
    m.hIn = hIn;
    m.Material("Solid", k);
    TestPolygon p{"Solid", {{0, 0}, {t, 0}, {t, 100}, {0, 100}}, {}};
    p.segments.push_back({{0, 100}, {0, 0}, "ShadeOutE", "Exterior"});
    p.segments.push_back({{t, 0}, {t, 100}, "ShadeInE", "Frame"});
    m.polygons.push_back(p);
    return m;
}

std::filesystem::path TempDir()
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kalde-archive-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

// Along a slab's faces every node has the surface temperature of the series-resistance profile:
// T_in,s = T_in - q / h_in and T_out,s = T_out + q / h_out with q = U (T_in - T_out).
TEST(TagTemperatures, ASlabsFacesFollowTheSeriesResistanceProfile)
{
    const struct {
        double t, k, hOut, hIn;
        int mesh;
    } cases[] = {{10, 0.14, 26, 8, 4}, {3, 1.0, 26, 3.12, 6}, {50, 0.03, 15, 7.7, 5}, {80, 1.7, 25, 7.7, 5}};
    for (const auto& c : cases) {
        const TestModel m = Slab(c.t, c.k, c.hOut, c.hIn, c.mesh);
        const SolveResult r = SolveConduction(ReadConductionModel(m.Text()));
        const double u = 1.0 / (1.0 / c.hOut + c.t / 1000.0 / c.k + 1.0 / c.hIn);
        const double q = u * (m.tIn - m.tOut);
        const struct {
            const char* tag;
            double expected, x;
        } faces[] = {{"Frame", m.tIn - q / c.hIn, c.t}, {"Exterior", m.tOut + q / c.hOut, 0.0}};
        for (const auto& f : faces) {
            const TagResult& tag = Tag(r, f.tag);
            ASSERT_GE(tag.nodes.size(), 3u) << f.tag;
            EXPECT_TRUE(tag.nodes.front().segmentStart);
            for (std::size_t i = 0; i < tag.nodes.size(); ++i) {
                const TagNode& n = tag.nodes[i];
                EXPECT_NEAR(n.temperature, f.expected, 0.005 * (m.tIn - m.tOut)) << f.tag << " t " << c.t;
                EXPECT_NEAR(n.x, f.x, 1e-9);
                EXPECT_EQ(n.segmentStart, i == 0);
            }
            // From the segment's first point to its second.
            EXPECT_LT(tag.nodes.front().y * (f.x > 0 ? 1 : -1), tag.nodes.back().y * (f.x > 0 ? 1 : -1));
            EXPECT_DOUBLE_EQ(std::fabs(tag.nodes.back().y - tag.nodes.front().y), 100.0);
        }
        // The interior face is warmer than the exterior one, both between the air temperatures.
        EXPECT_GT(Tag(r, "Frame").nodes[0].temperature, Tag(r, "Exterior").nodes[0].temperature);
    }
}

// A tag over two segments that meet lists the shared corner node under one number, so that the
// reader joins the two segments into one path.
TEST(TagTemperatures, SegmentsThatMeetShareTheirCornerNode)
{
    TestModel m;
    m.meshLevel = 5;
    m.Material("Solid", 0.2);
    TestPolygon p{"Solid", {{0, 0}, {20, 0}, {20, 40}, {0, 40}}, {}};
    p.segments.push_back({{0, 40}, {0, 0}, "ShadeOutE", ""});
    p.segments.push_back({{20, 0}, {20, 40}, "ShadeInE", "Frame"});
    p.segments.push_back({{20, 40}, {0, 40}, "ShadeInE", "Frame"});
    m.polygons.push_back(p);
    const SolveResult r = SolveConduction(ReadConductionModel(m.Text()));
    const TagResult& frame = Tag(r, "Frame");
    int starts = 0;
    std::size_t second = 0;
    for (std::size_t i = 0; i < frame.nodes.size(); ++i)
        if (frame.nodes[i].segmentStart) {
            ++starts;
            second = i;
        }
    ASSERT_EQ(starts, 2);
    EXPECT_EQ(frame.nodes[second - 1].node, frame.nodes[second].node) << "the corner (20, 40)";
    EXPECT_DOUBLE_EQ(frame.nodes[second].x, 20.0);
    EXPECT_DOUBLE_EQ(frame.nodes[second].y, 40.0);
}

// The saved model file opens in the program's reader with current results, the U-factor of
// each tag, the embedded glazing system, the comment and cross-section type; the flux tags of
// both result cases hold the solved temperatures.
TEST(ModelArchive, TheProgramsReaderTakesTheSolvedModel)
{
    RegisterKaldeServices();
    const std::filesystem::path dir = TempDir();
    TestModel m = Slab(24, 0.6, 26, 8, 5);
    std::string text = m.Text();
    const std::string extra =
        "<Properties Comment=\"A slab (test)\" CrossSectionType=\"Jamb\"/>\n"
        "<GlazingSystems><GlazingSystem ID=\"3\" Name=\"Double\" PolygonID=\"1\" UFactor=\"2.75\">"
        "<Layer Thickness=\"4\" Conductivity=\"1\"/><Gap Width=\"16\" Conductivity=\"0.016\"/>"
        "<Layer Thickness=\"4\" Conductivity=\"1\"/></GlazingSystem></GlazingSystems>\n";
    text.insert(text.find("</KALDE-XML>"), extra);
    const ConductionModel model = ReadConductionModel(text);
    const SolveResult r = SolveConduction(model);
    const std::filesystem::path file = dir / "slab.kld";
    SaveModelArchive(file.string(), model, r, "7.5.3.0");

    const int units = theUnitSystem;
    std::unique_ptr<IKaldeDocument> doc = OpenKaldeDocument(file);
    theUnitSystem = units;
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->HasGeometry());
    EXPECT_NE(doc->GetResultsStatus(), 0);
    doc->ResetLookupFlag(0);
    const TagResult& frame = Tag(r, "Frame");
    EXPECT_NEAR(doc->GetTagUFactor("Frame", -1), frame.uProjected, 1e-4 * frame.uProjected);
    EXPECT_NEAR(doc->GetTagLength("Frame", -1), 100.0, 1e-4);
    EXPECT_EQ(doc->GetComment(), "A slab (test)");
    EXPECT_EQ(doc->GetCrossSectionType(), "Jamb");
    const IKaldeGlazingSystem* glazing = doc->FindGlazingSystem(0);
    for (int i = 1; i < 10 && glazing == nullptr; ++i)
        glazing = doc->FindGlazingSystem(i);
    ASSERT_NE(glazing, nullptr);
    EXPECT_FLOAT_EQ(glazing->GetUcenter(), 2.75f);
    EXPECT_NEAR(glazing->GetTotalThickness(), 24.0f, 1e-4);
    doc->DeleteContents();

    for (const int which : {1, 2, -1}) {
        CTagList tags;
        ASSERT_TRUE(tags.ReadFromFile(file, which)) << which;
        const CTagNodeList* read = tags.FindTag("Frame");
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetNodeCount(), static_cast<int>(frame.nodes.size()));
        for (int i = 0; i < read->GetNodeCount(); ++i) {
            EXPECT_FLOAT_EQ(read->GetNode(i).temperature, static_cast<float>(frame.nodes[i].temperature));
            EXPECT_FLOAT_EQ(read->GetNode(i).y, static_cast<float>(frame.nodes[i].y));
        }
        ASSERT_NE(tags.FindTag("Exterior"), nullptr);
    }
    std::filesystem::remove_all(dir);
}
