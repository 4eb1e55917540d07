/*
 * Round-trips the spectrally averaged CSV. The tests write a header line, append matrix blocks per
 * band and a closing block of identifying values, then read the result back through
 * ImportSpectrallyAveragedCsv and compare it with what went in. The writing order matters, since
 * the header creates the file and the other two writers append to it. Further tests feed
 * hand-written or truncated text to show which gaps leave parts of the record empty and which
 * damage makes the reader throw.
 */
#include "glzsys/bsdf/SpectrallyAveragedCsvReader.h"

#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "glzsys/CsvHeaderLine.h"
#include "TestFolders.h"

namespace {

DenseMatrix Matrix(int n, double base)
{
    DenseMatrix m(n, n);
    // Each cell gets its own value, so a transposed or shifted read is noticed: with n = 3 and
    // base 0.1, m[1][2] is 0.105 and m[2][1] is 0.107.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i][j] = base + 0.001 * (i * n + j);
    return m;
}

BsdfMatrixSet Set(int n, double base)
{
    BsdfMatrixSet s;
    s.Tf = Matrix(n, base);
    s.Tb = Matrix(n, base + 0.1);
    s.Rf = Matrix(n, base + 0.2);
    s.Rb = Matrix(n, base + 0.3);
    return s;
}

void ExpectSame(const DenseMatrix& a, const DenseMatrix& b)
{
    ASSERT_EQ(a.Rows(), b.Rows());
    ASSERT_EQ(a.Columns(), b.Columns());
    // The tolerance is half a unit of the sixth decimal, the precision of the matrix rows.
    for (int i = 0; i < a.Rows(); ++i)
        for (int j = 0; j < a.Columns(); ++j)
            EXPECT_NEAR(a[i][j], b[i][j], 5e-7);
}

AngularDataIdentifying Identifying()
{
    AngularDataIdentifying v;
    v.Tvis = 0.781234;
    v.Rfvis = 0.141;
    v.Rbvis = 0.152;
    v.Tsol = 0.604321;
    v.Rfsol = 0.2;
    v.Rbsol = 0.21;
    v.layerAbsorptances = {0.123456, 0.0321};
    v.TdwK = 0.5;
    v.TdwIso = 0.45;
    v.Tuv = 0.333333;
    return v;
}

// The file as the three writers leave it: header, solar and visible blocks, identifying block.
std::string WriteFile(const std::string& name, const std::string& systemName,
                      const std::string& comment, const std::vector<std::string>& paths)
{
    const std::string path = (TestFolder() / name).string();
    // The temporary stream closes at the end of the statement, before the appending writers open
    // the same path. Binary mode keeps the line ends as formatted.
    std::ofstream(path, std::ios::binary) << FormatCsvHeaderLine(17, systemName, 2, 0, comment, paths);
    EXPECT_TRUE(AppendAngularDataCsvMatrices(path, "Solar", Set(3, 0.1), false));
    EXPECT_TRUE(AppendAngularDataCsvMatrices(path, "Visible", Set(3, 0.5), false));
    EXPECT_TRUE(AppendAngularDataCsvIdentifying(path, Identifying()));
    return path;
}

void ExpectRefused(const std::string& path)
{
    // Whatever the damage, the reader is expected to report the same text, so the message cannot
    // tell the cases apart and the caller names them with SCOPED_TRACE. An exception of another
    // type is not caught here and fails the test by itself.
    try {
        SpectrallyAveragedCsvReader::ImportSpectrallyAveragedCsv(path);
        ADD_FAILURE() << "read without error: " << path;
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No basis type in file");
    }
}

} // namespace

TEST(AngularDataCsv, ReaderReadsWhatTheWritersWrote)
{
    // Name, comment and paths carry the characters that could break the CSV: commas, quotes, line
    // ends and backslashes. Only the name is altered by writing.
    const std::string name = "Double, \"low-e\"\nargon";
    const std::string comment = "Rated 2026, see \"notes\"\r\nsecond line";
    const std::vector<std::string> paths = {"/data/bsdf/screen.xml", "/data/a,b/\"odd\".xml",
                                            "C:\\bsdf\\shade.xml"};
    const std::string path = WriteFile("system.csv", name, comment, paths);

    const auto data = SpectrallyAveragedCsvReader::ImportSpectrallyAveragedCsv(path);
    EXPECT_EQ(data->id, 17);
    EXPECT_EQ(data->name, "Double_ \"low-e\"\nargon"); // commas of the name become underscores
    EXPECT_EQ(data->comment, comment);
    EXPECT_EQ(data->headerItems, paths);
    EXPECT_EQ(data->basisType, 0);
    ExpectSame(data->solar.Tf, Matrix(3, 0.1));
    ExpectSame(data->solar.Rb, Matrix(3, 0.4));
    ExpectSame(data->visible.Tb, Matrix(3, 0.6));
    ExpectSame(data->visible.Rb, Matrix(3, 0.8));
    ASSERT_TRUE(data->identifying.has_value());
    const AngularDataIdentifying& id = *data->identifying;
    EXPECT_NEAR(id.Tvis, 0.781234, 1e-6);
    EXPECT_NEAR(id.Rbsol, 0.21, 1e-6);
    EXPECT_EQ(id.layerAbsorptances.size(), 2u);
    EXPECT_NEAR(id.layerAbsorptances[0], 0.123456, 1e-6);
    EXPECT_NEAR(id.TdwIso, 0.45, 1e-6);
    EXPECT_NEAR(id.Tuv, 0.333333, 1e-6);

    // The closing block as laid out: six significant digits, ", " between the values.
    EXPECT_EQ(FormatAngularDataCsvIdentifying(Identifying()),
              "\n\"Identifying Information\"\n"
              "Tvis, Rfvis, Rbvis, Tsol, Rfsol, Rbsol, Abs1, Abs2, Tdw-K, Tdw-ISO, Tuv\n"
              "0.781234, 0.141, 0.152, 0.604321, 0.2, 0.21, 0.123456, 0.0321, 0.5, 0.45, 0.333333");

}

TEST(AngularDataCsv, HandWrittenLayoutAndItsEdgeCases)
{
    // A header of the older writer (unquoted path), a skipped single-band block, rows with a
    // comma and a blank after every value, and a file that ends after the solar blocks.
    const std::string text =
        "5,\"Triple_ argon\",3,+3,\"\",C:\\bsdf\\shade.xml\n"
        "\"Solar Tf (single band)\"\n9.000000, 9.000000, \n9.000000, 9.000000, \n"
        "\"Solar Tf\"\n1.000000, 2.000000, \n3.000000, 4.000000, \n"
        "\"Solar Tb\"\n0.500000, 0.250000, \n0.125000, 0.000000, ";
    const auto data = SpectrallyAveragedCsvReader::ImportSpectrallyAveragedCsv(
        WriteTestFile("hand.csv", text));
    // Read from the fourth field, where the leading plus of +3 is accepted.
    EXPECT_EQ(data->basisType, 3);
    EXPECT_EQ(data->headerItems, std::vector<std::string>{"C:\\bsdf\\shade.xml"});
    ASSERT_EQ(data->solar.Tf.Rows(), 2);
    // Row 1 starts with 3, so neither the skipped block of nines nor a transposed order got in,
    // and the blank after the last comma made no third column.
    EXPECT_EQ(data->solar.Tf[1][0], 3.0);
    EXPECT_EQ(data->solar.Tb[0][1], 0.25);
    EXPECT_FALSE(data->solar.Rf.HasStorage());
    EXPECT_FALSE(data->identifying.has_value());

    // A missing file is an empty record, not an error.
    const auto none = SpectrallyAveragedCsvReader::ImportSpectrallyAveragedCsv(
        (TestFolder() / "absent.csv").string());
    EXPECT_FALSE(none->solar.Tf.HasStorage());
    EXPECT_FALSE(none->identifying.has_value());
}

TEST(AngularDataCsv, SingleBandFileKeepsItsIdentifyingValues)
{
    const std::string path = (TestFolder() / "single.csv").string();
    std::ofstream(path, std::ios::binary) << FormatCsvHeaderLine(1, "One", 2, 0, "", {});
    // The last argument marks the blocks as single band, which the reader passes over; the closing
    // block must still be found behind them.
    AppendAngularDataCsvMatrices(path, "Solar", Set(2, 0.1), true);
    AppendAngularDataCsvIdentifying(path, Identifying());
    const auto data = SpectrallyAveragedCsvReader::ImportSpectrallyAveragedCsv(path);
    EXPECT_FALSE(data->solar.Tf.HasStorage()); // single-band blocks are not the averaged ones
    ASSERT_TRUE(data->identifying.has_value());
    EXPECT_NEAR(data->identifying->Tsol, 0.604321, 1e-6);
}

TEST(AngularDataCsv, BadFilesAreRefused)
{
    const std::string good = ReadTestFile(WriteFile("good.csv", "Good", "", {}));
    const std::size_t visibleRb = good.find("\"Visible Rb\"");
    // The search runs backwards from the closing block, so it finds the newline before the last
    // row of Visible Rb, whose values start at 0.806.
    const std::size_t lastRow = good.rfind("\n0.8", good.find("\n\"Identifying"));
    // Twelve characters from that newline hold one value and the first digit of the next, where
    // the row needs three. Cutting 20 characters from the end removes the values of Tdw-K, Tdw-ISO
    // and Tuv, leaving 8 values under 11 headings.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"no basis type", "17,\"Good\",2\n\"Solar Tf\"\n1.000000, \n"},
        {"basis type not an integer", "17,\"Good\",2,x,\"\"\n\"Solar Tf\"\n1.000000, \n"},
        {"cut inside a block", good.substr(0, visibleRb + 30)},
        {"cut inside a row", good.substr(0, lastRow + 12)},
        {"a row too long", "1,\"a\",1,0,\"\"\n\"Solar Tf\"\n1.0, 2.0, \n3.0, 4.0, 5.0, "},
        {"a value that is not a number", "1,\"a\",1,0,\"\"\n\"Solar Tf\"\n1.0, 2.0, \n3.0, abc, "},
        {"identifying values cut short", good.substr(0, good.size() - 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(WriteTestFile("bad.csv", c.text));
    }
}
