// lvxscat: BSDF of a periodic shade cell by Monte Carlo ray tracing, written as BSDF XML on
// standard output.
//
//   lvxscat [+f|-f] [+b|-b] [-c rays] [-seed n] [-dim x0 x1 y0 y1 z0 z1]
//           [-r "renderer options"] {scene file | +mgf mgf file} ...
//
// -c is the number of rays per incident direction (the normal one gets 25 times as many). The
// sample box gives one period of the cell in x and y and its depth in z; the slab is
// widened in z to hold all the geometry. Renderer options the tracer has no use for are
// accepted and ignored. Exit code 0 on success; 1 with a message on standard error for a bad
// command line or input, and then nothing is written to standard output.

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CellTracer.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "base/xml/XmlWriter.h"

namespace {

// One file from the command line. Order matters: the first input's path names the material, and
// the MGF texts are joined in this order.
struct Input {
    std::string path;
    bool mgf = false;
};

// Answers the exit code 1, so that callers can print the complaint and leave main in one return
// statement.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "lvxscat: %s\n", message.c_str());
    std::fprintf(stderr, "usage: lvxscat [+f|-f] [+b|-b] [-c rays] [-seed n] "
                         "[-dim x0 x1 y0 y1 z0 z1] {scene | +mgf file} ...\n");
    return 1;
}

bool ToDouble(const char* text, double& value)
{
    // The whole word has to be consumed: "1.5x" stops at the x and fails, as does an empty word.
    // from_chars also takes no leading blank or plus sign, and reads "nan" as a number.
    const std::string s(text);
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && p == s.data() + s.size();
}

// A value that does not fit T fails as well: 3000000000 is refused for a 32-bit int, and a minus
// sign for an unsigned type such as the seed's.
template <typename T> bool ToInteger(const char* text, T& value)
{
    const std::string s(text);
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && p == s.data() + s.size();
}

// Called only after ReadSceneFile has accepted the same path, since a file that cannot be opened
// would give an empty text here and no error.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteMatrix(std::FILE* out, const char* direction, const DenseMatrix& m)
{
    // TraceCell sizes only the matrices of the sides it traces, so with -b the two back matrices
    // have no storage and their blocks are left out.
    if (!m.HasStorage())
        return;
    const std::string basisName = GetBasisXmlName(AngleBasis::kFull);
    WriteBsdfXmlWavelengthDataHead(out, kBsdfVisible, direction, basisName);
    const std::string rows = m.FormatRows();
    std::fwrite(rows.data(), 1, rows.size(), out);
    WriteBsdfXmlWavelengthDataEnd(out);
}

} // namespace

int main(int argc, char** argv)
{
    lvxscat::TraceOptions options;
    lvxscat::SampleBox box;
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Must run before any argv[++i]. With argc 2 and -c at i = 1, 1 + 1 >= 2 throws; the catch
        // at the end of the loop turns that into a usage message.
        auto needs = [&](int count) {
            if (i + count >= argc)
                throw std::runtime_error("option " + a + " needs " + std::to_string(count) +
                                         " argument" + (count > 1 ? "s" : ""));
        };
        try {
            if (a == "+f" || a == "-f") {
                options.front = a[0] == '+';
            } else if (a == "+b" || a == "-b") {
                options.back = a[0] == '+';
            } else if (a == "-c") {
                needs(1);
                // At the upper limit the normal patch would ask for 2500000000 rays, more than an
                // int holds; RaysOfPatch caps it at the largest int.
                if (!ToInteger(argv[++i], options.raysPerPatch) || options.raysPerPatch < 1 ||
                    options.raysPerPatch > 100000000)
                    return Usage(std::string("the ray count \"") + argv[i] +
                                 "\" must be a whole number from 1 to 100000000");
            } else if (a == "-seed") {
                needs(1);
                if (!ToInteger(argv[++i], options.seed))
                    return Usage(std::string("the seed \"") + argv[i] + "\" is not a whole number");
            } else if (a == "-dim") {
                needs(6);
                double v[6];
                for (double& x : v)
                    if (!ToDouble(argv[++i], x))
                        return Usage(std::string("the -dim value \"") + argv[i] +
                                     "\" is not a number");
                box = {v[0], v[1], v[2], v[3], v[4], v[5]};
                // Written as a negated conjunction so that a NaN, which fails every comparison, is
                // refused too.
                if (!(box.x1 > box.x0 && box.y1 > box.y0 && box.z1 >= box.z0))
                    return Usage("-dim needs x0 < x1, y0 < y1 and z0 <= z1");
            } else if (a == "+mgf") {
                needs(1);
                inputs.push_back({argv[++i], true});
            } else if (a == "-r" || a == "-t" || a == "-n") {
                // The option's value is stepped over, or it would be taken for a scene file on the
                // next turn.
                needs(1);
                ++i; // renderer options, progress interval, process count: not used here
            } else if (a.size() > 1 && (a[0] == '-' || a[0] == '+') &&
                       !(a[0] == '-' && (std::isdigit(static_cast<unsigned char>(a[1])) || a[1] == '.'))) {
                std::fprintf(stderr, "lvxscat: ignoring option %s\n", a.c_str());
            } else {
                // Besides plain words, a lone sign and words such as -5 or -.5 count as file
                // names.
                inputs.push_back({a, false});
            }
        } catch (const std::exception& e) {
            return Usage(e.what());
        }
    }
    if (inputs.empty())
        return Usage("no scene or MGF file given");
    // Tested after the loop because the last switch for a side wins: -f +f leaves the front on.
    if (!options.front && !options.back)
        return Usage("neither the front (+f) nor the back (+b) is to be computed");

    lvxscat::CellScene scene;
    std::string mgfText;
    try {
        for (const Input& input : inputs) {
            lvxscat::ReadSceneFile(input.path, input.mgf, scene);
            // Only MGF text is carried into the output; with scene files alone the Geometry
            // element stays empty.
            if (input.mgf)
                mgfText += ReadWhole(input.path);
        }
        const AngleBasis basis = lvxscat::FullKlemsBasis();
        const lvxscat::TraceResult result = lvxscat::TraceCell(scene, box, basis, options);
        // Goes to standard error, so standard output holds nothing but the XML; the run still
        // succeeds.
        if (result.lostRays > 0)
            std::fprintf(stderr, "lvxscat: %lld rays still inside the cell after the event limit "
                                 "were counted as absorbed\n", result.lostRays);

        char* buffer = nullptr;
        std::size_t size = 0;
        // The document is built in memory first, so an exception halfway through leaves standard
        // output empty.
        std::FILE* out = open_memstream(&buffer, &size);
        if (!out)
            throw std::runtime_error("out of memory");
        // For example, cells/blind.mgf gives the name blind.
        const std::string name = std::filesystem::path(inputs.front().path).stem().string();
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", out);
        std::fprintf(out, "<WindowElement xmlns=\"%s\">\n", kBsdfXmlNamespace);
        XmlWriteElement(out, "WindowElementType", "Layer", 1, true);
        XmlWriteOpenTag(out, "Optical", 1, true);
        XmlWriteOpenTag(out, "Layer", 2, true);
        XmlWriteOpenTag(out, "Material", 3, true);
        XmlWriteElement(out, "Name", name, 4, true);
        XmlWriteElement(out, "Manufacturer", "", 4, true);
        // The height of the widened slab, not of the sample box: a box from -0.05 to 0 with
        // geometry up to 0.01 gives 0.06.
        XmlWriteElementWithAttribute(out, "Thickness", "unit", "Meter",
                                     XmlFormatDouble(result.zTop - result.zBottom), 4, true);
        XmlWriteElement(out, "DeviceType", "Other", 4, true);
        XmlWriteCloseTag(out, "Material", 3, true);
        std::fprintf(out, "%s<Geometry format=\"MGF\">", XmlIndent(3).c_str());
        // Escaped because a < or & in the MGF text would break the XML.
        if (!mgfText.empty())
            std::fprintf(out, "\n%s\n%s", XmlEscape(mgfText).c_str(), XmlIndent(3).c_str());
        std::fputs("</Geometry>\n", out);
        XmlWriteOpenTag(out, "DataDefinition", 3, true);
        XmlWriteElement(out, "IncidentDataStructure", "Columns", 4, true);
        // The name written here must be the one WriteMatrix puts in each data block, and the basis
        // the one the rays were binned on.
        WriteAngleBasisBlock(out, GetBasisXmlName(AngleBasis::kFull), basis);
        WriteBsdfXmlDataDefinitionEnd(out);
        WriteMatrix(out, kBsdfTransmissionFront, result.bsdf.Tf);
        WriteMatrix(out, kBsdfTransmissionBack, result.bsdf.Tb);
        WriteMatrix(out, kBsdfReflectionFront, result.bsdf.Rf);
        WriteMatrix(out, kBsdfReflectionBack, result.bsdf.Rb);
        WriteBsdfXmlFooter(out);
        // Closing completes buffer and size, which must not be read before; the buffer then
        // belongs to the caller, hence the free below.
        std::fclose(out);
        // The flush is part of the test because a full disk may show only when buffered output is
        // really written.
        const bool written = std::fwrite(buffer, 1, size, stdout) == size && std::fflush(stdout) == 0;
        std::free(buffer);
        if (!written) {
            std::fprintf(stderr, "lvxscat: cannot write the result\n");
            return 1;
        }
    } catch (const std::exception& e) {
        // SceneError arrives here too. The command line was sound, so the message comes without
        // the usage text.
        std::fprintf(stderr, "lvxscat: %s\n", e.what());
        return 1;
    }
    return 0;
}
