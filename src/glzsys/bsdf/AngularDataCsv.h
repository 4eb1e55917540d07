#pragma once
// The angular-data CSV file of a glazing system: its solar and visible BSDF matrices averaged
// over the spectrum, and its main optical results. Model building writes the header line, the
// optical calculation the matrix blocks and the calculation driver the closing block; the
// glazing-system editor reads the file back (SpectrallyAveragedCsvReader.h).
//
//   header:   ID,"name",layers,basis type,"comment"[,BSDF path]...   (no final line feed)
//   blocks:   \n"<title>" then per row \n followed by "%f, " per value
//   closing:  \n"Identifying Information"\n<column names>\n<values, ", " between them>
//
// The header line is written and split by FormatCsvHeaderLine and SplitCsvHeaderLine
// (glzsys/CsvHeaderLine.h): its texts cannot move the fields.

#include <string>
#include <vector>

#include "glzsys/bsdf/DenseMatrix.h"

inline constexpr const char* kIdentifyingInformationTitle = "Identifying Information";

// The main optical results of the system, written after the calculation.
struct AngularDataIdentifying {
    double Tvis = 0, Rfvis = 0, Rbvis = 0;
    double Tsol = 0, Rfsol = 0, Rbsol = 0;
    std::vector<double> layerAbsorptances; // solar, in layer order
    double TdwK = 0, TdwIso = 0, Tuv = 0;
};

// Titles of the matrix blocks: "<band> Tf" ... "<band> Rb", or "Solar Tf (single band)" ... .
std::string AngularDataMatrixTitle(const std::string& band, int member, bool singleBand);
// Appends the four matrices (Tf, Tb, Rf, Rb) of one band. Nothing happens for an empty path.
bool AppendAngularDataCsvMatrices(const std::string& path, const std::string& band,
                                         const BsdfMatrixSet& set, bool singleBand);

// The closing block (column names from the layer count).
std::string FormatAngularDataCsvIdentifying(const AngularDataIdentifying& values);
bool AppendAngularDataCsvIdentifying(const std::string& path,
                                            const AngularDataIdentifying& values);
