/*
 * Parses an angular-data CSV file from its header line through the matrix blocks to the closing
 * line of identifying values. ImportSpectrallyAveragedCsv drives the reading: ReadMatrixBlock
 * takes one titled block at a time from the stream, and the title decides which matrix it fills.
 * The helpers share the stream position, so they must be called in the order of the file. Layout
 * errors go through Fail, while a file that cannot be opened gives an empty record.
 */
#include "glzsys/bsdf/SpectrallyAveragedCsvReader.h"

#include <fstream>
#include <stdexcept>

#include "base/LibraryFileCheck.h"
#include "glzsys/CsvHeaderLine.h"
#include "glzsys/bsdf/NumberText.h"

namespace {

[[noreturn]] void Fail()
{
    throw std::runtime_error("No basis type in file");
}

bool ReadLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    // The file is opened in binary mode, so the carriage return of a Windows line end is still
    // there and would spoil the title comparisons.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

std::string Quoted(const std::string& text)
{
    // Block titles stand in quotes in the file and ReadLine keeps them, so titles are compared in
    // this form.
    return "\"" + text + "\"";
}

// The tokens of a line split at commas: blanks removed, empty tokens skipped; false when a
// token is not a number.
bool Numbers(const std::string& line, std::vector<double>& values)
{
    values.clear();
    std::string token;
    auto flush = [&]() {
        // An empty token is no error: "0.1,0.2," gives two values.
        if (token.empty())
            return true;
        double value = 0.0;
        if (!fenrik::bsdf_text::WholeNumber(token, value))
            return false;
        values.push_back(value);
        token.clear();
        return true;
    };
    for (char c : line) {
        if (c == ',') {
            if (!flush())
                return false;
        } else if (c != ' ') {
            token += c;
        }
    }
    // The last token has no comma after it and is still waiting here.
    return flush();
}

// The values line after the column names.
std::vector<double> ValuesAfterTitle(std::istream& in)
{
    std::string line;
    // The first line read holds the column names and is overwritten by the second, the values.
    if (!ReadLine(in, line) || !ReadLine(in, line))
        return {};
    std::vector<double> values;
    if (!Numbers(line, values))
        return {};
    // Identifying values are singles.
    for (double& v : values)
        v = static_cast<float>(v);
    return values;
}

} // namespace

SpectrallyAveragedCsvReader::Block SpectrallyAveragedCsvReader::ReadMatrixBlock(std::istream& in)
{
    Block block;
    if (!ReadLine(in, block.title))
        return block;
    // Returns before any row is read, so the stream stands at the column names, where
    // ValuesAfterTitle expects it.
    if (block.title == Quoted(kIdentifyingInformationTitle))
        return block;
    std::string line;
    std::vector<double> values;
    std::size_t expected = 0;
    while (ReadLine(in, line)) {
        if (!Numbers(line, values))
            Fail();
        block.rows.push_back(values);
        // The first row sets the size: 3 values in it mean that 3 rows are read in all. An empty
        // first row ends the block as incomplete, with 1 row against 0 expected.
        if (block.rows.size() == 1)
            expected = values.size();
        if (block.rows.size() >= expected)
            break;
    }
    block.complete = block.rows.size() == expected;
    return block;
}

std::vector<double> SpectrallyAveragedCsvReader::ReadIdentifyingValues(std::istream& in)
{
    std::string line;
    while (ReadLine(in, line))
        if (line == Quoted(kIdentifyingInformationTitle))
            return ValuesAfterTitle(in);
    return {};
}

std::optional<AngularDataIdentifying>
SpectrallyAveragedCsvReader::MakeIdentifyingValues(const std::vector<double>& values)
{
    if (values.empty())
        return std::nullopt;
    // Six values before the layers and three after them are fixed, so 9 is the least, for a system
    // without layers.
    if (values.size() < 9)
        Fail();
    AngularDataIdentifying id;
    id.Tvis = values[0];
    id.Rfvis = values[1];
    id.Rbvis = values[2];
    id.Tsol = values[3];
    id.Rfsol = values[4];
    id.Rbsol = values[5];
    // What lies between the fixed values belongs to the layers: with 11 values, entries 6 and 7
    // are the absorptances of two layers.
    id.layerAbsorptances.assign(values.begin() + 6, values.end() - 3);
    id.TdwK = values[values.size() - 3];
    id.TdwIso = values[values.size() - 2];
    id.Tuv = values[values.size() - 1];
    return id;
}

std::shared_ptr<SpectrallyAveragedCsvReader::FileData>
SpectrallyAveragedCsvReader::ImportSpectrallyAveragedCsv(const std::string& path)
{
    auto data = std::make_shared<FileData>();
    if (!IsReadableLibraryFile(path))
        return data;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return data;

    std::string headerLine;
    ReadLine(in, headerLine);
    const std::vector<std::string> header = SplitCsvHeaderLine(headerLine);
    if (header.size() < 4 || !fenrik::bsdf_text::WholeInt(header[3], data->basisType))
        Fail();
    long long id = 0;
    if (fenrik::bsdf_text::WholeNumberOf(header[0], id))
        data->id = static_cast<long>(id);
    data->name = header[1];
    int layers = -1;
    // A text such as "3x" is refused but may already have put 3 into the variable, so it is set
    // back to -1, which switches off the layer check below.
    if (!fenrik::bsdf_text::WholeInt(header[2], layers))
        layers = -1;
    if (header.size() >= 5)
        data->comment = header[4];
    if (header.size() >= 6)
        data->headerItems.assign(header.begin() + 5, header.end());

    const struct {
        const char* title;
        DenseMatrix* matrix;
    } targets[] = {
        {"Solar Tf", &data->solar.Tf},     {"Solar Tb", &data->solar.Tb},
        {"Solar Rf", &data->solar.Rf},     {"Solar Rb", &data->solar.Rb},
        {"Visible Tf", &data->visible.Tf}, {"Visible Tb", &data->visible.Tb},
        {"Visible Rf", &data->visible.Rf}, {"Visible Rb", &data->visible.Rb},
    };
    auto identifying = [&](const std::vector<double>& values) {
        data->identifying = MakeIdentifyingValues(values);
        if (data->identifying && layers >= 0 &&
            data->identifying->layerAbsorptances.size() != static_cast<std::size_t>(layers))
            Fail(); // a values line cut short, or not of this system
    };
    while (in.peek() != std::char_traits<char>::eof()) {
        const Block block = ReadMatrixBlock(in);
        if (block.title == Quoted(kIdentifyingInformationTitle)) {
            // Files without visible blocks (single band) end here.
            identifying(ValuesAfterTitle(in));
            break;
        }
        const std::size_t n = block.rows.size();
        if (!block.complete)
            Fail(); // the file ends inside a block
        // Every row must be as long as the block has rows, or the copy below would read past a
        // short row.
        for (const auto& row : block.rows)
            if (row.size() != n)
                Fail();
        for (const auto& target : targets) {
            if (block.title != Quoted(target.title))
                continue;
            target.matrix->Resize(static_cast<int>(n), static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j)
                    (*target.matrix)[static_cast<int>(i)][static_cast<int>(j)] = block.rows[i][j];
        }
        // This is the last matrix block; the search for the closing block skips the lines in
        // between.
        if (block.title == Quoted("Visible Rb")) {
            identifying(ReadIdentifyingValues(in));
            break;
        }
    }
    return data;
}
