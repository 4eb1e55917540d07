/*
 * Writes glazing matrices to a BSDF XML file and reads them back, refusing a file with a message
 * when its structure, angle basis or numbers don't add up. Writing streams tags to an open FILE in
 * a fixed order: header, angle basis, end of the data definition, eight matrix blocks, footer.
 * Reading loads the document, checks the angle basis first, then parses each matrix against that
 * basis, because its patch count fixes how many numbers a block must hold. Both readers share the
 * loading and basis steps, and hand results to the caller only once everything has passed.
 */
#include "glzsys/bsdf/BsdfXml.h"

#include <algorithm>
#include <cstdio>
#include <charconv>
#include <climits>
#include <cmath>
#include <numeric>

#include <pugixml.hpp>

#include "base/LibraryFileCheck.h"
#include "base/MessageRoutines.h"
#include "glzsys/bsdf/NumberText.h"
#include "base/xml/SecondRootElement.h"
#include "base/xml/XmlWriter.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

using fenrik::bsdf_text::Trim;
using fenrik::bsdf_text::WholeInt;
using fenrik::bsdf_text::WholeNumber;

// Changes only the letters a to z, so the result doesn't depend on the locale and the bytes of
// UTF-8 text stay as they are. The string is taken by value, so the caller's text isn't touched.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Case is ignored for ASCII letters only: "solar" matches "Solar", but blanks count, so callers
// trim first where the text comes from an element.
bool SameText(const std::string& a, const std::string& b)
{
    return Upper(a) == Upper(b);
}

// All text directly inside the element.
std::string Text(const pugi::xml_node& node)
{
    std::string text;
    // A comment or CDATA section inside an element can split its text into several nodes, so the
    // pieces are joined, with nothing put between them. Text inside nested elements is left out.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return text;
}

// A missing child gives an empty string, since pugixml answers lookups on an absent node with an
// empty node. Callers therefore can't tell a missing element from an empty one.
std::string ChildText(const pugi::xml_node& node, const char* name)
{
    return Trim(Text(node.child(name)));
}

// An entry as a message shows it: at most 40 characters.
std::string ShortEntry(const std::string& entry)
{
    return entry.size() <= 40 ? entry : entry.substr(0, 40) + "...";
}

// Anything but a comma or semicolon is named "blanks", including the 0 that
// ScatteringDataSeparator gives when it finds no separator.
std::string SeparatorName(char separator)
{
    return separator == ',' ? "commas" : separator == ';' ? "semicolons" : "blanks";
}

// The piece [begin, end) (no blanks at either end) as one number: 0 when it is one, -3 when a
// number is followed by more numbers or other separators (two entries run together), -2 when
// it is not a number or a number followed by other text.
int OnePieceNumber(const char* begin, const char* end, double& value, const char*& numberEnd)
{
    const char* start = begin;
    // std::from_chars takes a leading minus but not a plus, so the plus is stepped over here. A
    // lone "+" then leaves nothing to read and is refused.
    if (start < end && *start == '+')
        ++start;
    if (start >= end)
        return -2;
    // from_chars ignores the locale, so the decimal point is a point on every machine. It also
    // stops at the first character that can't belong to the number, which is what the checks below
    // look at.
    const auto result = std::from_chars(start, end, value);
    numberEnd = result.ptr;
    // from_chars also accepts "inf" and "nan", and reports a number too large for a double through
    // ec; none of these may get into a matrix.
    if (result.ec != std::errc() || !std::isfinite(value))
        return -2;
    if (numberEnd == end)
        return 0;
    // What follows: a blank or another separator and then a number is a second entry.
    const char* rest = numberEnd;
    // Tells "4x" from "4 5": only a number set apart by a blank, comma or semicolon counts as a
    // second entry.
    bool separated = false;
    while (rest < end && (*rest == ' ' || *rest == ',' || *rest == ';')) {
        separated = true;
        ++rest;
    }
    // In a block separated by commas, the piece "0.1 0.2" stops after 0.1, skips the blank and
    // finds 0.2, giving -3. "0.1 abc" finds no number after the blank and falls through to -2, as
    // does "0.1;" with nothing behind it.
    if (separated && rest < end) {
        double next = 0.0;
        const char* nextStart = rest < end && *rest == '+' ? rest + 1 : rest;
        if (nextStart < end && std::from_chars(nextStart, end, next).ec == std::errc())
            return -3;
    }
    return -2;
}

std::string FormatF(double value)
{
    return XmlFormatDouble(value);
}

// An angle in degrees as a message shows it.
std::string AngleText(double degrees)
{
    // %g keeps six significant digits and drops trailing zeros, so 12.5 shows as "12.5" and 90 as
    // "90"; 32 characters are ample for that.
    char text[32];
    std::snprintf(text, sizeof text, "%g", degrees);
    return text;
}

// The basis of the file's DataDefinition; the codes and messages of ReadBsdfXmlAngleBasis.
int ReadAngleBasisNode(const pugi::xml_node& root, const std::string& path, AngleBasis& basis,
                       bool& incidentColumns)
{
    // Each child() on a missing element gives an empty node, so this chain needs no checks of its
    // own. A file without a DataDefinition simply yields no blocks and ends as malformed below.
    const pugi::xml_node definition = root.child("Optical").child("Layer").child("DataDefinition");
    // Starts from the caller's value; only the text "Rows", in any case, changes it. It is kept in
    // a local until the basis has been accepted, so a refused file leaves the caller's flag alone.
    bool columns = incidentColumns;
    if (pugi::xml_node structure = definition.child("IncidentDataStructure"))
        if (Upper(Trim(Text(structure))) == "ROWS")
            columns = false;

    const pugi::xml_node angleBasis = definition.child("AngleBasis");
    // A basis without an AngleBasisName counts as custom.
    int type = AngleBasis::kCustom;
    if (pugi::xml_node name = angleBasis.child("AngleBasisName"))
        type = GetBasisTypeFromXmlName(Trim(Text(name)));

    // One ring of the basis as the file gives it. Blocks are value-initialised, so absent bounds
    // read as 0 with their flags false; test the flags, not the values. The number is kept because
    // sorting loses the document position that messages refer to.
    struct Block {
        double theta;
        int count;
        bool hasBounds;
        double upper;
        bool hasLower;
        double lower;
        int number; // 1 for the first AngleBasisBlock of the file
    };
    std::vector<Block> blocks;
    auto malformed = [] {
        ShowMessage("XML error: malformed AngleBasis");
        return 4;
    };
    long total = 0;
    for (pugi::xml_node node = angleBasis.child("AngleBasisBlock"); node;
         node = node.next_sibling("AngleBasisBlock")) {
        // Checked before the block is read, so the list never grows beyond kMaxBsdfXmlBlocks.
        if (blocks.size() >= static_cast<std::size_t>(kMaxBsdfXmlBlocks))
            return malformed();
        Block block{};
        const pugi::xml_node theta = node.child("Theta");
        if (!theta || !WholeNumber(Text(theta), block.theta))
            return malformed();
        const pugi::xml_node phis = node.child("nPhis");
        if (!phis) {
            ShowMessage("XML error: user specified Phis are not currently support. Use nPhis "
                        "instead.");
            return 12;
        }
        // Comparing with what is left of the limit, not with the sum, keeps the running total from
        // ever passing kMaxBasisPatches. With 100 patches left, a ring of 101 is refused before it
        // is added.
        if (!WholeInt(Text(phis), block.count) || block.count < 1 ||
            block.count > kMaxBasisPatches - total)
            return malformed();
        total += block.count;
        // ThetaBounds may be left out, but once present it must hold an UpperTheta between 0 and
        // 90. LowerTheta stays optional and is used only to check how the bands join; the basis is
        // built from the upper bounds.
        if (pugi::xml_node bounds = node.child("ThetaBounds")) {
            const pugi::xml_node upper = bounds.child("UpperTheta");
            if (!upper || !WholeNumber(Text(upper), block.upper) || block.upper < 0.0 ||
                block.upper > 90.0)
                return malformed();
            block.hasBounds = true;
            if (const pugi::xml_node lower = bounds.child("LowerTheta")) {
                if (!WholeNumber(Text(lower), block.lower) || block.lower < 0.0 || block.lower > 90.0)
                    return malformed();
                block.hasLower = true;
            }
        }
        block.number = static_cast<int>(blocks.size()) + 1;
        blocks.push_back(block);
    }
    // Bounds are taken for all blocks or none: a block without them would make the basis fall
    // back to its own bands and drop the bounds every other block gives.
    const auto bounded = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.hasBounds; });
    const auto unbounded = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return !b.hasBounds; });
    if (bounded != blocks.end() && unbounded != blocks.end()) {
        ShowMessage("XML error: the angle basis of " + path + ": AngleBasisBlock " +
                    std::to_string(unbounded->number) + " (Theta " + AngleText(unbounded->theta) +
                    ") has no ThetaBounds, but AngleBasisBlock " + std::to_string(bounded->number) +
                    " (Theta " + AngleText(bounded->theta) +
                    ") has them; give every AngleBasisBlock its ThetaBounds, or none.");
        return 4;
    }
    // The bound check runs in document order, before the blocks are sorted.
    for (std::size_t j = 0; j + 1 < blocks.size(); ++j) {
        // An upper bound equal to the next Theta passes; one beyond it is refused with code 3. As
        // this looks at neighbours in the file, an upper bound of 70 followed by a ring at Theta
        // 60 fails even if a later ring would fit.
        if (blocks[j].hasBounds && blocks[j].upper > blocks[j + 1].theta) {
            ShowMessage("UpperTheta of Theta = " + FormatF(blocks[j].theta) +
                        " exceed the next Theta = " + FormatF(blocks[j + 1].theta) + ".");
            return 3;
        }
    }
    if (blocks.empty())
        return malformed();
    for (const Block& b : blocks)
        if (b.theta < 0.0 || b.theta > 90.0)
            return malformed();
    // From here on neighbours in the list are neighbours in angle, which the width, band and
    // normal-patch checks below and the order handed to Build rely on.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Block& a, const Block& b) { return a.theta < b.theta; });
    // Rings of no width would have patches of no solid angle.
    for (std::size_t j = 0; j + 1 < blocks.size(); ++j)
        if (!(blocks[j + 1].theta > blocks[j].theta) ||
            (blocks[j].hasBounds && !(blocks[j].upper > (j > 0 && blocks[j - 1].hasBounds ? blocks[j - 1].upper : 0.0))))
            return malformed();
    // Runs after sorting, so the ring with the smallest Theta is tested wherever it stands in the
    // file.
    if (!IsNormalPatch(blocks.front().theta, blocks.front().count)) {
        ShowMessage("XML error: malformed AngleBasis: the first ring must be the one patch around "
                    "the normal (Theta 0, nPhis 1)");
        return 4;
    }

    // The bands must cover the hemisphere once: each starts where the one before it ends (the
    // first at the normal), and the last ends at 90 degrees. A band that starts before the end
    // of the one before overlaps it; one that starts after it leaves a gap.
    const auto refused = [&](const std::string& why) {
        ShowMessage("XML error: the angle basis of " + path + ": " + why);
        return 4;
    };
    const auto name = [](const Block& b) {
        return "AngleBasisBlock " + std::to_string(b.number) + " (Theta " + AngleText(b.theta) + ")";
    };
    // Bounds come from decimal text, so neighbouring bands may differ by this many degrees and
    // still count as touching.
    constexpr double kBandTolerance = 1e-6;
    // Only blocks with a LowerTheta are checked here. If one band ends at 5, the next may start at
    // 5; a start of 4.9 is reported as an overlap and 5.1 as a gap.
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        const Block& b = blocks[j];
        if (!b.hasLower)
            continue;
        if (!(b.lower < b.upper))
            return refused("the band of " + name(b) + " runs from LowerTheta " + AngleText(b.lower) +
                           " to UpperTheta " + AngleText(b.upper) + ", which is no band.");
        // The first band has none before it to meet, so its start is compared with the normal, 0
        // degrees, instead.
        if (j == 0) {
            if (b.lower > kBandTolerance)
                return refused("the band of " + name(b) + " starts at LowerTheta " + AngleText(b.lower) +
                               ": no band holds the directions from the normal (0) to it.");
            continue;
        }
        const Block& before = blocks[j - 1];
        if (!before.hasBounds)
            continue;
        if (b.lower < before.upper - kBandTolerance)
            return refused("the band of " + name(b) + " starts at LowerTheta " + AngleText(b.lower) +
                           ", inside the band of " + name(before) + ", which ends at UpperTheta " +
                           AngleText(before.upper) + ": the bands overlap.");
        if (b.lower > before.upper + kBandTolerance)
            return refused("the band of " + name(b) + " starts at LowerTheta " + AngleText(b.lower) +
                           ", but the band of " + name(before) + " ends at UpperTheta " +
                           AngleText(before.upper) + ": no band holds the directions between them.");
    }
    const bool allBounds =
        std::all_of(blocks.begin(), blocks.end(), [](const Block& b) { return b.hasBounds; });
    // UpperTheta can't exceed 90, so only a last band that falls short needs refusing. Without
    // bounds there is nothing to compare.
    if (allBounds && blocks.back().upper < 90.0 - kBandTolerance)
        return refused("the last band, of " + name(blocks.back()) + ", ends at UpperTheta " +
                       AngleText(blocks.back().upper) + ": no band holds the directions from it to 90.");
    std::vector<double> thetas, uppers;
    std::vector<int> counts;
    for (const Block& b : blocks) {
        thetas.push_back(b.theta);
        counts.push_back(b.count);
        uppers.push_back(b.upper);
    }
    // Reached only when every check has passed, so a refused file leaves the caller's basis as it
    // was. The upper bounds are passed only if every block has them; otherwise the zeros standing
    // in for them must not reach Build.
    basis.Build(type, static_cast<int>(blocks.size()), thetas.data(), counts.data(),
                allBounds ? uppers.data() : nullptr);
    incidentColumns = columns;
    return 0;
}

// The document is the caller's because root is only a handle into it: root must not be used once
// the document is gone. On false a message has already been shown, so callers just return their
// code.
bool LoadDocument(const std::string& path, pugi::xml_document& document, pugi::xml_node& root)
{
    if (const std::string problem = LibraryFileProblem(path); !problem.empty()) {
        ShowMessage("XML error: " + problem);
        return false;
    }
    const pugi::xml_parse_result parsed = document.load_file(path.c_str(), kTopLevelCheckedParse);
    // A file that fails to parse and one whose root isn't a WindowElement both end with an empty
    // root, and so with the same message.
    root = parsed ? document.child("WindowElement") : pugi::xml_node();
    if (!root) {
        ShowMessage("XML error: failed to open file " + path + ".");
        return false;
    }
    // Whatever follows the first root would be read by nobody.
    if (const std::string outside = OutsideRootProblem(document); !outside.empty()) {
        ShowMessage("XML error: " + path + " holds " + outside +
                    "; a BSDF file holds one root element, its WindowElement, and nothing outside it.");
        return false;
    }
    return true;
}

void WriteMatrixBlock(std::FILE* file, const char* band, const char* direction,
                      const std::string& basisName, const DenseMatrix* matrix)
{
    WriteBsdfXmlWavelengthDataHead(file, band, direction, basisName);
    // Without a matrix the block is still written, with empty ScatteringData, so the order and
    // number of blocks in the file stay the same.
    if (matrix && matrix->HasStorage()) {
        const std::string rows = matrix->FormatRows();
        std::fwrite(rows.data(), 1, rows.size(), file);
    }
    WriteBsdfXmlWavelengthDataEnd(file);
}

} // namespace

// ---------------------------------------------------------------- writing

void WriteBsdfXmlHeader(std::FILE* file, const std::string& name, const std::string& manufacturer,
                        double thicknessMm, const std::string& deviceType)
{
    // Leaves WindowElement, Optical, Layer and DataDefinition open. WriteBsdfXmlDataDefinitionEnd
    // closes the last and WriteBsdfXmlFooter the other three, so the file is well formed only if
    // both are called, in that order.
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    head += "<WindowElement xmlns=\"";
    head += kBsdfXmlNamespace;
    head += "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"";
    // schemaLocation holds pairs of a namespace and the schema for it, separated by a blank, which
    // is why the namespace appears a second time.
    head += kBsdfXmlNamespace;
    head += ' ';
    head += kBsdfXmlSchemaFile;
    head += "\">\n";
    std::fwrite(head.data(), 1, head.size(), file);
    XmlWriteElement(file, "WindowElementType", "System", 1, true);
    XmlWriteOpenTag(file, "Optical", 1, true);
    XmlWriteOpenTag(file, "Layer", 2, true);
    XmlWriteOpenTag(file, "Material", 3, true);
    XmlWriteElement(file, "Name", name, 4, true);
    XmlWriteElement(file, "Manufacturer", manufacturer, 4, true);
    // The unit attribute and the division belong together: 6 mm is written as 0.006 with unit
    // "Meter", and ReadBsdfXmlFile multiplies by 1000 when it sees that unit.
    XmlWriteElementWithAttribute(file, "Thickness", "unit", "Meter",
                                 XmlFormatDouble(thicknessMm / 1000.0), 4, true);
    XmlWriteElement(file, "DeviceType", deviceType, 4, true);
    XmlWriteCloseTag(file, "Material", 3, true);
    XmlWriteOpenTag(file, "DataDefinition", 3, true);
    // Must agree with the order in which the matrix text is written; the reader picks row or
    // column filling from this element.
    XmlWriteElement(file, "IncidentDataStructure", "Columns", 4, true);
}

// Call it after the angle basis has been written and before the first WavelengthData, which is a
// sibling of DataDefinition, not a child.
void WriteBsdfXmlDataDefinitionEnd(std::FILE* file)
{
    XmlWriteCloseTag(file, "DataDefinition", 3, true);
}

// Leaves three elements open, WavelengthData, WavelengthDataBlock and ScatteringData, so that the
// matrix text can follow directly. Each call needs its WriteBsdfXmlWavelengthDataEnd before the
// next one.
void WriteBsdfXmlWavelengthDataHead(std::FILE* file, const std::string& band,
                                    const std::string& direction, const std::string& basisName)
{
    XmlWriteOpenTag(file, "WavelengthData", 3, true);
    XmlWriteElement(file, "LayerNumber", "System", 4, true);
    XmlWriteElementWithAttribute(file, "Wavelength", "unit", "Integral", band, 4, true);
    XmlWriteElement(file, "SourceSpectrum", "CIE Illuminant D65 1nm.ssp", 4, true);
    XmlWriteElement(file, "DetectorSpectrum", "ASTM E308 1931 Y.dsp", 4, true);
    XmlWriteOpenTag(file, "WavelengthDataBlock", 4, true);
    XmlWriteElement(file, "WavelengthDataDirection", direction, 5, true);
    // Rows and columns name the same basis because the matrices are square, with one row and one
    // column per patch.
    XmlWriteElement(file, "ColumnAngleBasis", basisName, 5, true);
    XmlWriteElement(file, "RowAngleBasis", basisName, 5, true);
    XmlWriteElement(file, "ScatteringDataType", "BTDF", 5, true);
    XmlWriteOpenTag(file, "ScatteringData", 5, true);
}

// Closes the elements in the reverse order of WriteBsdfXmlWavelengthDataHead; the depth numbers
// repeat those of the matching open tags.
void WriteBsdfXmlWavelengthDataEnd(std::FILE* file)
{
    XmlWriteCloseTag(file, "ScatteringData", 5, true);
    XmlWriteCloseTag(file, "WavelengthDataBlock", 4, true);
    XmlWriteCloseTag(file, "WavelengthData", 3, true);
}

// Closes what WriteBsdfXmlHeader left open, innermost first. It doesn't close the FILE, which
// stays the caller's.
void WriteBsdfXmlFooter(std::FILE* file)
{
    XmlWriteCloseTag(file, "Layer", 2, true);
    XmlWriteCloseTag(file, "Optical", 1, true);
    XmlWriteCloseTag(file, "WindowElement", 0, true);
}

bool WriteBsdfXmlFile(const std::string& path, const std::string& name,
                      const std::string& manufacturer, double thicknessMm,
                      const std::string& deviceType, const AngleBasis& basis,
                      const BsdfMatrixSet* solar, const BsdfMatrixSet* visible)
{
    std::FILE* file = OpenOutputFile(path, "w");
    if (!file)
        return false;
    // The one name goes into both the angle basis and every matrix block, so the blocks refer to
    // the basis defined in the same file.
    const std::string basisName = GetBasisXmlName(basis.type);
    WriteBsdfXmlHeader(file, name, manufacturer, thicknessMm, deviceType);
    WriteAngleBasisBlock(file, basisName, basis);
    WriteBsdfXmlDataDefinitionEnd(file);
    // Both arrays share one index, so a band's name and its matrices must stand at the same place
    // in each.
    const BsdfMatrixSet* sets[2] = {solar, visible};
    const char* bands[2] = {kBsdfSolar, kBsdfVisible};
    for (int b = 0; b < 2; ++b) {
        const BsdfMatrixSet* set = sets[b];
        WriteMatrixBlock(file, bands[b], kBsdfTransmissionFront, basisName, set ? &set->Tf : nullptr);
        WriteMatrixBlock(file, bands[b], kBsdfTransmissionBack, basisName, set ? &set->Tb : nullptr);
        WriteMatrixBlock(file, bands[b], kBsdfReflectionFront, basisName, set ? &set->Rf : nullptr);
        WriteMatrixBlock(file, bands[b], kBsdfReflectionBack, basisName, set ? &set->Rb : nullptr);
    }
    WriteBsdfXmlFooter(file);
    // The writes above aren't checked one by one; the stream's error flag stays set once any has
    // failed. It must be read before fclose, which ends the stream.
    const bool failed = std::ferror(file) != 0;
    // fclose comes first in the condition so that the file is closed even after a failed write. It
    // also flushes the last buffer, so a full disk may show up only here.
    return std::fclose(file) == 0 && !failed;
}

// ---------------------------------------------------------------- reading

int ParseScatteringData(const std::string& text, int n, DenseMatrix& matrix, bool byColumns,
                        int* numbersRead, std::string* badEntry)
{
    // Set before any return, so a refused n still leaves the caller a defined count.
    if (numbersRead)
        *numbersRead = 0;
    if (n < 1 || n > kMaxBasisPatches)
        return -1;
    // One separator is chosen for the whole text. "0.1, 0.2" holds blanks and commas, so the comma
    // is used and the blanks are trimmed from each piece.
    const char separator = ScatteringDataSeparator(text);

    const std::size_t needed = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<double> values;
    values.reserve(needed);
    // Each piece between separators is one number, blanks around it allowed: a piece of two
    // numbers ("0.1 0.2" in a block separated by commas) or of a number and text ("4x") would
    // otherwise give its first number alone, and the block a number fewer.
    std::size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        // Line breaks and tabs end a piece whatever the separator is, so rows need no trailing
        // comma. If there is one, "0.1,\n0.2" gives an empty piece between the two numbers, which
        // is skipped.
        const char* pieceEnd = p;
        while (pieceEnd < end && *pieceEnd != separator && *pieceEnd != '\n' && *pieceEnd != '\r' &&
               *pieceEnd != '\t')
            ++pieceEnd;
        const char* q = p;
        while (q < pieceEnd && *q == ' ')
            ++q;
        if (q < pieceEnd) {
            const char* last = pieceEnd;
            while (last > q && last[-1] == ' ')
                --last;
            double value = 0.0;
            const char* numberEnd = q;
            const int kind = OnePieceNumber(q, last, value, numberEnd);
            if (kind != 0) {
                // The count is capped at INT_MAX because it is handed back as an int.
                if (numbersRead)
                    *numbersRead = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
                if (badEntry)
                    *badEntry = std::string(q, last);
                return kind;
            }
            // Pieces beyond the needed count are still checked by OnePieceNumber, so bad text
            // there gives -2 or -3, not -1. They are just not stored, which keeps the memory
            // bounded by the basis and not by the file.
            if (count < needed)
                values.push_back(value);
            // Numbers beyond the basis's n x n make the block another basis's: counted, not cut.
            ++count;
        }
        p = pieceEnd + 1;
    }
    if (numbersRead)
        *numbersRead = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
    // The count must match exactly: a basis of 2 patches needs 4 numbers, and 3 or 5 both give -1,
    // with the true count in numbersRead.
    if (count != needed)
        return -1;
    // The first change to the matrix, placed after every failing return so that a failure leaves
    // it untouched. A matrix that already has the right size and storage is reused.
    if (matrix.Rows() != n || matrix.Columns() != n || !matrix.HasStorage())
        matrix.Resize(n, n);
    // For 2 patches and the text "1 2 3 4", byColumns puts the 2 in the first row, second column;
    // without it the 2 goes to the second row, first column.
    matrix.SetFromArray(values.data(), byColumns);
    return 0;
}

std::string ScatteringDataMessage(int result, const std::string& path, const std::string& block, int n,
                                  int numbers, const std::string& entry, char separator)
{
    const std::string head = "XML error: ScatteringData of " + block + " in " + path;
    // Here numbers is the count of good entries before the bad one. The next message adds 1 to
    // name the entry itself: after 3 good entries it speaks of entry 4.
    if (result == -2)
        return head + " holds text that is not a number after " + std::to_string(numbers) + " numbers (\"" +
               ShortEntry(entry) + "\").";
    if (result == -3)
        return head + ": its entry " + std::to_string(numbers + 1) + " (\"" + ShortEntry(entry) +
               "\") holds more than one number, but the block's entries are separated by " +
               SeparatorName(separator) + "; write one separator between every two numbers.";
    // Handles -1, for too few and too many alike. The product is widened before multiplying so
    // that it can't overflow an int.
    return head + " holds " + std::to_string(numbers) + " numbers; the basis of " + std::to_string(n) +
           " patches needs " + std::to_string(static_cast<long long>(n) * n) + ".";
}

// Each later match replaces the one before, so a semicolon wins over a comma and a comma over a
// blank, wherever they stand: "0.1, 0.2; 0.3" splits at the semicolon. Parsing and its messages
// both ask this function, so they name the same separator.
char ScatteringDataSeparator(const std::string& text)
{
    char separator = 0;
    if (text.find(' ') != std::string::npos)
        separator = ' ';
    if (text.find(',') != std::string::npos)
        separator = ',';
    if (text.find(';') != std::string::npos)
        separator = ';';
    return separator;
}

// Reads the basis without parsing any matrix. The document lives only for this call, which is
// enough because the basis is built from copied numbers.
int ReadBsdfXmlAngleBasis(const std::string& path, AngleBasis& basis, bool& incidentColumns)
{
    pugi::xml_document document;
    pugi::xml_node root;
    if (!LoadDocument(path, document, root))
        return 1;
    return ReadAngleBasisNode(root, path, basis, incidentColumns);
}

// If a band and direction occur twice, the one earlier in the file is found. The pointer leads
// into blocks, so it is good only until that vector changes or the BsdfXmlFile goes away.
const BsdfXmlBlock* BsdfXmlFile::Find(const std::string& wavelength,
                                      const std::string& direction) const
{
    for (const BsdfXmlBlock& block : blocks)
        if (SameText(block.wavelength, wavelength) && SameText(block.direction, direction))
            return &block;
    return nullptr;
}

int ReadBsdfXmlFile(const std::string& path, BsdfXmlFile& out)
{
    pugi::xml_document document;
    pugi::xml_node root;
    if (!LoadDocument(path, document, root))
        return 1;

    // Everything is collected in a local and moved to out at the very end, so any early return
    // leaves out as it was.
    BsdfXmlFile file;
    const int basisResult = ReadAngleBasisNode(root, path, file.basis, file.incidentColumns);
    if (basisResult != 0)
        return basisResult;

    // These texts are optional: a missing element leaves an empty string and isn't an error.
    file.windowElementType = ChildText(root, "WindowElementType");
    const pugi::xml_node layer = root.child("Optical").child("Layer");
    const pugi::xml_node material = layer.child("Material");
    file.name = ChildText(material, "Name");
    file.manufacturer = ChildText(material, "Manufacturer");
    file.deviceType = ChildText(material, "DeviceType");
    if (pugi::xml_node thickness = material.child("Thickness")) {
        double value = 0.0;
        // A missing or unreadable thickness leaves thicknessMm at 0 without a message. With unit
        // "Meter" 0.006 becomes 6; with any other unit, or none, the number is kept as it stands.
        if (WholeNumber(Text(thickness), value)) {
            const std::string unit = thickness.attribute("unit").value();
            file.thicknessMm = SameText(unit, "Meter") ? value * 1000.0 : value;
        }
    }

    // Every matrix must be n by n, which is why the basis is read before any block. A file without
    // WavelengthData is accepted and gives an empty block list.
    const int n = file.basis.patchTotal;
    for (pugi::xml_node data = layer.child("WavelengthData"); data;
         data = data.next_sibling("WavelengthData")) {
        const pugi::xml_node wavelength = data.child("Wavelength");
        pugi::xml_node blockNode = data.child("WavelengthDataBlock");
        if (!blockNode) {
            ShowMessage("XML error: WavelengthDataBlock not found");
            return kBsdfXmlMissingElement;
        }
        // One WavelengthData may hold several blocks; each becomes an entry of its own and takes
        // the layer number and wavelength of the shared parent.
        for (; blockNode; blockNode = blockNode.next_sibling("WavelengthDataBlock")) {
            BsdfXmlBlock block;
            block.layerNumber = ChildText(data, "LayerNumber");
            block.wavelength = Trim(Text(wavelength));
            block.wavelengthUnit = wavelength.attribute("unit").value();
            block.direction = ChildText(blockNode, "WavelengthDataDirection");
            block.scatteringDataType = ChildText(blockNode, "ScatteringDataType");
            const pugi::xml_node scattering = blockNode.child("ScatteringData");
            // If both parts are missing, the message names ScatteringData. A ScatteringData
            // element that is there but empty passes this check and fails below, with 0 numbers
            // read.
            if (!scattering || block.direction.empty()) {
                ShowMessage("XML error: WavelengthDataBlock of " + block.wavelength + " in " +
                            path + " lacks its " +
                            (scattering ? "WavelengthDataDirection" : "ScatteringData") + ".");
                return kBsdfXmlMissingElement;
            }
            int numbers = 0;
            std::string entry;
            // Kept in a variable because the failure message needs the same text again to work out
            // the separator.
            const std::string data = Text(scattering);
            const int parsed =
                ParseScatteringData(data, n, block.matrix, file.incidentColumns, &numbers, &entry);
            if (parsed != 0) {
                ShowMessage(ScatteringDataMessage(parsed, path, block.wavelength + " " + block.direction, n,
                                                  numbers, entry, ScatteringDataSeparator(data)));
                // Turns the parser's results into reader codes; what remains, -1, covers a block
                // with too many numbers as well as one with too few.
                return parsed == -2 ? kBsdfXmlBadNumber : parsed == -3 ? kBsdfXmlBadSeparator : kBsdfXmlShortData;
            }
            // Moved so that the matrix needn't be copied; block isn't used again in this pass.
            file.blocks.push_back(std::move(block));
        }
    }
    out = std::move(file);
    return 0;
}
