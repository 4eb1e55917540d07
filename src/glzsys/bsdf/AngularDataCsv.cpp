/*
 * Formats BSDF matrices and the main optical results as the text blocks of the angular-data CSV
 * and appends them. The calls' order is the order of the blocks, so the identifying block has to
 * be appended after the matrices. Both append functions announce the path to NoteCalcOutputAppend
 * before they write.
 */
#include "glzsys/bsdf/AngularDataCsv.h"

#include <charconv>
#include <cstdio>

#include "base/CalcOutputFileJournal.h"
#include "base/FileAppendQueue.h"

namespace {

// Six significant digits in the C locale, as a stream writes a double by default.
std::string Significant(double value)
{
    // to_chars writes no terminating zero, so the string is built from the returned end pointer.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

} // namespace

std::string AngularDataMatrixTitle(const std::string& band, int member, bool singleBand)
{
    static const char* names[4] = {"Tf", "Tb", "Rf", "Rb"};
    std::string title = band + " " + names[member & 3];
    if (singleBand)
        title += " (single band)";
    return title;
}

bool AppendAngularDataCsvMatrices(const std::string& path, const std::string& band,
                                         const BsdfMatrixSet& set, bool singleBand)
{
    // The order must match the names in AngularDataMatrixTitle, because one index selects both.
    const DenseMatrix* members[4] = {&set.Tf, &set.Tb, &set.Rf, &set.Rb};
    NoteCalcOutputAppend(path);
    // Dump stands left of the && below, so the remaining matrices are still written after one
    // fails.
    bool ok = true;
    for (int m = 0; m < 4; ++m)
        ok = members[m]->Dump(path, AngularDataMatrixTitle(band, m, singleBand), true) && ok;
    return ok;
}

std::string FormatAngularDataCsvIdentifying(const AngularDataIdentifying& v)
{
    std::string text = "\n\"";
    text += kIdentifyingInformationTitle;
    text += "\"\nTvis, Rfvis, Rbvis, Tsol, Rfsol, Rbsol, ";
    // One column per layer, numbered from 1; the values below must follow the same order.
    for (std::size_t i = 0; i < v.layerAbsorptances.size(); ++i)
        text += "Abs" + std::to_string(i + 1) + ", ";
    text += "Tdw-K, Tdw-ISO, Tuv\n";
    for (double x : {v.Tvis, v.Rfvis, v.Rbvis, v.Tsol, v.Rfsol, v.Rbsol})
        text += Significant(x) + ", ";
    for (double x : v.layerAbsorptances)
        text += Significant(x) + ", ";
    text += Significant(v.TdwK) + ", " + Significant(v.TdwIso) + ", " + Significant(v.Tuv);
    return text;
}

bool AppendAngularDataCsvIdentifying(const std::string& path,
                                            const AngularDataIdentifying& values)
{
    // Through the run's queue when one lives: the file is written apart from the calculation.
    NoteCalcOutputAppend(path);
    return AppendToFile(path, FormatAngularDataCsvIdentifying(values));
}
