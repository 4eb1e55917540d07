#pragma once
// BSDF XML files (root WindowElement): one layer or glazing system with its material, its
// angle basis and one matrix per wavelength band and direction. Values are BSDF values (per
// steradian); with IncidentDataStructure "Columns" each matrix column belongs to one incident
// patch and the ScatteringData text lists the matrix row after row.

#include <cstdio>
#include <string>
#include <vector>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"

// The namespace written into every file, and the schema file it names.
inline constexpr const char* kBsdfXmlNamespace = "urn:fenrik:bsdf-schema";
inline constexpr const char* kBsdfXmlSchemaFile = "BSDF-v1.4.xsd";

// Directions and bands as written and recognised.
inline constexpr const char* kBsdfTransmissionFront = "Transmission Front";
inline constexpr const char* kBsdfTransmissionBack = "Transmission Back";
inline constexpr const char* kBsdfReflectionFront = "Reflection Front";
inline constexpr const char* kBsdfReflectionBack = "Reflection Back";
inline constexpr const char* kBsdfSolar = "Solar";
inline constexpr const char* kBsdfVisible = "Visible";

// Error codes of the readers besides those of ReadBsdfXmlAngleBasis (1, 3, 4, 12).
inline constexpr int kBsdfXmlMissingElement = 20; // a WavelengthData without its block parts
inline constexpr int kBsdfXmlShortData = 21;      // ScatteringData with too few numbers
inline constexpr int kBsdfXmlBadNumber = 22;      // ScatteringData piece that is not a number
inline constexpr int kBsdfXmlBadSeparator = 23;   // ScatteringData piece of two numbers run together

// The head of a file: declaration, WindowElement, WindowElementType, the Material (thickness
// given in millimetres, written in metres), and the DataDefinition start with
// IncidentDataStructure "Columns". The caller then writes the AngleBasis, closes
// DataDefinition (WriteBsdfXmlDataDefinitionEnd), adds the WavelengthData blocks and closes
// the file (WriteBsdfXmlFooter).
void WriteBsdfXmlHeader(std::FILE* file, const std::string& name, const std::string& manufacturer,
                        double thicknessMm, const std::string& deviceType);
void WriteBsdfXmlDataDefinitionEnd(std::FILE* file);
// WavelengthData of an integral band up to and including the ScatteringData start tag; the
// caller writes the matrix rows, then WriteBsdfXmlWavelengthDataEnd.
void WriteBsdfXmlWavelengthDataHead(std::FILE* file, const std::string& band,
                                    const std::string& direction, const std::string& basisName);
void WriteBsdfXmlWavelengthDataEnd(std::FILE* file);
void WriteBsdfXmlFooter(std::FILE* file);

// A whole system file: the basis and the eight blocks (Solar Tf, Tb, Rf, Rb, then Visible).
// A null set, or a matrix without storage, gives blocks with empty ScatteringData.
bool WriteBsdfXmlFile(const std::string& path, const std::string& name,
                      const std::string& manufacturer, double thicknessMm,
                      const std::string& deviceType, const AngleBasis& basis,
                      const BsdfMatrixSet* solar, const BsdfMatrixSet* visible);

// Fills an n x n matrix from a ScatteringData text. The separator is the last of blank,
// comma and semicolon (in that order) that occurs in the text; line breaks and tabs separate
// numbers too, and empty pieces are skipped. byColumns true (IncidentDataStructure "Columns")
// fills row after row, false column after column. Returns 0 when exactly n x n numbers were
// read, -1 when there are fewer or more (a block of another basis), -2 when a piece is not a
// number (text after a number included), -3 when a piece holds two numbers (the block's
// separator missing between them, or another separator used); on failure the matrix is left
// as it was. numbersRead receives how many numbers the text holds (pieces after the n x n-th
// are counted, not read), or on -2 and -3 how many came before the piece, which goes into
// badEntry.
int ParseScatteringData(const std::string& text, int n, DenseMatrix& matrix, bool byColumns,
                        int* numbersRead = nullptr, std::string* badEntry = nullptr);
// The separator ParseScatteringData splits text at (0 when none of blank, comma or semicolon
// occurs).
char ScatteringDataSeparator(const std::string& text);
// The message of a ParseScatteringData failure (result, numbers and entry as it gave them) for
// the block (its band and direction, "Solar Transmission Front") of the file path.
std::string ScatteringDataMessage(int result, const std::string& path, const std::string& block, int n,
                                  int numbers, const std::string& entry, char separator);

struct BsdfXmlBlock {
    std::string layerNumber;
    std::string wavelength;      // "Solar", "Visible" or a wavelength in nanometres
    std::string wavelengthUnit;  // "Integral" or "Nanometer"
    std::string direction;       // "Transmission Front", ...
    std::string scatteringDataType;
    DenseMatrix matrix;          // patchTotal x patchTotal, [outgoing][incident]
};

struct BsdfXmlFile {
    std::string windowElementType;
    std::string name;
    std::string manufacturer;
    std::string deviceType;
    double thicknessMm = 0.0;
    AngleBasis basis;
    bool incidentColumns = true;
    std::vector<BsdfXmlBlock> blocks; // one per WavelengthDataBlock, in document order

    // The first block of that band and direction (band and direction compared without regard
    // to case); null when there is none.
    const BsdfXmlBlock* Find(const std::string& wavelength, const std::string& direction) const;
};

// Reads a whole file: material, basis and every WavelengthDataBlock's matrix. Returns 0, an
// error code of ReadBsdfXmlAngleBasis, or one of the codes above; every failure shows its
// message through the message routine and leaves out unchanged.
int ReadBsdfXmlFile(const std::string& path, BsdfXmlFile& out);
