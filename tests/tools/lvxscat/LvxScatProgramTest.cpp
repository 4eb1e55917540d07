/*
 * Runs the lvxscat program as a separate process and checks what a caller sees: exit code,
 * standard output and error text. Each test writes its scene into a folder of its own, starts the
 * program through one helper that captures both streams in files there, and looks at the returned
 * strings. The first test also saves the output and reads it back with the library's BSDF reader,
 * so writer and reader are held to the same format. The others compare whole outputs or search the
 * error text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "ProgramRun.h"
#include "glzsys/bsdf/BsdfXml.h"

namespace fs = std::filesystem;
using testing_support::SpawnProgram;

namespace {

// Takes its name from the running test, so it works only inside a test body: outside one,
// current_test_info() is null.
fs::path Folder()
{
    // One folder per test: CTest runs the tests of this program side by side.
    const fs::path folder = fs::path(testing::TempDir()) /
                            ("lvxscat_" + std::to_string(getpid()) + "_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    return folder;
}

std::string Write(const std::string& name, const std::string& text)
{
    const fs::path path = Folder() / name;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path reaches the program.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, not as an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ToolRun {
    int exitCode = -1;
    std::string out, errors;
};

// Repeated calls in one test reuse out.xml and err.txt. The output is copied into the result
// before returning, so earlier runs can still be compared with later ones.
ToolRun Lvxscat(const std::vector<std::string>& args)
{
    const fs::path out = Folder() / "out.xml";
    const fs::path err = Folder() / "err.txt";
    const auto run = SpawnProgram(LVXSCAT_PROGRAM, args, err.string(), out.string());
    return {run.exitCode, Read(out), run.errors};
}

// A sheet across the whole cell at mid depth, half reflecting, a quarter transmitting.
const char* kSheet = "m sheet =\nrd 0.5\ntd 0.25\nm\nm sheet\n"
                     "v a =\np -1 -1 -0.01\nv b =\np 1 -1 -0.01\nv c =\np 1 1 -0.01\nv d =\np -1 1 -0.01\n"
                     "f a b c d\n";

} // namespace

TEST(LvxScatProgram, BandRunAsTheGenerationStartsItGivesAReadableBsdfFile)
{
    const std::string mgf = Write("VISIBLE.mgf", kSheet);
    // "-ad 400 -lw 0.001" goes in as one argument with spaces inside; no shell splits it.
    const ToolRun run = Lvxscat({"+f", "+b", "-r", "-ad 400 -lw 0.001", "-c", "40", "-dim", "-.001",
                             ".001", "-0.00625", "0.00625", "-0.02", "0", "+mgf", mgf});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.out.find("</Geometry>"), std::string::npos);
    EXPECT_NE(run.out.find("</Layer>"), std::string::npos);
    EXPECT_LT(run.out.find("</Geometry>"), run.out.find("<WavelengthData>"));

    const std::string saved = Write("VISIBLE.xml", run.out);
    BsdfXmlFile file;
    ASSERT_EQ(ReadBsdfXmlFile(saved, file), 0);
    EXPECT_EQ(file.basis.patchTotal, 145);
    ASSERT_EQ(file.blocks.size(), 4u);
    const char* directions[] = {kBsdfTransmissionFront, kBsdfTransmissionBack, kBsdfReflectionFront,
                                kBsdfReflectionBack};
    for (const char* direction : directions) {
        const BsdfXmlBlock* block = file.Find(kBsdfVisible, direction);
        ASSERT_NE(block, nullptr) << direction;
        // Hemispherical values of the normal patch: T 0.25, R 0.5 (40 rays: within 3 sigma).
        double sum = 0.0;
        // Row k is the outgoing patch and column 0 the incident one, so the lambda-weighted column
        // sum is the hemispherical value.
        for (int k = 0; k < 145; ++k)
            sum += block->matrix[k][0] * file.basis.lambdas[k];
        const double expected = std::string(direction).find("Transmission") == 0 ? 0.25 : 0.5;
        // The margin is 3 * sqrt(0.25 / 40), about 0.24: transmission may lie between 0.01 and
        // 0.49, reflection between 0.26 and 0.74.
        EXPECT_NEAR(sum, expected, 3 * std::sqrt(0.25 / 40)) << direction;
    }
}

TEST(LvxScatProgram, OneSeedGivesIdenticalFilesAndAnotherSeedDiffers)
{
    const std::string mgf = Write("seed.mgf", kSheet);
    const std::vector<std::string> base = {"-c", "20", "-dim", "-1", "1", "-1", "1", "-0.02", "0",
                                           "+mgf", mgf};
    auto withSeed = [&](const char* seed) {
        std::vector<std::string> args = {"-seed", seed};
        args.insert(args.end(), base.begin(), base.end());
        return Lvxscat(args);
    };
    const ToolRun a = withSeed("42"), b = withSeed("42"), c = withSeed("43");
    ASSERT_EQ(a.exitCode, 0) << a.errors;
    // Compares the complete text, so anything that varies from run to run in the output, such as a
    // time stamp, would fail here.
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
}

TEST(LvxScatProgram, BadInputFailsWithAMessageAndNoOutput)
{
    const std::string good = Write("good.mgf", kSheet);
    const std::string bad = Write("bad.mgf", "m a =\nrd 2\n");
    const std::string missing = (Folder() / "missing.mgf").string();
    // With five numbers after -dim, "+mgf" is taken as the sixth, hence "not a number".
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"-c", "10", "+mgf", missing}, "cannot open"},
        {{"-c", "10", "+mgf", bad}, "line 2"},
        {{"-c", "ten", "+mgf", good}, "ray count"},
        {{"-c", "0", "+mgf", good}, "ray count"},
        {{"-c"}, "needs 1 argument"},
        {{"-dim", "1", "0", "0", "1", "0", "1", "+mgf", good}, "-dim needs"},
        {{"-dim", "0", "1", "0", "1", "0", "+mgf", good}, "not a number"},
        {{"-c", "10"}, "no scene"},
        {{"-f", "-b", "+mgf", good}, "neither"},
    };
    for (const auto& test : cases) {
        const ToolRun run = Lvxscat(test.args);
        EXPECT_NE(run.exitCode, 0) << test.message;
        EXPECT_TRUE(run.out.empty()) << test.message;
        EXPECT_NE(run.errors.find(test.message), std::string::npos) << run.errors;
    }
}
