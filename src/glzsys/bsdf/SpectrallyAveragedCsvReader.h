#pragma once
// Reads a glazing system's angular-data CSV file (layout in AngularDataCsv.h) back: the solar
// and visible matrices, the closing block's results and the header's texts, for the editor's
// detailed angular data.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/bsdf/AngularDataCsv.h"

class SpectrallyAveragedCsvReader {
public:
    struct FileData {
        std::optional<AngularDataIdentifying> identifying;
        BsdfMatrixSet solar;
        BsdfMatrixSet visible;
        std::vector<std::string> headerItems; // from the sixth header field on (BSDF paths)
        int basisType = 0;
        // The header's leading fields, read back as they were written.
        long id = 0;
        std::string name;
        std::string comment;
    };

    // A missing file gives an empty record. A file that does not have that layout (a header
    // without an integer basis type, a block cut short or not square, a value that is not a
    // number, too few identifying values) raises std::runtime_error "No basis type in file".
    static std::shared_ptr<FileData> ImportSpectrallyAveragedCsv(const std::string& path);

    struct Block {
        std::string title; // the line as it stands
        std::vector<std::vector<double>> rows;
        bool complete = true; // as many rows as the first row has values
    };
    // One block: its title line, then as many rows as the first row has values (fewer at the
    // end of the file). A token that is not a number raises.
    static Block ReadMatrixBlock(std::istream& in);
    // The values line after the "Identifying Information" line and the column names; empty
    // when there is none or a value is not a number.
    static std::vector<double> ReadIdentifyingValues(std::istream& in);
    static std::optional<AngularDataIdentifying>
    MakeIdentifyingValues(const std::vector<double>& values);
};
