/*
 * Covers the BSDF XML format from both ends: what WriteBsdfXmlFile puts on disk, and what the
 * readers accept, reject or report. Small builder functions assemble files from strings, so that
 * one table row can vary one element. The basis reader, the full reader, the number parser and the
 * layer loader are exercised in turn. A refused file is expected to give a nonzero code and a
 * message naming the cause, and to leave the outputs alone. To make that visible, tests preset
 * outputs with marker values and clear the collected messages before a case.
 */
#include "glzsys/bsdf/BsdfXml.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "base/RunningProgram.h"
#include "TestUi.h"
#include "TestFolders.h"
#include "glzsys/bsdf/BsdfLayerFile.h"

namespace {

std::string FixturePath(const std::string& name)
{
    const char* data = std::getenv("FENRIK_TEST_DATA");
    // The environment variable wins over the directory compiled in, so the tests can run against
    // fixtures elsewhere.
    return (std::filesystem::path(data ? data : BSDF_FIXTURE_DIR) / name).string();
}

// Values with six decimals survive the file's text exactly.
DenseMatrix SixDecimalMatrix(int n, unsigned seed)
{
    std::mt19937 random(seed);
    // Whole millionths from 0 to 3. Both 1234567/1e6 and the text 1.234567 give the double nearest
    // to that decimal, so writing and reading return the identical value. The fixed seed makes
    // each matrix repeatable.
    std::uniform_int_distribution<int> micro(0, 3000000);
    DenseMatrix m(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m[i][j] = micro(random) / 1e6;
    return m;
}

bool SameMatrix(const DenseMatrix& a, const DenseMatrix& b)
{
    // Sizes are compared first, as the loops below index b with the extents of a. Cells must match
    // exactly, with no tolerance.
    if (a.Rows() != b.Rows() || a.Columns() != b.Columns())
        return false;
    for (int i = 0; i < a.Rows(); ++i)
        for (int j = 0; j < a.Columns(); ++j)
            if (a[i][j] != b[i][j])
                return false;
    return true;
}

// Directional-hemispherical value for incidence on patch c.
double Hemispherical(const DenseMatrix& m, const AngleBasis& basis, int c)
{
    // Each column is one incident patch; its rows are the outgoing patches, weighted by their
    // projected solid angles.
    double sum = 0.0;
    for (int k = 0; k < basis.patchTotal; ++k)
        sum += m[k][c] * basis.lambdas[k];
    return sum;
}

std::string BasisFile(const std::string& blocks, const std::string& name = "Test Basis",
                      const std::string& structure = "Columns")
{
    // Holds a basis definition and no scattering data, which is enough for ReadBsdfXmlAngleBasis.
    return "<?xml version=\"1.0\"?>\n<WindowElement><Optical><Layer><DataDefinition>"
           "<IncidentDataStructure>" + structure + "</IncidentDataStructure><AngleBasis>"
           "<AngleBasisName>" + name + "</AngleBasisName>" + blocks +
           "</AngleBasis></DataDefinition></Layer></Optical></WindowElement>\n";
}

// A block of the basis; its band given by its upper bound only (upper), or by both (lower).
std::string Block(const std::string& theta, const std::string& phis, const std::string& upper = "",
                  const std::string& lower = "")
{
    std::string b = "<AngleBasisBlock><Theta>" + theta + "</Theta>";
    // An empty phis leaves the element out altogether, which is how the case of a missing patch
    // count is made.
    if (!phis.empty())
        b += "<nPhis>" + phis + "</nPhis>";
    // A lower bound has effect only together with an upper one: with upper empty the block gets no
    // ThetaBounds at all.
    if (!upper.empty())
        b += "<ThetaBounds>" + (lower.empty() ? "" : "<LowerTheta>" + lower + "</LowerTheta>") +
             "<UpperTheta>" + upper + "</UpperTheta></ThetaBounds>";
    return b + "</AngleBasisBlock>";
}

// A file on the three-patch basis of the fixture with one Transmission Front block.
std::string ThreePatchFile(const std::string& scatteringData, const std::string& structure = "Columns")
{
    // The weights are pi/4 and twice 3 pi/8, as in the hand-written fixture. Three patches call
    // for a block of 3 x 3 = 9 numbers, which the callers pass as raw text.
    return "<?xml version=\"1.0\"?>\n<WindowElement><Optical><Layer><DataDefinition>"
           "<IncidentDataStructure>" + structure + "</IncidentDataStructure><AngleBasis>" +
           Block("0", "1", "30") + Block("60", "2", "90") +
           "</AngleBasis></DataDefinition><WavelengthData><LayerNumber>System</LayerNumber>"
           "<Wavelength unit=\"Integral\">Visible</Wavelength><WavelengthDataBlock>"
           "<WavelengthDataDirection>Transmission Front</WavelengthDataDirection>"
           "<ScatteringDataType>BTDF</ScatteringDataType><ScatteringData>" + scatteringData +
           "</ScatteringData></WavelengthDataBlock></WavelengthData></Layer></Optical>"
           "</WindowElement>\n";
}

class BsdfXmlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestFolder();
        RunningProgram().m_bCommandLineMode = false;
        // Stored paths and tables are shared by the whole process. Clearing both makes
        // LoadStandard start from the same place in each test, whatever ran before.
        for (int t = -1; t <= 2; ++t)
            RunningProgram().m_IniFile.SetString("FENRIK7", GetBasisSettingKey(t), "");
        ResetStandardBasisTables();
    }
    TestUi ui;
};

} // namespace

std::string Joined(const std::vector<std::string>& texts)
{
    // Shown with failed checks so that the output lists what was really reported.
    std::string all;
    for (const std::string& t : texts)
        all += t + "\n";
    return all;
}

TEST_F(BsdfXmlTest, WrittenFileReadsBackToTheSameBasisAndMatrices)
{
    // The full basis has 145 patches and so 21025 numbers per block, the quarter basis 41 and
    // 1681.
    for (int type : {AngleBasis::kFull, AngleBasis::kQuarter}) {
        SCOPED_TRACE(type);
        AngleBasis basis;
        ASSERT_TRUE(basis.LoadStandard(type));
        const int n = basis.patchTotal;
        BsdfMatrixSet solar, visible;
        // A seed of its own for each matrix makes them differ, so a block read into the wrong
        // place cannot pass.
        solar.Tf = SixDecimalMatrix(n, 1);
        solar.Tb = SixDecimalMatrix(n, 2);
        solar.Rf = SixDecimalMatrix(n, 3);
        solar.Rb = SixDecimalMatrix(n, 4);
        visible.Tf = SixDecimalMatrix(n, 5);
        visible.Tb = SixDecimalMatrix(n, 6);
        visible.Rf = SixDecimalMatrix(n, 7);
        visible.Rb = SixDecimalMatrix(n, 8);
        const std::string path = (TestFolder() / "roundtrip.xml").string();
        // The name holds characters that XML reserves, so it survives only if the writer escapes
        // them and the reader undoes it.
        ASSERT_TRUE(WriteBsdfXmlFile(path, "Double <clear> & \"air\"", "Maker", 24.1, "Other", basis,
                                     &solar, &visible));

        AngleBasis read;
        bool columns = true;
        ASSERT_EQ(ReadBsdfXmlAngleBasis(path, read, columns), 0);
        EXPECT_TRUE(read.Equals(basis));
        // Compared separately and without tolerance: the bounds of these bases fit in the six
        // decimals of the file, so the weights derived from them come out identical too.
        EXPECT_EQ(read.upperBounds, basis.upperBounds);
        EXPECT_EQ(read.lambdas, basis.lambdas);
        EXPECT_TRUE(columns);

        BsdfXmlFile file;
        ASSERT_EQ(ReadBsdfXmlFile(path, file), 0);
        EXPECT_EQ(file.name, "Double <clear> & \"air\"");
        EXPECT_EQ(file.manufacturer, "Maker");
        EXPECT_EQ(file.deviceType, "Other");
        EXPECT_EQ(file.windowElementType, "System");
        // Passed in millimetres but stored in metres, as 0.024100; the conversion and back may
        // cost the last bits, hence the tolerance.
        EXPECT_NEAR(file.thicknessMm, 24.1, 1e-9);
        EXPECT_TRUE(file.basis.Equals(basis));
        ASSERT_EQ(file.blocks.size(), 8u);
        // Solar before visible, Tf Tb Rf Rb in each.
        const DenseMatrix* expected[] = {&solar.Tf,   &solar.Tb,   &solar.Rf,   &solar.Rb,
                                         &visible.Tf, &visible.Tb, &visible.Rf, &visible.Rb};
        const char* directions[] = {kBsdfTransmissionFront, kBsdfTransmissionBack,
                                    kBsdfReflectionFront, kBsdfReflectionBack};
        // b < 4 picks the band and b % 4 the direction: block 6 is Visible Reflection Front.
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(file.blocks[b].wavelength, b < 4 ? "Solar" : "Visible");
            EXPECT_EQ(file.blocks[b].wavelengthUnit, "Integral");
            EXPECT_EQ(file.blocks[b].direction, directions[b % 4]);
            EXPECT_EQ(file.blocks[b].scatteringDataType, "BTDF");
            EXPECT_TRUE(SameMatrix(file.blocks[b].matrix, *expected[b])) << b;
        }
        // Find ignores the case of band and direction.
        EXPECT_TRUE(SameMatrix(file.Find("visible", "reflection back")->matrix, visible.Rb));
    }
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(BsdfXmlTest, SystemFileLayout)
{
    const double thetas[] = {0, 45};
    const int counts[] = {1, 2};
    AngleBasis basis;
    basis.Build(AngleBasis::kCustom, 2, thetas, counts, nullptr);
    BsdfMatrixSet solar;
    // Only Tf gets data. The other solar matrices stay empty and the visible set is a null
    // pointer, yet the writer still has to produce all eight blocks.
    solar.Tf.Resize(3, 3);
    solar.Tf.SetDiagonal(0.5);
    const std::string path = (TestFolder() / "layout.xml").string();
    // 6 mm becomes 0.006000 in metres, and the missing bounds become 22.5, half-way between 0 and
    // 45, and 90.
    ASSERT_TRUE(WriteBsdfXmlFile(path, "S", "M", 6, "Other", basis, &solar, nullptr));
    const std::string text = ReadTestFile(path);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WindowElement xmlns=\"", 0), 0u);
    EXPECT_NE(text.find("xsi:schemaLocation=\"urn:fenrik:bsdf-schema BSDF-v1.4.xsd\""), std::string::npos);
    // Indentation of the head and of the basis block.
    const char* lines[] = {
        "\n\t<WindowElementType>System</WindowElementType>\n",
        "\n\t\t\t\t<Thickness unit=\"Meter\">0.006000</Thickness>\n",
        "\n\t\t\t\t<IncidentDataStructure>Columns</IncidentDataStructure>\n",
        "\n\t\t\t\t<AngleBasis>\n\t\t\t\t\t<AngleBasisName>Custom</AngleBasisName>\n"
        "\t\t\t\t\t<AngleBasisBlock>\n\t\t\t\t\t\t<Theta>0.000000</Theta>\n"
        "\t\t\t\t\t\t<nPhis>1</nPhis>\n\t\t\t\t\t\t<ThetaBounds>\n"
        "\t\t\t\t\t\t\t<LowerTheta>0.000000</LowerTheta>\n"
        "\t\t\t\t\t\t\t<UpperTheta>22.500000</UpperTheta>\n\t\t\t\t\t\t</ThetaBounds>\n"
        "\t\t\t\t\t</AngleBasisBlock>\n",
        "\n\t\t\t\t\t\t\t<LowerTheta>22.500000</LowerTheta>\n",
        "\t\t\t\t\t</AngleBasisBlock>\n\t\t\t\t</AngleBasis>\n\t\t\t</DataDefinition>\n"
        "\t\t\t<WavelengthData>\n\t\t\t\t<LayerNumber>System</LayerNumber>\n",
        "\n\t\t\t\t<SourceSpectrum>CIE Illuminant D65 1nm.ssp</SourceSpectrum>\n"
        "\t\t\t\t<DetectorSpectrum>ASTM E308 1931 Y.dsp</DetectorSpectrum>\n"
        "\t\t\t\t<WavelengthDataBlock>\n"
        "\t\t\t\t\t<WavelengthDataDirection>Transmission Front</WavelengthDataDirection>\n"
        "\t\t\t\t\t<ColumnAngleBasis>Custom</ColumnAngleBasis>\n"
        "\t\t\t\t\t<RowAngleBasis>Custom</RowAngleBasis>\n"
        "\t\t\t\t\t<ScatteringDataType>BTDF</ScatteringDataType>\n",
    };
    // Each entry begins with a newline or a tab so that the indentation is compared too, not just
    // the element.
    for (const char* line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Number rows are not indented, and each value, the last included, is followed by a comma and
    // a blank; the parser has to accept that trailing separator.
    EXPECT_NE(text.find("<ScatteringData>\n0.500000, 0.000000, 0.000000, \n"), std::string::npos);
    // Eight blocks in order; the visible ones (no data) have empty ScatteringData.
    std::size_t at = 0;
    const char* order[] = {"Solar", "Solar", "Solar", "Solar", "Visible", "Visible", "Visible", "Visible"};
    for (const char* band : order) {
        at = text.find(std::string("<Wavelength unit=\"Integral\">") + band + "</Wavelength>", at);
        ASSERT_NE(at, std::string::npos) << band;
        // Steps past the hit; without it the next search would find the same element again and the
        // order would go unchecked.
        ++at;
    }
    EXPECT_NE(text.find("\t\t\t\t\t<ScatteringData>\n\t\t\t\t\t</ScatteringData>\n"), std::string::npos);
    // The text has to end here, with nothing after the closing tag but its newline.
    const std::string tail = "\t\t</Layer>\n\t</Optical>\n</WindowElement>\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(BsdfXmlTest, HandWrittenFixtureReadsIntoItsValues)
{
    BsdfXmlFile file;
    ASSERT_EQ(ReadBsdfXmlFile(FixturePath("small_system.xml"), file), 0);
    EXPECT_EQ(file.name, "Hand fixture & test");
    EXPECT_DOUBLE_EQ(file.thicknessMm, 12.5);
    EXPECT_EQ(file.basis.type, AngleBasis::kCustom);
    ASSERT_EQ(file.basis.patchTotal, 3);
    // pi sin^2 30 for the normal patch; the outer ring's pi - pi/4 is shared by two.
    EXPECT_NEAR(file.basis.lambdas[0], std::numbers::pi / 4, 1e-9);
    EXPECT_NEAR(file.basis.lambdas[1], 3 * std::numbers::pi / 8, 1e-9);
    ASSERT_EQ(file.blocks.size(), 4u);

    const BsdfXmlBlock* tf = file.Find("Solar", "Transmission Front");
    const BsdfXmlBlock* tb = file.Find("Solar", "Transmission Back");
    const BsdfXmlBlock* rf = file.Find("Solar", "Reflection Front");
    const BsdfXmlBlock* rb = file.Find("Solar", "Reflection Back");
    // The pointers are used without further checks below, so a missing block has to end the test
    // here.
    ASSERT_TRUE(tf && tb && rf && rb);
    EXPECT_EQ(rf->scatteringDataType, "BRDF");
    // Rows are outgoing patches, columns incident ones.
    EXPECT_DOUBLE_EQ(tb->matrix[0][2], 0.13);
    // The digits spell row and column counted from 1: 0.31 sits in row 3, column 1. A transposed
    // read would return 0.13 here.
    EXPECT_DOUBLE_EQ(tb->matrix[2][0], 0.31);
    EXPECT_DOUBLE_EQ(rb->matrix[1][2], 6);
    EXPECT_DOUBLE_EQ(rb->matrix[2][2], 9);
    // Specular transmission of 0.8 and diffuse reflection of 0.1 for every incidence, and the
    // front side conserves energy.
    for (int c = 0; c < 3; ++c) {
        const double t = Hemispherical(tf->matrix, file.basis, c);
        const double r = Hemispherical(rf->matrix, file.basis, c);
        EXPECT_NEAR(t, 0.8, 1e-6) << c;
        EXPECT_NEAR(r, 0.1, 1e-5) << c;
        EXPECT_LE(t + r, 1.0);
    }
    // Specular light leaves in the patch it came in by, so this cell off the diagonal is exactly
    // zero.
    EXPECT_EQ(tf->matrix[0][1], 0.0);
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(BsdfXmlTest, RowsStructureFillsColumnAfterColumn)
{
    const std::string path =
        WriteTestFile("rows.xml", ThreePatchFile("1,2,3,4,5,6,7,8,9", "rows"));
    BsdfXmlFile file;
    ASSERT_EQ(ReadBsdfXmlFile(path, file), 0);
    EXPECT_FALSE(file.incidentColumns);
    // With rows, the first three numbers fill column 0: cell [2][0] gets the third number and
    // [0][1] the fourth. Filled row by row, the same cells would hold 7 and 2.
    EXPECT_EQ(file.blocks[0].matrix[0][1], 4);
    EXPECT_EQ(file.blocks[0].matrix[2][0], 3);
    AngleBasis basis;
    // Starts as true, so the false checked below has to come from the reader.
    bool columns = true;
    ASSERT_EQ(ReadBsdfXmlAngleBasis(path, basis, columns), 0);
    EXPECT_FALSE(columns);
}

TEST_F(BsdfXmlTest, ShortOrBrokenScatteringDataIsRefused)
{
    // Three kinds of damage have their own codes: too few numbers, text that is no number, and an
    // entry with two numbers. Trailing separators and empty pieces add nothing to the count. The
    // last case has ten numbers in nine comma entries; counting entries alone would accept it and
    // lose the 6.
    struct Case {
        const char* what;
        std::string data;
        int code;
    } cases[] = {
        {"eight numbers", "1, 2, 3, 4, 5, 6, 7, 8", kBsdfXmlShortData},
        {"eight numbers and a trailing comma", "1, 2, 3, 4, 5, 6, 7, 8, ", kBsdfXmlShortData},
        {"eight numbers and empty pieces", "1;2;;3;4;5;;6;7;8;;", kBsdfXmlShortData},
        {"empty", "", kBsdfXmlShortData},
        {"a word among the numbers", "1 2 3 4 five 6 7 8 9", kBsdfXmlBadNumber},
        {"ten numbers in nine entries of a comma block", "1, 2, 3, 4, 5 6, 7, 8, 9, 10", kBsdfXmlBadSeparator},
    };
    for (const Case& c : cases) {
        ui.Clear();
        BsdfXmlFile file;
        // A marker: a refused file must leave the record as it was, name included.
        file.name = "untouched";
        const std::string path = WriteTestFile("short.xml", ThreePatchFile(c.data));
        EXPECT_EQ(ReadBsdfXmlFile(path, file), c.code) << c.what;
        EXPECT_EQ(file.name, "untouched") << c.what;
        EXPECT_TRUE(file.blocks.empty()) << c.what;
        // Exactly one message, so the same failure is not reported again at an outer level.
        ASSERT_EQ(ui.Messages().size(), 1u) << c.what;
        EXPECT_NE(ui.Messages()[0].find("ScatteringData"), std::string::npos) << c.what;
        if (c.code == kBsdfXmlShortData) {
            EXPECT_TRUE(ui.SawMessageContaining("needs 9")) << c.what;
        }
        if (c.code == kBsdfXmlBadSeparator) {
            EXPECT_TRUE(ui.SawMessageContaining("ScatteringData of Visible Transmission Front in " + path)) << c.what;
            EXPECT_TRUE(ui.SawMessageContaining("entry 5 (\"5 6\") holds more than one number")) << c.what;
            EXPECT_TRUE(ui.SawMessageContaining("separated by commas")) << c.what;
        }
    }
}

TEST(ParseScatteringData, SeparatorsAndCounts)
{
    // The block size is 2, so 4 numbers are needed. Results: 0 taken, -1 wrong count, too many as
    // well as too few, -2 text that is no number, -3 an entry of two numbers. Once commas or
    // semicolons are in use a blank no longer separates, so "3 9" is one entry with two numbers; a
    // line end still does, which lets rows go without a trailing comma.
    struct Case {
        const char* what;
        const char* text;
        int result;
        std::vector<double> values;  // row-major
    } cases[] = {
        {"commas", "1,2,3,4", 0, {1, 2, 3, 4}},
        {"blanks", "1 2  3 4", 0, {1, 2, 3, 4}},
        {"commas and blanks", "1, 2, 3, 4, ", 0, {1, 2, 3, 4}},
        {"semicolons and blanks", "1; 2;3 ;4", 0, {1, 2, 3, 4}},
        // An entry of two numbers would give its first number alone and lose the other.
        {"a comma inside a semicolon block", "1,5;2;3;4", -3, {}},
        {"two numbers in one entry of a comma block", "1, 2, 3 9, 4", -3, {}},
        {"a semicolon inside a comma block", "1, 2;9, 3, 4", -3, {}},
        {"a number followed by text", "1, 2x, 3, 4", -2, {}},
        {"a number followed by a word", "1, 2 x, 3, 4", -2, {}},
        {"rows on lines without trailing separator", "1, 2\n3, 4", 0, {1, 2, 3, 4}},
        {"tabs and line ends", "1\t2\r\n3\t4\r\n", 0, {1, 2, 3, 4}},
        {"more than needed: a block of another basis", "1 2 3 4 5 6", -1, {}},
        {"one more than needed", "1 2 3 4 5", -1, {}},
        {"trailing separators are no numbers", "1 2 3 4 \n\t ", 0, {1, 2, 3, 4}},
        {"signs and exponents", "-1e-3 +2.5 3E2 .5", 0, {-0.001, 2.5, 300, 0.5}},
        {"three numbers", "1, 2, 3, ", -1, {}},
        {"not a number", "1, x, 3, 4", -2, {}},
    };
    for (const Case& c : cases) {
        // A 1 x 1 matrix holding 42 stands for earlier contents, so resizing before the text is
        // checked would show.
        DenseMatrix m(1, 1);
        m[0][0] = 42;
        int count = -1;
        // With true the numbers are laid down row by row, as for a file whose structure is
        // Columns.
        EXPECT_EQ(ParseScatteringData(c.text, 2, m, true, &count), c.result) << c.what;
        if (c.result == 0) {
            ASSERT_EQ(m.Rows(), 2) << c.what;
            EXPECT_EQ((std::vector<double>{m[0][0], m[0][1], m[1][0], m[1][1]}), c.values) << c.what;
        } else {
            ASSERT_EQ(m.Rows(), 1) << c.what;  // left as it was
            EXPECT_EQ(m[0][0], 42) << c.what;
        }
    }
    DenseMatrix m;
    // A size of 0 or one above kMaxBasisPatches is turned down with the same code as a wrong
    // count.
    EXPECT_EQ(ParseScatteringData("1", 0, m, true), -1);
    EXPECT_EQ(ParseScatteringData("1", kMaxBasisPatches + 1, m, true), -1);
}

TEST_F(BsdfXmlTest, AngleBasisOfAFile)
{
    // Codes seen here: 0 taken, 1 not a BSDF file, 3 blocks with bounds out of order, 4 values or
    // bounds that make no basis, 12 a block without nPhis. Blocks without bounds are sorted, so
    // 10, 0, 20 gives edges 5, 15 and 90. Given bounds stay as they are, 4 and 16 in place of 5
    // and 15. The type comes from the name alone: a single ring called varn/klems half is type 1.
    struct Case {
        const char* what;
        std::string file;
        int code;
        int type;
        std::vector<double> thetas, bounds;
    } cases[] = {
        {"unsorted without bounds", BasisFile(Block("10", "4") + Block("0", "1") + Block("20", "4")), 0,
         -1, {0, 10, 20}, {5, 15, 90}},
        {"unsorted with bounds", BasisFile(Block("10", "4", "15") + Block("0", "1", "5") +
                                           Block("20", "4", "90")), 3, 0, {}, {}},
        {"bounds kept", BasisFile(Block("0", "1", "4") + Block("10", "4", "16") + Block("20", "4", "90")),
         0, -1, {0, 10, 20}, {4, 16, 90}},
        {"one block lacks bounds", BasisFile(Block("0", "1", "4") + Block("10", "4") + Block("20", "4", "90")),
         4, 0, {}, {}},
        {"the first block lacks bounds", BasisFile(Block("0", "1") + Block("10", "4", "16") + Block("20", "4", "90")),
         4, 0, {}, {}},
        {"the last block lacks bounds", BasisFile(Block("0", "1", "4") + Block("10", "4", "16") + Block("20", "4")),
         4, 0, {}, {}},
        {"half in lower case", BasisFile(Block("0", "1"), "varn/klems half"), 0, 1, {0}, {90}},
        {"other name", BasisFile(Block("0", "1"), "Some Basis"), 0, -1, {0}, {90}},
        {"azimuth lists", BasisFile(Block("0", "1") + Block("10", "")), 12, 0, {}, {}},
        {"negative theta", BasisFile(Block("-5", "1")), 4, 0, {}, {}},
        {"theta beyond 90", BasisFile(Block("0", "1") + Block("95", "1")), 4, 0, {}, {}},
        {"theta not a number", BasisFile(Block("ten", "1")), 4, 0, {}, {}},
        {"zero patches", BasisFile(Block("0", "0")), 4, 0, {}, {}},
        {"too many patches", BasisFile(Block("0", "100000")), 4, 0, {}, {}},
        {"no blocks", BasisFile(""), 4, 0, {}, {}},
        {"first ring of several patches", BasisFile(Block("0", "4") + Block("10", "8")), 4, 0, {}, {}},
        {"first ring off the normal", BasisFile(Block("10", "8") + Block("2", "1")), 4, 0, {}, {}},
        {"two rings of one theta", BasisFile(Block("0", "1") + Block("10", "8") + Block("10", "8")), 4, 0, {}, {}},
        {"first ring of no width", BasisFile(Block("0", "1", "0") + Block("10", "8", "90")), 4, 0, {}, {}},
        {"missing theta", BasisFile("<AngleBasisBlock><nPhis>1</nPhis></AngleBasisBlock>"), 4, 0, {}, {}},
        {"not a BSDF file", "<?xml version=\"1.0\"?><Other/>", 1, 0, {}, {}},
        {"not XML", "this is < not xml", 1, 0, {}, {}},
        {"bands meeting", BasisFile(Block("0", "1", "5", "0") + Block("10", "8", "15", "5") + Block("20", "8", "90", "15")),
         0, -1, {0, 10, 20}, {5, 15, 90}},
    };
    for (const Case& c : cases) {
        ui.Clear();
        const std::string path = WriteTestFile("basis.xml", c.file);
        AngleBasis basis;
        const double keepThetas[] = {0, 45};
        const int keepCounts[] = {1, 6};
        // Builds a basis of 1 + 6 = 7 patches as the earlier contents, to be found unchanged after
        // each refusal.
        basis.Build(AngleBasis::kQuarter, 2, keepThetas, keepCounts, nullptr);
        bool columns = true;
        EXPECT_EQ(ReadBsdfXmlAngleBasis(path, basis, columns), c.code) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(basis.type, c.type) << c.what;
            EXPECT_EQ(basis.thetas, c.thetas) << c.what;
            EXPECT_EQ(basis.upperBounds, c.bounds) << c.what;
            EXPECT_TRUE(ui.Messages().empty()) << c.what;
        } else {
            EXPECT_EQ(basis.patchTotal, 7) << c.what;  // unchanged
            EXPECT_EQ(basis.type, AngleBasis::kQuarter) << c.what;
            EXPECT_EQ(ui.Messages().size(), 1u) << c.what;
        }
    }
    AngleBasis basis;
    bool columns = true;
    // A missing file shares code 1 with a file that is no BSDF file; only the message tells them
    // apart.
    EXPECT_EQ(ReadBsdfXmlAngleBasis((TestFolder() / "missing.xml").string(), basis, columns), 1);
    // A file that is not there is named with the cause, as every file a library names.
    EXPECT_TRUE(ui.SawMessageContaining("missing.xml doesn't exist.")) << Joined(ui.Messages());
}

// A basis whose bands overlap, leave a gap between them or before 90 degrees, or start off the
// normal, is refused naming the file and the block; so is a second block of one direction and
// wavelength in a layer file, which would replace the first.
TEST_F(BsdfXmlTest, OverlappingOrGappedBandsAndRepeatedBlocksAreRefusedByFileAndBlock)
{
    // Blocks are numbered by their place in the file, not by angle: in the last case Theta 10
    // comes third and is reported as block 3. A band may neither start below the end of the one
    // before (4 against 5) nor above it (16 against 15), and the whole set has to run from 0 to
    // 90.
    const struct {
        const char* what;
        std::string blocks;
        const char* says;
    } cases[] = {
        {"overlap", Block("0", "1", "5", "0") + Block("10", "8", "15", "4") + Block("20", "8", "90", "15"),
         "the band of AngleBasisBlock 2 (Theta 10) starts at LowerTheta 4, inside the band of AngleBasisBlock 1 "
         "(Theta 0), which ends at UpperTheta 5: the bands overlap."},
        {"gap", Block("0", "1", "5", "0") + Block("10", "8", "15", "5") + Block("20", "8", "90", "16"),
         "the band of AngleBasisBlock 3 (Theta 20) starts at LowerTheta 16, but the band of AngleBasisBlock 2 "
         "(Theta 10) ends at UpperTheta 15: no band holds the directions between them."},
        {"off the normal", Block("0", "1", "5", "1") + Block("10", "8", "90", "5"),
         "the band of AngleBasisBlock 1 (Theta 0) starts at LowerTheta 1: no band holds the directions from the "
         "normal"},
        {"short of 90", Block("0", "1", "5", "0") + Block("10", "8", "80", "5"),
         "the last band, of AngleBasisBlock 2 (Theta 10), ends at UpperTheta 80: no band holds the directions from "
         "it to 90."},
        {"one block without bounds", Block("0", "1", "5") + Block("20", "8", "90") + Block("10", "8"),
         "AngleBasisBlock 3 (Theta 10) has no ThetaBounds, but AngleBasisBlock 1 (Theta 0) has them; give every "
         "AngleBasisBlock its ThetaBounds, or none."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.Clear();
        const std::string path = WriteTestFile("bands.xml", BasisFile(c.blocks));
        AngleBasis basis;
        bool columns = true;
        EXPECT_EQ(ReadBsdfXmlAngleBasis(path, basis, columns), 4);
        // The beginning of the message is compared too, path included, because the path is what
        // leads a user to the file.
        EXPECT_TRUE(ui.SawMessageContaining("XML error: the angle basis of " + path + ": " + c.says)) << Joined(ui.Messages());
    }

    // Two Transmission Front blocks of the visible band: the first is not silently replaced.
    const std::string block =
        "<WavelengthDataBlock><WavelengthDataDirection>Transmission Front</WavelengthDataDirection>"
        "<ScatteringDataType>BTDF</ScatteringDataType><ScatteringData>0.1 0 0 0 0.1 0 0 0 0.1</ScatteringData>"
        "</WavelengthDataBlock>";
    // The diagonal differs, 0.2 here against 0.1 in the inserted block, so the two are no mere
    // copies.
    std::string twice = ThreePatchFile("0.2 0 0 0 0.2 0 0 0 0.2");
    // Goes in front of the first closing WavelengthData tag, so both blocks lie in one element.
    // The closing WavelengthDataBlock tag does not match because the search text ends in the
    // bracket.
    twice.replace(twice.find("</WavelengthData>"), 0, block);
    // The three other directions are added so that the repetition is what the loader meets, not an
    // incomplete band.
    for (const char* direction : {"Transmission Back", "Reflection Front", "Reflection Back"})
        twice.replace(twice.find("</Layer>"), 0,
                      std::string("<WavelengthData><LayerNumber>System</LayerNumber><Wavelength unit=\"Integral\">"
                                  "Visible</Wavelength><WavelengthDataBlock><WavelengthDataDirection>") +
                          direction + "</WavelengthDataDirection><ScatteringData>0 0 0 0 0 0 0 0 0</ScatteringData>"
                                      "</WavelengthDataBlock></WavelengthData>");
    ui.Clear();
    const std::string path = WriteTestFile("twice.xml", twice);
    BsdfLayerData data;
    EXPECT_NE(LoadBsdfLayerFile(path, 0.0, data), 0);
    EXPECT_TRUE(ui.SawMessageContaining("XML error: " + path +
                                        " holds two blocks of the Transmission Front data for the wavelength Visible "
                                        "(blocks 1 and 2)"))
        << Joined(ui.Messages());
}

namespace {

// A layer file on the three-patch basis: for each band (its Wavelength unit and text) the four
// directions, transmission 0.1 and reflection 0.2 on the diagonal.
std::string LayerFile(const std::vector<std::pair<std::string, std::string>>& bands,
                      const std::string& basis = Block("0", "1", "30") + Block("60", "2", "90"))
{
    std::string text = "<?xml version=\"1.0\"?>\n<WindowElement><Optical><Layer><DataDefinition>"
                       "<IncidentDataStructure>Columns</IncidentDataStructure><AngleBasis>" +
                       basis + "</AngleBasis></DataDefinition>";
    // Each band takes four consecutive blocks, so the Transmission Front data of the first, second
    // and third band are blocks 1, 5 and 9, the numbers the messages below quote.
    for (const auto& [unit, wavelength] : bands)
        for (const char* direction : {"Transmission Front", "Transmission Back", "Reflection Front", "Reflection Back"}) {
            const std::string d = direction[0] == 'T' ? "0.1" : "0.2";
            // Every block gets a WavelengthData element of its own, so the blocks of one band are
            // brought together by unit and text, not by nesting.
            text += "<WavelengthData><LayerNumber>System</LayerNumber><Wavelength unit=\"" + unit + "\">" +
                    wavelength + "</Wavelength><WavelengthDataBlock><WavelengthDataDirection>" + direction +
                    "</WavelengthDataDirection><ScatteringData>" + d + " 0 0 0 " + d + " 0 0 0 " + d +
                    "</ScatteringData></WavelengthDataBlock></WavelengthData>";
        }
    return text + "</Layer></Optical></WindowElement>\n";
}

using Bands = std::vector<std::pair<std::string, std::string>>;

} // namespace

// A layer file is taken only when each of its wavelengths is given once, whatever its spelling,
// integral data hold both bands, the basis gives bounds for all its blocks or none, and the file
// holds one root element: anything else is refused naming the file (and the block), where it
// was read as a second wavelength, as the other band's data or as the first root alone.
TEST_F(BsdfXmlTest, ALayerFileIsTakenWholeOrRefusedByFileAndBlock)
{
    const Bands integral = {{"Integral", "Solar"}, {"Integral", "Visible"}};
    // Integral bands yield two wavelengths each, their ends; a nanometre value yields one, in
    // micrometres and sorted, so 700 and 400 give 0.4 and 0.7. Repeats are judged by value, not
    // spelling: 700 and 700.0 are one wavelength, Solar and SOLAR one band. The message uses the
    // first spelling as the name and quotes both.
    const struct {
        const char* what;
        std::string file;
        const char* says; // "" when the file is taken
        std::vector<double> wavelengths;
    } cases[] = {
        {"both bands", LayerFile(integral), "", {0.38, 0.78, 0.79, 2.5}},
        {"both bands, in other cases", LayerFile({{"Integral", "VISIBLE"}, {"integral", "solar"}}), "",
         {0.38, 0.78, 0.79, 2.5}},
        {"two wavelengths", LayerFile({{"Nanometer", "700"}, {"Nanometer", "400"}}), "", {0.4, 0.7}},
        {"one wavelength twice, as 700 and 700.0", LayerFile({{"Nanometer", "700"}, {"Nanometer", "700.0"}}),
         "holds two blocks of the Transmission Front data for the wavelength 700 nm (blocks 1 and 5, written "
         "\"700\" and \"700.0\"); a layer has one of each.",
         {}},
        {"one wavelength twice, as 500.00 and 500", LayerFile({{"Nanometer", "500.00"}, {"Nanometer", "400"}, {"Nanometer", "500"}}),
         "holds two blocks of the Transmission Front data for the wavelength 500.00 nm (blocks 1 and 9, written "
         "\"500.00\" and \"500\")",
         {}},
        {"one band twice, in two cases", LayerFile({{"Integral", "Solar"}, {"Integral", "Visible"}, {"Integral", "SOLAR"}}),
         "holds two blocks of the Transmission Front data for the wavelength Solar (blocks 1 and 9, written "
         "\"Solar\" and \"SOLAR\")",
         {}},
        {"only the visible band", LayerFile({{"Integral", "Visible"}}),
         "holds no Solar band (only the Visible band); a layer file holds the Solar and the Visible band.", {}},
        {"only the solar band", LayerFile({{"Integral", "Solar"}}),
         "holds no Visible band (only the Solar band); a layer file holds the Solar and the Visible band.", {}},
        {"a block without bounds",
         LayerFile(integral, Block("0", "1", "30") + Block("45", "2") + Block("70", "2", "90")),
         "AngleBasisBlock 2 (Theta 45) has no ThetaBounds, but AngleBasisBlock 1 (Theta 0) has them", {}},
        {"a second WindowElement", LayerFile(integral) + "<WindowElement><Optical/></WindowElement>\n",
         "holds a second root element (WindowElement); a BSDF file holds one root element, its WindowElement, and "
         "nothing outside it.", {}},
        {"text after the root", LayerFile(integral) + "\n  trailing words\n",
         "holds text outside its root element (\"trailing words\")", {}},
        {"a second root of another name", LayerFile(integral) + "<!-- after --><Extra/>",
         "holds a second root element (Extra)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.Clear();
        const std::string path = WriteTestFile("layer.xml", c.file);
        BsdfLayerData data;
        // Stands for data loaded earlier, which a refused file must not touch.
        data.wavelengths = {9.0};
        const int result = LoadBsdfLayerFile(path, 0.0, data);
        if (*c.says == 0) {
            EXPECT_EQ(result, 0) << Joined(ui.Messages());
            // The lengths must agree before the loop below indexes both vectors.
            ASSERT_EQ(data.wavelengths.size(), c.wavelengths.size());
            for (std::size_t i = 0; i < c.wavelengths.size(); ++i)
                EXPECT_NEAR(data.wavelengths[i], c.wavelengths[i], 1e-12);
            EXPECT_TRUE(ui.Messages().empty()) << Joined(ui.Messages());
            continue;
        }
        EXPECT_NE(result, 0);
        EXPECT_EQ(data.wavelengths, std::vector<double>{9.0}); // nothing taken
        // One fault, one message: a refused file must not set off follow-up reports.
        EXPECT_EQ(ui.Messages().size(), 1u) << Joined(ui.Messages());
        EXPECT_TRUE(ui.SawMessageContaining(path)) << Joined(ui.Messages());
        EXPECT_TRUE(ui.SawMessageContaining(c.says)) << Joined(ui.Messages());
    }
}
